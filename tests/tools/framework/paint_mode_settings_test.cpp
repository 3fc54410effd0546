/*
 * Checks the paint mode settings first as a plain object, for slot stepping, level scaling and the
 * stereo pattern offset, and then through the preferences, where values are saved and read back
 * after a simulated restart. The stored tests share process-wide state: the installed settings,
 * ExternalPresets and the root folder of the settings store. The fixture points the store at a
 * temporary folder and resets that state around each test. Each stored test installs the settings
 * before it loads or applies presets.
 */
#include "tools/framework/paint_mode_settings.h"

#include "core/message_timer.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "model/imaging/halftone_pattern.h"
#include "model/project/stereo_draw_processor.h"
#include "platform/known_folders.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PaintModeSettingsTest, SlotsClampAndLevelsScaleTo256)
{
    TPaintModeSettings settings;
    // Slots run from 0 to 7, and stepping stops at either end instead of wrapping: 6 + 3 = 9 gives
    // 7.
    settings.cycleHalftonePatternSlot(-1);
    EXPECT_EQ(settings.halftonePatternSlot, 0);
    settings.halftonePatternSlot = 6;
    settings.cycleHalftonePatternSlot(3);
    EXPECT_EQ(settings.halftonePatternSlot, 7);

    settings.setActiveHalftoneLevel256(256);
    EXPECT_EQ(settings.getActiveHalfToneLevel256(), 256);
    EXPECT_EQ(settings.getActiveHalftoneLevel(), 1.0);
    // Moves from slot 7 to slot 6, whose level was not touched above.
    settings.cycleHalftonePatternSlot(-1);
    EXPECT_NE(settings.getActiveHalfToneLevel256(), 256) << "each slot has its own level";
}

TEST(PaintModeSettingsTest, StereoShiftLinesThePatternUpInBothHalves)
{
    TPaintModeSettings settings;
    settings.halftonePattern().pattern().setBayer16();
    TStereoDrawSettings stereo;
    stereo.baseOffset = 100;
    stereo.offsetDelta = 4;
    settings.applyStereoDrawingDeltaToHalftonePatternOffset(stereo, {});
    EXPECT_EQ(settings.halftonePattern().pattern().offsetX(), -8) << "-(4 + 100 rem 16)";
    // The shift of 3 takes the place of offsetDelta: -(3 + 100 rem 16) = -7. The result does not
    // build on the earlier -8, and the 9 plays no part.
    settings.applyStereoDrawingDeltaToHalftonePatternOffset(stereo, {3, 9});
    EXPECT_EQ(settings.halftonePattern().pattern().offsetX(), -7) << "the first shift value wins";
    settings.resetHalftonePatternOffset();
    EXPECT_EQ(settings.halftonePattern().pattern().offsetX(), 0);
}

class PaintModeSettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
        QDir().mkpath(folder.filePath("Documents"));
        SetDocumentsFolderOverride(folder.filePath("Documents"));
        InitializeMessageTimerModule();
        ExternalPresets = TExternalPresets();
    }
    void TearDown() override
    {
        // Teardown runs in reverse: the settings go before the timer module, which was up before
        // they were installed.
        TearDownPaintModeSettings();
        TearDownMessageTimerModule();
        SetDocumentsFolderOverride(QString());
        TSettingsStore::setRootFolder(folder.filePath("unused"));
        ExternalPresets = TExternalPresets();
    }
    // As if the program ended and started again.
    void restart()
    {
        TearDownPaintModeSettings();
        ExternalPresets = TExternalPresets();
        // With the cache kept, the load could be answered from memory and would not prove that the
        // values were written.
        TSettingsStore::discardCache();
        InstallPaintModeSettings();
        LoadPreferences(nullptr);
    }

    QTemporaryDir folder;
};

TEST_F(PaintModeSettingsStoreTest, AFreshStoreGivesTheDefaults)
{
    InstallPaintModeSettings();
    LoadPreferences(nullptr);
    const TPaintModeSettings& s = *PaintModeSettings();
    EXPECT_EQ(s.Brighten, 25);
    EXPECT_EQ(s.Translucent, 63);
    EXPECT_EQ(s.Saturation, 25);
    EXPECT_EQ(s.Hue, 25);
    EXPECT_EQ(s.halftonePatternSlot, 0);
    EXPECT_EQ(s.transparencyLockType, tlTransparent);
    EXPECT_TRUE(s.mixPaintOnAlpha);
}

TEST_F(PaintModeSettingsStoreTest, ValuesRoundTripButTheSwitchesStartOff)
{
    InstallPaintModeSettings();
    LoadPreferences(nullptr);
    TPaintModeSettings& s = *PaintModeSettings();
    s.Brighten = 11;
    s.Translucent = 12;
    s.Saturation = 13;
    s.Hue = 14;
    s.halftonePatternSlot = 5;
    s.halftonePattern().setFileName(QStringLiteral("dots.png"));
    s.halftonePatternsFolder = QStringLiteral("/patterns");
    s.transparencyLockType = tlImage;
    s.mixPaintOnAlpha = false;
    // These three are switched on so that reading false after the restart shows they are not
    // carried over.
    s.transparencyLockEnabled = true;
    s.ditherWhileDrawing = true;
    s.ditherInverse = true;
    SavePreferences();

    restart();
    const TPaintModeSettings& r = *PaintModeSettings();
    EXPECT_EQ(r.Brighten, 11);
    EXPECT_EQ(r.Translucent, 12);
    EXPECT_EQ(r.Saturation, 13);
    EXPECT_EQ(r.Hue, 14);
    EXPECT_EQ(r.halftonePatternSlot, 5);
    EXPECT_EQ(r.halftonePattern().fileName(), QStringLiteral("dots.png"));
    EXPECT_EQ(r.halftonePatternsFolder, QStringLiteral("/patterns"));
    EXPECT_EQ(r.transparencyLockType, tlImage);
    EXPECT_FALSE(r.mixPaintOnAlpha);
    EXPECT_FALSE(r.transparencyLockEnabled);
    EXPECT_FALSE(r.ditherWhileDrawing);
    EXPECT_FALSE(r.ditherInverse);
}

TEST_F(PaintModeSettingsStoreTest, StoredValuesOutOfRangeFallBack)
{
    InstallPaintModeSettings();
    // Two different rules apply: an unknown lock type falls back to the default, while a slot past
    // the end is clamped, so 12 becomes 7.
    ExternalPresets.paintMode.transparencyLockType = 7;
    ExternalPresets.paintMode.halftonePatternSlot = 12;
    PaintModeSettings()->applyPresets(ExternalPresets);
    EXPECT_EQ(PaintModeSettings()->transparencyLockType, tlTransparent);
    EXPECT_EQ(PaintModeSettings()->halftonePatternSlot, 7);
}

} // namespace
