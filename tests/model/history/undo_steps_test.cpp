/*
 * Runs undo steps for pixels, palettes and selections against a fake document, and checks that a
 * step is put back exactly or, when something fails, leaves the document as it was. A step records
 * the old state and is then handed to the history, which owns it and walks back and forth over the
 * steps. The block files are replaced by logging ones that share one log: it counts raw bytes and
 * seeks, and can make reads or writes fail on demand. Messages meant for the user collect in the
 * popups list. Strokes must back up a frame before painting, and commands must record before
 * changing it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <random>
#include <sys/stat.h>

#include "fake_undo_document.h"
#include "history_test_support.h"
#include "logged_block_files.h"
#include "model/history/bitmap_operation.h"
#include "model/history/multi_bitmap_operation.h"
#include "model/history/palette_operation.h"
#include "model/history/pixel_selection_operation.h"
#include "model/image/frame_allocation.h"
#include "../../support/frame_test_support.h"

namespace {

// Keeps the permission bits and drops the file type. A path that can't be examined gives -1, which
// equals no real mode, so a missing file fails the comparison.
int ModeOf(const QString& path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

// Gives each test a document with three frames of 100 by 100 pixels and an empty history. The
// history is given a plain pointer to the document, so the document has to outlive it.
class UndoStepsTest : public HistoryTestBase
{
protected:
    void SetUp() override
    {
        HistoryTestBase::SetUp();
        // Installed before a test creates its steps, so that their block files report to the
        // shared log.
        UndoDataFiles::setWriterFactory([this](int32_t size) { return std::make_unique<TLoggingWriter>(size, files); });
        UndoDataFiles::setReaderFactory([this](int32_t size) { return std::make_unique<TLoggingReader>(size, files); });
        document = std::make_unique<TFakeUndoDocument>(100, 100, 3);
        history = std::make_unique<TOperationHistory>(nullptr);
        history->setDocument(document.get());
        for (int32_t f = 1; f <= 3; ++f)
            FillCounting(document->frame(f), static_cast<uint8_t>(f));
    }
    void TearDown() override
    {
        // Switches the injected allocation failure off first, so that it can't reach the rest of
        // the teardown or the next test. The history goes before the base class cleans up, because
        // destroying it also removes its data files.
        FrameAllocation::failAfter(-1);
        history.reset();
        HistoryTestBase::TearDown();
    }

    // A tool's stroke: backup, paint, then record from the backup planes.
    bool paintStroke(int32_t frameNumber, const TRectangle& area, uint8_t color)
    {
        // The backup has to precede both fills, since the step takes the old pixels from the
        // backup planes.
        document->backupFrom(frameNumber);
        document->frame(frameNumber).fill(area, color);
        document->frame(frameNumber, fctAlpha).fill(area, 7);
        auto step = std::make_unique<TBitmapOperation>(history.get(), QString(), frameNumber, QStringLiteral("L"));
        // The request covers the whole frame; the step narrows it to what differs from the backup.
        // The result is not looked at here because append refuses a step whose recording failed.
        step->store(TRectangle::fromValues(100, 100), {fctIndexedColor, fctAlpha}, true);
        return history->append(std::move(step));
    }

    // A command: record first, change only when the record is complete.
    bool fillCommand(int32_t frameNumber, const TRectangle& area, uint8_t color)
    {
        auto step = std::make_unique<TBitmapOperation>(history.get(), QString(), frameNumber, QStringLiteral("L"));
        // With false as the last argument the step reads the frame as it is now, so this must run
        // before the fill. On failure the function returns while the document is still untouched.
        if (!step->store(area, {fctIndexedColor}, false))
            return false;
        document->frame(frameNumber).fill(area, color);
        return history->append(std::move(step));
    }

    // Declared before the document and the history so that it is destroyed after them; the logging
    // readers and writers report to it.
    TFileLog files;
    std::unique_ptr<TFakeUndoDocument> document;
    std::unique_ptr<TOperationHistory> history;
};

TEST_F(UndoStepsTest, SmallStrokeInALargeRequestStoresOnlyTheChangedPixels)
{
    // The alpha plane is requested below but doesn't exist in this document, so the step must
    // leave it out instead of failing.
    document->hasAlpha = false;
    document->backupFrom(1);
    document->frame(1).fill(TRectangle::fromValues(40, 50, 3, 2), 200);
    TBitmapOperation step(history.get(), QString(), 1, QStringLiteral("L"));
    ASSERT_TRUE(step.store(TRectangle::fromValues(0, 0, 100, 100), {fctIndexedColor, fctAlpha}, true));
    // One byte for each changed pixel: 3 * 2 = 6, out of the 10000 pixels requested.
    EXPECT_EQ(files.rawBytesWritten, 6);
    EXPECT_EQ(step.affectedColorArea(), TRectangle::fromValues(40, 50, 3, 2));
    EXPECT_EQ(step.affectedPlanes(), TPlaneTypeSet{fctIndexedColor});
    EXPECT_TRUE(step.containsChanges());
}

TEST_F(UndoStepsTest, UnchangedBackupRecordsNothingAndWritesNoFile)
{
    document->backupFrom(1);
    TBitmapOperation step(history.get(), QString(), 1, QStringLiteral("L"));
    // Finding no difference counts as success, not as failure: the store answers true, no data
    // file appears, and undo answers true without restoring a plane.
    ASSERT_TRUE(step.store(TRectangle::fromValues(100, 100), {fctIndexedColor, fctAlpha}, true));
    EXPECT_FALSE(step.containsChanges());
    EXPECT_TRUE(step.affectedPlanes().isEmpty());
    EXPECT_FALSE(QFile::exists(step.dataFileName()));
    EXPECT_TRUE(step.undo());
    EXPECT_EQ(document->restores, 0);
}

TEST_F(UndoStepsTest, UndoRedoUndoReadsUndoDataTwiceAndRedoDataOnce)
{
    ASSERT_TRUE(paintStroke(1, TRectangle::fromValues(10, 10, 20, 5), 99));
    const int64_t undoBytes = files.rawBytesWritten;
    history->undo();
    history->redo();
    history->undo();
    // The first undo saves the painted state for redo before putting the old one back. It covers
    // the same area and planes, so the total doubles; the second undo finds the redo data already
    // there and adds nothing.
    EXPECT_EQ(files.rawBytesWritten, 2 * undoBytes) << "redo data written once";
    ASSERT_EQ(files.readerSeeks.size(), 3u);
    // Undo data starts at position 0 and redo data follows it in the same file, so the seeks go to
    // the start, past it, and to the start again.
    EXPECT_EQ(files.readerSeeks[0], 0);
    EXPECT_GT(files.readerSeeks[1], 0);
    EXPECT_EQ(files.readerSeeks[2], 0);
}

TEST_F(UndoStepsTest, RoundTripRestoresFramesTablesAndMasks)
{
    // Full copies, because the steps below change the document's frames in place.
    std::vector<std::unique_ptr<TFrame>> before;
    for (int32_t f = 1; f <= 3; ++f)
        before.push_back(std::make_unique<TFrame>(document->frame(f)));
    const TFrame alphaBefore(document->frame(2, fctAlpha));

    ASSERT_TRUE(paintStroke(1, TRectangle::fromValues(5, 5, 30, 30), 1));
    ASSERT_TRUE(fillCommand(2, TRectangle::fromValues(0, 0, 100, 100), 3));

    auto multi = std::make_unique<TMultiBitmapOperation>(history.get(), QString());
    // Every frame of the group is recorded before the first one is changed, as the step reads the
    // current pixels.
    for (int32_t f = 1; f <= 3; ++f)
        ASSERT_TRUE(multi->store(QStringLiteral("L"), f, TRectangle::fromValues(50, 0, 50, 100), {fctIndexedColor, fctAlpha}, false));
    for (int32_t f = 1; f <= 3; ++f) {
        document->frame(f).fill(TRectangle::fromValues(60, 10, 20, 80), static_cast<uint8_t>(40 + f));
        document->frame(f, fctAlpha).fill(TRectangle::fromValues(60, 10, 20, 80), 9);
    }
    ASSERT_TRUE(history->append(std::move(multi)));

    auto palette = std::make_unique<TPaletteOperation>(history.get(), QString(), 3, QStringLiteral("L"));
    // Recorded before the tables and the shared flag change, because the step has to bring both
    // back.
    palette->store(false);
    document->frame(3).setPalette(DistinctTable(), fpsBackupCurrent);
    document->layerShared = true;
    ASSERT_TRUE(history->append(std::move(palette)));

    auto selection = std::make_unique<TPixelSelectionOperation>(history.get(), QString());
    ASSERT_TRUE(selection->storeModification(false));
    document->selection.setActive(true);
    document->selection.map()->fill(TRectangle::fromValues(10, 20, 30, 40), true);
    document->stencilTable.setStencil(5);
    ASSERT_TRUE(history->append(std::move(selection)));

    std::vector<std::unique_ptr<TFrame>> after;
    for (int32_t f = 1; f <= 3; ++f)
        after.push_back(std::make_unique<TFrame>(document->frame(f)));
    const TFrame alphaAfter(document->frame(2, fctAlpha));
    TBooleanMap maskAfter;
    // A copy of the mask, since the document's own map changes as the history moves.
    maskAfter.assign(*document->selection.map());

    // Position 0 is the state before the first step and counts as an entry of its own. The five
    // steps therefore occupy positions 1 to 5, and the last position is the count less one.
    history->jumpTo(0);
    ASSERT_EQ(history->getPosition(), 0);
    for (int32_t f = 1; f <= 3; ++f) {
        EXPECT_TRUE(document->frame(f).equals(*before[f - 1])) << "frame " << f;
        // The palette was set with fpsBackupCurrent, so the backup table is compared besides the
        // frame itself.
        EXPECT_EQ(*document->frame(f).getBackupRgbTablePtr(), *before[f - 1]->getBackupRgbTablePtr());
    }
    EXPECT_TRUE(document->frame(2, fctAlpha).equals(alphaBefore));
    EXPECT_FALSE(document->layerShared);
    EXPECT_FALSE(document->selection.active());
    EXPECT_FALSE(document->stencilTable.getStencil(5));

    history->jumpTo(history->getCount() - 1);
    for (int32_t f = 1; f <= 3; ++f)
        EXPECT_TRUE(document->frame(f).equals(*after[f - 1])) << "frame " << f;
    EXPECT_TRUE(document->frame(2, fctAlpha).equals(alphaAfter));
    EXPECT_TRUE(document->layerShared);
    ASSERT_TRUE(document->selection.active());
    EXPECT_TRUE(document->selection.map()->equalsOther(maskAfter));
    EXPECT_TRUE(document->stencilTable.getStencil(5));
    EXPECT_TRUE(popups.empty());
}

TEST_F(UndoStepsTest, FailingUndoWriteLeavesDocumentAndHistoryUnchanged)
{
    const TFrame before(document->frame(1));
    files.failWrites = true;
    EXPECT_FALSE(fillCommand(1, TRectangle::fromValues(0, 0, 10, 10), 77));
    // The command gives up before painting. A count of 1 is the starting entry alone, so no step
    // was added.
    EXPECT_TRUE(document->frame(1).equals(before));
    EXPECT_EQ(history->getCount(), 1);
    EXPECT_EQ(popups, (std::vector<QString>{QStringLiteral("disk full")}));

    auto step = std::make_unique<TBitmapOperation>(history.get(), QString(), 1, QStringLiteral("L"));
    document->backupFrom(1);
    document->frame(1).fill(TRectangle::fromValues(0, 0, 4, 4), 1);
    // A stroke is already painted when it is recorded, so here the pixels can't be spared; what
    // must hold is that the incomplete step doesn't enter the history.
    EXPECT_FALSE(step->store(TRectangle::fromValues(100, 100), {fctIndexedColor}, true));
    EXPECT_FALSE(history->append(std::move(step)));
    EXPECT_EQ(history->getCount(), 1);
}

TEST_F(UndoStepsTest, FailingRedoWriteRefusesTheUndo)
{
    ASSERT_TRUE(fillCommand(1, TRectangle::fromValues(0, 0, 10, 10), 77));
    const TFrame changed(document->frame(1));
    // The first undo has to write the redo data. If that fails, going back would lose the changed
    // pixels for good, so the undo is refused and the position stays at 1.
    files.failWrites = true;
    history->undo();
    EXPECT_EQ(history->getPosition(), 1);
    EXPECT_TRUE(document->frame(1).equals(changed));
    EXPECT_EQ(popups.size(), 1u);

    // The refused undo must leave the step usable: once writing works again, the same step goes
    // back and forth as usual.
    files.failWrites = false;
    history->undo();
    EXPECT_EQ(history->getPosition(), 0);
    history->redo();
    EXPECT_TRUE(document->frame(1).equals(changed));
}

TEST_F(UndoStepsTest, UnreadableDataStopsTheWalkAndLeavesFramesAsTheyWere)
{
    ASSERT_TRUE(fillCommand(1, TRectangle::fromValues(0, 0, 100, 100), 1));
    ASSERT_TRUE(fillCommand(2, TRectangle::fromValues(0, 0, 100, 100), 2));
    // Walking back and forth once gives both steps their redo data, so the undo below has to read
    // but not to write.
    history->jumpTo(0);
    history->jumpTo(2);
    const TFrame frame1(document->frame(1));
    const TFrame frame2(document->frame(2));

    // The newest step's file loses its end: nothing of it may be put back.
    const QString name = history->getOperation(2)->dataFileName();
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();

    // The walk asks for two steps back but stops at the first one it can't read. Step 1 is not
    // attempted, which is why there is one message and the position is still 2.
    history->jumpTo(0);
    EXPECT_EQ(history->getPosition(), 2);
    EXPECT_TRUE(document->frame(2).equals(frame2));
    EXPECT_TRUE(document->frame(1).equals(frame1));
    EXPECT_EQ(popups.size(), 1u);

    files.failReads = true;
    // Removing the damaged step makes step 1 the newest. Its file is intact, so the injected read
    // failure is what stops this undo.
    history->remove(2);
    history->undo();
    EXPECT_EQ(history->getPosition(), 1);
    EXPECT_TRUE(document->frame(1).equals(frame1));
    EXPECT_EQ(popups.size(), 2u);
}

TEST_F(UndoStepsTest, FailedAllocationRefusesTheUndo)
{
    ASSERT_TRUE(fillCommand(1, TRectangle::fromValues(0, 0, 50, 50), 1));
    const TFrame changed(document->frame(1));
    // Makes the next frame allocation fail, and the setting is cleared straight after the undo. An
    // undo needs memory for the data it reads, so it must find out that there is none before it
    // changes the frame.
    FrameAllocation::failAfter(0);
    history->undo();
    FrameAllocation::failAfter(-1);
    EXPECT_EQ(history->getPosition(), 1);
    EXPECT_TRUE(document->frame(1).equals(changed));
    EXPECT_EQ(popups, (std::vector<QString>{QStringLiteral("Not enough Memory available!")}));
}

TEST_F(UndoStepsTest, GroupIsRestoredCompletelyOrNotAtAll)
{
    auto multi = std::make_unique<TMultiBitmapOperation>(history.get(), QString());
    for (int32_t f = 1; f <= 3; ++f)
        ASSERT_TRUE(multi->store(QStringLiteral("L"), f, TRectangle::fromValues(0, 0, 100, 100), {fctIndexedColor}, false));
    for (int32_t f = 1; f <= 3; ++f)
        document->frame(f).fill(uint8_t{9});
    ASSERT_TRUE(history->append(std::move(multi)));
    // Two frames have been read in full by then. An undo that put frames back one at a time would
    // already have changed them, so all 10000 pixels of each must still be 9.
    files.readsBeforeFailure = 250; // inside the third frame's rows
    history->undo();
    EXPECT_EQ(history->getPosition(), 1);
    for (int32_t f = 1; f <= 3; ++f)
        EXPECT_EQ(CountOf(document->frame(f), 9), 100 * 100) << "frame " << f;
}

TEST_F(UndoStepsTest, DataFilesArePrivateDistinctAndGoWithTheHistory)
{
    // Declared ahead of the second history, which points to it and so must be destroyed first.
    TFakeUndoDocument otherDocument(100, 100, 1);
    auto other = std::make_unique<TOperationHistory>(nullptr);
    other->setDocument(&otherDocument);
    ASSERT_TRUE(fillCommand(1, TRectangle::fromValues(0, 0, 10, 10), 5));
    auto step = std::make_unique<TBitmapOperation>(other.get(), QString(), 1, QStringLiteral("L"));
    ASSERT_TRUE(step->store(TRectangle::fromValues(0, 0, 10, 10), {fctIndexedColor}, false));
    ASSERT_TRUE(other->append(std::move(step)));

    const QString mine = history->getOperation(1)->dataFileName();
    const QString theirs = other->getOperation(1)->dataFileName();
    EXPECT_NE(mine, theirs);
    for (const QString& name : {mine, theirs}) {
        const QFileInfo info(name);
        ASSERT_TRUE(info.exists());
        // The file can be read and written by its owner alone, and its folder opened by its owner
        // alone.
        EXPECT_EQ(ModeOf(name), 0600);
        EXPECT_EQ(ModeOf(info.absolutePath()), 0700);
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("ts_undo_")));
        EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".$$$")));
    }
    // Destroying a history deletes its data files. The two are dropped one after the other, so
    // each is checked for its own file.
    other.reset();
    EXPECT_FALSE(QFile::exists(theirs));
    history.reset();
    EXPECT_FALSE(QFile::exists(mine));
}

TEST_F(UndoStepsTest, PaletteStepKnowsWhetherTheTablesChanged)
{
    TPaletteOperation unchanged(history.get(), QString(), 1, QStringLiteral("L"));
    unchanged.store(false);
    // Stored before any change, the step holds one side of the comparison; this call supplies the
    // other. The step further down is stored after the change and takes the old tables from the
    // backup, so it needs no such call.
    unchanged.storeRedoData();
    EXPECT_FALSE(unchanged.containsChanges());

    document->backupFrom(2);
    document->frame(2).setPalette(DistinctTable(), fpsBackupCurrent);
    TPaletteOperation changed(history.get(), QString(), 2, QStringLiteral("L"));
    changed.store(true);
    EXPECT_TRUE(changed.containsChanges());

    // A step that never stored anything treats undo and redo as done and leaves the table alone.
    TPaletteOperation never(history.get(), QString(), 2, QStringLiteral("L"));
    const TRGBTable8 table = *document->frame(2).getRgbTablePtr();
    EXPECT_TRUE(never.undo());
    EXPECT_TRUE(never.redo());
    EXPECT_EQ(*document->frame(2).getRgbTablePtr(), table);
}

TEST_F(UndoStepsTest, SharedTablesAreStoredOnceUnlessRecognitionIsSkipped)
{
    // With tables shared across the layer, one stored copy serves the three frames. Skipping the
    // recognition stores one for each frame, and it has to be set before the first store.
    document->layerShared = true;
    TMultiPaletteOperation group(history.get(), QString());
    for (int32_t f = 1; f <= 3; ++f)
        group.store(QStringLiteral("L"), f, false);
    EXPECT_EQ(group.paletteOperations().size(), 1u);

    TMultiPaletteOperation every(history.get(), QString());
    every.setSkipGlobalPaletteRecognition(true);
    for (int32_t f = 1; f <= 3; ++f)
        every.store(QStringLiteral("L"), f, false);
    EXPECT_EQ(every.paletteOperations().size(), 3u);
}

TEST_F(UndoStepsTest, SelectionStepsSwitchTheSelectionAsItWas)
{
    auto select = std::make_unique<TPixelSelectionOperation>(history.get(), QString());
    // Recorded while no selection is active, so undoing this step must switch the selection off
    // again and not merely clear the mask.
    ASSERT_TRUE(select->storeModification(TRectangle::fromValues(0, 0, 100, 100), false));
    document->selection.setActive(true);
    document->selection.map()->fill(TRectangle::fromValues(1, 1, 5, 5), true);
    history->append(std::move(select));

    // Appending doesn't carry the step out, so the map is inverted by hand on the next line. If
    // append did it too, the two inversions would cancel out.
    history->append(std::make_unique<TPixelSelectionInvertOperation>(history.get(), QString()));
    document->selection.map()->invert();

    history->undo();
    ASSERT_TRUE(document->selection.active());
    EXPECT_TRUE(document->selection.map()->getValue(1, 1));
    EXPECT_FALSE(document->selection.map()->getValue(0, 0));
    history->undo();
    EXPECT_FALSE(document->selection.active());
    history->redo();
    ASSERT_TRUE(document->selection.active());
    // The filled square starts at 1 and is 5 wide, so it covers 1 to 5: (5, 5) is its last corner
    // and (6, 6) lies outside.
    EXPECT_TRUE(document->selection.map()->getValue(5, 5));
    EXPECT_FALSE(document->selection.map()->getValue(6, 6));

    // Inverting a full selection switches it off; undoing selects everything.
    document->selection.map()->fill();
    TPixelSelectionInvertOperation invert(history.get(), QString());
    invert.redo();
    EXPECT_FALSE(document->selection.active());
    invert.undo();
    ASSERT_TRUE(document->selection.active());
    EXPECT_FALSE(document->selection.isEmpty());
}

TEST_F(UndoStepsTest, FailingSelectionWriteIsRefused)
{
    // An active selection gives the step a mask to write, and that write is what fails. Both the
    // store and the append answer false, yet the user sees one message.
    document->selection.setActive(true);
    files.failWrites = true;
    auto step = std::make_unique<TPixelSelectionOperation>(history.get(), QString());
    EXPECT_FALSE(step->storeModification(false));
    EXPECT_FALSE(history->append(std::move(step)));
    EXPECT_EQ(popups.size(), 1u);
}

} // namespace
