#include "core/preferences.h"

#include "core/message_timer.h"
#include "core/reg_ini_file.h"
#include "core/settings.h"
#include "core/settings_store.h"
#include "platform/known_folders.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
        documents = folder.filePath("Documents");
        QDir().mkpath(documents);
        SetDocumentsFolderOverride(documents);
        InitializeMessageTimerModule();
        clearRecords();
        SetRecentFilesList(&recentFiles);
    }

    void TearDown() override
    {
        SetRecentFilesList(nullptr);
        SetHalftonePatternCatalog(nullptr);
        SetDefaultHalftonePatternFileProvider({});
        TearDownMessageTimerModule();
        SetDocumentsFolderOverride(QString());
        TSettingsStore::setRootFolder(folder.filePath("unused"));
        clearRecords();
    }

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
        TSettingsStore::discardCache();
    }

    static QString stored(const QString& section, const QString& name)
    {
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

TEST_F(PreferencesTest, EmptyStoreGivesTheTableDefaults)
{
    SetPreferenceDefaults();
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

TEST_F(PreferencesTest, SavedValuesComeBackAfterARestart)
{
    SetPreferenceDefaults();
    Preferences.DefaultZoom = 3;
    Preferences.useDarkSkin = false;
    Preferences.transparencyPatternColor1 = 0x80123456u;
    Preferences.mouseWheelOptionCtrl = mwoSwitchGradientColor;
    Preferences.mouseButtonSettings.extra1.keyStrokeAltGr = 0xC141;
    Preferences.tabletType = ttWinApi;
    AppPresets.defaultImageFileType = "bmp";
    AppPresets.imageSaveFolder = "/home/u/saved images";
    AppPresets.penTabletSettings.gradientPressureSetting = {true, 5, 55};
    AppPresets.penTabletSettings.useGradientHalftone = true;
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
    SetPreferenceDefaults();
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
    EXPECT_EQ(stored("Directories", "AppDir"), ProgramFolder());
    EXPECT_TRUE(ProgramFolder().endsWith('/'));
}

TEST_F(PreferencesTest, StoredTextsAreReadWithDefaultsForBadValues)
{
    struct Case
    {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"DefaultZoom", "abc"},     {"mouseWheelOption", "99"}, {"dpiAwareness", "-1"},
        {"AutoMove", "7"},          {"useDarkSkin", "0"},       {"mouseButton.middle.keyStroke", "70000"},
        {"JPEGQuality", "$40"},
    };
    for (const Case& c : cases)
        store("Preferences", c.name, c.text);
    SetPreferenceDefaults();
    EXPECT_EQ(Preferences.DefaultZoom, 8);
    EXPECT_EQ(Preferences.mouseWheelOption, mwoZoom);
    EXPECT_EQ(Preferences.dpiAwareness, dpiPerMonitor);
    EXPECT_TRUE(Preferences.autoMove);
    EXPECT_FALSE(Preferences.useDarkSkin);
    EXPECT_EQ(Preferences.mouseButtonSettings.middle.keyStroke, 32);
    EXPECT_EQ(Preferences.JPEGQuality, 64);
}

TEST_F(PreferencesTest, PressureRangeIsCorrectedOnLoad)
{
    struct Case
    {
        int32_t storedMin, storedMax, loadedMin, loadedMax;
    };
    const Case cases[] = {
        {45, 50, 10, 90}, {40, 50, 40, 50}, {50, 45, 10, 90},
        {80, 20, 20, 80}, // reversed
        {INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        store("Presets", "penTabletSettings.minPressure", QString::number(c.storedMin));
        store("Presets", "penTabletSettings.maxPressure", QString::number(c.storedMax));
        SetPreferenceDefaults();
        EXPECT_EQ(AppPresets.penTabletSettings.minPressure, c.loadedMin) << c.storedMin << "," << c.storedMax;
        EXPECT_EQ(AppPresets.penTabletSettings.maxPressure, c.loadedMax) << c.storedMin << "," << c.storedMax;
    }
}

TEST_F(PreferencesTest, PendingRearrangementIsConsumedByOneStart)
{
    store("Presets", "windowRearrangeRequired", "1");
    SetPreferenceDefaults();
    EXPECT_TRUE(AppPresets.windowRearrangeRequired);
    EXPECT_EQ(stored("Presets", "windowRearrangeRequired"), "0");
    restart();
    SetPreferenceDefaults();
    EXPECT_FALSE(AppPresets.windowRearrangeRequired);
}

TEST_F(PreferencesTest, AlphaShadeLoadsAsFifteenAndFillModeIsReadOnly)
{
    store("Presets", "PM_AlphaShade", "40");
    store("Presets", "FloodFillMode", "3");
    SetPreferenceDefaults();
    EXPECT_EQ(ExternalPresets.paintMode.alphaShade, 15);
    EXPECT_EQ(ExternalPresets.fill.fillMode, 3);
    ExternalPresets.paintMode.alphaShade = 33;
    ExternalPresets.fill.fillMode = 5;
    SavePreferences();
    EXPECT_EQ(stored("Presets", "PM_AlphaShade"), "33");
    EXPECT_EQ(stored("Presets", "FloodFillMode"), "3");
}

TEST_F(PreferencesTest, ShorterRecentListLeavesOlderEntriesBehind)
{
    SetPreferenceDefaults();
    recentFiles = QStringList({"/1", "/2", "/3", "/4", "/5"});
    SavePreferences();
    recentFiles = QStringList({"/x", "/y", "/z"});
    SavePreferences();
    EXPECT_EQ(stored("Directories", "RecentFile4"), "/5");
    restart();
    SetPreferenceDefaults();
    EXPECT_EQ(recentFiles, QStringList({"/x", "/y", "/z", "/4", "/5"}));
}

TEST_F(PreferencesTest, BooleansAreStoredAsZeroOrOne)
{
    SetPreferenceDefaults();
    Preferences.checkForUpdates = false;
    AppPresets.brushSprayFlat = true;
    SavePreferences();
    EXPECT_EQ(stored("Preferences", "AutoMove"), "1");
    EXPECT_EQ(stored("Preferences", "checkForUpdates"), "0");
    EXPECT_EQ(stored("Presets", "BrushSprayFlat"), "1");
    EXPECT_EQ(stored("Preferences", "transparencyPatternColor1"), "-8355712");
    EXPECT_EQ(stored("Preferences", "mouseButton.middle.additionalLMB"), "1");
    EXPECT_EQ(stored("Presets", "penTabletSettings.ditherPressureSetting.maxScale"), "100");
    EXPECT_EQ(stored("Preferences", "CustomPaletteFile"), "<missing>");
}

TEST_F(PreferencesTest, ResetRestoresDefaultsAndKeepsOtherSections)
{
    SetPreferenceDefaults();
    AppPresets.defaultImageFileType = "gif";
    Preferences.DefaultZoom = 2;
    SavePreferences();
    store("Hints", "tipCheck", "1");
    store("Dialogs\\TDlgResize", "width", "100");
    store("ShortCuts", "miSave", "83");

    ResetAllSettings();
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

class FakeHolder : public IPresetHolder
{
public:
    void collectPresets(TExternalPresets& presets) override { presets.tools.dotSpace = dotSpace; }
    void applyPresets(const TExternalPresets& presets) override { dotSpace = presets.tools.dotSpace; }
    int32_t dotSpace = 0;
};

class FakeCatalog : public IHalftonePatternCatalog
{
public:
    void loadPatterns(const QString& folder) override { loadedFolder = folder; }
    bool hasPattern(const QString& fileName) const override
    {
        return patterns.contains(fileName, Qt::CaseInsensitive);
    }
    void takeOverPaintModePattern(const QString& fileName) override { takenOver = fileName; }
    QString loadedFolder;
    QStringList patterns;
    QString takenOver;
};

TEST_F(PreferencesTest, LaterSubsystemsTakePartThroughTheirInterfaces)
{
    FakeHolder holder;
    FakeCatalog catalog;
    catalog.patterns = {"default.png"};
    RegisterPresetHolder(&holder);
    SetHalftonePatternCatalog(&catalog);
    SetDefaultHalftonePatternFileProvider([] { return QStringLiteral("default.png"); });
    store("Presets", "PM_halftonePatternFileName", "gone.png");
    store("Presets", "PM_halftonePatternsFolder", "/patterns");
    store("Presets", "dottedPainting.dotSpace", "6");

    SetPreferenceDefaults();
    EXPECT_EQ(holder.dotSpace, 6);
    EXPECT_EQ(catalog.loadedFolder, "/patterns");
    EXPECT_EQ(ExternalPresets.paintMode.halftonePatternFileName, "default.png");
    EXPECT_EQ(catalog.takenOver, "default.png");
    EXPECT_EQ(ExternalPresets.fill.halftonePatternFileName, "default.png");

    holder.dotSpace = 9;
    SavePreferences();
    EXPECT_EQ(stored("Presets", "dottedPainting.dotSpace"), "9");
    UnregisterPresetHolder(&holder);
}

TEST_F(PreferencesTest, SingleValueRoutinesUseTheRootKey)
{
    WriteRegistryString("Updater", "lastCheck", "2026-01-01");
    WriteRegistryInteger("Updater", "failures", -3);
    TSettingsStore::discardCache();
    EXPECT_EQ(ReadRegistryString("updater", "LASTCHECK", ""), "2026-01-01");
    EXPECT_EQ(ReadRegistryInteger("Updater", "failures", 0), -3);
    EXPECT_EQ(ReadRegistryInteger("Updater", "missing", 12), 12);
    EXPECT_EQ(GetRegistryRootKey(), "\\Software\\Velnara\\Tessary 8");
}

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
        enabled = true;
    }
    void setEnabled(bool value) override { enabled = value; }
    int32_t width = 0;
    bool enabled = true;
};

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
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SaveProjectDefaults(defaults, &grids);
    QLocale::setDefault(previous);
    EXPECT_EQ(stored("Preferences", "tileWindowZoomFactor"), "1.5");
    EXPECT_EQ(stored("Preferences", "useFps"), "1");

    TSettingsStore::discardCache();
    TProjectDefaults loaded;
    FakeGrids loadedGrids;
    LoadProjectDefaults(loaded, &loadedGrids);
    EXPECT_TRUE(loaded.useFps);
    EXPECT_EQ(loaded.channels.redBits, 5);
    EXPECT_EQ(loaded.cursorHotSpotY, 7);
    EXPECT_EQ(loaded.tileWindowZoomFactor, 2.0f);
    EXPECT_EQ(loadedGrids.width, 24);
    EXPECT_FALSE(loadedGrids.enabled);
}

TEST_F(PreferencesTest, LegacyLeastColorsValuesAreHonouredThenCleared)
{
    store("Preferences", "saveBmpWidthLeastColors", "1");
    store("Preferences", "saveImageWithLeastColors", "0");
    store("Preferences", "pixelWidth", "2");
    TProjectDefaults defaults;
    LoadProjectDefaults(defaults, nullptr);
    EXPECT_TRUE(defaults.saveImageWithLeastColors);
    EXPECT_EQ(defaults.pixelSize, (TPoint{2, 1}));
    SaveProjectDefaults(defaults, nullptr);
    EXPECT_EQ(stored("Preferences", "saveBmpWidthLeastColors"), "0");
    EXPECT_EQ(stored("Preferences", "savePngWidthLeastColors"), "0");
    EXPECT_EQ(stored("Preferences", "saveImageWithLeastColors"), "1");
}

} // namespace
