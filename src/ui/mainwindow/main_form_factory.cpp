#include "ui/mainwindow/main_form_factory.h"

#include <QLayout>

#include "ui/mainwindow/main_form.h"

std::unique_ptr<TMainForm> CreateMainForm(const QStringList& arguments)
{
    return std::make_unique<TMainForm>(arguments);
}

void ShowMainForm(TMainForm& form)
{
    form.show();
    // The views place a project by their laid-out size.
    if (QLayout* layout = form.layout())
        layout->activate();
    form.switchProject(nullptr, true);
}
