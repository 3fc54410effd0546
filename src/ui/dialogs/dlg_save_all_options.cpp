/*
 * Asks how documents without a project name are to be saved and leaves the answer in
 * saveProjectOption. The constructor builds the radio buttons and restores the last choice;
 * btnOkClick() turns the checked button into the enum value, stores the choice and closes with
 * mrOk. Cancel leaves saveProjectOption at its earlier value, so the caller has to look at the
 * dialog result first.
 */
#include "ui/dialogs/dlg_save_all_options.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/message_dialog_types.h"

TDlgSaveAllOptions::TDlgSaveAllOptions(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgSaveAllOptions"));
    setWindowTitle(QStringLiteral("Project save Options"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Currently there are different Files opened which don't have a Project Name "
                                           "yet. You must specify how to save such Data."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    // The buttons share this dialog as parent, which makes them mutually exclusive without a
    // button group. Each call also adds its button to the layout, so the order of the calls is the
    // order on screen.
    const auto radio = [&](const char* name, const QString& caption) {
        auto* button = new QRadioButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        layout->addWidget(button);
        return button;
    };
    rbCreateProject = radio("rbCreateProject", QStringLiteral("Always create new Project Files where unspecified yet"));
    rbCreateProjectIfNeeded = radio("rbCreateProjectIfNeeded",
                                    QStringLiteral("Save Image and Animation Files where specified, otherwise create "
                                                   "new Project Files"));
    rbNoProjects = radio("rbNoProjects", QStringLiteral("Save Image and Animation Files where specified, otherwise ask "
                                                        "for Image or Animation File Name"));
    // Set before loadFromRegistry() so that one button is checked even when nothing has been
    // remembered.
    rbCreateProject->setChecked(true);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Comes last because the buttons must exist before a remembered choice can be applied to them.
    loadFromRegistry(QString());
}

void TDlgSaveAllOptions::btnOkClick()
{
    if (rbCreateProject->isChecked())
        saveProjectOption = CreateProject;
    else if (rbCreateProjectIfNeeded->isChecked())
        saveProjectOption = CreateProjectIfNeeded;
    else if (rbNoProjects->isChecked())
        saveProjectOption = NoProjects;
    storeToRegistry(QString());
    done(mrOk);
}
