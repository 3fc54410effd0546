#pragma once

// The areas the canvas elements of one project want redrawn until the next
// update pass, per canvas view. The empty identifier holds areas that concern
// every view.

#include <QString>

#include <map>

#include "base/rectangle.h"
#include "base/rectangle_list.h"

class TCanvasUpdateAreaRecorder
{
public:
    void clear();

    // The list of every view, or null when nothing was recorded for it.
    const TRectangleList* get() const;
    // The list of the view with this identifier, or null.
    const TRectangleList* get(const QString& canvasId) const;

    void add(const TRectangle& area);
    void add(const TRectangleList& areas);
    void add(const QString& canvasId, const TRectangle& area);

private:
    TRectangleList& getOrCreate(const QString& canvasId);

    std::map<QString, TRectangleList> FCanvasAreasMap;
};
