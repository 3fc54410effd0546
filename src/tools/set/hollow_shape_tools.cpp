#include "tools/set/hollow_shape_tools.h"

#include "core/text_table.h"
#include "tools/framework/tool_settings.h"

TOvalTool::TOvalTool(TDrawingFramework& drawingFramework) : THollowBoundingRectangleShapeTool(drawingFramework)
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsDoubleClick = false;
    FShowBrushSymmentry = true;
    FRewindAnimBrushAfterUse = true;
    FSupportsAlpha = true;
    FSupportsPressure = false;
    FSupportsSmartCopy = false;
    FBrushShape = &FRotatedOval;
}

int32_t TOvalTool::getCursor() const
{
    const int32_t cursor = THollowBoundingRectangleShapeTool::getCursor();
    return cursor == crDefault ? OvalCursor : cursor;
}

QString TOvalTool::getHint() const
{
    const QString hint = THollowBoundingRectangleShapeTool::getHint();
    return hint.isEmpty() ? GetText(QStringLiteral("STRING_CONST.tool.oval.usage.hint")) : hint;
}

void TOvalTool::applyShapeDimensions()
{
    FRotatedOval.setDimensions(getShapeWidth(), getShapeHeight(), getShapeCenter(), getRotationTarget());
}

bool TOvalTool::isExtendedEditModeEnabled() const
{
    return ToolSettings().lines.extendedEditMode;
}

TRectangleTool::TRectangleTool(TDrawingFramework& drawingFramework)
    : THollowBoundingRectangleShapeTool(drawingFramework)
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsAlpha = false;
    FSupportsSmartCopy = false;
    FBrushShape = &FRotatedRectangle;
}

int32_t TRectangleTool::getCursor() const
{
    const int32_t cursor = THollowBoundingRectangleShapeTool::getCursor();
    return cursor == crDefault ? RectangleCursor : cursor;
}

QString TRectangleTool::getHint() const
{
    const QString hint = THollowBoundingRectangleShapeTool::getHint();
    return hint.isEmpty() ? GetText(QStringLiteral("STRING_CONST.tool.rectangle.usage.hint")) : hint;
}

void TRectangleTool::applyShapeDimensions()
{
    FRotatedRectangle.setDimensions(getShapeWidth(), getShapeHeight(), getShapeCenter(), getRotationTarget());
}

bool TRectangleTool::isExtendedEditModeEnabled() const
{
    return ToolSettings().lines.extendedEditMode;
}
