/*
 * Joins a rotated shape to the base tool that handles the drag. The template constructor creates
 * the shape, gives it the fill handler and hands the base a plain pointer to it;
 * applyShapeDimensions() then passes the dragged size and rotation on to the shape.
 */
#include "tools/set/filled_shape_tools.h"

#include "core/text_table.h"
#include "tools/framework/filled_two_dimension_shape.h"
#include "tools/framework/tool_settings.h"

template <class TShape>
TFilledRotatedShapeTool<TShape>::TFilledRotatedShapeTool(TDrawingFramework& drawingFramework,
                                                         const QString& usageHintKey, int32_t idleCursor)
    : TFilledBoundingRectangleShapeTool(drawingFramework, fsmNormal), FShape(std::make_unique<TShape>()),
      FUsageHintKey(usageHintKey), FIdleCursor(idleCursor)
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsAlpha = true;
    // The handler belongs to the base class, so it exists before the shape. The tool keeps
    // ownership of the shape.
    FShape->setFillHandler(FFillHandler.get());
    FFilledShape = FShape.get();
}

template <class TShape>
TFilledRotatedShapeTool<TShape>::~TFilledRotatedShapeTool() = default;

// A hint from the base class goes before the tool's own usage hint.
template <class TShape>
QString TFilledRotatedShapeTool<TShape>::getHint() const
{
    const QString hint = TFilledBoundingRectangleShapeTool::getHint();
    return hint.isEmpty() ? GetText(FUsageHintKey) : hint;
}

template <class TShape>
int32_t TFilledRotatedShapeTool<TShape>::getCursor() const
{
    const int32_t cursor = TFilledBoundingRectangleShapeTool::getCursor();
    return cursor == crDefault ? FIdleCursor : cursor;
}

template <class TShape>
void TFilledRotatedShapeTool<TShape>::applyShapeDimensions()
{
    FShape->setDimensions(shapeWidth(), shapeHeight(), rotationCenter(), rotationTarget());
}

template <class TShape>
bool TFilledRotatedShapeTool<TShape>::isExtendedEditModeEnabled() const
{
    return ToolSettings().filledShape.extendedEditMode;
}

// The template's members are defined in this source file, so a further shape needs its own
// instantiation here.
template class TFilledRotatedShapeTool<TFilledRotatedOval>;
template class TFilledRotatedShapeTool<TFilledRotatedRectangle>;

TFilledOvalTool::TFilledOvalTool(TDrawingFramework& drawingFramework)
    : TFilledRotatedShapeTool(drawingFramework, QStringLiteral("STRING_CONST.tool.filledOval.usage.hint"), OvalCursor)
{
    // Runs after the template constructor has connected the shape.
    reset();
}

TFilledRectangleTool::TFilledRectangleTool(TDrawingFramework& drawingFramework)
    : TFilledRotatedShapeTool(drawingFramework, QStringLiteral("STRING_CONST.tool.filledRectangle.usage.hint"),
                              RectangleCursor)
{
    reset();
}
