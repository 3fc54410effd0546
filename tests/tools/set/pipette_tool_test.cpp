// The pipette through the drawing framework: which layer it reads, fully
// transparent pixels, colour replacement with its undo step and the backup
// frames, locked layers, the palette key, the temporary pipette and the
// colour editor started by a double click.

#include "utility_tool_test_support.h"

#include "model/history/undo_block_file.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pixel_selection.h"
#include "tools/set/pipette_tool.h"

namespace {

class PipetteTest : public UtilityToolTest
{
protected:
    void SetUp() override
    {
        UtilityToolTest::SetUp();
        // Pixel (5, 5): transparent on top, 7 in the middle, 9 at the bottom.
        frameOf(1).setPixel(5, 5, 7);
        frameOf(1).setPixel(20, 3, 7);
        frameOf(2).setPixel(5, 5, 9);
        frameOf(0).setPixel(30, 30, 3);
        project->backupActiveFrameData();
        uiValues().setForegroundDrawingColor(1);
        uiValues().setBackgroundDrawingColor(2);
        manager().setActiveTool(tlPipette);
    }

    TPipetteTool& pipette() { return *static_cast<TPipetteTool*>(manager().findTool(tlPipette)); }
};

TEST_F(PipetteTest, TheLayerSelectionDecidesWhichLayerIsRead)
{
    struct TCase
    {
        uint8_t layerSelection;
        int32_t activeLayer;
        int32_t x, y;
        int32_t expected;
    };
    const TCase cases[] = {
        {2, 0, 5, 5, 7},   // "All": the first opaque layer from the top
        {2, 2, 5, 5, 7},   // ... wherever the active layer is
        {2, 0, 6, 6, 0},   // no layer opaque: the active layer
        {1, 2, 5, 5, 9},   // "Current and below" from the bottom layer
        {1, 0, 5, 5, 7},   // ... from the top layer
        {0, 0, 5, 5, 0},   // "Current": the active layer only
        {0, 2, 30, 30, 0}, // ... even where a layer above is opaque
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "selection " << int(c.layerSelection) << " active " << c.activeLayer
                                        << " at " << c.x << "," << c.y);
        ToolSettings().pipette.layerSelection = c.layerSelection;
        layers().setActiveLayer(layer(c.activeLayer), true);
        uiValues().setForegroundDrawingColor(99);
        click(c.x, c.y);
        EXPECT_EQ(uiValues().foregroundDrawingColor(), c.expected);
        EXPECT_EQ(pipette().getColorIndexUnderCursor({c.x, c.y}), c.expected);
    }
}

TEST_F(PipetteTest, LeftPicksForegroundAndBrushColourRightPicksBackground)
{
    click(5, 5, embRight);
    EXPECT_EQ(uiValues().backgroundDrawingColor(), 7);
    EXPECT_EQ(uiValues().foregroundDrawingColor(), 1);
    click(5, 5);
    EXPECT_EQ(uiValues().foregroundDrawingColor(), 7);
    EXPECT_EQ(CurrentBitmapBrush->color(), 7);
    EXPECT_EQ(history().getCount(), 1) << "a pick is no undo step";
}

// Alpha 0 on a layer with an alpha plane gives the layer's transparent index,
// marked as forced; without an alpha plane the index is taken as it is.
TEST_F(PipetteTest, AFullyTransparentPixelGivesTheForcedTransparentIndex)
{
    ToolSettings().pipette.layerSelection = 0;
    frameOf(0).setPixel(8, 8, 12);
    click(8, 8);
    EXPECT_EQ(uiValues().foregroundDrawingColor(), 12);
    EXPECT_FALSE(uiValues().forceForegroundColorTransparent());

    ASSERT_TRUE(project->enableAlpha(true, 8));
    layer(0)->setTransparentColor(4);
    frameOf(0, fctAlpha).setPixel(8, 8, 0);
    frameOf(0, fctAlpha).setPixel(9, 8, 255);
    frameOf(0).setPixel(9, 8, 12);
    for (TExtendedMouseButton button : {embLeft, embRight}) {
        SCOPED_TRACE(button);
        click(8, 8, button);
        const bool left = button == embLeft;
        EXPECT_EQ(left ? uiValues().foregroundDrawingColor() : uiValues().backgroundDrawingColor(), 4);
        EXPECT_TRUE(left ? uiValues().forceForegroundColorTransparent() : uiValues().forceBackgroundColorTransparent());
        click(9, 8, button);
        EXPECT_EQ(left ? uiValues().foregroundDrawingColor() : uiValues().backgroundDrawingColor(), 12);
        EXPECT_FALSE(left ? uiValues().forceForegroundColorTransparent()
                          : uiValues().forceBackgroundColorTransparent());
    }
}

TEST_F(PipetteTest, PickModesSendTheOpacityOfTheAlphaUnderTheCursor)
{
    ToolSettings().pipette.pickMode = 1;
    click(5, 5);
    ASSERT_EQ(host.opacities.size(), 1u);
    EXPECT_EQ(host.opacities.back(), 100) << "no alpha plane counts as opaque";
    EXPECT_EQ(uiValues().foregroundDrawingColor(), 1) << "alpha only: no colour";

    ASSERT_TRUE(project->enableAlpha(true, 8));
    frameOf(1, fctAlpha).setPixel(5, 5, 128);
    ToolSettings().pipette.pickMode = 2;
    click(5, 5);
    EXPECT_EQ(host.opacities.back(), 50);
    EXPECT_EQ(uiValues().foregroundDrawingColor(), 7);
}

TEST_F(PipetteTest, PickOnceReturnsToTheToolBefore)
{
    ToolSettings().pipette.pickOnce = true;
    click(5, 5);
    EXPECT_EQ(activeToolId(), tlPaintContinuous);
}

// Alt replaces the colour everywhere in the frame of the layer read (not the
// active one) as one undo step.
TEST_F(PipetteTest, AltReplacesTheColourOfTheLayerReadInOneUndoStep)
{
    const auto middleBefore = PixelsOf(frameOf(1));
    const auto topBefore = PixelsOf(frameOf(0));
    uiValues().setForegroundDrawingColor(4);
    holdKey(Qt::Key_Alt, true);
    click(5, 5);
    holdKey(Qt::Key_Alt, false);

    EXPECT_EQ(frameOf(1).getPixel(5, 5), 4);
    EXPECT_EQ(frameOf(1).getPixel(20, 3), 4);
    EXPECT_EQ(CountOf(frameOf(1), 7), 0);
    EXPECT_EQ(uiValues().foregroundDrawingColor(), 4) << "a replacement is no pick";
    EXPECT_EQ(PixelsOf(frameOf(0)), topBefore);
    ASSERT_EQ(history().getCount(), 2);
    history().undo();
    EXPECT_EQ(PixelsOf(frameOf(1)), middleBefore);
}

// The replacement backs up the other layer's frame; afterwards the backups
// must show the active layer again, also when the selection kept every
// replaced pixel and nothing was stored, or a cancelled stroke on the active
// layer would revert to the other layer's pixels.
TEST_F(PipetteTest, AfterAReplacementTheBackupsShowTheActiveLayerAgain)
{
    for (const bool selectionElsewhere : {false, true}) {
        SCOPED_TRACE(selectionElsewhere);
        if (selectionElsewhere) {
            project->enablePixelSelection(true);
            project->pixelSelection()->map()->fill(TRectangle::fromValues(0, 0, 3, 3), true);
            project->backupPixelSelection();
        }
        frameOf(1).setPixel(5, 5, 7);
        const auto topBefore = PixelsOf(frameOf(0));
        uiValues().setForegroundDrawingColor(4);
        holdKey(Qt::Key_Alt, true);
        click(5, 5);
        holdKey(Qt::Key_Alt, false);
        EXPECT_EQ(frameOf(1).getPixel(5, 5), selectionElsewhere ? 7 : 4);

        manager().setActiveTool(tlPaintContinuous);
        press(1, 1);
        move(2, 1);
        pressAndReleaseKey(27);
        release(2, 1);
        EXPECT_EQ(PixelsOf(frameOf(0)), topBefore);
        manager().setActiveTool(tlPipette);
    }
}

// When the undo data cannot be written the replacement may not stay; the
// active layer, whose frame the backups do not hold meanwhile, stays as it was.
TEST_F(PipetteTest, AReplacementThatCannotBeRecordedChangesNoLayer)
{
    const auto middleBefore = PixelsOf(frameOf(1));
    const auto topBefore = PixelsOf(frameOf(0));
    UndoDataFiles::setWriterFactory([](int32_t blockSize) -> std::unique_ptr<TFileWriter> {
        struct TFull : TCompressedFileWriter
        {
            using TCompressedFileWriter::TCompressedFileWriter;
            bool write(const void*, int32_t) override { return false; }
            // Whole rows handed over in one piece take the same way.
            bool writeAndFlush(const void* data, int32_t size) override { return write(data, size) && flush(); }
            QString getLatestErrorMessage() override { return QStringLiteral("disk full"); }
        };
        return std::make_unique<TFull>(blockSize);
    });
    uiValues().setForegroundDrawingColor(4);
    holdKey(Qt::Key_Alt, true);
    click(5, 5);
    holdKey(Qt::Key_Alt, false);
    UndoDataFiles::setWriterFactory(nullptr);

    EXPECT_EQ(PixelsOf(frameOf(0)), topBefore);
    EXPECT_EQ(PixelsOf(frameOf(1)), middleBefore);
    EXPECT_EQ(history().getCount(), 1);
}

TEST_F(PipetteTest, NothingHappensOnALockedLayer)
{
    layer(1)->setLocked(true);
    const auto before = PixelsOf(frameOf(1));
    holdKey(Qt::Key_Alt, true);
    click(5, 5);
    holdKey(Qt::Key_Alt, false);
    EXPECT_EQ(PixelsOf(frameOf(1)), before);
    EXPECT_EQ(history().getCount(), 1);
    EXPECT_EQ(uiValues().foregroundDrawingColor(), 1) << "no pick either";
}

TEST_F(PipetteTest, ShiftTogglesThePaletteEntryInsteadOfPicking)
{
    holdKey(Qt::Key_Shift, true);
    click(5, 5);
    click(5, 5, embRight);
    holdKey(Qt::Key_Shift, false);
    EXPECT_EQ(host.selectedPaletteColors, (std::vector<int32_t>{7, -8}));
    EXPECT_EQ(uiValues().foregroundDrawingColor(), 1);
}

// Held Alt calls the pipette in over the paint tool: a pick does not switch
// tools, Ctrl then replaces, and letting go of Alt gives the paint tool back.
TEST_F(PipetteTest, TheTemporaryPipetteComesAndGoesWithItsKey)
{
    ToolSettings().pipette.pickOnce = true;
    pipette().setTemporaryActivationShortCut(18 | 0x8000);
    manager().setActiveTool(tlPaintContinuous);
    move(5, 5);
    holdKey(Qt::Key_Alt, true);
    frameworkKey(18, true, {ssAlt});
    ASSERT_EQ(manager().temporaryTool(), &pipette());

    press(5, 5);
    release(5, 5);
    EXPECT_EQ(uiValues().foregroundDrawingColor(), 7);
    EXPECT_EQ(manager().temporaryTool(), &pipette());

    uiValues().setForegroundDrawingColor(4);
    holdKey(Qt::Key_Control, true);
    press(5, 5);
    release(5, 5);
    holdKey(Qt::Key_Control, false);
    EXPECT_EQ(frameOf(1).getPixel(5, 5), 4) << "Ctrl replaces while Alt calls the pipette";

    holdKey(Qt::Key_Alt, false);
    frameworkKey(18, false);
    EXPECT_EQ(manager().temporaryTool(), nullptr);
    EXPECT_EQ(activeToolId(), tlPaintContinuous);

    // Any other key lets go of it as well.
    holdKey(Qt::Key_Alt, true);
    frameworkKey(18, true, {ssAlt});
    ASSERT_EQ(manager().temporaryTool(), &pipette());
    pressAndReleaseKey('B');
    EXPECT_EQ(manager().temporaryTool(), nullptr);
    holdKey(Qt::Key_Alt, false);
}

TEST_F(PipetteTest, TheTemporaryPipetteIsRefusedMidStrokeAndOffTheCanvas)
{
    pipette().setTemporaryActivationShortCut(18 | 0x8000);
    manager().setActiveTool(tlPaintContinuous);
    move(-3, 5);
    EXPECT_FALSE(pipette().activateTemporaryOnKeyStroke(TFloatPoint::from(-3, 5), 18));
    move(5, 5);
    press(5, 5);
    EXPECT_FALSE(pipette().activateTemporaryOnKeyStroke(TFloatPoint::from(5, 5), 18));
    release(5, 5);
    EXPECT_FALSE(pipette().activateTemporaryOnKeyStroke(TFloatPoint::from(5, 5), 'A'));
    EXPECT_TRUE(pipette().activateTemporaryOnKeyStroke(TFloatPoint::from(5, 5), 18));
}

// The editor starts after the double click, on the foreground colour the
// first click picked; OK stores the palette as one undo step, cancel leaves it.
TEST_F(PipetteTest, ADoubleClickEditsTheForegroundColour)
{
    ToolSettings().pipette.doubleClickToEdit = true;
    const TRGBTableEntry before = frameOf(1).getRgbTableEntry(7);
    const TRGBTableEntry chosen{10, 20, 30, 0};
    TRGBTableEntry seenWhileEditing;
    host.previewColor = chosen;
    host.inEditor = [&] { seenWhileEditing = frameOf(1).getRgbTableEntry(7); };

    click(5, 5);
    framework().cursorDoubleCick(TFloatPoint::from(5.5, 5.5), {});
    EXPECT_TRUE(host.editedIndexes.empty()) << "not before the timer";
    waitMs(2 * TPipetteTool::EditorStartDelayMs);
    ASSERT_EQ(host.editedIndexes, (std::vector<int32_t>{7}));
    EXPECT_EQ(host.editedStartColors.front(), before);
    EXPECT_EQ(host.editedPicksKeys.front(), QStringLiteral("colorEdit.picks.general"));
    EXPECT_EQ(seenWhileEditing, chosen) << "the canvas previews the change";
    EXPECT_EQ(frameOf(1).getRgbTableEntry(7), before) << "cancelled";
    EXPECT_EQ(history().getCount(), 1);

    host.editorAnswer = chosen;
    framework().cursorUp(embLeft, {}, TFloatPoint::from(5.5, 5.5), {});
    click(5, 5);
    framework().cursorDoubleCick(TFloatPoint::from(5.5, 5.5), {});
    waitMs(2 * TPipetteTool::EditorStartDelayMs);
    EXPECT_EQ(frameOf(1).getRgbTableEntry(7), chosen);
    ASSERT_EQ(history().getCount(), 2);
    history().undo();
    EXPECT_EQ(frameOf(1).getRgbTableEntry(7), before);
}

TEST_F(PipetteTest, HintNamesTheKeysAndCursorIsThePipettes)
{
    const QString hint = pipette().getHint();
    EXPECT_TRUE(hint.contains(QStringLiteral("Hold Alt to replace"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("Hold Shift to select"))) << hint.toStdString();
    move(5, 5);
    EXPECT_EQ(pipette().getCursor(), TPipetteTool::PipetteCursor);
}

} // namespace
