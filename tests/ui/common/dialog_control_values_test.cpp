/*
 * Checks that the values a user leaves in a dialog's controls survive to the next dialog through
 * the settings store. Each fixture test points the store at its own temporary folder, builds a
 * TestDialog, and either stores and reads the raw entries or writes raw entries and loads them.
 * The section name comes from the window class plus an optional suffix, so two TestDialog objects
 * share one section. Click and editing-finished counters show whether a load also ran the
 * handlers. A separate test at the end covers the bottom edge of a widget's children.
 */
#include "ui/common/dialog_control_values.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A dialog with one control of each remembered kind, some inside a group box.
struct TestDialog
{
    // The member initialisers have already created the controls when this body runs, so it just
    // names, fills and connects them. The object names matter most: they become the entry names in
    // the store.
    TestDialog()
    {
        auto* group = new QGroupBox(&dialog);
        radioA->setObjectName("rbA");
        radioB->setObjectName("rbB");
        radioA->setChecked(true);
        check->setObjectName("cbAlpha");
        spin->setObjectName("seSize");
        // The range leaves out negative numbers, so a wrongly applied -1234567 would show up as 0
        // instead of the kept value.
        spin->setRange(0, 500);
        edit->setObjectName("edName");
        combo->setObjectName("cbMode");
        combo->addItems({"a", "b", "c"});
        group->setParent(&dialog);
        // Both buttons need the same parent, because Qt makes radio buttons exclusive among
        // siblings. Checking radioB then unchecks radioA.
        radioA->setParent(group);
        radioB->setParent(group);
        // Qt does not emit clicked for setChecked, nor editingFinished for setValue or setText.
        // Preparing a test therefore leaves the counters at 0, and what they show comes from the
        // load.
        QObject::connect(check, &QCheckBox::clicked, [this] { ++checkClicks; });
        QObject::connect(radioB, &QRadioButton::clicked, [this] { ++radioClicks; });
        QObject::connect(spin, &QSpinBox::editingFinished, [this] { ++spinExits; });
        QObject::connect(edit, &QLineEdit::editingFinished, [this] { ++editExits; });
    }

    // Must stay the first member: the controls below take its address as their parent, and it
    // deletes them when it is destroyed.
    QDialog dialog;
    QRadioButton* radioA = new QRadioButton(&dialog);
    QRadioButton* radioB = new QRadioButton(&dialog);
    QCheckBox* check = new QCheckBox(&dialog);
    QSpinBox* spin = new QSpinBox(&dialog);
    QLineEdit* edit = new QLineEdit(&dialog);
    QComboBox* combo = new QComboBox(&dialog);
    int checkClicks = 0;
    int radioClicks = 0;
    int spinExits = 0;
    int editExits = 0;
};

class DialogControlValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
    }
    // Runs before the folder member is destroyed, so the store no longer points at the config
    // folder when that is deleted.
    void TearDown() override { TSettingsStore::setRootFolder(folder.filePath("unused")); }

    // Reads through a fresh TRegIniFile, independent of the one the code under test used. The
    // default text tells an absent entry from one stored as an empty string.
    static QString stored(const QString& section, const QString& name)
    {
        return TRegIniFile(GetRegistryRootKey() + "\\Dialogs").ReadString(section, name, "<missing>");
    }

    QTemporaryDir folder;
};

TEST_F(DialogControlValuesTest, StoresEnabledNamedControlsInTheClassSection)
{
    TestDialog d;
    d.radioB->setChecked(true);
    d.check->setChecked(true);
    d.spin->setValue(42);
    d.edit->setText("sprite");
    d.combo->setCurrentIndex(2);
    // Has no object name and so no entry name. The count of six entries below shows that it was
    // skipped.
    auto* unnamed = new QCheckBox(&d.dialog);
    unnamed->setChecked(true);
    // Disabling a parent makes isEnabled() false for its children in Qt, so going by isEnabled()
    // alone would store nothing here.
    d.dialog.setEnabled(false); // the controls' own flags count, not the window's

    StoreDialogControlValues(&d.dialog, nullptr, "export");

    const QString section = "QDialog-export";
    EXPECT_EQ(stored(section, "rbA"), "0");
    EXPECT_EQ(stored(section, "rbB"), "1");
    EXPECT_EQ(stored(section, "cbAlpha"), "1");
    EXPECT_EQ(stored(section, "seSize"), "42");
    EXPECT_EQ(stored(section, "edName"), "sprite");
    EXPECT_EQ(stored(section, "cbMode"), "2");
    // The spin box's own line edit is no control of its own.
    QStringList names;
    TRegIniFile(GetRegistryRootKey() + "\\Dialogs").ReadSection(section, names);
    EXPECT_EQ(names.size(), 6);
    // The suffix makes a section of its own: "QDialog-export" is filled while plain "QDialog"
    // stays empty.
    EXPECT_EQ(stored("QDialog", "cbAlpha"), "<missing>");
}

TEST_F(DialogControlValuesTest, DisabledControlsAreNeitherStoredNorLoaded)
{
    TestDialog d;
    d.check->setEnabled(false);
    d.check->setChecked(true);
    StoreDialogControlValues(&d.dialog, nullptr, QString());
    EXPECT_EQ(stored("QDialog", "cbAlpha"), "<missing>");

    // The opposite of the box's present state, so a load that ignored the disabled flag would
    // uncheck it.
    TRegIniFile(GetRegistryRootKey() + "\\Dialogs").WriteInteger("QDialog", "cbAlpha", 0);
    LoadDialogControlValues(&d.dialog, nullptr, QString());
    EXPECT_TRUE(d.check->isChecked());
}

TEST_F(DialogControlValuesTest, LoadRestoresValuesAndRunsTheHandlers)
{
    {
        TestDialog d;
        d.radioB->setChecked(true);
        d.check->setChecked(true);
        d.spin->setValue(42);
        d.edit->setText("sprite");
        d.combo->setCurrentIndex(2);
        TRegIniFile reg(GetRegistryRootKey() + "\\Dialogs");
        // Stores through a caller's registry object, while the load below passes null; both must
        // reach the same entries.
        StoreDialogControlValues(&d.dialog, &reg, QString());
    }
    TestDialog d;
    LoadDialogControlValues(&d.dialog, nullptr, QString());
    EXPECT_TRUE(d.radioB->isChecked());
    EXPECT_FALSE(d.radioA->isChecked());
    EXPECT_TRUE(d.check->isChecked());
    EXPECT_EQ(d.spin->value(), 42);
    EXPECT_EQ(d.edit->text(), "sprite");
    EXPECT_EQ(d.combo->currentIndex(), 2);
    // Exactly one run each: a handler that ran twice, or not at all, would fail here.
    EXPECT_EQ(d.radioClicks, 1);
    EXPECT_EQ(d.checkClicks, 1);
    EXPECT_EQ(d.spinExits, 1);
    EXPECT_EQ(d.editExits, 1);
}

// Absent entries and unusable ones are treated alike for the value. The combo has three items, so
// index 3 is one past the last valid index, 2.
TEST_F(DialogControlValuesTest, MissingOrUnusableValuesKeepTheControls)
{
    TestDialog d;
    d.check->setChecked(true);
    d.edit->setText("keep");
    d.combo->setCurrentIndex(1);
    d.spin->setValue(7);
    TRegIniFile reg(GetRegistryRootKey() + "\\Dialogs");
    reg.WriteString("QDialog", "edName", "");
    reg.WriteInteger("QDialog", "cbMode", 3);
    reg.WriteInteger("QDialog", "seSize", -1234567); // the mark of nothing stored
    LoadDialogControlValues(&d.dialog, &reg, QString());
    EXPECT_TRUE(d.check->isChecked());
    EXPECT_EQ(d.checkClicks, 1); // the handler runs with the kept state
    EXPECT_EQ(d.edit->text(), "keep");
    EXPECT_EQ(d.combo->currentIndex(), 1);
    EXPECT_EQ(d.spin->value(), 7);
    EXPECT_EQ(d.spinExits, 0);
    EXPECT_EQ(d.editExits, 0);
    EXPECT_TRUE(d.radioA->isChecked());

    // Qt would accept -1 as "no selection" and blank the combo, so the load has to reject it as
    // well as indexes that are too high.
    reg.WriteInteger("QDialog", "cbMode", -1);
    LoadDialogControlValues(&d.dialog, &reg, QString());
    EXPECT_EQ(d.combo->currentIndex(), 1);
}

TEST(GetChildrenBottomTest, LowestVisibleDirectChild)
{
    QWidget parent;
    EXPECT_EQ(GetChildrenBottom(&parent), 0);
    auto* a = new QWidget(&parent);
    a->setGeometry(0, 10, 50, 20);
    auto* hidden = new QWidget(&parent);
    hidden->setGeometry(0, 100, 50, 20);
    hidden->hide();
    auto* grandChild = new QWidget(a);
    grandChild->setGeometry(0, 200, 5, 5);
    // Child a ends at 10 + 20 = 30. The hidden child would give 120 and the grandchild lies even
    // lower, but neither counts. The parent was never shown, so a is not on the screen either;
    // what matters is that it was not hidden explicitly.
    EXPECT_EQ(GetChildrenBottom(&parent), 30);
}

} // namespace
