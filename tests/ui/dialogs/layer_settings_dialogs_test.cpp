// The layer settings and light-table dialogs: live edits, one undo step on
// OK (layer settings), and every way of closing other than OK restoring the
// state from when the dialog was shown.

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <cstddef>

#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "support/layer_tree_fixture.h"
#include "ui/common/color_dialog_util.h"
#include "ui/dialogs/dlg_layer_settings.h"
#include "ui/dialogs/dlg_light_table_settings.h"

namespace {

// The ways of ending a dialog other than OK.
enum class TClose { CancelButton, Escape, CloseButton };

// Shown as the program shows them: modal.
template <typename T>
void ShowModal(T& dialog)
{
    // Set before show(), since Qt does not apply a change of modality to a window that is already
    // visible. Unlike exec(), show() returns at once, so the test can go on working the controls.
    // The dialog's layer or project has to be assigned before this call.
    dialog.setModal(true);
    dialog.show();
}

// Ends a shown dialog in one of the three ways. T has to offer its cancel button as BtnCancel.
template <typename T>
void CloseWithout(T& dialog, TClose how)
{
    switch (how) {
    case TClose::CancelButton: dialog.BtnCancel->click(); break;
    case TClose::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
    case TClose::CloseButton: dialog.close(); break;
    }
}

// Replaces the palette popup by a picker that answers from pickedIndex, so clicks on a colour
// shape return at once.
class LayerSettingsDialogsTest : public LayerTreeFixture
{
protected:
    void SetUp() override
    {
        LayerTreeFixture::SetUp();
        SetPaletteEntryPicker([this](QWidget*, const QPoint&, const TRGBTable8&, uint8_t& index) {
            if (pickedIndex < 0)
                return false;
            index = static_cast<uint8_t>(pickedIndex);
            return true;
        });
    }
    void TearDown() override
    {
        // The picker captures this fixture, and a colour editor set by a test may capture that
        // test's locals. Both are program-wide, so they have to be dropped before those objects
        // are gone for good.
        SetPaletteEntryPicker({});
        SetColorEditor({});
        LayerTreeFixture::TearDown();
    }

    // A negative value means that the picker is cancelled; otherwise it is the palette index to
    // return.
    int pickedIndex = -1;
};

// Three different properties are edited in one session. OK has to record them as one step, so a
// single undo brings back the name, the opacity and the transparent colour together.
TEST_F(LayerSettingsDialogsTest, OkAfterNameOpacityAndColourIsOneStepRestoringAllThree)
{
    TProject& project = makeTree();
    const int32_t steps = historyOf(project).getCount();
    TDlgLayerSettings dialog;
    dialog.layer = b;
    ShowModal(dialog);
    dialog.editLayerName->setText(QStringLiteral("Sky"));
    // Selecting the old text first lets the typed digits replace it. The typed 150 must end as
    // 100, the upper limit of the opacity.
    dialog.SpinEditOpacity->selectAll();
    QTest::keyClicks(dialog.SpinEditOpacity, QStringLiteral("150"));
    pickedIndex = 9;
    dialog.ShapeTransparentColor->click();
    // Live on the layer while the dialog is open, no step yet.
    EXPECT_EQ(b->caption(), QStringLiteral("Sky"));
    EXPECT_EQ(b->opacity, 100);
    EXPECT_EQ(b->transparentColor(), 9);
    // The layer started at 100, so the accepted value has to differ from that for undo (back to
    // 100) and redo (35 again) to be told apart.
    dialog.SpinEditOpacity->setValue(35);
    EXPECT_EQ(historyOf(project).getCount(), steps);

    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(historyOf(project).getCount(), steps + 1);
    historyOf(project).undo();
    EXPECT_EQ(b->caption(), QStringLiteral("B"));
    EXPECT_EQ(b->opacity, 100);
    EXPECT_EQ(b->transparentColor(), 0);
    historyOf(project).redo();
    EXPECT_EQ(b->caption(), QStringLiteral("Sky"));
    EXPECT_EQ(b->opacity, 35);
    EXPECT_EQ(b->transparentColor(), 9);
}

// The unsaved mark is cleared once, before the loop. A round that sets it would therefore also be
// noticed in the rounds after it.
TEST_F(LayerSettingsDialogsTest, EveryOtherWayOfClosingRestoresTheLayerWithoutAStep)
{
    TProject& project = makeTree();
    project.setUnsavedChanges(false);
    for (TClose how : {TClose::CancelButton, TClose::Escape, TClose::CloseButton}) {
        const int32_t steps = historyOf(project).getCount();
        TDlgLayerSettings dialog;
        dialog.layer = b;
        ShowModal(dialog);
        dialog.editLayerName->setText(QStringLiteral("changed"));
        dialog.SpinEditOpacity->setValue(10);
        dialog.BtnOpaque->click();
        // A transparent colour of -1 means that the layer has none. The check also makes sure that
        // there is something to restore before the dialog is closed.
        ASSERT_EQ(b->transparentColor(), -1);
        CloseWithout(dialog, how);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(b->caption(), QStringLiteral("B")) << int(how);
        EXPECT_EQ(b->opacity, 100) << int(how);
        EXPECT_EQ(b->transparentColor(), 0) << int(how);
        EXPECT_EQ(historyOf(project).getCount(), steps) << int(how);
        EXPECT_FALSE(project.unsavedChanges()) << int(how);
    }
}

// With an alpha plane, the chosen colour is written into the pixels whose alpha is 0, in each
// frame. Pixel (1, 1) goes from 3 to 7 because its alpha is 0, while (2, 2) keeps 4 because its
// alpha is 255.
TEST_F(LayerSettingsDialogsTest, WithAnAlphaPlaneOkWritesTheColourUnderZeroAlphaAndUndoRestoresIt)
{
    TProject& project = makeProject(2);
    ASSERT_TRUE(project.enableAlpha(true, 8));
    TProjectLayer* layer = project.layerStack()->activeLayer();
    TFramePlanes& planes = *layer->framePlanes();
    // Frames are counted from 1. Both get the same pixels, so a change that reaches only the
    // current frame is noticed.
    for (int32_t f = 1; f <= 2; ++f) {
        planes.getFrame(fctIndexedColor, f)->setPixel(1, 1, 3);
        planes.getFrame(fctAlpha, f)->setPixel(1, 1, 0);
        planes.getFrame(fctIndexedColor, f)->setPixel(2, 2, 4);
        planes.getFrame(fctAlpha, f)->setPixel(2, 2, 255);
    }
    TDlgLayerSettings dialog;
    dialog.layer = layer;
    ShowModal(dialog);
    EXPECT_FALSE(dialog.BtnGuess->isVisible());
    pickedIndex = 7;
    dialog.ShapeTransparentColor->click();
    dialog.OKBtn->click();
    for (int32_t f = 1; f <= 2; ++f) {
        EXPECT_EQ(planes.getFrame(fctIndexedColor, f)->getPixel(1, 1), 7);
        EXPECT_EQ(planes.getFrame(fctIndexedColor, f)->getPixel(2, 2), 4);
    }
    historyOf(project).undo();
    // The planes are fetched again from the project, because the reference taken earlier need not
    // be the current one after an undo.
    TFramePlanes& restored = *project.layerStack()->activeLayer()->framePlanes();
    for (int32_t f = 1; f <= 2; ++f)
        EXPECT_EQ(restored.getFrame(fctIndexedColor, f)->getPixel(1, 1), 3);
}

TEST_F(LayerSettingsDialogsTest, AGroupShowsNoTransparentColourControls)
{
    makeTree();
    TDlgLayerSettings dialog;
    dialog.layer = g;
    ShowModal(dialog);
    // Visibility is a valid test only because the dialog is shown; in a hidden dialog the panel
    // would report false in any case.
    EXPECT_FALSE(dialog.panelTransparentColor->isVisible());
    dialog.BtnCancel->click();
}

// --- Light table ----------------------------------------------------------------------------

TEST_F(LayerSettingsDialogsTest, DraggingTheBarOfAColumnThatIsOffSwitchesItOn)
{
    TProject& project = makeProject();
    TLightTableSettings& settings = project.lightTableSettings;
    // The column starts switched off at opacity 50, so both the flag and the value have to change
    // when the bar is moved.
    settings.forwardFrames[3] = {false, 50};
    TDlgLightTableSettings dialog;
    dialog.project = &project;
    ShowModal(dialog);
    ASSERT_FALSE(dialog.forwardFrameSpeedButtons[3]->isChecked());
    // The bar runs against the opacity: position 70 gives 100 - 70 = 30.
    dialog.forwardFrameScrollbars[3]->setValue(70);
    EXPECT_TRUE(settings.forwardFrames[3].show);
    EXPECT_EQ(settings.forwardFrames[3].opacity, 30);
    EXPECT_TRUE(dialog.forwardFrameSpeedButtons[3]->isChecked());
    dialog.backwardFrameSpeedButtons[0]->click();
    // The click toggles a column whose starting state is not set here, so the setting is compared
    // with the button instead of a fixed value.
    EXPECT_EQ(settings.backwardFrames[0].show, dialog.backwardFrameSpeedButtons[0]->isChecked());
    dialog.OKBtn->click();
    EXPECT_TRUE(settings.forwardFrames[3].show);
}

// Edits the columns, the check boxes and a tint colour, and then compares the whole settings with
// a copy taken before. Entry 10 in both directions gets values of its own, which have to survive
// while the other entries are edited.
TEST_F(LayerSettingsDialogsTest, LightTableCancelEscapeAndCloseRestoreEveryFieldAndEntryTenStays)
{
    TProject& project = makeProject();
    TLightTableSettings& settings = project.lightTableSettings;
    settings.backwardFrames[10] = {true, 77};
    settings.forwardFrames[10] = {false, 11};
    // Stored as 0x00BBGGRR, so this is red.
    settings.backwardLayerColor = 0x0000FF;
    settings.backwardLayerColorEnabled = false;
    const TLightTableSettings before = settings;
    project.setUnsavedChanges(false);
    // A new colour from the editor (0x00RRGGBB: green), stored as 0x00BBGGRR.
    SetColorEditor([](QWidget*, uint32_t, const QString&) { return std::optional<uint32_t>(0x00FF00); });
    // Compares field by field, so a field added to the settings has to be added here as well, or
    // its restore goes unchecked.
    const auto sameAs = [](const TLightTableSettings& x, const TLightTableSettings& y) {
        const auto same = [](const TLightTableLayerSettingsEntry& p, const TLightTableLayerSettingsEntry& q) {
            return p.show == q.show && p.opacity == q.opacity;
        };
        // One loop covers both directions with the length of backwardFrames, so forwardFrames must
        // not be shorter.
        for (size_t i = 0; i < x.backwardFrames.size(); ++i)
            if (!same(x.backwardFrames[i], y.backwardFrames[i]) || !same(x.forwardFrames[i], y.forwardFrames[i]))
                return false;
        return same(x.activeFrame, y.activeFrame) && x.backwardLayerColor == y.backwardLayerColor
               && x.backwardLayerColorEnabled == y.backwardLayerColorEnabled
               && x.forwardLayerColor == y.forwardLayerColor
               && x.forwardLayerColorEnabled == y.forwardLayerColorEnabled && x.keyFramesOnly == y.keyFramesOnly
               && x.tint == y.tint && x.limit == y.limit;
    };

    for (TClose how : {TClose::CancelButton, TClose::Escape, TClose::CloseButton}) {
        TDlgLightTableSettings dialog;
        dialog.project = &project;
        ShowModal(dialog);
        dialog.backwardFrameScrollbars[9]->setValue(40);
        dialog.forwardFrameSpeedButtons[0]->click();
        dialog.activeFrameScrollbar->setValue(20);
        dialog.activeFrameSpeedButton->click();
        dialog.checkBoxKeyFramesOnly->click();
        dialog.checkBoxTintWithColor->click();
        dialog.checkBoxLimit->click();
        dialog.CheckBoxUseForwardShapeColor->click();
        dialog.ShapeForwardColor->click();
        ASSERT_EQ(settings.forwardLayerColor, 0x00FF00u);
        // The settings are edited live, so they must differ here; otherwise the comparison after
        // closing would pass without any restore.
        ASSERT_FALSE(sameAs(settings, before));
        EXPECT_EQ(settings.backwardFrames[10].opacity, 77);
        EXPECT_EQ(settings.forwardFrames[10].opacity, 11);
        CloseWithout(dialog, how);
        EXPECT_TRUE(sameAs(settings, before)) << int(how);
        EXPECT_FALSE(project.unsavedChanges()) << int(how);
    }

    // The same colour again changes nothing and leaves the tint colour off.
    // Both buttons keep their picks with the time line's colours.
    QStringList picksKeys;
    // This editor hands back the colour it was given. The stored 0x0000FF reaches it as 0xFF0000
    // and has to be swapped back to exactly 0x0000FF, or an unchanged colour would look like a new
    // one.
    SetColorEditor([&picksKeys](QWidget*, uint32_t rgb, const QString& picksKey) {
        picksKeys << picksKey;
        return std::optional<uint32_t>(rgb);
    });
    TDlgLightTableSettings dialog;
    dialog.project = &project;
    ShowModal(dialog);
    dialog.shapeBackwardColor->click();
    EXPECT_FALSE(settings.backwardLayerColorEnabled);
    EXPECT_EQ(settings.backwardLayerColor, 0x0000FFu);
    dialog.ShapeForwardColor->click();
    // The list constructor repeats the key twice: one entry for each of the two clicks, both with
    // the same key.
    EXPECT_EQ(picksKeys, QStringList(2, QStringLiteral("colorEdit.picks.keyFrames")));
    dialog.OKBtn->click();
}

} // namespace
