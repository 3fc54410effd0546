#pragma once

#include <QStringList>

#include <memory>

class TMainForm;
class TProgressDisplay;

// The main window, shown, with the program's dialogs in its slots and its
// busy panel following the progress display of the installed window-system
// services.
std::unique_ptr<TMainForm> CreateMainWindow(const QStringList& arguments);

// The busy panel shows while the display has jobs; the window's idle moment
// asks the display too, so a panel left over disappears.
void FollowProgressDisplay(TMainForm& form, TProgressDisplay& display);
