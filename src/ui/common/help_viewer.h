#pragma once

// The program's help: one HTML page per window in the folder "help" beside
// the program, shown by the desktop's browser. With the preference
// `useWebSiteHelp` the same pages open from the maker's web site instead.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// The page of a window class ("TDlgResizeProject" -> "resizeImageDlg.htm");
// the letter case of the name does not matter; "main.htm" for classes
// without a page of their own.
QString GetHelpPageForClassName(const QString& className);
// The page of the window's class.
QString GetHelpPageForForm(const QWidget* window);
// The C++ class name of the window ("TDlgFrameRange").
QString WindowClassName(const QWidget* window);

// The folder the pages are read from: "help" beside the program unless set
// (empty restores it).
QString HelpFolder();
void SetHelpFolder(const QString& folder);

void ShowHelpTopic(const QString& page);
// There is no separate table of contents or index: both open the start page.
void ShowHelpContents();
void ShowHelpIndex();
// The page on the maker's web site.
void ShowOnlineHelp(const QString& page);
// The address ShowOnlineHelp opens.
QUrl OnlineHelpUrl(const QString& page);
// Opens a page of the maker's web site (support, news) in the browser.
void ShowOnlineHelpAddress(const QUrl& url);

// Opens the help page of the active window (the help key), except in the
// keyboard-shortcut windows, where the key is being assigned.
void ShowHelpForActiveWindow();

// Hands the pages' addresses to the desktop; tests set their own. Empty
// restores QDesktopServices.
void SetHelpUrlOpener(std::function<void(const QUrl&)> opener);
