/*
 * Tests how the colours used by an imported image find slots in a project palette. A test builds a
 * TImportFixture, calls use() for each imported colour, names a transparent colour if it needs
 * one, and only then creates the mapping. The assertions read the mapping in both directions,
 * importToProject and projectToImport, together with the final table and the counters.
 */
#include <gtest/gtest.h>

#include "model/imaging/color_import_mapping.h"

namespace {

TRGBTableEntry Grey(int32_t level)
{
    return {uint8_t(level), uint8_t(level), uint8_t(level), 0};
}

// A project palette of greys (slot i = grey i) using slots 0..9 and 20..29,
// so its unused runs are 10..19 and 30..255 (the longer).
struct TImportFixture
{
    TRGBTable8 project{};
    TBitmapStatistics projectUse;
    TRGBTable8 imported{};
    TBitmapStatistics importUse;

    TImportFixture()
    {
        TIntArray8 counts{};
        for (int32_t i = 0; i < 256; ++i) {
            project[i] = Grey(i);
            // The counts alone tell used slots from free ones, since every slot holds its own grey
            // either way.
            counts[i] = (i < 10 || (i >= 20 && i < 30)) ? 5 : 0;
        }
        projectUse.setColorCounts(counts);
        // -1 is no palette index, so neither side has a transparent colour until a test sets one.
        projectUse.setTransparentColor(-1);
        importUse.setTransparentColor(-1);
    }
    // Copies the counts, changes one and sets them all again, so colours from earlier calls stay
    // in use.
    void use(int32_t index, TRGBTableEntry color)
    {
        imported[index] = color;
        TIntArray8 counts = importUse.colorCounts();
        counts[index] = 1;
        importUse.setColorCounts(counts);
    }
    TColorImportMapping mapping() const { return TColorImportMapping(project, projectUse, imported, importUse); }
};

} // namespace

TEST(ColorImportMappingTest, ColoursTheProjectHoldsArePresentAtOnce)
{
    TImportFixture f;
    f.use(0, Grey(7));
    f.use(1, Grey(25));
    TColorImportMapping mapping = f.mapping();
    mapping.reset();
    EXPECT_EQ(mapping.requiredCount(), 2);
    EXPECT_EQ(mapping.presentCount(), 2);
    EXPECT_EQ(mapping.leftCount(), 0);
    EXPECT_TRUE(mapping.allPresent());
    EXPECT_EQ(mapping.leftState(), TColorImportMapping::lsNone);
    EXPECT_EQ(mapping.importToProject()[0], 7);
    EXPECT_EQ(mapping.projectToImport()[25], 1);
}

TEST(ColorImportMappingTest, AutoFillsTheLongestUnusedRunFirstAndTheTransparentColourLast)
{
    TImportFixture f;
    f.use(1, {200, 0, 0, 0});
    f.use(2, {0, 200, 0, 0});
    f.use(3, {0, 0, 200, 0});
    f.use(4, {9, 9, 9, 0});
    f.importUse.setTransparentColor(2);
    TColorImportMapping mapping = f.mapping();
    // Index order, except that transparent colour 2 goes to the end; that is why it gets slot 32,
    // after 30 and 31.
    EXPECT_EQ(mapping.missingColors(), (std::vector<int32_t>{1, 3, 4, 2}));
    mapping.autoPlace();
    // Colour 4 is grey 9, present in the used slot 9; the others go to 30...
    EXPECT_EQ(mapping.importToProject()[4], 9);
    EXPECT_EQ(mapping.importToProject()[1], 30);
    EXPECT_EQ(mapping.importToProject()[3], 31);
    EXPECT_EQ(mapping.importToProject()[2], 32);
    EXPECT_EQ(mapping.finalTable()[31], f.imported[3]);
    EXPECT_EQ(mapping.presentCount(), 1);
    EXPECT_EQ(mapping.addedCount(), 3);
    EXPECT_EQ(mapping.leftCount(), 0);
}

TEST(ColorImportMappingTest, AUsedSlotTakesAnUnequalColourOnlyByClickAndGivesItBack)
{
    TImportFixture f;
    f.use(1, {200, 0, 0, 0});
    f.use(2, {0, 200, 0, 0});
    f.importUse.setTransparentColor(2);
    TColorImportMapping mapping = f.mapping();
    // Slot 5 is used and holds grey 5, unlike the missing colour (200, 0, 0), so false leaves it
    // alone.
    mapping.assignColor(5, false);
    EXPECT_EQ(mapping.projectToImport()[5], -1);
    EXPECT_EQ(mapping.finalTable()[5], Grey(5));
    mapping.assignColor(5, true);
    EXPECT_EQ(mapping.projectToImport()[5], 1);
    EXPECT_EQ(mapping.finalTable()[5], f.imported[1]);
    EXPECT_EQ(mapping.addedCount(), 1);
    // Only the transparent colour is left: the counter says so.
    EXPECT_EQ(mapping.leftState(), TColorImportMapping::lsOnlyTransparent);

    mapping.unassignColor(5);
    EXPECT_EQ(mapping.finalTable()[5], Grey(5));
    EXPECT_EQ(mapping.addedCount(), 0);
    EXPECT_EQ(mapping.missingColors(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(mapping.leftState(), TColorImportMapping::lsSome);

    // Left unplaced, every colour goes to its nearest final colour.
    mapping.mapLeftToNearest();
    // Squared distance is 133 x 133 + 2 x 67 x 67 = 26667 for grey 67 and 26668 for grey 66. Slot
    // 67 is unused by the project, yet its colour takes part.
    EXPECT_EQ(mapping.importToProject()[1], 67) << "grey 67 is nearest to (200, 0, 0)";
}
