/*
 * Drives the operations that treat a frame's colour and alpha planes as one picture: adding and
 * dropping alpha, finding or replacing transparent colours, building masks, copying, combining and
 * viewing frames as 32-bit bitmaps. A test builds small planes with makePlanes, sets pixels
 * through colorsOf and alphaOf, runs the operation on a TFramePlanesCompositing that refers to
 * those planes, and reads the changed planes back. Colour pixels are table indexes, so the tables
 * are laid out to give each nearest-colour search one expected answer. Frames are numbered from 1,
 * and new pixels are 0, so a fresh alpha plane is fully transparent until a test fills it.
 */
#include "model/image/frame_planes_compositing.h"

#include "model/color/gray_ramp.h"
#include "model/image/indexed_bitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr TRGBTableEntry White{255, 255, 255, 0};
constexpr TRGBTableEntry Black{0, 0, 0, 0};
constexpr TRGBTableEntry Red{255, 0, 0, 0};
constexpr TRGBTableEntry Blue{0, 0, 255, 0};
// The blend expected for red at alpha 128 over opaque blue. Having it as an exact table entry lets
// the combine test name a single index, 3, as the result.
constexpr TRGBTableEntry Purple{127, 0, 127, 0};
// Filler for the entries a test doesn't list. It differs from the other colours here, so a
// nearest-colour search that lands on a filler index shows up as a wrong result.
constexpr TRGBTableEntry Green{0, 255, 0, 0};

const TPlaneTypeSet ColorOnly{fctIndexedColor};
const TPlaneTypeSet ColorAndAlpha{fctIndexedColor, fctAlpha};

// Every entry green, then the given entries from index 0 on.
TRGBTable8 tableOf(std::initializer_list<TRGBTableEntry> entries)
{
    TRGBTable8 table{};
    table.fill(Green);
    // The index isn't checked, so the list must not hold more entries than the table's 256.
    int32_t i = 0;
    for (const TRGBTableEntry& entry : entries)
        table[i++] = entry;
    return table;
}

// Returns planes whose colour frames all have the given table, and whose alpha frames, if wanted,
// have a gray ramp of alphaBitDepth bits. Pixels are left at 0: colour index 0 and alpha 0. Tests
// that need opaque pixels must fill the alpha plane themselves.
std::unique_ptr<TFramePlanes> makePlanes(int32_t width, int32_t height, int32_t frames, bool withAlpha,
                                         const TRGBTable8& table, int32_t alphaBitDepth = 8)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    // EXPECT and not ASSERT, because the fatal form returns without a value and can't be used in a
    // function that returns one.
    EXPECT_TRUE(planes->setDimensions(withAlpha ? ColorAndAlpha : ColorOnly, width, height, frames));
    for (int32_t i = 1; i <= frames; ++i) {
        // fpsOverrideBackup sets the backup table along with the current one, so both start equal
        // and a test can tell whether an operation updated each of them.
        planes->getFrame(fctIndexedColor, i)->setPalette(table, fpsOverrideBackup);
        if (withAlpha)
            planes->getFrame(fctAlpha, i)->setGrayPalette(alphaBitDepth);
    }
    return planes;
}

// getFrame gives null for a plane type or frame number that doesn't exist, and the result is
// dereferenced here, so the plane and the frame must exist.
TFrame& colorsOf(TFramePlanes& planes, int32_t frame = 1)
{
    return *planes.getFrame(fctIndexedColor, frame);
}

// Needs an alpha plane: use it on planes made with withAlpha, or after addAlphaLayerSmart has
// created one.
TFrame& alphaOf(TFramePlanes& planes, int32_t frame = 1)
{
    return *planes.getFrame(fctAlpha, frame);
}

// The call gets a ramp depth of 4 bits and transparent index 5. Pixels of index 5 must get alpha 0
// and the others 255, and entry 5 itself must turn white.
TEST(FramePlanesAlphaPlaneTest, AddAlphaLayerSmartDerivesAlphaFromTheTransparentIndex)
{
    auto planes = makePlanes(3, 2, 2, false, tableOf({Black, Red}));
    for (int32_t f = 1; f <= 2; ++f) {
        colorsOf(*planes, f).fill(7);
        // The transparent pixel is at (1, 1) in frame 1 and at (2, 1) in frame 2, so alpha derived
        // from the wrong frame would be noticed.
        colorsOf(*planes, f).setPixel(f, 1, 5);
    }
    TFramePlanesCompositing compositing(*planes);
    ASSERT_TRUE(compositing.addAlphaLayerSmart(4, 5));
    ASSERT_TRUE(planes->contains(fctAlpha));
    for (int32_t f = 1; f <= 2; ++f) {
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(alphaOf(*planes, f).getPixel(x, y), (x == f && y == 1) ? 0 : 255);
        // Entry 5 was filler green before the call. The backup must change too, or restoring it
        // would bring the old colour back.
        EXPECT_EQ((*colorsOf(*planes, f).getRgbTablePtr())[5], White);
        EXPECT_EQ((*colorsOf(*planes, f).getBackupRgbTablePtr())[5], White);
        EXPECT_EQ((*colorsOf(*planes, f).getRgbTablePtr())[1], Red);
        // The alpha pixels are 0 and 255 whatever the depth; the 4-bit depth shows only in the
        // ramp, current and backup.
        EXPECT_EQ(*alphaOf(*planes, f).getRgbTablePtr(), CreateGrayRampTable(4));
        EXPECT_EQ(*alphaOf(*planes, f).getBackupRgbTablePtr(), CreateGrayRampTable(4));
    }
}

// Once alpha is gone a pixel can only be transparent through its index. Alpha 0 therefore becomes
// index 3, while a half covered pixel (128) keeps its colour 9 just like an opaque one.
TEST(FramePlanesAlphaPlaneTest, RemoveAlphaLayerTurnsOnlyZeroAlphaIntoTheColour)
{
    auto planes = makePlanes(3, 1, 1, true, tableOf({}));
    colorsOf(*planes).fill(9);
    alphaOf(*planes).setPixel(0, 0, 0);
    alphaOf(*planes).setPixel(1, 0, 128);
    alphaOf(*planes).setPixel(2, 0, 255);
    TFramePlanesCompositing(*planes).removeAlphaLayer(3);
    EXPECT_FALSE(planes->contains(fctAlpha));
    EXPECT_EQ(planes->getPlane(fctAlpha), nullptr);
    EXPECT_EQ(colorsOf(*planes).getPixel(0, 0), 3);
    EXPECT_EQ(colorsOf(*planes).getPixel(1, 0), 9);
    EXPECT_EQ(colorsOf(*planes).getPixel(2, 0), 9);
}

// Changing the depth replaces the ramps of every alpha frame but not the pixels: index 77 stays
// 77, though the level it shows can change with the new ramp.
TEST(FramePlanesAlphaPlaneTest, SetAlphaBitDepthKeepsIndexes)
{
    auto planes = makePlanes(2, 1, 2, true, tableOf({}));
    alphaOf(*planes, 2).setPixel(1, 0, 77);
    TFramePlanesCompositing(*planes).setAlphaBitDepth(2);
    for (int32_t f = 1; f <= 2; ++f) {
        EXPECT_EQ(*alphaOf(*planes, f).getRgbTablePtr(), CreateGrayRampTable(2));
        EXPECT_EQ(*alphaOf(*planes, f).getBackupRgbTablePtr(), CreateGrayRampTable(2));
    }
    EXPECT_EQ(alphaOf(*planes, 2).getPixel(1, 0), 77);

    // Without an alpha plane the call must do nothing; in particular it must not put the gray ramp
    // into the colour table.
    auto withoutAlpha = makePlanes(2, 1, 1, false, tableOf({Red}));
    TFramePlanesCompositing(*withoutAlpha).setAlphaBitDepth(2);
    EXPECT_EQ((*colorsOf(*withoutAlpha).getRgbTablePtr())[0], Red);
}

// Returns the colour index under the first pixel with alpha 0, or -1 if there is none. Which pixel
// counts as first matters when several colours lie under transparent pixels, so the order is fixed
// here.
TEST(FramePlanesTransparencyTest, FindTransparentColorByZeroAlphaSearchesFramesRowsAndColumnsInOrder)
{
    auto planes = makePlanes(4, 3, 2, true, tableOf({}));
    TFramePlanesCompositing compositing(*planes);
    alphaOf(*planes, 1).fill(255);
    alphaOf(*planes, 2).fill(255);
    EXPECT_EQ(compositing.findTransparentColorByZeroAlpha(), -1);

    // In frame 2, (3, 0) must win over (0, 1): rows are searched from the top before columns, so
    // 44 is found ahead of 45.
    colorsOf(*planes, 2).setPixel(3, 0, 44);
    alphaOf(*planes, 2).setPixel(3, 0, 0);
    colorsOf(*planes, 2).setPixel(0, 1, 45);
    alphaOf(*planes, 2).setPixel(0, 1, 0);
    EXPECT_EQ(compositing.findTransparentColorByZeroAlpha(), 44);
    // This pixel comes last within frame 1, yet it wins over those of frame 2, because all of
    // frame 1 is searched first.
    colorsOf(*planes, 1).setPixel(2, 2, 46);
    alphaOf(*planes, 1).setPixel(2, 2, 0);
    EXPECT_EQ(compositing.findTransparentColorByZeroAlpha(), 46);
    // The static form looks at one pair of frames only, so frame 1's 46 has no influence and 44 is
    // found again.
    EXPECT_EQ(TFramePlanesCompositing::findTransparentColorByZeroAlpha(colorsOf(*planes, 2), alphaOf(*planes, 2)),
              44);

    auto withoutAlpha = makePlanes(2, 2, 1, false, tableOf({}));
    EXPECT_EQ(TFramePlanesCompositing(*withoutAlpha).findTransparentColorByZeroAlpha(), -1);
}

// The area starts at (2, -5) and is 10 x 7, so it covers x 2 to 11 and y -5 to 1. Clipped to 4 x 3
// planes, x 2 to 3 and y 0 to 1 remain: four pixels become 8.
TEST(FramePlanesTransparencyTest, SetColorForZeroAlphaInAnAreaIsClippedToThePlanes)
{
    auto planes = makePlanes(4, 3, 1, true, tableOf({}));
    colorsOf(*planes).fill(1);
    // alpha 0 everywhere
    TFramePlanesCompositing(*planes).setColorForZeroAlpha(1, TRectangle::fromValues(2, -5, 10, 7), 8);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(colorsOf(*planes).getPixel(x, y), (x >= 2 && y <= 1) ? 8 : 1) << x << "," << y;

    // With every pixel opaque, the form without an area has nothing to recolour, so index 9 must
    // not appear.
    alphaOf(*planes).fill(255);
    TFramePlanesCompositing(*planes).setColorForZeroAlpha(9);
    EXPECT_EQ(colorsOf(*planes).getPixel(0, 0), 1);
}

// No entry is white at first, so index 255 is taken for white. Opaque pixels that used it must
// move to the nearest other colour before the entry is overwritten, or they would turn white.
TEST(FramePlanesTransparencyTest, InsertWhiteForZeroAlphaUsesIndex255AndKeepsItsOpaquePixelsLook)
{
    // Index 255 is a dark red used by an opaque pixel; index 6 is the nearest other red.
    TRGBTable8 table = tableOf({Black, Blue, Blue, Blue, Blue, Blue, TRGBTableEntry{120, 0, 0, 0}});
    table[255] = TRGBTableEntry{128, 0, 0, 0};
    auto planes = makePlanes(3, 1, 2, true, table);
    for (int32_t f = 1; f <= 2; ++f) {
        alphaOf(*planes, f).fill(255);
        colorsOf(*planes, f).fill(1);
        colorsOf(*planes, f).setPixel(0, 0, 255);
        // This pixel has colour 1 like its opaque neighbour; only its alpha decides that it
        // becomes 255.
        alphaOf(*planes, f).setPixel(2, 0, 0);
    }
    EXPECT_EQ(TFramePlanesCompositing(*planes).insertWhiteForZeroAlpha(), 255);
    for (int32_t f = 1; f <= 2; ++f) {
        EXPECT_EQ((*colorsOf(*planes, f).getRgbTablePtr())[255], White);
        // (120, 0, 0) at index 6 is 8 away from the old (128, 0, 0), while black is 128 away.
        EXPECT_EQ(colorsOf(*planes, f).getPixel(0, 0), 6);
        EXPECT_EQ(colorsOf(*planes, f).getPixel(1, 0), 1);
        EXPECT_EQ(colorsOf(*planes, f).getPixel(2, 0), 255);
    }
}

// Entry 9 is white from the start, and white is expected at index 0 instead of 255. Both cases
// hold an opaque pixel of index 0, which must move elsewhere to keep its look.
TEST(FramePlanesTransparencyTest, InsertWhiteForZeroAlphaUsesIndexZeroWhenAnotherEntryIsWhite)
{
    struct TCase
    {
        const char* name;
        TRGBTableEntry entry0;
        // The index under the transparent pixel before the call; afterwards that pixel must be 0
        // in both cases.
        uint8_t zeroAlphaColour;
        uint8_t movedOpaqueZeroTo; // where opaque pixels of index 0 go
    };
    // Entry 9 is white, entry 3 near black.
    const TCase cases[] = {
        {"entry 0 white", White, 1, 9},
        {"zero alpha over index 0", Black, 0, 3},
    };
    for (const TCase& c : cases) {
        TRGBTable8 table = tableOf({c.entry0, Blue, Blue, TRGBTableEntry{5, 5, 5, 0}});
        table[9] = White;
        auto planes = makePlanes(3, 1, 1, true, table);
        alphaOf(*planes).fill(255);
        colorsOf(*planes).fill(1);
        // The opaque pixel of index 0. If entry 0 was white it moves to the other white, 9; if it
        // was black it moves to (5, 5, 5) at 3, the nearest remaining colour.
        colorsOf(*planes).setPixel(0, 0, 0);
        colorsOf(*planes).setPixel(2, 0, c.zeroAlphaColour);
        alphaOf(*planes).setPixel(2, 0, 0);
        EXPECT_EQ(TFramePlanesCompositing(*planes).insertWhiteForZeroAlpha(), 0) << c.name;
        EXPECT_EQ((*colorsOf(*planes).getRgbTablePtr())[0], White) << c.name;
        EXPECT_EQ(colorsOf(*planes).getPixel(0, 0), c.movedOpaqueZeroTo) << c.name;
        EXPECT_EQ(colorsOf(*planes).getPixel(1, 0), 1) << c.name;
        EXPECT_EQ(colorsOf(*planes).getPixel(2, 0), 0) << c.name;
    }
    // With no alpha plane there is no zero alpha to recolour, and -1 reports that no index was
    // used.
    auto withoutAlpha = makePlanes(2, 1, 1, false, tableOf({}));
    EXPECT_EQ(TFramePlanesCompositing(*withoutAlpha).insertWhiteForZeroAlpha(), -1);
}

// Here white goes to a given index, 1, and nothing is lost: red moves from 1 to 2 and blue from 2
// to 3, and the pixels are renumbered with them. The opaque pixels look as before, and the
// transparent one gets index 1.
TEST(FramePlanesTransparencyTest, InsertWhiteAtAnIndexMakesRoomThere)
{
    auto planes = makePlanes(3, 1, 1, true, tableOf({Black, Red, Blue}));
    colorsOf(*planes).setPixel(0, 0, 1);
    colorsOf(*planes).setPixel(1, 0, 2);
    alphaOf(*planes).fill(255);
    alphaOf(*planes).setPixel(2, 0, 0);
    TFramePlanesCompositing(*planes).insertWhiteForZeroAlpha(1, 1);
    const TRGBTable8& table = *colorsOf(*planes).getRgbTablePtr();
    EXPECT_EQ(table[1], White);
    EXPECT_EQ(table[2], Red);
    EXPECT_EQ(table[3], Blue);
    EXPECT_EQ(colorsOf(*planes).getPixel(0, 0), 2);
    EXPECT_EQ(colorsOf(*planes).getPixel(1, 0), 3);
    EXPECT_EQ(colorsOf(*planes).getPixel(2, 0), 1);
}

// A set bit means an opaque pixel. With an alpha plane, any alpha above 0 counts as opaque and the
// transparent index is ignored; without one, each pixel other than the transparent index is
// opaque.
TEST(FramePlanesMaskTest, MasksFollowAlphaOrTheTransparentIndex)
{
    auto withAlpha = makePlanes(3, 2, 1, true, tableOf({}));
    // The only pixel with some alpha. Its colour is 6, the index passed as transparent, so finding
    // its bit set proves that alpha takes precedence.
    alphaOf(*withAlpha).setPixel(1, 0, 40);
    colorsOf(*withAlpha).fill(6);
    auto withoutAlpha = makePlanes(3, 2, 1, false, tableOf({}));
    colorsOf(*withoutAlpha).fill(6);
    colorsOf(*withoutAlpha).setPixel(2, 1, 4);

    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(3, 2, false));
    // All bits start set, so the single bit left afterwards shows that transparent pixels are
    // cleared.
    mask.fill();
    TFramePlanesCompositing(*withAlpha).maskTransparentPixels(1, mask, 6);
    EXPECT_EQ(mask.getMinArea(), TRectangle::fromValues(1, 0, 1, 1));
    EXPECT_TRUE(mask.getValue(1, 0));

    // The mask still holds only (1, 0) from the call before. Ending with only (2, 1) proves that
    // bits are set as well as cleared.
    TFramePlanesCompositing(*withoutAlpha).maskTransparentPixels(1, mask, 6);
    EXPECT_EQ(mask.getMinArea(), TRectangle::fromValues(2, 1, 1, 1));
    // -1 means no transparent index, so without an alpha plane every pixel is opaque.
    TFramePlanesCompositing(*withoutAlpha).maskTransparentPixels(1, mask, -1);
    EXPECT_TRUE(mask.isSet());

    // fillMask writes the area from the target's (0, 0).
    TBooleanMap target;
    ASSERT_TRUE(target.resize(2, 2, false));
    // Pixel (2, 1) lies one column and one row into the area that starts at (1, 0), so it is
    // written to (1, 1) of the target.
    TFramePlanesCompositing(*withoutAlpha).fillMask(1, TRectangle::fromValues(1, 0, 2, 2), 6, target);
    EXPECT_EQ(target.getMinArea(), TRectangle::fromValues(1, 1, 1, 1));
    // The target still has (1, 1) set. It must be cleared here, because the source pixel (2, 1)
    // has alpha 0.
    TFramePlanesCompositing(*withAlpha).fillMask(1, TRectangle::fromValues(1, 0, 2, 2), 6, target);
    EXPECT_EQ(target.getMinArea(), TRectangle::fromValues(0, 0, 1, 1));
    // Emptied first, so that the full mask checked below can only come from the next call.
    target.clear();
    TFramePlanesCompositing(*withoutAlpha).fillMask(1, TRectangle::fromValues(1, 0, 2, 2), -1, target);
    EXPECT_TRUE(target.isSet());
}

// Finds the smallest rectangle that holds the opaque pixels of the listed frames together. An
// empty list stands for all frames, and -1 for no transparent index.
TEST(FramePlanesMaskTest, FindMinOpaqueArea)
{
    auto planes = makePlanes(10, 12, 3, false, tableOf({}));
    TFramePlanesCompositing compositing(*planes);
    EXPECT_EQ(compositing.findMinOpaqueArea(-1, {}), TRectangle::fromValues(0, 0, 10, 12));
    EXPECT_TRUE(compositing.findMinOpaqueArea(0, {}).isEmpty());

    colorsOf(*planes, 2).setPixel(4, 7, 3);
    EXPECT_EQ(compositing.findMinOpaqueArea(0, {}), TRectangle::fromValues(4, 7, 1, 1));
    colorsOf(*planes, 3).setPixel(8, 2, 3);
    // Frame 2 adds (4, 7) and frame 3 adds (8, 2). Together they span x 4 to 8 and y 2 to 7, both
    // ends included, though neither corner (4, 2) nor (8, 7) is opaque.
    EXPECT_EQ(compositing.findMinOpaqueArea(0, {}), TRectangle::fromDots(4, 2, 8, 7));
    // Frame numbers 0 and 99 don't exist and are skipped, which leaves frame 3 alone.
    EXPECT_EQ(compositing.findMinOpaqueArea(0, {3, 0, 99}), TRectangle::fromValues(8, 2, 1, 1));
    EXPECT_TRUE(compositing.findMinOpaqueArea(0, {1}).isEmpty());

    auto withAlpha = makePlanes(5, 5, 1, true, tableOf({}));
    // Alpha 1 is already enough to count as opaque. With an alpha plane, -1 doesn't make the whole
    // image opaque as it does above.
    alphaOf(*withAlpha).setPixel(0, 4, 1);
    EXPECT_EQ(TFramePlanesCompositing(*withAlpha).findMinOpaqueArea(-1, {}), TRectangle::fromValues(0, 4, 1, 1));
}

TEST(FramePlanesMaskTest, FindUnusedColorIndexAndFrameEquality)
{
    auto planes = makePlanes(2, 1, 2, true, tableOf({}));
    TFramePlanesCompositing compositing(*planes);
    colorsOf(*planes, 1).setPixel(0, 0, 1);
    colorsOf(*planes, 2).setPixel(0, 0, 2);
    // Index 0 is in both frames, 1 in the first and 2 in the second, so 3 is the lowest index free
    // in all of them. Looking at frame 1 alone would give 2.
    EXPECT_EQ(compositing.findUnusedColorIndex(), 3);

    EXPECT_FALSE(compositing.isFramesEqual(1, 2));
    colorsOf(*planes, 2).setPixel(0, 0, 1);
    EXPECT_TRUE(compositing.isFramesEqual(1, 2));
    // The colours are equal now, so only the alpha plane can make the frames differ.
    alphaOf(*planes, 2).setPixel(1, 0, 9);
    EXPECT_FALSE(compositing.isFramesEqual(1, 2));
    // Frames 0 and 3 don't exist. A comparison with such a frame gives false.
    EXPECT_FALSE(compositing.isFramesEqual(0, 1));
    EXPECT_FALSE(compositing.isFramesEqual(1, 3));

    auto full = makePlanes(16, 16, 1, false, tableOf({}));
    // Uses every index once, 16 to a row: 17 goes to (1, 1). With no index left the search gives
    // -1.
    for (int32_t i = 0; i < 256; ++i)
        colorsOf(*full).setPixel(i % 16, i / 16, static_cast<uint8_t>(i));
    EXPECT_EQ(TFramePlanesCompositing(*full).findUnusedColorIndex(), -1);
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

class FramePlanesTransparentCopyTest : public ::testing::Test
{
protected:
    // Source pixels have the value 10 + x + 10 * y, unique within 4 x 3, so a copied value tells
    // where it came from: 22 is (2, 1) and 33 is (3, 2). The source has no alpha plane; the
    // destination starts with colour 1 and alpha 0 everywhere, so each written pixel shows in both
    // planes.
    void SetUp() override
    {
        source = makePlanes(4, 3, 1, false, tableOf({}));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                colorsOf(*source).setPixel(x, y, static_cast<uint8_t>(10 + x + 10 * y));
        dest = makePlanes(8, 6, 1, true, tableOf({}));
        colorsOf(*dest).fill(1);
        ASSERT_TRUE(mask.resize(4, 3, false));
        mask.setValue(0, 0);
        mask.setValue(2, 1);
        mask.setValue(3, 2);
    }

    std::unique_ptr<TFramePlanes> source;
    std::unique_ptr<TFramePlanes> dest;
    TBooleanMap mask;
};

// A source without alpha counts as opaque, so written pixels get alpha 255. The mask bits land at
// (3, 2), (5, 3) and (6, 4); everywhere else colour 1 and alpha 0 must remain.
TEST_F(FramePlanesTransparentCopyTest, MaskedCopyIntoAlphaPlanesMakesOnlyWrittenPixelsOpaque)
{
    TFramePlanesCompositing(*source).copyFrame(1, *dest, 1, TRectangle::fromValues(0, 0, 4, 3), TPoint{3, 2}, mask);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // The range checks come first so that the mask is only asked for bits within its 4 x
            // 3.
            const bool written = x >= 3 && y >= 2 && x < 7 && y < 5 && mask.getValue(x - 3, y - 2);
            EXPECT_EQ(alphaOf(*dest).getPixel(x, y), written ? 255 : 0) << x << "," << y;
            EXPECT_EQ(colorsOf(*dest).getPixel(x, y), written ? 10 + (x - 3) + 10 * (y - 2) : 1) << x << "," << y;
        }
}

// The mask stays with the source area's pixels when the copy is clipped on the left and top.
TEST_F(FramePlanesTransparentCopyTest, MaskedCopyKeepsTheMaskAlignedWhenClipped)
{
    TFramePlanesCompositing(*source).copyFrame(1, *dest, 1, TRectangle::fromValues(0, 0, 4, 3), TPoint{-2, -1}, mask);
    // Of the mask bits only (2, 1) -> (0, 0) and (3, 2) -> (1, 1) land inside.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool written = (x == 0 && y == 0) || (x == 1 && y == 1);
            EXPECT_EQ(alphaOf(*dest).getPixel(x, y), written ? 255 : 0) << x << "," << y;
        }
    // The value 22 belongs to source pixel (2, 1). A mask read from its own (0, 0) after clipping
    // would select other pixels.
    EXPECT_EQ(colorsOf(*dest).getPixel(0, 0), 22);
    EXPECT_EQ(colorsOf(*dest).getPixel(1, 1), 33);
}

// When both sides have alpha, the source's level 77 is copied instead of 255. The bit at (1, 1) is
// not set, so alpha stays 0 there.
TEST_F(FramePlanesTransparentCopyTest, MaskedCopyBetweenAlphaPlanesCopiesAlpha)
{
    auto sourceWithAlpha = makePlanes(4, 3, 1, true, tableOf({}));
    colorsOf(*sourceWithAlpha).fill(5);
    alphaOf(*sourceWithAlpha).fill(77);
    TFramePlanesCompositing(*sourceWithAlpha)
        .copyFrame(1, *dest, 1, TRectangle::fromValues(0, 0, 4, 3), TPoint{0, 0}, mask);
    EXPECT_EQ(alphaOf(*dest).getPixel(2, 1), 77);
    EXPECT_EQ(colorsOf(*dest).getPixel(2, 1), 5);
    EXPECT_EQ(alphaOf(*dest).getPixel(1, 1), 0);
}

// Placed at x = -2, only source columns 2 and 3 land, on columns 0 and 1. Source pixel (3, 0) has
// the transparent index 0, so destination (1, 0) is skipped.
TEST_F(FramePlanesTransparentCopyTest, TransparentCopyDropsWhatFallsOutsideAndReportsWrittenPixels)
{
    colorsOf(*source).setPixel(3, 0, 0); // transparent
    TBooleanMap written;
    TFramePlanesCompositing(*source)
        .copyFrame(1, TRectangle::fromValues(0, 0, 4, 3), 0, *dest, 1, -2, 0, &written);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool copied = x < 2 && y < 3 && !(x == 1 && y == 0);
            EXPECT_EQ(colorsOf(*dest).getPixel(x, y), copied ? 10 + (x + 2) + 10 * y : 1) << x << "," << y;
            EXPECT_EQ(alphaOf(*dest).getPixel(x, y), copied ? 255 : 0) << x << "," << y;
        }
    // The report is sized to the part that landed, 2 x 3, and not to the source area or the
    // destination. Its (1, 0) is the transparent pixel.
    ASSERT_EQ(written.getWidth(), 2);
    ASSERT_EQ(written.getHeight(), 3);
    EXPECT_TRUE(written.getValue(0, 0));
    EXPECT_FALSE(written.getValue(1, 0));
    EXPECT_TRUE(written.getValue(1, 2));
}

// x = 8 is the first column beyond the 8 pixel wide destination. The copy must stop before it
// touches the report, which keeps its size of 1 x 1 and stays clear.
TEST_F(FramePlanesTransparentCopyTest, TransparentCopyEntirelyOutsideWritesNothing)
{
    TBooleanMap written;
    ASSERT_TRUE(written.resize(1, 1, false));
    TFramePlanesCompositing(*source)
        .copyFrame(1, TRectangle::fromValues(0, 0, 4, 3), -1, *dest, 1, 8, 0, &written);
    EXPECT_EQ(written.getWidth(), 1);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(colorsOf(*dest).getPixel(x, y), 1);
    EXPECT_TRUE(written.isEmpty());
}

// ---------------------------------------------------------------------------
// Combining
// ---------------------------------------------------------------------------

class FramePlanesAlphaCombineTest : public ::testing::Test
{
protected:
    // Red, blue and their mix at 128 at known indexes; the rest green.
    TRGBTable8 table = tableOf({Black, Red, Blue, Purple, White});
    // Passed where the source has an alpha plane: alpha then selects the pixels and the mask plays
    // no part.
    TBooleanMap emptyMask;
};

// Each column is a case of its own, so one call covers them all. Both sides have the same table,
// which means that a source index can appear unchanged in the result.
TEST_F(FramePlanesAlphaCombineTest, AlphaOntoAlphaUnitesOpacityAndMixesColours)
{
    auto source = makePlanes(5, 1, 1, true, table);
    auto dest = makePlanes(5, 1, 1, true, table);
    struct TPixelCase
    {
        uint8_t sourceColor, sourceAlpha, destColor, destAlpha;
        uint8_t expectedColor, expectedAlpha;
    };
    const TPixelCase cases[] = {
        {1, 255, 2, 255, 1, 255}, // opaque source replaces
        {1, 128, 2, 255, 3, 255}, // red at 128 over opaque blue: (127, 0, 127)
        {1, 0, 2, 0, 1, 0},       // nothing over nothing: source colour, alpha 0
        {1, 128, 2, 0, 1, 128},   // over nothing: the source as it is
        {1, 0, 2, 200, 2, 200},   // nothing over something: unchanged
    };
    for (int32_t x = 0; x < 5; ++x) {
        colorsOf(*source).setPixel(x, 0, cases[x].sourceColor);
        alphaOf(*source).setPixel(x, 0, cases[x].sourceAlpha);
        colorsOf(*dest).setPixel(x, 0, cases[x].destColor);
        alphaOf(*dest).setPixel(x, 0, cases[x].destAlpha);
    }
    TFramePlanesCompositing(*source).combine(1, emptyMask, *dest, 1, 0, 0);
    for (int32_t x = 0; x < 5; ++x) {
        EXPECT_EQ(colorsOf(*dest).getPixel(x, 0), cases[x].expectedColor) << x;
        EXPECT_EQ(alphaOf(*dest).getPixel(x, 0), cases[x].expectedAlpha) << x;
    }
}

// Neither pixel is opaque or empty, so the result comes from the table, with the destination's
// alpha as row and the source's as column: 50 * 256 + 100 is entry 12900.
TEST_F(FramePlanesAlphaCombineTest, PartlyCoveredAlphaUsesTheUnionTable)
{
    auto source = makePlanes(1, 1, 1, true, table);
    auto dest = makePlanes(1, 1, 1, true, table);
    alphaOf(*source).fill(100);
    alphaOf(*dest).fill(50);
    TFramePlanesCompositing(*source).combine(1, emptyMask, *dest, 1, 0, 0);
    EXPECT_EQ(alphaOf(*dest).getPixel(0, 0), AlphaUnionTable[50 * 256 + 100]);
}

// The tables differ, so source index 7 must be translated by colour. The exact match, red at 1, is
// the destination's transparent colour and mustn't be used for an opaque pixel; (250, 0, 0) at 5
// is the next best.
TEST_F(FramePlanesAlphaCombineTest, DifferentTablesPickTheNearestColourAvoidingTheTransparentOne)
{
    TRGBTable8 sourceTable = tableOf({Black});
    sourceTable[7] = Red;
    TRGBTable8 destTable = table;
    destTable[5] = TRGBTableEntry{250, 0, 0, 0};
    auto source = makePlanes(2, 1, 1, true, sourceTable);
    auto dest = makePlanes(3, 1, 1, true, destTable);
    colorsOf(*source).fill(7);
    alphaOf(*source).fill(255);
    // The destination's only zero-alpha pixel lies over red, so red (1) is its transparent colour.
    alphaOf(*dest).fill(255);
    alphaOf(*dest).setPixel(2, 0, 0);
    colorsOf(*dest).setPixel(2, 0, 1);
    TFramePlanesCompositing(*source).combine(1, emptyMask, *dest, 1, 0, 0);
    EXPECT_EQ(colorsOf(*dest).getPixel(0, 0), 5);
    EXPECT_EQ(colorsOf(*dest).getPixel(1, 0), 5);
    EXPECT_EQ(alphaOf(*dest).getPixel(0, 0), 255);
    // The source is two pixels wide, so the third pixel is not touched and remains transparent.
    EXPECT_EQ(alphaOf(*dest).getPixel(2, 0), 0);
}

// Levels are written as indexes of the destination's own ramp: at 4 bits
// index 10 would show level 0, index 16 shows 17, the nearest level to 10.
TEST_F(FramePlanesAlphaCombineTest, ResultAlphaIsAnIndexOfTheDestinationRamp)
{
    auto source = makePlanes(3, 1, 1, true, table);
    auto dest = makePlanes(3, 1, 1, true, table, 4);
    alphaOf(*source).setPixel(0, 0, 10);  // over level 0
    alphaOf(*source).setPixel(1, 0, 200); // over level 0, a level of its own bucket
    alphaOf(*source).setPixel(2, 0, 10);
    alphaOf(*dest).setPixel(2, 0, 16); // level 17
    TFramePlanesCompositing(*source).combine(1, emptyMask, *dest, 1, 0, 0);
    const TByteArray8 levels = AlphaLevelsOf(alphaOf(*dest));
    // Level 10 is 7 away from 17 but 10 away from 0, so the pixel gets index 16, the first that
    // shows 17.
    EXPECT_EQ(alphaOf(*dest).getPixel(0, 0), 16);
    EXPECT_EQ(levels[alphaOf(*dest).getPixel(0, 0)], 17);
    // At 4 bits each run of 16 indexes shows one level, a multiple of 17. Index 200 lies in run
    // 12, which shows 204, the level nearest to 200, so the index is kept as it is and not moved
    // to the run's start, 192.
    EXPECT_EQ(alphaOf(*dest).getPixel(1, 0), 200);
    // union(17, 10) = 26, nearest ramp level 34 (index 32)
    EXPECT_EQ(AlphaUnionTable[17 * 256 + 10], 26);
    // 26 is 8 away from 34 and 9 away from 17, so the upper level wins.
    EXPECT_EQ(levels[alphaOf(*dest).getPixel(2, 0)], 34);
}

// At (2, -1) the source's top row and its third column fall outside. Its second row lands on row
// 0, at columns 2 and 3.
TEST_F(FramePlanesAlphaCombineTest, CombineIsClippedToTheDestination)
{
    auto source = makePlanes(3, 2, 1, true, table);
    colorsOf(*source).fill(1);
    alphaOf(*source).fill(255);
    auto dest = makePlanes(4, 3, 1, true, table);
    TFramePlanesCompositing(*source).combine(1, emptyMask, *dest, 1, 2, -1);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(alphaOf(*dest).getPixel(x, y), (x >= 2 && y == 0) ? 255 : 0) << x << "," << y;
}

// Mask bits (1, 0) and (0, 1) move by (1, 1) to (2, 1) and (1, 2). Selected pixels become opaque
// if the destination has alpha; otherwise only their colours are written.
TEST_F(FramePlanesAlphaCombineTest, WithoutSourceAlphaTheMaskSelectsPixels)
{
    auto source = makePlanes(2, 2, 1, false, table);
    colorsOf(*source).fill(3);
    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(2, 2, false));
    mask.setValue(1, 0);
    mask.setValue(0, 1);

    auto destWithAlpha = makePlanes(4, 4, 1, true, table);
    TFramePlanesCompositing(*source).combine(1, mask, *destWithAlpha, 1, 1, 1);
    auto destWithoutAlpha = makePlanes(4, 4, 1, false, table);
    TFramePlanesCompositing(*source).combine(1, mask, *destWithoutAlpha, 1, 1, 1);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const bool set = (x == 2 && y == 1) || (x == 1 && y == 2);
            EXPECT_EQ(colorsOf(*destWithAlpha).getPixel(x, y), set ? 3 : 0) << x << "," << y;
            EXPECT_EQ(alphaOf(*destWithAlpha).getPixel(x, y), set ? 255 : 0) << x << "," << y;
            EXPECT_EQ(colorsOf(*destWithoutAlpha).getPixel(x, y), set ? 3 : 0) << x << "," << y;
        }
}

// ---------------------------------------------------------------------------
// 32-bit views
// ---------------------------------------------------------------------------

TEST(FramePlanesBitmapAdapterTest, ChoosesTheViewByPlanes)
{
    const TRGBTable8 table = tableOf({Black, Red});
    auto withAlpha = makePlanes(2, 1, 1, true, table);
    colorsOf(*withAlpha).fill(1);
    alphaOf(*withAlpha).setPixel(1, 0, 128);
    auto withoutAlpha = makePlanes(2, 1, 1, false, table);
    colorsOf(*withoutAlpha).setPixel(1, 0, 1);

    // Reads the two pixels of row 0 as 32-bit values with alpha in the top byte, then red, green
    // and blue.
    auto read = [](const TBaseBitmap& bitmap) {
        std::vector<TPixel> row(2);
        bitmap.getPixels(0, 0, 2, row.data());
        return std::vector<uint32_t>{row[0].data, row[1].data};
    };

    // The adapters are read after the temporary compositing object is gone, so they mustn't refer
    // to it. Index 1 is the transparent one here: its pixels keep their red but get alpha 0.
    auto colourAlone = TFramePlanesCompositing(*withAlpha).createBitmapAdapter(1, 1, ColorOnly, nullptr, nullptr);
    ASSERT_NE(dynamic_cast<TIndexedBitmapSimpleTransparency*>(colourAlone.get()), nullptr);
    EXPECT_EQ(read(*colourAlone), (std::vector<uint32_t>{0x00FF0000, 0x00FF0000}));

    // Maps alpha 128 to 64 (0x40) and every other level to 0. The view must apply this table
    // instead of using the plane's levels directly.
    TByteArray8 alphaTable{};
    alphaTable[128] = 64;
    auto both = TFramePlanesCompositing(*withAlpha).createBitmapAdapter(1, 1, ColorAndAlpha, nullptr, &alphaTable);
    ASSERT_NE(dynamic_cast<TIndexedBitmapAlphaTransparency*>(both.get()), nullptr);
    // Alpha 0 reads as white with alpha 0, whatever colour lies below. The other pixel keeps full
    // red beside alpha 0x40, so colours aren't scaled by alpha.
    EXPECT_EQ(read(*both), (std::vector<uint32_t>{0x00FFFFFF, 0x40FF0000}));

    const TRGBTable8 grays = CreateLinearGrayRampTable();
    // The alpha plane alone is shown as an opaque gray picture: level 128 becomes 0xFF808080.
    // Level 0 is opaque black, even though 0 is passed as the transparent index.
    auto alphaAlone = TFramePlanesCompositing(*withAlpha)
                          .createBitmapAdapter(1, 0, TPlaneTypeSet{fctAlpha}, &grays, nullptr);
    EXPECT_EQ(read(*alphaAlone), (std::vector<uint32_t>{0xFF000000, 0xFF808080}));

    // Both planes are asked for but only colours exist, so the view falls back to transparency by
    // index, and index 0 gets alpha 0.
    auto simple = TFramePlanesCompositing(*withoutAlpha).createBitmapAdapter(1, 0, ColorAndAlpha, nullptr, nullptr);
    ASSERT_NE(dynamic_cast<TIndexedBitmapSimpleTransparency*>(simple.get()), nullptr);
    EXPECT_EQ(read(*simple), (std::vector<uint32_t>{0x00000000, 0xFFFF0000}));
    EXPECT_EQ(simple->getWidth(), 2);
}

} // namespace
