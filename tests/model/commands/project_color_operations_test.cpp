// The colour commands on many frames: each is one undo step that brings back
// every pixel and palette.

#include <gtest/gtest.h>

#include "commands_test_support.h"
#include "model/commands/project_color_operations.h"

namespace {

// Runs the colour commands on two layers of three frames in which every frame has its own palette.
// makeColourful builds the project, the test takes a snapshot and runs one command, and
// expectUndoRedo then steps back and forth over it. Commands return true on success, and a failed
// one has to leave both the snapshot and the history as they were.
class ProjectColorOperationsTest : public CommandsTestBase
{
protected:
    // Two animation layers of 3 frames with 40 colours each.
    TProject& makeColourful(bool alpha)
    {
        TProject& project = makeProject(10, 8, 3);
        if (alpha) {
            // EXPECT is used because ASSERT returns without a value and so does not compile in a
            // function that returns a reference.
            EXPECT_TRUE(project.enableAlpha(true, 8));
        }
        TProjectLayerStack& stack = *project.layerStack();
        stack.insertLayer(stack.layer(0), TProjectLayer::ltMultiFrame, false);
        int32_t seed = 0;
        for (TProjectLayer* layer : stack.layers()) {
            ++seed;
            for (int32_t f = 1; f <= 3; ++f) {
                TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, f);
                TRGBTable8 table{};
                // Green depends on layer and frame: 42 for the first layer's frame 2, 83 for the
                // second layer's frame 3. No two frames share a colour, so a command cannot treat
                // their palettes as one.
                for (int i = 0; i < 256; ++i)
                    table[static_cast<size_t>(i)] = TRGBTableEntry{static_cast<uint8_t>(i * 3), static_cast<uint8_t>(seed * 40 + f),
                                                                   static_cast<uint8_t>(255 - i), 0};
                frame->setPalette(table, fpsOverrideBackup);
                // Four rows of ten use up the indexes 0 to 39, and rows 4 to 7 repeat them.
                for (int32_t y = 0; y < 8; ++y)
                    for (int32_t x = 0; x < 10; ++x)
                        frame->setPixel(x, y, static_cast<uint8_t>((x + y * 10) % 40));
                // Opaque but for the first row.
                if (TFrame* alphaFrame = layer->framePlanes()->getFrame(fctAlpha, f))
                    for (int32_t y = 0; y < 8; ++y)
                        for (int32_t x = 0; x < 10; ++x)
                            alphaFrame->setPixel(x, y, y == 0 ? 0 : 255);
            }
            // -1 stands for no transparent colour.
            layer->setTransparentColor(-1);
        }
        return project;
    }

    // Call it right after the command, since the state on entry counts as the result. The check
    // that it differs from before keeps a command without effect from passing. The project is left
    // in the redone state.
    void expectUndoRedo(TProject& project, const QStringList& before)
    {
        const QStringList after = snapshot(project);
        EXPECT_NE(after, before);
        historyOf(project).undo();
        EXPECT_EQ(snapshot(project), before);
        historyOf(project).redo();
        EXPECT_EQ(snapshot(project), after);
    }
};

TEST_F(ProjectColorOperationsTest, ReducingToEightColoursPerFrameIsOneUndoableStep)
{
    TProject& project = makeColourful(false);
    const QStringList before = snapshot(project);
    ASSERT_TRUE(TProjectColorOperations::reduceColors(project, flsAll, 1, 3, cpsIndividualOptimized, false, 8));
    EXPECT_EQ(historyOf(project).getPosition(), 1);
    // Each frame is reduced on its own, so frame 2 may show 8 colours in each of the two layers,
    // 16 in all.
    EXPECT_LE(project.countColors(flsAll, 2, 2), 16);
    expectUndoRedo(project, before);
}

TEST_F(ProjectColorOperationsTest, ReducingToTheCurrentPaletteLeavesMatchingFramesAlone)
{
    TProject& project = makeColourful(false);
    TProjectLayer* bottom = project.layerStack()->layer(1);
    // The layer and frame made active here supply the target palette. They are also the only ones
    // to be reduced, so source and target are the same.
    project.layerStack()->setActiveLayer(bottom, true);
    project.setActiveFrameIndex(1);
    const QByteArray frame1 = pixelHash(*bottom);
    ASSERT_TRUE(TProjectColorOperations::reduceColors(project, flsCurrent, 1, 1, cpsCurrent, false, 0));
    EXPECT_EQ(pixelHash(*bottom), frame1) << "frame 1 already has the target palette";
}

TEST_F(ProjectColorOperationsTest, RemappingWithDitherIsUndoable)
{
    TProject& project = makeColourful(false);
    TFrame* frame = project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 2);
    TRGBTable8 table = *frame->getRgbTablePtr();
    // Changes a colour that is in use, for example by pixel (5, 0), so that remapping has
    // something to do. In this frame entry 5 was {15, 42, 250}.
    table[5] = TRGBTableEntry{0, 0, 0, 0};
    frame->setPalette(table, fpsBackupCurrent);
    const QStringList before = snapshot(project);
    ASSERT_TRUE(TProjectColorOperations::remapColors(project, 1, 3, flsAll, nullptr, false));
    expectUndoRedo(project, before);
}

TEST_F(ProjectColorOperationsTest, ZeroAlphaPixelsTakeIndex255WithoutATransparentColour)
{
    TProject& project = makeColourful(true);
    const QStringList before = snapshot(project);
    ASSERT_TRUE(TProjectColorOperations::applyTransparentColorForZeroAlpha(project, true));
    const TFrame* frame = project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 2);
    // Row 0 has alpha 0 throughout. As the layer has no transparent colour, its pixels take 255,
    // which the indexes 0 to 39 leave free.
    EXPECT_EQ(frame->getPixel(4, 0), 255);
    // Column 4 of row 1 was painted with 4 + 10 = 14 and is opaque.
    EXPECT_EQ(frame->getPixel(4, 1), 14) << "pixels with alpha keep their colour";
    expectUndoRedo(project, before);
}

TEST_F(ProjectColorOperationsTest, AColourCommandThatCannotKeepItsDataChangesNothing)
{
    TProject& project = makeColourful(false);
    const QStringList before = snapshot(project);
    // Set after the project and its snapshot exist, so the failure falls on the command's own undo
    // data.
    UndoDataFiles::setWriterFactory([](int32_t) { return std::make_unique<TFailingWriter>(); });
    EXPECT_FALSE(TProjectColorOperations::reduceColors(project, flsAll, 1, 3, cpsSingleOptimized, true, 4));
    EXPECT_EQ(snapshot(project), before);
    // The count of 1 shows that no partly filled step stays behind.
    EXPECT_EQ(historyOf(project).getCount(), 1);
}

} // namespace
