/*
 * Tests halftone patterns, which are matrices of thresholds from 0 to 255, then the managed form
 * that loads one from an image file, and last the colour search that dithers with them. A pattern
 * is filled cell by cell, by a built-in matrix or by apply from an image. getWeight then compares
 * a level with the cell's threshold to decide between 0 and 1. The managed pattern loads on the
 * first call of pattern(), through a static reader lookup that a fake replaces here. The search
 * uses a cell's threshold to choose between the nearest colour and the second nearest.
 */
#include "model/imaging/halftone_pattern.h"

#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_color_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A frame with a gray table whose pixels are the given gray levels.
std::unique_ptr<TFrame> GrayFrame(int32_t width, int32_t height, const std::vector<uint8_t>& levels)
{
    // The table maps each index to the gray of the same value, so a pixel's index is also its
    // brightness.
    auto frame = std::make_unique<TFrame>();
    frame->resize(width, height);
    TByteArray8 grays{};
    for (int32_t i = 0; i < 256; ++i)
        grays[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    frame->setGrayPalette(grays);
    // Levels are given row by row: with a width of 4, item 5 lands at x = 5 % 4 = 1, y = 5 / 4 =
    // 1.
    for (int32_t i = 0; i < width * height; ++i)
        frame->setPixel(i % width, i / width, levels[static_cast<size_t>(i)]);
    return frame;
}

std::vector<int32_t> RowOf(const THalftonePattern& pattern, int32_t y)
{
    std::vector<int32_t> row;
    for (int32_t x = 0; x < pattern.width(); ++x)
        row.push_back(pattern.getInt(x, y));
    return row;
}

} // namespace

TEST(HalftonePattern, CellsRepeatAndMirrorAtZero)
{
    THalftonePattern pattern;
    ASSERT_TRUE(pattern.resize(4, 3));
    // Each cell holds x * 10 + y, so a value read back tells which cell was hit.
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 3; ++y)
            pattern.setInt(x, y, x * 10 + y);
    EXPECT_EQ(pattern.getInt(-1, 0), pattern.getInt(1, 0));
    // In a 4 x 3 pattern 5 % 4 = 1 and 4 % 3 = 1, hence cell (1, 1) with 11. Below, -2 mirrors to
    // 2 and gives 22.
    EXPECT_EQ(pattern.getInt(5, 4), 11);
    EXPECT_EQ(pattern.getInt(2, -2), 22);
    pattern.setOffsetX(3);
    // The offset is added before wrapping: (0 + 3) % 4 = 3, which is the cell with 30.
    EXPECT_EQ(pattern.getInt(0, 0), 30);
    // Far coordinates plus the offset must not overflow.
    pattern.setOffsetX(2147483647);
    // The sum in x exceeds 32 bits, and the lowest int32 in y has no positive counterpart, so
    // plain int arithmetic would overflow on both axes. Any valid cell will do as the result.
    EXPECT_GE(pattern.getInt(2147483647, -2147483647 - 1), 0);
}

TEST(HalftonePattern, SetIntKeepsLevelsInStep)
{
    THalftonePattern pattern;
    pattern.resize(1, 1);
    pattern.setInt(0, 0, 128 + 256); // only the low 8 bits count
    // 128 + 256 = 384, whose low byte is 128, and the level derived from it is 128 / 256 = 0.5.
    EXPECT_EQ(pattern.getInt(0, 0), 128);
    EXPECT_DOUBLE_EQ(pattern.getFloatLevel(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(pattern.getFloatMedian(0, 0), 1.0 / 256);
    // The comparison is strict: a level equal to the threshold still gives 0, and only one above
    // it gives 1.
    EXPECT_EQ(pattern.getWeight(0, 0, 0.5), 0);
    EXPECT_EQ(pattern.getWeight(0, 0, 0.51), 1);
}

TEST(HalftonePattern, NarrowSpreadMakesOuterLevelsSolid)
{
    THalftonePattern pattern;
    pattern.setBayer16();
    // A spread of 0.5 leaves the band from 0.25 to 0.75 around the middle. At its lower edge all
    // cells are off, and at its upper edge all are on.
    pattern.setSpread(0.5);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(pattern.getWeight(x, y, 0.25), 0);
            EXPECT_EQ(pattern.getWeight(x, y, 0.75), 1);
        }
    // In the band the weight follows the rescaled level: 0.5 is half way.
    int32_t on = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            on += pattern.getWeight(x, y, 0.5);
    // 0.5 rescales to (0.5 - 0.25) / 0.5 = 0.5. The 256 cells hold 0 to 255 once each, and the 128
    // of them below 128 switch on.
    EXPECT_EQ(on, 128);
}

TEST(HalftonePattern, RefusedSizesLeaveItEmpty)
{
    for (auto [width, height] : std::vector<std::pair<int32_t, int32_t>>{{32001, 10}, {10, 32001}, {0, 5}, {-3, 4}}) {
        THalftonePattern pattern;
        // Filled first, so that the test shows a refused resize also drops the old cells instead
        // of keeping them.
        pattern.setBayer4();
        EXPECT_FALSE(pattern.resize(width, height)) << width << "x" << height;
        EXPECT_TRUE(pattern.isEmpty());
        // With no cells there is nothing to wrap around, so reads have to return zero rather than
        // divide by a zero size.
        EXPECT_EQ(pattern.getWeight(1, 1, 1.0), 0);
        EXPECT_EQ(pattern.getInt(1, 1), 0);
        EXPECT_EQ(pattern.getFloatLevel(1, 1), 0.0);
        pattern.setInt(0, 0, 5); // ignored
    }
}

TEST(HalftonePattern, ResizeKeepsContentOfSameSize)
{
    THalftonePattern pattern;
    pattern.setBayer4();
    EXPECT_TRUE(pattern.resize(4, 4));
    // Resizing to the present size is no change and keeps 128 here; a real change of size clears
    // the cells, even those that would still fit.
    EXPECT_EQ(pattern.getInt(1, 0), 128);
    EXPECT_TRUE(pattern.resize(2, 4));
    EXPECT_EQ(pattern.getInt(1, 0), 0);
}

TEST(HalftonePattern, BayerMatrices)
{
    THalftonePattern pattern;
    pattern.setBayer4();
    // The 16 steps lie 16 apart: 0, 8, 2, 10 times 16 gives this row, and the largest step, 15,
    // gives the 240 in row 3.
    EXPECT_EQ(RowOf(pattern, 0), (std::vector<int32_t>{0, 128, 32, 160}));
    EXPECT_EQ(RowOf(pattern, 3), (std::vector<int32_t>{240, 112, 208, 80}));

    // Each larger matrix holds every step of its range exactly once.
    for (auto [size, factor] : std::vector<std::pair<int32_t, int32_t>>{{8, 4}, {16, 1}}) {
        size == 8 ? pattern.setBayer8() : pattern.setBayer16();
        ASSERT_EQ(pattern.width(), size);
        std::set<int32_t> values;
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                values.insert(pattern.getInt(x, y) / factor);
        // As many distinct values as cells, with size * size - 1 as the largest, means that no
        // step is missing or repeated.
        EXPECT_EQ(values.size(), static_cast<size_t>(size * size));
        EXPECT_EQ(*values.rbegin(), size * size - 1);
    }
    // B8 top-right block is 4 B4 + 2, bottom-left 4 B4 + 3, bottom-right 4 B4 + 1.
    pattern.setBayer8();
    EXPECT_EQ(RowOf(pattern, 0), (std::vector<int32_t>{0, 128, 32, 160, 8, 136, 40, 168}));
    // The 4 x 4 step at this corner is 0, so the blocks give 4 * 0 + 3 = 3 and 4 * 0 + 1 = 1, and
    // times 4 that is 12 and 4.
    EXPECT_EQ(pattern.getInt(0, 4), 12);
    EXPECT_EQ(pattern.getInt(4, 4), 4);
    EXPECT_EQ(pattern.patternType(), ptRepeating);
}

TEST(HalftonePattern, RandomMatricesAndInvert)
{
    THalftonePattern pattern;
    pattern.setRandom256();
    EXPECT_EQ(pattern.width(), 256);
    EXPECT_EQ(pattern.height(), 256);
    pattern.setRandom16();
    EXPECT_EQ(pattern.width(), 16);
    // The cell is random, so the test can check just its range and how invert changes it.
    const int32_t before = pattern.getInt(3, 5);
    EXPECT_GE(before, 0);
    EXPECT_LE(before, 255);
    pattern.invert();
    EXPECT_EQ(pattern.getInt(3, 5), 255 - before);
    // invert has to update the derived level along with the integer cell, or the two would
    // disagree.
    EXPECT_DOUBLE_EQ(pattern.getFloatLevel(3, 5), (255 - before) / 256.0);
}

TEST(HalftonePattern, ApplyClassifiesTwoLevelImages)
{
    struct Case
    {
        const char* name;
        int32_t width, height;
        std::vector<uint8_t> levels;
        TPatternOrientation orientation;
        std::vector<int32_t> expected; // row-major thresholds
    };
    // An image with two levels split into halves becomes a fixed pattern with a direction. Its
    // darker level maps to 0 and its lighter to 255, and the result is turned over if the top-left
    // would not be 0. That is why black over white and white over black give equal cells, and why
    // grays 100 over 40 first become 255 over 0.
    const std::vector<Case> cases = {
        {"black over white", 2, 4, {0, 0, 0, 0, 255, 255, 255, 255}, pdVertical, {0, 0, 0, 0, 255, 255, 255, 255}},
        {"white over black", 2, 4, {255, 255, 255, 255, 0, 0, 0, 0}, pdVertical, {0, 0, 0, 0, 255, 255, 255, 255}},
        {"left black", 4, 2, {0, 0, 255, 255, 0, 0, 255, 255}, pdHorizontal, {0, 0, 255, 255, 0, 0, 255, 255}},
        {"two grays", 2, 2, {100, 100, 40, 40}, pdVertical, {255, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        THalftonePattern pattern;
        ASSERT_TRUE(pattern.apply(*GrayFrame(c.width, c.height, c.levels))) << c.name;
        EXPECT_EQ(pattern.patternType(), ptFixed) << c.name;
        EXPECT_EQ(pattern.orientation(), c.orientation) << c.name;
        std::vector<int32_t> cells;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                cells.push_back(pattern.getInt(x, y));
        if (std::string(c.name) == "two grays")
            // Starts with 0 at the top-left after the inversion.
            EXPECT_EQ(cells, (std::vector<int32_t>{0, 0, 255, 255})) << c.name;
        else
            EXPECT_EQ(cells, c.expected) << c.name;
        // By the strict comparison a threshold of 0 would give 1 at full level, so this shows that
        // fixed patterns are weighed by a different rule.
        EXPECT_EQ(pattern.getWeight(0, 0, 1.0), 0) << c.name;
    }
}

TEST(HalftonePattern, ApplyKeepsThreeLevelsAsRepeating)
{
    THalftonePattern pattern;
    // A third level rules out the fixed type: the levels are kept as thresholds unchanged, and
    // there is no direction.
    ASSERT_TRUE(pattern.apply(*GrayFrame(3, 1, {0, 128, 255})));
    EXPECT_EQ(pattern.patternType(), ptRepeating);
    EXPECT_EQ(pattern.orientation(), pdVoid);
    EXPECT_EQ(RowOf(pattern, 0), (std::vector<int32_t>{0, 128, 255}));

    // Brightness comes through the frame's colour table: pure green is 182.
    TFrame colored;
    colored.resize(1, 1);
    TRGBTable8 table{};
    table[0] = TRGBTableEntry{0, 255, 0, 0};
    colored.setPalette(table, fpsOverrideBackup);
    // The same object is applied again, so the new image replaces the earlier 3 x 1 cells.
    ASSERT_TRUE(pattern.apply(colored));
    EXPECT_EQ(pattern.getInt(0, 0), 182);
}

TEST(HalftonePattern, AsImageAndDirectionSize)
{
    THalftonePattern pattern;
    pattern.setBayer4();
    // The image stores thresholds as pixel indexes under a gray table, so index 200 shows as gray
    // 200.
    const auto image = pattern.getAsImage();
    ASSERT_EQ(image->width(), 4);
    EXPECT_EQ(image->getPixel(1, 0), 128);
    EXPECT_EQ(image->getRgbTableEntry(200), (TRGBTableEntry{200, 200, 200, 0}));

    THalftonePattern horizontal;
    horizontal.apply(*GrayFrame(4, 2, {0, 0, 255, 255, 0, 0, 255, 255}));
    // A fixed pattern reports its length along its own direction whichever one is asked for: 4
    // here and 6 for the vertical one. A repeating pattern gives its height for pdHorizontal and
    // its width for pdVertical.
    EXPECT_EQ(horizontal.getDirectionSize(pdHorizontal), 4);
    EXPECT_EQ(horizontal.getDirectionSize(pdVertical), 4);
    THalftonePattern vertical;
    vertical.apply(*GrayFrame(2, 6, std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(vertical.getDirectionSize(pdHorizontal), 6);
    EXPECT_EQ(vertical.getDirectionSize(pdVertical), 6);
    THalftonePattern repeating;
    repeating.resize(3, 5);
    EXPECT_EQ(repeating.getDirectionSize(pdHorizontal), 5);
    EXPECT_EQ(repeating.getDirectionSize(pdVertical), 3);
}

TEST(HalftonePattern, AssignCopiesEverything)
{
    THalftonePattern source;
    source.apply(*GrayFrame(4, 2, {0, 0, 255, 255, 0, 0, 255, 255}));
    // Spread and offset get unusual values, so a field left out by assign would show up as a
    // difference.
    source.setSpread(0.3);
    source.setOffsetX(7);
    THalftonePattern copy;
    copy.assign(source);
    EXPECT_EQ(copy.patternType(), ptFixed);
    EXPECT_EQ(copy.orientation(), pdHorizontal);
    EXPECT_EQ(copy.spread(), 0.3);
    EXPECT_EQ(copy.offsetX(), 7);
    EXPECT_EQ(copy.getInt(1, 0), source.getInt(1, 0));
    EXPECT_EQ(copy.getFloatLevel(1, 0), source.getFloatLevel(1, 0));
}

// --- Managed patterns --------------------------------------------------------

namespace {

// Stands in for an image reader. Tests set its size and its error texts, and it records the last
// file name and the number of resets.
class FakeReader : public IPatternImageReader
{
public:
    void reset() override { ++resets; }
    void setFilename(const QString& fileName) override { name = fileName; }
    QString getFileInfo() override { return infoError; }
    int32_t getWidth() const override { return width; }
    int32_t getHeight() const override { return height; }
    QString loadImage(TFrame& colorFrame) override
    {
        // The upper half gets index 0 and the lower half index 1, which the table below makes
        // black and white: a two-level image that apply classifies as fixed and vertical. The
        // frame is filled even when an error is returned, so a failed load has pixels that must be
        // thrown away.
        for (int32_t y = 0; y < colorFrame.height(); ++y)
            for (int32_t x = 0; x < colorFrame.width(); ++x)
                colorFrame.setPixel(x, y, y < colorFrame.height() / 2 ? 0 : 1);
        TRGBTable8 table{};
        table[1] = TRGBTableEntry{255, 255, 255, 0};
        colorFrame.setPalette(table, fpsOverrideBackup);
        return loadError;
    }

    int32_t resets = 0;
    QString name;
    QString infoError;
    QString loadError;
    int32_t width = 2;
    int32_t height = 4;
};

class ManagedHalftonePattern : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The static lookup points into this fixture, so TearDown must clear it before the reader
        // is destroyed.
        TManagedHalftonePattern::setImageReaderLookup([this](const QString& fileName, QString& errorText) {
            ++lookups;
            if (fileName.endsWith(QStringLiteral("missing.png"))) {
                errorText = QStringLiteral("not found");
                // The cast gives both return statements the same type, which the lambda needs to
                // deduce its return type.
                return static_cast<IPatternImageReader*>(nullptr);
            }
            return static_cast<IPatternImageReader*>(&reader);
        });
    }
    void TearDown() override { TManagedHalftonePattern::setImageReaderLookup(nullptr); }

    FakeReader reader;
    int32_t lookups = 0;
};

} // namespace

TEST_F(ManagedHalftonePattern, LoadsOnFirstAccess)
{
    TManagedHalftonePattern managed;
    managed.setFileName(QStringLiteral("/patterns/edge.png"));
    // Setting the name does not load anything; the first call of pattern() does.
    EXPECT_FALSE(managed.patternLoaded());
    THalftonePattern& pattern = managed.pattern();
    EXPECT_TRUE(managed.patternLoaded());
    EXPECT_EQ(reader.resets, 1);
    EXPECT_EQ(reader.name, QStringLiteral("/patterns/edge.png"));
    ASSERT_FALSE(pattern.isEmpty());
    EXPECT_EQ(pattern.patternType(), ptFixed);
    EXPECT_EQ(pattern.orientation(), pdVertical);
    managed.pattern();
    // The second access is served from the loaded pattern, so the lookup is not asked again.
    EXPECT_EQ(lookups, 1);
}

TEST_F(ManagedHalftonePattern, FailedLoadsLeaveEmptyPatternAndAreNotRetried)
{
    struct Case
    {
        const char* name;
        QString file;
        QString infoError, loadError;
        int32_t width;
    };
    // Each case fails at a later stage than the one before: no reader, an error from the file
    // information, an error from loading, and a width too large for a pattern.
    const std::vector<Case> cases = {
        {"missing", QStringLiteral("missing.png"), {}, {}, 2},
        {"bad header", QStringLiteral("a.png"), QStringLiteral("bad header"), {}, 2},
        {"bad data", QStringLiteral("a.png"), {}, QStringLiteral("bad data"), 2},
        {"too wide", QStringLiteral("a.png"), {}, {}, 40000},
    };
    for (const Case& c : cases) {
        // The fixture's reader and counter are shared by all cases, so each one sets them anew.
        lookups = 0;
        reader.infoError = c.infoError;
        reader.loadError = c.loadError;
        reader.width = c.width;
        TManagedHalftonePattern managed;
        managed.setFileName(c.file);
        EXPECT_TRUE(managed.pattern().isEmpty()) << c.name;
        // Loaded means that the attempt was made, not that it worked. This is what keeps a broken
        // file from being read again on each access.
        EXPECT_TRUE(managed.patternLoaded()) << c.name;
        managed.pattern();
        EXPECT_EQ(lookups, 1) << c.name;
    }
}

TEST_F(ManagedHalftonePattern, NoFileNameMeansNoLoad)
{
    TManagedHalftonePattern managed;
    EXPECT_TRUE(managed.pattern().isEmpty());
    // Unlike a failed load, a missing file name does not count as an attempt, and the lookup is
    // not asked at all.
    EXPECT_FALSE(managed.patternLoaded());
    EXPECT_EQ(lookups, 0);
}

TEST(ManagedHalftonePatternScales, TextForm)
{
    TManagedHalftonePattern managed;
    EXPECT_EQ(managed.getScales(), QStringLiteral("16,48,80,112,144,176,208,240"));
    managed.setScales(QStringLiteral("10,abc,300"));
    // Text that is not a number becomes 0 and 300 becomes 32, while the items not given show their
    // defaults. Items after the eighth are dropped, as the next case shows.
    EXPECT_EQ(managed.getScales(), QStringLiteral("10,0,32,112,144,176,208,240"));
    managed.setScales(QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
    EXPECT_EQ(managed.getScales(), QStringLiteral("1,2,3,4,5,6,7,8"));
    managed.setScales(QStringLiteral("5 6"));
    // Commas alone separate items, so "5 6" is one item that is not a number and becomes 0.
    EXPECT_EQ(managed.levels[0], 0);
    managed.resetScales();
    EXPECT_EQ(managed.levels[7], 240);
}

TEST(ManagedHalftonePatternScales, AssignCopiesAllButIgnoresNull)
{
    TManagedHalftonePattern source;
    source.setTitle(QStringLiteral("Dots"));
    source.setFileName(QStringLiteral("dots.png"));
    source.setScales(QStringLiteral("1,2"));
    TManagedHalftonePattern copy;
    copy.assign(&source);
    // Follows a real assign, so a null that cleared the copy would be noticed in the checks below.
    copy.assign(nullptr);
    EXPECT_EQ(copy.title(), QStringLiteral("Dots"));
    EXPECT_EQ(copy.fileName(), QStringLiteral("dots.png"));
    EXPECT_EQ(copy.getScales(), source.getScales());
    // Copying an unloaded pattern must not trigger its load, although the file name is set.
    EXPECT_FALSE(copy.patternLoaded());
}

// --- Dithered nearest-colour search -----------------------------------------

TEST(HalftoneColorSearch, PicksSecondNearestWhereTheCellIsBelowTheDistance)
{
    TColorTable table;
    TRGBTable8 entries{};
    entries[0] = TRGBTableEntry{0, 0, 0, 0};
    entries[1] = TRGBTableEntry{255, 255, 255, 0};
    // Left at zero these entries would be black too, and the second nearest colour to a dark gray
    // would be another black instead of white.
    for (int32_t i = 2; i < 256; ++i)
        entries[static_cast<size_t>(i)] = TRGBTableEntry{255, 255, 255, 0};
    table.setPalette(entries);

    THalftonePattern pattern;
    pattern.resize(2, 1);
    pattern.setInt(0, 0, 0);   // level 0: any difference switches
    pattern.setInt(1, 0, 255); // level 0.996: black and white (distance 1) still switch
    // Without a pattern the nearest colour, black at index 0, is returned. With one, the distance
    // of 1 between black and white is above both thresholds, 0 and 255 / 256, so both cells switch
    // to white at index 1.
    EXPECT_EQ(THalftoneColorSearch::getNearestColorHalftone(table, 10, 10, 10, 0, 0, nullptr), 0);
    EXPECT_EQ(THalftoneColorSearch::getNearestColorHalftone(table, 10, 10, 10, 0, 0, &pattern), 1);
    EXPECT_EQ(THalftoneColorSearch::getNearestColorHalftone(table, 10, 10, 10, 1, 0, &pattern), 1);
    // Two identical colours (distance 0) never switch.
    EXPECT_EQ(THalftoneColorSearch::getNearestColorHalftone(table, 250, 250, 250, 0, 0, &pattern), 1);
    // An empty pattern does not dither.
    THalftonePattern empty;
    EXPECT_EQ(THalftoneColorSearch::getNearestColorHalftone(table, 10, 10, 10, 0, 0, &empty), 0);
    // HSB (0, 0, 100) is white.
    EXPECT_EQ(THalftoneColorSearch::getNearestColorHsbHalftone(table, 0, 0, 100, 0, 0, nullptr), 1);
}
