// The row routines of the drawing tools' post-processing: anti-aliasing of
// freshly drawn runs (drawn in white over black on a gray-ramp palette, so a
// blend's index is its gray level), background restoring and scan-line masks.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/anti_aliasing.h"

namespace {

TRGBTable8 GrayRamp()
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = TRGBTableEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                                                       static_cast<uint8_t>(i), 0};
    return table;
}

// A stroke drawn over a black frame: '#' marks a drawn pixel (white, set in
// the modification map), '.' an untouched one. With alpha the drawn pixels
// are opaque over transparent ones.
struct TStroke
{
    TStroke(const std::vector<std::string>& rows, bool withAlpha, const TRGBTable8& palette = GrayRamp())
    {
        const auto width = static_cast<int32_t>(rows.front().size());
        const auto height = static_cast<int32_t>(rows.size());
        for (TFrame* frame : {&color, &backup, &alpha, &backupAlpha}) {
            frame->resize(width, height);
            frame->setPalette(palette, fpsOverrideBackup);
        }
        alpha.setGrayPalette(8);
        backupAlpha.setGrayPalette(8);
        map.resize(width, height, false);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#') {
                    color.setPixel(x, y, 255);
                    alpha.setPixel(x, y, 255);
                    map.setValue(x, y);
                }
        hasAlpha = withAlpha;
    }

    void antiAlias(const TBooleanMap* selection = nullptr)
    {
        AntiAliasModifiedPixels(&color, hasAlpha ? &alpha : nullptr, &backup, hasAlpha ? &backupAlpha : nullptr,
                                &map, selection, color.getRectangle());
    }

    // The pixels whose index is not 0 or 255, as "x,y=index".
    QStringList blends(const TFrame& frame) const
    {
        QStringList result;
        for (int32_t y = 0; y < frame.height(); ++y)
            for (int32_t x = 0; x < frame.width(); ++x)
                if (const uint8_t value = frame.getPixel(x, y); value != 0 && value != 255)
                    result << QStringLiteral("%1,%2=%3").arg(x).arg(y).arg(value);
        return result;
    }

    QStringList marked() const
    {
        QStringList result;
        for (int32_t y = 0; y < map.getHeight(); ++y)
            for (int32_t x = 0; x < map.getWidth(); ++x)
                if (map.getValue(x, y))
                    result << QStringLiteral("%1,%2").arg(x).arg(y);
        return result;
    }

    TFrame color, backup, alpha, backupAlpha;
    TBooleanMap map;
    bool hasAlpha = false;
};

TEST(AntiAliasModifiedPixelsTest, AOnePixelStepBlendsFromTheStepBeforeUpToTheRun)
{
    // Row 1's run [4, 7] has a one-pixel stretch above it at 3 (sLo = 3):
    // from = sLo - 1 = 2, to = rStart = 4, so only x 3 blends, half way. The
    // run of row 0 mirrors that at its right end onto (4, 0).
    for (const bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha ? "with alpha" : "without alpha");
        TStroke stroke({"...#........",
                        "....####....",
                        "............"},
                       withAlpha);
        stroke.antiAlias();
        EXPECT_EQ(stroke.blends(stroke.color), QStringList({"4,0=128", "3,1=128"}));
        EXPECT_EQ(stroke.marked(), QStringList({"3,0", "4,0", "3,1", "4,1", "5,1", "6,1", "7,1"}))
            << "the blended pixels join the drawn ones";
        if (withAlpha) {
            EXPECT_EQ(stroke.blends(stroke.alpha), QStringList({"4,0=128", "3,1=128"}));
        }
    }
}

TEST(AntiAliasModifiedPixelsTest, RunsWithoutAStepAreLeftAlone)
{
    const std::vector<std::vector<std::string>> figures = {
        {"........", "..####..", "........"},                  // no neighbour above or below
        {"..####..", "..####..", "..####.."},                  // a block: touched on both sides
    };
    for (const std::vector<std::string>& figure : figures) {
        SCOPED_TRACE(figure[1]);
        TStroke stroke(figure, false);
        const QStringList marksBefore = stroke.marked();
        stroke.antiAlias();
        EXPECT_TRUE(stroke.blends(stroke.color).isEmpty()) << stroke.blends(stroke.color).join(" ").toStdString();
        EXPECT_EQ(stroke.marked(), marksBefore);
    }
}

TEST(AntiAliasModifiedPixelsTest, ALongStepBlendsARampIntoTheRun)
{
    // S = [0, 3] above the run [4, 11]: from = 2, to = min(2 x 4 - 0, 7) = 7;
    // x 3 takes the run's first colour, x 4 .. 6 their own, at 1/5 .. 4/5.
    TStroke stroke({"####............",
                    "....########....",
                    "................"},
                   false);
    stroke.antiAlias();
    EXPECT_EQ(stroke.blends(stroke.color),
              QStringList({"3,0=204", "4,0=153", "5,0=102", "6,0=51", "3,1=51", "4,1=102", "5,1=153", "6,1=204"}))
        << "row 0 fades out where row 1 fades in";
}

TEST(AntiAliasModifiedPixelsTest, TheVerticalPassBlendsColumnsOnlyOverThreeOrMorePositions)
{
    // The long step of the previous test turned on its side: the vertical pass
    // finds the same ramp in column 1 (rows 3 .. 6).
    std::vector<std::string> rows(16, "...");
    for (int32_t y = 0; y < 4; ++y)
        rows[static_cast<size_t>(y)][0] = '#';
    for (int32_t y = 4; y < 12; ++y)
        rows[static_cast<size_t>(y)][1] = '#';
    TStroke stroke(rows, false);
    stroke.antiAlias();
    for (const auto& [y, level] : std::vector<std::pair<int32_t, int32_t>>{{3, 51}, {4, 102}, {5, 153}, {6, 204}})
        EXPECT_EQ(stroke.color.getPixel(1, y), level) << "row " << y;

    // A one-pixel step spans only two positions in a column: the vertical
    // pass keeps the horizontal pass's blends (towards white in row 0, towards
    // the gray 100 in row 1) instead of swapping them.
    TStroke small({"#..", ".#.", "..."}, false);
    small.color.setPixel(1, 1, 100);
    small.antiAlias();
    EXPECT_EQ(small.blends(small.color), QStringList({"1,0=128", "0,1=50", "1,1=100"}));
}

TEST(AntiAliasModifiedPixelsTest, TheSelectionLimitsWhatIsReadAndWritten)
{
    TStroke stroke({"...#........",
                    "....####....",
                    "............"},
                   false);
    TBooleanMap selection;
    selection.resize(12, 3, false);
    selection.fill();
    selection.clearValue(3, 1);
    stroke.antiAlias(&selection);
    EXPECT_EQ(stroke.blends(stroke.color), QStringList({"4,0=128"})) << "(3, 1) lies outside the selection";

    // Row 0 outside the selection: its run is no neighbour, nothing blends.
    TStroke hidden({"...#........",
                    "....####....",
                    "............"},
                   false);
    selection.fill();
    selection.fill(TRectangle::fromValues(0, 0, 12, 1), false);
    hidden.antiAlias(&selection);
    EXPECT_TRUE(hidden.blends(hidden.color).isEmpty());
}

TEST(AntiAliasModifiedPixelsTest, BlendsThatMapBackToTheOldColourStayUnmarked)
{
    // Only black and a dark gray 49: a half-way blend (24.5 -> 24) is nearest
    // to black, the pixel keeps its old colour and stays out of the map.
    TRGBTable8 palette{};
    palette[255] = TRGBTableEntry{49, 49, 49, 0};
    TStroke stroke({"...#........",
                    "....####....",
                    "............"},
                   false, palette);
    const QStringList marksBefore = stroke.marked();
    stroke.antiAlias();
    EXPECT_EQ(stroke.color.getPixel(3, 1), 0);
    EXPECT_EQ(stroke.color.getPixel(4, 0), 0);
    EXPECT_EQ(stroke.marked(), marksBefore);
}

TEST(AntiAliasModifiedPixelsTest, OnlyTheAreaChangesAndOddInputsAreRefused)
{
    TStroke stroke({"...#........",
                    "....####....",
                    "............"},
                   false);
    AntiAliasModifiedPixels(&stroke.color, nullptr, &stroke.backup, nullptr, &stroke.map, nullptr,
                            TRectangle::fromValues(0, 1, 12, 2));
    EXPECT_TRUE(stroke.blends(stroke.color).isEmpty()) << "the row above the area counts as not modified";
    AntiAliasModifiedPixels(&stroke.color, nullptr, &stroke.backup, nullptr, &stroke.map, nullptr,
                            TRectangle::fromValues(0, 0, 12, 1));
    EXPECT_EQ(stroke.blends(stroke.color), QStringList({"4,0=128"})) << "the row below is read, not written";

    TFrame smallBackup;
    smallBackup.resize(2, 2);
    TStroke other({"...#....", "....####"}, false);
    AntiAliasModifiedPixels(&other.color, nullptr, &smallBackup, nullptr, &other.map, nullptr,
                            TRectangle::fromValues(-5, -5, 100, 100));
    EXPECT_TRUE(other.blends(other.color).isEmpty()) << "a backup of another size is not read";
    AntiAliasModifiedPixels(&other.color, nullptr, &other.backup, nullptr, &other.map, nullptr,
                            TRectangle::fromValues(-5, -5, 100, 100));
    EXPECT_EQ(other.blends(other.color), QStringList({"4,0=128", "3,1=128"})) << "the area is clipped to the frame";
}

// --- Scan-line masks --------------------------------------------------------------------------------

TEST(FillBooleanMapFromScanlinesTest, SetsTheInsideOfTheMaskAndAnswersTheClippedArea)
{
    TBooleanMap target;
    target.resize(6, 4, false);
    // A 4 x 3 shape at (-2, 2): rows 2 and 3 lie in the mask, row 4 below it.
    const TScanlineAreaArray spans = {{0, 4}, {1, 2}, {0, 4}};
    const TRectangle result =
        FillBooleanMapFromScanlines(TRectangle::fromValues(-2, 2, 4, 3), spans, target, nullptr);
    EXPECT_EQ(result, TRectangle::fromValues(0, 2, 2, 2));
    QStringList set;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            if (target.getValue(x, y))
                set << QStringLiteral("%1,%2").arg(x).arg(y);
    EXPECT_EQ(set, QStringList({"0,2", "1,2", "0,3"}));
}

TEST(FillBooleanMapFromScanlinesTest, ALimitMaskClearsWhatItDoesNotCover)
{
    TBooleanMap target;
    target.resize(4, 2, false);
    target.fill();
    TBooleanMap limit;
    limit.resize(4, 2, false);
    limit.setValue(1, 0);
    const TScanlineAreaArray spans = {{0, 3}};
    FillBooleanMapFromScanlines(TRectangle::fromValues(0, 0, 3, 1), spans, target, &limit);
    EXPECT_FALSE(target.getValue(0, 0));
    EXPECT_TRUE(target.getValue(1, 0));
    EXPECT_FALSE(target.getValue(2, 0));
    EXPECT_TRUE(target.getValue(3, 0)) << "outside the span";
    EXPECT_TRUE(target.getValue(0, 1)) << "outside the shape";
}

// --- Background restoring -----------------------------------------------------------------------------

class RestoreBackgroundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(project.setSize(6, 4, 1));
        ASSERT_TRUE(project.enableAlpha(true, 8));
        project.setTransparentColorIndex(3);
        TFramePlanes& planes = *project.layerStack()->activeLayer()->framePlanes();
        color = planes.getFrame(fctIndexedColor, 1);
        alpha = planes.getFrame(fctAlpha, 1);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(alpha, nullptr);
        color->fill(9);
        alpha->fill(255);
        mask.resize(6, 4, false);
    }

    TProject project;
    TFrame* color = nullptr;
    TFrame* alpha = nullptr;
    TBooleanMap mask;
};

TEST_F(RestoreBackgroundTest, ErasedPixelsOfTheAreaTakeTheTransparentIndex)
{
    const int32_t transparent = 3;
    ASSERT_EQ(project.transparentColorIndex(), transparent);
    // Erased (alpha 0) everywhere in column 2; the mask covers rows 0..3 of it.
    for (int32_t y = 0; y < 4; ++y) {
        alpha->setPixel(2, y, 0);
        mask.setValue(2, y);
    }
    alpha->setPixel(3, 1, 0); // erased but not masked
    mask.setValue(4, 1);      // masked but not erased
    RestoreBackgroundInArea(project, *color, alpha, mask, TRectangle::fromValues(0, 1, 6, 2));
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(color->getPixel(2, y), y == 1 || y == 2 ? transparent : 9) << "row " << y;
    EXPECT_EQ(color->getPixel(3, 1), 9);
    EXPECT_EQ(color->getPixel(4, 1), 9);
}

TEST_F(RestoreBackgroundTest, AFixedBackgroundBringsBackItsColourAndItsAlpha)
{
    project.layerStack()->setPlaneEditMode(pemColorAndAlpha);
    color->setPixel(1, 2, 40);
    alpha->setPixel(1, 2, 90);
    ASSERT_TRUE(project.fixBackGround(true));
    // A paint operation erased the pixel: colour changed, alpha 0.
    color->setPixel(1, 2, 7);
    alpha->setPixel(1, 2, 0);
    mask.setValue(1, 2);
    RestoreBackgroundInArea(project, *color, alpha, mask, TRectangle::fromValues(0, 0, 6, 4));
    EXPECT_EQ(color->getPixel(1, 2), 40);
    EXPECT_EQ(alpha->getPixel(1, 2), 90) << "without its alpha the restored pixel would stay invisible";
    EXPECT_EQ(color->getPixel(2, 2), 9);
}

} // namespace
