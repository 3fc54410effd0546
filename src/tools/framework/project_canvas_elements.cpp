/*
 * Builds the stack of overlay elements drawn over a project's canvas and hooks that construction
 * into project creation. InstallCanvasElementFactory places a lambda in the global project part
 * factories; when the lambda is called with a project, CreateStandardCanvasElements fills a stack
 * and hands it over as the project's IProjectCanvasElements. CanvasElementStackOf goes the other
 * way and recovers the concrete stack from that interface. The shared state is the installed
 * factory set, which is read, changed in one member and written back.
 */
#include "tools/framework/project_canvas_elements.h"

#include <utility>

#include "canvas/canvas_element_stack.h"
#include "canvas/direction_line_canvas_overlay.h"
#include "canvas/focused_rectangle_canvas_overlay.h"
#include "canvas/grid_canvas_overlay.h"
#include "canvas/pixel_line_marker_overlays.h"
#include "canvas/pixel_selection_canvas_overlay.h"
#include "canvas/pixel_viewport_limit_canvas_overlay.h"
#include "canvas/ruler_cross_line_canvas_overlay.h"
#include "canvas/tile_index_canvas_overlay.h"
#include "model/project/project.h"
#include "model/project/project_parts.h"
#include "tools/framework/tool_interoperator_canvas_overlay.h"

// The project knows its elements only through an interface, so the concrete type is recovered by a
// dynamic cast. A project whose elements are of some other class therefore also gives null, and
// callers have to test the result.
TCanvasElementStack* CanvasElementStackOf(const TProject* project)
{
    return project != nullptr ? dynamic_cast<TCanvasElementStack*>(project->canvasElementStack()) : nullptr;
}

std::unique_ptr<TCanvasElementStack> CreateStandardCanvasElements(TProject& project)
{
    auto stack = std::make_unique<TCanvasElementStack>();
    // Takes ownership of the element and passes false to addElement, leaving the ordering to the
    // single sortElements call at the end.
    const auto add = [&stack](std::unique_ptr<TCanvasElement> element) { stack->addElement(std::move(element), false); };
    add(std::make_unique<TFocusedRectangleCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_FOCUSED_RECTANGLE"), 100,
                                                         project));
    add(std::make_unique<TMultiLineShapeCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_LIME_SHAPE"), 100));
    add(std::make_unique<TSelectionCrossCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_SELECTION_CROSSES"), 100));
    add(std::make_unique<TSinglePixelCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_SINGLE_PIXEL_POSITION"), 100));
    add(std::make_unique<TDirectionLineCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_DIRECTION_LINE"), 200));
    add(std::make_unique<TGridCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_GRID_DISPLAY"), 300, project));
    add(std::make_unique<TSymmetryAxisCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_SYMMETRY_AXIS"), 400, project));
    add(std::make_unique<TSymmetryAxisDefinitionCanvasOverlay>(
        QStringLiteral("CANVAS_ELEMENT_SYMMETRY_POSITION_SELECTION"), 401, project));
    // The order of these calls is not the z-order: 9010 is added before 9000, and the tile indices
    // with 600 come last. Only the sort below puts them in sequence.
    add(std::make_unique<TPixelSelectionCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_SELECTION_SHAPE"), 9010,
                                                       project));
    add(std::make_unique<TPixelViewportLimitCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_PIXEL_AREA_LIMIT"), 9000));
    add(std::make_unique<TToolInteroperatorCanvasOverlay>(TToolInteroperatorCanvasOverlay::ToolInteroperatorId,
                                                          TToolInteroperatorCanvasOverlay::ToolInteroperatorZOrder));
    // Built in a local variable rather than inside add, because it must be disabled while this
    // function still holds a pointer to it; after the move the variable is null.
    auto temporaryInteroperator = std::make_unique<TToolInteroperatorCanvasOverlay>(
        TToolInteroperatorCanvasOverlay::TemporaryToolInteroperatorId,
        TToolInteroperatorCanvasOverlay::TemporaryToolInteroperatorZOrder);
    // Enabled only while a temporary tool is set.
    temporaryInteroperator->setEnabled(false);
    add(std::move(temporaryInteroperator));
    add(std::make_unique<TTileIndexCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_TILE_INDICES"), 600, project));
    // Must follow the last add, since the elements were added without regard to their z-order.
    stack->sortElements();
    return stack;
}

void InstallCanvasElementFactory()
{
    // Works on a copy of the installed set, so the factories for the other project parts survive
    // the write-back below.
    TProjectPartFactories factories = ProjectPartFactories();
    // The return type is spelled out so that the stack is converted to the interface pointer. The
    // lambda captures nothing and so depends on no object's lifetime.
    factories.canvasElements = [](TProject& project) -> std::unique_ptr<IProjectCanvasElements> {
        return CreateStandardCanvasElements(project);
    };
    SetProjectPartFactories(std::move(factories));
}

void RemoveCanvasElementFactory()
{
    TProjectPartFactories factories = ProjectPartFactories();
    factories.canvasElements = nullptr;
    SetProjectPartFactories(std::move(factories));
}
