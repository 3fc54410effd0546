/*
 * Checks which colours the one shared colour table shows as projects come and go.
 * GetActiveColorTable brings the table up to date whenever it is called: with a project it takes
 * the palette of the selected frame plane, in gray while alpha is edited, and without one the
 * default palette. The fixture creates the table and answers the project queries from its own
 * members.
 */
#include "model/paint/global_palette.h"

#include "core/current_project.h"
#include "model/color/default_palette.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"

#include <gtest/gtest.h>

// It has to stay outside the unnamed namespace, as it would otherwise be a different type from the
// one ICurrentProjectQueries and CurrentProject use.
class TProject
{
public:
    bool alphaEdited = false;
};

namespace {

class FakeQueries : public ICurrentProjectQueries
{
public:
    bool isAlphaPlaneEdited(const TProject& project) const override { return project.alphaEdited; }
    bool isIndexTransparent(const TProject&, uint8_t) const override { return false; }
    void followGradientColor(TProject&, int32_t) override {}
    int32_t alphaBitDepth(const TProject&) const override { return 8; }
    const TFrame* selectedFramePlane(const TProject&) const override { return frame; }
    TFrameModificationProjectInfo frameModificationInfo(const TProject&) const override { return {}; }

    const TFrame* frame = nullptr;
};

class GlobalPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default palette and the table must exist before a test asks for the active table.
        CreateDefaultPalette();
        InitializeGlobalColorTable();
        queries.frame = &frame;
        SetCurrentProjectQueries(&queries);
        TRGBTable8 table{};
        table[0].red = 200;
        table[7].blue = 9;
        frame.setPalette(table, fpsOnlyWriteCurrent);
    }

    void TearDown() override
    {
        // Both globals point to members of this fixture, which is about to be destroyed.
        CurrentProject = nullptr;
        SetCurrentProjectQueries(nullptr);
        TearDownGlobalColorTable();
    }

    FakeQueries queries;
    TProject project;
    TFrame frame;
};

TEST_F(GlobalPaletteTest, WithoutProjectTheDefaultPaletteIsInstalled)
{
    TColorTable* table = GetActiveColorTable();
    ASSERT_NE(table, nullptr);
    // Spoils the table on purpose; the next call must undo it.
    table->setGrayOnly(true);
    table = GetActiveColorTable();
    EXPECT_EQ(table->rgbTable()[0], (TRGBTableEntry{64, 64, 64, 0}));
    EXPECT_FALSE(table->grayOnly());
}

TEST_F(GlobalPaletteTest, FollowsTheSelectedFramePlaneOfTheProject)
{
    CurrentProject = &project;
    project.alphaEdited = true;
    TColorTable* table = GetActiveColorTable();
    EXPECT_EQ(table->rgbTable()[0], (TRGBTableEntry{200, 200, 200, 0})); // the alpha plane's table is gray
    EXPECT_TRUE(table->grayOnly());

    // Back to the colour plane: the very first call already has the colours.
    project.alphaEdited = false;
    table = GetActiveColorTable();
    EXPECT_FALSE(table->grayOnly());
    EXPECT_EQ(table->rgbTable()[0], (TRGBTableEntry{200, 0, 0, 0}));
    EXPECT_EQ(table->rgbTable()[7].blue, 9);

    // The project is closed while its alpha plane is edited: the default palette in colour.
    project.alphaEdited = true;
    // Called for its effect: the shared table is gray when the project goes away.
    GetActiveColorTable();
    CurrentProject = nullptr;
    table = GetActiveColorTable();
    EXPECT_FALSE(table->grayOnly());
    EXPECT_EQ(table->rgbTable(), DefaultPalette);
}

TEST(GlobalPaletteLifetimeTest, NoTableOutsideItsLifetime)
{
    // Uses no fixture, so the table has not been created, or has been torn down again by an
    // earlier test.
    EXPECT_EQ(GetActiveColorTable(), nullptr);
}

} // namespace
