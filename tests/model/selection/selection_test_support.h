/*
 * Gives each test a fresh environment around real projects: a temporary cache folder, an event
 * queue, and the factories that equip a project with history, floating selection and overlay. A
 * handler on the queue sorts the events it processes into lists that the tests inspect. Projects
 * are made through makeProject() after SetUp, and TearDown dismantles everything in an order that
 * keeps the services alive until the projects are gone.
 */
#pragma once

// Shared by the floating-selection tests: projects with an undo history, a
// floating selection and its overlays; the event bus with a recorder of UI
// updates, render requests and notifications; and pixel helpers.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/project/project.h"
#include "model/project/project_overlay.h"
#include "model/project/project_parts.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_pixels_overlay.h"
#include "platform/private_work_folder.h"

class SelectionTestBase : public ::testing::Test
{
protected:
    // The texts are set up once per suite, while everything in SetUp is renewed for each test.
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        // A failed assertion leaves only this function; an overriding SetUp that called it carries
        // on.
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        InitializeAppEventQueue();
        TOperationHistory::installProjectHistoryFactory();
        TFloatingPixelDefinition::installProjectPart();
        SetProjectOverlayFactory(nullptr);
        TFloatingPixelsOverlay::installOverlayFactory();
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent&) { return true; };
        // The lambda captures this, so the queue holding it must be torn down before the fixture
        // is destroyed. Events of other types are accepted but leave no record.
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            if (auto* update = dynamic_cast<TUiUpdateEvent*>(&event))
                uiUpdates.push_back(update->elements());
            else if (auto* render = dynamic_cast<TRenderCanvasEvent*>(&event))
                renders.push_back(render->area());
            else if (auto* note = dynamic_cast<TNotificationDisplayEvent*>(&event))
                notifications.push_back(note->text());
            else if (auto* popup = dynamic_cast<TMessagePopupEvent*>(&event))
                notifications.push_back(popup->text());
        };
        AppEventQueue()->addHandler(std::move(handler));
    }
    void TearDown() override
    {
        // Projects go first, while the factories, the queue and the cache folder still exist. Left
        // to the destructor they would outlive FCache, which is declared last and therefore
        // destroyed first.
        projects.clear();
        SetProjectOverlayFactory(nullptr);
        SetProjectPartFactories({});
        SetProjectHistoryFactory(nullptr);
        UndoDataFiles::setWriterFactory(nullptr);
        UndoDataFiles::setReaderFactory(nullptr);
        TearDownAppEventQueue();
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    // A project of width x height pixels and `frames` frames, every pixel 0,
    // with transparent colour 0 on its layer.
    TProject& makeProject(int32_t width, int32_t height, int32_t frames = 1)
    {
        // Held by pointer, so the returned reference stays valid when later calls grow the vector.
        projects.push_back(std::make_unique<TProject>());
        TProject& project = *projects.back();
        // An ASSERT cannot be used here because the function returns a value.
        EXPECT_TRUE(project.setSize(width, height, frames));
        project.layerStack()->activeLayer()->setTransparentColor(0);
        project.setActiveFrameIndex(1);
        return project;
    }
    static TProjectLayer& activeLayer(TProject& project) { return *project.layerStack()->activeLayer(); }
    static TFrame& frameOf(TProjectLayer& layer, int32_t frame, TFrameContainerType plane = fctIndexedColor)
    {
        return *layer.framePlanes()->getFrame(plane, frame);
    }
    static TOperationHistory& history(TProject& project) { return *TOperationHistory::of(project); }
    static TFloatingPixelDefinition& floating(TProject& project) { return *TFloatingPixelDefinition::of(project); }
    // Selects exactly the given frames on the time line.
    static void selectFrames(TProject& project, std::initializer_list<int32_t> frames)
    {
        TItemSelection& selection = project.timeLine()->selection();
        selection.clear();
        for (int32_t frame : frames)
            selection.select(frame, true);
    }
    void clearEvents()
    {
        // Empties the records alone, so that a test sees just what its next step causes.
        uiUpdates.clear();
        renders.clear();
        notifications.clear();
    }

    std::vector<std::unique_ptr<TProject>> projects;
    std::vector<TUiUpdateElementsSet> uiUpdates;
    std::vector<TRectangle> renders;
    std::vector<QString> notifications;

private:
    QTemporaryDir FCache;
};
