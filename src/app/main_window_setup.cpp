#include "app/main_window_setup.h"

#include "app/progress_display.h"
#include "app/qt_ui_services.h"
#include "app/stand_in_tool_bar.h"
#include "app/stand_in_tool_options.h"
#include "base/shortcut_text.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_factory.h"
#include "ui/mainwindow/main_menu_table.h"

#include <QAction>

namespace {

// Until the tool palette, its option panels and the Edit menu exist: the
// stand-in tool bar, and Undo and Redo through their menu items.
void InstallStandIns(TMainForm& form)
{
    form.addToolBar(Qt::TopToolBarArea, new TStandInToolBar(&form));
    // A locked menu gives back the states it had when locked: the items are
    // enabled while it is open.
    const bool locked = form.projectSpecificMenuEntriesLocked();
    if (locked)
        form.unlockProjectSpecificMenuEntries();
    struct TStandInItem
    {
        const char* objectName;
        char key;
    };
    for (const TStandInItem& item : {TStandInItem{"miUndo", 'Z'}, TStandInItem{"miRedo", 'Y'}}) {
        QAction* action = form.menuAction(QString::fromLatin1(item.objectName));
        // The window's own command runs once the Edit menu has it.
        if (action == nullptr || action->property(HasCommandProperty).toBool())
            continue;
        const TShortCut shortCut = static_cast<TShortCut>(item.key) | ShortCutCtrlBit;
        action->setProperty(HasCommandProperty, true);
        action->setEnabled(true);
        QObject::connect(action, &QAction::triggered, &form,
                         [shortCut] { TStandInToolOptions::handleUndoRedoKey(shortCut); });
    }
    if (locked)
        form.lockProjectSpecificMenuEntries();
}

} // namespace

std::unique_ptr<TMainForm> CreateMainWindow(const QStringList& arguments)
{
    std::unique_ptr<TMainForm> form = CreateMainForm(arguments);
    InstallStandIns(*form);
    if (auto* services = dynamic_cast<TQtUiServices*>(InstalledUiServices()))
        FollowProgressDisplay(*form, services->progressDisplay());
    return form;
}

void FollowProgressDisplay(TMainForm& form, TProgressDisplay& display)
{
    display.onBusyChanged = [&form](bool busy) { form.showBusyPanel(busy); };
    form.setBusyQuery([&display] { return display.isBusy(); });
}
