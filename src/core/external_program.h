#pragma once

#include <QString>
#include <QStringList>

// Starts a program (or a ".cmd"/".bat" script, through the shell) with its
// own folder as working folder; each argument reaches it as one argument.
// With `wait`, keeps the event loop running until the program ends or Escape
// is held (which stops the waiting, not the program). The caller's working
// folder never changes. Empty when started, otherwise the error text.
QString ExecuteExternalProgram(const QString& programFile, const QStringList& arguments, bool wait);
