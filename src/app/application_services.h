#pragma once

#include <QStringList>

#include <exception>
#include <memory>

class TProjectQueries;
class TQtUiServices;
class TTileExportFileAccessors;
class TToolCreationTable;
class TDefaultNamedShortcuts;

// The program's global services, started in their fixed order when created and
// stopped in reverse order when destroyed. The editor holds one for its whole
// run; services of later subsystems join the sequence as they are built.
//
// In order: the window-system services (core/ui_services.h) and the project
// queries (core/current_project.h), the migration of
// the previous version's settings, the debug-log switch "l" ("-l" or "/l", any
// case) of the command line, the program folder and message timer, the event
// bus, the texts, the preferences with the default palette, the global colour
// table, the global brush, the message-popup handler, the CIE-Lab cache, the
// blend modes and the palette sorter; then the old debug log is deleted and
// the external tools are read from "plugins.ini". Destruction saves the
// preferences first and stops the rest in reverse order.
class TApplicationServices
{
public:
    // The program's command line, the program itself first.
    explicit TApplicationServices(const QStringList& arguments);
    ~TApplicationServices();

    TApplicationServices(const TApplicationServices&) = delete;
    TApplicationServices& operator=(const TApplicationServices&) = delete;

private:
    std::unique_ptr<TQtUiServices> FUiServices;
    std::unique_ptr<TProjectQueries> FProjectQueries;
    std::unique_ptr<TTileExportFileAccessors> FTileExportAccessors;
    std::unique_ptr<TToolCreationTable> FToolCreationTable;
    std::unique_ptr<TDefaultNamedShortcuts> FNamedShortcuts;
    // Put back when the services end.
    std::terminate_handler FPreviousTerminateHandler = nullptr;
};
