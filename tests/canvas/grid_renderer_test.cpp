/*
 * Draws grids into a bitmap at a chosen zoom and compares the marked pixel rows and columns with
 * positions worked out by hand. A test sets up the project, calls render, which replaces the view
 * and prepares the screen again, and then scans the screen into sets of coordinates. Project
 * changes therefore show only after another render. Two tests leave this path, one to give the
 * renderer a partial area, one to draw through the overlay.
 */
#include <gtest/gtest.h>

#include <set>

#include "canvas/grid_canvas_overlay.h"
#include "canvas/grid_renderer.h"
#include "core/preferences.h"
#include "model/project/project.h"
#include "overlay_test_support.h"

namespace {

constexpr uint32_t Red = 0x0000FF;   // red in the low byte
constexpr uint32_t Blue = 0xFF0000;
const TPixel Background = Grey(255);

class GridRendererTest : public OverlayTest
{
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(16, 16, 1));
        project->gridSettings.grids.clear();
        project->gridSettings.enabled = true;
    }
    void TearDown() override
    {
        project.reset();
        OverlayTest::TearDown();
    }

    // Returns a reference into the list, as the local pointer is empty once moved. Tests set
    // offsets and zoom limits through it; clearing the list ends it.
    TGridEntry& addBox(int32_t width, int32_t height, uint32_t color, bool horizontal = true, bool vertical = true)
    {
        auto entry = std::make_unique<TGridEntry>();
        entry->enabled = true;
        entry->mode = grBox;
        entry->boxWidth = width;
        entry->boxHeight = height;
        entry->horizontalRule = horizontal;
        entry->verticalRule = vertical;
        entry->color = color;
        project->gridSettings.grids.push_back(std::move(entry));
        return *project->gridSettings.grids.back();
    }

    void render(double zoom, bool checkDisplayLimit = true)
    {
        view = std::make_unique<TTestCanvasView>(project->getSizeAsRectangle(), zoom);
        PrepareScreen(screen, *view, Background);
        TGridRenderer(*project).render(screen, view->viewPortCanvas, view->viewPortProject, *view, checkDisplayLimit);
    }

    // The screen rows whose pixel in column x is not the background.
    std::set<int32_t> rowsMarkedAt(int32_t x) const
    {
        std::set<int32_t> rows;
        for (int32_t y = 0; y < screen.getHeight(); ++y)
            if (!(PixelAt(screen, x, y) == Background))
                rows.insert(y);
        return rows;
    }
    // The scanned row must miss the horizontal lines, or the whole width counts as marked; hence
    // row 1 where a line sits on row 0.
    std::set<int32_t> columnsMarkedAt(int32_t y) const
    {
        std::set<int32_t> columns;
        for (int32_t x = 0; x < screen.getWidth(); ++x)
            if (!(PixelAt(screen, x, y) == Background))
                columns.insert(x);
        return columns;
    }

    std::unique_ptr<TProject> project;
    std::unique_ptr<TTestCanvasView> view;
    TBaseBitmap screen;
};

} // namespace

TEST_F(GridRendererTest, BoxLinesNeedCellsOfThreeScreenPixels)
{
    struct Case
    {
        int32_t boxHeight;
        double zoom;
        std::set<int32_t> rows;
    };
    // Cell height times zoom gives the line distance in screen pixels. Height 2 at zoom 1 and
    // height 1 at zoom 2 both give 2, too tight for lines; 2 at zoom 2 gives 4, and 4 at zoom 2.5
    // gives 10.
    const Case cases[] = {
        {2, 1, {}},
        {2, 2, {0, 4, 8, 12, 16, 20, 24, 28}},
        {1, 2, {}},
        {1, 3, {}}, // filled below
        {4, 2.5, {0, 10, 20, 30}},
    };
    // Taken by value, because the expected rows of one case are added below.
    for (Case c : cases)
    {
        project->gridSettings.grids.clear();
        addBox(16, c.boxHeight, Red, true, false);
        render(c.zoom);
        if (c.boxHeight == 1 && c.zoom == 3)
            for (int32_t row = 0; row < 16; ++row)
                c.rows.insert(row * 3);
        EXPECT_EQ(rowsMarkedAt(1), c.rows) << "height " << c.boxHeight << " zoom " << c.zoom;
    }
    EXPECT_EQ(PixelAt(screen, 0, 10), Rgb(255, 0, 0));
}

TEST_F(GridRendererTest, OffsetsPlaceTheLinesAndTheyStayInsideTheScreenArea)
{
    TGridEntry& grid = addBox(8, 8, Red);
    grid.offsetX = 3;
    grid.offsetY = 5;
    view = std::make_unique<TTestCanvasView>(project->getSizeAsRectangle(), 4);
    PrepareScreen(screen, *view, Background);
    // Only the screen area of project pixels (4, 4) to (15, 15).
    TGridRenderer(*project).render(screen, TRectangle::fromValues(16, 16, 48, 48), TRectangle::fromValues(4, 4, 12, 12),
                                   *view, true);
    // Vertical lines stand at project columns 3 and 11, screen columns 12 and 44, and only 44 lies
    // in the drawn span 16 to 63. Horizontal lines at project rows 5 and 13 land on 20 and 52.
    // Column 10 is outside the span and stays empty.
    std::set<int32_t> wholeHeight;
    for (int32_t y = 16; y < 64; ++y)
        wholeHeight.insert(y);
    EXPECT_EQ(rowsMarkedAt(44), wholeHeight);
    EXPECT_EQ(rowsMarkedAt(60), (std::set<int32_t>{20, 52}));
    EXPECT_EQ(rowsMarkedAt(17), (std::set<int32_t>{20, 52}));
    EXPECT_EQ(columnsMarkedAt(17), (std::set<int32_t>{44}));
    EXPECT_TRUE(rowsMarkedAt(10).empty());
}

TEST_F(GridRendererTest, ZoomLimitsApplyOnlyWhenAsked)
{
    TGridEntry& grid = addBox(4, 4, Red, true, false);
    grid.zoomStartLimit = 4;
    grid.zoomEndLimit = 8;
    // Even at zoom 3 a cell of 4 measures 12 screen pixels, so only the zoom limit can hide it.
    // Zoom 8.5 still shows with an end limit of 8; the grid is gone at 9.
    for (const double zoom : {3.0, 4.0, 8.0, 8.5, 9.0})
    {
        render(zoom);
        EXPECT_EQ(rowsMarkedAt(1).empty(), zoom < 4 || zoom >= 9) << zoom;
        render(zoom, false);
        EXPECT_FALSE(rowsMarkedAt(1).empty()) << zoom;
    }
    project->gridSettings.enabled = false;
    render(4);
    EXPECT_TRUE(rowsMarkedAt(1).empty());
}

TEST_F(GridRendererTest, TheFirstGridLayerIsDrawnOverTheOthers)
{
    addBox(4, 4, Red);
    addBox(2, 2, Blue);
    render(4);
    // Row 0 carries a line of both grids, and red, added first, wins. Row 8 is project row 2, a
    // line of the smaller grid alone.
    EXPECT_EQ(PixelAt(screen, 1, 0), Rgb(255, 0, 0));
    EXPECT_EQ(PixelAt(screen, 1, 8), Rgb(0, 0, 255));
}

TEST_F(GridRendererTest, PatternGridsShowAboveZoomTwoAlongRegionBorders)
{
    auto entry = std::make_unique<TGridEntry>();
    entry->enabled = true;
    entry->mode = grPattern;
    entry->color = Red;
    entry->patternWidth = 2;
    entry->patternHeight = 1;
    entry->patternGridLines[1].left = true; // a border left of the second cell of each pair
    project->gridSettings.grids.push_back(std::move(entry));
    render(2);
    EXPECT_TRUE(columnsMarkedAt(0).empty());
    render(3);
    // Cell 1 starts at screen column 3 and the two-cell pattern repeats every 6 pixels: 3, 9, 15
    // up to 45.
    std::set<int32_t> columns;
    for (int32_t x = 3; x < 48; x += 6)
        columns.insert(x);
    EXPECT_EQ(columnsMarkedAt(1), columns);
}

TEST_F(GridRendererTest, ALockGridUsesTheBoxGridOfItsSizeButItsOwnOrigin)
{
    project->gridSettings.enabled = false;
    TSnapGrid& lock = *project->lockGrid();
    lock.Enabled = true;
    lock.showGrid = true;
    lock.setWidth(4);
    lock.setHeight(4);
    // The first line moves to project column 1, screen column 2, and the next ones follow every 4
    // * 2 = 8 pixels.
    lock.setAlignLeft(1);
    render(2);
    EXPECT_EQ(PixelAt(screen, 2, 1), GridLinePixel(10526880));
    EXPECT_EQ(PixelAt(screen, 2, 1), Rgb(0xA0, 0xA0, 0xA0));
    EXPECT_EQ(columnsMarkedAt(1), (std::set<int32_t>{2, 10, 18, 26}));

    // A disabled box grid of the same size gives its colour and rules.
    TGridEntry& same = addBox(4, 4, Blue, false, true);
    same.enabled = false;
    render(2);
    EXPECT_EQ(PixelAt(screen, 2, 1), Rgb(0, 0, 255));
    EXPECT_EQ(columnsMarkedAt(1), (std::set<int32_t>{2, 10, 18, 26}));
    // Column 5 lies between vertical lines, so a marked row could only come from a horizontal
    // line, which the matching entry turns off.
    EXPECT_EQ(rowsMarkedAt(5), (std::set<int32_t>{}));

    lock.showGrid = false;
    render(2);
    EXPECT_TRUE(columnsMarkedAt(1).empty());
}

TEST_F(GridRendererTest, StereoRulersStandAtTheBaseOffset)
{
    project->gridSettings.enabled = false;
    TStereoDrawSettings settings = project->stereoDrawProcessor()->settings();
    settings.mode = tdmCopy;
    settings.baseOffset = 5;
    settings.rulerColor = Blue;
    // The settings variable is a local copy, so a change counts only once it is handed back to the
    // processor.
    project->stereoDrawProcessor()->setSettings(settings);
    render(1);
    EXPECT_EQ(columnsMarkedAt(3), (std::set<int32_t>{5}));
    settings.showRulers = false;
    project->stereoDrawProcessor()->setSettings(settings);
    render(1);
    EXPECT_TRUE(columnsMarkedAt(3).empty());
}

TEST_F(GridRendererTest, ScreenAreasWiderThanTheRunBufferAreDrawnWhole)
{
    ASSERT_TRUE(project->setSize(5000, 2, 1));
    addBox(5000, 1, Red, true, false);
    render(8);
    ASSERT_EQ(screen.getWidth(), 40000);
    // Both horizontal lines, at rows 0 and 8, are probed far to the right, where drawing that
    // stopped early would leave background.
    EXPECT_EQ(PixelAt(screen, 39999, 0), Rgb(255, 0, 0));
    EXPECT_EQ(PixelAt(screen, 32000, 8), Rgb(255, 0, 0));
    EXPECT_EQ(PixelAt(screen, 39999, 1), Background);
}

TEST_F(GridRendererTest, TheGridOverlayShowsInTheViewsThePreferencesName)
{
    TGridCanvasOverlay overlay("CANVAS_ELEMENT_GRID_DISPLAY", 300, *project);
    AppPresets.showGridInPreviewWindow = false;
    AppPresets.showGridInMagnifyWindow = true;
    EXPECT_TRUE(overlay.isShownOnCanvas("workWindow"));
    EXPECT_FALSE(overlay.isShownOnCanvas("previewWindow"));
    EXPECT_FALSE(overlay.isShownOnCanvas("fullScreenWindow"));
    AppPresets.showGridInPreviewWindow = true;
    EXPECT_TRUE(overlay.isShownOnCanvas("previewWindow"));
    AppPresets.showGridInPreviewWindow = false;
    AppPresets.showGridInMagnifyWindow = false;

    addBox(4, 4, Red);
    view = std::make_unique<TTestCanvasView>(project->getSizeAsRectangle(), 4);
    view->visibleProjectArea = TRectangle::fromValues(0, 0, 8, 16);
    PrepareScreen(screen, *view, Background);
    TRectangleList areas;
    areas.add(project->getSizeAsRectangle());
    overlay.render(areas, screen, *view);
    EXPECT_EQ(columnsMarkedAt(1), (std::set<int32_t>{0, 16}));
}
