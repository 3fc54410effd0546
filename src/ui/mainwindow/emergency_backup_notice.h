#pragma once

#include <QString>

#include <functional>

struct TEmergencyBackup;

// Tells of the emergency backups that earlier runs left in folder (a crash,
// a log-out) and asks whether to open them; Yes opens each through `open`
// (its full path and its project's name), which answers false when the user
// cancelled the opening: that backup and the ones after it stay for the
// next start. The record lists a backup until it is opened or the user
// answered No, so a program ended while the box shows or while the backups
// load tells of them again at its next start. Only one program at a time
// tells of them: a start while another one does shows nothing. A lock that
// cannot be had for any other reason withholds nothing: the backups are told
// of, and standard error says why the lock could not be had.
void AskAboutEmergencyBackups(const QString& folder, const std::function<bool(const TEmergencyBackup&)>& open);
