#include "ui/mainwindow/export_losses.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/text_table.h"
#include "model/project/project.h"
#include "projectio/brush_container.h"

namespace {

class ExportLossesTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeTextResources(QString()); }
    void TearDown() override { TearDownTextResources(); }
};

struct TLossCase
{
    bool TExportLosses::*part;
    const char* words;
};

// The box of a close that stops names every part the file left out, in the
// texts' own words and order: never an empty list.
TEST_F(ExportLossesTest, EveryPartLeftOutIsNamed)
{
    const std::vector<TLossCase> cases = {
        {&TExportLosses::layers, "Layers"},
        {&TExportLosses::layerLook, "Layer Opacity and Effects"},
        {&TExportLosses::frames, "Frames"},
        {&TExportLosses::tileMap, "Tile Map"},
        {&TExportLosses::alphaChannel, "Alpha Channel"},
        {&TExportLosses::size, "Size"},
        {&TExportLosses::transparency, "Transparency"},
        {&TExportLosses::brushes, "Brushes"},
    };
    TExportLosses all;
    QStringList allWords;
    for (const TLossCase& c : cases) {
        TExportLosses one;
        one.*c.part = true;
        EXPECT_FALSE(one.none()) << c.words;
        EXPECT_EQ(ExportLossesText(one), QString::fromLatin1(c.words));
        all.*c.part = true;
        allWords << QString::fromLatin1(c.words);
    }
    EXPECT_EQ(ExportLossesText(all), allWords.join(QStringLiteral(", ")));
    EXPECT_TRUE(TExportLosses().none());
    EXPECT_EQ(ExportLossesText(TExportLosses()), QString());
}

// A picture of one layer and one frame is held whole by its file, but for
// the unsaved brushes of the project's brush container.
TEST_F(ExportLossesTest, UnsavedProjectBrushesAreLeftOut)
{
    InstallProjectBrushContainers();
    {
        TProject project;
        EXPECT_TRUE(ExportLosses(project, 1, false).none());
        auto* brushes = dynamic_cast<TBrushContainer*>(project.brushContainer());
        ASSERT_NE(brushes, nullptr);
        brushes->setUnsavedChanges(true);
        const TExportLosses losses = ExportLosses(project, 1, false);
        EXPECT_TRUE(losses.brushes);
        EXPECT_EQ(ExportLossesText(losses), QStringLiteral("Brushes"));
        brushes->setUnsavedChanges(false);
        EXPECT_TRUE(ExportLosses(project, 1, false).none());
    }
    RemoveProjectBrushContainers();
}

} // namespace
