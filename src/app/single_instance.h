#pragma once

// One program window per user: a second start hands its files to the running
// instance and ends. The lock file is held from the first look for a running
// instance until this one listens, so two starts at once cannot both become
// the first.

#include <QString>
#include <QStringList>

#include <memory>

class TFileLock;
class THandOverServer;

// The files a second start hands over: the files of its command line
// (CommandLineFiles), absolute, since the running instance has another
// working folder.
QStringList HandOverArguments(const QStringList& arguments, const QString& workingFolder);

class TSingleInstance
{
public:
    TSingleInstance();
    ~TSingleInstance();

    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when a running instance answered (and took the files, if any): the
    // program then ends. Reads no setting and writes nothing but the lock.
    bool handOverToRunningInstance(const QStringList& arguments);
    // Once the application object exists: listens for later starts and lets
    // them go on. Null when no server could be started; the program runs
    // without hand-over then.
    std::unique_ptr<THandOverServer> startServer();

private:
    QString FFolder;
    std::unique_ptr<TFileLock> FLock;
    bool FMayListen = false;
};
