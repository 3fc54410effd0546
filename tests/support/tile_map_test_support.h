#pragma once

// Shared by the tile-map engine tests: tile-map projects with their history,
// a project manager that knows the open projects, the event bus with a
// recorder of message popups and engine events that answers questions as
// told, and helpers to paint pixels and hand them to the broker as a stroke.

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_engine_event.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "model/tilemap/tile_map_project_manager.h"
#include "platform/private_work_folder.h"

class TFakeProjectManager : public ITileMapProjectManager
{
public:
    std::vector<TProject*> open;
    // What load answers, by file name.
    std::vector<std::pair<QString, TProject*>> loadable;
    QStringList loaded;

    bool exists(const TProject* project) const override
    {
        return std::find(open.begin(), open.end(), project) != open.end();
    }
    TProject* findByUid(const QString& uid) const override
    {
        for (TProject* project : open)
            if (project->uid() == uid)
                return project;
        return nullptr;
    }
    TProject* findByFilename(const QString& fileName) const override
    {
        for (TProject* project : open)
            if (project->fileName() == fileName)
                return project;
        return nullptr;
    }
    TProject* load(const QString& fileName, bool) override
    {
        loaded.append(fileName);
        for (auto& [name, project] : loadable)
            if (name == fileName) {
                open.push_back(project);
                return project;
            }
        return nullptr;
    }
};

// Records popups and engine events; answers every question with `answer`.
class TTileTestRecorder : public TAppEventHandler
{
public:
    std::vector<QString>* popups;
    std::vector<TTileMapEngineEventElementsSet>* engineEvents;
    int32_t* answer;
    int32_t* questions;

    bool canProcess(const TAppEvent& event) override
    {
        return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr ||
               dynamic_cast<const TTileMapEngineEvent*>(&event) != nullptr;
    }
    void process(TAppEvent& event) override
    {
        if (auto* popup = dynamic_cast<TMessagePopupEvent*>(&event)) {
            popups->push_back(popup->text());
            if (popup->msgDlgButtons().contains(mbYes)) {
                ++*questions;
                popup->setMsgDlgResult(*answer);
            }
            return;
        }
        engineEvents->push_back(static_cast<TTileMapEngineEvent&>(event).elements());
    }
};

class TileMapTestBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        InitializeAppEventQueue();
        auto recorder = std::make_unique<TTileTestRecorder>();
        recorder->popups = &popups;
        recorder->engineEvents = &engineEvents;
        recorder->answer = &answer;
        recorder->questions = &questions;
        AppEventQueue()->addHandler(std::move(recorder));
        TOperationHistory::installProjectHistoryFactory();
        InitializeTileMapOperationBroker(&manager);
    }
    void TearDown() override
    {
        projects.clear();
        TearDownTileMapOperationBroker();
        SetProjectHistoryFactory(nullptr);
        UndoDataFiles::setWriterFactory(nullptr);
        UndoDataFiles::setReaderFactory(nullptr);
        TearDownAppEventQueue();
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    // An open tile-map project of width x height pixels with 8 x 8 tiles
    // (unless told), every pixel 0, sync on, modify mode.
    TProject& makeProject(int32_t width, int32_t height, int32_t frames = 1, int32_t tileWidth = 8,
                          int32_t tileHeight = 8, const QString& fileName = QString())
    {
        auto project = std::make_unique<TProject>();
        project->setSize(width, height, frames);
        project->projectType = ptTileMap;
        if (!fileName.isEmpty())
            project->setFileName(fileName);
        EXPECT_TRUE(project->initTileMappingEnine(tileWidth, tileHeight));
        project->layerStack()->activeLayer()->setCaption(QStringLiteral("Main"));
        project->setActiveFrameIndex(1);
        project->backupActiveFrameData();
        TProject& result = *project;
        manager.open.push_back(project.get());
        projects.push_back(std::move(project));
        return result;
    }

    static TTileMapEngine& engineOf(const TProject& project) { return *TTileMapEngine::of(project); }
    static TOperationHistory& historyOf(const TProject& project) { return *TOperationHistory::of(project); }
    static TFrame& frameOf(const TProject& project, int32_t frame = 1)
    {
        return *project.layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, frame);
    }
    static TTileMap& mapOf(const TProject& project, int32_t frame = 1)
    {
        return *engineOf(project).getTileMap(QString(), frame);
    }

    // Paints the rectangle with the colour into the frame and marks it in the
    // modification map; the caller then runs the broker.
    static void paint(TProject& project, const TRectangle& area, uint8_t color, int32_t frame = 1)
    {
        TFrame& target = frameOf(project, frame);
        for (int32_t y = area.top; y <= area.getBottom(); ++y)
            for (int32_t x = area.left; x <= area.getRight(); ++x) {
                target.setPixel(x, y, color);
                project.modificationMap()->setValue(x, y);
            }
    }
    static void paintPixel(TProject& project, int32_t x, int32_t y, uint8_t color, int32_t frame = 1)
    {
        paint(project, TRectangle::fromValues(x, y, 1, 1), color, frame);
    }

    // One stroke: painted areas handed to the broker inside one combined
    // step, which is appended to the history when it holds anything.
    void stroke(TProject& project, const std::vector<std::pair<TRectangle, uint8_t>>& dabs, int32_t frame = 1)
    {
        project.clearModificationMap();
        project.setActiveFrameIndex(frame);
        project.backupActiveFrameData();
        TRectangle area;
        for (const auto& [rect, color] : dabs) {
            paint(project, rect, color, frame);
            area.include(rect);
        }
        TOperationHistory& history = historyOf(project);
        history.openCombinedOperation();
        TileMapOperationBroker()->processCanvasChange(project, QString(), frame, nullptr, area,
                                                      history.combinedOperation());
        history.closeCombinedOperation();
        project.clearModificationMap();
        project.backupActiveFrameData();
    }

    // A library tile of the engine whose every pixel is `color`.
    static void addSolidTile(TProject& project, uint8_t color)
    {
        ITileLibrary& library = *engineOf(project).tileLibrary();
        auto tile = library.createEmptyTile();
        tile->colorFrame()->fill(color);
        tile->resetHashes();
        library.addTile(std::move(tile));
    }

    TFakeProjectManager manager;
    std::vector<std::unique_ptr<TProject>> projects;
    std::vector<QString> popups;
    std::vector<TTileMapEngineEventElementsSet> engineEvents;
    int32_t answer = mrYes;
    int32_t questions = 0;

private:
    QTemporaryDir FCache;
};
