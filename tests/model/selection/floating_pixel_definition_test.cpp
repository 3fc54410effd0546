/*
 * Lifts pixels from a project's layers into a floating definition and checks what it then holds.
 * Most tests paint frames with known values, call setup() with layer ids, project frame numbers
 * and perhaps a selection, and look at the resulting area, frame numbering and pixels. Further
 * steps such as moving the first frame, rotating, merging or assigning are applied only after
 * setup() has succeeded. Lifted frames are numbered from 1 and pixel positions inside them count
 * from the corner of the lifted area, not from that of the project.
 */
#include <gtest/gtest.h>

#include "model/selection/floating_pixel_definition.h"
#include "support/frame_test_support.h"
#include "selection_test_support.h"

class FloatingPixelDefinitionTest : public SelectionTestBase
{
protected:
    // Frame f of the active layer holds pixel value f * 10 + layer offset at (2..5, 3..4).
    TProject& makeAnimated(int32_t frames)
    {
        TProject& project = makeProject(16, 16, frames);
        // The value identifies the frame: frame 8 holds 80. It must fit a byte, so up to 25 frames
        // can be told apart this way; frame 26 would wrap to 4.
        for (int32_t f = 1; f <= frames; ++f)
            frameOf(activeLayer(project), f).fill(TRectangle::fromValues(2, 3, 4, 2), static_cast<uint8_t>(f * 10));
        return project;
    }
    static QStringList activeId(TProject& project) { return {activeLayer(project).id()}; }
};

TEST_F(FloatingPixelDefinitionTest, LiftedFramesAreStoredRelativeToTheFirst)
{
    TProject& project = makeAnimated(10);
    TFloatingPixelDefinition& definition = floating(project);
    ASSERT_TRUE(definition.setup(*project.layerStack(), activeId(project), nullptr, {5, 7, 8}, 5, 10, nullptr));

    const TFloatingPixelData& data = *definition.pixelData();
    // Each number is the project frame less the first one plus 1: 5, 7 and 8 become 1, 3 and 4.
    // The gap at project frame 6 is kept.
    EXPECT_EQ(data.frameIndices(), (TIntegerArray{1, 3, 4}));
    EXPECT_EQ(data.firstProjectFrameIndex(), 5);
    // Takes a position in the list of lifted frames: the second entry is 3, and 5 + 3 - 1 = 7.
    // getFrameIndex() goes the other way and gives -1 for a frame that was not lifted.
    EXPECT_EQ(data.getProjectFrameIndex(2), 7);
    EXPECT_EQ(data.getFrameIndex(6), -1);
    EXPECT_EQ(data.getFrameIndex(8), 3);
    // The smallest rectangle holding the opaque pixels.
    EXPECT_EQ(definition.projectArea(), TRectangle::fromValues(2, 3, 4, 2));
    // Third lifted frame, project frame 8, hence 80. Its pixel (0, 0) is (2, 3) in the project.
    EXPECT_EQ(data.layers().front()->planes()->getFrame(fctIndexedColor, 3)->getPixel(0, 0), 80);

    // The floating pixels follow the project's frame changes.
    project.setActiveFrameIndex(6);
    // Project frame 6 falls in the gap, so no floating frame is active until the project moves on
    // to 7.
    EXPECT_EQ(data.activeFrameIndex(), -1);
    project.setActiveFrameIndex(7);
    EXPECT_EQ(data.activeFrameIndex(), 2);
}

TEST_F(FloatingPixelDefinitionTest, PastedNearTheEndFramesWrapAround)
{
    TProject& project = makeAnimated(10);
    TFloatingPixelDefinition& definition = floating(project);
    ASSERT_TRUE(definition.setup(*project.layerStack(), activeId(project), nullptr, {3, 4, 5}, 3, 10, nullptr));
    // Moving the start keeps the relative numbers 1, 2 and 3. They now mean 9, 10 and 11, and 11
    // wraps to 1 in a project of 10 frames.
    definition.pixelData()->setFirstProjectFrameIndex(9);
    EXPECT_EQ(definition.pixelData()->getProjectFrameIndex(1), 9);
    EXPECT_EQ(definition.pixelData()->getProjectFrameIndex(2), 10);
    EXPECT_EQ(definition.pixelData()->getProjectFrameIndex(3), 1);
    // The last frame can therefore be smaller than the first, so code must not treat the two as an
    // ascending range.
    EXPECT_EQ(definition.pixelData()->lastProjectFrameIndex(), 1);
}

TEST_F(FloatingPixelDefinitionTest, NothingToLiftLeavesItInactive)
{
    TProject& project = makeProject(8, 8, 2);
    TFloatingPixelDefinition& definition = floating(project);
    // Fully transparent frames without a selection.
    EXPECT_FALSE(definition.setup(*project.layerStack(), activeId(project), nullptr, {1, 2}, 1, 2, nullptr));
    EXPECT_FALSE(definition.isActive());
    // A selection without a set bit.
    TBooleanMap empty;
    ASSERT_TRUE(empty.resize(8, 8, false));
    // The frame now has opaque pixels, so it is the empty selection alone that leaves nothing to
    // lift.
    frameOf(activeLayer(project), 1).fill(5);
    EXPECT_FALSE(definition.setup(*project.layerStack(), activeId(project), nullptr, {1}, 1, 2, &empty));
    EXPECT_FALSE(definition.isActive());
}

TEST_F(FloatingPixelDefinitionTest, UnselectedPixelsTakeTheLowestUnusedIndexWithoutTransparentColour)
{
    TProject& project = makeProject(4, 1);
    TProjectLayer& layer = activeLayer(project);
    // With no transparent colour on the layer, setup() has to find an index that can mark the
    // unselected pixels.
    layer.setTransparentColor(-1);
    // All of 0 to 3 are used, but the 2 sits at x = 3, outside the lifted area. Expecting 4 shows
    // that the whole frame counts: looking at the lifted pixels 0, 1 and 3 alone would give 2.
    FillFrame(frameOf(layer, 1), 4, 1, {0, 1, 3, 2});
    TBooleanMap selection;
    ASSERT_TRUE(selection.resize(4, 1, false));
    selection.setValue(0, 0);
    selection.setValue(2, 0);
    ASSERT_TRUE(floating(project).setup(*project.layerStack(), activeId(project), nullptr, {1}, 1, 1, &selection));
    const TFloatingPixelLayer& lifted = *floating(project).pixelData()->layers().front();
    EXPECT_EQ(lifted.transparentColor(), 4);
    // The area spans x = 0 to 2, from the first selected pixel to the last. The unselected 1
    // between them is replaced by 4.
    EXPECT_EQ(PixelsOf(*lifted.planes()->getFrame(fctIndexedColor, 1)), (std::vector<uint8_t>{0, 4, 3}));
    EXPECT_TRUE(floating(project).selectionMapGiven());
}

TEST_F(FloatingPixelDefinitionTest, QuarterTurnKeepsTheCentre)
{
    TProject& project = makeProject(32, 32);
    frameOf(activeLayer(project), 1).fill(TRectangle::fromValues(10, 10, 5, 3), 7);
    TFloatingPixelDefinition& definition = floating(project);
    ASSERT_TRUE(definition.setup(*project.layerStack(), activeId(project), nullptr, {1}, 1, 1, nullptr));
    ASSERT_EQ(definition.projectArea(), TRectangle::fromValues(10, 10, 5, 3));

    definition.rotate(rm90);
    EXPECT_EQ(definition.size(), (TPoint{3, 5}));
    // The centre is (12.5, 11.5). A size of 3 by 5 around it starts at 12.5 - 1.5 = 11 and 11.5 -
    // 2.5 = 9.
    EXPECT_EQ(definition.offset(), (TPoint{11, 9}));
    // The mask exists although no selection was passed, and it must turn together with the pixels
    // to go on matching them.
    EXPECT_EQ(definition.selectionMap()->getWidth(), 3);
    EXPECT_EQ(definition.pixelData()->getWidth(), 3);
    definition.rotate(rm270);
    // The opposite turn must restore the area exactly, so no rounding may build up in the offset.
    EXPECT_EQ(definition.projectArea(), TRectangle::fromValues(10, 10, 5, 3));
}

// Merging data with gaps in its frame numbers keeps every lifted frame and
// the project frames it belongs to.
TEST_F(FloatingPixelDefinitionTest, MergeWithFrameGapsKeepsEveryFrame)
{
    TProject& project = makeAnimated(8);
    TProjectLayer* second = project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_NE(second, nullptr);
    second->setTransparentColor(0);
    for (int32_t f = 1; f <= 8; ++f)
        frameOf(*second, f).setPixel(5, 4, static_cast<uint8_t>(200 + f));
    TFloatingPixelDefinition& definition = floating(project);
    ASSERT_TRUE(definition.setup(*project.layerStack(), {activeLayer(project).id(), second->id()}, nullptr,
                                 {5, 7, 8}, 5, 8, nullptr));
    ASSERT_EQ(definition.pixelData()->layers().size(), 2u);

    ASSERT_TRUE(definition.merge());
    const TFloatingPixelData& data = *definition.pixelData();
    ASSERT_EQ(data.layers().size(), 1u);
    EXPECT_EQ(data.frameIndices(), (TIntegerArray{1, 3, 4}));
    EXPECT_EQ(data.getProjectFrameIndex(3), 8);
    const TFramePlanes& merged = *data.layers().front()->planes();
    // Planes exist for the lifted frames only: three of them, though the relative numbers reach 4.
    ASSERT_EQ(merged.frameCount(), 3);
    // Lifted frame k of the merged data shows project frame 5, 7, 8 of both layers.
    const int32_t projectFrames[] = {5, 7, 8};
    for (int32_t k = 1; k <= 3; ++k) {
        const TFrame& frame = *merged.getFrame(fctIndexedColor, k);
        // Colours are compared, not indexes, so the merge is free to renumber its palette. Pixel
        // (0, 0) is project pixel (2, 3), where the second layer is transparent, so the first
        // layer's colour must show.
        EXPECT_EQ(frame.getRgbTableEntry(frame.getPixel(0, 0)),
                  frameOf(activeLayer(project), projectFrames[k - 1]).getRgbTableEntry(projectFrames[k - 1] * 10))
            << "frame " << k;
    }
}

TEST_F(FloatingPixelDefinitionTest, AssignCopiesDataMaskAndPosition)
{
    TProject& project = makeAnimated(2);
    TFloatingPixelDefinition& definition = floating(project);
    ASSERT_TRUE(definition.setup(*project.layerStack(), activeId(project), nullptr, {1, 2}, 1, 2, nullptr));
    TFloatingPixelDefinition copy(nullptr);
    ASSERT_TRUE(copy.assign(definition));
    EXPECT_EQ(copy.projectArea(), definition.projectArea());
    EXPECT_EQ(copy.pixelData()->frameIndices(), definition.pixelData()->frameIndices());
    // The copy must have pixel data of its own, not share the source's.
    EXPECT_NE(copy.pixelData(), definition.pixelData());
    // The last pixel of the 4 by 2 area, project pixel (5, 4), in frame 2.
    EXPECT_EQ(copy.pixelData()->layers().front()->planes()->getFrame(fctIndexedColor, 2)->getPixel(3, 1), 20);
    EXPECT_TRUE(copy.inSelection(TFloatPoint::from(2.5, 3.9)));
    // Positions are cut down to the pixel they lie in: 1.9 belongs to column 1, left of the area.
    // Rounding to 2 would wrongly put it inside.
    EXPECT_FALSE(copy.inSelection(TFloatPoint::from(1.9, 3.0)));

    TFloatingPixelData twoLayers;
    ASSERT_TRUE(twoLayers.assign(*definition.pixelData()));
    ASSERT_TRUE(twoLayers.addLayer(QStringLiteral("x"), 0));
    // With two layers present the call must leave the ids alone; the new id would apply to a
    // single layer only.
    twoLayers.realignSingleLayer(QStringLiteral("other"));
    EXPECT_EQ(twoLayers.getLayerIds(), (QStringList{activeLayer(project).id(), QStringLiteral("x")}));
}
