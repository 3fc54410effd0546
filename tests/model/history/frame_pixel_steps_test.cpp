// The pixel steps over several frames and over one whole frame: what undo and
// redo put back (pixels and colour tables), what the UI connector is told,
// and what is left when the data cannot be written or read.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "fake_undo_document.h"
#include "history_test_support.h"
#include "logged_block_files.h"
#include "model/history/frame_operation.h"
#include "model/history/multi_frame_operation.h"
#include "model/history/palette_operation.h"
#include "model/project/i_frame_modification_processing.h"
#include "model/project/project.h"
#include "../../support/frame_test_support.h"

namespace {

const QString Layer = QStringLiteral("L");
const TPlaneTypeSet BothPlanes{fctIndexedColor, fctAlpha};

// Runs the steps on a fake document of 40 by 30 pixels with frames 0 to 3. The data files go
// through logging writers and readers that share the faults object, so a test can make a chosen
// write or read fail by setting a counter.
class FramePixelStepsTest : public HistoryTestBase
{
protected:
    void SetUp() override
    {
        HistoryTestBase::SetUp();
        UndoDataFiles::setWriterFactory(
            [this](int32_t size) { return std::make_unique<TLoggingWriter>(size, faults); });
        UndoDataFiles::setReaderFactory(
            [this](int32_t size) { return std::make_unique<TLoggingReader>(size, faults); });
        document = std::make_unique<TFakeUndoDocument>(40, 30, 3);
        history = std::make_unique<TOperationHistory>(nullptr);
        history->setDocument(document.get());
        // Each frame gets its own start values and its own red in table entry 5, so data put back
        // into the wrong frame shows up. Frame 3, for instance, starts at 21 in colour and 9 in
        // alpha, with red 3.
        for (int32_t f = 0; f <= 3; ++f) {
            FillCounting(document->frame(f), static_cast<uint8_t>(f * 7));
            FillCounting(document->frame(f, fctAlpha), static_cast<uint8_t>(f * 3));
            document->frame(f).setPalette(TableWithEntry(5, static_cast<uint8_t>(f), 0, 0), fpsBackupCurrent);
        }
    }
    void TearDown() override
    {
        // The history goes first, while the document it was given still exists and before the base
        // fixture takes its own setup down.
        history.reset();
        HistoryTestBase::TearDown();
    }

    // Pixels of both planes and both tables of every frame.
    std::vector<std::vector<uint8_t>> snapshot()
    {
        // Each frame adds four entries: colour pixels, alpha pixels, current table and backup
        // table. Frames 0 to 3 make 16, so one comparison also catches a change in a frame that
        // the step should not have touched.
        std::vector<std::vector<uint8_t>> frames;
        for (int32_t f = 0; f <= 3; ++f) {
            frames.push_back(PixelsOf(document->frame(f)));
            frames.push_back(PixelsOf(document->frame(f, fctAlpha)));
            const TFrame& frame = document->frame(f);
            const auto* tables = reinterpret_cast<const uint8_t*>(frame.getRgbTablePtr());
            frames.emplace_back(tables, tables + sizeof(TRGBTable8));
            const auto* backups = reinterpret_cast<const uint8_t*>(frame.getBackupRgbTablePtr());
            frames.emplace_back(backups, backups + sizeof(TRGBTable8));
        }
        return frames;
    }

    // A tool's change of one frame: backup planes first, then the area is
    // painted in both planes and, when asked, entry 5 of the table changes.
    void change(int32_t frame, const TRectangle& area, bool table)
    {
        // The backup has to come before the fills. A step recorded afterwards finds the old pixels
        // and table only in the backup planes, and a later backup would hold 200 and 100 instead.
        document->backupFrom(frame);
        document->frame(frame).fill(area, 200);
        document->frame(frame, fctAlpha).fill(area, 100);
        if (table)
            document->frame(frame).setPalette(TableWithEntry(5, 9, 9, 9), fpsOnlyWriteCurrent);
    }

    // A modification of the frames, each recorded after its change.
    std::unique_ptr<TMultiFrameOperation> modify(const std::vector<std::pair<int32_t, TRectangle>>& changes,
                                                 bool tables)
    {
        // Each frame is stored straight after its own change, because the next change overwrites
        // the only set of backup planes. With frames 1 and 3, storing both at the end would find
        // the old state of frame 3 in place of that of frame 1.
        auto step = std::make_unique<TMultiFrameOperation>(history.get(), QString(), mfotModification, true);
        step->beginStorage();
        for (const auto& [frame, area] : changes) {
            change(frame, area, tables);
            EXPECT_TRUE(step->store(Layer, frame, area, BothPlanes));
        }
        step->endStorage();
        return step;
    }

    // Counts down writes and reads until one fails; -1 lets them all pass. The writers and readers
    // keep a reference to it, so it is declared before the history and destroyed after it.
    TFileLog faults;
    std::unique_ptr<TFakeUndoDocument> document;
    std::unique_ptr<TOperationHistory> history;
};

// --- Multi-frame step ------------------------------------------------------------------------------

TEST_F(FramePixelStepsTest, ModificationOfTwoFramesWithTablesUndoesAndRedoesBoth)
{
    const auto before = snapshot();
    auto step = modify({{1, TRectangle::fromValues(3, 4, 5, 2)}, {3, TRectangle::fromValues(30, 20, 2, 6)}}, true);
    EXPECT_TRUE(step->containsChanges());
    // The overall area is the smallest rectangle around both changes: x runs from 3 to 30 + 2 =
    // 32, a width of 29, and y from 4 to 20 + 6 = 26, a height of 22.
    EXPECT_EQ(step->overallArea(), TRectangle::fromValues(3, 4, 29, 22));
    ASSERT_TRUE(history->append(std::move(step)));
    const auto after = snapshot();
    // Without a visible change the comparisons below would hold even if undo and redo did nothing.
    ASSERT_NE(after, before);

    // The second cycle shows that the recorded data survives being used, and that redo leaves the
    // step ready for another undo.
    for (int cycle = 0; cycle < 2; ++cycle) {
        history->undo();
        EXPECT_EQ(snapshot(), before);
        history->redo();
        EXPECT_EQ(snapshot(), after);
    }
    EXPECT_TRUE(popups.empty());
}

TEST_F(FramePixelStepsTest, CompleteBackupRecordsTheAreasBeforeTheChange)
{
    const auto before = snapshot();
    auto step = std::make_unique<TMultiFrameOperation>(history.get(), QString(), mfotCompleteBackup, true);
    step->beginStorage();
    for (int32_t frame : {1, 2})
        ASSERT_TRUE(step->store(Layer, frame, TRectangle::fromValues(-5, -5, 100, 100), BothPlanes));
    step->endStorage();
    // The stored rectangle runs from -5 to 95 both ways; only its overlap with the 40 by 30 pixels
    // counts.
    EXPECT_EQ(step->overallArea(), TRectangle::fromValues(40, 30)) << "clipped to the project";
    // The frames change only after storage has ended, so the step holds just the old state at this
    // point. What redo needs has to be picked up later, from the frames as they are then.
    for (int32_t frame : {1, 2}) {
        document->frame(frame).fill(1);
        document->frame(frame).setPalette(TableWithEntry(5, 1, 2, 3), fpsOnlyWriteCurrent);
    }
    history->append(std::move(step));
    const auto after = snapshot();
    history->undo();
    EXPECT_EQ(snapshot(), before);
    history->redo();
    EXPECT_EQ(snapshot(), after);
}

TEST_F(FramePixelStepsTest, OnlyAModificationOfOneFrameWithoutTableChangesIsASingleFrameOne)
{
    struct TCase
    {
        const char* what;
        TMultiFrameOperationType type;
        std::vector<int32_t> frames;
        bool tables;
        bool single;
    };
    // The first case meets all the conditions for a single-frame step. The others each break one
    // of them: the number of frames, the unchanged table, or the type.
    const TCase cases[] = {
        {"one frame, pixels only", mfotModification, {2}, false, true},
        {"two frames", mfotModification, {1, 2}, false, false},
        {"one frame and its table", mfotModification, {2}, true, false},
        {"complete backup of one frame", mfotCompleteBackup, {2}, false, false},
    };
    for (const TCase& c : cases) {
        auto step = std::make_unique<TMultiFrameOperation>(history.get(), QString(), c.type, true);
        step->beginStorage();
        for (int32_t frame : c.frames) {
            const TRectangle area = TRectangle::fromValues(frame, frame, 3, 3);
            // A complete backup records the frames as they stand, so it needs no change first; a
            // modification is recorded from the difference its change has made.
            if (c.type == mfotModification)
                change(frame, area, c.tables);
            step->store(Layer, frame, area, BothPlanes);
        }
        step->endStorage();
        EXPECT_EQ(step->isSingleFrameBitmapModification(), c.single) << c.what;
        // The index reported is that of the first frame stored, so the case with frames 1 and 2
        // expects 1.
        EXPECT_EQ(step->getModifiedFrameIndex(), c.frames.front()) << c.what;
    }
}

// The second frame cannot be written: the step is refused, and what the
// first frame wrote into the shared file can still take its change back.
TEST_F(FramePixelStepsTest, AMultiFrameStepThatCannotBeWrittenIsRefusedAndCanStillRevert)
{
    const auto before = snapshot();
    faults.writesBeforeFailure = 2; // both planes of frame 1, their whole rows in one piece each
    auto step = std::make_unique<TMultiFrameOperation>(history.get(), QString(), mfotCompleteBackup, false);
    step->beginStorage();
    // The area spans the full width of 40, which lets a plane go out in one piece. The limit of
    // two writes relies on this: frame 1 uses both up and the first plane of frame 2 fails.
    const TRectangle rows = TRectangle::fromValues(0, 0, 40, 2);
    EXPECT_TRUE(step->store(Layer, 1, rows, BothPlanes));
    EXPECT_FALSE(step->store(Layer, 2, rows, BothPlanes));
    step->endStorage();
    EXPECT_EQ(popups, std::vector<QString>{QStringLiteral("disk full")});

    // Only frame 1 is painted, since frame 2 has no complete record to come back from. The revert
    // must work from the part that was written before the failure.
    document->frame(1).fill(rows, 1);
    EXPECT_TRUE(step->multiBitmapOperation()->revert());
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(history->append(std::move(step)));
    // No step was taken in, yet the count is 1: it includes the starting state beside the steps.
    EXPECT_EQ(history->getCount(), 1);
}

// The first frame's rows read, the second's fail: no frame and no table may
// change, and the walk stops as if vetoed.
TEST_F(FramePixelStepsTest, AnUnreadableSecondFrameLeavesEveryFrameAndTableAsItWas)
{
    history->append(
        modify({{1, TRectangle::fromValues(2, 2, 4, 2)}, {2, TRectangle::fromValues(9, 9, 3, 3)}}, true));
    const auto after = snapshot();
    // Four reads succeed and the fifth, the first row of frame 2, fails. By then all rows of frame
    // 1 have been read, so the test catches a restore that writes a frame before the other frames'
    // data has arrived.
    faults.readsBeforeFailure = 2 + 2; // both planes of frame 1, two rows each
    history->undo();
    EXPECT_EQ(snapshot(), after);
    // A failed undo must not move the position. Otherwise the history would claim a state that the
    // frames do not have.
    EXPECT_EQ(history->getPosition(), 1);
    EXPECT_EQ(popups, std::vector<QString>{QStringLiteral("read error")});

    // With the fault switched off, the same step can be undone after all, so the failed attempt
    // has not used up or damaged its data.
    faults.readsBeforeFailure = -1;
    history->undo();
    EXPECT_EQ(history->getPosition(), 0);
    EXPECT_NE(snapshot(), after);
}

// --- Whole-frame step ----------------------------------------------------------------------------------

TEST_F(FramePixelStepsTest, AWholeFrameStepRestoresPixelsAndTablesRecordedBeforeOrAfterTheChange)
{
    // The same result is wanted from two orders of calls. With backup data the change comes first
    // and the step reads the old state from the backup planes; without it the step has to be
    // stored before the change, while the frame still holds the old state.
    for (bool useBackupData : {false, true}) {
        SCOPED_TRACE(useBackupData ? "from the backup planes" : "before the change");
        const auto before = snapshot();
        auto step = std::make_unique<TFrameOperation>(history.get(), QString(), 2, Layer);
        step->setUseBackupData(useBackupData);
        if (useBackupData)
            change(2, TRectangle::fromValues(0, 0, 40, 30), true);
        ASSERT_TRUE(step->store());
        if (!useBackupData)
            change(2, TRectangle::fromValues(0, 0, 40, 30), true);
        EXPECT_TRUE(step->containsChanges());
        history->append(std::move(step));
        const auto after = snapshot();
        history->undo();
        EXPECT_EQ(snapshot(), before);
        history->redo();
        EXPECT_EQ(snapshot(), after);
        // Undoing and dropping the step returns the frame and the history to where they began, so
        // the second pass starts from the same state as the first.
        history->undo();
        history->removeRedoOperations();
    }
}

TEST_F(FramePixelStepsTest, WholeFrameStepFailuresChangeNothing)
{
    faults.writesBeforeFailure = 1; // the first plane is written, the second is not
    auto refused = std::make_unique<TFrameOperation>(history.get(), QString(), 1, Layer);
    EXPECT_FALSE(refused->store());
    // A step whose store failed must not enter the history, because undoing it would work from
    // half a frame.
    EXPECT_FALSE(history->append(std::move(refused)));

    faults.writesBeforeFailure = -1;
    auto step = std::make_unique<TFrameOperation>(history.get(), QString(), 1, Layer);
    ASSERT_TRUE(step->store());
    change(1, TRectangle::fromValues(5, 5, 10, 10), true);
    history->append(std::move(step));
    const auto after = snapshot();
    // The colour plane has 30 rows, read one at a time, so 29 good reads put the failure on the
    // last one. Rows already read must not have reached the frame.
    faults.readsBeforeFailure = 29; // the last colour row cannot be read
    history->undo();
    EXPECT_EQ(snapshot(), after);
    EXPECT_EQ(history->getPosition(), 1);
    EXPECT_EQ(popups, (std::vector<QString>{QStringLiteral("disk full"), QStringLiteral("read error")}));
}

// --- Against a project ------------------------------------------------------------------------------------

// Records what the pixel steps ask of the tool framework's post-processing.
struct TProcessingLog
{
    struct TCall
    {
        // The flag and the planes are those given when the processing object was made; the other
        // fields come from the call itself.
        bool recordUndoData;
        TPlaneTypeSet planes;
        QString layerId;
        int32_t frameNumber;
        TRectangle area;
        TCanvasModificationProcessingOptions options;
    };
    std::vector<TCall> calls;
};

// Takes the place of the tool framework's processing. It notes each call and hands the area back
// unchanged, without touching a pixel, and it reports no recorded operation, so what the tests see
// in the frames comes from the steps alone.
class TLoggedProcessing : public IFrameModificationProcessing
{
public:
    TLoggedProcessing(TProcessingLog& log, bool recordUndoData, TPlaneTypeSet planes)
        : FLog(log), FRecordUndoData(recordUndoData), FPlanes(planes)
    {
    }
    TRectangle processModification(const QString& layerId, int32_t frameNumber, const TRectangle& area,
                                   TCanvasModificationProcessingOptions options) override
    {
        FLog.calls.push_back({FRecordUndoData, FPlanes, layerId, frameNumber, area, options});
        return area;
    }
    bool hasRecordedOperation() const override { return false; }
    std::unique_ptr<TProcessedOperation> consumeRecordedOperation() override { return nullptr; }

private:
    // A reference to the fixture's log, because the service makes a new processing object on
    // request and the calls have to outlast it.
    TProcessingLog& FLog;
    bool FRecordUndoData;
    TPlaneTypeSet FPlanes;
};

// Runs the steps on a real project of 12 by 10 pixels with two frames, frame 1 active. This covers
// what the fake document leaves out: the spare frame, pattern drawing and the unsaved flag.
class ProjectPixelStepsTest : public HistoryTestBase
{
protected:
    void SetUp() override
    {
        HistoryTestBase::SetUp();
        // The factory is installed before the project is made, so that the project can get its
        // history from it; history() dereferences that history without checking.
        TOperationHistory::installProjectHistoryFactory();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(12, 10, 2));
        project->setActiveFrameIndex(1);
    }
    void TearDown() override
    {
        // The project goes while the services and the factory are still in place. Both are global
        // and are then cleared, so that the next test does not inherit them; the logged service
        // also captures this fixture and must not outlive it.
        project.reset();
        SetFrameModificationServices({});
        SetProjectHistoryFactory(nullptr);
        HistoryTestBase::TearDown();
    }
    void installLoggedProcessing()
    {
        SetFrameModificationServices(
            {[this](TProject&, bool recordUndoData, TPlaneTypeSet planes) {
                 return std::make_unique<TLoggedProcessing>(log, recordUndoData, planes);
             },
             {}});
    }
    TOperationHistory& history() { return *TOperationHistory::of(*project); }
    TFrame& frame(int32_t number)
    {
        return *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, number);
    }
    const QString& layerId() { return project->layerStack()->activeLayer()->id(); }

    std::unique_ptr<TProject> project;
    TProcessingLog log;
};

TEST_F(ProjectPixelStepsTest, UndoingASpareFrameStepWhileTheSpareFrameIsOffBringsItBack)
{
    ASSERT_TRUE(project->createSpareFrame());
    project->getSpareFrame(fctIndexedColor)->fill(TRectangle::fromValues(1, 1, 2, 2), 44);
    // Frame number 0 stands for the spare frame.
    auto step = std::make_unique<TFrameOperation>(&history(), QString(), 0, layerId());
    ASSERT_TRUE(step->store());
    history().append(std::move(step));
    // The deletion is not recorded in the history. The undo therefore meets a project without
    // frame 0 and has to create it before it can put the pixels back.
    project->deleteSpareFrame();

    history().undo();
    ASSERT_TRUE(project->isSpareFrameEnabled());
    EXPECT_EQ(project->getSpareFrame(fctIndexedColor)->getPixel(2, 2), 44);
    EXPECT_EQ(history().getPosition(), 0);
}

// With pattern drawing on, the restored cell is repeated over the canvas by
// the tool framework, which records nothing for it; off, it is not asked.
TEST_F(ProjectPixelStepsTest, ARestoreAsksForThePatternCopyOnlyWhilePatternDrawingIsOn)
{
    installLoggedProcessing();
    for (bool pattern : {false, true}) {
        SCOPED_TRACE(pattern ? "pattern drawing" : "plain");
        log.calls.clear();
        ASSERT_TRUE(project->enablePatternDrawing(pattern));
        // The backup is taken before the fill, as the step is stored after it and needs the old
        // pixels from there.
        project->backupActiveFrameData();
        frame(1).fill(TRectangle::fromValues(2, 3, 2, 1), 9);
        auto step = std::make_unique<TMultiFrameOperation>(&history(), QString(), mfotModification, false);
        step->beginStorage();
        ASSERT_TRUE(step->store(layerId(), 1, TRectangle::fromValues(0, 0, 6, 6), {fctIndexedColor}));
        step->endStorage();
        history().append(std::move(step));
        history().undo();
        EXPECT_EQ(frame(1).getPixel(2, 3), 0);
        if (!pattern) {
            EXPECT_TRUE(log.calls.empty());
            continue;
        }
        ASSERT_EQ(log.calls.size(), 1u);
        const TProcessingLog::TCall& call = log.calls.front();
        // The copy is part of an undo, so it must not record undo data of its own.
        EXPECT_FALSE(call.recordUndoData);
        EXPECT_EQ(call.planes, TPlaneTypeSet{fctIndexedColor});
        EXPECT_EQ(call.layerId, layerId());
        EXPECT_EQ(call.frameNumber, 1);
        // The step was stored with a 6 by 6 area, but only two pixels changed. The call is
        // expected to name just those two.
        EXPECT_EQ(call.area, TRectangle::fromValues(2, 3, 2, 1));
        EXPECT_EQ(call.options, TCanvasModificationProcessingOptions{cmpoPatternCopy});
    }
}

// A palette step recorded from the backup planes gives back both colour
// tables of the frame as they were when the backup was taken.
TEST_F(ProjectPixelStepsTest, APaletteStepFromTheBackupPlanesGivesBackBothTables)
{
    // The two tables differ, red 1 in the backup table and red 2 in the current one, so a step
    // that put the same table back into both would fail.
    const TRGBTable8 original = TableWithEntry(5, 1, 0, 0), current = TableWithEntry(5, 2, 0, 0);
    frame(1).setPalette(original, fpsOverrideBackup);
    frame(1).setPalette(current, fpsOnlyWriteCurrent);
    project->backupActiveFrameData();
    frame(1).setPalette(TableWithEntry(5, 3, 0, 0), fpsBackupCurrent);

    auto step = std::make_unique<TPaletteOperation>(&history(), QString(), 1, layerId());
    // The frame already has red 3, so the step is told to read the backup planes instead of the
    // frame.
    step->store(true);
    ASSERT_TRUE(history().append(std::move(step)));
    history().undo();
    EXPECT_EQ(*frame(1).getRgbTablePtr(), current);
    EXPECT_EQ(*frame(1).getBackupRgbTablePtr(), original);
}

// The project's unsaved flag follows the history's saved mark, not its position:
// position 0 is only "saved" when the save happened there.
TEST_F(ProjectPixelStepsTest, TheUnsavedFlagFollowsTheSavedMarkThroughUndoRedoAndClear)
{
    // The step is stored before the fill, because it records the frame as it stands. ASSERT_TRUE
    // leaves only this lambda when it fails, and needs it to return nothing.
    const auto paintStep = [this](uint8_t color) {
        auto step = std::make_unique<TFrameOperation>(&history(), QString(), 1, layerId());
        ASSERT_TRUE(step->store());
        frame(1).fill(color);
        ASSERT_TRUE(history().append(std::move(step)));
    };
    paintStep(5);
    paintStep(6);
    // Clearing the flag puts the saved mark at the current position, 2. That is why the jump to 0
    // counts as changed and the jump back to 2 does not.
    project->setUnsavedChanges(false);
    history().jumpTo(0);
    EXPECT_TRUE(project->unsavedChanges());
    EXPECT_EQ(frame(1).getPixel(0, 0), 0);
    history().jumpTo(2);
    EXPECT_FALSE(project->unsavedChanges());

    // A cleared history (as switching alpha does) never leads back to the saved state.
    history().clear();
    paintStep(7);
    // The undo brings back colour 6, the very colour of the save, and still the flag stays set:
    // the clear dropped the mark, and pixels are not compared.
    history().undo();
    EXPECT_EQ(history().getPosition(), 0);
    EXPECT_TRUE(project->unsavedChanges());
}

// Whatever loses the saved mark marks the project changed at once, so that
// closing asks before the work is lost; a removal that keeps the mark does not.
TEST_F(ProjectPixelStepsTest, LosingTheSavedMarkMarksTheProjectChanged)
{
    const struct
    {
        const char* name;
        std::function<void(TProject&, TOperationHistory&)> afterSaveAtTwo;
        bool unsaved;
    } cases[] = {
        {"history cleared", [](TProject&, TOperationHistory& h) { h.clear(); }, true},
        {"saved step removed", [](TProject&, TOperationHistory& h) { h.remove(2); }, true},
        {"tile-map engine removed", [](TProject& p, TOperationHistory&) { p.removeTileMapEngine(); }, true},
        {"older applied step removed", [](TProject&, TOperationHistory& h) { h.remove(1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty history gives the three steps the numbers 1 to 3 in each case, so
        // remove(1) and remove(2) hit the intended ones.
        history().clear();
        for (uint8_t color : {5, 6, 7}) {
            auto step = std::make_unique<TFrameOperation>(&history(), QString(), 1, layerId());
            ASSERT_TRUE(step->store());
            frame(1).fill(color);
            ASSERT_TRUE(history().append(std::move(step)));
        }
        // This leaves position 2, so the save below falls on step 2, with step 1 applied before it
        // and step 3 waiting for redo.
        history().undo();
        project->setUnsavedChanges(false);
        c.afterSaveAtTwo(*project, history());
        EXPECT_EQ(project->unsavedChanges(), c.unsaved);
        // The project's flag and the history's own answer are kept apart, so they are compared as
        // well as checked against the case.
        EXPECT_EQ(project->unsavedChanges(), history().hasChangesSinceSave());
    }
}

// A combined step is empty when it goes in: the change it takes in later
// still marks the project, so that closing asks before the work is lost.
TEST_F(ProjectPixelStepsTest, AChangeInsideACombinedStepMarksTheProjectChanged)
{
    history().markSaved();
    project->setUnsavedChanges(false);
    ASSERT_TRUE(history().openCombinedOperation());
    // Opening the combined step adds nothing to save yet, so the flag has to stay clear until a
    // real change goes in.
    EXPECT_FALSE(project->unsavedChanges());
    auto step = std::make_unique<TFrameOperation>(&history(), QString(), 1, layerId());
    ASSERT_TRUE(step->store());
    frame(1).fill(5);
    ASSERT_TRUE(history().append(std::move(step)));
    history().closeCombinedOperation();
    EXPECT_TRUE(project->unsavedChanges());
    // A single undo takes back the combined step with the step inside it, which leads to the saved
    // mark again.
    history().undo();
    EXPECT_FALSE(project->unsavedChanges());
}

} // namespace
