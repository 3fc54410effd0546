#pragma once

#include <QApplication>

#include <functional>

// Runs a piece of event handling; when it throws, every project with unsaved
// changes gets its emergency backup and the program goes on (the result is
// then false).
bool RunGuarded(const std::function<bool()>& handling);

// The program's application object: an exception that leaves an event
// handler does not end the program, it makes the emergency backups.
class TGuardedApplication : public QApplication
{
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
