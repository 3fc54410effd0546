#pragma once

#include <QStringList>

#include <memory>

class TMainForm;

// The main window, shown. The first argument that is not a switch (after the
// program itself) waits in filesToLoad and opens at the first idle moment.
std::unique_ptr<TMainForm> CreateMainForm(const QStringList& arguments);
