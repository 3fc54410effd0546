/*
 * Checks the dialog that exports a project's tile library and tile maps, from the test whether an
 * export can start to the file it writes. TileMappingExportProblem depends only on its arguments
 * and needs no window, so it is tried with a table of settings. The other tests drive the real
 * dialog: they set its project before showing it, fill the edits and call accept(), while popups
 * collects the questions and answer holds the user's reply.
 */
#include "ui/dialogs/dlg_tile_mapping_data_export.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include "fileformats/file_accessor_manager.h"
#include "fileformats/tile_export_file_accessors.h"
#include "model/tilemap/tile_export_accessors.h"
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
        // The lambdas below capture nothing, which is what lets them convert to a plain function
        // pointer.
        void (*change)(TExportSettings&);
        bool connectedOpen;
        const char* problem;
    };
    const TCase cases[] = {
        {"ready", [](TExportSettings&) {}, true, ""},
        {"blank destination", [](TExportSettings& s) { s.destinationDirectory = QStringLiteral("   "); }, true,
         "STRING_CONST.tileMapping.error.export.destinationFolderMissing"},
        {"no base name, no folder either", [](TExportSettings& s) {
             // With both the folder and the name empty the folder is reported, which fixes the
             // order of the two checks.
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
             // The ready settings name no tool and still pass, because the file only counts once
             // executePostProcessor is on.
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
    // Runs the events queued by show(), so the boxes have their final size when the widths are
    // read.
    QCoreApplication::processEvents();
    for (QComboBox* types : {dialog.comboboxTileLibraryFileType, dialog.comboboxTileMapFileType}) {
        SCOPED_TRACE(types->objectName().toStdString());
        // An empty list would pass the width checks with widest at 0, so it is ruled out first.
        ASSERT_GT(types->count(), 0);
        int widest = 0;
        for (int i = 0; i < types->count(); ++i)
            widest = std::max(widest, types->fontMetrics().horizontalAdvance(types->itemText(i)));
        EXPECT_GE(types->width(), widest);
        EXPECT_GE(types->width(), types->sizeHint().width());
    }
}

// Export All asks before it replaces a file of the user's, naming it; No
// leaves the file as it was and the dialog open as the user filled it.
TEST_F(TileMappingDataExportDialogTest, ExportAllAsksBeforeItReplacesAFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TTileExportFileAccessors accessors(*FileAccessorManager(), {});
    SetTileExportAccessors(&accessors);
    TProject& project = makeProject(16, 16, 1, 8, 8, folder.filePath(QStringLiteral("level1.tsr")));
    const QString sheet = folder.filePath(QStringLiteral("world.png"));
    // A text file under the very name the export will use: base name world and type png give
    // world.png.
    QFile users(sheet);
    ASSERT_TRUE(users.open(QIODevice::WriteOnly) && users.write("the user's") > 0);
    users.close();
    TDlgTileMappingDataExport dialog;
    dialog.project = &project;
    dialog.show();
    QCoreApplication::processEvents();
    QComboBox& types = *dialog.comboboxTileLibraryFileType;
    types.setCurrentIndex(types.findData(QStringLiteral("png")));
    dialog.editDestinationDirectory->setText(folder.path());
    dialog.editBaseFileName->setText(QStringLiteral("world"));
    // Drops popups from the steps before, so the count below covers this accept() alone.
    popups.clear();
    answer = mrNo;
    dialog.accept();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups[0].split(u'\n').contains(sheet + QStringLiteral(" exists!"))) << popups[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.editBaseFileName->text(), QStringLiteral("world"));
    ASSERT_TRUE(users.open(QIODevice::ReadOnly));
    EXPECT_EQ(users.readAll(), QByteArray("the user's"));
    users.close();
    // No other file appeared, so the refusal stopped the rest of the export as well.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("world.png")});

    // The dialog stayed open with its fields filled, so the same object can be accepted a second
    // time.
    answer = mrYes;
    dialog.accept();
    ASSERT_TRUE(users.open(QIODevice::ReadOnly));
    // The user's text starts with a letter, so the PNG signature proves that the content was
    // replaced.
    EXPECT_TRUE(users.readAll().startsWith("\x89PNG"));
    // The accessors are a local object, so the global pointer to them is cleared before they go
    // out of scope.
    SetTileExportAccessors(nullptr);
}

} // namespace
