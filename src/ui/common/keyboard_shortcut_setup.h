#pragma once

#include <QList>

class QAction;
class QWidget;

// The main window's steps around the two shortcut tables (core/keyboard_shortcuts.h).

// At creation, before the user's keys are applied: the menu's own keys become
// the defaults.
void LoadDefaultKeyboardShortcuts(const QWidget* mainMenu);

// The deferred start-up step: the table in effect becomes the defaults with
// the user's stored keys; the window-layout items are read again (their keys
// belong to the layouts); a pending change of the temporary-tool keys to Alt
// and Ctrl alone is made (and its preference cleared); keys the user left at
// a default that changed since the last start take the new default; the
// result is saved when any of this changed it, written into the menu, and
// today's defaults are stored for the next start. The caller then hands the
// temporary-tool keys to the tools and sends TShortCutDefinitionUpdateEvent.
void ApplyUserKeyboardShortcuts(const QWidget* mainMenu, const QList<QAction*>& windowLayoutItems);
