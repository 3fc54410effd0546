/*
 * Collects redraw areas per canvas identifier in one map. Adding creates a missing list, while
 * reading only looks it up, so null tells the caller that nothing was recorded.
 */
#include "canvas/canvas_update_area_recorder.h"

void TCanvasUpdateAreaRecorder::clear()
{
    FCanvasAreasMap.clear();
}

const TRectangleList* TCanvasUpdateAreaRecorder::get() const
{
    return get(QString());
}

const TRectangleList* TCanvasUpdateAreaRecorder::get(const QString& canvasId) const
{
    const auto found = FCanvasAreasMap.find(canvasId);
    return found == FCanvasAreasMap.end() ? nullptr : &found->second;
}

void TCanvasUpdateAreaRecorder::add(const TRectangle& area)
{
    getOrCreate(QString()).add(area);
}

void TCanvasUpdateAreaRecorder::add(const TRectangleList& areas)
{
    getOrCreate(QString()).append(areas);
}

void TCanvasUpdateAreaRecorder::add(const QString& canvasId, const TRectangle& area)
{
    getOrCreate(canvasId).add(area);
}

TRectangleList& TCanvasUpdateAreaRecorder::getOrCreate(const QString& canvasId)
{
    // operator[] inserts an empty list for a new identifier, which is why the get methods use find
    // instead.
    return FCanvasAreasMap[canvasId];
}
