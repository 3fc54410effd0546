/*
 * Checks the packed bit mask from two sides: small cases with hand-worked results, and random
 * masks compared with a model that keeps one bool per value. MaskOf and MaskWith build masks
 * through setValue, and SetValuesOf and Matches read them back through getValue, so most
 * expectations don't depend on how the bits are stored. What those calls can't see, such as
 * padding bits at the end of a row, is checked through the hash. Several tests ask for the minimum
 * area both before and after a change, because the mask caches it.
 */
#include "base/boolean_map.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace {

// The plain model the packed mask is checked against: one bool per value.
struct TModel
{
    int32_t width;
    int32_t height;
    std::vector<bool> values;

    // The size is widened before multiplying so that large sizes don't overflow 32 bits.
    TModel(int32_t w, int32_t h) : width(w), height(h), values(static_cast<size_t>(w) * h, false) {}
    bool get(int32_t x, int32_t y) const
    {
        // The bounds are tested before the index is formed, as a column past the edge would
        // otherwise read the next row. Rows lie one after another: at width 10, (9, 2) is element
        // 29. Outside reads give false, as in the mask.
        return x >= 0 && y >= 0 && x < width && y < height && values[static_cast<size_t>(y) * width + x];
    }
    void put(int32_t x, int32_t y, bool value)
    {
        // Writes outside are dropped like the mask's own, which lets the combining test use
        // offsets that reach over the edges.
        if (x >= 0 && y >= 0 && x < width && y < height)
            values[static_cast<size_t>(y) * width + x] = value;
    }
};

// Only set values are written, so this relies on resize() without keeping contents to deliver a
// clear mask. EXPECT is used because ASSERT can't be used in a function that returns a value.
std::unique_ptr<TBooleanMap> MaskOf(const TModel& model)
{
    auto mask = std::make_unique<TBooleanMap>();
    EXPECT_TRUE(mask->resize(model.width, model.height, false));
    for (int32_t y = 0; y < model.height; ++y) {
        for (int32_t x = 0; x < model.width; ++x) {
            if (model.get(x, y))
                mask->setValue(x, y);
        }
    }
    return mask;
}

TModel RandomModel(std::mt19937& random, int32_t width, int32_t height, int percentSet)
{
    TModel model(width, height);
    // Draws 0 to 99, so `percentSet` of 40 accepts the forty numbers 0 to 39. One number is drawn
    // per value in row order; changing that order changes the masks that follow from a seed.
    std::uniform_int_distribution<int> percent(0, 99);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            model.put(x, y, percent(random) < percentSet);
    }
    return model;
}

::testing::AssertionResult Matches(const TBooleanMap& mask, const TModel& model)
{
    // The sizes come first: reads outside a mask are false, so a mask that is too small could
    // otherwise pass wherever the model is clear.
    if (mask.getWidth() != model.width || mask.getHeight() != model.height)
        return ::testing::AssertionFailure() << "size " << mask.getWidth() << " x " << mask.getHeight();
    for (int32_t y = 0; y < model.height; ++y) {
        for (int32_t x = 0; x < model.width; ++x) {
            if (mask.getValue(x, y) != model.get(x, y))
                return ::testing::AssertionFailure() << "value at (" << x << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Grows a rectangle by one 1 x 1 cell per set value. With nothing set it stays EmptyRectangle, the
// answer also expected from the mask.
TRectangle ModelMinArea(const TModel& model)
{
    TRectangle area = EmptyRectangle;
    for (int32_t y = 0; y < model.height; ++y) {
        for (int32_t x = 0; x < model.width; ++x) {
            if (model.get(x, y))
                area.include(TRectangle::fromValues(x, y, 1, 1));
        }
    }
    return area;
}

std::unique_ptr<TBooleanMap> MaskWith(int32_t width, int32_t height, std::initializer_list<TPoint> setValues)
{
    auto mask = std::make_unique<TBooleanMap>();
    EXPECT_TRUE(mask->resize(width, height, false));
    for (const TPoint& p : setValues)
        mask->setValue(p.x, p.y);
    return mask;
}

// Goes row by row, so expected lists must be sorted by y first and then by x; {0, 1} comes after
// {9, 0}.
std::vector<TPoint> SetValuesOf(const TBooleanMap& mask)
{
    std::vector<TPoint> points;
    for (int32_t y = 0; y < mask.getHeight(); ++y) {
        for (int32_t x = 0; x < mask.getWidth(); ++x) {
            if (mask.getValue(x, y))
                points.push_back({x, y});
        }
    }
    return points;
}

} // namespace

TEST(BooleanMap, NewMaskIsFourByFourAndClear)
{
    TBooleanMap mask;
    EXPECT_EQ(mask.getSize(), TRectangle::fromValues(0, 0, 4, 4));
    EXPECT_TRUE(mask.isEmpty());
    EXPECT_EQ(mask.getMinArea(), EmptyRectangle);
}

// Ten columns take two bytes per row, the last six bits being padding. Row 2 therefore starts at
// byte 4, and column 9 is the second bit of byte 5, with weight 128 >> 1 = 64.
TEST(BooleanMap, BitLayoutIsMostSignificantFirstWithPaddedRows)
{
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(10, 3, false));
    mask.setValue(9, 2);
    std::array<uint8_t, 2> bits{};
    mask.getAsBits(0, 2, 10, bits.data());
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 64) << "bit mask 64 of buffer byte 5";

    mask.setValue(0, 0);
    // Filled with a value the mask would not deliver here, so that bytes left unwritten stand out.
    std::vector<uint8_t> bytes(10, 0xEE);
    mask.getAsBytes(0, 0, 10, bytes.data());
    EXPECT_EQ(bytes[0], 128) << "a set value reads as its bit weight";
    mask.getAsBytes(0, 2, 10, bytes.data());
    EXPECT_EQ(bytes[9], 64);
    std::vector<uint32_t> words(10, 7);
    mask.getAsDoubleWords(0, 2, 10, words.data());
    EXPECT_EQ(words[9], 64u);
    EXPECT_EQ(words[8], 0u);
}

TEST(BooleanMap, OutsideReadsAreFalseAndWritesIgnored)
{
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(10, 2, false));
    // The hash also reveals stray writes into the padding, which getValue() can't show. Column 10
    // would be such a bit, as it shares its byte with columns 8 and 9.
    const uint32_t clearHash = mask.getHash();
    // One step beyond each of the four edges.
    for (const TPoint& p : {TPoint{-1, 0}, TPoint{10, 0}, TPoint{0, -1}, TPoint{0, 2}}) {
        mask.setValue(p.x, p.y);
        mask.invertValue(p.x, p.y);
        EXPECT_FALSE(mask.getValue(p.x, p.y));
    }
    mask.fill(-5, 1, 3, true);
    mask.fill(TRectangle::fromValues(20, 0, 5, 5), true);
    EXPECT_EQ(mask.getHash(), clearHash);
    EXPECT_TRUE(mask.isEmpty());
}

TEST(BooleanMap, RunsAreClippedAndStartAtTheBuffersFirstByte)
{
    auto mask = MaskWith(10, 2, {{0, 0}, {1, 0}, {9, 0}});
    std::vector<uint8_t> bytes(5, 0xEE);
    // Columns -3 to 1 are asked for and only 0 and 1 exist. Their values go to bytes 0 and 1, not
    // to bytes 3 and 4, so callers can't assume that a buffer position matches the requested
    // column.
    mask->getAsBytes(-3, 0, 5, bytes.data());
    EXPECT_NE(bytes[0], 0);
    EXPECT_NE(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0xEE) << "only the clipped run is written";

    bytes.assign(5, 0xEE);
    // Clipped at the right edge to columns 8 and 9; column 9 is the set one and lands in byte 1.
    mask->getAsBytes(8, 0, 5, bytes.data());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_NE(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0xEE);
    mask->getAsBytes(0, 5, 5, bytes.data()); // row outside: untouched
    EXPECT_EQ(bytes[2], 0xEE);

    const std::vector<uint8_t> pattern{1, 0, 3, 0};
    mask->setAsBytes(-2, 1, 4, pattern.data()); // columns 0 and 1 take bytes 0 and 1
    EXPECT_TRUE(mask->getValue(0, 1));
    EXPECT_FALSE(mask->getValue(1, 1));

    // Rows -1 to 1 of column 4, clipped to rows 0 and 1, with the same rule for the buffer.
    mask->setAsBytesVertical(4, -1, 3, pattern.data());
    EXPECT_TRUE(mask->getValue(4, 0));
    EXPECT_FALSE(mask->getValue(4, 1));
    std::vector<uint8_t> column(2, 0xEE);
    mask->getAsBytesVertical(4, 0, 2, column.data());
    EXPECT_NE(column[0], 0);
    EXPECT_EQ(column[1], 0);
}

TEST(BooleanMap, ByteRunLogic)
{
    auto mask = MaskWith(6, 1, {{0, 0}, {1, 0}, {2, 0}});
    // Any non-zero byte counts as set, whatever its value: here columns 1 and 3. The AND keeps
    // column 1 of the set columns 0 to 2, and the OR then adds column 3.
    const std::vector<uint8_t> bytes{0, 5, 0, 9, 0, 0};
    mask->logicAnd(0, 0, 6, bytes.data());
    EXPECT_EQ(SetValuesOf(*mask), (std::vector<TPoint>{{1, 0}}));
    mask->logicOr(0, 0, 6, bytes.data());
    EXPECT_EQ(SetValuesOf(*mask), (std::vector<TPoint>{{1, 0}, {3, 0}}));
}

TEST(BooleanMap, PackedBitsKeepValuesBeyondTheRun)
{
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(20, 1, false));
    mask.fill();
    const std::array<uint8_t, 2> zeros{0, 0};
    // Columns 13 to 15 share the byte with the five written ones and must keep their values.
    mask.setAsBits(8, 0, 5, zeros.data()); // columns 8..12
    for (int32_t x = 0; x < 20; ++x)
        EXPECT_EQ(mask.getValue(x, 0), x < 8 || x > 12) << x;
    mask.setAsBits(3, 0, 5, zeros.data()); // not a multiple of 8: ignored
    EXPECT_TRUE(mask.getValue(3, 0));

    // Writing a whole last byte leaves the row padding clear.
    TBooleanMap reference;
    ASSERT_TRUE(reference.resize(20, 1, false));
    reference.fill();
    mask.fill();
    const std::array<uint8_t, 1> ones{0xFF};
    // Writes columns 16 to 23 of a mask 20 wide, so four of the eight ones fall on padding. Reads
    // beyond the width are false anyway, which is why the hash is compared.
    mask.setAsBits(16, 0, 8, ones.data());
    EXPECT_EQ(mask.getHash(), reference.getHash());
}

// The same values are reached by filling, drawing, inverting and shrinking. Each way must leave
// the padding bits alike, or equal masks would get different hashes.
TEST(BooleanMap, EqualValuesGiveEqualHashesWhateverTheHistory)
{
    // Width 13 leaves three padding bits per row.
    TBooleanMap filled;
    ASSERT_TRUE(filled.resize(13, 5, false));
    filled.fill();
    TBooleanMap drawn;
    ASSERT_TRUE(drawn.resize(13, 5, false));
    drawn.fill(drawn.getSize(), true);
    TBooleanMap inverted;
    ASSERT_TRUE(inverted.resize(13, 5, false));
    inverted.invert();
    EXPECT_TRUE(filled.equalsOther(drawn));
    EXPECT_EQ(filled.getHash(), drawn.getHash());
    EXPECT_EQ(filled.getHash(), inverted.getHash());

    filled.invert();
    TBooleanMap empty;
    ASSERT_TRUE(empty.resize(13, 5, false));
    EXPECT_EQ(filled.getHash(), empty.getHash());

    TBooleanMap shrunk;
    // Widths 16 and 13 both take two bytes per row, so the bytes could stay in place, but columns
    // 13 to 15 turn into padding and their set bits have to be cleared.
    ASSERT_TRUE(shrunk.resize(16, 5, false));
    shrunk.fill();
    ASSERT_TRUE(shrunk.resize(13, 5, true));
    EXPECT_EQ(shrunk.getHash(), drawn.getHash());
}

TEST(BooleanMap, ResizeKeepsContentsAtTheTopLeftWhenAsked)
{
    auto mask = MaskWith(10, 10, {{1, 1}, {9, 9}, {3, 2}});
    // (9, 9) falls outside 5 x 3 and is lost for good: enlarging the mask again does not bring it
    // back. The bytes per row drop from two to one, so the rows have to move as well.
    ASSERT_TRUE(mask->resize(5, 3, true));
    EXPECT_EQ(SetValuesOf(*mask), (std::vector<TPoint>{{1, 1}, {3, 2}}));
    ASSERT_TRUE(mask->resize(12, 12, true));
    EXPECT_EQ(SetValuesOf(*mask), (std::vector<TPoint>{{1, 1}, {3, 2}}));
    ASSERT_TRUE(mask->resize(7, 7, false));
    EXPECT_TRUE(mask->isEmpty());
}

TEST(BooleanMap, FailedResizeLeavesAnEmptyUsableMask)
{
    auto mask = MaskWith(8, 8, {{1, 1}});
    const int32_t huge = std::numeric_limits<int32_t>::max();
    // The width 2147483640 is a multiple of 8 and so passes the rounding. It is the total,
    // 268435455 bytes for each of 2147483647 rows, that can't be had.
    EXPECT_FALSE(mask->resize(huge - 7, huge, true));
    // A failed resize does not keep the old mask: size and contents are gone, and the calls below
    // must cope with zero rows.
    EXPECT_EQ(mask->getSize(), TRectangle::fromValues(0, 0, 0, 0));
    EXPECT_FALSE(mask->getValue(0, 0));
    mask->setValue(0, 0);
    mask->fill();
    mask->invert();
    EXPECT_TRUE(mask->isEmpty());
    EXPECT_EQ(mask->createCopy()->getWidth(), 0);

    auto other = MaskWith(3, 3, {{2, 2}});
    // Rounded up to a multiple of 8 this width would be 2147483648, one more than int32_t holds.
    EXPECT_FALSE(other->resize(huge, 1, false)) << "the padded row width must stay 32-bit";
    EXPECT_EQ(other->getWidth(), 0);
    // A mask emptied by a failure can be filled again.
    EXPECT_TRUE(other->assign(*MaskWith(3, 3, {{2, 2}})));
    EXPECT_TRUE(other->getValue(2, 2));
}

TEST(BooleanMap, MinimumAreaAndShapeQueries)
{
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(10, 10, false));
    mask.setValue(2, 1);
    mask.setValue(5, 3);
    // Columns 2 to 5 and rows 1 to 3, hence 4 x 3. Only two of those twelve values are set, so the
    // mask is no rectangle yet.
    EXPECT_EQ(mask.getMinArea(), TRectangle::fromValues(2, 1, 4, 3));
    EXPECT_FALSE(mask.isRectangle());
    mask.fill(TRectangle::fromValues(2, 1, 4, 3), true);
    EXPECT_TRUE(mask.isRectangle());
    // With an area given, the result is relative to that area's corner: the set block at (2, 1) is
    // reported at (1, 0) because the area starts at (1, 1).
    EXPECT_EQ(mask.getMinArea(TRectangle::fromValues(1, 1, 5, 5)), TRectangle::fromValues(1, 0, 4, 3));
    EXPECT_EQ(mask.getMinArea(TRectangle::fromValues(6, 0, 4, 4)), EmptyRectangle);

    EXPECT_TRUE(mask.isSet(TRectangle::fromValues(2, 1, 4, 3)));
    // One column wider reaches column 6, which is clear.
    EXPECT_FALSE(mask.isSet(TRectangle::fromValues(2, 1, 5, 3)));
    // An empty area counts as set, as it holds no clear value.
    EXPECT_TRUE(mask.isSet(EmptyRectangle));
    EXPECT_TRUE(mask.isMixed(TRectangle::fromValues(0, 0, 3, 3)));
    EXPECT_FALSE(mask.isMixed(TRectangle::fromValues(3, 2, 2, 2)));
    // An area wholly outside has nothing to mix, so the answer is false and no error.
    EXPECT_FALSE(mask.isMixed(TRectangle::fromValues(50, 50, 2, 2)));
    EXPECT_TRUE(mask.isEmpty(TRectangle::fromValues(6, 0, 4, 10)));
    EXPECT_FALSE(mask.isEmpty(TRectangle::fromValues(5, 3, 1, 1)));

    // The value lies inside the block, so the surrounding rectangle stays the same and only the
    // number of set values changes. A check that compared the outlines alone would miss it.
    mask.clearValue(3, 2);
    EXPECT_FALSE(mask.isRectangle()) << "the cached area is refreshed after a change";
    mask.clear();
    EXPECT_TRUE(mask.isEmpty());
    EXPECT_EQ(mask.getMinArea(), EmptyRectangle);
}

TEST(BooleanMap, FullMaskIsOneRectangle)
{
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(10, 100, false));
    mask.fill();
    EXPECT_TRUE(mask.isRectangle());
    EXPECT_TRUE(mask.isSet());
    EXPECT_FALSE(mask.isMixed(mask.getSize()));
    EXPECT_EQ(mask.getMinArea(), mask.getSize());
}

TEST(BooleanMap, RowsWiderThanTheFrameLimitStillWork)
{
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(40000, 2, false));
    mask.setValue(39999, 1);
    mask.setValue(32000, 0);
    // Columns 32000 to 39999 make the width of 8000. The flip maps x to 39999 - x, so 32000
    // becomes 7999 and 39999 becomes 0.
    EXPECT_EQ(mask.getMinArea(), TRectangle::fromValues(32000, 0, 8000, 2));
    mask.flip(fmHorizontal);
    EXPECT_EQ(SetValuesOf(mask), (std::vector<TPoint>{{7999, 0}, {0, 1}}));
}

TEST(BooleanMap, ClearOfASmallCachedAreaClearsEverything)
{
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(40, 40, false));
    mask.fill(TRectangle::fromValues(3, 4, 5, 6), true);
    // Asking for the area here is part of the test: it makes the mask remember a small rectangle
    // before clear() runs.
    EXPECT_EQ(mask.getMinArea(), TRectangle::fromValues(3, 4, 5, 6));
    mask.clear();
    EXPECT_TRUE(SetValuesOf(mask).empty());
    mask.setValue(39, 39);
    // The remembered rectangle must be gone, or the result would still reach back to (3, 4).
    EXPECT_EQ(mask.getMinArea(), TRectangle::fromValues(39, 39, 1, 1));
}

TEST(BooleanMap, LimitClearsEverythingOutsideTheArea)
{
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(10, 10, false));
    mask.fill();
    mask.limit(TRectangle::fromValues(2, 2, 3, 3));
    EXPECT_EQ(SetValuesOf(mask).size(), 9u);
    EXPECT_EQ(mask.getMinArea(), TRectangle::fromValues(2, 2, 3, 3));
    // Spans columns and rows -5 to 2, so only (2, 2) is left of the block that starts there.
    mask.limit(TRectangle::fromValues(-5, -5, 8, 8));
    EXPECT_EQ(mask.getMinArea(), TRectangle::fromValues(2, 2, 1, 1));
}

// Applies each operation to the mask and, value by value, to the model, then compares both. The
// fixed seed repeats the same rounds on each run, and the offsets from -12 to 20 push the source
// partly or wholly over the edges.
TEST(BooleanMap, CombiningMatchesThePlainModel)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int32_t> offset(-12, 20);
    for (int round = 0; round < 60; ++round) {
        TModel target = RandomModel(random, 1 + round % 23, 1 + round % 7 * 3, 40);
        const TModel source = RandomModel(random, 1 + round % 11, 1 + round % 5 * 2, 50);
        auto mask = MaskOf(target);
        auto other = MaskOf(source);
        const int32_t x = offset(random);
        const int32_t y = offset(random);
        // The inset can use up a narrow source: in round 44 it is one column wide and the inset is
        // 2, giving a width of -1. The model's loops then do nothing, and the mask has to stay
        // unchanged too.
        const TRectangle area = TRectangle::fromValues(round % 3, round % 2, source.width - round % 3,
                                                       source.height - round % 2);
        const int operation = round % 4;
        switch (operation) {
        case 0:
            mask->setValues(x, y, *other, area);
            break;
        case 1:
            mask->logicOr(x, y, *other, area);
            break;
        case 2:
            mask->subtract(x, y, *other, area);
            break;
        case 3:
            mask->logicAnd(x, y, *other);
            break;
        }
        // This form of logicAnd takes no area and uses the whole source. Values of the target that
        // the source does not reach keep their state.
        const TRectangle used = operation == 3 ? other->getSize() : area;
        for (int32_t r = 0; r < used.height; ++r) {
            for (int32_t c = 0; c < used.width; ++c) {
                // The area's own corner lands on (x, y); its left and top choose what is read and
                // don't shift where it is written.
                const bool value = source.get(used.left + c, used.top + r);
                const int32_t tx = x + c;
                const int32_t ty = y + r;
                const bool old = target.get(tx, ty);
                const bool combined = operation == 0 ? value
                                      : operation == 1 ? old || value
                                      : operation == 2 ? old && !value
                                                       : old && value;
                target.put(tx, ty, combined);
            }
        }
        // An ASSERT, since a wrong round would only be followed by more of the same; the message
        // names the round and operation to look at.
        ASSERT_TRUE(Matches(*mask, target)) << "round " << round << " operation " << operation;
        EXPECT_EQ(mask->getMinArea(), ModelMinArea(target)) << "round " << round;
        EXPECT_TRUE(Matches(*other, source)) << "the other mask is unchanged";
    }
}

TEST(BooleanMap, CombiningEdgeCases)
{
    auto a = MaskWith(5, 5, {{0, 0}, {4, 4}});
    auto b = MaskWith(5, 5, {{0, 0}, {2, 3}});
    TBooleanMap viaAdd;
    ASSERT_TRUE(viaAdd.assign(*a));
    viaAdd.add(1, 1, *b);
    TBooleanMap viaOr;
    ASSERT_TRUE(viaOr.assign(*a));
    viaOr.logicOr(1, 1, *b);
    EXPECT_TRUE(viaAdd.equalsOther(viaOr));

    // Source and target are the same mask here, so the values are changed while they are being
    // read.
    a->subtract(0, 0, *a);
    EXPECT_TRUE(a->isEmpty());

    // logicAnd at (-2, -2) uses the other's (2, 2) for this mask's (0, 0).
    TBooleanMap full;
    ASSERT_TRUE(full.resize(3, 3, false));
    full.fill();
    // The 4 x 4 source reaches only columns and rows 0 to 1 of this mask. Of those four values (0,
    // 0) and (1, 1) stay and two are cleared; the five values out of reach are kept, which makes
    // seven.
    full.logicAnd(-2, -2, *MaskWith(4, 4, {{2, 2}, {3, 3}}));
    EXPECT_EQ(SetValuesOf(full), (std::vector<TPoint>{{0, 0}, {2, 0}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));

    // Copying a mask onto itself shifted reads the values as they were.
    auto shifted = MaskWith(4, 4, {{0, 0}, {0, 1}});
    // Copying downwards row by row in place would read rows already overwritten and carry the set
    // value on to (0, 3).
    shifted->setValues(0, 1, *shifted);
    EXPECT_EQ(SetValuesOf(*shifted), (std::vector<TPoint>{{0, 0}, {0, 1}, {0, 2}}));
}

TEST(BooleanMap, RectangleLogicUsesTheSameCoordinates)
{
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(6, 6, false));
    mask.fill();
    auto small = MaskWith(3, 3, {{1, 1}});
    mask.logicAnd(TRectangle::fromValues(0, 0, 4, 4), *small); // (3, x) lies outside small: cleared
    // The area's 16 values are cleared except (1, 1), but columns and rows 4 and 5 lie outside it
    // and stay set, so the outline is still the whole mask. Unlike the form with an offset, this
    // one clears where the other mask has no values.
    EXPECT_EQ(mask.getMinArea(), TRectangle::fromValues(0, 0, 6, 6));
    EXPECT_FALSE(mask.getValue(0, 0));
    EXPECT_TRUE(mask.getValue(1, 1));
    EXPECT_FALSE(mask.getValue(3, 3));
    EXPECT_TRUE(mask.getValue(4, 4));

    TBooleanMap empty;
    ASSERT_TRUE(empty.resize(6, 6, false));
    // The rectangle runs over the edges of both masks. (1, 1) is read from (1, 1) of the small
    // mask, not from its (0, 0), although the rectangle starts there.
    empty.logicOr(TRectangle::fromValues(1, 1, 10, 10), *small);
    EXPECT_EQ(SetValuesOf(empty), (std::vector<TPoint>{{1, 1}}));
}

TEST(BooleanMap, Comparisons)
{
    auto mask = MaskWith(9, 4, {{8, 3}, {2, 0}});
    EXPECT_FALSE(mask->equalsOther(*MaskWith(9, 5, {})));
    EXPECT_TRUE(mask->equalsOther(*mask->createCopy()));
    auto differing = MaskWith(9, 4, {{8, 3}, {2, 0}, {5, 2}});
    EXPECT_FALSE(mask->equalsOther(*differing));
    // The 2 x 2 mask covers columns 7 to 8 and rows 2 to 3, so its (1, 1) meets the set value at
    // (8, 3).
    EXPECT_TRUE(mask->equalsOther(7, 2, *MaskWith(2, 2, {{1, 1}})));
    // The set value would match (8, 3), but column 9 does not exist, and a mask that sticks out is
    // never equal.
    EXPECT_FALSE(mask->equalsOther(8, 2, *MaskWith(2, 2, {{0, 1}}))) << "not inside the mask";
    EXPECT_FALSE(mask->equalsOther(-1, 0, *MaskWith(1, 1, {})));

    EXPECT_EQ(mask->getMinDifference(*mask->createCopy(), mask->getSize()), EmptyRectangle);
    // Different sizes also give EmptyRectangle, even though the value at (2, 0) differs. An empty
    // result alone is therefore no proof of equality.
    EXPECT_EQ(mask->getMinDifference(*MaskWith(3, 3, {}), mask->getSize()), EmptyRectangle);
    differing->setValue(1, 1);
    EXPECT_EQ(mask->getMinDifference(*differing, mask->getSize()), TRectangle::fromValues(1, 1, 5, 2));
    // The area leaves out (1, 1). The result is in mask coordinates, not relative to the area as
    // with getMinArea().
    EXPECT_EQ(mask->getMinDifference(*differing, TRectangle::fromValues(3, 0, 6, 4)), TRectangle::fromValues(5, 2, 1, 1));
}

TEST(BooleanMap, CopiesAndCrop)
{
    auto mask = MaskWith(10, 6, {{3, 2}, {4, 3}, {9, 5}});
    auto part = mask->createCopy(TRectangle::fromValues(3, 2, 2, 2));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->getSize(), TRectangle::fromValues(0, 0, 2, 2));
    EXPECT_EQ(SetValuesOf(*part), (std::vector<TPoint>{{0, 0}, {1, 1}}));

    // The new origin is (4, 3), so that value moves to (0, 0), (9, 5) moves to (5, 2), and (3, 2)
    // drops out.
    ASSERT_TRUE(mask->crop(TRectangle::fromValues(4, 3, 6, 3)));
    EXPECT_EQ(mask->getSize(), TRectangle::fromValues(0, 0, 6, 3));
    EXPECT_EQ(SetValuesOf(*mask), (std::vector<TPoint>{{0, 0}, {5, 2}}));
}

TEST(BooleanMap, ScaledCopyIsNearestNeighbour)
{
    auto mask = MaskWith(4, 4, {{1, 1}});
    auto larger = mask->createScaledCopy(8, 8);
    ASSERT_TRUE(larger);
    // Doubling turns each value into a 2 x 2 block: columns 2 and 3 both read column 1.
    EXPECT_EQ(SetValuesOf(*larger), (std::vector<TPoint>{{2, 2}, {3, 2}, {2, 3}, {3, 3}}));
    auto smaller = MaskWith(4, 4, {{2, 0}})->createScaledCopy(2, 1);
    // When halving, column 1 reads column 2 of the original.
    EXPECT_EQ(SetValuesOf(*smaller), (std::vector<TPoint>{{1, 0}}));
    // A zero side gives an empty mask, not a null pointer.
    EXPECT_EQ(mask->createScaledCopy(0, 5)->getWidth(), 0);
}

TEST(BooleanMap, FlipAndRotateMoveValuesAsDescribed)
{
    auto mask = MaskWith(3, 2, {{2, 0}});
    // A quarter turn swaps width and height. The top-right corner ends at the top left, so rm90
    // turns counter-clockwise.
    mask->rotate(rm90);
    EXPECT_EQ(mask->getSize(), TRectangle::fromValues(0, 0, 2, 3));
    EXPECT_EQ(SetValuesOf(*mask), (std::vector<TPoint>{{0, 0}}));
    mask->rotate(rm270);
    EXPECT_EQ(mask->getSize(), TRectangle::fromValues(0, 0, 3, 2));
    EXPECT_EQ(SetValuesOf(*mask), (std::vector<TPoint>{{2, 0}}));
    mask->rotate(rm180);
    EXPECT_EQ(SetValuesOf(*mask), (std::vector<TPoint>{{0, 1}}));

    auto flipped = MaskWith(11, 3, {{0, 0}, {3, 2}});
    flipped->flip(fmHorizontal);
    // At width 11, x becomes 10 - x: 0 goes to 10 and 3 to 7. The five padding bits must not take
    // part, or the values would be shifted.
    EXPECT_EQ(SetValuesOf(*flipped), (std::vector<TPoint>{{10, 0}, {7, 2}}));
    flipped->flip(fmVertical);
    EXPECT_EQ(SetValuesOf(*flipped), (std::vector<TPoint>{{7, 0}, {10, 2}}));
}

TEST(BooleanMap, RotationsRoundTrip)
{
    std::mt19937 random(99);
    // The widths include a whole byte (8) and ones that leave a last byte partly used (1, 3, 13,
    // 33).
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{13, 5}, std::pair{8, 17},
                                        std::pair{33, 9}}) {
        const auto original = MaskOf(RandomModel(random, width, height, 45));
        const uint32_t hash = original->createCopy()->getHash();
        // Each journey adds up to a full turn, so mask and hash must come back unchanged.
        const std::vector<std::vector<TRotationMode>> journeys{
            {rm90, rm270}, {rm270, rm90}, {rm180, rm180}, {rm90, rm90, rm90, rm90}, {rm90, rm90, rm180}};
        for (const auto& journey : journeys) {
            auto mask = original->createCopy();
            for (const TRotationMode step : journey)
                mask->rotate(step);
            EXPECT_TRUE(mask->equalsOther(*original)) << width << " x " << height;
            EXPECT_EQ(mask->getHash(), hash) << width << " x " << height;
        }
        auto twice = original->createCopy();
        twice->rotate(rm90);
        twice->rotate(rm90);
        auto half = original->createCopy();
        half->rotate(rm180);
        EXPECT_TRUE(twice->equalsOther(*half));
    }
}

TEST(BooleanMap, EnlargeAddsThePlusShapedNeighbours)
{
    auto mask = MaskWith(10, 10, {{5, 5}});
    // The neighbours have to be found from the values before the call; counting freshly set ones
    // as well would spread the shape further in the same pass.
    mask->enlarge();
    EXPECT_EQ(SetValuesOf(*mask), (std::vector<TPoint>{{5, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6}}));

    auto corner = MaskWith(3, 3, {{0, 0}, {2, 2}});
    corner->enlarge();
    // Neighbours beyond the edge are dropped, and the centre stays clear because it touches both
    // set corners only diagonally.
    EXPECT_EQ(SetValuesOf(*corner), (std::vector<TPoint>{{0, 0}, {1, 0}, {0, 1}, {2, 1}, {1, 2}, {2, 2}}));
}

TEST(BooleanMap, AssignCopiesSizeAndValues)
{
    // Seventeen columns need a third byte per row, and (16, 2) is the first bit in it, in the last
    // row. A copy that missed the partly used byte or the last row would lose it.
    auto source = MaskWith(17, 3, {{16, 2}});
    TBooleanMap target;
    ASSERT_TRUE(target.assign(*source));
    EXPECT_TRUE(target.equalsOther(*source));
    EXPECT_EQ(target.getHash(), source->getHash());
    // The chosen pointer itself comes back, not a copy, so the result belongs to whoever owned it
    // before.
    EXPECT_EQ(IfThenBooleanMap(true, source.get(), &target), source.get());
    EXPECT_EQ(IfThenBooleanMap(false, source.get(), &target), &target);
}
