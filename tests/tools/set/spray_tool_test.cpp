// The spray tool through the drawing framework with a seeded generator: the
// airbrush's limits (no radius, no pressure, the largest radius, its
// square), the transparency lock, the right button, the dots' spread, the
// symmetry and the one undo step per stroke.

#include <cmath>

#include "../framework/filled_shape_test_support.h"
#include "core/preferences.h"
#include "model/image/symmetry.h"
#include "tools/set/spray_tool.h"

// Named as well: the test files may share one unity translation unit.
namespace spray_tool_test {
namespace {

// Starts each test from a frame full of Paper, a reseeded generator and an airbrush of radius 6 at
// pressure 100, so a test sets only the presets it varies. The presets and the paint mode settings
// are globals that keep their values from one test to the next, which is why SetUp writes them
// anew.
class SprayToolTest : public FilledShapeToolTest
{
protected:
    void addTools(TToolCreationTable& table) override
    {
        table.add(tlSpray, [](TDrawingFramework& drawing) { return std::make_unique<TSprayTool>(drawing); });
    }
    void SetUp() override
    {
        FilledShapeToolTest::SetUp();
        // The fixed seed repeats the same random draws in each run, so a count such as the "more
        // than 5" dots below does not vary.
        SeedSprayGenerator(20261213);
        AppPresets.brushSprayType = stAirBrush;
        AppPresets.brushSprayPressure = 100;
        AppPresets.brushSprayRadius = 6;
        AppPresets.brushSprayFlat = false;
        PaintModeSettings()->transparencyLockEnabled = false;
        project->layerStack()->activeLayer()->setTransparentColor(0);
        // A grey ramp: the blends between two indexes are the indexes between them.
        TRGBTable8& palette = *frame().getRgbTablePtr();
        // Index i becomes grey level i in all three channels: halfway between index 50 and index
        // 150 lies level 100, which is index 100.
        for (int32_t i = 0; i < 256; ++i) {
            palette[static_cast<size_t>(i)].red = static_cast<uint8_t>(i);
            palette[static_cast<size_t>(i)].green = static_cast<uint8_t>(i);
            palette[static_cast<size_t>(i)].blue = static_cast<uint8_t>(i);
        }
        fillFrame(Paper);
        manager().setActiveTool(tlSpray);
    }

    // The cast is unchecked and relies on addTools having registered a TSprayTool under tlSpray.
    TSprayTool& tool() { return *static_cast<TSprayTool*>(manager().findTool(tlSpray)); }
    // Writes the pixels directly, without a tool, so the backup of frame 1 is renewed over the
    // whole project to match them.
    void fillFrame(uint8_t color)
    {
        frame().fill(color);
        project->backupFrameData(project->layerStack()->activeLayer(), 1, project->getSizeAsRectangle());
    }
    // The pixels that differ from `before`, as (x, y) pairs.
    std::vector<TPoint> changedSince(const std::vector<uint8_t>& before)
    {
        std::vector<TPoint> changed;
        const auto now = PixelsOf(frame());
        // The bytes run row by row at the fixed width of 40: i = 620 gives x = 20 and y = 15.
        // `before` must come from a frame of the same size.
        for (int32_t i = 0; i < static_cast<int32_t>(now.size()); ++i)
            if (now[static_cast<size_t>(i)] != before[static_cast<size_t>(i)])
                changed.push_back(TPoint{i % 40, i / 40});
        return changed;
    }
};

TEST_F(SprayToolTest, TheAirbrushWithoutRadiusOrPressureChangesNothing)
{
    struct TCase
    {
        int32_t radius;
        int32_t pressure;
    };
    for (const TCase& c : {TCase{0, 80}, TCase{10, 0}}) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.pressure);
        AppPresets.brushSprayRadius = c.radius;
        AppPresets.brushSprayPressure = c.pressure;
        const auto before = PixelsOf(frame());
        press(20, 15);
        move(22, 16);
        release(22, 16);
        EXPECT_EQ(PixelsOf(frame()), before);
    }
}

TEST_F(SprayToolTest, TheAirbrushStaysInsideItsSquareWhateverRadiusCameBefore)
{
    // 300 is above the limit, so the tool must report MaxRadius instead of the preset.
    AppPresets.brushSprayRadius = 300;
    click(20, 15);
    EXPECT_EQ(tool().sprayRadius(), TSprayTool::MaxRadius);
    history().undo();

    // A wider stroke goes first and is undone. Weights left over from radius 10 would then show up
    // as changes outside the square of radius 4.
    AppPresets.brushSprayRadius = 10;
    click(20, 15);
    history().undo();
    const auto before = PixelsOf(frame());
    AppPresets.brushSprayRadius = 4;
    click(20, 15);
    const std::vector<TPoint> changed = changedSince(before);
    ASSERT_FALSE(changed.empty());
    for (const TPoint& p : changed) {
        // The bound is strict: around (20, 15) only x from 17 to 23 and y from 12 to 18 may
        // change, as the weight has already fallen to zero at distance 4.
        EXPECT_LT(std::abs(p.x - 20), 4) << p.x << "," << p.y;
        EXPECT_LT(std::abs(p.y - 15), 4) << p.x << "," << p.y;
    }
    EXPECT_EQ(frame().getPixel(20, 15), Ink) << "full weight at the centre";
    EXPECT_EQ(tool().weight(4, 0), 0.0f);
}

TEST_F(SprayToolTest, TheTransparencyLockKeepsItsSideOfTheCanvas)
{
    struct TCase
    {
        TTransparencyLockType type;
        bool transparentSideKept;
    };
    for (const TCase& c : {TCase{tlTransparent, true}, TCase{tlImage, false}}) {
        SCOPED_TRACE(c.type);
        fillFrame(Paper);
        // Columns 0 to 19 get the transparent index 0 and the rest stays Paper. A click at x = 20
        // with radius 6 reaches both sides of that border.
        frame().fill(TRectangle::fromValues(0, 0, 20, 30), 0);
        project->backupFrameData(project->layerStack()->activeLayer(), 1, project->getSizeAsRectangle());
        PaintModeSettings()->transparencyLockEnabled = true;
        PaintModeSettings()->transparencyLockType = c.type;
        const auto before = PixelsOf(frame());
        click(20, 15);
        int32_t left = 0;
        int32_t right = 0;
        for (const TPoint& p : changedSince(before))
            ++(p.x < 20 ? left : right);
        // Together the two checks demand that one side stays untouched and the other does change,
        // so a spray that paints nothing fails as well.
        EXPECT_EQ(left == 0, c.transparentSideKept);
        EXPECT_EQ(right == 0, !c.transparentSideKept);
        history().undo();
    }
}

TEST_F(SprayToolTest, TheRightButtonBlendsTowardsTheBackgroundColour)
{
    fillFrame(Ink);
    press(20, 15, embRight);
    release(20, 15, embRight);
    EXPECT_EQ(frame().getPixel(20, 15), Paper);
    // Ten pixels from the click, beyond the radius of 6, so the Ink must survive.
    EXPECT_EQ(frame().getPixel(30, 15), Ink);
}

TEST_F(SprayToolTest, DotsSpreadAroundThePathAsOneStep)
{
    AppPresets.brushSprayType = stDots;
    AppPresets.brushSprayPressure = 80;
    const auto before = PixelsOf(frame());
    const int32_t steps = history().getPosition();
    move(15, 15);
    press(15, 15);
    move(20, 15);
    const int64_t inked = CountOf(frame(), Ink);
    move(20, 15); // the same pixel: no more spray
    EXPECT_EQ(CountOf(frame(), Ink), inked);
    release(20, 15);
    ASSERT_GT(inked, 5);
    for (const TPoint& p : changedSince(before)) {
        // Distance to the path from (15, 15) to (20, 15): beyond an end it is measured to that
        // end, between them straight up or down. A dot at (23, 19) is hypot(3, 4) = 5 away.
        const double distance = p.x < 15 ? std::hypot(p.x - 15, p.y - 15)
                                         : (p.x > 20 ? std::hypot(p.x - 20, p.y - 15) : std::abs(p.y - 15));
        EXPECT_LE(distance, 6.0) << p.x << "," << p.y;
    }
    EXPECT_EQ(history().getPosition(), steps + 1);
    history().undo();
    EXPECT_EQ(PixelsOf(frame()), before);
}

TEST_F(SprayToolTest, FourWaySymmetrySpraysFourTimes)
{
    AppPresets.brushSprayType = stDots;
    // With radius 0 the dots all fall on the path pixel itself, so each mirrored spray inks
    // exactly one pixel. The airbrush would paint nothing here.
    AppPresets.brushSprayRadius = 0;
    TSymmetry& symmetry = *project->symmetry();
    symmetry.setCenter({20, 15});
    symmetry.setSymmetryType(stXYMirror);
    symmetry.setEnabled(true);
    click(5, 5);
    EXPECT_EQ(CountOf(frame(), Ink), 4);
    EXPECT_EQ(frame().getPixel(5, 5), Ink);
    // Mirrored about the centre (20, 15): 2 * 20 - 1 - 5 = 34 and 2 * 15 - 1 - 5 = 24.
    EXPECT_EQ(frame().getPixel(34, 24), Ink);
}

} // namespace
} // namespace spray_tool_test
