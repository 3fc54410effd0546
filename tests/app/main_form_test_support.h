#pragma once

// Shared by the main-window suites: the program's real services over a
// temporary config root and documents folder, window-system answers set by
// hand, message boxes and file dialogs recorded and answered from lists, and
// a recorder of the notifications the commands send.

#include <gtest/gtest.h>

#include <QApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/application_services.h"
#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/ui_events.h"
#include "platform/known_folders.h"
#include "support/fake_ui_services.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form.h"

class MainFormFixture : public ::testing::Test
{
protected:
    static QStringList plainStart() { return {QStringLiteral("tessary")}; }

    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        services = std::make_unique<TApplicationServices>(plainStart());
        ui = std::make_unique<TFakeUiServices>();
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return answers.isEmpty() ? messageAnswer : answers.takeFirst();
        });
        SetFileDialogPresenter([this](QWidget*, const TFileDialogRequest& request) -> std::optional<TFileDialogAnswer> {
            requests.push_back(request);
            dialogTitles << request.title;
            const std::optional<QString> file = !chosenFiles.isEmpty() ? chosenFiles.takeFirst() : chosenFile;
            if (!file)
                return std::nullopt;
            return TFileDialogAnswer(*file, pickedTypes.isEmpty() ? 0 : pickedTypes.takeFirst());
        });
        Preferences.NewOnStartup = false;
        Preferences.showStartupTips = false;
        beforeFormCreated();
        if (HasFatalFailure() || !createsFormInSetUp())
            return;
        form = std::make_unique<TMainForm>(plainStart());
        auto recorder = std::make_unique<TEmbeddedAppEventHandler>();
        recorder->onEmbeddedAppEventCanProcess = [this](const TAppEvent& event) { return records(event); };
        recorder->onEmbeddedAppEventProcess = [this](TAppEvent& event) { record(event); };
        eventRecorder = AppEventQueue()->addHandler(std::move(recorder));
    }
    void TearDown() override
    {
        if (eventRecorder != nullptr)
            AppEventQueue()->removeHandler(eventRecorder);
        // Notifications the commands showed do not outlive the test.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->inherits("TDlgNotification"))
                window->hide();
        form.reset();
        SetMessagePresenter({});
        SetFileDialogPresenter({});
        ui.reset();
        services.reset();
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    // Settings and answers a suite needs before the window exists.
    virtual void beforeFormCreated() {}
    // A suite that builds the window itself, with arguments of its own.
    virtual bool createsFormInSetUp() const { return true; }
    // The events the recorder takes; by default the notifications shown.
    virtual bool records(const TAppEvent& event) const
    {
        return dynamic_cast<const TNotificationDisplayEvent*>(&event) != nullptr;
    }
    virtual void record(TAppEvent& event)
    {
        notifications << static_cast<const TNotificationDisplayEvent&>(event).text();
    }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TFakeUiServices> ui;
    std::unique_ptr<TMainForm> form;
    TAppEventHandler* eventRecorder = nullptr;
    // Message boxes: their texts, and the answers given in turn before `messageAnswer`.
    QStringList messages;
    QList<int32_t> answers;
    int32_t messageAnswer = mrNo;
    // File dialogs: what they asked, and the files chosen in turn before `chosenFile`.
    std::vector<TFileDialogRequest> requests;
    QStringList dialogTitles;
    QStringList chosenFiles;
    std::optional<QString> chosenFile;
    // The 1-based types picked in the dialogs' lists, in turn; then the one each was opened with.
    QList<int32_t> pickedTypes;
    QStringList notifications;
};
