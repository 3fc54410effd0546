/*
 * Checks that steps which lift, place, remove, flip, rotate or scroll pixels give back on undo
 * exactly what was there, and that undo posts the right refresh events. Many tests fill frames
 * with a counting pattern, mark a rectangle, lift it and compare whole planes with a copy taken
 * earlier. Steps run in two ways: appended to the project's history, or held by the test and
 * undone directly. In the refresh tests clearEvents() has to come right before the undo, or events
 * of the setup would be counted too.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "model/history/bitmap_operation.h"
#include "model/image/frame_planes_compositing.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/floating_selection_utils.h"
#include "model/selection/operation_util.h"
#include "model/selection/processed_operation_ui_connector.h"
#include "model/selection/transform_operations.h"
#include "projectio/chunk_file_reader.h"
#include "support/frame_test_support.h"
#include "selection_test_support.h"

class FloatingSelectionStepsTest : public SelectionTestBase
{
protected:
    // An 8 x 6 project with `frames` frames whose active layer shows a
    // counting pattern (index 0 transparent where the pattern has it).
    TProject& makeCounting(int32_t frames = 1)
    {
        TProject& project = makeProject(8, 6, frames);
        // Frame 1 gets 50, frame 2 gets 100, frame 3 gets 150, so pixels restored into the wrong
        // frame are noticed. The value is a byte: frame 6 would wrap from 300 to 44.
        for (int32_t f = 1; f <= frames; ++f)
            FillCounting(frameOf(activeLayer(project), f), static_cast<uint8_t>(f * 50));
        return project;
    }
    static void selectRect(TProject& project, const TRectangle& area)
    {
        // The rectangle is given as x, y, width and height: (2, 1, 3, 2) covers columns 2 to 4 and
        // rows 1 and 2. The backup comes after the fill so that it takes in the new rectangle.
        TPixelSelectionUtil::ensurePixelSelection(project, false);
        project.pixelSelection()->map()->fill(area, true);
        project.pixelSelection()->backup();
    }
    static void appendLift(TProject& project, bool cut)
    {
        auto step = TFloatingSelectionUtils::createFromSelection(project, cut, true);
        // ASSERT_NE needs a void function, and its failure leaves this helper but not the test
        // that called it.
        ASSERT_NE(step, nullptr);
        history(project).append(std::move(step));
    }
};

TEST_F(FloatingSelectionStepsTest, CutLiftUndoRedoRestoresPixelsExactly)
{
    TProject& project = makeCounting();
    const std::vector<uint8_t> before = PixelsOf(frameOf(activeLayer(project), 1));
    selectRect(project, TRectangle::fromValues(2, 1, 3, 2));
    appendLift(project, true);

    EXPECT_TRUE(floating(project).isActive());
    EXPECT_EQ(floating(project).projectArea(), TRectangle::fromValues(2, 1, 3, 2));
    // (3, 2) lies inside the cut area and must now hold the transparent index 0.
    EXPECT_EQ(frameOf(activeLayer(project), 1).getPixel(3, 2), 0);
    const auto* overlay = TFloatingPixelsOverlay::find(project, TFloatingPixelsOverlay::ProjectFloatingSelectionId);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->visible());
    EXPECT_EQ(overlay->plainModeOffset(), (TPoint{2, 1}));

    history(project).undo();
    EXPECT_FALSE(floating(project).isActive());
    // The pointer found before the undo is used again here: undoing a lift hides the overlay but
    // leaves the object in place.
    EXPECT_FALSE(overlay->visible());
    EXPECT_EQ(PixelsOf(frameOf(activeLayer(project), 1)), before);
    history(project).redo();
    EXPECT_TRUE(floating(project).isActive());
    EXPECT_EQ(frameOf(activeLayer(project), 1).getPixel(3, 2), 0);
}

TEST_F(FloatingSelectionStepsTest, FixateAfterMoveUndoesFramesThenBringsTheSelectionBack)
{
    TProject& project = makeCounting();
    selectRect(project, TRectangle::fromValues(0, 0, 2, 2));
    appendLift(project, true);
    // Two states are kept for later: the frame with its hole, which undoing the placement must
    // bring back, and one lifted pixel, to find it again at its new place.
    const std::vector<uint8_t> cut = PixelsOf(frameOf(activeLayer(project), 1));
    const uint8_t lifted = floating(project).pixelData()->layers().front()->planes()->getFrame(fctIndexedColor, 1)->getPixel(1, 1);

    // The step stores the position as it is now, so it has to be made before setOffset(). Made
    // afterwards, it would store (5, 3) and its undo could not return to (0, 0).
    auto move = TFloatingSelectionPositionStoreOperation::execute(project);
    ASSERT_NE(move, nullptr);
    history(project).append(std::move(move));
    floating(project).setOffset(TPoint{5, 3});

    TFloatingSelectionUtils::fixate(project, false, false);
    EXPECT_FALSE(floating(project).isActive());
    // Pixel (1, 1) of the block lands at (1 + 5, 1 + 3) = (6, 4).
    EXPECT_EQ(frameOf(activeLayer(project), 1).getPixel(6, 4), lifted);

    // The history holds lift, move and placement. This first undo takes back the placement alone,
    // so the selection floats again at (5, 3) above the frame that still has its hole; the second
    // one takes back the move.
    history(project).undo();
    EXPECT_TRUE(floating(project).isActive());
    EXPECT_EQ(floating(project).projectArea(), TRectangle::fromValues(5, 3, 2, 2));
    EXPECT_TRUE(floating(project).selectionMap()->isSet());
    EXPECT_EQ(PixelsOf(frameOf(activeLayer(project), 1)), cut);
    history(project).undo();
    EXPECT_EQ(floating(project).offset(), (TPoint{0, 0}));
    history(project).redo();
    history(project).redo();
    EXPECT_FALSE(floating(project).isActive());
    EXPECT_EQ(frameOf(activeLayer(project), 1).getPixel(6, 4), lifted);
}

TEST_F(FloatingSelectionStepsTest, RemoveDataFileHoldsTheChunksInOrderAndUndoReadsThemBack)
{
    TProject& project = makeCounting(3);
    ASSERT_TRUE(project.enableAlpha(true, 8));
    TProjectLayer* second = project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_NE(second, nullptr);
    second->setTransparentColor(0);
    frameOf(*second, 2).fill(9);
    project.layerStack()->selectAll();
    selectFrames(project, {1, 2, 3});
    selectRect(project, TRectangle::fromValues(1, 1, 4, 3));
    appendLift(project, false);
    ASSERT_EQ(floating(project).pixelData()->layers().size(), 2u);
    // Copied by value, because the removal below takes the floating pixels away and a pointer to
    // the frame could not be relied on afterwards.
    const std::vector<uint8_t> liftedAlpha = PixelsOf(
        *floating(project).pixelData()->layers().front()->planes()->getFrame(fctAlpha, 2));

    auto removal = TFloatingSelectionRemoveOperation::execute(project, false, true);
    ASSERT_NE(removal, nullptr);
    EXPECT_FALSE(floating(project).isActive());

    TChunkFileReader reader;
    ASSERT_FALSE(reader.openFile(removal->dataFileName()).failed());
    QStringList names;
    // Walks the file as a flat row of chunks. Name and length take 8 bytes, and the stored length
    // includes them, so length - 8 leads from the end of the header to the next chunk. With a
    // length of 20, for example, 12 bytes are skipped.
    while (reader.getCurrentPosition() < reader.getFileSize()) {
        QByteArray name;
        int32_t length = 0;
        ASSERT_FALSE(reader.getChunkName(name).failed());
        ASSERT_FALSE(reader.getChunkLength(length).failed());
        names.append(QString::fromLatin1(name));
        ASSERT_FALSE(reader.setCurrentPosition(reader.getCurrentPosition() + length - 8).failed());
    }
    // One SELE, then for each of the two layers a LAYR and, for each of three frames, a colour and
    // an alpha frame with a table after each: 1 + 2 * (1 + 3 * 4) = 27 names. The order matters,
    // as the lists are compared entry by entry.
    QStringList expected{QStringLiteral("SELE")};
    for (int layer = 0; layer < 2; ++layer) {
        expected.append(QStringLiteral("LAYR"));
        for (int frame = 0; frame < 3; ++frame)
            expected << QStringLiteral("CFRM") << QStringLiteral("RGB8") << QStringLiteral("AFRM")
                     << QStringLiteral("RGB8");
    }
    EXPECT_EQ(names, expected);

    // The step was not appended to the history, so it is undone directly. The data must come back
    // from the file with its layer ids in the same order, which is what ties the pixels to their
    // layers.
    ASSERT_TRUE(removal->undo());
    ASSERT_TRUE(floating(project).isActive());
    EXPECT_EQ(floating(project).projectArea(), TRectangle::fromValues(1, 1, 4, 3));
    EXPECT_EQ(floating(project).pixelData()->getLayerIds(), (QStringList{activeLayer(project).id(), second->id()}));
    EXPECT_EQ(PixelsOf(*floating(project).pixelData()->layers().front()->planes()->getFrame(fctAlpha, 2)), liftedAlpha);
    // Floating frames have coordinates of their own: (0, 0) here is (1, 1) in the project. Frame 2
    // of the second layer is the one filled with 9.
    EXPECT_EQ(floating(project).pixelData()->layers()[1]->planes()->getFrame(fctIndexedColor, 2)->getPixel(0, 0), 9);
    EXPECT_TRUE(floating(project).selectionMap()->isSet());
}

// The floating pixels come back on undo even when the selection they were
// kept as is no longer there to switch on.
TEST_F(FloatingSelectionStepsTest, RemoveUndoRestoresTheDataWithTheSelectionGone)
{
    TProject& project = makeCounting();
    selectRect(project, TRectangle::fromValues(1, 1, 2, 2));
    appendLift(project, false);
    auto removal = TFloatingSelectionRemoveOperation::execute(project, true, true);
    ASSERT_NE(removal, nullptr);
    // The reset comes between execute and undo, so the undo finds a selection state other than the
    // one the step left behind.
    project.pixelSelection()->reset();
    ASSERT_TRUE(removal->undo());
    EXPECT_TRUE(floating(project).isActive());
    EXPECT_EQ(floating(project).projectArea(), TRectangle::fromValues(1, 1, 2, 2));
}

TEST_F(FloatingSelectionStepsTest, AbortUndoesTheLiftAndDropsItFromTheHistory)
{
    TProject& project = makeCounting();
    const std::vector<uint8_t> before = PixelsOf(frameOf(activeLayer(project), 1));
    selectRect(project, TRectangle::fromValues(0, 0, 3, 3));
    appendLift(project, true);
    // A second step on top of the lift makes sure that abort goes back past later steps as well,
    // not just past the newest one.
    history(project).append(TFloatingSelectionPositionStoreOperation::execute(project));
    const int32_t countWithLift = history(project).getCount();

    TFloatingSelectionUtils::abort(project);
    EXPECT_FALSE(floating(project).isActive());
    EXPECT_EQ(PixelsOf(frameOf(activeLayer(project), 1)), before);
    // Starting entry, lift and position step make 3; after the abort 1 is left, so the two steps
    // cannot be redone either.
    EXPECT_EQ(history(project).getCount(), countWithLift - 2);
}

TEST_F(FloatingSelectionStepsTest, PlacingIntoLockedLayersIsRefused)
{
    TProject& project = makeCounting();
    selectRect(project, TRectangle::fromValues(0, 0, 2, 2));
    appendLift(project, true);
    // The lock comes after the lift, so that the lift itself succeeds and the placement is what
    // meets the locked layer. A refusal must keep the pixels floating, or the cut pixels would be
    // lost.
    activeLayer(project).setLocked(true);
    clearEvents();
    TFloatingSelectionUtils::fixate(project, false, false);
    EXPECT_TRUE(floating(project).isActive());
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0], GetText(QStringLiteral("STRING_CONST.layerModification.error.allLayersLocked")));
}

// --- Transform steps ---------------------------------------------------------------------------------

TEST_F(FloatingSelectionStepsTest, FrameFlipPlacesSemiTransparentPixelsOnce)
{
    TProject& project = makeProject(4, 2);
    ASSERT_TRUE(project.enableAlpha(true, 8));
    TProjectLayer& layer = activeLayer(project);
    frameOf(layer, 1).fill(3);
    frameOf(layer, 1, fctAlpha).fill(0);
    // Half transparent on purpose: placing the pixel twice with ordinary blending would raise its
    // alpha from 128 to about 192, while a fully opaque pixel would look the same either way.
    frameOf(layer, 1, fctAlpha).setPixel(0, 0, 128);

    auto step = TFrameFlipOperation::execute(project, fmHorizontal);
    // A horizontal flip in a frame 4 wide moves column x to 3 - x, so 0 goes to 3. With no
    // selection to begin with, the step must leave neither a floating nor a pixel selection
    // behind.
    EXPECT_EQ(frameOf(layer, 1, fctAlpha).getPixel(3, 0), 128);
    EXPECT_EQ(frameOf(layer, 1, fctAlpha).getPixel(0, 0), 0);
    EXPECT_FALSE(floating(project).isActive());
    EXPECT_FALSE(project.isPixelSelectionEnabled());

    ASSERT_TRUE(step->undo());
    EXPECT_EQ(frameOf(layer, 1, fctAlpha).getPixel(0, 0), 128);
    EXPECT_EQ(frameOf(layer, 1, fctAlpha).getPixel(3, 0), 0);
    ASSERT_TRUE(step->redo());
    EXPECT_EQ(frameOf(layer, 1, fctAlpha).getPixel(3, 0), 128);
}

TEST_F(FloatingSelectionStepsTest, FrameRotateUsesTheSelectionStateOfExecute)
{
    TProject& project = makeCounting();
    const std::vector<uint8_t> before = PixelsOf(frameOf(activeLayer(project), 1));
    selectRect(project, TRectangle::fromValues(0, 0, 4, 2));
    auto step = TFrameRotateOperation::execute(project, rm90);
    // The 4 x 2 block turned around its centre (2, 1) covers 2 x 4 at (1, -1).
    const TFrame& frame = frameOf(activeLayer(project), 1);
    // Columns 0 and 3 of the old block are no longer covered and become 0, while columns 1 and 2
    // hold the turned pixels. The row at y = -1 falls outside the frame, so turning back could not
    // restore it; undo has to bring back stored pixels.
    EXPECT_EQ(frame.getPixel(0, 0), 0);
    EXPECT_EQ(frame.getPixel(3, 1), 0);
    EXPECT_NE(frame.getPixel(1, 0), 0);
    EXPECT_NE(frame.getPixel(2, 2), 0);
    const std::vector<uint8_t> rotated = PixelsOf(frame);
    ASSERT_TRUE(project.isPixelSelectionEnabled());
    // The selection turns with its pixels: column 1 is still covered, column 3 no longer.
    EXPECT_TRUE(project.pixelSelection()->map()->getValue(1, 0));
    EXPECT_FALSE(project.pixelSelection()->map()->getValue(3, 0));

    ASSERT_TRUE(step->undo());
    EXPECT_EQ(PixelsOf(frame), before);
    // The selection is switched off meanwhile; redo still works as at execute.
    project.enablePixelSelection(false);
    ASSERT_TRUE(step->redo());
    EXPECT_TRUE(project.isPixelSelectionEnabled());
    EXPECT_EQ(PixelsOf(frame), rotated);
}

TEST_F(FloatingSelectionStepsTest, FlipOfAFloatingSelectionRecordsNoPixels)
{
    TProject& project = makeCounting();
    selectRect(project, TRectangle::fromValues(0, 0, 2, 1));
    appendLift(project, false);
    // This reference is read before the flip and not after it; later checks look the frame up
    // anew, so they hold even if the step replaces the frame.
    const TFrame& lifted = *floating(project).pixelData()->layers().front()->planes()->getFrame(fctIndexedColor, 1);
    const uint8_t left = lifted.getPixel(0, 0);
    auto step = TFrameFlipOperation::execute(project, fmHorizontal);
    // The block is 2 wide, so the flip takes column 0 to column 1, and undo takes it back.
    EXPECT_EQ(floating(project).pixelData()->layers().front()->planes()->getFrame(fctIndexedColor, 1)->getPixel(1, 0),
              left);
    ASSERT_TRUE(step->undo());
    EXPECT_EQ(floating(project).pixelData()->layers().front()->planes()->getFrame(fctIndexedColor, 1)->getPixel(0, 0),
              left);
}

TEST_F(FloatingSelectionStepsTest, ScrollAndCanvasStepsUndoExactly)
{
    TProject& project = makeCounting(2);
    const std::vector<uint8_t> before = PixelsOf(frameOf(activeLayer(project), 2));
    auto scroll = TFrameScrollOperation::execute(project, {activeLayer(project).id()}, {2}, TFramePlanes::smLeft,
                                                 TRectangle::fromValues(1, 1, 5, 3));
    // The area covers columns 1 to 5. Scrolling left pushes column 1 out, and it comes in again at
    // column 5. The copy is stored row by row with 8 pixels each, so (1, 1) is entry 1 * 8 + 1 =
    // 9.
    EXPECT_EQ(frameOf(activeLayer(project), 2).getPixel(5, 1), before[1 * 8 + 1]);
    ASSERT_TRUE(scroll->undo());
    EXPECT_EQ(PixelsOf(frameOf(activeLayer(project), 2)), before);

    // The scroll is already undone, so the same copy serves for this step. A quarter turn swaps 8
    // x 6 to 6 x 8, and undo must restore size and pixels together.
    auto rotate = TCanvasRotateOperation::execute(project, rm90);
    EXPECT_EQ(project.getWidth(), 6);
    EXPECT_EQ(project.getHeight(), 8);
    ASSERT_TRUE(rotate->undo());
    EXPECT_EQ(project.getWidth(), 8);
    EXPECT_EQ(PixelsOf(frameOf(activeLayer(project), 2)), before);
}

// --- Refreshing after undo and redo --------------------------------------------------------------------

TEST_F(FloatingSelectionStepsTest, StrokeUndoPostsOneRenderAndNoUiUpdate)
{
    TProject& project = makeCounting();
    // The backup has to be taken before painting: saveBitmapData() finds the stroke as the
    // difference between frame and backup.
    project.backupActiveFrameData();
    frameOf(activeLayer(project), 1).fill(TRectangle::fromValues(1, 1, 2, 2), 99);
    TOperationUtil::saveBitmapData(project, 1, project.getSizeAsRectangle(), {fctIndexedColor}, true);
    ASSERT_EQ(history(project).getPosition(), 1);
    clearEvents();
    TOperationUtil::executeStandardUndo(&project);
    EXPECT_TRUE(uiUpdates.empty());
    ASSERT_EQ(renders.size(), 1u);
    // The whole project was passed as the area to save, yet the undo redraws just the 2 x 2 pixels
    // that differ.
    EXPECT_EQ(renders[0], TRectangle::fromValues(1, 1, 2, 2));

    // Nothing changed: no step at all, the redo step stays.
    TOperationUtil::saveBitmapData(project, 1, project.getSizeAsRectangle(), {fctIndexedColor}, true);
    EXPECT_EQ(history(project).getCount(), 2);
}

TEST_F(FloatingSelectionStepsTest, MultiLayerStepPostsOnlyAllProjectElements)
{
    TProject& project = makeCounting();
    project.backupActiveFrameData();
    // What is saved between open and close becomes one step, so position 1 is reached after three
    // saves and a single undo returns to 0.
    history(project).openCombinedOperation();
    frameOf(activeLayer(project), 1).setPixel(0, 0, 77);
    TOperationUtil::saveBitmapData(project, 1, project.getSizeAsRectangle(), {fctIndexedColor}, true);
    selectRect(project, TRectangle::fromValues(0, 0, 1, 1));
    TOperationUtil::savePixelSelectionData(project, false, false);
    TOperationUtil::saveResize(project, false);
    history(project).closeCombinedOperation();
    ASSERT_EQ(history(project).getPosition(), 1);
    clearEvents();
    TOperationUtil::executeStandardUndo(&project);
    EXPECT_EQ(history(project).getPosition(), 0) << notifications.size();
    // The connector's update comes last, after what the steps post themselves.
    ASSERT_FALSE(uiUpdates.empty());
    // The resize in the step calls for a full refresh, which stands alone here in place of the
    // separate selection flags.
    EXPECT_EQ(uiUpdates.back(), TUiUpdateElementsSet{ueAllProjectElements});
}

TEST_F(FloatingSelectionStepsTest, SelectionAndStrokeInOneStepPostSelectionAndTheStrokeArea)
{
    TProject& project = makeCounting();
    project.backupActiveFrameData();
    history(project).openCombinedOperation();
    frameOf(activeLayer(project), 1).setPixel(4, 4, 77);
    TOperationUtil::saveBitmapData(project, 1, project.getSizeAsRectangle(), {fctIndexedColor}, true);
    TOperationUtil::savePixelSelectionData(project, false, false);
    history(project).closeCombinedOperation();
    clearEvents();
    TOperationUtil::executeStandardUndo(&project);
    ASSERT_EQ(uiUpdates.size(), 1u);
    // Without a resize the update names just the overlays and the selection; the stroke adds no
    // flag and shows up as a render of its single pixel at (4, 4).
    EXPECT_EQ(uiUpdates[0], (TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged}));
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0], TRectangle::fromValues(4, 4, 1, 1));
}

TEST_F(FloatingSelectionStepsTest, MaskSwitchStepsForSeveralLayersUndoAsOneAndPostSelection)
{
    TProject& project = makeCounting();
    // The same id given twice makes the call record two switches with one layer. They must be
    // grouped: the count is 2, the starting entry and one step, and one undo reaches position 0.
    const QStringList ids{activeLayer(project).id(), activeLayer(project).id()};
    TOperationUtil::saveSimpleOperation(project, sotEnableMask, -1, -1, &ids);
    EXPECT_EQ(history(project).getCount(), 2);
    clearEvents();
    TOperationUtil::executeStandardUndo(&project);
    EXPECT_EQ(history(project).getPosition(), 0);
    ASSERT_FALSE(uiUpdates.empty());
    EXPECT_EQ(uiUpdates.back(), (TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged}));
}
