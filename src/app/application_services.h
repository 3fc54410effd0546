#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class IAudioPlayer;
class TAppToolHost;
class TTableNamedShortcuts;
class TProjectQueries;
class TQtUiServices;
class TSystemCompatibility;
class TTileExportFileAccessors;
class TToolCreationTable;
class TUpdateChecker;
class TDefaultNamedShortcuts;

// The program's global services (InitializeApplication): started in their
// fixed order when created, stopped in reverse order when destroyed
// (FinalizeApplication). The editor holds one for its whole run; services of
// later subsystems join the sequence at their places as they are built.
//
// The sequence stops at a refusing step: a documents folder that cannot be
// written, or no project preset to be found, each told to the user. The
// steps made until then are stopped again in reverse order by the
// destructor, and the program ends without a window.
//
// In order: the old debug log is deleted and the debug-log switch "l" ("-l"
// or "/l", any case) read; the window-system services (core/ui_services.h)
// and the project queries (core/current_project.h); the migration of the
// previous version's settings; the program folder and message timer; the
// system compatibility; the event bus and the notifications; the texts; the
// write test; the factory data, the preset merge and check; the preferences
// with the default palette, the global colour table, the global brush, the
// message-popup handler, the drawing framework and the tools, the CIE-Lab
// cache, the update checker, the pen pressure, the spin boxes' pop-up sliders, the blend modes,
// the palette sorter, the history, the selection services, the file formats, the tile-map broker and the project manager,
// the brush container; the external tools of "plugins.ini"; the file-type
// registration last. Destruction saves the preferences first.
class TApplicationServices
{
public:
    // The program's command line, the program itself first. The factory data
    // comes from the program folder unless another is given.
    explicit TApplicationServices(const QStringList& arguments, const QString& factoryDataFolder = QString());
    ~TApplicationServices();

    TApplicationServices(const TApplicationServices&) = delete;
    TApplicationServices& operator=(const TApplicationServices&) = delete;

    // False when a step refused the start.
    bool initialized() const { return FInitialized; }
    // The names of the steps started, in order.
    QStringList startedSteps() const;

    // Called with each step's name as it starts and as it stops (tests follow
    // the order with it). Empty removes the observer.
    using TStepObserver = std::function<void(const QString& step, bool starting)>;
    static void setStepObserver(TStepObserver observer);

private:
    struct TStep
    {
        QString name;
        std::function<void()> stop;
    };
    // Runs `start`; true when it did not refuse. `stop` runs at destruction.
    bool step(const QString& name, const std::function<bool()>& start, std::function<void()> stop = {});
    bool startAll(const QStringList& arguments, const QString& factoryDataFolder);

    std::vector<TStep> FSteps;
    bool FInitialized = false;
    std::unique_ptr<TQtUiServices> FUiServices;
    std::unique_ptr<TProjectQueries> FProjectQueries;
    std::unique_ptr<TAppToolHost> FToolHost;
    // Made when a playback first needs sound; outlives every project.
    std::unique_ptr<IAudioPlayer> FAudioPlayer;
    bool FAudioPlayerLoaded = false;
    std::unique_ptr<TSystemCompatibility> FSystemCompatibility;
    std::unique_ptr<TUpdateChecker> FUpdateChecker;
    std::unique_ptr<TTileExportFileAccessors> FTileExportAccessors;
    std::unique_ptr<TToolCreationTable> FToolCreationTable;
    std::unique_ptr<TDefaultNamedShortcuts> FNamedShortcuts;
    std::unique_ptr<TTableNamedShortcuts> FTableNamedShortcuts;
    // Put back when the services end.
    std::terminate_handler FPreviousTerminateHandler = nullptr;
};
