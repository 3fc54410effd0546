#pragma once

#include <QStringList>

#include <memory>

class TMainForm;

// The main window, not shown yet. The first argument that is not a switch (after
// the program itself) waits in filesToLoad and opens at the first idle moment.
std::unique_ptr<TMainForm> CreateMainForm(const QStringList& arguments);

// Shows the main window once its tool windows exist: its first showing places
// them (the default arrangement when no workspace is stored).
void ShowMainForm(TMainForm& form);
