// The frame and canvas commands: frame insertion and deletion around a
// running transformation tool, scrolling under a selection, and the
// animation made from an undo history.

#include <gtest/gtest.h>

#include "model/history/bitmap_operation.h"
#include "model/history/frame_structure_operations.h"
#include "model/history/operation_history_event.h"
#include "model/paint/bitmap_brush.h"
#include "processing_util_test_support.h"
#include "projectio/project_manager.h"

namespace {

// Frames are numbered from 1 here, and the project starts with a single frame of 8 by 6 pixels.
// The helpers work on the index colour plane of the active layer, so a test that switches layers
// would also switch what they read and write.
class ProcessingUtilFramesTest : public ProcessingUtilTest
{
protected:
    // The layer is made selected and visible up front because the commands work on selected
    // layers, and hidden ones can be refused.
    void SetUp() override
    {
        ProcessingUtilTest::SetUp();
        project->layerStack()->activeLayer()->setSelected(true);
        project->layerStack()->activeLayer()->setVisible(true);
    }

    // Looks the frame up anew on each call, so a test sees whichever frame sits at that index
    // after an insertion, a deletion or an undo. A reference kept across such a command could
    // belong to another frame.
    TFrame& frame(int32_t index) { return *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, index); }
    // Appends the frames behind the last one, then writes each frame's own number into pixel (0,
    // 0), the existing frames included. After addFrames(2) on one frame the marks are 1, 2, 3, and
    // a mark that turns up at another index shows which frame moved there. A failed assertion
    // leaves only this helper, not the calling test.
    void addFrames(int32_t count)
    {
        ASSERT_TRUE(project->insertFrames(project->getFrameCount() + 1, count, false));
        for (int32_t f = 1; f <= project->getFrameCount(); ++f)
            frame(f).setPixel(0, 0, static_cast<uint8_t>(f));
    }
    // Records a change of a pixel of frame 1 as an undo step.
    void paintStep(int32_t x, uint8_t color)
    {
        // The backup has to come before the pixel changes: it is the earlier state the step goes
        // back to on undo.
        project->backupActiveFrameData();
        frame(1).setPixel(x, 0, color);
        auto step = std::make_unique<TBitmapOperation>(&history(), QString(), 1,
                                                       project->layerStack()->activeLayer()->id());
        // The area is the whole 8 by 6 canvas, so this helper only fits a project that has not
        // been resized.
        step->store(TRectangle::fromValues(0, 0, 8, 6), TPlaneTypeSet{fctIndexedColor}, true);
        history().append(std::move(step));
    }
};

TEST_F(ProcessingUtilFramesTest, DeletingKeepsAtLeastOneFrame)
{
    addFrames(2);
    TItemSelection& selected = project->timeLine()->selection();
    // All three frames are selected. The command then deletes none of them, rather than sparing
    // one, so the count stays 3.
    selected.select(1, 3, true);
    TProcessingUtil::DeleteSelectedFrames(*project);
    EXPECT_EQ(project->getFrameCount(), 3);

    // Nothing selected: the active frame goes.
    selected.clear();
    project->setActiveFrameIndex(2);
    TProcessingUtil::DeleteSelectedFrames(*project);
    ASSERT_EQ(project->getFrameCount(), 2);
    // The marks 1, 2, 3 have become 1, 3, so index 2 now reads 3. The undo puts the frame marked 2
    // back in its old place.
    EXPECT_EQ(frame(2).getPixel(0, 0), 3);
    history().undo();
    EXPECT_EQ(project->getFrameCount(), 3);
    EXPECT_EQ(frame(2).getPixel(0, 0), 2);
}

// The rotation tool must run on through both commands without a stop entry in the log, while the
// pipette is stopped by them yet remains the active tool.
TEST_F(ProcessingUtilFramesTest, InsertingUnderATransformationToolKeepsIt)
{
    startTools({tlPaintContinuous, tlPipette, tlRotatePixels});
    for (TToolIdentifier id : {tlRotatePixels, tlPipette}) {
        SCOPED_TRACE(id);
        manager().setActiveTool(id);
        // Entries written by the tool switch must not count as the work of the insertion.
        log.clear();
        // Read anew in each pass because nothing is undone in between: the first pass goes from 1
        // frame to 3 and back to 2, the second from 2 to 4 and back to 3.
        const int32_t frames = project->getFrameCount();
        TProcessingUtil::InsertFramesAfterActive(*project, 2, false);
        EXPECT_EQ(project->getFrameCount(), frames + 2);
        const bool transformation = id == tlRotatePixels;
        EXPECT_EQ(manager().getActiveTool(false)->getId(), id);
        EXPECT_EQ(log.contains(QStringLiteral("%1 stop 1").arg(id)), !transformation);
        TProcessingUtil::DeleteSelectedFrames(*project);
        // The log has not been cleared since the insertion, so for the rotation tool this shows
        // that neither command stopped it.
        EXPECT_EQ(log.contains(QStringLiteral("%1 stop 1").arg(id)), !transformation);
        EXPECT_EQ(project->getFrameCount(), frames + 1);
    }
}

TEST_F(ProcessingUtilFramesTest, ANonRectangularSelectionCannotScroll)
{
    for (int32_t x = 0; x < 8; ++x)
        frame(1).setPixel(x, 1, static_cast<uint8_t>(x + 1));
    TPixelSelectionUtil::ensurePixelSelection(*project, false);
    TBooleanMap& mask = *project->pixelSelection()->map();
    // Rectangles are given as x, y, width, height. The two fills make an L: 4 by 2 pixels with a
    // foot of 1 by 2 below, so 10 pixels are marked within bounds of 4 by 4.
    mask.fill(TRectangle::fromValues(0, 0, 4, 2), true);
    mask.fill(TRectangle::fromValues(0, 2, 1, 2), true);
    const int32_t position = history().getPosition();
    // A refusal returns false, gives one message and leaves the history where it was.
    EXPECT_FALSE(TProcessingUtil::scrollFrames(*project, {1}, TFramePlanes::smLeft));
    EXPECT_EQ(messages, QStringList{"Please select a rectangular Area to scroll its Contents or select nothing to "
                                    "scroll whole Frames."});
    EXPECT_EQ(history().getPosition(), position);

    // Without the foot the marked pixels fill their bounds of 4 by 2 exactly, and the same call
    // goes through.
    mask.fill(TRectangle::fromValues(0, 2, 1, 2), false);
    EXPECT_TRUE(TProcessingUtil::scrollFrames(*project, {1}, TFramePlanes::smLeft));
    // Only columns 0..3 of rows 0..1 turn.
    EXPECT_EQ(frame(1).getPixel(0, 1), 2);
    // The pixel pushed out on the left comes back in on the right: 1, 2, 3, 4 turns into 2, 3, 4,
    // 1, and column 4 keeps its 5.
    EXPECT_EQ(frame(1).getPixel(3, 1), 1);
    EXPECT_EQ(frame(1).getPixel(4, 1), 5);
    EXPECT_EQ(history().getPosition(), position + 1);
}

// Adds the project manager, which counts the animation once it is made. The tests therefore never
// delete the project they get back.
class AnimationFromHistoryTest : public ProcessingUtilFramesTest
{
protected:
    void SetUp() override
    {
        ProcessingUtilFramesTest::SetUp();
        CreateProjectManager();
    }
    void TearDown() override
    {
        // Freed in the reverse order of SetUp, while the base fixture still stands.
        FreeProjectManager();
        ProcessingUtilFramesTest::TearDown();
    }
};

TEST_F(AnimationFromHistoryTest, EveryChangeOfFrameOneBecomesAFrame)
{
    paintStep(1, 4);
    paintStep(2, 5);
    const int32_t position = history().getPosition();
    // Two steps give three states of frame 1: before both, after the first and after the second.
    // The walk moves the project's own history to reach them and has to bring it back afterwards.
    TProject* animation = TProcessingUtil::CreateAnimationFromUndoHistory(*project);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(history().getPosition(), position);
    EXPECT_EQ(frame(1).getPixel(2, 0), 5);
    ASSERT_EQ(animation->getFrameCount(), 3);
    const TFramePlanes& planes = *animation->layerStack()->activeLayerWithFrames()->framePlanes();
    // Frame 1 is the state before any step, so the colour 4 is still absent; it arrives in frame
    // 2, and the 5 in frame 3.
    EXPECT_EQ(planes.getFrame(fctIndexedColor, 1)->getPixel(1, 0), 0);
    EXPECT_EQ(planes.getFrame(fctIndexedColor, 2)->getPixel(1, 0), 4);
    EXPECT_EQ(planes.getFrame(fctIndexedColor, 3)->getPixel(2, 0), 5);
    EXPECT_TRUE(animation->unsavedChanges());
    EXPECT_EQ(ProjectManager()->getCount(), 1);
}

TEST_F(AnimationFromHistoryTest, AHistoryNeverChangingFrameOneGivesOneFrame)
{
    for (int i = 0; i < 3; ++i) {
        auto insert = std::make_unique<TFrameInsertOperation>(&history());
        // The operation inserts the frame itself when executed; appending it afterwards only
        // records what has been done.
        ASSERT_TRUE(insert->execute(project->getFrameCount() + 1, 1, false));
        history().append(std::move(insert));
    }
    TProject* animation = TProcessingUtil::CreateAnimationFromUndoHistory(*project);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getFrameCount(), 1);
    // One frame plus three insertions: the walk has also put the source project's structure back.
    EXPECT_EQ(project->getFrameCount(), 4);
}

// The tooling is brought to rest first (a running tool may veto the walk);
// a redo vetoed all the same ends it instead of being asked again for ever,
// and the history still returns to where it was.
TEST_F(AnimationFromHistoryTest, AVetoedRedoEndsTheWalk)
{
    startTools({tlPaintContinuous});
    paintStep(1, 4);
    paintStep(2, 5);
    const int32_t position = history().getPosition();
    log.clear();
    auto veto = std::make_unique<TEmbeddedAppEventHandler>();
    // Only events sent before a redo get through, and the cast in the process callback relies on
    // this filter.
    veto->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        const auto* historyEvent = dynamic_cast<const TOperationHistoryEvent*>(&event);
        return historyEvent != nullptr && historyEvent->operationEventType() == oetBeforeRedo;
    };
    // Just one veto is given: the first redo finds 1 and is refused, the next finds 0 and passes.
    // The walk ends at the refusal, and the later redos can still bring the history back to its
    // position.
    int vetoes = 1;
    veto->onEmbeddedAppEventProcess = [&vetoes](TAppEvent& event) {
        if (vetoes-- > 0)
            static_cast<TOperationHistoryEvent&>(event).setAbortOperation(true);
    };
    TAppEventHandler* handler = AppEventQueue()->addHandler(std::move(veto));
    TProject* animation = TProcessingUtil::CreateAnimationFromUndoHistory(*project);
    // Removed before the first assertion that can leave the test, because the handler holds a
    // reference to the local counter and must not outlive it.
    AppEventQueue()->removeHandler(handler);
    ASSERT_NE(animation, nullptr);
    // Only the state before both steps was taken; without the veto there would be three frames.
    EXPECT_EQ(animation->getFrameCount(), 1);
    EXPECT_EQ(log.value(0), QStringLiteral("1 stop 1"));
    EXPECT_EQ(history().getPosition(), position);
}

TEST_F(AnimationFromHistoryTest, FramesAfterAResizeTakeTheNewSize)
{
    paintStep(1, 4);
    ASSERT_TRUE(TProcessingUtil::resize(*project, 10, 7, scaling::rsmTopLeft, scaling::smNone, false, -1, true));
    frame(1).setPixel(9, 6, 7);
    // The 7 is set before the backup and the 8 after it, so the step records the change from 7 to
    // 8. Pixel (9, 6) exists only since the resize to 10 by 7, which is why the step is built here
    // with the larger area instead of by paintStep.
    project->backupActiveFrameData();
    auto step = std::make_unique<TBitmapOperation>(&history(), QString(), 1, project->layerStack()->activeLayer()->id());
    frame(1).setPixel(9, 6, 8);
    step->store(TRectangle::fromValues(0, 0, 10, 7), TPlaneTypeSet{fctIndexedColor}, true);
    history().append(std::move(step));

    TProject* animation = TProcessingUtil::CreateAnimationFromUndoHistory(*project);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getWidth(), 10);
    EXPECT_EQ(animation->getHeight(), 7);
    // The states are the start, the painted pixel, the resize and the last pixel change. The
    // resize counts as a change of frame 1 as well.
    ASSERT_EQ(animation->getFrameCount(), 4);
    const TFramePlanes& planes = *animation->layerStack()->activeLayerWithFrames()->framePlanes();
    EXPECT_EQ(planes.getFrame(fctIndexedColor, 2)->getPixel(1, 0), 4);
    EXPECT_EQ(planes.getFrame(fctIndexedColor, 4)->getPixel(9, 6), 8);
    EXPECT_EQ(project->getWidth(), 10);
}

// A brush whose palette is the frames' comes in index for index; one with
// another palette is remapped to the nearest colours of the frames'.
TEST_F(ProcessingUtilFramesTest, TheBrushComesInAsNewFramesInOneStep)
{
    startTools({tlPaintContinuous});
    TRGBTable8 palette{};
    // Every entry has a different red value, so no two colours are equal and an exact match has
    // just one index.
    for (int32_t i = 0; i < 256; ++i)
        palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                           static_cast<uint8_t>(i / 2), 0};
    project->layerStack()->activeLayer()->framePlanes()->setPalette(fctIndexedColor, palette);
    struct Case
    {
        bool samePalette;
        uint8_t expected;
    };
    for (const Case& c : {Case{true, 6}, Case{false, 3}}) {
        SCOPED_TRACE(c.samePalette);
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(2, 2));
        CurrentBitmapBrush->setColors(6, 0);
        TRGBTable8 brushPalette = palette;
        // The brush is drawn with index 6, which now has the colour of entry 3, (3, 252, 1).
        // Remapping by colour must therefore turn 6 into 3, whereas copying the index would leave
        // 6.
        if (!c.samePalette)
            brushPalette[6] = palette[3];
        CurrentBitmapBrush->framePlanes().setPalette(fctIndexedColor, brushPalette);
        const int32_t position = history().getPosition();
        TProcessingUtil::appendBrushAsFrameToActiveProject(*CurrentBitmapBrush);
        ASSERT_EQ(project->getFrameCount(), 2);
        EXPECT_EQ(project->getActiveFrameIndex(), 1);
        EXPECT_EQ(frame(2).getPixel(1, 1), c.expected);
        // Only the brush area is covered.
        EXPECT_EQ(frame(2).getPixel(2, 2), 0);
        EXPECT_EQ(history().getPosition(), position + 1);
        history().undo();
        EXPECT_EQ(project->getFrameCount(), 1);
        history().redo();
        ASSERT_EQ(project->getFrameCount(), 2);
        EXPECT_EQ(frame(2).getPixel(1, 1), c.expected);
        // Goes back to one frame, since the next case again expects exactly two after appending.
        history().undo();
    }
}

} // namespace
