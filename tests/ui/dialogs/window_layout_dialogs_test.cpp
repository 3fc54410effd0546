/*
 * Checks the two window layout dialogs on a manager with three layouts: one adds or replaces a
 * layout, the other renames, deletes, reorders and assigns them. The tests mostly call the click
 * handlers directly, and questions go to a presenter that records the text and returns answer. The
 * add dialog changes the manager it is given, while the settings dialog edits a working copy that
 * reaches the manager and the project with OK. Settings live in a temporary folder, so a test can
 * read back what was stored.
 */
#include "ui/dialogs/dlg_window_layouts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "core/language.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "ui/common/dialog_presenters.h"

namespace {

// The left edge serves as a mark: the sets of positions differ in nothing else, so reading it back
// tells which set a layout holds, for example 100 for the original Paint and 555 for one saved
// through addAs().
TAppWindowPositions PositionsAt(int32_t left)
{
    TAppWindowPositions positions;
    positions[TAppWindowPositions::main] = {TWindowState::wsNormal, 10, left, 800, 600, false, true};
    return positions;
}

// Keeps the manager's own order, so a comparison also catches entries that moved.
QStringList Names(const TWindowLayoutManager& manager)
{
    QStringList names;
    for (const TWindowLayout& layout : manager.layouts())
        names << layout.name;
    return names;
}

// Reads the list box row by row, to compare what the user sees with what the manager holds.
QStringList Entries(const QListWidget& list)
{
    QStringList names;
    for (int32_t row = 0; row < list.count(); ++row)
        names << list.item(row)->text();
    return names;
}

// Starts each test with the default layout, Paint and Tiles, in that order. Tests that use row
// numbers rely on it: row 0 is the default, row 1 Paint and row 2 Tiles.
class WindowLayoutDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Set before the test touches any settings, so they land in the temporary folder.
        TSettingsStore::setRootFolder(folder.filePath(QStringLiteral("config")));
        InitializeTextResources(folder.path());
        // The lambda reads answer at the moment of the call, so a test can change the reply
        // between two presses.
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return answer;
        });
        defaultName = TWindowLayoutManager::getDefaultLayoutName();
        manager.add(defaultName, PositionsAt(0));
        manager.add(QStringLiteral("Paint"), PositionsAt(100));
        manager.add(QStringLiteral("Tiles"), PositionsAt(200));
        manager.setSelectedLayoutName(QStringLiteral("Paint"));
        project.setSize(16, 16, 1);
    }
    void TearDown() override
    {
        // The presenter captured this fixture, and the settings store keeps its state beyond a
        // single test, so both are reset. The cache is dropped before the root changes, so nothing
        // cached here is taken for settings of the next root.
        SetMessagePresenter({});
        TearDownLanguage();
        TearDownTextResources();
        TSettingsStore::discardCache();
        TSettingsStore::setRootFolder(folder.filePath(QStringLiteral("unused")));
    }

    // The layouts the settings hold, as the next start reads them.
    QStringList storedNames()
    {
        // The flush comes first, since dropping the cache before it would lose changes not yet
        // written. With the cache gone, load() has to read from disk.
        TSettingsStore::flush(GetRegistryRootKey());
        TSettingsStore::discardCache();
        TWindowLayoutManager stored;
        stored.load();
        return Names(stored);
    }

    // Types the name into the add dialog and presses OK; the dialog's result.
    int addAs(const QString& name, const QString& currentLayout, TProject* forProject, bool assignToProject = false)
    {
        // The dialog is neither shown nor executed: the handler does the work, and a refused name
        // leaves result() at something other than mrOk.
        TDlgAddWindowLayout dialog(manager, PositionsAt(555), currentLayout, forProject);
        dialog.comboBoxLayouts->setEditText(name);
        if (assignToProject)
            dialog.checkBoxAssignToCurrentProject->setChecked(true);
        dialog.btnOKClick();
        return dialog.result();
    }

    QTemporaryDir folder;
    TWindowLayoutManager manager;
    TProject project;
    QString defaultName;
    QStringList messages;
    int32_t answer = mrYes;
};

TEST_F(WindowLayoutDialogsTest, AddStoresATrimmedNameAndTheProjectRefersToIt)
{
    ASSERT_EQ(addAs(QStringLiteral("  Mine  "), QStringLiteral("Paint"), &project, true), mrOk);
    EXPECT_EQ(Names(manager), (QStringList{defaultName, QStringLiteral("Paint"), QStringLiteral("Tiles"),
                                           QStringLiteral("Mine")}));
    // Paint was selected before, so adding a layout also selects it.
    EXPECT_EQ(manager.selectedLayoutName(), QStringLiteral("Mine"));
    EXPECT_EQ(manager.get(QStringLiteral("Mine")).windowPositions[TAppWindowPositions::main].left, 555);
    EXPECT_EQ(project.windowLayoutName(), QStringLiteral("Mine"));
    EXPECT_TRUE(project.unsavedChanges());
    EXPECT_TRUE(messages.isEmpty());
    // The test calls no save of its own, so finding the name here shows that OK passed the layouts
    // on to the settings store.
    EXPECT_TRUE(storedNames().contains(QStringLiteral("Mine")));
}

TEST_F(WindowLayoutDialogsTest, AddRefusesBlankNamesAndAsksBeforeReplacingAnotherLayout)
{
    // Both an empty name and one of spaces are refused silently: the message list is still empty
    // further down.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        EXPECT_NE(addAs(blank, QStringLiteral("Paint"), nullptr), mrOk);
        EXPECT_EQ(manager.layouts().size(), 3u);
    }
    // Re-saving the layout in use asks nothing.
    EXPECT_EQ(addAs(QStringLiteral("Paint"), QStringLiteral("Paint"), nullptr), mrOk);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(manager.get(QStringLiteral("Paint")).windowPositions[TAppWindowPositions::main].left, 555);

    // With No, Tiles keeps its left edge of 200; with Yes it takes the 555 from addAs(). The count
    // stays at three because the entry is overwritten.
    answer = mrNo;
    EXPECT_NE(addAs(QStringLiteral("Tiles"), QStringLiteral("Paint"), nullptr), mrOk);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("The Workspace Tiles exists. Replace?"));
    EXPECT_EQ(manager.get(QStringLiteral("Tiles")).windowPositions[TAppWindowPositions::main].left, 200);
    answer = mrYes;
    EXPECT_EQ(addAs(QStringLiteral("Tiles"), QStringLiteral("Paint"), nullptr), mrOk);
    EXPECT_EQ(manager.get(QStringLiteral("Tiles")).windowPositions[TAppWindowPositions::main].left, 555);
    EXPECT_EQ(manager.layouts().size(), 3u) << "replaced in place";
}

TEST_F(WindowLayoutDialogsTest, TenLayoutsRefuseANewNameAndTheCurrentOneButReplaceAnother)
{
    // The three layouts from SetUp and the seven from Set 4 to Set 10 make ten.
    for (int i = 4; i <= 10; ++i)
        manager.add(QStringLiteral("Set %1").arg(i), PositionsAt(i));
    ASSERT_EQ(manager.layouts().size(), 10u);
    EXPECT_NE(addAs(QStringLiteral("Eleven"), QStringLiteral("Paint"), nullptr), mrOk);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Maximum Number of Workspaces reached.")});
    EXPECT_NE(addAs(QStringLiteral("Paint"), QStringLiteral("Paint"), nullptr), mrOk);
    // Forgets the messages of the refusals, so that the count below covers the next call alone.
    messages.clear();
    EXPECT_EQ(addAs(QStringLiteral("Tiles"), QStringLiteral("Paint"), nullptr), mrOk);
    EXPECT_EQ(messages.size(), 1) << "the replace question only";
    EXPECT_EQ(manager.layouts().size(), 10u);
}

TEST_F(WindowLayoutDialogsTest, AddTicksTheAssignmentsOfTheTypedNameAndKeepsUntickedOnes)
{
    manager.setTileMapProjectLayoutName(QStringLiteral("Tiles"));
    project.setWindowLayoutName(QStringLiteral("Paint"));
    TDlgAddWindowLayout dialog(manager, PositionsAt(1), QStringLiteral("Paint"), &project);
    EXPECT_EQ(dialog.comboBoxLayouts->currentText(), QStringLiteral("Paint"));
    EXPECT_TRUE(dialog.checkBoxAssignToCurrentProject->isChecked());
    EXPECT_FALSE(dialog.checkBoxAssignToTileMapProjects->isChecked());
    // A new name in the edit refreshes the ticks at once. Tiles belongs to the tile map projects
    // and not to this project, so the two boxes swap their state.
    dialog.comboBoxLayouts->setEditText(QStringLiteral("Tiles"));
    EXPECT_FALSE(dialog.checkBoxAssignToCurrentProject->isChecked());
    EXPECT_TRUE(dialog.checkBoxAssignToTileMapProjects->isChecked());
    // Only the ticked box assigns the new layout. An unticked box means leave as it is, not clear,
    // so the tile map projects keep Tiles and the project keeps Paint.
    dialog.comboBoxLayouts->setEditText(QStringLiteral("Fonts"));
    dialog.checkBoxAssignToFontProjects->setChecked(true);
    dialog.btnOKClick();
    EXPECT_EQ(manager.fontProjectLayoutName(), QStringLiteral("Fonts"));
    EXPECT_EQ(manager.tileMapProjectLayoutName(), QStringLiteral("Tiles"));
    EXPECT_EQ(project.windowLayoutName(), QStringLiteral("Paint"));

    // Without a project there is nothing to assign to, so the box is greyed out.
    TDlgAddWindowLayout withoutProject(manager, PositionsAt(1), QStringLiteral("Paint"), nullptr);
    EXPECT_FALSE(withoutProject.checkBoxAssignToCurrentProject->isEnabled());
}

TEST_F(WindowLayoutDialogsTest, ManageRenamesExactlyAndRefusesTakenOrBlankNames)
{
    project.setWindowLayoutName(QStringLiteral("Paint"));
    TDlgWindowLayoutSettings dialog(manager, &project);
    ASSERT_EQ(dialog.editName->text(), QStringLiteral("Paint"));
    // The edit still holds the layout's present name, so there is nothing to rename yet.
    EXPECT_FALSE(dialog.btnRename->isEnabled());
    dialog.editName->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.btnRename->isEnabled());
    // A direct call gets past the disabled button, which shows that the handler refuses a blank
    // name by itself.
    dialog.btnRenameClick();
    EXPECT_EQ(Names(dialog.workingCopy()).at(1), QStringLiteral("Paint"));

    dialog.editName->setText(QStringLiteral("Tiles"));
    dialog.btnRenameClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("This Workspace already exists.")});
    // Names are compared exactly: another letter case is another name.
    dialog.editName->setText(QStringLiteral("tiles"));
    EXPECT_TRUE(dialog.btnRename->isEnabled());
    dialog.btnRenameClick();
    EXPECT_EQ(Names(dialog.workingCopy()), (QStringList{defaultName, QStringLiteral("tiles"), QStringLiteral("Tiles")}));
    // The rename carries the assignment along: the project referred to Paint and now refers to its
    // new name, not to a layout that is gone.
    EXPECT_EQ(dialog.projectWindowLayout(), QStringLiteral("tiles"));
    EXPECT_EQ(dialog.comboBoxLayoutOfCurrentProject->currentText(), QStringLiteral("tiles"));
    EXPECT_EQ(Names(manager).at(1), QStringLiteral("Paint")) << "only the copy changes before OK";

    // The default layout keeps its name.
    dialog.listBoxLayouts->setCurrentRow(0);
    EXPECT_FALSE(dialog.editName->isEnabled());
}

TEST_F(WindowLayoutDialogsTest, ManageDeletesAnyButTheDefaultAndShowsGoneAssignmentsAsDefault)
{
    // Assigned so that deleting Tiles below leaves an assignment whose layout no longer exists.
    manager.setFontProjectLayoutName(QStringLiteral("Tiles"));
    TDlgWindowLayoutSettings dialog(manager, nullptr);
    EXPECT_FALSE(dialog.comboBoxLayoutOfCurrentProject->isEnabled());
    EXPECT_EQ(dialog.comboBoxLayoutForTileMapProjects->currentIndex(), 0) << "the empty entry: none";
    dialog.listBoxLayouts->setCurrentRow(0);
    // Row 0 is the default layout, so this press brings a message and all three entries stay.
    dialog.btnDeleteClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("You can not delete the Default Workspace.")});
    EXPECT_EQ(dialog.listBoxLayouts->count(), 3);

    dialog.listBoxLayouts->setCurrentRow(2);
    dialog.btnDeleteClick();
    EXPECT_EQ(Entries(*dialog.listBoxLayouts), (QStringList{defaultName, QStringLiteral("Paint")}));
    EXPECT_EQ(dialog.listBoxLayouts->currentRow(), 0) << "the default layout becomes selected";
    EXPECT_EQ(dialog.comboBoxLayoutForFontProjects->currentText(), defaultName);
    // The working copy reports the default too, so the box and the data behind it agree.
    EXPECT_EQ(dialog.workingCopy().fontProjectLayoutName(), defaultName);
}

TEST_F(WindowLayoutDialogsTest, ManageMovesEntriesAndOkTakesTheCopyOverWhileCancelLeavesAll)
{
    project.setWindowLayoutName(QStringLiteral("Tiles"));
    {
        TDlgWindowLayoutSettings dialog(manager, &project);
        // Leaves both a changed order and a changed assignment pending, so that the checks after
        // the cancel cover the two kinds of edit.
        dialog.moveEntry(0, -1);
        dialog.comboBoxLayoutForTileMapProjects->setCurrentText(QStringLiteral("Paint"));
        dialog.btnCancel->click();
    }
    EXPECT_EQ(Names(manager), (QStringList{defaultName, QStringLiteral("Paint"), QStringLiteral("Tiles")}));
    EXPECT_EQ(manager.tileMapProjectLayoutName(), QString());
    // Setting the layout name directly did not mark the project as changed, so the flag found true
    // at the end comes from OK.
    EXPECT_FALSE(project.unsavedChanges());

    TDlgWindowLayoutSettings dialog(manager, &project);
    // Dropped below the last entry: to the end; onto itself: nothing.
    dialog.moveEntry(0, -1);
    // The first move turned default, Paint, Tiles into Paint, Tiles, default; row 1 dropped onto
    // itself keeps that order.
    dialog.moveEntry(1, 1);
    const QStringList moved{QStringLiteral("Paint"), QStringLiteral("Tiles"), defaultName};
    EXPECT_EQ(Entries(*dialog.listBoxLayouts), moved);
    // The selection went along with the moved entry, from row 0 to row 2.
    EXPECT_EQ(dialog.listBoxLayouts->currentRow(), 2);
    dialog.comboBoxLayoutForTileMapProjects->setCurrentText(QStringLiteral("Paint"));
    // Index 0 is the empty entry, so OK clears the project's layout name, and this counts as a
    // change to the project.
    dialog.comboBoxLayoutOfCurrentProject->setCurrentIndex(0);
    dialog.btnOKClick();
    EXPECT_EQ(Names(manager), moved);
    EXPECT_EQ(manager.tileMapProjectLayoutName(), QStringLiteral("Paint"));
    EXPECT_EQ(project.windowLayoutName(), QString());
    EXPECT_TRUE(project.unsavedChanges());
    EXPECT_EQ(storedNames(), moved);
}

} // namespace
