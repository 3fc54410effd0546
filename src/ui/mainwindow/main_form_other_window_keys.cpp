// The hidden menu's groups for other windows only name their commands and
// hold their keys, which the windows read from the shortcut table. They have
// no command here and stay disabled, so their keys (Del, the arrows, X, ...)
// never act in the main window. The palette window's area switch is the
// exception: it runs from anywhere.

#include <QAction>

#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"

void TMainForm::connectOtherWindowKeys()
{
    QAction* action = menuAction(QStringLiteral("shortCutToggleSelectEditColorArea"));
    action->setProperty(HasCommandProperty, true);
    QObject::connect(action, &QAction::triggered, this, [this] {
        if (FDialogs.toggleColorSelectEditArea)
            FDialogs.toggleColorSelectEditArea();
    });
}
