#include "ui/dialogs/dlg_tile_mapping_data_export.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>

#include "fileformats/file_accessor_manager.h"
#include "support/tile_map_test_support.h"

TEST(TileMappingDataExportTest, ExportsStopAtTheFirstMissingThingInOrder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TExportSettings ready;
    ready.destinationDirectory = folder.path();
    ready.baseFileName = QStringLiteral("level");
    ready.exportConnectedProjectMaps = true;
    ready.executePostProcessor = false;

    struct TCase
    {
        const char* name;
        void (*change)(TExportSettings&);
        bool connectedOpen;
        const char* problem;
    };
    const TCase cases[] = {
        {"ready", [](TExportSettings&) {}, true, ""},
        {"blank destination", [](TExportSettings& s) { s.destinationDirectory = QStringLiteral("   "); }, true,
         "STRING_CONST.tileMapping.error.export.destinationFolderMissing"},
        {"no base name, no folder either", [](TExportSettings& s) {
             s.destinationDirectory.clear();
             s.baseFileName.clear();
         }, true, "STRING_CONST.tileMapping.error.export.destinationFolderMissing"},
        {"blank base name", [](TExportSettings& s) { s.baseFileName = QStringLiteral(" "); }, true,
         "STRING_CONST.tileMapping.error.export.baseFileNameMissing"},
        {"connected maps not open", [](TExportSettings&) {}, false,
         "STRING_CONST.tileMapping.error.export.connectedProjectsNotLoaded"},
        {"own maps only, connected not open", [](TExportSettings& s) { s.exportConnectedProjectMaps = false; }, false,
         ""},
        {"program to start is missing", [](TExportSettings& s) {
             s.executePostProcessor = true;
             s.postProcessorFile = QStringLiteral("/nonexistent/tool");
         }, true, "STRING_CONST.tileMapping.error.export.postProcessorMissing"},
    };
    for (const TCase& c : cases) {
        TExportSettings settings = ready;
        c.change(settings);
        EXPECT_EQ(TileMappingExportProblem(settings, c.connectedOpen), QString::fromLatin1(c.problem)) << c.name;
    }
}

namespace {

class TileMappingDataExportDialogTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        TileMapTestBase::SetUp();
        CreateFileAccessorManager({});
    }
    void TearDown() override
    {
        FreeFileAccessorManager();
        TileMapTestBase::TearDown();
    }
};

// Each file type list is as wide as its longest type name once shown: the
// boxes are filled as the dialog shows, after it took its size.
TEST_F(TileMappingDataExportDialogTest, TheFileTypeListsShowTheirNamesWhole)
{
    TProject& project = makeProject(16, 16, 1, 8, 8, QStringLiteral("/work/level1.tsr"));
    TDlgTileMappingDataExport dialog;
    dialog.project = &project;
    dialog.show();
    QCoreApplication::processEvents();
    for (QComboBox* types : {dialog.comboboxTileLibraryFileType, dialog.comboboxTileMapFileType}) {
        SCOPED_TRACE(types->objectName().toStdString());
        ASSERT_GT(types->count(), 0);
        int widest = 0;
        for (int i = 0; i < types->count(); ++i)
            widest = std::max(widest, types->fontMetrics().horizontalAdvance(types->itemText(i)));
        EXPECT_GE(types->width(), widest);
        EXPECT_GE(types->width(), types->sizeHint().width());
    }
}

} // namespace
