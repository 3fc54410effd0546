#include "app/preference_module.h"

#include "model/color/default_palette.h"
#include "core/message_timer.h"
#include "core/preferences.h"
#include "core/recent_files.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "platform/known_folders.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        SetPreferenceModuleHooks({});
        SetPaletteGenerator({});
        TearDownMessageTimerModule();
        SetDocumentsFolderOverride(QString());
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    QTemporaryDir folder;
};

TEST_F(PreferenceModuleTest, CreatesInOrderLoadsRecentFilesAndFreesAgain)
{
    TRegIniFile(GetRegistryRootKey()).WriteString("Directories", "RecentFile0", "/p/a.tsr");
    std::vector<std::string> calls;
    TPreferenceModuleHooks hooks;
    hooks.createPaintModeSettings = [&] {
        EXPECT_NE(SharedGlobalUIValues, nullptr);
        calls.push_back("create paint mode");
    };
    hooks.createHalftonePatternManager = [&] { calls.push_back("create halftone"); };
    hooks.freePaintModeSettings = [&] {
        EXPECT_EQ(SharedGlobalUIValues, nullptr);
        calls.push_back("free paint mode");
    };
    hooks.freeHalftonePatternManager = [&] {
        EXPECT_NE(RecentFiles, nullptr);
        calls.push_back("free halftone");
    };
    SetPreferenceModuleHooks(hooks);

    InitializePreferenceModule();
    ASSERT_NE(RecentFiles, nullptr);
    EXPECT_EQ(*RecentFiles, QStringList{QStringLiteral("/p/a.tsr")});
    ASSERT_NE(SharedGlobalUIValues, nullptr);
    EXPECT_EQ(SharedGlobalUIValues->opacity100, 100);

    TearDownPreferenceModule();
    EXPECT_EQ(RecentFiles, nullptr);
    EXPECT_EQ(SharedGlobalUIValues, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"create paint mode", "create halftone", "free paint mode",
                                               "free halftone"}));
    // The full load no longer writes into the freed list.
    LoadPreferences();
}

TEST_F(PreferenceModuleTest, DefaultPaletteShiftsTheGeneratedColoursBehindDarkGrey)
{
    TPaletteGeneratorRequest seen;
    SetPaletteGenerator([&](const TPaletteGeneratorRequest& request, TRGBTable8& table) {
        seen = request;
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)].red = static_cast<uint8_t>(i);
        return 256;
    });
    CreateDefaultPalette();
    EXPECT_EQ(seen.numGraysWanted, 15);
    EXPECT_EQ(seen.hueSteps, 20);
    EXPECT_EQ(seen.minLuminosity, 90);
    EXPECT_EQ(seen.maxLuminosity, 10);
    EXPECT_EQ(seen.luminositySteps, 12);
    EXPECT_EQ(DefaultPalette[0].red, 64);
    EXPECT_EQ(DefaultPalette[0].green, 64);
    EXPECT_EQ(DefaultPalette[0].blue, 64);
    EXPECT_EQ(DefaultPalette[1].red, 0);
    EXPECT_EQ(DefaultPalette[255].red, 254);
}

} // namespace
