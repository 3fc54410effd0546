// The tool settings records: their start-up defaults, the values the stored
// preferences put over them, the round trip through the preference store,
// and the transformation settings event.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/message_timer.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "model/imaging/halftone_pattern.h"
#include "platform/known_folders.h"
#include "tools/framework/tool_settings.h"

namespace {

// Gives each test its own temporary preference store and documents folder, so that only values the
// test itself saves or plants can be loaded. The tests then compare three sources of a setting:
// what InitializeToolSettings sets, what LoadPreferences puts over it, and what comes back after
// SavePreferences and restartAndLoad. The records are global, so they are built anew before a test
// and torn down after it. The event test at the end works on a local record and needs none of
// this.
class ToolSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp and makes gtest skip the test body, but TearDown still
        // runs.
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
        QDir().mkpath(folder.filePath("Documents"));
        SetDocumentsFolderOverride(folder.filePath("Documents"));
        InitializeMessageTimerModule();
        ExternalPresets = TExternalPresets();
        InitializeToolSettings();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the tool settings go while the message timer module still
        // exists.
        TearDownToolSettings();
        ExternalPresets = TExternalPresets();
        TearDownMessageTimerModule();
        SetDocumentsFolderOverride(QString());
        // Moves the root off the folder this test wrote to; the temporary directory itself is
        // deleted later, with the fixture's member.
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    // As if the program ended and started again: fresh records, then the load.
    static void restartAndLoad()
    {
        TearDownToolSettings();
        ExternalPresets = TExternalPresets();
        // Without this the load could be answered from memory, and a value that was never written
        // out would seem to survive the restart.
        TSettingsStore::discardCache();
        InitializeToolSettings();
        LoadPreferences(nullptr);
    }

    static void store(const QString& name, const QString& value)
    {
        // Uses the root key and section that stored() reads, so a test can plant a raw value, even
        // an invalid one, before it calls LoadPreferences.
        TRegIniFile(GetRegistryRootKey()).WriteString(QStringLiteral("Presets"), name, value);
    }
    static QString stored(const QString& name)
    {
        // The marker as default tells an absent key from one stored with an empty value, and it
        // shows up in the failure text.
        return TRegIniFile(GetRegistryRootKey())
            .ReadString(QStringLiteral("Presets"), name, QStringLiteral("<missing>"));
    }

    QTemporaryDir folder;
};

TEST_F(ToolSettingsTest, InitializeSetsTheStartUpDefaults)
{
    const TToolSettings& s = ToolSettings();
    EXPECT_TRUE(s.transformation.previewProcessing);
    EXPECT_TRUE(s.transformation.showHandles);
    EXPECT_FALSE(s.transformation.relativeReferencePoint);
    EXPECT_EQ(s.pipette.layerSelection, 1);
    EXPECT_EQ(s.pipette.pickMode, 0);
    EXPECT_EQ(s.lines.dottingSettings.n, 8);
    EXPECT_EQ(s.lines.dottingSettings.mode, DContinous);
    EXPECT_EQ(s.lines.snapType, stIsometric);
    EXPECT_EQ(s.magicWandBrushPickup.mode, 2);
    EXPECT_TRUE(s.magicWandSelection.isolated);
    // False only until a load: with nothing stored, LoadPreferences turns this one to true, while
    // the selection wand starts as true already.
    EXPECT_FALSE(s.magicWandBrushPickup.isolated);
    EXPECT_FALSE(s.pixelPerfectDrawingEnabled);
    EXPECT_EQ(s.brushPickup.transparencyMode, bptSecondColor);

    const TShapeFillModeSettings* fill = ShapeFillModeSettings();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->fillMode, ftPaintMode);
    EXPECT_EQ(fill->tolerance, 0);
    EXPECT_FALSE(fill->isolated);
    TearDownToolSettings();
    EXPECT_EQ(ShapeFillModeSettings(), nullptr);
    // Set up again so that the fixture's TearDown finds records to tear down; the pointer taken
    // above is not used past this point.
    InitializeToolSettings();
}

TEST_F(ToolSettingsTest, FillsGetAHalftonePatternOnlyWhileItIsSwitchedOn)
{
    TShapeFillModeSettings& fill = *ShapeFillModeSettings();
    // The pattern gets content first, so the null result below can only come from the switch and
    // not from an empty pattern.
    fill.halftonePattern().pattern().setBayer4();
    EXPECT_EQ(fill.getActiveHalftonePattern(), nullptr);
    fill.useHalftonePattern = true;
    // Compares addresses: the active pattern must be the settings' own object, not a copy with
    // equal content.
    EXPECT_EQ(fill.getActiveHalftonePattern(), &fill.halftonePattern().pattern());
}

// Loading from an empty store is not a no-op, because an absent key has a default of its own. The
// pipette's layer selection goes from 1 to 2 and the brush pickup's transparency mode from
// bptSecondColor to bptLayer.
TEST_F(ToolSettingsTest, AnEmptyStoreGivesTheStoredDefaultsOverTheStartUpOnes)
{
    LoadPreferences(nullptr);
    const TToolSettings& s = ToolSettings();
    EXPECT_EQ(s.pipette.layerSelection, 2) << "an absent key reads 2, not initialize's 1";
    EXPECT_TRUE(s.pipette.pickOnce);
    EXPECT_TRUE(s.pipette.doubleClickToEdit);
    EXPECT_TRUE(s.magicWandBrushPickup.isolated);
    EXPECT_EQ(s.magicWandBrushPickup.mode, 2);
    EXPECT_EQ(s.brushPickup.transparencyMode, bptLayer);
    EXPECT_EQ(s.brushPickup.animBrushFramesToGrab, 10);
    EXPECT_EQ(s.dottedPainting.dotSpace, 1);
    EXPECT_TRUE(s.continuousPainting.stampAnimBrush);
    EXPECT_TRUE(ShapeFillModeSettings()->isolated);
    EXPECT_TRUE(s.transformation.showHandles) << "not stored: the start-up value stays";
}

TEST_F(ToolSettingsTest, SavedValuesComeBackAfterARestart)
{
    LoadPreferences(nullptr);
    TToolSettings& s = ToolSettings();
    s.pixelPerfectDrawingEnabled = true;
    s.pipette.layerSelection = 0;
    s.pipette.pickOnce = false;
    s.magnifierRelativeZoom = true;
    // The order is tolerance, isolated, mode. The values differ from those an empty store gives
    // (isolated true, mode 2), so a key that was not saved would show after the restart.
    s.magicWandBrushPickup = {17, false, 1};
    s.magicWandSelection = {23, false};
    s.continuousPainting = {true, false};
    s.dottedPainting = {5, 2};
    s.transformation.relativeReferencePoint = true;
    s.brushPickup.transparencyMode = bptNoTransparency;
    s.brushPickup.animBrushFramesToGrab = 33;
    TShapeFillModeSettings& fill = *ShapeFillModeSettings();
    fill.useHalftonePattern = true;
    fill.halftonePattern().setFileName(QStringLiteral("dots.png"));
    fill.tolerance = 12;
    fill.autoClose = true;
    SavePreferences();
    // Checked before the restart, so a failure here points at saving and not at loading.
    EXPECT_EQ(stored("pipette.layerSelection"), "0");

    restartAndLoad();
    // Taken anew, because the restart tore down the records that s was bound to.
    const TToolSettings& r = ToolSettings();
    EXPECT_TRUE(r.pixelPerfectDrawingEnabled);
    EXPECT_EQ(r.pipette.layerSelection, 0);
    EXPECT_FALSE(r.pipette.pickOnce);
    EXPECT_TRUE(r.magnifierRelativeZoom);
    EXPECT_EQ(r.magicWandBrushPickup.tolerance, 17);
    EXPECT_FALSE(r.magicWandBrushPickup.isolated);
    EXPECT_EQ(r.magicWandBrushPickup.mode, 1);
    EXPECT_EQ(r.magicWandSelection.tolerance, 23);
    EXPECT_FALSE(r.magicWandSelection.isolated);
    EXPECT_TRUE(r.continuousPainting.animPainting);
    EXPECT_FALSE(r.continuousPainting.stampAnimBrush);
    EXPECT_EQ(r.dottedPainting.dotSpace, 5);
    EXPECT_EQ(r.dottedPainting.mode, 2);
    EXPECT_TRUE(r.transformation.relativeReferencePoint);
    EXPECT_EQ(r.brushPickup.transparencyMode, bptNoTransparency);
    EXPECT_EQ(r.brushPickup.animBrushFramesToGrab, 33);
    const TShapeFillModeSettings& f = *ShapeFillModeSettings();
    EXPECT_TRUE(f.useHalftonePattern);
    EXPECT_EQ(f.halftonePattern().fileName(), "dots.png");
    EXPECT_EQ(f.tolerance, 12);
    EXPECT_TRUE(f.autoClose);
}

TEST_F(ToolSettingsTest, OnlyTheFilledShapesKeepTheirExtendedEditModeOverARestart)
{
    LoadPreferences(nullptr);
    EXPECT_FALSE(ToolSettings().filledShape.extendedEditMode);
    ToolSettings().filledShape.extendedEditMode = true;
    // Set as well, since its false after the restart would prove nothing if it had never been
    // true.
    ToolSettings().selectionShape.extendedEditMode = true;
    SavePreferences();
    EXPECT_EQ(stored("filledShape.extendedEditMode"), "1");

    restartAndLoad();
    EXPECT_TRUE(ToolSettings().filledShape.extendedEditMode);
    EXPECT_FALSE(ToolSettings().selectionShape.extendedEditMode) << "the selection shapes' mode is not stored";
}

TEST_F(ToolSettingsTest, StoredValuesOutsideTheirChoicesFallBack)
{
    // Each number lies outside the choices of its setting, with -4 covering the lower end. The
    // results equal those of an absent key, such as 2 for the layer selection.
    store(QStringLiteral("pipette.layerSelection"), QStringLiteral("7"));
    store(QStringLiteral("FloodFillMode"), QStringLiteral("99"));
    store(QStringLiteral("brushPickup.brushPickupTransparencyMode"), QStringLiteral("-4"));
    store(QStringLiteral("magicWandBrushPickup.limitType"), QStringLiteral("12"));
    LoadPreferences(nullptr);
    EXPECT_EQ(ToolSettings().pipette.layerSelection, 2);
    EXPECT_EQ(ShapeFillModeSettings()->fillMode, ftPaintMode);
    EXPECT_EQ(ToolSettings().brushPickup.transparencyMode, bptLayer);
    EXPECT_EQ(ToolSettings().magicWandBrushPickup.mode, 2);

    // The counterpart: 13 is a valid fill mode and has to be taken over, so the fallback is not
    // simply given for every stored number.
    store(QStringLiteral("FloodFillMode"), QStringLiteral("13"));
    TSettingsStore::discardCache();
    LoadPreferences(nullptr);
    EXPECT_EQ(ShapeFillModeSettings()->fillMode, ftAlignedBrushPattern);
}

TEST(TransformationSettingsChangedEventTest, CarriesTheSettingsAsTheyWereWhenMade)
{
    TTransformationSettings settings;
    settings.transformationMode = 2;
    settings.showHandles = true;
    // Made before the record is changed again: an event that only referred to settings would
    // report mode 5 and hidden handles below.
    const TTransformationSettingsChangedEvent event(settings, {tsTransformationMode, tsHandlesVisibility});
    settings.transformationMode = 5;
    settings.showHandles = false;
    EXPECT_EQ(event.settings().transformationMode, 2);
    EXPECT_TRUE(event.settings().showHandles);
    EXPECT_TRUE(event.changedElements().contains(tsHandlesVisibility));
    EXPECT_FALSE(event.changedElements().contains(tsReferencePoint));
}

} // namespace
