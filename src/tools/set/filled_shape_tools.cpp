#include "tools/set/filled_shape_tools.h"

#include "core/text_table.h"
#include "tools/framework/filled_two_dimension_shape.h"
#include "tools/framework/tool_settings.h"

// --- TFilledOvalTool -----------------------------------------------------------------------

TFilledOvalTool::TFilledOvalTool(TDrawingFramework& drawingFramework)
    : TFilledBoundingRectangleShapeTool(drawingFramework, fsmNormal),
      FFilledRotatedOval(std::make_unique<TFilledRotatedOval>())
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsAlpha = true;
    FFilledRotatedOval->setFillHandler(FFillHandler.get());
    FFilledShape = FFilledRotatedOval.get();
    reset();
}

TFilledOvalTool::~TFilledOvalTool() = default;

QString TFilledOvalTool::getHint() const
{
    const QString hint = TFilledBoundingRectangleShapeTool::getHint();
    return hint.isEmpty() ? GetText(QStringLiteral("STRING_CONST.tool.filledOval.usage.hint")) : hint;
}

int32_t TFilledOvalTool::getCursor() const
{
    const int32_t cursor = TFilledBoundingRectangleShapeTool::getCursor();
    return cursor == crDefault ? OvalCursor : cursor;
}

void TFilledOvalTool::applyShapeDimensions()
{
    FFilledRotatedOval->setDimensions(shapeWidth(), shapeHeight(), rotationCenter(), rotationTarget());
}

bool TFilledOvalTool::isExtendedEditModeEnabled() const
{
    return ToolSettings().filledShape.extendedEditMode;
}

// --- TFilledRectangleTool --------------------------------------------------------------------

TFilledRectangleTool::TFilledRectangleTool(TDrawingFramework& drawingFramework)
    : TFilledBoundingRectangleShapeTool(drawingFramework, fsmNormal),
      FFilledRotatedRectangle(std::make_unique<TFilledRotatedRectangle>())
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsAlpha = true;
    FFilledRotatedRectangle->setFillHandler(FFillHandler.get());
    FFilledShape = FFilledRotatedRectangle.get();
    reset();
}

TFilledRectangleTool::~TFilledRectangleTool() = default;

QString TFilledRectangleTool::getHint() const
{
    const QString hint = TFilledBoundingRectangleShapeTool::getHint();
    return hint.isEmpty() ? GetText(QStringLiteral("STRING_CONST.tool.filledRectangle.usage.hint")) : hint;
}

int32_t TFilledRectangleTool::getCursor() const
{
    const int32_t cursor = TFilledBoundingRectangleShapeTool::getCursor();
    return cursor == crDefault ? RectangleCursor : cursor;
}

void TFilledRectangleTool::applyShapeDimensions()
{
    FFilledRotatedRectangle->setDimensions(shapeWidth(), shapeHeight(), rotationCenter(), rotationTarget());
}

bool TFilledRectangleTool::isExtendedEditModeEnabled() const
{
    return ToolSettings().filledShape.extendedEditMode;
}
