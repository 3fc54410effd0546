// The hot-key field: which presses become its key (Space with any modifier
// among them), which clear it, and which it leaves to the window.

#include "ui/controls/hotkey.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "base/shortcut_text.h"
#include "core/text_table.h"

namespace {

// The text resources are loaded once before the first test and dropped after the last, so the
// field's text can be compared with ShortCutToTextLocalized in between.
class HotkeyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QString()); }
    static void TearDownTestSuite() { TearDownTextResources(); }
};

TEST_F(HotkeyTest, PressesBecomeTheKeyWithTheirModifiers)
{
    constexpr uint16_t Space = 0x20;
    // A hot key is the key code with the modifier bits or-ed in: Ctrl+A is 0x41 together with
    // ShortCutCtrlBit.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        uint16_t expected;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, Space},
        {Qt::Key_Space, Qt::ControlModifier, uint16_t(Space | ShortCutCtrlBit)},
        {Qt::Key_Space, Qt::AltModifier, uint16_t(Space | ShortCutAltBit)},
        {Qt::Key_Space, Qt::ShiftModifier | Qt::ControlModifier, uint16_t(Space | ShortCutShiftBit | ShortCutCtrlBit)},
        {Qt::Key_A, Qt::ControlModifier, uint16_t('A' | ShortCutCtrlBit)},
        {Qt::Key_F5, Qt::NoModifier, 0x74},
        // Ctrl+Delete is a key; Delete alone clears.
        {Qt::Key_Delete, Qt::ControlModifier, uint16_t(0x2E | ShortCutCtrlBit)},
    };
    for (const auto& c : cases) {
        THotkey field;
        // No case expects a bare 0x41, so a press that was ignored can't pass for one that was
        // taken.
        field.setHotKey(0x41);
        QSignalSpy changed(&field, &THotkey::changed);
        QTest::keyClick(&field, c.key, c.modifiers);
        EXPECT_EQ(field.hotKey(), c.expected) << c.key << " " << c.modifiers.toInt();
        EXPECT_EQ(changed.count(), 1) << c.key;
        EXPECT_EQ(field.text(), ShortCutToTextLocalized(c.expected)) << c.key;
    }
}

TEST_F(HotkeyTest, ModifiersAloneKeepTheKeyAndBackspaceOrDeleteClearIt)
{
    THotkey field;
    field.setHotKey(0x41 | ShortCutCtrlBit);
    QSignalSpy changed(&field, &THotkey::changed);
    for (Qt::Key modifier : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt})
        QTest::keyClick(&field, modifier);
    EXPECT_EQ(field.hotKey(), 0x41 | ShortCutCtrlBit);
    EXPECT_EQ(changed.count(), 0);

    for (Qt::Key clear : {Qt::Key_Backspace, Qt::Key_Delete}) {
        // Setting the key from code emits nothing: the spy ends at 2, one for each clearing press.
        field.setHotKey(0x41);
        QTest::keyClick(&field, clear);
        EXPECT_EQ(field.hotKey(), 0) << clear;
        EXPECT_TRUE(field.text().isEmpty()) << clear;
    }
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(HotkeyTest, EscapeAndEnterStayTheWindowsKeys)
{
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QDialog dialog;
        // The field and the button are children of the dialog, which deletes them at the end of
        // each round.
        auto* field = new THotkey(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.setModal(true);
        // show() returns at once, unlike exec(), so the key can be sent from here. The dialog has
        // to be visible first, or the check that it closed would prove nothing.
        dialog.show();
        field->setFocus();
        field->setHotKey(0x41);
        QTest::keyClick(field, key);
        EXPECT_EQ(field->hotKey(), 0x41) << key;
        EXPECT_FALSE(dialog.isVisible()) << key;
        // Escape rejects the dialog, and Return clicks the default button, which accepts it. Both
        // depend on the field passing the key on to its parent.
        EXPECT_EQ(dialog.result(), key == Qt::Key_Escape ? QDialog::Rejected : QDialog::Accepted) << key;
    }
}

} // namespace
