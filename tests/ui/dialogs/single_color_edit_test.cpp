// The single-colour editor's window: the bindings of its controls to the
// editing rules, the live report, Escape, the picks and the stored settings.

#include "ui/dialogs/dlg_single_color_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "support/fake_ui_services.h"
#include "ui/controls/color_pad_wheels.h"
#include "ui/controls/spin_edit_track_bar.h"

namespace {

// Dialogs built with this key share one set of stored picks, so a pick accepted in one dialog
// shows up in the next dialog of the same test.
const QString PicksKey = QStringLiteral("colorEdit.picks.general");

// Each test runs on a fresh fixture, so it starts with an empty settings folder and sees the
// built-in defaults. Dialogs are locals of the test bodies and are therefore gone before TearDown
// frees the project they point to.
class SingleColorEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        // The store must point at the temporary folder before a dialog is built, since a dialog
        // reads its stored settings while it is constructed.
        TSettingsStore::setRootFolder(FFolder.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        InitializeTrackBarDecorators();
    }
    void TearDown() override
    {
        // The order mirrors SetUp: the project goes first and the settings folder is released
        // last.
        FProject.reset();
        FinalizeTrackBarDecorators();
        TearDownAppEventQueue();
        TearDownTextResources();
        TSettingsStore::setRootFolder(QString());
    }

    // Builds a 4 x 4 project whose red, green and blue channels have the given number of bits. The
    // fixture keeps ownership, and a second call in the same test destroys the project returned
    // before.
    TProject& project(int32_t bits)
    {
        FProject = std::make_unique<TProject>();
        // An ASSERT would not compile here, because it returns without a value and this function
        // returns a reference.
        EXPECT_TRUE(FProject->setSize(4, 4, 1));
        FProject->projectSettings()->setChannels(TChannelBitDepthSettings{bits, bits, bits, 8});
        return *FProject;
    }

    // Shown as the openers show it, modal.
    static void open(TDlgSingleColorEdit& dialog)
    {
        // show() rather than exec(), so the call returns and the test itself plays the user.
        // Making the window active lets its controls take the keyboard focus that the typed keys
        // need.
        dialog.setModal(true);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
    }

    // Gives the main colour as 0xRRGGBB, while TColor literals hold red in the lowest byte:
    // TColor(0x0000FF) comes back as 0xFF0000.
    static uint32_t mainColor(const TDlgSingleColorEdit& dialog)
    {
        return TColorEditValues::colorRGB(dialog.state().mainColor());
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TProject> FProject;
};

// Five bits give 32 levels, and level n shows as n * 255 / 31 rounded down: levels 24, 25 and 26
// are 197, 205 and 213. The spin buttons must move along these levels, not by one unit of the
// 8-bit value.
TEST_F(SingleColorEditTest, RgbSpinButtonsStepALevelOfTheProjectsBitsAndTypedValuesAreReduced)
{
    TDlgSingleColorEdit dialog(nullptr, &project(5), PicksKey);
    EXPECT_EQ(dialog.colorEditMode(), TDlgSingleColorEdit::cemProject);
    dialog.setSelectedColorIndex(3, TRGBTableEntry{205, 0, 0, 0});
    open(dialog);
    EXPECT_EQ(dialog.ColLabel->text(), QStringLiteral("3"));
    EXPECT_TRUE(dialog.ColLabel->isVisible());
    QSpinBox* red = dialog.findChild<QSpinBox*>(QStringLiteral("spinEditRGBRed"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->value(), 205);

    red->stepBy(1);
    EXPECT_EQ(red->value(), 213);
    EXPECT_EQ(dialog.state().mainColor().red, 213);
    // Two steps down from 213 pass 205 and end on 197, which is C5 in the hex edit.
    red->stepBy(-1);
    red->stepBy(-1);
    EXPECT_EQ(red->value(), 197);
    EXPECT_EQ(dialog.EditRGB->text(), QStringLiteral("C50000"));

    red->selectAll();
    // Typed 200 belongs to level 25 (200 / 8), which shows as 205, or CD. It is not rounded to
    // 197, although that is nearer. The check reads the state, because the spin box itself still
    // has the typing in progress.
    QTest::keyClicks(red, QStringLiteral("200"));
    EXPECT_EQ(dialog.state().mainColor().red, 205) << "typed values are reduced, not stepped";
    EXPECT_EQ(dialog.EditRGB->text(), QStringLiteral("CD0000"));
    // The other groups follow.
    EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("spinEditHSBSaturation"))->value(), 100);
    dialog.reject();
}

// An index has a meaning only with a project. Without one, the entry passed along is ignored too:
// the colour stays 0 and not 0x010203, and the index label is hidden.
TEST_F(SingleColorEditTest, AnIndexWithoutProjectLeavesTheDefaultColour)
{
    TDlgSingleColorEdit dialog(nullptr, nullptr, PicksKey);
    dialog.setSelectedColorIndex(9, TRGBTableEntry{1, 2, 3, 0});
    open(dialog);
    EXPECT_EQ(mainColor(dialog), 0u);
    EXPECT_FALSE(dialog.ColLabel->isVisible());
    dialog.reject();
}

// Follows one edit from the keys to the listener. The state changes with every key, the listener
// hears of it later and once per burst, and Escape puts the opening colour back and reports that
// as well.
TEST_F(SingleColorEditTest, HexTypingIsReportedAfterTheDelayAndEscapeReportsTheOpeningColourOnce)
{
    TDlgSingleColorEdit dialog(nullptr, &project(8), PicksKey);
    std::vector<uint32_t> reported;
    dialog.setUpdateListener([&](uint8_t r, uint8_t g, uint8_t b, int32_t index) {
        EXPECT_EQ(index, 4);
        reported.push_back(TColorProcessing::RGBToColorRGB(r, g, b));
    });
    dialog.setSelectedColorIndex(4, TRGBTableEntry{0x11, 0x22, 0x33, 0});
    open(dialog);
    // The wait runs the event loop, so a report wrongly set off by loading the controls would
    // arrive here.
    QTest::qWait(80);
    EXPECT_TRUE(reported.empty()) << "showing reports nothing new";

    dialog.EditRGB->setFocus();
    dialog.EditRGB->selectAll();
    // An incomplete hex value is filled with zeros on the right, so a lone F already means F00000.
    QTest::keyClick(dialog.EditRGB, Qt::Key_F);
    EXPECT_EQ(mainColor(dialog), 0xF00000u);
    QTest::keyClicks(dialog.EditRGB, QStringLiteral("f0000"));
    EXPECT_EQ(mainColor(dialog), 0xFF0000u);
    EXPECT_EQ(dialog.EditRGB->text(), QStringLiteral("ff0000")) << "the edit keeps what is typed";
    EXPECT_TRUE(reported.empty()) << "reported only after the delay";
    // Waits for the first report with a generous limit instead of a fixed time, so a slow machine
    // does not fail the test. The short wait after it then gives a wrong second report the chance
    // to arrive before the count is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.empty(); }, 5000));
    QTest::qWait(80);
    ASSERT_EQ(reported.size(), 1u) << "one report for the whole burst of typing";
    EXPECT_EQ(reported[0], 0xFF0000u);

    // Escape must undo the effect on the listener too: it gets 0x112233 during the key press,
    // without the typing delay, so whoever followed the live colour is back at the start when the
    // dialog has closed.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), mrCancel);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], 0x112233u);
    EXPECT_EQ(mainColor(dialog), 0x112233u);
    QTest::qWait(80);
    EXPECT_EQ(reported.size(), 2u) << "nothing more after closing";
}

// Escape has two meanings here, and screen picking takes it first. Were the key to reach the
// dialog's cancel at the same time, stopping a pick would throw the whole edit away.
TEST_F(SingleColorEditTest, EscapeWhilePickingFromTheScreenEndsPickingOnly)
{
    TDlgSingleColorEdit dialog(nullptr, nullptr, PicksKey);
    dialog.setSelectedColor(TColor(0x0000FF));
    open(dialog);
    dialog.btnPickColor->click();
    EXPECT_TRUE(dialog.screenColorPickModeActive());
    EXPECT_TRUE(dialog.labelPickingScreenColorInfo->isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.screenColorPickModeActive());
    EXPECT_FALSE(dialog.labelPickingScreenColorInfo->isVisible());
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(mainColor(dialog), 0xFF0000u);

    // A second Escape cancels as usual.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SingleColorEditTest, FreeingTheEditorWhileItShowsRunsNoHandlerOnItsRemains)
{
    // The hex edit holds the focus and a typed, unfinished value; freeing the
    // dialog hides it, and the edit then reports that editing finished.
    auto dialog = std::make_unique<TDlgSingleColorEdit>(nullptr, &project(5), PicksKey);
    std::vector<uint32_t> reported;
    dialog->setUpdateListener(
        [&](uint8_t r, uint8_t g, uint8_t b, int32_t) { reported.push_back(TColorProcessing::RGBToColorRGB(r, g, b)); });
    dialog->setSelectedColorIndex(2, TRGBTableEntry{0x10, 0x20, 0x30, 0});
    open(*dialog);
    dialog->EditRGB->setFocus();
    // Without the focus the edit would not report the end of editing when it is hidden, and the
    // test would pass without testing anything.
    ASSERT_TRUE(dialog->EditRGB->hasFocus());
    dialog->EditRGB->selectAll();
    QTest::keyClicks(dialog->EditRGB, QStringLiteral("8040"));
    // The QPointer turns null when the dialog deletes its child, which shows that the edit really
    // went with the dialog.
    QPointer<QLineEdit> hexEdit = dialog->EditRGB;
    dialog.reset();
    EXPECT_TRUE(hexEdit.isNull());
    // Runs the event loop once more, so that a delayed report still waiting for the freed dialog
    // would fire now.
    QTest::qWait(80);
    EXPECT_TRUE(reported.empty()) << "nothing is reported from a freed editor";
}

TEST_F(SingleColorEditTest, UndoAndRedoWalkTheGesturesBackToTheOpeningColour)
{
    TDlgSingleColorEdit dialog(nullptr, nullptr, PicksKey);
    dialog.setSelectedColor(TColor(0x203040));
    open(dialog);
    QSpinBox* blue = dialog.findChild<QSpinBox*>(QStringLiteral("spinEditRGBBlue"));
    // Each stepBy call counts as one gesture in the history, whatever its size. Blue goes from
    // 0x20 to 0x25 and then to 0x2A, which makes two entries.
    blue->stepBy(5);
    blue->stepBy(5);
    EXPECT_EQ(mainColor(dialog), 0x40302Au);
    dialog.undo();
    EXPECT_EQ(mainColor(dialog), 0x403025u);
    EXPECT_EQ(blue->value(), 0x25);
    dialog.undo();
    // One undo more than there are gestures. It must change nothing and must not disturb the redo
    // side: the single redo below has to give 0x25, the first gesture.
    dialog.undo();
    EXPECT_EQ(mainColor(dialog), 0x403020u);
    dialog.redo();
    EXPECT_EQ(mainColor(dialog), 0x403025u);

    // The keys reach the dialog's history also from the hex edit, which has the focus.
    ASSERT_TRUE(dialog.EditRGB->hasFocus());
    // A QLineEdit has an undo history of its own and would use these keys for its text. The colour
    // changing by a whole gesture shows that the dialog gets them first.
    QTest::keyClick(dialog.EditRGB, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(mainColor(dialog), 0x40302Au);
    QTest::keyClick(dialog.EditRGB, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(mainColor(dialog), 0x403025u);
    dialog.reject();
}

// A right click writes the current colour into a pick, but only in the open dialog. The stored
// picks change when OK is pressed, which a second dialog with the same key makes visible.
TEST_F(SingleColorEditTest, PicksAreStoredOnOkOnly)
{
    // Changes the first pick, closes the dialog one way or the other and returns the first pick
    // that a new dialog loads. Cancel has to be tried first, because after an OK the default
    // FF8080 is no longer what the store gives.
    const auto storeFirstPick = [this](bool ok) {
        TDlgSingleColorEdit dialog(nullptr, nullptr, PicksKey);
        dialog.setSelectedColor(TColor(0x563412));
        open(dialog);
        QTest::mouseClick(dialog.pickShapes[0], Qt::RightButton);
        EXPECT_EQ(dialog.picks().picks()[0], QStringLiteral("123456"));
        ok ? dialog.accept() : dialog.reject();
        TDlgSingleColorEdit again(nullptr, nullptr, PicksKey);
        return again.picks().picks()[0];
    };
    EXPECT_EQ(storeFirstPick(false), QStringLiteral("FF8080"));
    EXPECT_EQ(storeFirstPick(true), QStringLiteral("123456"));

    // A left click takes a pick as the colour.
    TDlgSingleColorEdit dialog(nullptr, nullptr, PicksKey);
    open(dialog);
    // The second pick was never written to, so it still has its default, FFB080, even after the OK
    // above.
    QTest::mouseClick(dialog.pickShapes[1], Qt::LeftButton);
    EXPECT_EQ(mainColor(dialog), 0xFFB080u);
    EXPECT_EQ(dialog.EditRGB->text(), QStringLiteral("FFB080"));
    dialog.reject();
}

// The first entry of a harmony strip is the main colour itself and the others are derived from it.
// Clicking the first selects the main slot, clicking another makes that colour the new main
// colour.
TEST_F(SingleColorEditTest, HarmonyPicksTakeTheirColourAndTheMainColoursOwnEntrySelectsTheMainSlot)
{
    TDlgSingleColorEdit dialog(nullptr, nullptr, PicksKey);
    dialog.setSelectedColor(TColor(0x0000FF)); // red
    open(dialog);
    dialog.checkBoxHarmoniesAndScales->setChecked(true);
    dialog.checkBoxShadeScale->setChecked(true);
    EXPECT_TRUE(dialog.panelHarmonies->isVisible());
    TColorStripView* opposite = dialog.harmonyStrips[0];
    // The strip has 20 pixels for each of its two colours, so x = 5 lies in the main colour and x
    // = 35 in the opposite one. The positions used below depend on this width.
    ASSERT_EQ(opposite->width(), 40);
    EXPECT_EQ(opposite->colorAt(5), 0xFF0000u);
    EXPECT_EQ(opposite->colorAt(35), 0x00FFFFu);

    // Leaves the main slot first, otherwise the click on the strip could not show that it selects
    // it again.
    dialog.radioButtonDarkShadeColor->click();
    EXPECT_EQ(dialog.state().selectedSlot(), cesDarkShade);
    QTest::mouseClick(opposite, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialog.state().selectedSlot(), cesMain);
    EXPECT_TRUE(dialog.radioButtonMainColor->isChecked());
    EXPECT_EQ(mainColor(dialog), 0xFF0000u);

    QTest::mouseClick(opposite, Qt::LeftButton, {}, QPoint(35, 5));
    // The strip is not rebuilt around the picked cyan, so red stays in its place and can be picked
    // again.
    EXPECT_EQ(mainColor(dialog), 0x00FFFFu);
    EXPECT_EQ(opposite->colorAt(5), 0xFF0000u) << "a pick leaves the harmonies as they were";

    // Unchecking the shade scale returns to the main colour.
    dialog.radioButtonLightShadeColor->click();
    dialog.checkBoxShadeScale->setChecked(false);
    EXPECT_EQ(dialog.state().selectedSlot(), cesMain);
    dialog.reject();
}

// A second wheel, set up like the dialog's, serves as the reference. The spin boxes must show the
// wheel's own values; values worked back from the rounded RGB colour could differ from them.
TEST_F(SingleColorEditTest, TheLChWheelShowsItsOwnValuesAndRangeStripsSetTheirValue)
{
    TDlgSingleColorEdit dialog(nullptr, nullptr, PicksKey);
    dialog.setSelectedColor(TColor(0x2060A0));
    open(dialog);
    dialog.pageControlEdit->setCurrentIndex(3);
    dialog.pageControlColorPads->setCurrentIndex(3);
    const auto spin = [&dialog](const char* name) { return dialog.findChild<QSpinBox*>(QString::fromLatin1(name)); };
    TColorPadCieLChWheel reference(256, 20, TColor(0));
    // The reference has to take the spin box values before the mouse press, which overwrites them.
    reference.setSelectedColorLCh(spin("spinEditLChLuminance")->value(), spin("spinEditLChChroma")->value(),
                                  spin("spinEditLChHue")->value());
    reference.setPointerPosition(QPoint(200, 100), true);
    int32_t l = 0, c = 0, h = 0;
    reference.getSelectedColorLCh(l, c, h);

    auto* wheel = dialog.findChild<QWidget*>(QStringLiteral("imageLChWheelColorPad"));
    ASSERT_NE(wheel, nullptr);
    QTest::mousePress(wheel, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_EQ(spin("spinEditLChLuminance")->value(), l);
    EXPECT_EQ(spin("spinEditLChChroma")->value(), c);
    EXPECT_EQ(spin("spinEditLChHue")->value(), h);
    int32_t r = 0, g = 0, b = 0;
    reference.getSelectedColorRGB(r, g, b);
    // The main colour also has to be the wheel's own RGB result, so both sides of the conversion
    // come from the same pointer position.
    EXPECT_EQ(mainColor(dialog), TColorProcessing::RGBToColorRGB(r, g, b));
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, QPoint(200, 100));

    // A press at the right end of the red strip gives full red; the left end none.
    dialog.pageControlEdit->setCurrentIndex(0);
    TColorStripView* red = dialog.rgbBars[0]->strip();
    // The last pixel is width - 1, and it must give exactly 255. A scale over the full width would
    // stop just short of it.
    QTest::mouseClick(red, Qt::LeftButton, {}, QPoint(red->width() - 1, 3));
    EXPECT_EQ(dialog.state().mainColor().red, 255);
    QTest::mouseClick(red, Qt::LeftButton, {}, QPoint(0, 3));
    EXPECT_EQ(dialog.state().mainColor().red, 0);
    dialog.reject();
}

TEST_F(SingleColorEditTest, CopyColorsPutsOneColourPerRunOfTheStripOnTheClipboard)
{
    // Stands in for the real services, so the copied text lands in clipboardText where the test
    // can read it.
    TFakeUiServices services;
    TDlgSingleColorEdit dialog(nullptr, nullptr, PicksKey);
    dialog.setSelectedColor(TColor(0x0000FF)); // red
    open(dialog);
    dialog.checkBoxHarmoniesAndScales->setChecked(true);
    // A square harmony sets four hues 90 degrees apart. Each fills 20 equal pixels of the strip,
    // and such a run gives one entry, not twenty.
    dialog.harmonyStrips[5]->onCopyColors(); // "Square", 80 pixels for four colours
    EXPECT_EQ(services.clipboardText.toStdString(),
              "PALETTE-SELECTION:0=#FF0000;1=#80FF00;2=#00FFFF;3=#7F00FF;");
    // A grey scale repeats its colour: equal neighbours count once.
    dialog.EditRGB->selectAll();
    // Typing, unlike a pick from a strip, does rebuild the scales, so this one now starts from
    // 808080.
    QTest::keyClicks(dialog.EditRGB, QStringLiteral("808080"));
    dialog.scaleStrips[1]->onCopyColors();
    EXPECT_TRUE(services.clipboardText.startsWith(QStringLiteral("PALETTE-SELECTION:0=#808080;1=#")))
        << services.clipboardText.toStdString();
    // Each entry ends with a semicolon, so four of them mean four different neighbouring colours.
    EXPECT_EQ(services.clipboardText.count(u';'), 4);
    dialog.reject();
}

// The first dialog is destroyed before the second is built, so what the second shows can only come
// from the settings stored by OK.
TEST_F(SingleColorEditTest, OkStoresTheTabsPanelsAndShadeSettingsForTheNextOpening)
{
    {
        TDlgSingleColorEdit dialog(nullptr, nullptr, PicksKey);
        open(dialog);
        dialog.pageControlEdit->setCurrentIndex(2);
        dialog.pageControlColorPads->setCurrentIndex(3);
        dialog.checkBoxHarmoniesAndScales->setChecked(true);
        dialog.spinEditNumShadeSteps->setValue(5);
        dialog.accept();
    }
    TDlgSingleColorEdit dialog(nullptr, nullptr, PicksKey);
    EXPECT_EQ(dialog.pageControlEdit->currentIndex(), 2);
    EXPECT_EQ(dialog.pageControlColorPads->currentIndex(), 3);
    EXPECT_TRUE(dialog.checkBoxHarmoniesAndScales->isChecked());
    // The second dialog is never shown, so isVisible() would be false for every panel.
    // isVisibleTo() tells whether the panel would appear together with the dialog.
    EXPECT_TRUE(dialog.panelHarmonies->isVisibleTo(&dialog)) << "the loaded check box ran its handler";
    EXPECT_FALSE(dialog.panelExtendedRamp->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.spinEditNumShadeSteps->value(), 5);
}

} // namespace
