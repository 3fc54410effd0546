#include "model/paint/global_palette.h"

#include "core/current_project.h"
#include "model/color/default_palette.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"

#include <gtest/gtest.h>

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
};

class GlobalPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateDefaultPalette();
        InitializeGlobalColorTable();
        SetCurrentProjectQueries(&queries);
        SetSelectedFramePlaneProvider([this] { return &frame; });
        TRGBTable8 table{};
        table[0].red = 200;
        table[7].blue = 9;
        frame.setPalette(table, fpsOnlyWriteCurrent);
    }

    void TearDown() override
    {
        CurrentProject = nullptr;
        SetSelectedFramePlaneProvider({});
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
    EXPECT_EQ(table->rgbTable()[0].red, 200);
    EXPECT_EQ(table->rgbTable()[7].blue, 9);
    EXPECT_TRUE(table->grayOnly());

    project.alphaEdited = false;
    EXPECT_FALSE(GetActiveColorTable()->grayOnly());

    // The project is closed: back to the default palette.
    CurrentProject = nullptr;
    EXPECT_EQ(GetActiveColorTable()->rgbTable()[0].red, 64);
}

TEST(GlobalPaletteLifetimeTest, NoTableOutsideItsLifetime)
{
    EXPECT_EQ(GetActiveColorTable(), nullptr);
}

} // namespace
