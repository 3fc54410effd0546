#pragma once

// TProcessedOperationUiConnector: the post-processor of undo and redo from
// menus and shortcuts. Each processed step posts its own events; after the
// walk the connector works out from the classes of the steps one UI update
// (the elements to refresh), one canvas render (the area) and the frame to
// activate, and posts them synchronously. Each walk starts from scratch.

#include <cstdint>
#include <vector>

#include "base/rectangle.h"
#include "core/ui_events.h"
#include "model/history/operation_post_processor.h"

class TProject;

class TProcessedOperationUiConnector : public TAbstractOperationPostProcessor
{
public:
    explicit TProcessedOperationUiConnector(TProject* project) : FProject(project) {}

    void processEvents(TProcessedOperation* operation, bool asUndo) override;
    void process(const std::vector<TProcessedOperation*>& operations) override;
    void process(TProcessedOperation* operation) override;

    // Refreshes after a step applied outside a history walk.
    static void buildAndprocess(TProcessedOperation* operation);

private:
    void collect(TProcessedOperation& operation);
    void collectAll(const std::vector<TProcessedOperation*>& operations);
    void post();
    void addArea(const TRectangle& area);

    TProject* FProject;
    TRectangle FModifiedCanvasArea;
    int32_t FLatestModifiedFrameIndex = -1;
    TUiUpdateElementsSet FUiUpdateElements;
};
