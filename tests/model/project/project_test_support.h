/*
 * Fixtures derived from ProjectTestBase call its SetUp first and its TearDown last, so the event
 * queue exists for as long as their projects do. A recorder hooks itself into that queue when it
 * is built and unhooks when destroyed, so it has to live inside a test body. The fake engine
 * reaches a project through the engine factory and keeps what it was told in public fields for the
 * test to read.
 */
#pragma once

// A bus and the English texts for the project tests, and a recorder of the
// project events they send.

#include <gtest/gtest.h>

#include <vector>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "base/rectangle.h"
#include "model/image/snap_grid.h"
#include "model/project/i_tile_map_engine.h"
#include "model/project/project_events.h"

// Hears project events from every project on the queue, not from one chosen project. The handler
// captures this, so a recorder must not be copied or moved.
class TProjectEventRecorder
{
public:
    TProjectEventRecorder()
    {
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // The static_cast in the process callback relies on this filter letting nothing but
        // project events through.
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TProjectEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            // Only the set of elements is stored, so nothing refers to the event once it has been
            // handled.
            FEvents.push_back(static_cast<TProjectEvent&>(event).elements());
        };
        FHandler = AppEventQueue()->addHandler(std::move(handler));
    }
    ~TProjectEventRecorder() { AppEventQueue()->removeHandler(FHandler); }

    // Counts events, not elements: an event that carries two elements counts once for each of
    // them, so the counts may add up to more than total().
    int32_t count(TProjectEventElements element) const
    {
        int32_t result = 0;
        for (const TProjectEventElementsSet& elements : FEvents)
            result += elements.contains(element) ? 1 : 0;
        return result;
    }
    int32_t total() const { return static_cast<int32_t>(FEvents.size()); }
    void clear() { FEvents.clear(); }

private:
    TAppEventHandler* FHandler = nullptr;
    std::vector<TProjectEventElementsSet> FEvents;
};

class ProjectTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
    }
    void TearDown() override
    {
        TearDownTextResources();
        TearDownAppEventQueue();
    }
};

// A tile engine that records the calls and fails its insertions on demand.
class FakeTileEngine : public ITileMapEngine
{
public:
    // Accepts any size and remembers only that of the tiles, which the grid repeats for snapping.
    bool initialize(int32_t, int32_t, int32_t tw, int32_t th, bool) override
    {
        tileW = tw;
        tileH = th;
        grid.setWidth(tw);
        grid.setHeight(th);
        return true;
    }
    int32_t tileWidth() const override { return tileW; }
    int32_t tileHeight() const override { return tileH; }
    const TGrid* tileGrid() const override { return &grid; }
    void setMapSize(int32_t, int32_t) override {}
    void setMapCount(int32_t, const QString&) override {}
    // The flag is read on each call, so a test can set up its tiles first and make the engine fail
    // later.
    bool insertMaps(int32_t, int32_t, bool) override { return !failInsert; }
    void deleteMaps(int32_t, int32_t) override {}
    void cropMaps(const TRectangle& tileArea) override { croppedTiles = tileArea; }
    void rotateMaps(TRotationMode) override {}
    void flipMaps(TFlipMode) override {}
    void alphaStateChanged(bool) override {}
    void forwardWindowLayoutName(const QString&) override {}
    void prepareBackupMap() override {}
    void backupMapArea(const TProjectLayer&, int32_t, const TRectangle&) override {}
    void restoreMapCells(const TProjectLayer&, int32_t, int32_t c1, int32_t r1, int32_t c2, int32_t r2) override
    {
        // The cell corners are inclusive, so columns 0 to 1 become a rectangle two cells wide.
        // Only the last call is kept.
        restoredCells = TRectangle::fromDots(c1, r1, c2, r2);
    }

    int32_t tileW = 0;
    int32_t tileH = 0;
    TGrid grid;
    bool failInsert = false;
    TRectangle croppedTiles;
    TRectangle restoredCells;
};
