#pragma once

// Small helpers the utility tools share (pipette, view, definition,
// pick-layer and tile-selection tools): synchronous bus events, floored
// positions, the project's overlays by identifier and the cancel and finish keys.

#include <QString>

#include <cmath>
#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "canvas/canvas_element_stack.h"
#include "core/app_event_queue.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/operation_keys.h"
#include "tools/framework/project_canvas_elements.h"

class TProject;

namespace UtilityTools {

inline const QString SinglePixelPositionId = QStringLiteral("CANVAS_ELEMENT_SINGLE_PIXEL_POSITION");
inline const QString SelectionCrossesId = QStringLiteral("CANVAS_ELEMENT_SELECTION_CROSSES");
inline const QString SymmetryPositionSelectionId = QStringLiteral("CANVAS_ELEMENT_SYMMETRY_POSITION_SELECTION");

// Through the bus at once; nothing without a bus.
inline void SendNow(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// No position (NaN) and far-off ones land outside every project instead of
// overflowing the cast.
inline int32_t FlooredCoordinate(double value)
{
    if (!(value >= static_cast<double>(INT32_MIN) && value < static_cast<double>(INT32_MAX)))
        return value > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(std::floor(value));
}

inline TPoint Floored(const TFloatPoint& position)
{
    return TPoint{FlooredCoordinate(position.Fx), FlooredCoordinate(position.Fy)};
}

// Both set and on the same pixel.
inline bool SamePixel(const TFloatPoint& a, const TFloatPoint& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const TPoint pa = Floored(a);
    const TPoint pb = Floored(b);
    return pa.x == pb.x && pa.y == pb.y;
}

// The whole pixels between the pixel under `from` and the pixel under `to`:
// what a dragged object moves by so that the pixel grabbed stays under the
// cursor. It changes only where the cursor enters another pixel, so moves
// within one pixel may be skipped without losing any part of the drag.
inline TPoint PixelsMoved(const TFloatPoint& from, const TFloatPoint& to)
{
    const TPoint start = Floored(from);
    const TPoint end = Floored(to);
    return TPoint{end.x - start.x, end.y - start.y};
}

// The project's canvas element of that identifier and type; null when absent.
template <typename T>
T* FindOverlay(const TProject* project, const QString& id)
{
    TCanvasElementStack* stack = CanvasElementStackOf(project);
    return stack != nullptr ? stack->findElementAs<T>(id) : nullptr;
}

// The framework's: the utility tools call it from inside this namespace.
using ::ProcessCancelOrFinishKey;

} // namespace UtilityTools
