#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <tuple>

#include "model/image/base_bitmap.h"
#include "model/paint/bitmap_font.h"
#include "model/project/project_parts.h"
#include "model/tilemap/tile_index_renderer.h"
#include "support/tile_map_test_support.h"

namespace
{

// Project pixels 0..31 x 0..15 shown four times enlarged: each 8 x 8 cell is
// 32 x 32 screen pixels, cell column c covering screen columns 32c .. 32c + 31.
class TFixedView : public ICanvasViewGeometry
{
public:
    double scale = 4.0;
    TRectangle getViewPortCanvas() const override { return TRectangle::fromValues(0, 0, 128, 64); }
    TRectangle getViewPortProject() const override { return TRectangle::fromValues(0, 0, 32, 16); }
    double getScale() const override { return scale; }
    TFloatPoint getPixelSize() const override { return TFloatPoint{1.0, 1.0}; }
};

// A font of two-pixel-wide digits, 3 pixels high.
std::unique_ptr<TBitmapFont> DigitFont()
{
    TFrame image;
    const int32_t characters = 26; // "!" (33) .. ":" (58) covers the digits
    image.resize(1 + characters * 3, 4);
    image.fill(1);
    for (int32_t c = 0; c <= characters; ++c)
        image.setPixel(c * 3, 0, 9);
    for (int32_t c = 0; c < characters; ++c)
        for (int32_t y = 1; y < 4; ++y)
            image.setPixel(c * 3 + 1, y, 2);
    TRGBTable8 table{};
    table[2] = TRGBTableEntry{255, 255, 255, 0};
    image.setPalette(table, fpsOverrideBackup);
    return std::make_unique<TBitmapFont>(QStringLiteral("digits"), image, nullptr);
}

using TColor = std::tuple<int, int, int>;
const TColor Grey{150, 150, 150};
const TColor Orange{255, 200, 15};

// The label colours drawn (outline black left out) in the screen columns of one cell column.
std::set<TColor> ColoursInCellColumn(const TBaseBitmap& canvas, int32_t column)
{
    std::set<TColor> colours;
    for (int32_t y = 0; y < canvas.getHeight(); ++y)
        for (int32_t x = column * 32; x < column * 32 + 32; ++x) {
            TPixel pixel;
            canvas.getPixel(x, y, pixel);
            if (pixel.alpha != 0 && (pixel.red | pixel.green | pixel.blue) != 0)
                colours.insert({pixel.red, pixel.green, pixel.blue});
        }
    return colours;
}

// A floating selection whose lifted cells are given per map cell; it notes
// which layer and frame it was asked about.
class TLiftedCells : public IProjectFloatingSelection
{
public:
    bool isActive() const override { return active; }
    int32_t firstProjectFrame() const override { return 1; }
    int32_t lastProjectFrame() const override { return 1; }
    std::optional<uint32_t> liftedTileCell(const QString& layerId, int32_t projectFrame, int32_t column,
                                           int32_t row) const override
    {
        askedLayer = layerId;
        askedFrame = projectFrame;
        for (const auto& [cellColumn, cellRow, cell] : cells)
            if (cellColumn == column && cellRow == row)
                return cell.toDWord();
        return std::nullopt;
    }

    bool active = true;
    std::vector<std::tuple<int32_t, int32_t, TTileReference>> cells;
    mutable QString askedLayer;
    mutable int32_t askedFrame = 0;
};

class TileIndexRendererTest : public TileMapTestBase
{
protected:
    void TearDown() override
    {
        SetProjectPartFactories({});
        TileMapTestBase::TearDown();
    }

    // 32 x 16 pixels, mirroring in X allowed, tiles 1 and 2 in the library.
    TProject& labelledProject()
    {
        TProject& project = makeProject(32, 16);
        TTileMapEngine& engine = engineOf(project);
        engine.setMirrorX(true);
        for (uint8_t color : {5, 6}) {
            auto tile = engine.tileLibrary()->createEmptyTile();
            tile->colorFrame()->setPixel(0, 0, color);
            tile->resetHashes();
            engine.tileLibrary()->addTile(std::move(tile));
        }
        engine.setShowTileIndexesOnCanvas(tidmAll);
        return project;
    }

    std::unique_ptr<TBitmapFont> font = DigitFont();
};

TEST_F(TileIndexRendererTest, LabelsUseTheCellsColourAndNeedRoomOnScreen)
{
    TProject& project = labelledProject();
    mapOf(project).setTile(1, 0, 1, TTileOrientation{true, false});
    TTileIndexRenderer renderer(project, font.get(), nullptr);
    TBaseBitmap canvas;
    ASSERT_TRUE(canvas.resize(128, 64, true));
    TFixedView view;
    renderer.render(project.getSizeAsRectangle(), canvas, view);
    EXPECT_EQ(ColoursInCellColumn(canvas, 1), std::set<TColor>{Orange});
    // Cells showing the empty tile show nothing.
    EXPECT_TRUE(ColoursInCellColumn(canvas, 0).empty());

    // Cells too low on screen for a number show none.
    canvas.clear();
    view.scale = 0.5;
    renderer.render(project.getSizeAsRectangle(), canvas, view);
    TPixel pixel;
    canvas.getPixel(33, 1, pixel);
    EXPECT_EQ(pixel.alpha, 0);
}

TEST_F(TileIndexRendererTest, CellsUnderLiftedTileCellsShowTheLiftedIndexes)
{
    TProjectPartFactories factories;
    factories.floatingSelection = [](TProject&) { return std::make_unique<TLiftedCells>(); };
    SetProjectPartFactories(factories);
    TProject& project = labelledProject();
    auto& floating = dynamic_cast<TLiftedCells&>(*project.floatingSelection());
    // The map shows tile 1 in cells 1 and 2; the lifted cells put tile 2,
    // mirrored, over cell 0, the empty tile over cell 1, and tile 1 beyond the map.
    mapOf(project).setTile(1, 0, 1);
    mapOf(project).setTile(2, 0, 1);
    floating.cells = {{0, 0, TTileReference{2, TTileOrientation{true, false}}},
                      {1, 0, TTileReference{0, {}}},
                      {4, 0, TTileReference{1, {}}}};
    TTileIndexRenderer renderer(project, font.get(), nullptr);
    TBaseBitmap canvas;
    ASSERT_TRUE(canvas.resize(160, 64, true));
    TFixedView view;
    renderer.render(project.getSizeAsRectangle(), canvas, view);
    EXPECT_EQ(ColoursInCellColumn(canvas, 0), std::set<TColor>{Orange});
    EXPECT_TRUE(ColoursInCellColumn(canvas, 1).empty());
    EXPECT_EQ(ColoursInCellColumn(canvas, 2), std::set<TColor>{Grey});
    EXPECT_EQ(ColoursInCellColumn(canvas, 4), std::set<TColor>{Grey});
    EXPECT_EQ(floating.askedLayer, project.layerStack()->activeLayer()->id());
    EXPECT_EQ(floating.askedFrame, 1);

    // An inactive floating selection hides nothing.
    floating.active = false;
    canvas.clear();
    renderer.render(project.getSizeAsRectangle(), canvas, view);
    EXPECT_EQ(ColoursInCellColumn(canvas, 0), std::set<TColor>{});
    EXPECT_EQ(ColoursInCellColumn(canvas, 1), std::set<TColor>{Grey});
}

} // namespace
