/*
 * Sets up the oval and rectangle outline tools through one template, which gives the bounding
 * rectangle base class a rotatable shape to work with. The base reaches that shape through
 * FBrushShape, and applyShapeDimensions passes on the current width, height, centre and rotation
 * target. Cursor and hint are asked from the base first, and the tool's own values fill in when it
 * has none.
 */
#include "tools/set/hollow_shape_tools.h"

#include "core/text_table.h"
#include "tools/framework/tool_settings.h"

template <class TShape>
THollowRotatedShapeTool<TShape>::THollowRotatedShapeTool(TDrawingFramework& drawingFramework,
                                                         const QString& usageHintKey, int32_t idleCursor)
    : THollowBoundingRectangleShapeTool(drawingFramework), FUsageHintKey(usageHintKey), FIdleCursor(idleCursor)
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsSmartCopy = false;
    // The pointer aims at a member of this same object, so the shape lives exactly as long as the
    // tool.
    FBrushShape = &FRotatedShape;
}

template <class TShape>
int32_t THollowRotatedShapeTool<TShape>::getCursor() const
{
    const int32_t cursor = THollowBoundingRectangleShapeTool::getCursor();
    return cursor == crDefault ? FIdleCursor : cursor;
}

template <class TShape>
QString THollowRotatedShapeTool<TShape>::getHint() const
{
    const QString hint = THollowBoundingRectangleShapeTool::getHint();
    return hint.isEmpty() ? GetText(FUsageHintKey) : hint;
}

template <class TShape>
void THollowRotatedShapeTool<TShape>::applyShapeDimensions()
{
    FRotatedShape.setDimensions(getShapeWidth(), getShapeHeight(), getShapeCenter(), getRotationTarget());
}

template <class TShape>
bool THollowRotatedShapeTool<TShape>::isExtendedEditModeEnabled() const
{
    return ToolSettings().lines.extendedEditMode;
}

// The template's members are defined in this source file, so each shape used elsewhere needs an
// instantiation here to match its extern declaration in the header.
template class THollowRotatedShapeTool<TBrushOval>;
template class THollowRotatedShapeTool<TBrushRectangle>;

TOvalTool::TOvalTool(TDrawingFramework& drawingFramework)
    : THollowRotatedShapeTool(drawingFramework, QStringLiteral("STRING_CONST.tool.oval.usage.hint"), OvalCursor)
{
    FSupportsDoubleClick = false;
    FShowBrushSymmentry = true;
    FRewindAnimBrushAfterUse = true;
    FSupportsAlpha = true;
    FSupportsPressure = false;
}

TRectangleTool::TRectangleTool(TDrawingFramework& drawingFramework)
    : THollowRotatedShapeTool(drawingFramework, QStringLiteral("STRING_CONST.tool.rectangle.usage.hint"),
                              RectangleCursor)
{
    FSupportsAlpha = false;
}
