/*
 * Runs the colour palette dialog on a bare colour table and on a whole project, using real mouse
 * events on its 16 x 16 grid. Selections and edits stay inside the dialog until it closes; only
 * then does the project's palette change, as one history step. The selection mode goes to the
 * settings on closing and is read from there by the next dialog. The colour editor and the tooling
 * canceller are global hooks which a test installs before use and TearDown removes.
 */
#include "ui/dialogs/dlg_color_palette.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "platform/private_work_folder.h"
#include "ui/common/color_dialog_util.h"

namespace {

// A project of one 4 x 4 frame with a recognisable palette, with settings and cache kept in a
// temporary folder. The history factory is installed before the project is created, and the
// project is destroyed before the factory and the event queue go away.
class DlgColorPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        SetCacheFolderOverride(FFolder.path());
        TSettingsStore::setRootFolder(FFolder.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        TOperationHistory::installProjectHistoryFactory();
        FProject = std::make_unique<TProject>();
        ASSERT_TRUE(FProject->setSize(4, 4, 1));
        TRGBTable8 table{};
        // Entry i gets the red value i and nothing else, so a colour tells which entry it came
        // from: entry 17 is 0x110000.
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = TRGBTableEntry{static_cast<uint8_t>(i), 0, 0, 0};
        frame().setPalette(table, fpsOverrideBackup);
    }
    void TearDown() override
    {
        // The installed functions capture locals of the test by reference; left in place, they
        // would refer to dead variables in the next test.
        SetColorEditor(nullptr);
        SetPalettePickerToolingCanceller(nullptr);
        FProject.reset();
        SetProjectHistoryFactory(nullptr);
        TearDownAppEventQueue();
        TearDownTextResources();
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
        TSettingsStore::setRootFolder(QString());
    }

    TFrame& frame() { return *FProject->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1); }

    // Reads the stored mode straight from the settings, without a dialog; the result is empty
    // while nothing has been stored.
    static QString rememberedMode()
    {
        const TRegIniFile settings(GetRegistryRootKey() + QStringLiteral("\\Dialogs\\TDlgColorPalette"));
        return settings.ReadString(QStringLiteral("settings"), QStringLiteral("selectionMode"), QString());
    }

    // The centre of an entry's cell on the dialog's grid.
    static QPoint cell(const TDlgColorPalette& dialog, int32_t index)
    {
        const QWidget* box = dialog.PaintboxPalette;
        // Column is index % 16 and row is index / 16. For entry 17 in a box 320 pixels wide this
        // gives column 1: 20 for the cell's left edge plus 10 for half a cell, so x is 30.
        return {(index % 16) * box->width() / 16 + box->width() / 32,
                (index / 16) * box->height() / 16 + box->height() / 32};
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TProject> FProject;
};

TEST_F(DlgColorPaletteTest, TheModeIsRememberedAndTheButtonsFollowTheUse)
{
    {
        TDlgColorPalette dialog(*frame().getRgbTablePtr());
        dialog.show();
        EXPECT_TRUE(dialog.btnSingleSelectCE->isChecked());
        EXPECT_FALSE(dialog.btnRampColorsRgb->isVisibleTo(&dialog)) << "no ramps on a bare table";
        EXPECT_FALSE(dialog.OKBtn->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.btnAdd->isVisibleTo(&dialog));
        dialog.btnRangeSelectionCE->click();
        // Closing with this button, not with OK, is already enough to store the mode.
        dialog.BitBtn2->click();
    }
    EXPECT_EQ(rememberedMode(), QStringLiteral("rangeSelect"));

    TDlgColorPalette dialog(*FProject);
    // The picker's flags are set before show, as the buttons checked below depend on them: OK
    // appears and Replace disappears.
    dialog.picker().editOnlyMode = true;
    dialog.show();
    EXPECT_TRUE(dialog.btnRangeSelectionCE->isChecked());
    EXPECT_TRUE(dialog.OKBtn->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.btnReplace->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.btnRampColorsRgb->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.btnRampColorsRgb->isEnabled()) << "nothing selected yet";

    QTest::mousePress(dialog.PaintboxPalette, Qt::LeftButton, Qt::NoModifier, cell(dialog, 2));
    // Dragging from entry 2 to entry 5 in range mode makes a selection, which enables the ramps;
    // the details label follows the entry reached last, 5.
    QTest::mouseMove(dialog.PaintboxPalette, cell(dialog, 5));
    EXPECT_EQ(dialog.lblColorDetails->text(), QStringLiteral("5/$05=5,0,0 #050000"));
    EXPECT_TRUE(dialog.btnRampColorsRgb->isEnabled());
    dialog.btnRectangleSelectionCE->click();
    // Going over to rectangle mode takes the ramps away again, although a range had been selected
    // before.
    EXPECT_FALSE(dialog.btnRampColorsHSL->isEnabled());
    dialog.OKBtn->click();
    EXPECT_EQ(rememberedMode(), QStringLiteral("rectangleSelect"));
}

TEST_F(DlgColorPaletteTest, ADoubleClickEditsThroughTheInstalledEditorAndOkRecordsTheChange)
{
    std::vector<uint32_t> edited;
    SetColorEditor([&](QWidget*, uint32_t rgb, const QString& picksKey) -> std::optional<uint32_t> {
        edited.push_back(rgb);
        EXPECT_EQ(picksKey, QStringLiteral("colorEdit.picks.general"));
        // The stub answers pure green whatever it is given, so the new colour cannot be confused
        // with one of the red-only entries.
        return 0x00FF00;
    });
    int cancels = 0;
    SetPalettePickerToolingCanceller([&](TProject&) { ++cancels; });
    // The project may already have steps in its history, so the count is compared with this
    // starting value and not with zero.
    const int32_t steps = TOperationHistory::of(*FProject)->getCount();

    TDlgColorPalette dialog(*FProject);
    dialog.picker().forceSingleSelection = true;
    dialog.show();
    // A double click: the first press picks the entry, the second one arrives as the double click.
    QTest::mouseClick(dialog.PaintboxPalette, Qt::LeftButton, Qt::NoModifier, cell(dialog, 17));
    QTest::mouseDClick(dialog.PaintboxPalette, Qt::LeftButton, Qt::NoModifier, cell(dialog, 17));
    // Exactly one call is expected: the single click only selects, and the double click opens the
    // editor once, with the entry's colour as red 0x11 in the high byte.
    ASSERT_EQ(edited, (std::vector<uint32_t>{0x110000}));
    EXPECT_EQ((*frame().getRgbTablePtr())[17].red, 17) << "nothing written before the dialog closes";
    dialog.btnReplace->click();

    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_TRUE(dialog.replaceSelected());
    EXPECT_FALSE(dialog.addSelected());
    EXPECT_EQ(dialog.getSelectedColors(), (std::vector<int32_t>{17}));
    EXPECT_EQ((*frame().getRgbTablePtr())[17], (TRGBTableEntry{0, 255, 0, 0}));
    // Closing adds a single step for the palette change, and the canceller has run once for it.
    EXPECT_EQ(TOperationHistory::of(*FProject)->getCount(), steps + 1);
    EXPECT_EQ(cancels, 1);
}

} // namespace
