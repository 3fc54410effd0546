#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "core/keyboard_shortcuts.h"
#include "ui/mainwindow/fixed_main_menu.h"

class QKeyEvent;
class QWidget;
class TAppEventHandler;

// How a key press in the main window or one of its tool windows becomes a
// menu command. An application event filter sees each key before the focused
// control: keys that belong to a temporary tool, the drawing framework, a
// temporary mode, a tool window's own commands, tab navigation or a held
// mouse button go on to the control, and so do the keys an edit field edits
// with (those it claims as a ShortcutOverride: letters, Ctrl+A, Ctrl+Z, but
// not Ctrl+S); a key that two commands share asks the user which one keeps
// it; any other key clicks its menu item (TFixedMainMenu). The menu items' QAction shortcuts only show the
// keys: they never run a command themselves, so nothing runs twice, and a key
// that runs a command is not taken by a menu mnemonic.
//
// While a shortcut uses a Windows or menu key, those keys reach the focused
// control as plain keys and open no context menu.
class TMenuShortcutDispatcher : public QObject
{
    Q_OBJECT

public:
    // Ctrl+Alt+Shift+F24: the key a command without one borrows for a moment.
    static constexpr TShortCut TemporaryShortCut = 0xE000 | 135;
    static constexpr int ResetTempShortCutMs = 1000;
    // In FWindowSpecificShortcuts: every key belongs to the tool window.
    static constexpr TShortCut AllShortcuts = 0xFFFF;

    // mainWindow: whose keys are dispatched (and its tool windows');
    // mainMenu: the menu bar whose items run the commands. Both outlive this.
    TMenuShortcutDispatcher(QWidget* mainWindow, QWidget* mainMenu);
    ~TMenuShortcutDispatcher() override;

    TMenuShortcutDispatcher(const TMenuShortcutDispatcher&) = delete;
    TMenuShortcutDispatcher& operator=(const TMenuShortcutDispatcher&) = delete;

    // The dispatcher of a main window, null when it has none.
    static TMenuShortcutDispatcher* of(const QWidget* mainWindow);

    // Whether the key was consumed (a command ran). focus: the control that
    // has the keyboard focus, null for none.
    bool isShortCut(uint16_t key, Qt::KeyboardModifiers modifiers, bool autoRepeat, QWidget* focus);

    // After a change of the shortcut table was written into the menu:
    // announces it; the framework, tools, hints, workspace layouts and the
    // keys that work while a mouse button is held follow.
    void applyShortcutDefinitions();
    // Runs a command through its keyboard path although it has no key: it
    // borrows TemporaryShortCut for a second.
    void runWithTemporaryShortCut(int32_t tableIndex);
    void scheduleShortcutReset(int32_t tableIndex);

    TShortCut latestShortCutUsed() const { return FLatestShortCutUsed; }
    // Filled by the active tool window with the keys it handles itself;
    // emptied whenever the main window is activated.
    QList<TShortCut>& windowSpecificShortcuts() { return FWindowSpecificShortcuts; }
    const QList<TShortCut>& allowedShortcutsWhenMouseDown() const { return FAllowedShortcutsWhenMouseDown; }
    // The key held for a temporary mode (unset: none).
    void setTemporaryModeShortcut(std::function<TShortCut()> query) { FTemporaryModeShortcut = std::move(query); }
    const TFixedMainMenu& mainMenu() const { return FMainMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Keys of the main window and its tool windows while no modal window or
    // pop-up is open.
    bool isDispatchedWindow(const QObject* receiver) const;
    // The key goes to the active tool window (not consumed here), or, when
    // that window is embedded in another, its own actions decide.
    bool isWindowSpecific(TShortCut shortCut) const;
    bool embeddedToolWindowTakes(TShortCut shortCut);
    // Whether a key press belongs here: the QAction shortcut and the menu
    // mnemonics must then leave it alone.
    bool claimsKey(TShortCut shortCut) const;
    // Asks the focused edit field whether it uses the key (it accepts the
    // key's ShortcutOverride, as a line edit does for the keys it edits with).
    bool editFieldUses(QWidget* focus, const QKeyEvent& event);
    bool focusedEditFieldUses(const QWidget* focus, TShortCut shortCut) const;
    bool handleKeyPress(QObject* watched, QKeyEvent* event);
    bool isRepeatedDelivery(QObject* watched, const QKeyEvent* event) const;
    // Asks which of two commands keeps the key, then sends the key again.
    void chooseDuplicate(TShortCut shortCut);
    // After every announcement of the shortcut table: the workspace keys go
    // to the layouts, and the keys that work with a button held are rebuilt.
    void shortcutDefinitionsApplied();
    void rebuildAllowedShortcuts();
    void timerResetTempShortCutTimer();

    QPointer<QWidget> FMainWindow;
    TFixedMainMenu FMainMenu;
    TShortCut FLatestShortCutUsed = 0;
    QList<TShortCut> FWindowSpecificShortcuts;
    QList<TShortCut> FAllowedShortcutsWhenMouseDown;
    int32_t FShortcutIndexToReset = -1;
    QTimer timerResetTempShortCut;
    std::function<TShortCut()> FTemporaryModeShortcut;
    TAppEventHandler* FAppEventHandler = nullptr;
    bool FChoosingDuplicate = false;

    // The key press being delivered: Qt offers an ignored key to the parents
    // of its receiver, and each of them passes this filter again.
    struct TDelivery
    {
        const QEvent* event = nullptr;
        QPointer<QObject> receiver;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
    };
    TDelivery FDelivery;
    // The key the focused edit field said it uses, and that field.
    TShortCut FEditFieldKey = 0;
    QPointer<QWidget> FEditField;
    bool FAskingEditField = false;
};

// Creates the main window's dispatcher (a child of the window) and puts it
// in charge of the keys.
TMenuShortcutDispatcher* InstallMenuShortcutDispatcher(QWidget* mainWindow, QWidget* mainMenu);
