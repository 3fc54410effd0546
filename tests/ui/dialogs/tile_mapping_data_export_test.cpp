#include "ui/dialogs/dlg_tile_mapping_data_export.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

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
