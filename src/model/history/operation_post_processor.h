#pragma once

// Post-processors turn the steps processed by a history walk into refresh
// events for the user interface.

#include <vector>

class TProcessedOperation;

class TAbstractOperationPostProcessor
{
public:
    virtual ~TAbstractOperationPostProcessor() = default;

    // Right after each step of a walk was undone (asUndo true) or redone.
    virtual void processEvents(TProcessedOperation* operation, bool asUndo) = 0;
    // Once at the end of a walk, with the processed steps in processing order.
    virtual void process(const std::vector<TProcessedOperation*>& operations) = 0;
    // One step applied outside a walk.
    virtual void process(TProcessedOperation* operation) = 0;
};

// The history's default: one broad user-interface update, whatever the steps.
class TFullUiUpdateOperationPostProcessor : public TAbstractOperationPostProcessor
{
public:
    void processEvents(TProcessedOperation* operation, bool asUndo) override;
    void process(const std::vector<TProcessedOperation*>& operations) override;
    void process(TProcessedOperation* operation) override;

private:
    static void sendUpdate();
};
