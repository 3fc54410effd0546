/*
 * Checks the start-up step that merges stored user keys, changed defaults, layout keys and
 * modifier keys into the shortcut table and then into the menu. The fixture sets up the shared
 * state: settings folder, text resources, shortcut tables and a small menu bar.
 * LoadDefaultKeyboardShortcuts has to come first, as it records the menu's own keys before
 * ApplyUserKeyboardShortcuts overwrites them. The tests then look at the table, at the actions and
 * at what was written back to the settings.
 */
#include "ui/common/keyboard_shortcut_setup.h"

#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/text_table.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr uint16_t VkF5 = 0x74;
constexpr uint16_t VkF9 = 0x78;
constexpr uint16_t VkF10 = 0x79;

class KeyboardShortcutSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
        InitializeTextResources(folder.path());
        InitializeKeyboardShortcuts();
        // AppPresets is global and the test changes it, so this copy is put back in TearDown.
        savedPresets = AppPresets;

        QMenu* file = bar.addMenu("&File");
        add(file, "miSaveProject", "Ctrl+S");
        add(file, "miLoadProject", "F10"); // its default was F9 at the last start
        QMenu* layouts = file->addMenu("Workspaces");
        layout = add(layouts, "miUseWindowLayout1", "Alt+1");
        QMenu* other = bar.addMenu("Other Shortcuts");
        // Tag 1 marks the menu of shortcuts that have no visible command, among them the two
        // temporary tools.
        other->menuAction()->setProperty("tag", 1);
        add(other, "shortCutTemporaryPipette", "");
        add(other, "shortCutTemporaryLayerMover", "");
    }
    void TearDown() override
    {
        AppPresets = savedPresets;
        TearDownKeyboardShortcuts();
        TearDownTextResources();
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    // The name serves as caption and object name; the object name is what the table and the
    // settings use.
    static QAction* add(QMenu* menu, const char* name, const char* keys)
    {
        QAction* action = menu->addAction(name);
        action->setObjectName(name);
        action->setShortcut(QKeySequence(QString::fromLatin1(keys), QKeySequence::PortableText));
        return action;
    }
    static void store(const QString& name, int value)
    {
        TRegIniFile registry(GetRegistryRootKey());
        registry.WriteInteger(ShortCutsSection, name, value);
    }
    // Returns -1 for an absent entry. Shortcut codes are unsigned 16-bit values, so -1 cannot be
    // mistaken for a stored key, nor for 0, which means no key.
    static int stored(const QString& name)
    {
        const TRegIniFile registry(GetRegistryRootKey());
        return registry.ReadInteger(ShortCutsSection, name, -1);
    }
    QAction* action(const char* name) const { return bar.findChild<QAction*>(name); }

    QTemporaryDir folder;
    QMenuBar bar;
    QAction* layout = nullptr;
    TAppPresets savedPresets;
};

TEST_F(KeyboardShortcutSetupTest, UserKeysLayoutKeysNewDefaultsAndModifierKeysReachTheMenu)
{
    LoadDefaultKeyboardShortcuts(&bar);
    store("miSaveProject", VkF9);
    // The D_ entry holds the default of the last start. The user key below equals it, so the user
    // never chose another key and gets today's default, F10, instead of F9.
    store("D_miLoadProject", VkF9);
    store("miLoadProject", VkF9);
    // A stored key that must lose: the action is passed in the layout list, so its own F5 is kept.
    store("miUseWindowLayout1", VkF9);
    layout->setShortcut(QKeySequence(Qt::Key_F5)); // the layout's own key
    // Asks for the modifier keys to be assigned anew. With altPickColorMode off the pipette gets
    // Ctrl and the layer mover gets Alt, and the request is then cleared.
    AppPresets.redefineAltKeyUsage = true;
    AppPresets.altPickColorMode = false;

    ApplyUserKeyboardShortcuts(&bar, {layout});

    const TKeyboardShortcuts& table = *KeyboardShortcuts();
    EXPECT_EQ(table.findByName("miSaveProject").shortCut, VkF9);
    EXPECT_EQ(table.findByName("miLoadProject").shortCut, VkF10);
    EXPECT_EQ(table.findByName("miUseWindowLayout1").shortCut, VkF5);
    EXPECT_EQ(table.findByName("shortCutTemporaryPipette").shortCut, ctrlOnlyShortCut);
    EXPECT_EQ(table.findByName("shortCutTemporaryLayerMover").shortCut, altOnlyShortCut);
    EXPECT_FALSE(AppPresets.redefineAltKeyUsage);

    EXPECT_EQ(action("miSaveProject")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(action("miLoadProject")->shortcut(), QKeySequence(Qt::Key_F10));

    // Saved because the defaults and the modifier keys changed it; today's
    // defaults are stored for the next start.
    EXPECT_EQ(stored("miLoadProject"), VkF10);
    EXPECT_EQ(stored("shortCutTemporaryPipette"), ctrlOnlyShortCut);
    EXPECT_EQ(stored("D_miLoadProject"), VkF10);
    // 0x4000 is the Ctrl bit and 'S' is 0x53, which gives 0x4053, the menu's Ctrl+S and not the
    // user's F9.
    EXPECT_EQ(stored("D_miSaveProject"), 0x4000 | 'S');
    // The defaults keep the menu's own keys.
    EXPECT_EQ(DefaultKeyboardShortcuts()->findByName("miSaveProject").shortCut, 0x4000 | 'S');
}

TEST_F(KeyboardShortcutSetupTest, NothingChangedSavesNoUserKeys)
{
    // No user keys are stored beforehand, so the menu's keys stand as they are.
    LoadDefaultKeyboardShortcuts(&bar);
    ApplyUserKeyboardShortcuts(&bar, {});
    // Just the default is written. A user entry here would look like a choice the user had made.
    EXPECT_EQ(stored("miSaveProject"), -1);
    EXPECT_EQ(stored("D_miSaveProject"), 0x4000 | 'S');
    EXPECT_EQ(action("miSaveProject")->shortcut(), QKeySequence("Ctrl+S"));
}

} // namespace
