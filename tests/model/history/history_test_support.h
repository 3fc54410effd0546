#pragma once

// Shared by the history tests: a private cache folder per test, the event bus
// with a recorder of history events, and a scripted step.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "platform/private_work_folder.h"

// Records history events and message popups; vetoes where `veto` says so.
class THistoryEventRecorder : public TAppEventHandler
{
public:
    struct Entry
    {
        TOperationEventType type;
        TProcessedOperation* operation;
    };
    std::vector<Entry>* entries;
    std::vector<QString>* popups;
    std::function<bool(const TOperationHistoryEvent&)>* veto;

    bool canProcess(const TAppEvent& event) override
    {
        return dynamic_cast<const TOperationHistoryEvent*>(&event) != nullptr ||
               dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr;
    }
    void process(TAppEvent& event) override
    {
        if (auto* popup = dynamic_cast<TMessagePopupEvent*>(&event)) {
            popups->push_back(popup->text());
            return;
        }
        auto& historyEvent = static_cast<TOperationHistoryEvent&>(event);
        entries->push_back({historyEvent.operationEventType(), historyEvent.operation()});
        if (*veto && (*veto)(historyEvent))
            historyEvent.setAbortOperation(true);
    }
};

class HistoryTestBase : public ::testing::Test
{
protected:
    // The built-in English texts, so that error messages read as the user sees them.
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        InitializeAppEventQueue();
        auto recorder = std::make_unique<THistoryEventRecorder>();
        recorder->entries = &events;
        recorder->popups = &popups;
        recorder->veto = &veto;
        AppEventQueue()->addHandler(std::move(recorder));
    }
    void TearDown() override
    {
        UndoDataFiles::setWriterFactory(nullptr);
        UndoDataFiles::setReaderFactory(nullptr);
        TearDownAppEventQueue();
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    std::vector<THistoryEventRecorder::Entry> events;
    std::vector<QString> popups;
    std::function<bool(const TOperationHistoryEvent&)> veto;

private:
    QTemporaryDir FCache;
};
