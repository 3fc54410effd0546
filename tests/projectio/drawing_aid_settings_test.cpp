// The snap grid, symmetry and stereo drawing in project files and presets.

#include "projectio/drawing_aid_settings_io.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/ini_file.h"
#include "projectio/project_preset.h"
#include "project_file_test_support.h"

namespace {

// Adds nothing to the base, which supplies the manager, the folder and the list of popups; it only
// gives these tests a suite name of their own.
class DrawingAidSettingsTest : public ProjectFileTestBase
{
};

// The grid and symmetry values differ from those that missing keys give, so a key that was not
// saved or not read shows up as a wrong value after loading.
TEST_F(DrawingAidSettingsTest, SavedSettingsComeBackOnLoad)
{
    TProject* project = manager->createNewProject(64, 32, 1, false, false);
    ASSERT_NE(project, nullptr);
    TSnapGrid& grid = *project->lockGrid();
    grid.setWidth(24);
    grid.setHeight(12);
    grid.setAlignLeft(3);
    grid.setAlignTop(-5);
    grid.setInbound(false);
    grid.showGrid = false;
    TSymmetry& symmetry = *project->symmetry();
    symmetry.setCenter(TFloatPoint{10.5, 7});
    symmetry.setSymmetryType(stMultiDotMirror);
    symmetry.setNumDots(9);
    TStereoDrawProcessor& stereo = *project->stereoDrawProcessor();
    // A new project splits the stereo image in the middle of its canvas: 64 / 2 = 32. The settings
    // below replace this with 20, so the loaded value cannot come from the canvas width.
    EXPECT_EQ(stereo.settings().baseOffset, 32);
    stereo.setSettings(TStereoDrawSettings{20, 3, tdmClone, tdd3dDisplay, false, 0x123456});
    const QString file = path(QStringLiteral("aids.tsr"));
    // An empty string means success; otherwise save() returns the reason.
    ASSERT_EQ(manager->save(*project, file, true), QString());
    // The project goes before the file is loaded, so the checks below see only what the file
    // holds. The references taken above must not be used from here on.
    manager->clear();

    TProject* loaded = manager->load(file, false);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(popups.empty());
    const TSnapGrid& loadedGrid = *loaded->lockGrid();
    EXPECT_EQ(loadedGrid.width(), 24);
    EXPECT_EQ(loadedGrid.height(), 12);
    EXPECT_EQ(loadedGrid.alignLeft(), 3);
    EXPECT_EQ(loadedGrid.alignTop(), -5);
    EXPECT_FALSE(loadedGrid.inbound());
    EXPECT_FALSE(loadedGrid.showGrid);
    // Resizing the loaded project must not move the stored centre.
    EXPECT_DOUBLE_EQ(loaded->symmetry()->center().Fx, 10.5);
    EXPECT_DOUBLE_EQ(loaded->symmetry()->center().Fy, 7);
    EXPECT_EQ(loaded->symmetry()->symmetryType(), stMultiDotMirror);
    EXPECT_EQ(loaded->symmetry()->numDots(), 9);
    // The offset delta is not stored.
    EXPECT_EQ(loaded->stereoDrawProcessor()->settings(), (TStereoDrawSettings{20, 0, tdmClone, tdd3dDisplay, false,
                                                                              0x123456}));
    // Nothing in the test switches this on after loading; it has to follow from the stored
    // settings.
    EXPECT_TRUE(loaded->isStereoDrawingEnabled());
}

TEST_F(DrawingAidSettingsTest, MissingKeysGiveTheFileDefaults)
{
    // No key is ever written to this file, so each read has to fall back.
    TMemIniFile ini(path(QStringLiteral("empty.ini")));
    const QString s = QStringLiteral("settings");
    TSnapGrid grid;
    // Set to the opposite of the default first, to show that the read really assigns it.
    grid.setInbound(false);
    ReadSnapGridKeys(ini, s, grid);
    EXPECT_EQ(grid.width(), 32);
    EXPECT_EQ(grid.height(), 32);
    EXPECT_TRUE(grid.inbound());
    EXPECT_TRUE(grid.showGrid);
    TSymmetry symmetry;
    symmetry.setNumDots(5);
    symmetry.setSymmetryType(stYMirror);
    ReadSymmetryKeys(ini, s, symmetry);
    // Unlike the symmetry type, the number of dots falls back to the value the object already has:
    // 5 stays, while stYMirror turns into stXMirror.
    EXPECT_EQ(symmetry.numDots(), 5);
    EXPECT_EQ(symmetry.symmetryType(), stXMirror);
    TStereoDrawProcessor stereo;
    stereo.setOffsetDelta(7);
    ReadStereoDrawingKeys(ini, s, stereo);
    // The offset delta has no key, so reading leaves the 7 alone while the other fields take their
    // defaults.
    EXPECT_EQ(stereo.settings(), (TStereoDrawSettings{0, 7, tdmNone, tddNone, true, 65280}));
}

TEST_F(DrawingAidSettingsTest, ValuesOutOfRangeAreClampedOrRefused)
{
    // The expected value is a double so that sizes, enum values and coordinates fit into one
    // table.
    struct Case
    {
        const char* key;
        const char* value;
        double expected;
    };
    // Sizes and coordinates are clamped to the nearest limit, but an enum value outside its range
    // gives the default, as there is no nearest mode. Centres are rounded to halves: 10.3 doubled
    // is 20.6, rounded 21, halved 10.5, while 10.2 goes to 20.4, 20 and 10. Something that is not
    // a finite number gives 0, but 1e300 is finite and is clamped.
    const Case cases[] = {
        {"snapgrid.xstep", "0", 1},
        {"snapgrid.xstep", "-7", 1},
        {"snapgrid.ystep", "2000000000", 32000},
        {"snapgrid.alignLeft", "-2147483648", -MaxDrawingAidExtent},
        {"symmetry.numDots", "0", 1},
        {"symmetry.numDots", "100000000", TSymmetry::MaxDots},
        {"symmetry.symmetryType", "5", stXMirror},
        {"symmetry.symmetryType", "-1", stXMirror},
        {"symmetry.symmetryType", "4", stMultiDotCyclic},
        {"symmetry.centerX", "10.3", 10.5},
        {"symmetry.centerX", "10.2", 10},
        {"symmetry.centerX", "10.8", 11},
        {"symmetry.centerX", "-10.3", -10.5},
        {"symmetry.centerX", "nan", 0},
        {"symmetry.centerX", "inf", 0},
        {"symmetry.centerX", "1e300", MaxDrawingAidExtent},
        {"stereoDrawing.baseOffset", "-4", 0},
        {"stereoDrawing.baseOffset", "99999999", MaxDrawingAidExtent},
        {"stereoDrawing.mode", "4", tdmNone},
        {"stereoDrawing.mode", "2", tdmSmartCopy},
        {"stereoDrawing.displayMode", "-1", tddNone},
        {"stereoDrawing.displayMode", "0", tddRedBlueAnaglyph},
    };
    const QString s = QStringLiteral("settings");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << c.value);
        TMemIniFile ini(path(QStringLiteral("case.ini")));
        // Written as text, as it would stand in a damaged or hand-edited file; this is how nan and
        // inf get to the reader.
        ini.WriteString(s, QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        TSnapGrid grid;
        TSymmetry symmetry;
        TStereoDrawProcessor stereo;
        ReadSnapGridKeys(ini, s, grid);
        ReadSymmetryKeys(ini, s, symmetry);
        ReadStereoDrawingKeys(ini, s, stereo);
        const QString key = QString::fromLatin1(c.key);
        // NaN equals nothing, itself included, so a table row whose key has no branch below fails
        // instead of passing by chance.
        double actual = std::numeric_limits<double>::quiet_NaN();
        if (key == u"snapgrid.xstep")
            actual = grid.width();
        else if (key == u"snapgrid.ystep")
            actual = grid.height();
        else if (key == u"snapgrid.alignLeft")
            actual = grid.alignLeft();
        else if (key == u"symmetry.numDots")
            actual = symmetry.numDots();
        else if (key == u"symmetry.symmetryType")
            actual = symmetry.symmetryType();
        else if (key == u"symmetry.centerX")
            actual = symmetry.center().Fx;
        else if (key == u"stereoDrawing.baseOffset")
            actual = stereo.settings().baseOffset;
        else if (key == u"stereoDrawing.mode")
            actual = stereo.settings().mode;
        else if (key == u"stereoDrawing.displayMode")
            actual = stereo.settings().displayMode;
        // An exact comparison is fine here, as whole numbers of this size and halves have exact
        // double values.
        EXPECT_EQ(actual, c.expected);
    }
}

TEST_F(DrawingAidSettingsTest, PresetsSetTheLockGrid)
{
    TProjectPreset preset;
    preset.title = QStringLiteral("Grid");
    preset.canvasWidth = 20;
    preset.canvasHeight = 12;
    preset.frameCount = 1;
    preset.channelBitDepthSettings = {8, 8, 8, 8};
    preset.lockGridSize = {6, 4};
    preset.enableLockGrid = true;
    // The project starts without a size of its own from this test; configure() below applies the
    // preset's canvas to it.
    TProject* project = manager->createNewProject();
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(manager->configure(*project, preset, TProjectSettings(nullptr)));
    EXPECT_EQ(project->lockGrid()->width(), 6);
    EXPECT_EQ(project->lockGrid()->height(), 4);
    // Compares addresses: with the lock grid enabled, the active snap grid is the project's own
    // lock grid, not a copy with equal values.
    EXPECT_EQ(project->getActiveSnapGrid(), project->lockGrid());
    // The stereo image split follows the preset's canvas.
    EXPECT_EQ(project->stereoDrawProcessor()->settings().baseOffset, 10);
}

} // namespace
