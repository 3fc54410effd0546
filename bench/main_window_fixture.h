#pragma once

// The program's services on temporary settings and documents folders and the
// shown main window, for the benchmarks that go through the window. Made per
// benchmark run, so that no two sets of services live at once; ended in
// reverse: the window, the services, the folders.

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "app/application_services.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "platform/known_folders.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form.h"

#include "bench_application.h"

class TMainWindowFixture
{
public:
    TMainWindowFixture()
    {
        BenchApplication();
        TSettingsStore::setRootFolder(dir.filePath(QStringLiteral("config")));
        SetDocumentsFolderOverride(dir.filePath(QStringLiteral("documents")));
        services = std::make_unique<TApplicationServices>(QStringList{QStringLiteral("tessary")});
        // The start-up tips would wait for an answer.
        Preferences.showStartupTips = false;
        SetMessagePresenter([](const QString&, TMsgDlgType, TMsgDlgButtons) { return int32_t{mrNo}; });
        form = std::make_unique<TMainForm>();
        form->resize(1280, 900);
        form->show();
        form->appOnIdle();
        QApplication::processEvents();
    }
    ~TMainWindowFixture()
    {
        SetFileDialogPresenter({});
        SetMessagePresenter({});
        form.reset();
        services.reset();
        QApplication::processEvents();
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }
    TMainWindowFixture(const TMainWindowFixture&) = delete;
    TMainWindowFixture& operator=(const TMainWindowFixture&) = delete;

    QTemporaryDir dir;
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TMainForm> form;
};
