#pragma once

#include "base/rectangle.h"
#include "ui/common/base_form.h"

#include <QPoint>
#include <QSize>
#include <Qt>

#include <vector>

// Window geometry of the frameless tool windows, free of any widget.

// How close to an edge, in pixels, a point still counts as on it.
inline constexpr int32_t ToolWindowEdgeReach = 6;

// The edges a point (relative to the window's top-left corner) is near
// enough to size the window by; none when it is inside. In a window narrower
// than 13 pixels a point can be near both sides: the corners that test the
// right side come first, a plain side prefers the left.
Qt::Edges ToolWindowEdgesAt(QPoint pointInWindow, QSize windowSize);

// The same edges as the sides of the snapping geometry.
TBaseForm::TFormSides FormSidesOfEdges(Qt::Edges edges);

// The window area after the pointer moved by delta from where a drag began:
// no edges moves the whole area, otherwise only the given edges follow and
// the size stays at least minimumSize, the opposite edges keeping their place.
TRectangle DraggedWindowArea(const TRectangle& start, Qt::Edges edges, QPoint delta, QSize minimumSize);

// An area sized by its edges kept at least minimumSize; a dragged left or top
// edge gives way so the opposite edge stays.
TRectangle KeepMinimumSize(const TRectangle& area, Qt::Edges edges, QSize minimumSize);

// The top of a window that grows from `before` to `height` (left and width
// kept), inside the rows of the available area: where it covers none of the
// other windows when there is such a place, else where it covers the least of
// them; among equal places the one nearest to keeping its foot (growing
// upwards, as at the foot of a column).
int32_t GrownWindowTop(const TRectangle& before, int32_t height, const TRectangle& area,
                       const std::vector<TRectangle>& others);
