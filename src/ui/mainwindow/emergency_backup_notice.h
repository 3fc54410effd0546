#pragma once

#include <QString>
#include <QStringList>

// Tells of the emergency backups that earlier runs left in folder (a crash,
// a log-out) and asks whether to open them. The record lists them until the
// user has answered, so a program ended while the box shows tells of them
// again at its next start. The backups to open, as full paths; none when
// there are none or the user declined.
QStringList AskAboutEmergencyBackups(const QString& folder);
