/*
 * Gives shortcut dialog tests a known starting point that they can change freely. SetUp redirects
 * the settings, builds the menu, reads it into the default table and copies that into the current
 * one, so both tables start out equal. Questions and file requests are recorded and answered from
 * members that a test sets. The helpers look commands up by name in the live table, in the stored
 * settings or among the rows of a list.
 */
#pragma once

// A small main menu turned into both shortcut tables, a settings store of its
// own and answers for the message boxes and file dialogs.
//
// File (group 0): Save Project Ctrl+S, Save Image as... Ctrl+Shift+S, Save
// Animation (none). Edit (disabled): Undo Ctrl+Z. Palette (group 7): Save
// Palette Ctrl+S. Hidden "Other Shortcuts" (tag 1) with "Main Tools": Paint
// Tool B, Rectangular Select M, Elliptical Select O, Zoom Tool M; and the
// Temporary Pipette Alt+P directly below it.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/shortcut_text.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "support/fake_ui_services.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/menu_shortcuts.h"
#include "ui/dialogs/keyboard_shortcut_list.h"

class KeyboardShortcutDialogTest : public ::testing::Test
{
protected:
    // A shortcut is the key's code with the modifier bits added by or, so M without modifiers is
    // simply 'M'.
    static constexpr TShortCut CtrlS = ShortCutCtrlBit | 'S';
    static constexpr TShortCut CtrlShiftS = ShortCutCtrlBit | ShortCutShiftBit | 'S';
    static constexpr TShortCut KeyM = 'M';
    static constexpr TShortCut KeyF9 = 0x78;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Redirected before the shortcut tables are set up, so what a test stores lands in the
        // temporary folder.
        TSettingsStore::setRootFolder(folder.filePath("config"));
        InitializeTextResources(folder.path());
        InitializeKeyboardShortcuts();

        QMenu* file = menu(bar.addMenu("&File"), "miFile");
        item(file, "miSaveProject", "&Save Project", "Ctrl+S");
        item(file, "miSaveImageAs", "Save &Image as...", "Ctrl+Shift+S");
        item(file, "miSaveAnimation", "Save Animation");
        QMenu* edit = menu(bar.addMenu("Edit"), "miEdit");
        item(edit, "miUndo", "Undo", "Ctrl+Z");
        edit->menuAction()->setEnabled(false);
        QMenu* palette = menu(bar.addMenu("Palette"), "miPalette", 7);
        // Two keys are in use twice: Ctrl+S in groups 0 and 7, and M for two tools within one
        // menu.
        item(palette, "miPaletteSave", "Save Palette", "Ctrl+S");
        QMenu* other = menu(bar.addMenu("Other Shortcuts"), "miOtherShortcuts", 0, 1);
        other->menuAction()->setVisible(false);
        QMenu* tools = menu(other->addMenu("Main Tools"), "miMainTools");
        item(tools, "shortCutPaintContinuous", "Paint Tool", "B");
        item(tools, "shortCutRectangularSelection", "Rectangular Select Tool", "M");
        item(tools, "shortCutOvalSelection", "Elliptical Select Tool", "O");
        item(tools, "shortCutZoomTool", "Zoom Tool", "M");
        item(other, "shortCutTemporaryPipette", "Temporary Pipette", "Alt+P");

        // Comes after the last item, because the tables are filled from what the bar holds at this
        // point.
        TMenuShortcuts::loadFromMenu(*DefaultKeyboardShortcuts(), &bar);
        // The current table gets its own contents, so a test can change a key and still compare it
        // with the default.
        KeyboardShortcuts()->assign(*DefaultKeyboardShortcuts());

        // The answer is read when the question comes up, so a test may set it at any time before
        // that.
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            questions.push_back(text);
            return answer;
        });
        // Answers with chosenFile as it stands at the time of the request. It is empty unless a
        // test fills it.
        SetFileDialogPresenter([this](QWidget*, const TFileDialogRequest& request) {
            fileRequests.push_back(request);
            return chosenFile;
        });
    }
    void TearDown() override
    {
        // Both presenters capture the fixture and must not outlive it.
        SetMessagePresenter({});
        SetFileDialogPresenter({});
        TearDownKeyboardShortcuts();
        TearDownTextResources();
        TSettingsStore::setRootFolder(QString());
    }

    static TShortCut keyOf(const TKeyboardShortcuts& table, const char* name)
    {
        return table.findByName(QString::fromLatin1(name)).shortCut;
    }
    static TShortCut current(const char* name) { return keyOf(*KeyboardShortcuts(), name); }
    static QString stored(const char* name)
    {
        const TRegIniFile registry(GetRegistryRootKey());
        return registry.ReadString(ShortCutsSection, QString::fromLatin1(name), QStringLiteral("<none>"));
    }
    // Makes the command's row the selected one; false when it is not listed.
    static bool selectCommand(QTreeWidget* list, const char* name)
    {
        // Rows carry the index of their command in the table, so the name is turned into that
        // index first and the displayed text plays no part.
        const int32_t index = KeyboardShortcuts()->findByName(QString::fromLatin1(name)).index;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (ShortcutIndexOfRow(list->topLevelItem(row)) == index) {
                SelectShortcutRow(list, row);
                return true;
            }
        }
        return false;
    }
    // The names come in the order of the rows, so a test can check sorting and filtering together.
    static QStringList listedNames(const QTreeWidget* list)
    {
        QStringList names;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            names << KeyboardShortcuts()->at(ShortcutIndexOfRow(list->topLevelItem(row))).name;
        return names;
    }

    QTemporaryDir folder;
    QMenuBar bar;
    TFakeUiServices ui;
    // What the message presenter was asked, and its answer.
    std::vector<QString> questions;
    // Questions are answered with No unless a test says otherwise.
    int32_t answer = mrNo;
    std::vector<TFileDialogRequest> fileRequests;
    std::optional<QString> chosenFile;

private:
    // The name goes on both the menu and its action, as the two are separate objects. Group and
    // tag are kept as dynamic properties on the action, because QAction has no such fields of its
    // own.
    static QMenu* menu(QMenu* menu, const char* name, int group = 0, int tag = 0)
    {
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        menu->menuAction()->setProperty("groupIndex", group);
        menu->menuAction()->setProperty("tag", tag);
        return menu;
    }
    static QAction* item(QMenu* menu, const char* name, const char* caption, const char* keys = "")
    {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        // The portable format reads names like Ctrl+S the same way in every language. The empty
        // default gives an empty sequence, which means no shortcut.
        action->setShortcut(QKeySequence(QString::fromLatin1(keys), QKeySequence::PortableText));
        // Contains the object name, so each command has a hint of its own, such as "Hint of
        // miUndo".
        action->setStatusTip(QString("Hint of ") + name);
        return action;
    }
};
