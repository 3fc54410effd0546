// Pattern drawing, drawing-grid keys, backup copies, palettes and gradients of
// the project document.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "core/ini_file.h"
#include "core/settings.h"
#include "model/image/frame_planes.h"
#include "model/paint/gradient.h"
#include "model/project/grid_settings_io.h"
#include "model/project/project.h"
#include "project_test_support.h"
#include "support/frame_test_support.h"

namespace {

using ProjectDocumentTest = ProjectTestBase;

// Gives every pixel a value that depends on its column, row and frame number, reduced to a byte,
// so a shifted or swapped tile shows up. Pixel (3, 2) of frame 1 becomes 21 + 26 + 1 = 48. Frame
// numbers start at 1.
void Paint(TProject& project)
{
    for (TProjectLayer* layer : project.layerStack()->layers())
        for (int32_t f = 1; f <= layer->framePlanes()->frameCount(); ++f) {
            TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, f);
            for (int32_t y = 0; y < frame->height(); ++y)
                for (int32_t x = 0; x < frame->width(); ++x)
                    frame->setPixel(x, y, static_cast<uint8_t>(x * 7 + y * 13 + f));
        }
}

// --- Pattern drawing ------------------------------------------------------------------------------------

TEST_F(ProjectDocumentTest, PatternDrawingRepeats16x16FourByThreeAndBack)
{
    TProject project;
    ASSERT_TRUE(project.setSize(16, 16, 2));
    Paint(project);
    TPatternRepeatSettings settings;
    settings.patternRepeatX = 4;
    settings.patternRepeatY = 3;
    // The repeat counts must reach the processor before drawing is switched on, since
    // enablePatternDrawing takes only the switch.
    project.getPatternDrawProcessor()->updateSettings(settings, project);

    ASSERT_TRUE(project.enablePatternDrawing(true));
    EXPECT_EQ(project.getWidth(), 64);
    EXPECT_EQ(project.getHeight(), 48);
    // With true, the size getters report the single tile, not the repeated canvas of 16 * 4 by 16
    // * 3.
    EXPECT_EQ(project.getWidth(true), 16);
    EXPECT_EQ(project.getHeight(true), 16);
    const TFramePlanes& planes = *project.layerStack()->layer(0)->framePlanes();
    // Steps of 3 and 5 do not divide 16, so the samples fall on different offsets in neighbouring
    // copies. Pixel (18, 20) of frame 1, for instance, must equal pixel (2, 4): 14 + 52 + 1 = 67.
    for (int32_t f = 1; f <= 2; ++f)
        for (int32_t y = 0; y < 48; y += 5)
            for (int32_t x = 0; x < 64; x += 3)
                ASSERT_EQ(planes.getFrame(fctIndexedColor, f)->getPixel(x, y),
                          static_cast<uint8_t>((x % 16) * 7 + (y % 16) * 13 + f))
                    << x << "," << y;
    EXPECT_TRUE(project.enablePatternDrawing(true)) << "a second switch-on changes nothing";
    EXPECT_EQ(project.getWidth(), 64);

    ASSERT_TRUE(project.enablePatternDrawing(false));
    EXPECT_EQ(project.getWidth(), 16);
    EXPECT_EQ(project.getHeight(), 16);
    // Switching off cuts back to one tile and keeps its content: the last corner is 105 + 195 + 2
    // = 302, stored in a byte as 46.
    EXPECT_EQ(project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 2)->getPixel(15, 15),
              static_cast<uint8_t>(15 * 7 + 15 * 13 + 2));
}

TEST_F(ProjectDocumentTest, PatternDrawingThatCannotGrowChangesNoLayer)
{
    TProject project;
    // A width of 16000 is accepted on its own, so the refusal below comes from the threefold
    // repeat alone.
    ASSERT_TRUE(project.setSize(16000, 2, 1));
    TPatternRepeatSettings settings;
    settings.patternRepeatX = 3;
    project.getPatternDrawProcessor()->updateSettings(settings, project);
    EXPECT_FALSE(project.enablePatternDrawing(true)) << "48000 pixels are wider than a frame may be";
    EXPECT_FALSE(project.isPatternDrawingEnabled());
    EXPECT_EQ(project.layerStack()->layer(0)->framePlanes()->width(), 16000);
}

TEST_F(ProjectDocumentTest, PatternDrawingThatRunsOutOfMemoryLeavesEveryLayerAsItWas)
{
    // Each pass repeats the whole scenario on a new project with a count one higher, moving the
    // point of failure step by step through the enlargement until one pass gets through.
    for (int32_t successes = 0;; ++successes) {
        TProject project;
        ASSERT_TRUE(project.setSize(16, 16, 2));
        TProjectLayerStack& stack = *project.layerStack();
        // With several layers of both kinds, a failure can strike after some layers are already
        // enlarged, which is the case that needs undoing.
        stack.insertLayer(stack.layer(0), TProjectLayer::ltMultiFrame, false);
        stack.insertLayer(stack.layer(0), TProjectLayer::ltSingleFrame, false);
        Paint(project);
        TPatternRepeatSettings settings;
        settings.patternRepeatX = 2;
        settings.patternRepeatY = 2;
        project.getPatternDrawProcessor()->updateSettings(settings, project);
        std::vector<uint8_t> pixelsBefore;
        for (TProjectLayer* layer : stack.layers())
            pixelsBefore.push_back(layer->framePlanes()->getFrame(fctIndexedColor, 1)->getPixel(3, 2));
        bool enabled = false;
        {
            // The failure is confined to this block and ends before the checks, because the checks
            // and the test framework allocate memory themselves.
            TAllocationFailure failure(successes);
            enabled = project.enablePatternDrawing(true);
        }
        if (enabled) {
            EXPECT_EQ(project.getWidth(), 32);
            for (TProjectLayer* layer : stack.layers())
                EXPECT_EQ(layer->framePlanes()->width(), 32);
            break;
        }
        SCOPED_TRACE(successes);
        EXPECT_FALSE(project.isPatternDrawingEnabled());
        EXPECT_EQ(project.getWidth(), 16);
        for (size_t i = 0; i < pixelsBefore.size(); ++i) {
            const TProjectLayer* layer = stack.layer(static_cast<int32_t>(i));
            ASSERT_EQ(layer->framePlanes()->width(), 16) << "no layer keeps enlarged planes";
            EXPECT_EQ(layer->framePlanes()->getFrame(fctIndexedColor, 1)->getPixel(3, 2), pixelsBefore[i]);
        }
        // Bounds the loop: if enabling never succeeded, the test would otherwise run forever.
        ASSERT_LT(successes, 200);
    }
}

// --- Drawing-grid keys --------------------------------------------------------------------------------------

class GridSettingsTest : public ProjectDocumentTest
{
protected:
    void SetUp() override
    {
        ProjectDocumentTest::SetUp();
        ASSERT_TRUE(FFolder.isValid());
        // The folder is new for each test, so the container starts without any keys.
        FIni = std::make_unique<TMemIniFile>(FFolder.filePath(QStringLiteral("grids.ini")));
        facade = std::make_unique<TPropertyContainerFacade>(FIni.get());
    }
    void TearDown() override
    {
        // The facade holds a plain pointer to the ini object and therefore has to go first.
        facade.reset();
        FIni.reset();
        ProjectDocumentTest::TearDown();
    }

    const QString section = QStringLiteral("settings");
    std::unique_ptr<TPropertyContainerFacade> facade;

private:
    QTemporaryDir FFolder;
    std::unique_ptr<TMemIniFile> FIni;
};

TEST_F(GridSettingsTest, AnEmptyContainerGivesTheTenDefaultGrids)
{
    TGridSettings grids;
    ReadGridSettings(*facade, section, grids);
    ASSERT_EQ(grids.grids.size(), 10u);
    EXPECT_FALSE(grids.enabled);
    EXPECT_TRUE(grids.showPatternRepeatGrid);
    EXPECT_EQ(grids.patternRepeatGridColor, 0x808080u);
    EXPECT_EQ(grids.grids[0]->patternWidth, 64);
    EXPECT_EQ(grids.grids[1]->patternHeight, 16);
    EXPECT_EQ(grids.grids[9]->color, 0xE0E0E0u);
    EXPECT_EQ(grids.grids[9]->boxWidth, 1);
    // Row 16 of the 64 x 32 pattern repeats row 0.
    EXPECT_EQ(grids.grids[0]->pattern[16 * 64 + 32], 2);
    // The line definitions are computed from the patterns by this separate call. A cell gets a
    // left or top line where its value differs from the neighbour's, and the first row is compared
    // with the last, as the pattern repeats.
    CalculateGridLineDefinitions(grids);
    const TGridEntry& small = *grids.grids[1];
    EXPECT_TRUE(small.patternGridLines[6].left) << "cell (0, 6): 3 after 0";
    EXPECT_FALSE(small.patternGridLines[0].top) << "cell (0, 0) against cell (15, 0): both 0";
    // This grid is 32 cells wide, so the indices are the first cells of rows 8 and 7. The check
    // compares the rule with the pattern itself and holds whatever the two values are.
    EXPECT_TRUE(small.patternGridLines[8 * 32 + 0].top == (small.pattern[8 * 32] != small.pattern[7 * 32]));
}

TEST_F(GridSettingsTest, WrittenGridsReadBackTheSame)
{
    TGridSettings written;
    CreateDefaultGrids(written);
    written.enabled = true;
    written.grids[2]->enabled = true;
    written.grids[2]->zoomEndLimit = 12;
    // The eleventh entry, index 10, is a rule instead of a box or pattern, to show which keys
    // depend on the mode.
    auto rule = std::make_unique<TGridEntry>();
    rule->mode = grSingleVerticalRule;
    rule->patternWidth = 3;
    rule->patternHeight = 2;
    written.grids.push_back(std::move(rule));
    WriteGridSettings(*facade, section, written);
    // A rule gets no box width key, but its pattern rows are written, one key per row: a height of
    // 2 gives pattern-0 and pattern-1.
    EXPECT_FALSE(facade->valueExists(section, QStringLiteral("drawgrid.layer-10.boxWidth")));
    EXPECT_TRUE(facade->valueExists(section, QStringLiteral("drawgrid.layer-10.pattern-1")));

    TGridSettings read;
    ReadGridSettings(*facade, section, read);
    ASSERT_EQ(read.grids.size(), 11u);
    EXPECT_TRUE(read.enabled);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(read.grids[i]->mode, written.grids[i]->mode) << i;
        EXPECT_EQ(read.grids[i]->enabled, written.grids[i]->enabled) << i;
        EXPECT_EQ(read.grids[i]->zoomEndLimit, written.grids[i]->zoomEndLimit) << i;
        EXPECT_EQ(read.grids[i]->pattern, written.grids[i]->pattern) << i;
    }
    EXPECT_EQ(read.grids[10]->pattern[0], 0) << "no pattern rows read for a rule";
}

TEST_F(GridSettingsTest, StoredEntriesFillGapsAndRefuseOversizedPatterns)
{
    facade->WriteInteger(section, QStringLiteral("drawgrid.gridCount"), 4);
    facade->WriteInteger(section, QStringLiteral("drawgrid.layer-0.mode"), grPattern);
    facade->WriteInteger(section, QStringLiteral("drawgrid.layer-0.patternWidth"), 4);
    facade->WriteInteger(section, QStringLiteral("drawgrid.layer-0.patternHeight"), 2);
    // Two hex digits make one cell and either letter case is accepted. The string holds six cells
    // for a row of four, so the last two must be dropped.
    facade->WriteString(section, QStringLiteral("drawgrid.layer-0.pattern-0"), QStringLiteral("0a0B0c0d0e0f"));
    struct TSize
    {
        int32_t width;
        int32_t height;
    };
    // The products are 129 * 128 = 16512 and 16385 * 1, the latter just one cell beyond 128 * 128.
    // The negative width gives a negative product, which an upper limit alone would let through.
    const TSize oversized[] = {{129, 128}, {-1, 4}, {16385, 1}};
    for (int i = 0; i < 3; ++i) {
        const QString prefix = QStringLiteral("drawgrid.layer-%1.").arg(i + 1);
        facade->WriteInteger(section, prefix + QStringLiteral("mode"), grPattern);
        facade->WriteInteger(section, prefix + QStringLiteral("patternWidth"), oversized[i].width);
        facade->WriteInteger(section, prefix + QStringLiteral("patternHeight"), oversized[i].height);
        // 40000 digits describe 20000 cells, more than any of these sizes asks for, so the refusal
        // cannot be due to missing data.
        facade->WriteString(section, prefix + QStringLiteral("pattern-0"), QString(40000, QLatin1Char('F')));
    }
    // Raises the count past the stored entries, leaving index 4 without a single key.
    facade->WriteInteger(section, QStringLiteral("drawgrid.gridCount"), 5);
    TGridSettings read;
    ReadGridSettings(*facade, section, read);
    ASSERT_EQ(read.grids.size(), 5u);
    const TGridEntry& first = *read.grids[0];
    EXPECT_EQ(first.pattern[0], 0x0A);
    EXPECT_EQ(first.pattern[3], 0x0D);
    EXPECT_EQ(first.pattern[4], 0) << "a long row stops at the width; the missing row 1 reads as 00";
    for (int i = 1; i <= 3; ++i) {
        // A refused size becomes 0, yet the entry stays in the list and its pattern can still be
        // indexed.
        EXPECT_EQ(read.grids[static_cast<size_t>(i)]->patternWidth, 0) << i;
        EXPECT_EQ(read.grids[static_cast<size_t>(i)]->pattern[0], 0) << i;
    }
    // The ten default grids fill in only for an empty container; a gap within a stored list does
    // not borrow from them.
    EXPECT_EQ(read.grids[4]->mode, grBox);
    EXPECT_EQ(read.grids[4]->boxWidth, 0) << "an entry without keys stays all zero";
}

// --- Backup copies ---------------------------------------------------------------------------------------------

TEST_F(ProjectDocumentTest, ThreeBackupsRotate)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(folder.filePath(name));
        // An ASSERT inside a lambda leaves only the lambda, so a failed open would still let the
        // test go on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    const auto read = [&](const QString& name) {
        QFile file(folder.filePath(name));
        // The marker text keeps an absent file distinct from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    };
    write(QStringLiteral("hero.tsr"), "current");
    write(QStringLiteral("hero-backup#1.tsr"), "one");
    write(QStringLiteral("hero-backup#2.tsr"), "two");
    TProject project;
    project.setFileName(folder.filePath(QStringLiteral("hero.tsr")));
    project.projectSettings()->setAutoBackupFiles(3);
    project.projectSettings()->setAutoBackupTime(30);
    // The time is handed to rotateBackups, so the 30-minute interval can be tested without
    // waiting.
    const auto start = std::chrono::steady_clock::now();

    // An empty string means no error. The first call rotates at once, as no earlier backup starts
    // the interval.
    EXPECT_EQ(project.rotateBackups(start), QString());
    // The copies move from the highest number down: 2 to 3, 1 to 2, then the project file to 1.
    // The other way round, each step would overwrite the copy that the next one needs.
    EXPECT_EQ(read(QStringLiteral("hero-backup#3.tsr")), "two");
    EXPECT_EQ(read(QStringLiteral("hero-backup#2.tsr")), "one");
    EXPECT_EQ(read(QStringLiteral("hero-backup#1.tsr")), "current");

    write(QStringLiteral("hero.tsr"), "newer");
    EXPECT_EQ(project.rotateBackups(start + std::chrono::minutes(29)), QString());
    EXPECT_EQ(read(QStringLiteral("hero-backup#1.tsr")), "current") << "not due within the interval";
    // The interval is inclusive: exactly 30 minutes is due. This second rotation pushes "two" out,
    // leaving "newer", "current" and "one".
    EXPECT_EQ(project.rotateBackups(start + std::chrono::minutes(30)), QString());
    EXPECT_EQ(read(QStringLiteral("hero-backup#1.tsr")), "newer");
    EXPECT_EQ(read(QStringLiteral("hero-backup#3.tsr")), "one");
}

TEST_F(ProjectDocumentTest, AFailedBackupCopyStopsTheRotation)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The temporary QFile closes at the end of the statement and leaves an empty project file to
    // be backed up.
    QFile(folder.filePath(QStringLiteral("a.tsr"))).open(QIODevice::WriteOnly);
    {
        // The block closes the file, so its content is on disk before the rotation starts.
        QFile one(folder.filePath(QStringLiteral("a-backup#1.tsr")));
        ASSERT_TRUE(one.open(QIODevice::WriteOnly));
        one.write("one");
    }
    // Copy 2 cannot be replaced: its name is taken by a folder.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a-backup#2.tsr")));
    TProject project;
    project.setFileName(folder.filePath(QStringLiteral("a.tsr")));
    // With two copies, the first move is 1 to 2, exactly the one that the folder blocks.
    project.projectSettings()->setAutoBackupFiles(2);
    EXPECT_NE(project.rotateBackups(), QString());
    QFile one(folder.filePath(QStringLiteral("a-backup#1.tsr")));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    // Going on would replace "one" by the project file while it exists nowhere else.
    EXPECT_EQ(one.readAll(), "one") << "copy 1 was not overwritten after copy 2 failed";
}

TEST_F(ProjectDocumentTest, NoBackupsWithoutCountOrProjectFile)
{
    TProject project;
    project.projectSettings()->setAutoBackupFiles(3);
    // The count is set, so the file name decides here: the test never creates this file, and the
    // empty result shows that this is not reported as an error.
    project.setFileName(QStringLiteral("untitled.tsr"));
    EXPECT_EQ(project.rotateBackups(), QString());
}

// --- Palettes and gradients -----------------------------------------------------------------------------------------

TEST_F(ProjectDocumentTest, AlphaGradientsFollowTheAlphaBits)
{
    TProject project;
    TChannelBitDepthSettings channels = project.projectSettings()->channels();
    channels.alphaBits = 4;
    project.projectSettings()->setChannels(channels);
    // Has to follow setChannels, because the gradients are built from the alpha bits in force at
    // the time of the call.
    project.initAlphaGradients();
    const TGradientCollection& gradients = *project.gradients(fctAlpha);
    ASSERT_EQ(gradients.getCount(), 4);
    const TGradient& first = *gradients.getGradient(0);
    // Four bits give 16 levels, spaced 255 / 15 = 17 apart: 255, 238 and so on down to 0. Gradient
    // 2 starts from the opposite end, and gradients 1 and 3 have 17 slots, so index 16 is their
    // last.
    ASSERT_EQ(first.getLength(), 16);
    EXPECT_EQ(first.getSlot(0)->paletteIndex, 255);
    EXPECT_EQ(first.getSlot(1)->paletteIndex, 238);
    EXPECT_EQ(first.getSlot(15)->paletteIndex, 0);
    EXPECT_EQ(gradients.getGradient(2)->getSlot(0)->paletteIndex, 0);
    EXPECT_EQ(gradients.getGradient(1)->getLength(), 17);
    EXPECT_EQ(gradients.getGradient(3)->getSlot(16)->paletteIndex, 255);
    EXPECT_EQ(first.title, QStringLiteral("Alpha #1"));
    EXPECT_EQ(gradients.selectedGradient(), &first);
}

TEST_F(ProjectDocumentTest, CountColorsCountsEqualColoursOnce)
{
    TProject project;
    TFrame* frame = project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1);
    TRGBTable8 table = *frame->getRgbTablePtr();
    table[3] = TRGBTableEntry{10, 20, 30, 0};
    table[7] = TRGBTableEntry{10, 20, 30, 0};
    frame->setPalette(table, fpsOverrideBackup);
    // The frame uses two indices, 3 and 7, that hold the same colour; counting indices instead of
    // colours would give 2.
    frame->fill(3);
    frame->setPixel(0, 0, 7);
    EXPECT_EQ(project.countColors(flsAll, 1, 1), 1);
}

TEST_F(ProjectDocumentTest, SetColorPaletteReachesEveryLayerWhileTheyShareOne)
{
    TProject project;
    TProjectLayerStack& stack = *project.layerStack();
    stack.insertLayer(stack.layer(0), TProjectLayer::ltMultiFrame, false);
    stack.setLayerColorPalettesEqual(true);
    TRGBTable8 table{};
    table[5] = TRGBTableEntry{1, 2, 3, 0};
    // The call names the first layer only, while the check reads the second. The distinct
    // components 1, 2 and 3 would also reveal a swapped channel.
    project.setColorPalette(stack.layer(0)->id(), 1, table, fpsOverrideBackup);
    EXPECT_EQ(stack.layer(1)->framePlanes()->getFrame(fctIndexedColor, 1)->getRgbTableEntry(5).blue, 3);
}

} // namespace
