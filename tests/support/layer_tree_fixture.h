/*
 * Gives each test temporary cache and settings folders, then the texts, the event queue and the
 * history factory, before any project is made. A handler on the queue accepts message popups
 * alone, notes their text and sets the result the test chose. The fixture owns the projects and
 * frees them first in the teardown, while the queue, the texts and the folders are still there.
 */
#pragma once

// Projects with an undo history and a small layer tree for the layers
// window's tests, with the event bus answering message boxes as told and
// recording their texts.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "platform/private_work_folder.h"

class LayerTreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the rest of SetUp and the test body, but TearDown still runs.
        ASSERT_TRUE(FFolder.isValid());
        SetCacheFolderOverride(FFolder.path());
        TSettingsStore::setRootFolder(FFolder.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        TOperationHistory::installProjectHistoryFactory();
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr;
        };
        // The cast relies on the filter above. The answer is read at each popup, so a test can
        // change it between two.
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            auto& popup = static_cast<TMessagePopupEvent&>(event);
            popups.append(popup.text());
            popup.setMsgDlgResult(answer);
        };
        AppEventQueue()->addHandler(std::move(handler));
    }
    void TearDown() override
    {
        FProjects.clear();
        SetProjectHistoryFactory(nullptr);
        TearDownAppEventQueue();
        TearDownTextResources();
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
        TSettingsStore::setRootFolder(QString());
    }

    // The reference stays valid while more projects are added, since the vector moves just the
    // owning pointers; it ends with TearDown. A failed setSize marks the test as failed but still
    // returns the project.
    TProject& makeProject(int32_t frames = 2)
    {
        FProjects.push_back(std::make_unique<TProject>());
        TProject& project = *FProjects.back();
        EXPECT_TRUE(project.setSize(8, 8, frames));
        return project;
    }

    // From the top: E, group G holding C and D, B, A (the bottom layer).
    TProject& makeTree()
    {
        TProject& project = makeProject();
        TProjectLayerStack& stack = *project.layerStack();
        a = stack.layer(0);
        // Built from the bottom up: D enters G before C, so C ends above it.
        b = stack.insertLayer(a, TProjectLayer::ltMultiFrame, false);
        g = stack.insertLayer(b, TProjectLayer::ltGroup, false);
        d = stack.insertLayer(g, TProjectLayer::ltMultiFrame, true);
        c = stack.insertLayer(g, TProjectLayer::ltSingleFrame, true);
        e = stack.insertLayer(g, TProjectLayer::ltMultiFrame, false);
        const char* names = "ABCDEG";
        int i = 0;
        // Runs parallel to the letters in names: a takes "A", g takes "G".
        for (TProjectLayer* layer : {a, b, c, d, e, g}) {
            layer->setCaption(QString(QLatin1Char(names[i++])));
            layer->setVisible(true);
            layer->setTransparentColor(0);
        }
        stack.setActiveLayer(b, true);
        return project;
    }

    static TOperationHistory& historyOf(TProject& project) { return *TOperationHistory::of(project); }

    // Group nesting leaves no mark in the text; with makeTree's captions it has one letter per
    // layer.
    static QString order(const TProject& project)
    {
        QString text;
        for (const TProjectLayer* layer : project.layerStack()->layers())
            text += layer->caption();
        return text;
    }

    void select(TProject& project, std::initializer_list<TProjectLayer*> layers)
    {
        QStringList ids;
        for (TProjectLayer* layer : layers)
            ids.append(layer->id());
        project.layerStack()->setSelected(ids);
    }

    int32_t answer = mrYes;
    QStringList popups;
    // Set by makeTree and not owned; a second call points them at the newer tree.
    TProjectLayer* a = nullptr;
    TProjectLayer* b = nullptr;
    TProjectLayer* c = nullptr;
    TProjectLayer* d = nullptr;
    TProjectLayer* e = nullptr;
    TProjectLayer* g = nullptr;

private:
    QTemporaryDir FFolder;
    std::vector<std::unique_ptr<TProject>> FProjects;
};
