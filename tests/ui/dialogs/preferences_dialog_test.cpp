// The preferences dialog: live changes taken back by every close but OK,
// what OK stores and when it warns of a restart, the mouse-button records,
// the pen back-end, the file associations and the two resets.

#include "ui/dialogs/dlg_preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/shortcut_text.h"
#include "canvas/input_utils.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/registry_tools.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "platform/gui/drawing_tablet.h"
#include "ui/common/color_dialog_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/controls/hotkey.h"
#include "ui/dialogs/project_settings_page.h"

namespace {

// The key code of the space bar combined with the control bit, which is what the key input stores
// after Ctrl+Space.
constexpr uint16_t CtrlSpace = 0x20 | ShortCutCtrlBit;

// The ways to leave the dialog without OK. They reach it by different routes but must have the
// same effect.
enum class TClose { CancelButton, Escape, CloseButton };

class PreferencesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        // Kept before the variables are overwritten, so that TearDown can put them back for the
        // rest of the process.
        FSavedData = qgetenv("XDG_DATA_HOME");
        FSavedConfig = qgetenv("XDG_CONFIG_HOME");
        // These two variables name the user's data and configuration folders on Linux desktops.
        // Pointing them into the temporary folder keeps the file associations written by the tests
        // out of the real desktop.
        qputenv("XDG_DATA_HOME", FHome.filePath(QStringLiteral("share")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", FHome.filePath(QStringLiteral("config")).toLocal8Bit());
        TRegistryTools::setProgramFile(QStringLiteral("/opt/tessary/tessary"));
        TSettingsStore::setRootFolder(FHome.filePath(QStringLiteral("store")));
        InitializeTextResources(QString());
        // Preferences are global, so each test starts from the defaults and then sets just the
        // fields it is about.
        SetPreferenceDefaults(nullptr);
        // The answer is read anew for every message, so a test can reply No first and Yes later.
        SetMessagePresenter([this](const QString& text, TMsgDlgType type, TMsgDlgButtons) {
            messages.push_back({text, type});
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessagePresenter({});
        // A test may install a colour editor that refers to its own local variables. These are
        // gone by now, so the editor must not stay installed.
        SetColorEditor({});
        // Both records are global and would otherwise carry one test's values into the next.
        Preferences = TPreferences();
        AppPresets = TAppPresets();
        TearDownTextResources();
        TSettingsStore::setRootFolder(QString());
        TRegistryTools::setProgramFile(QString());
        // A variable that was not set before comes back empty, which desktop programs treat like a
        // missing one.
        qputenv("XDG_DATA_HOME", FSavedData);
        qputenv("XDG_CONFIG_HOME", FSavedConfig);
    }

    // Makes the dialog modal without running its event loop, so the call returns at once and the
    // test can go on working the controls.
    static void showModal(TDlgPreferences& dialog)
    {
        dialog.setModal(true);
        dialog.show();
    }
    // Setting the index from code does not emit activated(), which Qt reserves for a choice made
    // by the user. It is emitted by hand here, because the dialog stores the choice on that
    // signal.
    static void chooseEntry(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    static void close(TDlgPreferences& dialog, TClose how)
    {
        switch (how) {
        case TClose::CancelButton: dialog.btnCancel->click(); break;
        case TClose::Escape: QTest::keyClick(&dialog, Qt::Key_Escape); break;
        // Sends a close event like the window's own close button; QDialog turns it into a
        // rejection.
        case TClose::CloseButton: dialog.close(); break;
        }
    }
    // Tells whether a message with the text of this id has appeared so far. The text is looked up
    // in the same table the dialog uses, so the tests do not depend on the wording.
    bool told(const char* textId) const
    {
        const QString text = GetText(QString::fromLatin1(textId));
        for (const auto& message : messages)
            if (message.text == text)
                return true;
        return false;
    }

    // The kind is kept beside the text so that a test can tell a warning from a question.
    struct TMessage
    {
        QString text;
        TMsgDlgType type;
    };
    std::vector<TMessage> messages;
    int32_t answer = mrOk;

private:
    QTemporaryDir FHome;
    QByteArray FSavedData;
    QByteArray FSavedConfig;
};

TEST_F(PreferencesDialogTest, EveryCloseButOkPutsTheLiveChangesBack)
{
    for (TClose how : {TClose::CancelButton, TClose::Escape, TClose::CloseButton}) {
        // Set again for every way of closing, so a round cannot pass on values left by the one
        // before.
        Preferences.transparencyPatternSquareSize = 8;
        Preferences.mouseButtonSettings.middle = TMouseButtonSettings{mbbKeyStroke, 0x41};
        Preferences.mouseButtonSettings.extra1 = TMouseButtonSettings{mbbDisabled};
        TDlgPreferences dialog;
        showModal(dialog);
        chooseEntry(dialog.comboBoxTransparencyPatternSize, 2);
        // The button box opens on its first entry, the middle button, so this key goes into that
        // record.
        QTest::keyClick(dialog.hotKeyMouseButton, Qt::Key_Space, Qt::ControlModifier);
        // Entry 1 is the first extra button; from here on the edits go to its record.
        dialog.comboBoxMouseButtons->setCurrentIndex(1);
        // The button starts disabled and its key inputs with it. Entry 0, the key stroke, enables
        // them, and without it the next key press would be lost.
        chooseEntry(dialog.comboBoxMouseButtonBehavior, 0);
        QTest::keyClick(dialog.hotKeyMouseButtonShift, Qt::Key_B);
        // Live while the dialog is open.
        ASSERT_EQ(Preferences.transparencyPatternSquareSize, 16);
        ASSERT_EQ(Preferences.mouseButtonSettings.middle.keyStroke, CtrlSpace);
        // Fatal, because the checks after closing prove nothing unless the changes had reached the
        // global record first.
        ASSERT_EQ(Preferences.mouseButtonSettings.extra1.behavior, mbbKeyStroke);
        ASSERT_EQ(Preferences.mouseButtonSettings.extra1.keyStrokeShift, 'B');

        close(dialog, how);
        EXPECT_FALSE(dialog.isVisible()) << int(how);
        EXPECT_EQ(Preferences.transparencyPatternSquareSize, 8) << int(how);
        EXPECT_EQ(Preferences.mouseButtonSettings.middle.keyStroke, 0x41) << int(how);
        EXPECT_EQ(Preferences.mouseButtonSettings.extra1.behavior, mbbDisabled) << int(how);
        // The record was set up with a behaviour alone, so its shifted key was 0 and the 'B' must
        // be gone.
        EXPECT_EQ(Preferences.mouseButtonSettings.extra1.keyStrokeShift, 0) << int(how);
    }
    // The pattern size normally asks for a restart, but a change that was taken back must not.
    EXPECT_TRUE(messages.empty());
}

TEST_F(PreferencesDialogTest, OkStoresTheControlsAndWarnsOfARestartOnlyForChangesThatNeedOne)
{
    Preferences.DefaultZoom = 8;
    Preferences.JPEGQuality = 80;
    Preferences.useWebSiteHelp = false;
    {
        // Plain settings: stored, no warning.
        TDlgPreferences dialog;
        showModal(dialog);
        EXPECT_EQ(dialog.currentPage(), dialog.Miscellaneous);
        // None of these three settings needs a restart, so OK has to store them silently.
        dialog.DefaultZoomSpin->setValue(4);
        dialog.JPEGQualitySpin->setValue(95);
        dialog.checkBoxUseWebSiteHelp->setChecked(true);
        // Enter in a spin box is OK.
        dialog.JPEGQualitySpin->setFocus();
        // The spin box has the focus and must pass Return on to the dialog instead of keeping it.
        QTest::keyClick(dialog.JPEGQualitySpin, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), mrOk);
        EXPECT_EQ(Preferences.DefaultZoom, 4);
        EXPECT_EQ(Preferences.JPEGQuality, 95);
        EXPECT_TRUE(Preferences.useWebSiteHelp);
        EXPECT_TRUE(messages.empty());
    }
    {
        TDlgPreferences dialog;
        showModal(dialog);
        // A new dialog shows the zoom stored by the first one.
        EXPECT_EQ(dialog.DefaultZoomSpin->value(), 4);
        // Entry 2 is 16 pixels in place of the default 8, a change that takes full effect only
        // after a restart.
        chooseEntry(dialog.comboBoxTransparencyPatternSize, 2);
        dialog.OkBtn->click();
        EXPECT_EQ(Preferences.transparencyPatternSquareSize, 16);
        // Fatal, because the last check reads the first message. One change must give one warning.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(told("STRING_CONST.warning.preferenceChangeNeedsRestart"));
        EXPECT_EQ(messages[0].type, mtWarning);
    }
}

TEST_F(PreferencesDialogTest, ADpiChangeRearrangesTheWindowsAtTheNextStart)
{
    // The first round presses OK without a change, which shows that the flag and the warning come
    // from the new value and not from OK itself.
    for (const bool change : {false, true}) {
        Preferences.dpiAwareness = dpiPerMonitor;
        AppPresets.windowRearrangeRequired = false;
        messages.clear();
        TDlgPreferences dialog;
        showModal(dialog);
        // Entry 1 is the per-monitor setting and entry 2 the scaling done by GDI.
        EXPECT_EQ(dialog.comboBoxDpiSetting->currentIndex(), 1);
        if (change)
            chooseEntry(dialog.comboBoxDpiSetting, 2);
        dialog.OkBtn->click();
        EXPECT_EQ(Preferences.dpiAwareness, change ? dpiGdiScaling : dpiPerMonitor);
        EXPECT_EQ(AppPresets.windowRearrangeRequired, change);
        EXPECT_EQ(told("STRING_CONST.warning.preferenceChangeNeedsRestart"), change);
    }
}

TEST_F(PreferencesDialogTest, TheBehaviourBoxSkipsASecondDrawActionAndOnlyTheUsersChoiceIsStored)
{
    // The box has no entry for a second draw action, which is what makes this record special: the
    // box cannot show it.
    Preferences.mouseButtonSettings.middle = TMouseButtonSettings{mbbSecondDrawAction, 0x41};
    Preferences.mouseButtonSettings.extra1 = TMouseButtonSettings{mbbDisabled, 0x42};
    TDlgPreferences dialog;
    showModal(dialog);
    // The box shows what it showed before, and the inputs follow the box.
    EXPECT_EQ(dialog.comboBoxMouseButtonBehavior->currentText(), QStringLiteral("Key Stroke"));
    // The inputs are enabled because the box says "Key Stroke", although the record says
    // otherwise. The key itself still comes from the record.
    EXPECT_TRUE(dialog.hotKeyMouseButton->isEnabled());
    EXPECT_EQ(dialog.hotKeyMouseButton->hotKey(), 0x41);

    dialog.comboBoxMouseButtons->setCurrentIndex(1);
    EXPECT_EQ(dialog.comboBoxMouseButtonBehavior->currentText(), QStringLiteral("Disabled"));
    EXPECT_FALSE(dialog.hotKeyMouseButtonAltGr->isEnabled());
    EXPECT_FALSE(dialog.checkBoxHotKeyAndLBM->isEnabled());
    // A disabled button keeps its key and shows it, even though the input cannot be edited.
    EXPECT_EQ(dialog.hotKeyMouseButton->hotKey(), 0x42);

    // Back on the middle button the box finds no matching entry and stays on the "Disabled" left
    // by the other button. This is display only, as the unchanged record below proves.
    dialog.comboBoxMouseButtons->setCurrentIndex(0);
    EXPECT_EQ(dialog.comboBoxMouseButtonBehavior->currentText(), QStringLiteral("Disabled"));
    EXPECT_FALSE(dialog.hotKeyMouseButton->isEnabled());
    EXPECT_EQ(Preferences.mouseButtonSettings.middle.behavior, mbbSecondDrawAction);

    // An entry chosen by the user is written to the record, and this replaces the second draw
    // action for the first time.
    chooseEntry(dialog.comboBoxMouseButtonBehavior, 0);
    EXPECT_EQ(Preferences.mouseButtonSettings.middle.behavior, mbbKeyStroke);
    EXPECT_TRUE(dialog.hotKeyMouseButton->isEnabled());
    dialog.checkBoxHotKeyAndLBM->click();
    EXPECT_TRUE(Preferences.mouseButtonSettings.middle.additionalLMB);
}

TEST_F(PreferencesDialogTest, ColourButtonsStoreTheEditedColourAndRedrawThePattern)
{
    Preferences.transparencyPatternColor1 = 0xFF808080u;
    Preferences.transparencyPatternColor2 = 0xFFC0C0C0u;
    Preferences.transparencyPatternSquareSize = 8;
    // Empty means that the colour dialog was cancelled. The editor captures this by reference, so
    // its reply can change between the two clicks.
    std::optional<uint32_t> edited;
    QString picksKey;
    SetColorEditor([&](QWidget*, uint32_t, const QString& key) {
        picksKey = key;
        return edited;
    });
    TDlgPreferences dialog;
    showModal(dialog);
    dialog.btnTransparencyColor2->click(); // cancelled
    EXPECT_EQ(Preferences.transparencyPatternColor2, 0xFFC0C0C0u);
    // The key shows under which name the dialog has the user's picked colours remembered.
    EXPECT_EQ(picksKey, QStringLiteral("colorEdit.picks.rulers"));

    // The edited colour comes without alpha, and the dialog stores it as fully opaque: 0x00FF00
    // becomes 0xFF00FF00.
    edited = 0x00FF00u;
    dialog.btnTransparencyColor2->click();
    EXPECT_EQ(Preferences.transparencyPatternColor2, 0xFF00FF00u);
    const QImage shown = dialog.imageTransparencyPattern->pixmap().toImage();
    // Squares are 8 pixels wide, so pixel 0 lies in the first square and pixel 8 starts the
    // second, which must already have the new colour.
    EXPECT_EQ(shown.pixel(0, 0), 0xFF808080u);
    EXPECT_EQ(shown.pixel(8, 0), 0xFF00FF00u);
    dialog.OkBtn->click();
    EXPECT_TRUE(told("STRING_CONST.warning.preferenceChangeNeedsRestart"));
}

TEST(TransparencyPatternImage, AlternatesSquaresFromTheTopLeftCornerOnRgbOnly)
{
    // Colour 1 half transparent: its alpha does not count.
    const QImage image = TransparencyPatternImage(QSize(10, 7), 4, 0x40112233u, 0xFF445566u);
    // Colour 1 applies where x / 4 + y / 4 is even. (4, 4) gives 1 + 1 and has colour 1, while (9,
    // 6) gives 2 + 1 and has colour 2. The image is no multiple of the square size, so its last
    // squares are cut short.
    const struct
    {
        int x, y;
        uint32_t expected;
    } cases[] = {{0, 0, 0xFF112233u}, {3, 3, 0xFF112233u}, {4, 0, 0xFF445566u}, {0, 4, 0xFF445566u},
                 {4, 4, 0xFF112233u}, {9, 6, 0xFF445566u}, {8, 0, 0xFF112233u}};
    for (const auto& c : cases)
        EXPECT_EQ(image.pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(PreferencesDialogTest, ANewTabletTypeRenewsThePenBackEndOnOk)
{
    Preferences.tabletType = ttWinTab;
    // Started after the type is set, so the first back-end already matches the preference and the
    // first round has no reason to renew it.
    InitializeInputUtils();
    for (const bool switchType : {false, true}) {
        // A mark on the back-end tells whether it is still the same one.
        TInputUtils::getDrawingTablet(false)->FOnSurfaceEnter = [](int32_t, int32_t, uint8_t) {};
        TDlgPreferences dialog;
        showModal(dialog);
        ASSERT_TRUE(dialog.radioButtonWinTabTablet->isChecked());
        if (switchType)
            dialog.radioButtonWinApiTablet->setChecked(true);
        dialog.OkBtn->click();
        EXPECT_EQ(Preferences.tabletType, switchType ? ttWinApi : ttWinTab);
        // The handler was attached to the old back-end. It is still there when the type stayed the
        // same and missing when OK has put a new back-end in place.
        EXPECT_EQ(bool(TInputUtils::getDrawingTablet(false)->FOnSurfaceEnter), !switchType) << switchType;
    }
    // Undone here and not in TearDown because this test is the one that starts it.
    TearDownInputUtils();
}

TEST_F(PreferencesDialogTest, OkSavesTheProjectDefaultsAndCancelDoesNot)
{
    // Cancel comes first: once OK has saved the defaults they stay in the store, and a later
    // cancel could not be told from a save.
    for (const bool ok : {false, true}) {
        TDlgPreferences dialog;
        showModal(dialog);
        TFrameProjectSettings& page = *dialog.frameProjectSettings;
        EXPECT_TRUE(page.defaultSettingsMode);
        EXPECT_FALSE(page.panelPixelSize->isVisibleTo(&dialog));
        // Holds in both rounds, so the cancelled round has not leaked its check mark into the next
        // dialog either.
        EXPECT_FALSE(page.CheckBoxUseFps->isChecked());
        page.CheckBoxUseFps->setChecked(true);
        page.GifLoopSpin->setValue(5);
        (ok ? dialog.OkBtn : dialog.btnCancel)->click();
        TProjectDefaults stored;
        LoadProjectDefaults(stored, nullptr);
        EXPECT_EQ(stored.useFps, ok);
        // 32000 is what loading gives when nothing has been saved.
        EXPECT_EQ(stored.gifLoopCount, ok ? 5 : 32000);
    }
}

TEST_F(PreferencesDialogTest, TheFileTypeListShowsAndStoresTheAssociations)
{
    // Registered before the dialog is built, since the list takes its check marks from the
    // associations found then.
    ASSERT_TRUE(TRegistryTools::registerFileType(QStringLiteral("gif"), true));
    TDlgPreferences dialog;
    showModal(dialog);
    QListWidget& list = *dialog.CheckListBoxFileTypes;
    dialog.showPage(dialog.TabSheetFileTypes);
    // Fatal, because the items are reached by fixed positions below: 2 is "gif" and 7 is "png".
    ASSERT_EQ(list.count(), 12);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.item(i)->checkState() == Qt::Checked, i == 2) << i;
    EXPECT_FALSE(dialog.fileTypesChanged());

    // ".png" comes after the types this desktop may know no MIME type for (".cut").
    list.item(2)->setCheckState(Qt::Unchecked);
    list.item(7)->setCheckState(Qt::Checked);
    // Clearing one mark and setting another leaves the number of marks equal, so the comparison
    // has to go by entry.
    EXPECT_TRUE(dialog.fileTypesChanged());
    dialog.OkBtn->click();
    // Covers both a restart warning and a report of a failed registration; neither may appear.
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(TRegistryTools::isFileTypeRegistered(QStringLiteral("gif")));
    EXPECT_TRUE(TRegistryTools::isFileTypeRegistered(QStringLiteral("png")));
}

TEST_F(PreferencesDialogTest, ResetHintsErasesTheRememberedAnswersOnlyOnYes)
{
    const QString hintsKey = GetRegistryRootKey() + QStringLiteral("\\Hints");
    TRegIniFile(hintsKey).WriteInteger(QString(), QStringLiteral("askSomething"), 1);
    // A value outside the hints, which has to survive the reset.
    WriteRegistryInteger(QStringLiteral("Dialogs"), QStringLiteral("kept"), 7);
    // No comes first, because after a Yes there would be nothing left to keep.
    for (const int32_t reply : {mrNo, mrYes}) {
        answer = reply;
        TDlgPreferences dialog;
        showModal(dialog);
        dialog.btnResetHints->click();
        EXPECT_TRUE(told("STRING_CONST.102f"));
        EXPECT_TRUE(dialog.isVisible());
        // An erased entry reads as the default 0, a kept one as the 1 written above.
        EXPECT_EQ(TRegIniFile(hintsKey).ReadInteger(QString(), QStringLiteral("askSomething"), 0), reply == mrNo);
        EXPECT_EQ(ReadRegistryInteger(QStringLiteral("Dialogs"), QStringLiteral("kept"), 0), 7);
    }
}

TEST_F(PreferencesDialogTest, ResetEntireSettingsEndsWithCancelAndKeepsTheDefaults)
{
    Preferences.transparencyPatternSquareSize = 32;
    Preferences.DefaultZoom = 3;
    answer = mrNo;
    {
        TDlgPreferences dialog;
        showModal(dialog);
        // Answered with No, so the reset does nothing and the dialog stays open.
        dialog.btnResetEntireSettings->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.btnCancel->click();
        EXPECT_EQ(Preferences.DefaultZoom, 3);
    }
    answer = mrYes;
    TDlgPreferences dialog;
    showModal(dialog);
    // A live change made before the reset. A cancel would normally undo it by putting back the
    // record from before the dialog, with a zoom of 3 and squares of 32.
    chooseEntry(dialog.comboBoxTransparencyPatternSize, 0);
    dialog.btnResetEntireSettings->click();
    EXPECT_FALSE(dialog.isVisible());
    // The dialog ends as cancelled so that OK does not store the controls, which still show the
    // old values, over the fresh defaults. The usual restoring must be left out as well.
    EXPECT_EQ(dialog.result(), mrCancel);
    EXPECT_TRUE(told("STRING_CONST.1021"));
    // The start-up defaults, not the record from before the dialog.
    EXPECT_EQ(Preferences.DefaultZoom, 8);
    EXPECT_EQ(Preferences.transparencyPatternSquareSize, 8);
}

} // namespace
