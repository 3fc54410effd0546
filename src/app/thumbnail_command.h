#pragma once

#include <QStringList>

// "tessary --thumbnail <project> <png> <size>", the desktop's thumbnailer:
// writes the preview stored in front of the project file as a PNG whose
// longer side is at most `size`. Runs without a window and without touching
// any setting. Returns the process exit code: 0 when the PNG was written.
int RunThumbnailCommand(const QStringList& arguments);
