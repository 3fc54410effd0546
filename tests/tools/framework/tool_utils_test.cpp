// The fill set-up and run of the tool utilities (preview substitution,
// selection fills, brush pattern alignment), the proposed fill mode and
// snapping a shape's corners to the lock grid or the tile grid.

#include "fill_test_support.h"

#include "../../support/frame_test_support.h"
#include "model/image/snap_grid.h"
#include "model/project/pixel_selection.h"
#include "model/tilemap/tile_map_engine.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/tool_utils.h"

namespace {

class ToolUtilsTest : public FillTestBase
{
protected:
    void TearDown() override
    {
        if (FFactoryInstalled)
            SetTileMapEngineFactory({});
        FillTestBase::TearDown();
    }
    void makeTileMap(TTileMapUpdateMode mode)
    {
        TTileMapEngine::installFactory();
        FFactoryInstalled = true;
        project->projectType = ptTileMap;
        ASSERT_TRUE(project->initTileMappingEnine(8, 8));
        TTileMapEngine::of(*project)->setUpdateMode(mode);
    }

private:
    bool FFactoryInstalled = false;
};

TEST_F(ToolUtilsTest, PrepareFillHandlerSubstitutesOnlyTheWholeAreaGradientsInPreview)
{
    struct TCase
    {
        TShapeFillMode mode;
        TPaintMode paintMode;
        bool preview;
        TShapeFillMode expectedMode;
        TPaintMode expectedPaintMode;
    };
    for (const TCase& c : {
             TCase{ftLinearGradient, PMInvert, true, ftPaintMode, PMPaint},
             TCase{ftOutlineGradient, PMInvert, true, ftPaintMode, PMPaint},
             TCase{ftContourGradient, PMInvert, true, ftPaintMode, PMPaint},
             TCase{ftLinearGradient, PMInvert, false, ftLinearGradient, PMInvert},
             TCase{ftBrushPattern, PMInvert, true, ftBrushPattern, PMInvert},
             TCase{ftHorizLineContourGradient, PMInvert, true, ftHorizLineContourGradient, PMInvert},
             TCase{ftOutline, PMInvert, true, ftOutline, PMInvert},
             // A selection fill stays one, also in preview.
             TCase{ftPaintMode, PMSelection, true, ftPaintMode, PMSelection},
         }) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " preview " << c.preview);
        TFloodFillHandler handler;
        TToolUtils::prepareFillHandler(handler, *project, true, c.paintMode, c.mode, c.preview);
        EXPECT_EQ(handler.fillMode(), c.expectedMode);
        EXPECT_EQ(handler.paintMode(), c.expectedPaintMode);
        EXPECT_TRUE(handler.inverseOperation());
        EXPECT_EQ(handler.foregroundColor(), Foreground);
        EXPECT_EQ(handler.backgroundColor(), Background);
        EXPECT_EQ(handler.brush(), CurrentBitmapBrush);
        EXPECT_EQ(handler.project(), project.get());
        EXPECT_EQ(handler.shapeFillModeSettings(), ShapeFillModeSettings());
        EXPECT_EQ(handler.paintModeSettings(), PaintModeSettings());
        EXPECT_EQ(handler.opacity255(), 255);
    }
}

// The paint fill changes only the map's pixels inside the area; the selection
// fill changes the selection and not one pixel.
TEST_F(ToolUtilsTest, ApplyShapeFillPaintsOrSelectsTheMapInsideTheArea)
{
    map().fill(TRectangle::fromValues(2, 2, 6, 4), true);
    map().setValue(30, 20); // outside the area passed
    const TPoint none{0, 0};

    TToolUtils::applyShapeFill(*project, map(), TRectangle::fromValues(2, 2, 6, 4), none, none, PMPaint,
                               ftPaintMode, false, true);
    EXPECT_EQ(CountOf(frame(1), Foreground), 24);
    EXPECT_EQ(frame(1).getPixel(2, 2), Foreground);
    EXPECT_EQ(frame(1).getPixel(30, 20), 0);
    TToolUtils::applyShapeFill(*project, map(), TRectangle::fromValues(2, 2, 6, 4), none, none, PMPaint,
                               ftPaintMode, true, true);
    EXPECT_EQ(CountOf(frame(1), Background), 24);

    const auto pixels = PixelsOf(frame(1));
    project->enablePixelSelection(true);
    TBooleanMap& selection = *project->pixelSelection()->map();
    selection.setValue(0, 0);
    selection.setValue(3, 3);
    TToolUtils::applyShapeFill(*project, map(), TRectangle::fromValues(2, 2, 6, 4), none, none, PMSelection,
                               ftPaintMode, false, true);
    EXPECT_EQ(selection.getMinArea(), TRectangle::fromValues(0, 0, 8, 6));
    EXPECT_TRUE(selection.getValue(7, 5));
    EXPECT_FALSE(selection.getValue(30, 20));
    TToolUtils::applyShapeFill(*project, map(), TRectangle::fromValues(2, 2, 6, 4), none, none, PMSelection,
                               ftPaintMode, true, true);
    EXPECT_TRUE(selection.getValue(0, 0)) << "bits outside the fill stay";
    EXPECT_TRUE(selection.isEmpty(TRectangle::fromValues(2, 2, 6, 4)));
    EXPECT_EQ(PixelsOf(frame(1)), pixels);
}

// A 10 x 10 brush over an area starting at (13, 7): the aligned pattern
// starts with brush pixel (0, 0) in the area's corner, the plain one is
// aligned to the canvas and starts with (3, 7).
TEST_F(ToolUtilsTest, BrushPatternsAlignToTheCanvasOrToTheAreaCorner)
{
    ASSERT_EQ(CurrentBitmapBrush->width(), 10);
    TFrame& brush = *CurrentBitmapBrush->getCurrentFrame(fctIndexedColor);
    FillCounting(brush, 1); // pixel (x, y) is 1 + 10 y + x, none transparent
    const TRectangle area = TRectangle::fromValues(13, 7, 15, 12);
    const auto brushPixel = [&](int32_t x, int32_t y) { return brush.getPixel(x, y); };
    for (TShapeFillMode mode : {ftAlignedBrushPattern, ftBrushPattern}) {
        SCOPED_TRACE(mode);
        map().clear();
        map().fill(area, true);
        TToolUtils::applyShapeFill(*project, map(), area, {}, {}, PMPaint, mode, false, true);
        const bool aligned = mode == ftAlignedBrushPattern;
        EXPECT_EQ(frame(1).getPixel(13, 7), aligned ? brushPixel(0, 0) : brushPixel(3, 7));
        EXPECT_EQ(frame(1).getPixel(23, 17), aligned ? brushPixel(0, 0) : brushPixel(3, 7));
        EXPECT_EQ(frame(1).getPixel(14, 8), aligned ? brushPixel(1, 1) : brushPixel(4, 8));
        EXPECT_EQ(frame(1).getPixel(12, 7), 0);
    }
}

TEST_F(ToolUtilsTest, TheProposedFillModeIsTheSettingUnlessTilesArePlaced)
{
    fillSettings().fillMode = ftLinearGradient;
    EXPECT_EQ(TToolUtils::getProposedShapeFillType(*project), ftLinearGradient);
    makeTileMap(tmumModifyTiles);
    EXPECT_EQ(TToolUtils::getProposedShapeFillType(*project), ftLinearGradient);
    TTileMapEngine::of(*project)->setUpdateMode(tmumPlaceTiles);
    EXPECT_EQ(TToolUtils::getProposedShapeFillType(*project), ftBrushPattern);
}

// Dragged from bottom-right to top-left on a 16 x 16 lock grid: whole cells,
// and the start stays bottom-right.
TEST_F(ToolUtilsTest, SnappingToTheLockGridKeepsTheDrawingDirection)
{
    TPoint start{29, 20};
    TPoint end{4, 3};
    EXPECT_FALSE(TToolUtils::projectRequiresSnapGridAction(*project));
    EXPECT_FALSE(TToolUtils::correctSnapGridBounds(*project, start, end, 1, 1, false));
    EXPECT_EQ(start.x, 29);
    EXPECT_EQ(end.y, 3);

    project->lockGrid()->Enabled = true;
    EXPECT_TRUE(TToolUtils::projectRequiresSnapGridAction(*project));
    ASSERT_TRUE(TToolUtils::correctSnapGridBounds(*project, start, end, 1, 1, false));
    EXPECT_EQ(end.x, 0);
    EXPECT_EQ(end.y, 0);
    EXPECT_EQ(start.x, 31);
    EXPECT_EQ(start.y, 15);

    // The same rectangle drawn forwards comes out the other way round.
    TPoint forwardStart{4, 3};
    TPoint forwardEnd{29, 20};
    ASSERT_TRUE(TToolUtils::correctSnapGridBounds(*project, forwardStart, forwardEnd, 1, 1, false));
    EXPECT_EQ(forwardStart.x, end.x);
    EXPECT_EQ(forwardStart.y, end.y);
    EXPECT_EQ(forwardEnd.x, start.x);
    EXPECT_EQ(forwardEnd.y, start.y);
}

// While tiles are placed a click (1 x 1) takes its whole tile; a larger
// object is snapped without growing.
TEST_F(ToolUtilsTest, PlacingTilesSnapsToTheTileGridAndEnlargesAClick)
{
    makeTileMap(tmumPlaceTiles);
    EXPECT_TRUE(TToolUtils::projectRequiresSnapGridAction(*project));
    TPoint start{13, 7};
    TPoint end{13, 7};
    ASSERT_TRUE(TToolUtils::correctSnapGridBounds(*project, start, end, 1, 1, false));
    EXPECT_EQ(start.x, 8);
    EXPECT_EQ(start.y, 0);
    EXPECT_EQ(end.x, 15);
    EXPECT_EQ(end.y, 7);

    TPoint objectStart{9, 1};
    TPoint objectEnd{9, 1};
    ASSERT_TRUE(TToolUtils::correctSnapGridBounds(*project, objectStart, objectEnd, 8, 8, false));
    EXPECT_EQ(objectStart.x, 8);
    EXPECT_EQ(objectStart.y, 0);
    EXPECT_EQ(objectEnd.x, 8);
    EXPECT_EQ(objectEnd.y, 0);
}

} // namespace
