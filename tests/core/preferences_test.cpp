/*
 * Exercises loading, saving and resetting of the program's settings through the global records
 * Preferences, AppPresets, OptionFlags and ExternalPresets. SetPreferenceDefaults fills the
 * records from the settings store or from defaults, and SavePreferences writes them back; a test
 * simulates a program restart between the two by clearing the records and the store's cache. Other
 * parts of the program join in through interfaces for presets, halftone patterns and grids, which
 * small fakes stand in for. Project defaults have their own load and save pair on the same store.
 */
#include "core/preferences.h"

#include "core/message_timer.h"
#include "core/recent_files.h"
#include "core/reg_ini_file.h"
#include "core/settings.h"
#include "core/settings_store.h"
#include "platform/known_folders.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>
#include <type_traits>

#include <gtest/gtest.h>

namespace {

// Gives each test an empty store, a documents folder of its own and cleared global records. All of
// these are shared by the process, so what SetUp changes has to be undone in TearDown.
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Comes before anything that could touch settings, so that the tests read and write only
        // below the temporary folder.
        TSettingsStore::setRootFolder(folder.filePath("config"));
        documents = folder.filePath("Documents");
        QDir().mkpath(documents);
        // The default folders are derived from the documents folder. Without the override their
        // expected paths would depend on the machine.
        SetDocumentsFolderOverride(documents);
        // Provides the program folder, which SavePreferences stores as AppDir.
        InitializeMessageTimerModule();
        clearRecords();
        // The recent list is reached through a global pointer and belongs to the fixture, so the
        // pointer has to be reset before the fixture object is destroyed.
        RecentFiles = &recentFiles;
    }

    void TearDown() override
    {
        RecentFiles = nullptr;
        TearDownMessageTimerModule();
        SetDocumentsFolderOverride(QString());
        TSettingsStore::setRootFolder(folder.filePath("unused"));
        clearRecords();
    }

    // Assigns fresh values to the same global objects instead of replacing the objects. References
    // taken to their fields therefore stay valid across a restart, which the table test below
    // relies on.
    static void clearRecords()
    {
        Preferences = TPreferences();
        AppPresets = TAppPresets();
        OptionFlags = TOptionFlags();
        ExternalPresets = TExternalPresets();
    }

    // As if the program ended and started again.
    void restart()
    {
        clearRecords();
        recentFiles.clear();
        // Without this, the next load could be answered from memory and would not show that the
        // values had really been written out.
        TSettingsStore::discardCache();
    }

    static QString stored(const QString& section, const QString& name)
    {
        // The marker is not a value any test stores, so a result equal to it means that the entry
        // does not exist.
        return TRegIniFile(GetRegistryRootKey()).ReadString(section, name, QStringLiteral("<missing>"));
    }

    static void store(const QString& section, const QString& name, const QString& value)
    {
        TRegIniFile(GetRegistryRootKey()).WriteString(section, name, value);
    }

    QTemporaryDir folder;
    QString documents;
    QStringList recentFiles;
};

// Loads from a store without entries and with no pattern catalog, which is allowed. Whoever
// changes a default on purpose has to change it here as well.
TEST_F(PreferencesTest, EmptyStoreGivesTheTableDefaults)
{
    SetPreferenceDefaults(nullptr);
    const TPreferences& p = Preferences;
    EXPECT_TRUE(p.autoMove);
    EXPECT_FALSE(p.NewOnStartup);
    EXPECT_EQ(p.DefaultZoom, 8);
    EXPECT_EQ(p.BrushScale, 1);
    EXPECT_TRUE(p.useDarkSkin);
    EXPECT_EQ(p.JPEGQuality, 80);
    EXPECT_TRUE(p.TgaCompressed);
    EXPECT_EQ(p.mouseWheelOptionShift, mwoGetBrushFromContainer);
    EXPECT_EQ(p.mouseWheelOptionAlt, mwoSwitchFrame);
    EXPECT_EQ(p.transparencyPatternColor1, 0xFF808080u);
    EXPECT_EQ(p.transparencyPatternColor2, 0xFFC0C0C0u);
    EXPECT_EQ(p.brushContainer.backgroundColor, 0xFFCCCCCCu);
    EXPECT_EQ(p.brushContainer.sizeMode, bcsmMedium);
    EXPECT_FALSE(p.useWebSiteHelp);
    EXPECT_EQ(p.dpiAwareness, dpiPerMonitor);
    // The middle button starts with a key stroke and the additional left button, while the checks
    // on the extra buttons expect them switched off.
    EXPECT_EQ(p.mouseButtonSettings.middle.behavior, mbbKeyStroke);
    EXPECT_EQ(p.mouseButtonSettings.middle.keyStroke, 32);
    EXPECT_TRUE(p.mouseButtonSettings.middle.additionalLMB);
    EXPECT_EQ(p.mouseButtonSettings.extra2.behavior, mbbDisabled);
    EXPECT_FALSE(p.mouseButtonSettings.extra1.additionalLMB);

    const TAppPresets& a = AppPresets;
    EXPECT_EQ(a.brushSprayType, stDots);
    EXPECT_EQ(a.brushSprayPressure, 80);
    EXPECT_EQ(a.colorQuantizationPresets.reduceNumColors, 256);
    EXPECT_TRUE(a.colorQuantizationPresets.importAlphaData);
    EXPECT_EQ(a.defaultImageFileType, "png");
    EXPECT_EQ(a.defaultAnimationFileType, "flc");
    EXPECT_EQ(a.defaultPaletteFileType, "rgbpal");
    // Load and project folders default to the documents folder itself, whereas palettes and
    // patterns get subfolders whose paths end in a slash.
    EXPECT_EQ(a.imageLoadFolder, documents);
    EXPECT_EQ(a.userProjectFolder, documents);
    EXPECT_EQ(a.userPaletteFolder, documents + "/Tessary - V8/palettes/");
    EXPECT_EQ(a.userPatternFolder, documents + "/Tessary - V8/patterns/");
    EXPECT_TRUE(a.penTabletSettings.brushSizePressureSetting.enabled);
    EXPECT_FALSE(a.penTabletSettings.opacityPressureSetting.enabled);
    EXPECT_EQ(a.penTabletSettings.brushSizePressureSetting.maxScale, 8);
    EXPECT_EQ(a.penTabletSettings.modeScalePressureSetting.minScale, 20);
    EXPECT_EQ(a.penTabletSettings.minPressure, 10);
    EXPECT_EQ(a.penTabletSettings.maxPressure, 90);
    EXPECT_TRUE(a.showGridInMagnifyWindow);
    EXPECT_FALSE(a.initialAppBehaviorDefined);
    EXPECT_TRUE(OptionFlags.homeScreenEnabled);
    EXPECT_TRUE(OptionFlags.animationPlaybackInMagnifyWindow);

    const TExternalPresets& e = ExternalPresets;
    EXPECT_EQ(e.paintMode.Brighten, 25);
    EXPECT_EQ(e.paintMode.Translucent, 63);
    EXPECT_EQ(e.paintMode.alphaShade, 15);
    EXPECT_TRUE(e.paintMode.mixPaintOnAlpha);
    EXPECT_EQ(e.paintMode.halftonePatternsFolder, documents + "/Tessary - V8/patterns/");
    EXPECT_TRUE(e.fill.isolated);
    EXPECT_EQ(e.tools.pipetteLayerSelection, 2);
    EXPECT_EQ(e.tools.magicWandBrushPickupIsolated, 1);
    EXPECT_EQ(e.tools.brushPickupTransparencyMode, 1);
    EXPECT_EQ(e.tools.animBrushFramesToGrab, 10);
    EXPECT_TRUE(e.tools.pickAnimBrush);
    EXPECT_EQ(BrushPickupLayerSelection, flsCurrent);
    EXPECT_TRUE(recentFiles.isEmpty());
}

// Covers a sample of each kind of value, from flags, numbers and enums to texts and the recent
// list. None of the values set here is the default, so a value that was lost on the way cannot
// pass by falling back to it.
TEST_F(PreferencesTest, SavedValuesComeBackAfterARestart)
{
    SetPreferenceDefaults(nullptr);
    Preferences.DefaultZoom = 3;
    Preferences.useDarkSkin = false;
    // The top bit is set, so this colour is negative when written as a signed number and shows
    // that the sign survives the round trip.
    Preferences.transparencyPatternColor1 = 0x80123456u;
    Preferences.mouseWheelOptionCtrl = mwoSwitchGradientColor;
    // 49473 is above the signed 16-bit range, so reading the key as a signed 16-bit number would
    // break it.
    Preferences.mouseButtonSettings.extra1.keyStrokeAltGr = 0xC141;
    Preferences.tabletType = ttWinApi;
    AppPresets.defaultImageFileType = "bmp";
    AppPresets.imageSaveFolder = "/home/u/saved images";
    AppPresets.penTabletSettings.gradientPressureSetting = {true, 5, 55};
    AppPresets.penTabletSettings.useGradientHalftone = true;
    // With 70 as the maximum the range is wide enough to escape the correction made on load.
    AppPresets.penTabletSettings.minPressure = 20;
    AppPresets.penTabletSettings.maxPressure = 70;
    AppPresets.colorQuantizationPresets.method = cqmFloidSteinberg;
    OptionFlags.homeScreenEnabled = false;
    ExternalPresets.paintMode.Hue = 77;
    ExternalPresets.tools.dotSpace = 4;
    ExternalPresets.fill.halftonePatternFileName = "dots.png";
    recentFiles = QStringList({"/a.tsr", "/b.png"});
    SavePreferences();

    restart();
    SetPreferenceDefaults(nullptr);
    EXPECT_EQ(Preferences.DefaultZoom, 3);
    EXPECT_FALSE(Preferences.useDarkSkin);
    EXPECT_EQ(Preferences.transparencyPatternColor1, 0x80123456u);
    EXPECT_EQ(Preferences.mouseWheelOptionCtrl, mwoSwitchGradientColor);
    EXPECT_EQ(Preferences.mouseButtonSettings.extra1.keyStrokeAltGr, 0xC141);
    EXPECT_EQ(Preferences.tabletType, ttWinApi);
    EXPECT_EQ(AppPresets.defaultImageFileType, "bmp");
    EXPECT_EQ(AppPresets.imageSaveFolder, "/home/u/saved images");
    EXPECT_TRUE(AppPresets.penTabletSettings.gradientPressureSetting.enabled);
    EXPECT_EQ(AppPresets.penTabletSettings.gradientPressureSetting.minScale, 5);
    EXPECT_EQ(AppPresets.penTabletSettings.gradientPressureSetting.maxScale, 55);
    EXPECT_TRUE(AppPresets.penTabletSettings.useGradientHalftone);
    EXPECT_EQ(AppPresets.penTabletSettings.minPressure, 20);
    EXPECT_EQ(AppPresets.penTabletSettings.maxPressure, 70);
    EXPECT_EQ(AppPresets.colorQuantizationPresets.method, cqmFloidSteinberg);
    EXPECT_FALSE(OptionFlags.homeScreenEnabled);
    EXPECT_EQ(ExternalPresets.paintMode.Hue, 77);
    EXPECT_EQ(ExternalPresets.tools.dotSpace, 4);
    EXPECT_EQ(ExternalPresets.fill.halftonePatternFileName, "dots.png");
    EXPECT_EQ(recentFiles, QStringList({"/a.tsr", "/b.png"}));
    // AppDir is not a field the user sets: the save writes the current program folder, with its
    // closing slash.
    EXPECT_EQ(stored("Directories", "AppDir"), ProgramFolder());
    EXPECT_TRUE(ProgramFolder().endsWith('/'));
}

// Every stored value of the full save and load, by section and name, with a
// text that differs from its default. Read-only and forced values
// ("FloodFillMode", "PM_AlphaShade") and the folder and recent-file lists
// have tests of their own.
struct TFieldAccess
{
    // Both functions work on the text form of one field, so fields of different types fit into a
    // single table of rows. They hold a reference to the field, and the global records they point
    // into live as long as the program.
    std::function<void(const QString&)> set;
    std::function<QString()> get;
};

// Accepts any number other than 0 as true but always gives back "0" or "1", the two texts that are
// stored for flags.
TFieldAccess Of(bool& field)
{
    return {[&field](const QString& text) { field = text.toInt() != 0; },
            [&field] { return QString::number(field ? 1 : 0); }};
}

TFieldAccess Of(int32_t& field)
{
    return {[&field](const QString& text) { field = text.toInt(); }, [&field] { return QString::number(field); }};
}

// A 32-bit colour is stored as its signed value.
TFieldAccess Of(uint32_t& field)
{
    // Reads through a signed number: "-1030" becomes 0xFFFFFBFA, and the getter turns it back into
    // -1030. An unsigned text above 2147483647 would not fit toInt, which then returns 0.
    return {[&field](const QString& text) { field = static_cast<uint32_t>(text.toInt()); },
            [&field] { return QString::number(static_cast<int32_t>(field)); }};
}

TFieldAccess Of(uint16_t& field)
{
    // Key strokes take this overload. The texts in the table, such as 16425, fit into 16 bits, so
    // the cast loses nothing.
    return {[&field](const QString& text) { field = static_cast<uint16_t>(text.toInt()); },
            [&field] { return QString::number(field); }};
}

TFieldAccess Of(QString& field)
{
    return {[&field](const QString& text) { field = text; }, [&field] { return field; }};
}

template <typename E>
    requires std::is_enum_v<E>
TFieldAccess Of(E& field)
{
    // Casts without a range check, so the table has to use numbers that the enum really has. The
    // load itself replaces numbers outside the enum by the default.
    return {[&field](const QString& text) { field = static_cast<E>(text.toInt()); },
            [&field] { return QString::number(static_cast<int32_t>(field)); }};
}

// Sets all fields to their test texts, saves once, compares the stored entries, then restarts and
// compares the fields. Setting all of them before the save makes two fields that share a name, or
// write to each other's entry, visible. A newly stored setting needs a row here.
TEST_F(PreferencesTest, EveryValueIsSavedAndLoadedUnderItsSectionAndName)
{
    struct Row
    {
        const char* section;
        const char* name;
        TFieldAccess field;
        const char* text;
    };
    // The stored names are a fixed format and do not always follow the fields: FrameLoadDir
    // belongs to imageLoadFolder, and ditherPressureSetting to halftonePressureSetting. Renaming a
    // field must leave its stored name alone. Plain integers are expected back unclamped, such as
    // 122 for JPEGQuality, but the pressure limits 21 and 77 are chosen to lie far enough apart to
    // pass the correction on load.
    const Row rows[] = {
        {"Directories", "AniLoadDir", Of(AppPresets.animationLoadFolder), "/v/AniLoadDir"},
        {"Directories", "AniSaveDir", Of(AppPresets.animationSaveFolder), "/v/AniSaveDir"},
        {"Directories", "AnimBrushLoadDir", Of(AppPresets.animBrushLoadFolder), "/v/AnimBrushLoadDir"},
        {"Directories", "AnimBrushSaveDir", Of(AppPresets.animBrushSaveFolder), "/v/AnimBrushSaveDir"},
        {"Directories", "BrushLoadDir", Of(AppPresets.brushLoadFolder), "/v/BrushLoadDir"},
        {"Directories", "BrushSaveDir", Of(AppPresets.brushSaveFolder), "/v/BrushSaveDir"},
        {"Directories", "FrameLoadDir", Of(AppPresets.imageLoadFolder), "/v/FrameLoadDir"},
        {"Directories", "FrameSaveDir", Of(AppPresets.imageSaveFolder), "/v/FrameSaveDir"},
        {"Directories", "StenLoadDir", Of(AppPresets.stencilLoadFolder), "/v/StenLoadDir"},
        {"Directories", "StenSaveDir", Of(AppPresets.stencilSaveFolder), "/v/StenSaveDir"},
        {"Directories", "TileLibraryLoadDir", Of(AppPresets.tileLibraryLoadFolder), "/v/TileLibraryLoadDir"},
        {"Directories", "animationSaveAsSingleImagesFolder", Of(AppPresets.animationSaveAsSingleImagesFolder), "/v/animationSaveAsSingleImagesFolder"},
        {"Directories", "userPaletteFolder", Of(AppPresets.userPaletteFolder), "/v/userPaletteFolder"},
        {"Directories", "userPatternFolder", Of(AppPresets.userPatternFolder), "/v/userPatternFolder"},
        {"Directories", "userProjectFolder", Of(AppPresets.userProjectFolder), "/v/userProjectFolder"},
        {"Options", "animationPlaybackInMagnifyWindow", Of(OptionFlags.animationPlaybackInMagnifyWindow), "0"},
        {"Options", "homeScreenEnabled", Of(OptionFlags.homeScreenEnabled), "0"},
        {"Preferences", "AutoMove", Of(Preferences.autoMove), "0"},
        {"Preferences", "BrushScale", Of(Preferences.BrushScale), "119"},
        {"Preferences", "DefaultZoom", Of(Preferences.DefaultZoom), "120"},
        {"Preferences", "JPEGProgressive", Of(Preferences.JPEGProgressive), "1"},
        {"Preferences", "JPEGQuality", Of(Preferences.JPEGQuality), "122"},
        {"Preferences", "NewOnStartup", Of(Preferences.NewOnStartup), "1"},
        {"Preferences", "PNGProgressive", Of(Preferences.PNGProgressive), "1"},
        {"Preferences", "SingleDot", Of(Preferences.SingleDot), "0"},
        {"Preferences", "TgaCompressed", Of(Preferences.TgaCompressed), "0"},
        {"Preferences", "UpdateMagnify", Of(Preferences.UpdateMagnify), "0"},
        {"Preferences", "allowCanvasAutoScrolling", Of(Preferences.allowCanvasAutoScrolling), "0"},
        {"Preferences", "brushContainer.autoZoom", Of(Preferences.brushContainer.autoZoom), "0"},
        {"Preferences", "brushContainer.backgroundColor", Of(Preferences.brushContainer.backgroundColor), "-1030"},
        {"Preferences", "brushContainer.backgroundType", Of(Preferences.brushContainer.backgroundType), "1"},
        {"Preferences", "brushContainer.sizeMode", Of(Preferences.brushContainer.sizeMode), "0"},
        {"Preferences", "checkForUpdates", Of(Preferences.checkForUpdates), "0"},
        {"Preferences", "coordinatesStartWithOne", Of(Preferences.coordinatesStartWithOne), "1"},
        {"Preferences", "disableAltMenu", Of(Preferences.disableAltMenu), "0"},
        {"Preferences", "doubleCoursorSize", Of(Preferences.doubleCoursorSize), "1"},
        {"Preferences", "dpiAwareness", Of(Preferences.dpiAwareness), "0"},
        {"Preferences", "enableMultiThreading", Of(Preferences.enableMultiThreading), "1"},
        {"Preferences", "mouseButton.extra1.additionalLMB", Of(Preferences.mouseButtonSettings.extra1.additionalLMB), "1"},
        {"Preferences", "mouseButton.extra1.behavior", Of(Preferences.mouseButtonSettings.extra1.behavior), "1"},
        {"Preferences", "mouseButton.extra1.keyStroke", Of(Preferences.mouseButtonSettings.extra1.keyStroke), "16425"},
        {"Preferences", "mouseButton.extra1.keyStrokeAlt", Of(Preferences.mouseButtonSettings.extra1.keyStrokeAlt), "16426"},
        {"Preferences", "mouseButton.extra1.keyStrokeAltGr", Of(Preferences.mouseButtonSettings.extra1.keyStrokeAltGr), "16427"},
        {"Preferences", "mouseButton.extra1.keyStrokeCtrl", Of(Preferences.mouseButtonSettings.extra1.keyStrokeCtrl), "16428"},
        {"Preferences", "mouseButton.extra1.keyStrokeShift", Of(Preferences.mouseButtonSettings.extra1.keyStrokeShift), "16429"},
        {"Preferences", "mouseButton.extra2.additionalLMB", Of(Preferences.mouseButtonSettings.extra2.additionalLMB), "1"},
        {"Preferences", "mouseButton.extra2.behavior", Of(Preferences.mouseButtonSettings.extra2.behavior), "1"},
        {"Preferences", "mouseButton.extra2.keyStroke", Of(Preferences.mouseButtonSettings.extra2.keyStroke), "16432"},
        {"Preferences", "mouseButton.extra2.keyStrokeAlt", Of(Preferences.mouseButtonSettings.extra2.keyStrokeAlt), "16433"},
        {"Preferences", "mouseButton.extra2.keyStrokeAltGr", Of(Preferences.mouseButtonSettings.extra2.keyStrokeAltGr), "16434"},
        {"Preferences", "mouseButton.extra2.keyStrokeCtrl", Of(Preferences.mouseButtonSettings.extra2.keyStrokeCtrl), "16435"},
        {"Preferences", "mouseButton.extra2.keyStrokeShift", Of(Preferences.mouseButtonSettings.extra2.keyStrokeShift), "16436"},
        {"Preferences", "mouseButton.middle.additionalLMB", Of(Preferences.mouseButtonSettings.middle.additionalLMB), "0"},
        {"Preferences", "mouseButton.middle.behavior", Of(Preferences.mouseButtonSettings.middle.behavior), "0"},
        {"Preferences", "mouseButton.middle.keyStroke", Of(Preferences.mouseButtonSettings.middle.keyStroke), "16439"},
        {"Preferences", "mouseButton.middle.keyStrokeAlt", Of(Preferences.mouseButtonSettings.middle.keyStrokeAlt), "16440"},
        {"Preferences", "mouseButton.middle.keyStrokeAltGr", Of(Preferences.mouseButtonSettings.middle.keyStrokeAltGr), "16441"},
        {"Preferences", "mouseButton.middle.keyStrokeCtrl", Of(Preferences.mouseButtonSettings.middle.keyStrokeCtrl), "16442"},
        {"Preferences", "mouseButton.middle.keyStrokeShift", Of(Preferences.mouseButtonSettings.middle.keyStrokeShift), "16443"},
        {"Preferences", "mouseWheelOption", Of(Preferences.mouseWheelOption), "1"},
        {"Preferences", "mouseWheelOptionAlt", Of(Preferences.mouseWheelOptionAlt), "9"},
        {"Preferences", "mouseWheelOptionCtrl", Of(Preferences.mouseWheelOptionCtrl), "1"},
        {"Preferences", "mouseWheelOptionShift", Of(Preferences.mouseWheelOptionShift), "0"},
        {"Preferences", "paintModeSelectionToggles", Of(Preferences.paintModeSelectionToggles), "0"},
        {"Preferences", "showSplashScreen", Of(Preferences.showSplashScreen), "0"},
        {"Preferences", "showStartupTips", Of(Preferences.showStartupTips), "0"},
        {"Preferences", "tabletType", Of(Preferences.tabletType), "1"},
        {"Preferences", "transparencyPatternColor1", Of(Preferences.transparencyPatternColor1), "-1068"},
        {"Preferences", "transparencyPatternColor2", Of(Preferences.transparencyPatternColor2), "-1069"},
        {"Preferences", "transparencyPatternSquareSize", Of(Preferences.transparencyPatternSquareSize), "170"},
        {"Preferences", "useDarkSkin", Of(Preferences.useDarkSkin), "0"},
        {"Preferences", "useWebSiteHelp", Of(Preferences.useWebSiteHelp), "1"},
        {"Presets", "BrushSprayFlat", Of(AppPresets.brushSprayFlat), "1"},
        {"Presets", "BrushSprayPressure", Of(AppPresets.brushSprayPressure), "174"},
        {"Presets", "BrushSprayRadius", Of(AppPresets.brushSprayRadius), "175"},
        {"Presets", "BrushSprayType", Of(AppPresets.brushSprayType), "0"},
        {"Presets", "FloodFill.autoClose", Of(ExternalPresets.fill.autoClose), "1"},
        {"Presets", "FloodFill.halftonePatternFileName", Of(ExternalPresets.fill.halftonePatternFileName), "/v/FloodFill.halftonePatternFileName"},
        {"Presets", "FloodFill.isolated", Of(ExternalPresets.fill.isolated), "0"},
        {"Presets", "FloodFill.useHalftonePattern", Of(ExternalPresets.fill.useHalftonePattern), "1"},
        {"Presets", "FloodFillTolerance", Of(ExternalPresets.fill.tolerance), "181"},
        {"Presets", "PM_Brighten", Of(ExternalPresets.paintMode.Brighten), "182"},
        {"Presets", "PM_Hue", Of(ExternalPresets.paintMode.Hue), "183"},
        {"Presets", "PM_Saturation", Of(ExternalPresets.paintMode.Saturation), "184"},
        {"Presets", "PM_Translucent", Of(ExternalPresets.paintMode.Translucent), "185"},
        {"Presets", "PM_halftonePatternFileName", Of(ExternalPresets.paintMode.halftonePatternFileName), "/v/PM_halftonePatternFileName"},
        {"Presets", "PM_halftonePatternSlot", Of(ExternalPresets.paintMode.halftonePatternSlot), "187"},
        {"Presets", "PM_halftonePatternsFolder", Of(ExternalPresets.paintMode.halftonePatternsFolder), "/v/PM_halftonePatternsFolder"},
        {"Presets", "allowAnimWindowBelowOne", Of(AppPresets.allowAnimWindowBelowOne), "0"},
        {"Presets", "allowFullScreenWindowBelowOne", Of(AppPresets.allowFullScreenWindowBelowOne), "0"},
        {"Presets", "allowMagnifyWindowBelowOne", Of(AppPresets.allowMagnifyWindowBelowOne), "0"},
        {"Presets", "altPickColorMode", Of(AppPresets.altPickColorMode), "1"},
        {"Presets", "animWindowFollowsMagnify", Of(AppPresets.animWindowFollowsMagnify), "0"},
        {"Presets", "autoActivateTilePlaceMode", Of(AppPresets.autoActivateTilePlaceMode), "0"},
        {"Presets", "autoRewindAfterPlaybackStop", Of(AppPresets.autoRewindAfterPlaybackStop), "0"},
        {"Presets", "autoUpdateStencilOnSwitch", Of(AppPresets.autoUpdateStencilOnSwitch), "0"},
        {"Presets", "brushPickup.animBrushFramesToGrab", Of(ExternalPresets.tools.animBrushFramesToGrab), "197"},
        {"Presets", "brushPickup.assignHandleOnBrushPickup", Of(ExternalPresets.tools.assignHandleOnBrushPickup), "1"},
        {"Presets", "brushPickup.autoClose", Of(ExternalPresets.tools.brushPickupAutoClose), "1"},
        {"Presets", "brushPickup.brushPickupTransparencyMode", Of(ExternalPresets.tools.brushPickupTransparencyMode), "200"},
        {"Presets", "brushPickup.pickAnimBrush", Of(ExternalPresets.tools.pickAnimBrush), "0"},
        {"Presets", "brushPickup.trimOnBrushPickup", Of(ExternalPresets.tools.trimOnBrushPickup), "1"},
        {"Presets", "centerPreviewOnPlayback", Of(AppPresets.centerPreviewOnPlayback), "1"},
        {"Presets", "colorQuantizationPresets.importAlphaData", Of(AppPresets.colorQuantizationPresets.importAlphaData), "0"},
        {"Presets", "colorQuantizationPresets.method", Of(AppPresets.colorQuantizationPresets.method), "1"},
        {"Presets", "colorQuantizationPresets.paletteBuildMode", Of(AppPresets.colorQuantizationPresets.paletteBuildMode), "1"},
        {"Presets", "colorQuantizationPresets.reduceNumColors", Of(AppPresets.colorQuantizationPresets.reduceNumColors), "207"},
        {"Presets", "continuousPaintingSettings.pixelPerfectDrawingEnabled", Of(ExternalPresets.tools.pixelPerfectDrawingEnabled), "1"},
        {"Presets", "defaultAnimationFileType", Of(AppPresets.defaultAnimationFileType), "/v/defaultAnimationFileType"},
        {"Presets", "defaultBGColor", Of(AppPresets.defaultBGColor), "210"},
        {"Presets", "defaultImageFileType", Of(AppPresets.defaultImageFileType), "/v/defaultImageFileType"},
        {"Presets", "defaultPaletteFileType", Of(AppPresets.defaultPaletteFileType), "/v/defaultPaletteFileType"},
        {"Presets", "dottedPainting.dotSpace", Of(ExternalPresets.tools.dotSpace), "213"},
        {"Presets", "dottedPainting.mode", Of(ExternalPresets.tools.dottedPaintingMode), "214"},
        {"Presets", "globalMiscToolSettings.animPainting", Of(ExternalPresets.tools.animPainting), "1"},
        {"Presets", "globalMiscToolSettings.stampAnimBrush", Of(ExternalPresets.tools.stampAnimBrush), "0"},
        {"Presets", "initialAppBehaviorDefined", Of(AppPresets.initialAppBehaviorDefined), "1"},
        {"Presets", "limitFrameNavigation", Of(AppPresets.limitFrameNavigation), "0"},
        {"Presets", "magicWandBrushPickup.isolated", Of(ExternalPresets.tools.magicWandBrushPickupIsolated), "219"},
        {"Presets", "magicWandBrushPickup.limitType", Of(ExternalPresets.tools.magicWandBrushPickupLimitType), "220"},
        {"Presets", "magicWandBrushPickup.tolerance", Of(ExternalPresets.tools.magicWandBrushPickupTolerance), "221"},
        {"Presets", "magicWandSelection.isolated", Of(ExternalPresets.tools.magicWandSelectionIsolated), "222"},
        {"Presets", "magicWandSelection.tolerance", Of(ExternalPresets.tools.magicWandSelectionTolerance), "223"},
        {"Presets", "magnifier.relativeZoom", Of(ExternalPresets.tools.magnifierRelativeZoom), "1"},
        {"Presets", "magnifyWindowFollowsPreview", Of(AppPresets.magnifyWindowFollowsPreview), "0"},
        {"Presets", "moveLayer.autoSelectLayer", Of(ExternalPresets.tools.moveLayerAutoSelectLayer), "0"},
        {"Presets", "paintModeSettings.mixPaintOnAlpha", Of(ExternalPresets.paintMode.mixPaintOnAlpha), "0"},
        {"Presets", "paintModeSettings.transparencyLockType", Of(ExternalPresets.paintMode.transparencyLockType), "228"},
        {"Presets", "panArroundCanvas", Of(AppPresets.panArroundCanvas), "0"},
        {"Presets", "penTabletSettings.brushScalePressureSetting.enabled", Of(AppPresets.penTabletSettings.brushScalePressureSetting.enabled), "1"},
        {"Presets", "penTabletSettings.brushScalePressureSetting.maxScale", Of(AppPresets.penTabletSettings.brushScalePressureSetting.maxScale), "231"},
        {"Presets", "penTabletSettings.brushScalePressureSetting.minScale", Of(AppPresets.penTabletSettings.brushScalePressureSetting.minScale), "232"},
        {"Presets", "penTabletSettings.brushSizePressureSetting.enabled", Of(AppPresets.penTabletSettings.brushSizePressureSetting.enabled), "0"},
        {"Presets", "penTabletSettings.brushSizePressureSetting.maxScale", Of(AppPresets.penTabletSettings.brushSizePressureSetting.maxScale), "234"},
        {"Presets", "penTabletSettings.brushSizePressureSetting.minScale", Of(AppPresets.penTabletSettings.brushSizePressureSetting.minScale), "235"},
        {"Presets", "penTabletSettings.ditherPressureSetting.enabled", Of(AppPresets.penTabletSettings.halftonePressureSetting.enabled), "1"},
        {"Presets", "penTabletSettings.ditherPressureSetting.maxScale", Of(AppPresets.penTabletSettings.halftonePressureSetting.maxScale), "237"},
        {"Presets", "penTabletSettings.ditherPressureSetting.minScale", Of(AppPresets.penTabletSettings.halftonePressureSetting.minScale), "238"},
        {"Presets", "penTabletSettings.gradientPressureSetting.enabled", Of(AppPresets.penTabletSettings.gradientPressureSetting.enabled), "1"},
        {"Presets", "penTabletSettings.gradientPressureSetting.maxScale", Of(AppPresets.penTabletSettings.gradientPressureSetting.maxScale), "240"},
        {"Presets", "penTabletSettings.gradientPressureSetting.minScale", Of(AppPresets.penTabletSettings.gradientPressureSetting.minScale), "241"},
        {"Presets", "penTabletSettings.maxPressure", Of(AppPresets.penTabletSettings.maxPressure), "77"},
        {"Presets", "penTabletSettings.minPressure", Of(AppPresets.penTabletSettings.minPressure), "21"},
        {"Presets", "penTabletSettings.modeScalePressureSetting.enabled", Of(AppPresets.penTabletSettings.modeScalePressureSetting.enabled), "1"},
        {"Presets", "penTabletSettings.modeScalePressureSetting.maxScale", Of(AppPresets.penTabletSettings.modeScalePressureSetting.maxScale), "245"},
        {"Presets", "penTabletSettings.modeScalePressureSetting.minScale", Of(AppPresets.penTabletSettings.modeScalePressureSetting.minScale), "246"},
        {"Presets", "penTabletSettings.opacityPressureSetting.enabled", Of(AppPresets.penTabletSettings.opacityPressureSetting.enabled), "1"},
        {"Presets", "penTabletSettings.opacityPressureSetting.maxScale", Of(AppPresets.penTabletSettings.opacityPressureSetting.maxScale), "248"},
        {"Presets", "penTabletSettings.opacityPressureSetting.minScale", Of(AppPresets.penTabletSettings.opacityPressureSetting.minScale), "249"},
        {"Presets", "penTabletSettings.useGradientHalftone", Of(AppPresets.penTabletSettings.useGradientHalftone), "1"},
        {"Presets", "pipette.doubleClickToEdit", Of(ExternalPresets.tools.pipetteDoubleClickToEdit), "0"},
        {"Presets", "pipette.layerSelection", Of(ExternalPresets.tools.pipetteLayerSelection), "252"},
        {"Presets", "pipette.pickOnce", Of(ExternalPresets.tools.pipettePickOnce), "0"},
        {"Presets", "renderLightTableInMagnifyWindow", Of(AppPresets.renderLightTableInMagnifyWindow), "0"},
        {"Presets", "rewindAnimbrush", Of(AppPresets.rewindAnimbrush), "1"},
        {"Presets", "showFrameIn3dAnimationCreator", Of(AppPresets.showFrameIn3dAnimationCreator), "1"},
        {"Presets", "showGridInMagnifyWindow", Of(AppPresets.showGridInMagnifyWindow), "0"},
        {"Presets", "showGridInPreviewWindow", Of(AppPresets.showGridInPreviewWindow), "1"},
        {"Presets", "showMaskSelection", Of(AppPresets.showMaskSelection), "0"},
        {"Presets", "showSymmetryAxis", Of(AppPresets.showSymmetryAxis), "0"},
        {"Presets", "showTileIndicesInPreviewWindow", Of(AppPresets.showTileIndicesInPreviewWindow), "1"},
        {"Presets", "showTileLibraryWindow", Of(AppPresets.showTileLibraryWindow), "0"},
        {"Presets", "transformationSettings.relativeReferencePoint", Of(ExternalPresets.tools.relativeReferencePoint), "1"},
        {"Presets", "windowRearrangeRequired", Of(AppPresets.windowRearrangeRequired), "1"},
    };
    SetPreferenceDefaults(nullptr);
    for (const Row& row : rows) {
        // If the text equalled the default, a field that is never saved or loaded would pass
        // unnoticed. After a change of a default this line fails first, and the row then needs
        // another text.
        ASSERT_NE(row.field.get(), row.text) << row.name << " already holds the test value";
        row.field.set(row.text);
    }
    SavePreferences();
    // Checks the store before the restart, so that a wrong name used by both save and load, which
    // a round trip would hide, is found here.
    for (const Row& row : rows)
        EXPECT_EQ(stored(row.section, row.name), row.text) << row.section << " " << row.name;

    restart();
    // Puts the defaults back wherever the store gives nothing, so an entry that is written but not
    // read fails in the loop below.
    SetPreferenceDefaults(nullptr);
    for (const Row& row : rows)
        EXPECT_EQ(row.field.get(), row.text) << row.section << " " << row.name;
}

// The stored texts can be edited from outside or come from other settings, so the load has to
// decide for each value whether it can be used. A value that cannot be used falls back to its own
// default and leaves the others alone.
TEST_F(PreferencesTest, StoredTextsAreReadWithDefaultsForBadValues)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    // The cases are a text that is no number, enum numbers above and below their range, a flag
    // other than 0 or 1, a number too large for its field and a hexadecimal number.
    const Case cases[] = {
        {"DefaultZoom", "abc"},     {"mouseWheelOption", "99"}, {"dpiAwareness", "-1"},
        {"AutoMove", "7"},          {"useDarkSkin", "0"},       {"mouseButton.middle.keyStroke", "70000"},
        {"JPEGQuality", "$40"},
    };
    for (const Case& c : cases)
        store("Preferences", c.name, c.text);
    SetPreferenceDefaults(nullptr);
    EXPECT_EQ(Preferences.DefaultZoom, 8);
    EXPECT_EQ(Preferences.mouseWheelOption, mwoZoom);
    EXPECT_EQ(Preferences.dpiAwareness, dpiPerMonitor);
    // For a flag, 7 is not a bad value: anything other than 0 counts as true.
    EXPECT_TRUE(Preferences.autoMove);
    EXPECT_FALSE(Preferences.useDarkSkin);
    // 70000 does not fit into 16 bits. Cutting it down would give 4464, so the default has to
    // replace it before the conversion.
    EXPECT_EQ(Preferences.mouseButtonSettings.middle.keyStroke, 32);
    // A leading $ marks a hexadecimal number, so "$40" is 64.
    EXPECT_EQ(Preferences.JPEGQuality, 64);
}

// The load first puts the two limits in order and then looks at their distance. A range that is
// too narrow is replaced as a whole by 10 to 90, not widened.
TEST_F(PreferencesTest, PressureRangeIsCorrectedOnLoad)
{
    struct Case
    {
        int32_t storedMin, storedMax, loadedMin, loadedMax;
    };
    // 45 to 50 spans 5 and is replaced, while 40 to 50 spans 10 and is just wide enough. 50 to 45
    // is turned around first and then found too narrow.
    const Case cases[] = {
        {45, 50, 10, 90}, {40, 50, 40, 50}, {50, 45, 10, 90},
        {80, 20, 20, 80}, // reversed
        {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        store("Presets", "penTabletSettings.minPressure", QString::number(c.storedMin));
        store("Presets", "penTabletSettings.maxPressure", QString::number(c.storedMax));
        // Loads again without a restart, so each case also shows that the values of the case
        // before are replaced.
        SetPreferenceDefaults(nullptr);
        EXPECT_EQ(AppPresets.penTabletSettings.minPressure, c.loadedMin) << c.storedMin << "," << c.storedMax;
        EXPECT_EQ(AppPresets.penTabletSettings.maxPressure, c.loadedMax) << c.storedMin << "," << c.storedMax;
    }
}

// The request is handed to the session through the record, while the stored flag is already reset
// during the load.
TEST_F(PreferencesTest, PendingRearrangementIsConsumedByOneStart)
{
    store("Presets", "windowRearrangeRequired", "1");
    SetPreferenceDefaults(nullptr);
    EXPECT_TRUE(AppPresets.windowRearrangeRequired);
    // No save has happened yet. If the reset waited for one, a program that ended without saving
    // would rearrange its windows again at the next start.
    EXPECT_EQ(stored("Presets", "windowRearrangeRequired"), "0");
    restart();
    SetPreferenceDefaults(nullptr);
    EXPECT_FALSE(AppPresets.windowRearrangeRequired);
}

// Two values that do not take the normal round trip: the shade is saved but its stored value is
// not used on load, and the fill mode is loaded but not saved.
TEST_F(PreferencesTest, AlphaShadeLoadsAsFifteenAndFillModeIsReadOnly)
{
    store("Presets", "PM_AlphaShade", "40");
    store("Presets", "FloodFillMode", "3");
    SetPreferenceDefaults(nullptr);
    EXPECT_EQ(ExternalPresets.paintMode.alphaShade, 15);
    EXPECT_EQ(ExternalPresets.fill.fillMode, 3);
    // Both fields are changed to see the difference on save: 33 reaches the store, whereas the 5
    // does not and the stored 3 remains.
    ExternalPresets.paintMode.alphaShade = 33;
    ExternalPresets.fill.fillMode = 5;
    SavePreferences();
    EXPECT_EQ(stored("Presets", "PM_AlphaShade"), "33");
    EXPECT_EQ(stored("Presets", "FloodFillMode"), "3");
}

// A save writes one numbered entry for each file in the list and does not remove entries with
// higher numbers. Saving three files after five therefore replaces the first three only.
TEST_F(PreferencesTest, ShorterRecentListLeavesOlderEntriesBehind)
{
    SetPreferenceDefaults(nullptr);
    recentFiles = QStringList({"/1", "/2", "/3", "/4", "/5"});
    SavePreferences();
    recentFiles = QStringList({"/x", "/y", "/z"});
    SavePreferences();
    // The numbers start at 0, so the fifth file is entry 4.
    EXPECT_EQ(stored("Directories", "RecentFile4"), "/5");
    restart();
    SetPreferenceDefaults(nullptr);
    // The load goes by the entries it finds and not by a stored length, so "/4" and "/5" come back
    // behind the new files.
    EXPECT_EQ(recentFiles, QStringList({"/x", "/y", "/z", "/4", "/5"}));
}

// Fixes the exact texts in the store, which a round trip alone would not show.
TEST_F(PreferencesTest, BooleansAreStoredAsZeroOrOne)
{
    SetPreferenceDefaults(nullptr);
    Preferences.checkForUpdates = false;
    AppPresets.brushSprayFlat = true;
    SavePreferences();
    EXPECT_EQ(stored("Preferences", "AutoMove"), "1");
    EXPECT_EQ(stored("Preferences", "checkForUpdates"), "0");
    EXPECT_EQ(stored("Presets", "BrushSprayFlat"), "1");
    // The signed form of 0xFF808080, since 4286611584 less 4294967296 is -8355712.
    EXPECT_EQ(stored("Preferences", "transparencyPatternColor1"), "-8355712");
    EXPECT_EQ(stored("Preferences", "mouseButton.middle.additionalLMB"), "1");
    EXPECT_EQ(stored("Presets", "penTabletSettings.ditherPressureSetting.maxScale"), "100");
    // This name is not among the values that are saved, so the entry must not come into being.
    EXPECT_EQ(stored("Preferences", "CustomPaletteFile"), "<missing>");
}

// A reset has to clear the store and the records in memory together. If it cleared the store only,
// the next save would bring the old values back.
TEST_F(PreferencesTest, ResetRestoresDefaultsAndKeepsOtherSections)
{
    SetPreferenceDefaults(nullptr);
    AppPresets.defaultImageFileType = "gif";
    Preferences.DefaultZoom = 2;
    SavePreferences();
    // One entry each in a plain section, a nested section and the shortcuts. The first two go with
    // the reset, but the user's keys stay.
    store("Hints", "tipCheck", "1");
    store("Dialogs\\TDlgResize", "width", "100");
    store("ShortCuts", "miSave", "83");

    ResetAllSettings(nullptr);
    // The records hold the defaults right after the call, without another load.
    EXPECT_EQ(AppPresets.defaultImageFileType, "png");
    EXPECT_EQ(AppPresets.defaultAnimationFileType, "flc");
    EXPECT_EQ(AppPresets.defaultPaletteFileType, "rgbpal");
    EXPECT_EQ(AppPresets.penTabletSettings.brushSizePressureSetting.maxScale, 8);
    EXPECT_EQ(Preferences.DefaultZoom, 8);
    EXPECT_EQ(stored("Hints", "tipCheck"), "<missing>");
    EXPECT_EQ(stored("Dialogs\\TDlgResize", "width"), "<missing>");
    EXPECT_EQ(stored("ShortCuts", "miSave"), "83");

    // Saving right after the reset stores the built-in types, never empty ones.
    SavePreferences();
    EXPECT_EQ(stored("Presets", "defaultImageFileType"), "png");
}

// Stands in for a part of the program that owns a preset while it runs. On load it is given the
// presets, and on save it is asked to write its own value into them before they are stored.
class FakeHolder : public IPresetHolder
{
public:
    void collectPresets(TExternalPresets& presets) override { presets.tools.dotSpace = dotSpace; }
    void applyPresets(const TExternalPresets& presets) override { dotSpace = presets.tools.dotSpace; }
    int32_t dotSpace = 0;
};

// Records what the load passes to the pattern catalog, and answers from a list that the test
// fills.
class FakeCatalog : public IHalftonePatternCatalog
{
public:
    void loadPatterns(const QString& folder) override { loadedFolder = folder; }
    QString defaultPatternFile() const override { return QStringLiteral("default.png"); }
    bool hasPattern(const QString& fileName) const override
    {
        // Ignores case, so a stored file name in other letters still counts as present.
        return patterns.contains(fileName, Qt::CaseInsensitive);
    }
    void takeOverPaintModePattern(const QString& fileName) override { takenOver = fileName; }
    QString loadedFolder;
    QStringList patterns;
    QString takenOver;
};

// The holder is registered before the load, because the load is the moment when it receives the
// presets.
TEST_F(PreferencesTest, LaterSubsystemsTakePartThroughTheirInterfaces)
{
    FakeHolder holder;
    FakeCatalog catalog;
    catalog.patterns = {"default.png"};
    RegisterPresetHolder(&holder);
    // This file is not in the catalog's list, so the stored name cannot be used and the default
    // pattern has to take its place.
    store("Presets", "PM_halftonePatternFileName", "gone.png");
    store("Presets", "PM_halftonePatternsFolder", "/patterns");
    store("Presets", "dottedPainting.dotSpace", "6");

    SetPreferenceDefaults(&catalog);
    EXPECT_EQ(holder.dotSpace, 6);
    // The catalog is given the stored folder and not the default one below the documents folder.
    EXPECT_EQ(catalog.loadedFolder, "/patterns");
    EXPECT_EQ(ExternalPresets.paintMode.halftonePatternFileName, "default.png");
    // The catalog is told the name that was finally chosen, not the stored one.
    EXPECT_EQ(catalog.takenOver, "default.png");
    // Nothing is stored for the fill pattern, and with a catalog present an empty name is replaced
    // by the default as well.
    EXPECT_EQ(ExternalPresets.fill.halftonePatternFileName, "default.png");

    // Changed in the holder only, while the global presets still hold 6. The stored 9 shows that
    // the save asks the holder first.
    holder.dotSpace = 9;
    SavePreferences();
    EXPECT_EQ(stored("Presets", "dottedPainting.dotSpace"), "9");
    // The registration keeps a pointer to a local object, so it has to end before the test
    // returns. For the same reason this test uses no ASSERT, which would leave before this line.
    UnregisterPresetHolder(&holder);
}

// These routines read and write one value at a time, without the records and without a call to
// SavePreferences.
TEST_F(PreferencesTest, SingleValueRoutinesUseTheRootKey)
{
    WriteRegistryString("Updater", "lastCheck", "2026-01-01");
    WriteRegistryInteger("Updater", "failures", -3);
    // Dropping the cache right after the writes shows that the values are kept without a separate
    // save.
    TSettingsStore::discardCache();
    // Section and name are written in other letters than above, as lookup ignores case.
    EXPECT_EQ(ReadRegistryString("updater", "LASTCHECK", ""), "2026-01-01");
    EXPECT_EQ(ReadRegistryInteger("Updater", "failures", 0), -3);
    EXPECT_EQ(ReadRegistryInteger("Updater", "missing", 12), 12);
    EXPECT_EQ(GetRegistryRootKey(), "\\Software\\Velnara\\Tessary 8");
}

// Takes part in saving and loading project defaults with a single value of its own, written to
// whichever section it is given.
class FakeGrids : public IGridSettingsIO
{
public:
    void writeGridSettings(TPropertyContainerFacade& container, const QString& section) override
    {
        container.WriteInteger(section, "grid.width", width);
    }
    void readGridSettings(TPropertyContainerFacade& container, const QString& section) override
    {
        width = container.ReadInteger(section, "grid.width", 16);
        // Switches the grid on during the read, so that the test can see whether the loader
        // switches it off again afterwards.
        enabled = true;
    }
    void setEnabled(bool value) override { enabled = value; }
    int32_t width = 0;
    bool enabled = true;
};

// First checks the defaults of an empty store, where the grid interface may be null, then saves
// changed values and loads them into new objects.
TEST_F(PreferencesTest, ProjectDefaultsRoundTripWithGridsSwitchedOff)
{
    TProjectDefaults defaults;
    LoadProjectDefaults(defaults, nullptr);
    EXPECT_FALSE(defaults.useFps);
    EXPECT_TRUE(defaults.saveTrueColorWithPalette);
    EXPECT_EQ(defaults.channels.alphaBits, 8);
    EXPECT_TRUE(defaults.loopGif);
    EXPECT_EQ(defaults.gifLoopCount, 32000);
    EXPECT_TRUE(defaults.expandDelayForAVI);
    EXPECT_EQ(defaults.autoBackupTime, 30);
    EXPECT_EQ(defaults.tileWindowZoomFactor, 2.0f);
    EXPECT_EQ(defaults.pixelSize, (TPoint{1, 1}));

    defaults.useFps = true;
    defaults.channels.redBits = 5;
    defaults.cursorHotSpotY = 7;
    defaults.tileWindowZoomFactor = 1.5f;
    FakeGrids grids;
    grids.width = 24;
    const QLocale previous;
    // German writes a decimal comma. The stored factor must still be "1.5", or a file written
    // under one language could not be read under another.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SaveProjectDefaults(defaults, &grids);
    // The default locale holds for the whole process, so it is put back right after the save and
    // before any check.
    QLocale::setDefault(previous);
    EXPECT_EQ(stored("Preferences", "tileWindowZoomFactor"), "1.5");
    EXPECT_EQ(stored("Preferences", "useFps"), "1");

    TSettingsStore::discardCache();
    TProjectDefaults loaded;
    // Starts with width 0, so the 24 expected below can only come from the store; a missing entry
    // would give 16.
    FakeGrids loadedGrids;
    LoadProjectDefaults(loaded, &loadedGrids);
    EXPECT_TRUE(loaded.useFps);
    EXPECT_EQ(loaded.channels.redBits, 5);
    EXPECT_EQ(loaded.cursorHotSpotY, 7);
    // The store holds 1.5, yet the load gives 2.0, the same as from an empty store. The test fixes
    // this behaviour.
    EXPECT_EQ(loaded.tileWindowZoomFactor, 2.0f);
    EXPECT_EQ(loadedGrids.width, 24);
    // The read has just set this to true, so the loader must call setEnabled(false) after
    // readGridSettings and not before it.
    EXPECT_FALSE(loadedGrids.enabled);
}

// One setting now stands for two older ones, for bmp and png. An old entry that is set wins over
// the new one, even when the new one is stored as 0.
TEST_F(PreferencesTest, LegacyLeastColorsValuesAreHonouredThenCleared)
{
    store("Preferences", "saveBmpWidthLeastColors", "1");
    store("Preferences", "saveImageWithLeastColors", "0");
    store("Preferences", "pixelWidth", "2");
    TProjectDefaults defaults;
    LoadProjectDefaults(defaults, nullptr);
    EXPECT_TRUE(defaults.saveImageWithLeastColors);
    // Only the width is stored, so the height keeps its default of 1.
    EXPECT_EQ(defaults.pixelSize, (TPoint{2, 1}));
    SaveProjectDefaults(defaults, nullptr);
    // The old entries are cleared once their value has moved to the new name. Left at 1, they
    // would switch the option on again at each load after the user had turned it off.
    EXPECT_EQ(stored("Preferences", "saveBmpWidthLeastColors"), "0");
    EXPECT_EQ(stored("Preferences", "savePngWidthLeastColors"), "0");
    EXPECT_EQ(stored("Preferences", "saveImageWithLeastColors"), "1");
}

} // namespace
