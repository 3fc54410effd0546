#pragma once

#include <QString>

class QWidget;

// The browse-for-folder dialog, starting at `folder`; `title` is used when not
// empty. On confirmation `folder` becomes the chosen folder and the result is true.
bool BrowseForFolder(QWidget* parent, const QString& title, QString& folder);
