#include "app/preference_module.h"

#include "model/color/default_palette.h"
#include "core/file_utils.h"
#include "core/message_timer.h"
#include "core/preferences.h"
#include "core/recent_files.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "platform/known_folders.h"
#include "tools/framework/paint_mode_settings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PreferenceModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
        QDir().mkpath(folder.filePath("Documents"));
        SetDocumentsFolderOverride(folder.filePath("Documents"));
        InitializeMessageTimerModule();
    }

    void TearDown() override
    {
        TearDownMessageTimerModule();
        SetDocumentsFolderOverride(QString());
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    QTemporaryDir folder;
};

TEST_F(PreferenceModuleTest, CreatesLoadsRecentFilesAndFreesAgain)
{
    TRegIniFile(GetRegistryRootKey()).WriteString("Directories", "RecentFile0", "/p/a.tsr");

    InitializePreferenceModule();
    ASSERT_NE(RecentFiles, nullptr);
    EXPECT_EQ(*RecentFiles, QStringList{QStringLiteral("/p/a.tsr")});
    ASSERT_NE(SharedGlobalUIValues, nullptr);
    EXPECT_EQ(SharedGlobalUIValues->opacity100, 100);
    EXPECT_EQ(DefaultPalette[0].red, 64);
    EXPECT_EQ(DefaultPalette[2].red, 255); // generated: the greys start at white

    TearDownPreferenceModule();
    EXPECT_EQ(RecentFiles, nullptr);
    EXPECT_EQ(SharedGlobalUIValues, nullptr);
    // The full load no longer writes into the freed list.
    LoadPreferences(nullptr);
}

// A rearrangement asked for by the last run (a changed DPI setting) reaches
// this start's windows, and only this start's.
TEST_F(PreferenceModuleTest, APendingWindowRearrangementSurvivesTheLoad)
{
    TRegIniFile(GetRegistryRootKey()).WriteBool("Presets", "windowRearrangeRequired", true);

    InitializePreferenceModule();
    EXPECT_TRUE(AppPresets.windowRearrangeRequired);
    EXPECT_FALSE(TRegIniFile(GetRegistryRootKey()).ReadBool("Presets", "windowRearrangeRequired", true));
    TearDownPreferenceModule();
    AppPresets.windowRearrangeRequired = false;
}

// The pattern manager takes part in the load: a stored pattern that is not
// in the folder leaves the paint modes with the default pattern file.
TEST_F(PreferenceModuleTest, UnknownPaintModePatternResolvesToTheDefaultFile)
{
    TRegIniFile(GetRegistryRootKey()).WriteString("Presets", "PM_halftonePatternFileName", "/gone/dots.png");

    InitializePreferenceModule();
    ASSERT_NE(HalftonePatternManager(), nullptr);
    EXPECT_EQ(HalftonePatternManager()->folder(), GetPatternsFolder());
    EXPECT_EQ(PaintModeSettings()->halftonePattern().fileName(), GetDefaultHalftonePatternFile());
    PaintModeSettings()->halftonePattern().setFileName(QStringLiteral("/other.png"));
    ResetPreferenceModuleSettings();
    EXPECT_EQ(PaintModeSettings()->halftonePattern().fileName(), GetDefaultHalftonePatternFile());
    TearDownPreferenceModule();
    EXPECT_EQ(HalftonePatternManager(), nullptr);
}

} // namespace
