/*
 * Exercises a whole project through its public calls: frames with their delays, time line and
 * ranges, names, backup and spare planes, clearing, cropping and tile maps. The fixture installs
 * factories that hand each project a fake history and a fake tile engine, and keeps raw pointers
 * to them so that a test can see what the project asked for. Frames count from 1, and a new canvas
 * is 16 x 16 pixels, which is where the expected pixel counts come from. Many tests fill a frame
 * with one marker value, run an operation and count how many markers are left.
 */
#include "model/project/project.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "model/image/frame_container.h"
#include "model/project/i_tile_map_engine.h"
#include "model/project/project_queries.h"
#include "project_test_support.h"
#include "support/frame_test_support.h"

namespace
{

// Counts what the project asks of its history.
class FakeHistory : public IProjectHistory
{
public:
    void appendProjectStep(std::unique_ptr<IProjectUndoStep> step, const QString&) override
    {
        // The step is kept instead of run, so a test can call undo on it by hand.
        steps.push_back(std::move(step));
    }
    void clear() override { ++clears; }
    // An empty history reports 1 entry at position 0, and two steps report 3 entries at position
    // 2: the state before the first step counts as an entry too.
    int32_t getCount() const override { return static_cast<int32_t>(steps.size()) + 1; }
    int32_t getPosition() const override { return static_cast<int32_t>(steps.size()); }
    void markSaved() override { ++savedMarks; }
    // Being constant, this can never be what turns unsavedChanges() true in a test.
    bool hasChangesSinceSave() const override { return false; }

    std::vector<std::unique_ptr<IProjectUndoStep>> steps;
    int32_t clears = 0;
    int32_t savedMarks = 0;
};

class ProjectTest : public ProjectTestBase
{
protected:
    // Both factories must be installed before the project is built, or it would come up without a
    // history. The project owns what the factories return; lastHistory and lastEngine only observe
    // it. Each factory call overwrites its pointer, so once a test builds another project,
    // lastHistory may no longer belong to the fixture's project.
    void SetUp() override
    {
        ProjectTestBase::SetUp();
        SetProjectHistoryFactory([this](TProject&) {
            auto history = std::make_unique<FakeHistory>();
            lastHistory = history.get();
            return history;
        });
        SetTileMapEngineFactory([this](TProject&) {
            auto engine = std::make_unique<FakeTileEngine>();
            lastEngine = engine.get();
            return engine;
        });
        project = std::make_unique<TProject>();
    }
    // The order matters. The project goes first, while the event queue still exists. The factories
    // follow because their lambdas capture this fixture and must not outlive it, and the base
    // takes down the queue last.
    void TearDown() override
    {
        project.reset();
        SetProjectHistoryFactory({});
        SetTileMapEngineFactory({});
        ProjectTestBase::TearDown();
    }

    TProjectLayer* active() const { return project->layerStack()->activeLayer(); }
    // Looks the frame up afresh on each call, in the layer that is active at that moment, so a
    // result should not be kept across calls that add, remove or reorder frames.
    TFrame* color(int32_t frame) const { return active()->framePlanes()->getFrame(fctIndexedColor, frame); }

    // Sets the frame count to the number of values and writes them from delays[1] on; delays[0]
    // belongs to no frame and is left alone. A failing ASSERT leaves only this helper, not the
    // calling test.
    void setDelays(std::initializer_list<uint16_t> values)
    {
        ASSERT_TRUE(project->setFrameCount(static_cast<int32_t>(values.size())));
        int32_t frame = 1;
        for (uint16_t value : values)
            project->delays[static_cast<size_t>(frame++)] = value;
    }

    std::unique_ptr<TProject> project;
    FakeHistory* lastHistory = nullptr;
    FakeTileEngine* lastEngine = nullptr;
};

TEST_F(ProjectTest, NewProjectDefaults)
{
    EXPECT_EQ(project->getFrameCount(), 1);
    EXPECT_EQ(project->getActiveFrameIndex(), 1);
    EXPECT_EQ(project->delays[0], 20);
    EXPECT_EQ(project->delays[1], 20);
    // A value of -1 means that no export range is set. Removing frames keeps it at -1, as a later
    // test checks.
    EXPECT_EQ(project->frameExportSettings.firstFrame, -1);
    EXPECT_EQ(project->frameExportSettings.lastFrame, -1);
    EXPECT_TRUE(project->lightTableSettings.backwardFrames[0].show);
    EXPECT_EQ(project->lightTableSettings.backwardFrames[0].opacity, 50);
    EXPECT_EQ(project->lightTableSettings.forwardFrames[0].opacity, 50);
    EXPECT_FALSE(project->lightTableSettings.forwardFrames[1].show);
    EXPECT_EQ(project->lightTableSettings.activeFrame.opacity, 100);
    EXPECT_EQ(project->projectSettings()->channels().alphaBits, 8);
    EXPECT_FALSE(project->unsavedChanges());
    EXPECT_EQ(project->operationHistory(), lastHistory);
    EXPECT_EQ(project->fileVersion(), 8.0f);
}

// A caption takes no number of its own: the projects after a named one keep
// counting on without a gap.
TEST_F(ProjectTest, IdentitiesAreDistinctAndCaptionsCarryTheRunningNumber)
{
    TProject second(true);
    EXPECT_NE(second.uid(), project->uid());
    // The ids are compared with each other and not with fixed numbers, because projects built by
    // earlier tests may have moved the counter on.
    EXPECT_EQ(second.integerId(), project->integerId() + 1);
    EXPECT_EQ(second.untitledName(), QStringLiteral("Untitled ") + QString::number(second.integerId()));
    TProject third(true);
    EXPECT_EQ(third.integerId(), second.integerId() + 1);
    EXPECT_EQ(third.untitledName(), QStringLiteral("Untitled ") + QString::number(second.integerId() + 1));
}

// A project opened from an emergency backup goes by the name of the project
// the backup was made of (an untitled one's too), before the picture it
// names, until it is saved to a file of its own.
TEST_F(ProjectTest, AnOpenedBackupGoesByItsProjectsNameUntilSaved)
{
    TFrameSettings* frame = project->getActiveFrameSettings();
    ASSERT_NE(frame, nullptr);
    frame->imageFileName = QStringLiteral("/pictures/red-square.png");
    for (const QString& name : {QStringLiteral("Untitled 2"), QStringLiteral("sheet.tsr")}) {
        project->setRescuedName(name);
        project->setUnsavedChanges(true);
        EXPECT_EQ(project->tabName(), name);
        EXPECT_EQ(project->getFilenameShortLabel(fnlmImageAnimIfNoProject), name + u'*');
        // The full label joins the project's name and the picture's bare file name with a bar, and
        // puts one star at the very end, not one after each name.
        EXPECT_EQ(project->getFilenameShortLabel(fnlmAll), name + QStringLiteral("|red-square.png*"));
    }
    // Clearing the unsaved flag is what drops the rescued name. With no project file set, the tab
    // then falls back to the picture's name.
    project->setUnsavedChanges(false);
    EXPECT_EQ(project->rescuedName(), QString());
    EXPECT_EQ(project->tabName(), QStringLiteral("red-square.png"));
}

TEST_F(ProjectTest, WorksWithoutHistoryOrOptionalParts)
{
    // The factory has to be emptied before the project is built. From here on the same calls that
    // would use a history have to cope with a null one.
    SetProjectHistoryFactory({});
    TProject plain;
    EXPECT_EQ(plain.operationHistory(), nullptr);
    EXPECT_EQ(plain.floatingSelection(), nullptr);
    EXPECT_TRUE(plain.enableAlpha(true, 8));
    plain.revertFrames(1, 1, flsAll);
    EXPECT_TRUE(plain.insertFrames(1, 3, false));
    plain.setUnsavedChanges(false);
    SetTileMapEngineFactory({});
    // Without a factory the call fails and leaves tileMapEngine() null, so callers have to check
    // the result before they rely on tiles.
    EXPECT_FALSE(plain.initTileMappingEnine(8, 8));
    EXPECT_EQ(plain.tileMapEngine(), nullptr);
}

TEST_F(ProjectTest, FileNamesKeepTheFolderOnlyForProjectFiles)
{
    QTemporaryDir folder;
    const QString projectFile = folder.filePath(QStringLiteral("art.tsr"));
    // Opening for writing creates an empty file on disk, and the temporary QFile closes it again
    // at the end of the statement.
    QFile(projectFile).open(QIODevice::WriteOnly);
    project->setFileName(projectFile);
    EXPECT_EQ(project->fileName(), projectFile);
    EXPECT_TRUE(project->hasProjectFile());

    // This file is never created, and only its bare name is kept, while art.tsr above kept its
    // whole path.
    project->setFileName(folder.filePath(QStringLiteral("walk.gif")));
    EXPECT_EQ(project->fileName(), QStringLiteral("walk.gif"));
    EXPECT_FALSE(project->hasProjectFile());

    project->setFileName(projectFile);
    project->animationFileName = QStringLiteral("/x/anim.flc");
    project->setUnsavedChanges(true);
    EXPECT_EQ(project->getFilenameShortLabel(fnlmAll), QStringLiteral("art.tsr|anim.flc*"));
}

TEST_F(ProjectTest, UnsavedFlagAlwaysAnnouncesAndMarksTheHistorySaved)
{
    TProjectEventRecorder events;
    // A new project is already saved, so neither call changes the flag. Each still sends an event
    // and marks the history, which makes it unwise to call this in a loop or from a handler of
    // that event.
    project->setUnsavedChanges(false);
    project->setUnsavedChanges(false);
    EXPECT_EQ(events.count(peUnsavedChangesStateChanged), 2);
    EXPECT_EQ(lastHistory->savedMarks, 2);
}

TEST_F(ProjectTest, SettingsAnnounceEveryChangeButTheBackupCount)
{
    TProjectEventRecorder events;
    TProjectSettings* settings = project->projectSettings();
    settings->setLoopGif(true);
    settings->setGifLoopCount(3);
    settings->setAutoBackupFiles(4);
    // Three setters ran but only two events came: the backup count changes silently.
    EXPECT_EQ(events.count(peProjectSettingsChanged), 2);
    TProjectSettings copy(nullptr);
    copy.assign(*settings, true);
    EXPECT_TRUE(copy.equals(*settings));
    // The copy equals the settings by now, and assigning it back with false as second argument
    // sends nothing. The assignment to the ownerless copy above was silent as well.
    settings->assign(copy, false);
    EXPECT_EQ(events.count(peProjectSettingsChanged), 2);
}

TEST_F(ProjectTest, DeltaFrameIndexWrapsBothWays)
{
    ASSERT_TRUE(project->setFrameCount(10));
    struct Case
    {
        int32_t frame, delta, expected;
    };
    // The result is the frame counted from zero, plus the delta, wrapped into 0..9, plus one.
    // Frame 3 with -13 gives 2 - 13 = -11, which wraps to 9 and so to frame 10. A bare C++
    // remainder would give -1 there and lead outside the frames. Frame 4 with 27 gives 30, which
    // wraps to 0 and so to frame 1.
    for (const Case& c : {Case{1, -1, 10}, Case{10, 1, 1}, Case{3, -13, 10}, Case{5, 0, 5}, Case{1, -10, 1},
                          Case{4, 27, 1}}) {
        EXPECT_EQ(project->calculateDeltaFrameIndex(c.frame, c.delta), c.expected) << c.frame << " " << c.delta;
    }
}

TEST_F(ProjectTest, DelaysFollowInsertedAndGrownFrames)
{
    EXPECT_TRUE(project->insertFrame(1, false));
    EXPECT_EQ(project->delays[1], 20);

    setDelays({10, 20, 30});
    // Frames added at the end take over the delay of the last frame, here 30.
    ASSERT_TRUE(project->setFrameCount(5));
    EXPECT_EQ(project->delays[4], 30);
    EXPECT_EQ(project->delays[5], 30);

    // The two new frames become 2 and 3 and copy the delay of the frame before them, 10. The old
    // frame 2 with its 20 moves on to 4, and five frames become seven. The slice below starts at
    // index 1 to skip the entry that belongs to no frame.
    ASSERT_TRUE(project->insertFrames(2, 2, false));
    EXPECT_EQ((std::vector<uint16_t>(project->delays.begin() + 1, project->delays.begin() + 8)),
              (std::vector<uint16_t>{10, 10, 10, 20, 30, 30, 30}));
}

TEST_F(ProjectTest, RemovingFramesMovesDelaysRangesAndTheActiveFrame)
{
    setDelays({1, 2, 3, 4, 5, 6});
    struct Case
    {
        int32_t first, last, expectedFirst, expectedLast;
    };
    // Removing frames 2 and 3 of six shortens the range 1..6 to 1..4. The range 2..3 loses all its
    // frames and falls back to the whole project, again 1..4. An unset range stays unset.
    for (const Case& c : {Case{1, 6, 1, 4}, Case{2, 3, 1, 4}, Case{-1, -1, -1, -1}}) {
        // Each case needs its own project, because the removal leaves only four frames behind.
        TProject fresh;
        ASSERT_TRUE(fresh.setFrameCount(6));
        fresh.frameExportSettings.firstFrame = c.first;
        fresh.frameExportSettings.lastFrame = c.last;
        fresh.removeFrames(2, 2);
        EXPECT_EQ(fresh.frameExportSettings.firstFrame, c.expectedFirst) << c.first << ".." << c.last;
        EXPECT_EQ(fresh.frameExportSettings.lastFrame, c.expectedLast) << c.first << ".." << c.last;
    }

    project->timeLine()->setPlaybackStartFrame(4);
    project->timeLine()->setPlaybackEndFrame(6);
    project->setActiveFrameIndex(6);
    // The recorder starts after the setup, so the set-up calls for the active frame and the
    // playback range are not counted.
    TProjectEventRecorder events;
    project->removeFrames(2, 2);
    EXPECT_EQ(project->getFrameCount(), 4);
    EXPECT_EQ(project->timeLine()->playbackStartFrame(), 2);
    EXPECT_EQ(project->timeLine()->playbackEndFrame(), 4);
    EXPECT_EQ((std::vector<uint16_t>(project->delays.begin() + 1, project->delays.begin() + 5)),
              (std::vector<uint16_t>{1, 4, 5, 6}));
    // The old frame 6 is still there but is now number 4. The index follows the picture, and the
    // change of number is announced even though the same frame stays active.
    EXPECT_EQ(project->getActiveFrameIndex(), 4);
    EXPECT_EQ(events.count(peBeforeActiveFrameChange), 1);
    EXPECT_EQ(events.count(peActiveFrameChanged), 1);

    // Losing the active frame moves the backup to the frame that becomes active.
    color(3)->fill(33);
    color(4)->fill(44);
    // Frame 4 is active here, so the backup holds 44. Once that frame is removed, the backup must
    // hold the 33 of frame 3; a stale one would bring back pixels of a deleted frame on the next
    // restore.
    project->backupActiveFrameData();
    project->removeFrames(4, 1);
    EXPECT_EQ(project->getActiveFrameIndex(), 3);
    EXPECT_EQ(CountOf(*project->getPlaneBackupFrame(fctIndexedColor), 33), 16 * 16);
}

TEST_F(ProjectTest, FailedInsertionKeepsFramesDelaysAndTimeLine)
{
    project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    setDelays({10, 20});
    {
        TAllocationFailure failure(4); // two layers: the third frame fails
        EXPECT_FALSE(project->insertFrames(2, 3, false));
    }
    // The failure strikes after some frames have already been added, so the project has to take
    // those out of both layers again. The failure object is gone by now, so the checks run under
    // normal conditions.
    EXPECT_EQ(project->getFrameCount(), 2);
    EXPECT_EQ(project->timeLine()->getFrameCount(), 2);
    // A successful insertion at 2 would have put a copy of frame 1's delay here, 10. The 20 proves
    // that the delays were not moved.
    EXPECT_EQ(project->delays[2], 20);
    for (TProjectLayer* layer : project->layerStack()->layers())
        EXPECT_EQ(layer->framePlanes()->frameCount(), 2);
}

TEST_F(ProjectTest, FrameCountStopsAtTheDelayTable)
{
    EXPECT_FALSE(project->setFrameCount(TProjectLayerStack::MaxFrames + 1));
    EXPECT_TRUE(project->setFrameCount(TProjectLayerStack::MaxFrames));
    EXPECT_FALSE(project->insertFrame(1, false));
    EXPECT_EQ(project->getFrameCount(), TProjectLayerStack::MaxFrames);
    // The highest frame number is a valid index, so the table needs one entry more than MaxFrames.
    // Growing from a single frame carried its 20 all the way to the last one.
    EXPECT_EQ(project->delays[TProjectLayerStack::MaxFrames], 20);
}

TEST_F(ProjectTest, ReversingAllLayersReversesDelaysAndKeyFrames)
{
    setDelays({1, 2, 3, 4});
    project->timeLine()->getKeyFrame(2, true)->title = QStringLiteral("two");
    for (int32_t frame = 1; frame <= 4; ++frame)
        color(frame)->fill(static_cast<uint8_t>(frame));
    // Reversing 1..4 sends frame n to 5 - n, so frame 2 with its delay, its pixels and its titled
    // key frame ends up at 3.
    project->revertFrames(1, 4, flsAll);
    EXPECT_EQ(color(1)->getPixel(0, 0), 4);
    EXPECT_EQ(color(3)->getPixel(0, 0), 2);
    EXPECT_EQ(project->delays[3], 2);
    EXPECT_EQ(project->timeLine()->getEntry(3)->title, QStringLiteral("two"));
    ASSERT_EQ(lastHistory->steps.size(), 1u);
    // One step covers pixels and delays together. Undoing it directly leaves it in the fake's
    // list, which is why the step count is checked before.
    lastHistory->steps.front()->undo(*project);
    EXPECT_EQ(color(1)->getPixel(0, 0), 1);
    EXPECT_EQ(project->delays[2], 2);

    project->layerStack()->appendLayer(TProjectLayer::ltGroup);
    project->revertFrames(1, 4, flsAll);
    // The undo had put 1 back into this frame, so the 4 shows that the pixels are still reversed
    // although the delays are not.
    EXPECT_EQ(color(1)->getPixel(0, 0), 4);
    EXPECT_EQ(project->delays[1], 1) << "with a group the delays stay";
}

TEST_F(ProjectTest, ActiveFrameChangesAreAnnouncedOnce)
{
    ASSERT_TRUE(project->setFrameCount(3));
    TProjectEventRecorder events;
    // Selecting the frame that is already active, or a number outside 1..3, is ignored without any
    // event.
    project->setActiveFrameIndex(1);
    project->setActiveFrameIndex(0);
    project->setActiveFrameIndex(4);
    EXPECT_EQ(events.total(), 0);
    // Stepping back from frame 1 wraps to 3, and stepping on from 3 wraps to 1. These are the two
    // announced changes counted below.
    project->selectPreviousFrame();
    EXPECT_EQ(project->getActiveFrameIndex(), 3);
    project->selectNextFrame();
    EXPECT_EQ(project->getActiveFrameIndex(), 1);
    EXPECT_EQ(events.count(peActiveFrameChanged), 2);
}

TEST_F(ProjectTest, AFrameMadeActiveWithABackupAreaIsBackedUpThereAlone)
{
    ASSERT_TRUE(project->setFrameCount(2));
    color(1)->fill(11);
    color(2)->fill(22);
    project->backupActiveFrameData();
    TProjectEventRecorder events;
    // The area starts at (2, 3) and is 4 wide and 5 high, so it covers x 2..5 and y 3..7. Only
    // these 20 pixels are copied from frame 2. The rest of the backup still shows frame 1, so (6,
    // 7) remains 11, and a caller passing an area must not restore outside it.
    project->setActiveFrameIndex(2, TRectangle::fromValues(2, 3, 4, 5));
    EXPECT_EQ(project->getActiveFrameIndex(), 2);
    EXPECT_EQ(events.count(peActiveFrameChanged), 1);
    const TFrame& backup = *project->getPlaneBackupFrame(fctIndexedColor);
    EXPECT_EQ(CountOf(backup, 22), 4 * 5);
    EXPECT_EQ(backup.getPixel(2, 3), 22);
    EXPECT_EQ(backup.getPixel(5, 7), 22);
    EXPECT_EQ(backup.getPixel(6, 7), 11);
}

TEST_F(ProjectTest, AlphaSwitchClearsHistoryAndReleasesTheFixedBackground)
{
    // The background is fixed first so that the switch has something to release. It is dropped,
    // and the history cleared, when a plane is added.
    ASSERT_TRUE(project->fixBackGround(true));
    ASSERT_TRUE(project->enableAlpha(true, 4));
    EXPECT_EQ(project->projectSettings()->channels().alphaBits, 4);
    EXPECT_EQ(lastHistory->clears, 1);
    EXPECT_FALSE(project->isBackgroundFixed());
    EXPECT_TRUE(project->unsavedChanges());
    EXPECT_NE(project->getPlaneBackupFrame(fctAlpha), nullptr);
    // Taking the plane away drops its backup too and clears the history a second time. A pointer
    // to the alpha backup must not be kept beyond this call.
    ASSERT_TRUE(project->disableAlpha());
    EXPECT_EQ(project->getPlaneBackupFrame(fctAlpha), nullptr);
    EXPECT_EQ(lastHistory->clears, 2);
}

TEST_F(ProjectTest, CropIgnoresAnAreaOfTheProjectSize)
{
    ASSERT_TRUE(project->setSize(20, 10, 1));
    // The area has the project's size but a different corner. Only the size is compared, so this
    // neither shifts the picture nor cuts it to the part that overlaps.
    project->crop(TRectangle::fromValues(5, 5, 20, 10));
    EXPECT_EQ(project->getWidth(), 20);
    project->crop(TRectangle::fromValues(5, 2, 10, 4));
    EXPECT_EQ(project->getWidth(), 10);
    EXPECT_EQ(project->getHeight(), 4);
    EXPECT_EQ(project->modificationMap()->getWidth(), 10);
}

class TileProjectTest : public ProjectTest
{
protected:
    // Gives 4 x 4 tiles of 16 pixels on two frames. A fatal failure in SetUp keeps the test body
    // from running, so the tests may use lastEngine without checking it for null.
    void SetUp() override
    {
        ProjectTest::SetUp();
        ASSERT_TRUE(project->setSize(64, 64, 2));
        ASSERT_TRUE(project->initTileMappingEnine(16, 16));
        project->projectType = ptTileMap;
    }
};

TEST_F(TileProjectTest, CropCoversEveryTouchedTile)
{
    // Pixels 16..32 reach the third tile column with its first pixel only.
    project->crop(TRectangle::fromDots(17, 16, 32, 31));
    // Columns 17 / 16 = 1 to 32 / 16 = 2 are touched, which makes two tiles or 32 pixels. Rows 16
    // / 16 = 1 to 31 / 16 = 1 are a single tile, 16 pixels high. The engine is told the same area
    // counted in tiles.
    EXPECT_EQ(project->getWidth(), 32);
    EXPECT_EQ(project->getHeight(), 16);
    EXPECT_EQ(lastEngine->croppedTiles, TRectangle::fromValues(1, 1, 2, 1));
}

TEST_F(TileProjectTest, FramesGoAgainWhenTheEngineFails)
{
    // From here on the engine refuses new maps. Layers, time line and project must all stay at two
    // frames, or frames would exist that have no map.
    lastEngine->failInsert = true;
    EXPECT_FALSE(project->insertFrame(2, false));
    EXPECT_FALSE(project->insertFrames(1, 3, false));
    EXPECT_EQ(project->getFrameCount(), 2);
    EXPECT_EQ(active()->framePlanes()->frameCount(), 2);
    EXPECT_EQ(project->timeLine()->getFrameCount(), 2);
}

TEST_F(TileProjectTest, RestoringPixelsRestoresTheCellsOfTheirTiles)
{
    // The corners are pixels and both inclusive. Pixel 15 still lies in column 15 / 16 = 0, while
    // pixel 16 below is the first of column 1 and brings in a second cell.
    project->restoreFramePlanes(0, 0, 15, 3);
    EXPECT_EQ(lastEngine->restoredCells, TRectangle::fromDots(0, 0, 0, 0));
    project->restoreFramePlanes(0, 0, 16, 3);
    EXPECT_EQ(lastEngine->restoredCells, TRectangle::fromDots(0, 0, 1, 0));
}

// --- Backup planes and restores ----------------------------------------------------------------

TEST_F(ProjectTest, RestoresComeFromTheBackupInEitherCornerOrder)
{
    FillCounting(*color(1));
    project->backupActiveFrameData();
    color(1)->fill(99);
    project->restoreFramePlanes(10, 10, 5, 5);
    EXPECT_EQ(color(1)->getPixel(5, 5), 5 * 16 + 5);
    EXPECT_EQ(color(1)->getPixel(10, 10), static_cast<uint8_t>(10 * 16 + 10));
    EXPECT_EQ(color(1)->getPixel(11, 10), 99);
    // Corners 5 and 10 are both included, so 6 x 6 = 36 pixels come back. The counting pattern
    // holds a 99 of its own at (3, 6), but that lies outside the area and does not upset the
    // count.
    EXPECT_EQ(CountOf(*color(1), 99), 16 * 16 - 36);

    color(1)->fill(99);
    // The whole area lies left of and above the canvas, so nothing may be restored, not even at
    // the nearest edge.
    project->restoreFramePlanes(-9, -9, -1, -1);
    EXPECT_EQ(CountOf(*color(1), 99), 16 * 16);
}

TEST_F(ProjectTest, OnlyUnselectedPixelsAreRestored)
{
    FillCounting(*color(1));
    project->backupActiveFrameData();
    color(1)->fill(99);
    project->restoreNotInPixelSelection(1, project->getSizeAsRectangle());
    EXPECT_EQ(CountOf(*color(1), 99), 16 * 16) << "no selection, nothing restored";

    ASSERT_TRUE(project->enablePixelSelection(true));
    // Selects the left half, x 0..7. Pixel (3, 3) lies in it and keeps its 99, while (12, 3) lies
    // outside and gets 3 * 16 + 12 = 60 back.
    project->pixelSelection()->map()->fill(TRectangle::fromValues(0, 0, 8, 16), true);
    project->restoreNotInPixelSelection(1, project->getSizeAsRectangle());
    EXPECT_EQ(color(1)->getPixel(3, 3), 99);
    EXPECT_EQ(color(1)->getPixel(12, 3), 3 * 16 + 12);
}

TEST_F(ProjectTest, ClearingRespectsPlanesSelectionAndFloatingPixels)
{
    ASSERT_TRUE(project->enableAlpha(true, 8));
    TFrame* alpha = active()->framePlanes()->getFrame(fctAlpha, 1);
    alpha->fill(200);
    // The last two arguments are the values for the colour and the alpha plane, and -1 leaves a
    // plane as it is.
    project->clearFrame(1, 5, -1);
    EXPECT_EQ(CountOf(*color(1), 5), 16 * 16);
    EXPECT_EQ(CountOf(*alpha, 200), 16 * 16);

    ASSERT_TRUE(project->enablePixelSelection(true));
    project->pixelSelection()->map()->fill(TRectangle::fromValues(0, 0, 4, 4), true);
    // With a selection only its 4 x 4 pixels are cleared, this time in both planes, as the alpha
    // value is 0 and not -1.
    project->clearFrame(1, 6, 0);
    EXPECT_EQ(CountOf(*color(1), 6), 16);
    EXPECT_EQ(CountOf(*alpha, 0), 16);

    // Switched off, the selection keeps its map but no longer limits the clearing.
    project->enablePixelSelection(false);
    project->clearFrame(1, 7, -1);
    EXPECT_EQ(CountOf(*color(1), 7), 16 * 16);
}

TEST_F(ProjectTest, FixedBackgroundReplacesClearing)
{
    FillCounting(*color(1));
    ASSERT_TRUE(project->fixBackGround(true));
    color(1)->fill(99);
    // With a fixed background the colour 5 is ignored and the background's pixels are put back
    // instead.
    project->clearFrame(1, 5, -1);
    EXPECT_EQ(PixelsOf(*color(1)), PixelsOf(*project->fixedBackground()->getFrame(fctIndexedColor, 1)));
    EXPECT_EQ(CountOf(*color(1), 5), 1) << "pixel 5 of the counting pattern";

    color(1)->fill(99);
    std::vector<uint8_t> mask(16, 0);
    mask[2] = 1;
    // Restores one run of 16 pixels in row 1, and only where the mask is not 0. Pixel 2 gets its
    // old 16 + 2 = 18 back, and its neighbour keeps the 99.
    project->restoreBackground(0, 1, 16, mask.data(), 0);
    EXPECT_EQ(color(1)->getPixel(2, 1), 18);
    EXPECT_EQ(color(1)->getPixel(3, 1), 99);
}

TEST_F(ProjectTest, ActiveFrameModificationsRefreshTheBackup)
{
    TProjectQueries queries;
    SetCurrentProjectQueries(&queries);
    ASSERT_TRUE(project->setFrameCount(2));
    TFrame* backup = project->getPlaneBackupFrame(fctIndexedColor);
    color(1)->fill(42);
    color(2)->fill(43);
    // Frame 1 is active, so a change reported for frame 2 must not touch the backup. Had it been
    // taken anyway, it would hold 42s.
    AppEventQueue()->process(TFrameModificationEvent::createForFrame(project.get(), active()->id(), 2));
    EXPECT_EQ(CountOf(*backup, 42), 0) << "another frame is no reason for a backup";
    AppEventQueue()->process(TFrameModificationEvent::createForActiveFrame(project.get()));
    EXPECT_EQ(CountOf(*backup, 42), 16 * 16);
    // The queries object is local to this test, so the global pointer has to be cleared before it
    // goes out of scope.
    SetCurrentProjectQueries(nullptr);
}

// --- Spare frame ------------------------------------------------------------------------------------

TEST_F(ProjectTest, SpareFrameStartsEmptyWithThePlanesOfItsTime)
{
    EXPECT_FALSE(project->copySpareFrameToFrame(active(), 1));
    ASSERT_TRUE(project->createSpareFrame());
    EXPECT_EQ(project->getSpareFrame(fctAlpha), nullptr);
    // Enabling alpha does not add the plane to a spare frame that already exists. It has to be
    // deleted and created again to get one, so callers must expect a null alpha plane here.
    ASSERT_TRUE(project->enableAlpha(true, 8));
    EXPECT_EQ(project->getSpareFrame(fctAlpha), nullptr);
    project->deleteSpareFrame();
    ASSERT_TRUE(project->createSpareFrame());
    EXPECT_NE(project->getSpareFrame(fctAlpha), nullptr);

    FillCounting(*color(1));
    const std::vector<uint8_t> drawn = PixelsOf(*color(1));
    // The swap goes both ways: the drawing moves to the spare frame and the spare's zeros come
    // back. The copy afterwards goes one way and leaves the spare as it is.
    ASSERT_TRUE(project->swapFrameWithSpareFrame(active(), 1));
    EXPECT_EQ(PixelsOf(*project->getSpareFrame(fctIndexedColor)), drawn);
    EXPECT_EQ(CountOf(*color(1), 0), 16 * 16);
    EXPECT_TRUE(project->copySpareFrameToFrame(active(), 1));
    EXPECT_EQ(PixelsOf(*color(1)), drawn);
}

TEST_F(ProjectTest, SpareFrameAndSelectionFollowTheCanvasSize)
{
    ASSERT_TRUE(project->createSpareFrame());
    ASSERT_TRUE(project->setSize(30, 20, 2));
    EXPECT_EQ(project->spareFrame()->width(), 30);
    EXPECT_EQ(project->timeLine()->getFrameCount(), 2);
    // A quarter turn makes 30 x 20 into 20 x 30. Spare and backup planes have to turn along, or
    // later copies between them and the frames would meet different sizes.
    EXPECT_TRUE(project->rotate(rm90));
    EXPECT_EQ(project->spareFrame()->width(), 20);
    EXPECT_EQ(project->getPlaneBackupFrame(fctIndexedColor)->width(), 20);
}

} // namespace
