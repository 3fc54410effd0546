/*
 * Checks the drawing grid dialog, which edits the project's grid settings directly while it is
 * open and restores them when it is cancelled. Layer 0 is the topmost one and matches row 0 of the
 * list, and the layer controls act on the selected row. The preview draws the layers at four
 * pixels per project pixel. OK keeps the edits and can also hand the layers to other open
 * projects, while a separate button stores them as defaults for new ones. Tests therefore read the
 * project's settings both during and after the dialog.
 */
#include "ui/dialogs/dlg_drawing_grid_settings.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/grid_settings.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"
#include "support/modal_dialog_answer.h"

namespace {

// Red sits in the low byte, so 0x0000FF is red and appears in the list as #FF0000.
constexpr uint32_t GridRed = 0x0000FF;
constexpr uint32_t GridGreen = 0x00FF00;

// Builds a square box layer with both rules on; fields not set here keep the defaults of
// TGridEntry. The caller gets ownership and moves the entry into a grid list.
std::unique_ptr<TGridEntry> GridBoxLayer(int32_t size, uint32_t color, bool enabled)
{
    auto entry = std::make_unique<TGridEntry>();
    entry->mode = grBox;
    entry->boxWidth = entry->boxHeight = size;
    entry->horizontalRule = entry->verticalRule = true;
    entry->color = color;
    entry->enabled = enabled;
    return entry;
}

// Box grids' pattern fields only count with wholePatterns (the stored
// settings keep no pattern for them).
void ExpectSameGrids(const TGridSettings& actual, const TGridSettings& expected, bool wholePatterns = true)
{
    EXPECT_EQ(actual.enabled, expected.enabled);
    EXPECT_EQ(actual.showPatternRepeatGrid, expected.showPatternRepeatGrid);
    EXPECT_EQ(actual.patternRepeatGridColor, expected.patternRepeatGridColor);
    // Different sizes end the comparison here, as the loop would otherwise index past the end of
    // the shorter list. The assertion only leaves this helper, not the calling test.
    ASSERT_EQ(actual.grids.size(), expected.grids.size());
    for (size_t i = 0; i < actual.grids.size(); ++i) {
        SCOPED_TRACE(i);
        const TGridEntry& a = *actual.grids[i];
        const TGridEntry& e = *expected.grids[i];
        EXPECT_EQ(a.color, e.color);
        EXPECT_EQ(a.enabled, e.enabled);
        EXPECT_EQ(a.mode, e.mode);
        EXPECT_EQ(a.horizontalRule, e.horizontalRule);
        EXPECT_EQ(a.verticalRule, e.verticalRule);
        EXPECT_EQ(a.zoomStartLimit, e.zoomStartLimit);
        EXPECT_EQ(a.zoomEndLimit, e.zoomEndLimit);
        EXPECT_EQ(a.boxWidth, e.boxWidth);
        EXPECT_EQ(a.boxHeight, e.boxHeight);
        // With wholePatterns false, pattern fields are still compared for pattern grids and
        // skipped just for the box grids.
        if (wholePatterns || e.mode == grPattern) {
            EXPECT_EQ(a.patternWidth, e.patternWidth);
            EXPECT_EQ(a.patternHeight, e.patternHeight);
            EXPECT_EQ(a.pattern, e.pattern);
        }
    }
}

TPixel GridPreviewPixel(const TDlgDrawingGridSettings& dialog, int32_t x, int32_t y)
{
    TPixel pixel;
    dialog.previewBitmap().getPixel(x, y, pixel);
    return pixel;
}

// Each test starts with a manager holding one 16 x 16 project, a bitmap brush and an empty
// settings folder. The manager owns the project, so the plain pointer is valid until TearDown
// frees the manager. Dialogs are locals of the tests and are gone by then.
class DrawingGridSettingsDialogTest : public ::testing::Test
{
protected:
    // The folder does not exist, so no language file can replace the built-in English texts which
    // the tests compare with. One set of texts serves the whole suite.
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ASSERT_TRUE(FConfig.isValid());
        TSettingsStore::setRootFolder(FConfig.path());
        InitializeBitmapBrush();
        CreateProjectManager();
        project = ProjectManager()->addProject(std::make_unique<TProject>());
        project->setSize(16, 16, 1);
        // An 8 x 8 red grid shown and a 16 x 16 green one hidden, the grids off.
        TGridSettings& grids = project->gridSettings;
        // A new project may bring grid layers of its own; they are removed so that row numbers in
        // the tests are fixed.
        grids.grids.clear();
        grids.grids.push_back(GridBoxLayer(8, GridRed, true));
        grids.grids.push_back(GridBoxLayer(16, GridGreen, false));
        // Starting with the grids off lets a test see that opening the dialog switches them on.
        grids.enabled = false;
    }
    void TearDown() override
    {
        FreeProjectManager();
        TearDownBitmapBrush();
        TSettingsStore::setRootFolder(QString());
    }

    // Shows the dialog without entering a modal loop, so control returns to the test, which can
    // click and inspect while it is open. The settings are already being edited at that point.
    std::unique_ptr<TDlgDrawingGridSettings> open()
    {
        auto dialog = std::make_unique<TDlgDrawingGridSettings>(*project);
        dialog->setModal(true);
        dialog->show();
        return dialog;
    }
    TGridSettings& grids() { return project->gridSettings; }

    // A brush of width x height painted pixels inside a one-pixel transparent margin.
    void makeMarginedBrush(int32_t width, int32_t height)
    {
        // The rectangle is two pixels larger each way; overwriting its outer rows and columns with
        // the transparent colour leaves width x height painted pixels. A request for 128 x 128
        // makes a brush of 130 x 130.
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(width + 2, height + 2));
        TFrame* frame = CurrentBitmapBrush->getFrame(fctIndexedColor, 1);
        const uint8_t transparent = CurrentBitmapBrush->transparentColor();
        for (int32_t x = 0; x < width + 2; ++x) {
            frame->setPixel(x, 0, transparent);
            frame->setPixel(x, height + 1, transparent);
        }
        for (int32_t y = 0; y < height + 2; ++y) {
            frame->setPixel(0, y, transparent);
            frame->setPixel(width + 1, y, transparent);
        }
    }

    TProject* project = nullptr;
    TFakeUiServices ui;

private:
    QTemporaryDir FConfig;
};

TEST_F(DrawingGridSettingsDialogTest, ListAndPreviewShowTheLayersAtZoomFour)
{
    // The checkerboard colours are global preferences. The scope guard puts them back even when a
    // failed ASSERT leaves the test early.
    const uint32_t checkerColors[] = {Preferences.transparencyPatternColor1, Preferences.transparencyPatternColor2};
    const auto restore = qScopeGuard([&] {
        Preferences.transparencyPatternColor1 = checkerColors[0];
        Preferences.transparencyPatternColor2 = checkerColors[1];
    });
    Preferences.transparencyPatternColor1 = 0xFF808080u;
    Preferences.transparencyPatternColor2 = 0xFFC0C0C0u;
    auto dialog = open();
    QListWidget& list = *dialog->CheckListBoxLayers;
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Box 8x8; #FF0000"));
    EXPECT_EQ(list.item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list.item(1)->checkState(), Qt::Unchecked);
    // Nothing selected: the layer controls wait.
    EXPECT_EQ(dialog->selectedLayer(), nullptr);
    EXPECT_FALSE(dialog->spinEditBoxGridWidth->isEnabled());
    // The grids are switched on while the dialog is open.
    EXPECT_TRUE(grids().enabled);

    // Lines every 8 project pixels are 32 preview pixels apart, over the
    // transparency checkerboard, as on a transparent canvas.
    for (const auto& [x, y] : {std::pair{32, 10}, std::pair{10, 64}})
        EXPECT_EQ(GridPreviewPixel(*dialog, x, y).red, 255) << x << "," << y;
    // The two points below lie between the red lines at x 96 and 128 and y 0 and 32. Columns 100 /
    // 8 = 12 and 108 / 8 = 13 are neighbours, so their squares differ in colour.
    const TScreenBitmap& preview = dialog->previewBitmap();
    // Squares of 8: (100, 10) lies on a first-colour square, (108, 10) on a second-colour one.
    EXPECT_EQ(GridPreviewPixel(*dialog, 100, 10).data, preview.transparencyColor1().data);
    EXPECT_EQ(GridPreviewPixel(*dialog, 108, 10).data, preview.transparencyColor2().data);
}

TEST_F(DrawingGridSettingsDialogTest, AddInsertsOnTopAndTheLastLayerStays)
{
    auto dialog = open();
    dialog->btnAdd->click();
    ASSERT_EQ(grids().grids.size(), 3u);
    // The entry is held by a unique_ptr, so this reference survives reordering of the list. It
    // ends with the first deletion below, which removes this very layer.
    const TGridEntry& added = *grids().grids[0];
    EXPECT_EQ(added.color, TDlgDrawingGridSettings::NewLayerColor);
    EXPECT_TRUE(added.enabled);
    EXPECT_EQ(added.mode, grBox);
    EXPECT_EQ(added.boxWidth, 1);
    EXPECT_TRUE(added.horizontalRule && added.verticalRule);
    EXPECT_EQ(dialog->selectedLayer(), &added);
    EXPECT_EQ(dialog->CheckListBoxLayers->item(0)->text(), QStringLiteral("Box 1x1; #C0C0C0"));
    EXPECT_TRUE(dialog->spinEditBoxGridWidth->isEnabled());
    // Drawn over the red grid where both have a line.
    EXPECT_EQ(GridPreviewPixel(*dialog, 32, 10).blue, 0xC0);

    // Moving down and deleting keep the same layer in hand.
    dialog->BtnDown->click();
    EXPECT_EQ(grids().grids[1].get(), &added);
    EXPECT_EQ(dialog->selectedLayer(), &added);
    // Three layers and three deletions: the first two remove a layer, the third is ignored because
    // one has to remain.
    for (int i = 0; i < 3; ++i)
        dialog->btnDelete->click();
    ASSERT_EQ(grids().grids.size(), 1u);
    EXPECT_EQ(dialog->CheckListBoxLayers->count(), 1);

    // Starting from one layer, this is four clicks more than the list can take; the surplus clicks
    // must change nothing.
    for (int i = 0; i < TDlgDrawingGridSettings::MaxGridLayers + 3; ++i)
        dialog->btnAdd->click();
    EXPECT_EQ(grids().grids.size(), static_cast<size_t>(TDlgDrawingGridSettings::MaxGridLayers));
}

// The brush is measured trimmed; a refused one is left as it was.
TEST_F(DrawingGridSettingsDialogTest, GetFromBrushTakesAtMost16384Pixels)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        bool taken;
    };
    // The limit is on area, not on sides: 128 * 128 is exactly 16384, 200 * 80 is 16000, and 129 *
    // 128 is 16512. With their margins the first two would be 16900 and 16564 and be refused, so
    // they pass only when the margin is left out.
    for (const Case& c : {Case{128, 128, true}, Case{200, 80, true}, Case{129, 128, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        auto dialog = open();
        makeMarginedBrush(c.width, c.height);
        // Row 1 is the green layer, which explains #00FF00 in the expected text; its colour stays
        // when it turns into a pattern.
        dialog->CheckListBoxLayers->setCurrentRow(1);
        ui.shownMessages.clear();
        dialog->btnGetPattern->click();
        const TGridEntry& layer = *grids().grids[1];
        // Measuring may not trim the brush itself, so its width still includes the margin of one
        // pixel on both sides.
        EXPECT_EQ(CurrentBitmapBrush->width(), c.width + 2);
        if (c.taken) {
            EXPECT_TRUE(ui.shownMessages.empty());
            EXPECT_EQ(layer.mode, grPattern);
            EXPECT_EQ(layer.patternWidth, c.width);
            EXPECT_EQ(layer.patternHeight, c.height);
            // The last element is the bottom right pixel of the pattern. It has the brush colour
            // only if the transparent margin was cut off.
            EXPECT_EQ(layer.pattern[static_cast<size_t>(c.width * c.height - 1)], CurrentBitmapBrush->color());
            EXPECT_TRUE(dialog->radioPatternGrid->isChecked());
            EXPECT_EQ(dialog->CheckListBoxLayers->item(1)->text(),
                      QStringLiteral("Pattern X=%1; Y=%2; #00FF00").arg(c.width).arg(c.height));
        } else {
            ASSERT_EQ(ui.shownMessages.size(), 1u);
            EXPECT_EQ(ui.shownMessages[0].text,
                      QStringLiteral("The current Brush is to large for being used as Grid Pattern!"));
            EXPECT_EQ(layer.mode, grBox);
            EXPECT_EQ(layer.patternWidth, 0);
        }
        // Rejecting undoes the round's change, so the next case starts again with a box layer and
        // a pattern width of 0.
        dialog->reject();
    }
}

// What "Show Zoom Grid" shows after the dialog: off once no layer is checked.
TEST_F(DrawingGridSettingsDialogTest, OkWithEveryLayerUncheckedSwitchesTheGridsOff)
{
    for (bool keepOne : {false, true}) {
        SCOPED_TRACE(keepOne);
        // The answer has to be set up before the call below, which does not return until the
        // dialog has been closed.
        WhenModalOpen<TDlgDrawingGridSettings>([keepOne](TDlgDrawingGridSettings& dialog) {
            QListWidget& list = *dialog.CheckListBoxLayers;
            for (int row = 0; row < list.count(); ++row)
                list.item(row)->setCheckState(keepOne && row == 1 ? Qt::Checked : Qt::Unchecked);
            dialog.OkBtn->click();
        });
        // The return value tells whether the grids are on afterwards: true when row 1 stays
        // checked, false when no layer is.
        EXPECT_EQ(ExecuteDrawingGridSettingsDialog(*project, nullptr), keepOne);
        EXPECT_FALSE(grids().grids[0]->enabled);
        EXPECT_EQ(grids().grids[1]->enabled, keepOne);
    }
}

TEST_F(DrawingGridSettingsDialogTest, CancelAndEscapePutEveryLayerBack)
{
    TGridSettings before;
    // The entries are held by pointer, so the snapshot needs entries of its own; sharing them
    // would let it change along with the edits.
    CopyGridSettings(grids(), before);
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        auto dialog = open();
        dialog->setColorEditor([](uint32_t) { return 0x123456u; });
        // The steps change every part of the list: the new layer N goes on top of red R and green
        // G and is recoloured and resized. R then moves below G and becomes a pattern, and N is
        // deleted. The order ends as G, R.
        dialog->btnAdd->click();
        dialog->GridColorShape->click();
        dialog->spinEditBoxGridWidth->setValue(5);
        dialog->spinEditZoomLimitEnd->setValue(9);
        dialog->btnUp->click();
        dialog->CheckListBoxLayers->setCurrentRow(1);
        dialog->BtnDown->click();
        dialog->CheckListBoxLayers->item(0)->setCheckState(Qt::Unchecked);
        makeMarginedBrush(3, 2);
        dialog->btnGetPattern->click();
        dialog->CheckListBoxLayers->setCurrentRow(0);
        dialog->btnDelete->click();
        // Guards the test itself: R is now a pattern at index 1, so there really are changes to
        // take back.
        ASSERT_EQ(grids().grids[1]->mode, grPattern);

        if (escape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->Button2->click();
        EXPECT_FALSE(dialog->isVisible());
        // The whole pattern fields are compared here, since R must return to a box without
        // leftovers of the 3 x 2 brush.
        ExpectSameGrids(grids(), before);
    }
}

TEST_F(DrawingGridSettingsDialogTest, BroadcastReachesOnlyProjectsWithoutAProjectFile)
{
    QTemporaryDir folder;
    // An empty file is enough: the project only has to count as having a project file, and it is
    // never loaded here.
    const QString savedFile = folder.filePath(QStringLiteral("saved.tsr"));
    QFile file(savedFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TProject* unsaved = ProjectManager()->addProject(std::make_unique<TProject>());
    TProject* saved = ProjectManager()->addProject(std::make_unique<TProject>());
    saved->setFileName(savedFile);
    ASSERT_TRUE(saved->hasProjectFile());
    // Both projects get the same single 3 x 3 layer, so any difference afterwards comes from the
    // broadcast.
    for (TProject* other : {unsaved, saved}) {
        other->gridSettings.grids.clear();
        other->gridSettings.grids.push_back(GridBoxLayer(3, GridGreen, true));
        other->gridSettings.enabled = false;
    }

    auto dialog = open();
    dialog->btnAdd->click();
    dialog->CheckBoxUseAsGlobalDefault->setChecked(true);
    dialog->OkBtn->click();

    // The receiver takes layers, not the master switch.
    TGridSettings expected;
    // The expected layers are copied after OK, when the edited project holds its final state with
    // three layers.
    CopyGridSettings(grids(), expected);
    expected.enabled = false;
    ExpectSameGrids(unsaved->gridSettings, expected);
    // The project with a file keeps its own single layer of width 3, untouched by the broadcast.
    ASSERT_EQ(saved->gridSettings.grids.size(), 1u);
    EXPECT_EQ(saved->gridSettings.grids[0]->boxWidth, 3);
}

TEST_F(DrawingGridSettingsDialogTest, SaveAsDefaultGivesNewProjectsTheseGrids)
{
    auto dialog = open();
    dialog->btnAdd->click();
    dialog->btnSaveAsDefault->click();
    dialog->OkBtn->click();

    // Built directly and not through the manager, so its grids can only come from the stored
    // defaults.
    TProject fresh;
    TGridSettings expected;
    CopyGridSettings(grids(), expected);
    // New projects start with their grids off.
    expected.enabled = false;
    ExpectSameGrids(fresh.gridSettings, expected, false);
}

} // namespace
