/*
 * Shows Qt's folder dialog; a cancelled one returns an empty string and leaves `folder` unchanged.
 */
#include "platform/gui/folder_dialog.h"

#include <QFileDialog>

bool BrowseForFolder(QWidget* parent, const QString& title, QString& folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, title, folder);
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}
