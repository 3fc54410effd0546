#pragma once

// TProcessedOperation: one undoable change of a project, the base of every
// undo step. A step is created by the command that changes the project, lets
// itself capture the state before the change, and is appended to the
// project's history, which owns it from then on.
//
// undo and redo answer whether they changed the project: false means the step
// could not be applied (its data could not be read, or the data of the other
// direction could not be written first) and left the project as it was; the
// history then stops its walk as if an event handler had vetoed the step.
//
// A step whose data could not be written when it was stored marks itself
// with storageFailed; the history refuses to append it, and the command that
// made it changes nothing.

#include <QString>

#include <cstdint>

class TAppEventQueue;
class TOperationHistory;
class TProcessedOperation;
class TProject;

// A class test for steps ("is this step of class T or derived from it").
using TOperationClass = bool (*)(const TProcessedOperation& operation);
template <class T>
bool IsOperationOfClass(const TProcessedOperation& operation)
{
    return dynamic_cast<const T*>(&operation) != nullptr;
}
template <class T>
inline constexpr TOperationClass OperationClass = &IsOperationOfClass<T>;

class TProcessedOperation
{
public:
    // The history may be null (a step recorded for no project); its data then
    // goes to the running program's private folder as well.
    TProcessedOperation(TOperationHistory* operationHistory, const QString& caption);
    // Deletes the data file; a missing file is no error.
    virtual ~TProcessedOperation();

    TProcessedOperation(const TProcessedOperation&) = delete;
    TProcessedOperation& operator=(const TProcessedOperation&) = delete;

    virtual bool undo() = 0;
    virtual bool redo() = 0;
    // Posts the step's own refresh events after it was undone (undo true) or redone.
    virtual void applyEvents(TAppEventQueue& queue, bool undo);
    virtual bool isOperation(TOperationClass classType) const { return classType(*this); }
    virtual bool isProjectModification() const { return true; }

    TOperationHistory* getOperationHistory() const { return FOperationHistory; }
    // The history's project; null without one.
    TProject* getProject() const;

    const QString& caption() const { return FCaption; }
    void setCaption(const QString& caption) { FCaption = caption; }
    bool containsChanges() const { return FContainsChanges; }
    void setContainsChanges(bool value) { FContainsChanges = value; }
    const QString& dataFileName() const { return FDataFileName; }
    void setDataFileName(const QString& fileName) { FDataFileName = fileName; }
    // The step's place in the program-wide creation sequence: a later step
    // always has a greater value, in every project.
    uint64_t creationTime() const { return FCreationTime; }

    bool storageFailed() const { return FStorageFailed; }

protected:
    void setStorageFailed(bool value) { FStorageFailed = value; }

private:
    QString FCaption;
    TOperationHistory* FOperationHistory;
    QString FDataFileName;
    uint64_t FCreationTime;
    bool FContainsChanges = false;
    bool FStorageFailed = false;
};
