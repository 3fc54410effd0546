#pragma once

// The oval and rectangle outline tools: a drag sizes the shape (Shift square
// or circle, Ctrl centred on the start), the release draws it with the
// current brush; with the line settings' extended edit mode, handles resize
// and rotate it until the finish shortcut.

#include <QString>

#include <cstdint>

#include "tools/framework/brush_shapes.h"
#include "tools/framework/hollow_brush_shape_tool.h"

class TOvalTool : public THollowBoundingRectangleShapeTool
{
public:
    static constexpr int32_t OvalCursor = 6;

    explicit TOvalTool(TDrawingFramework& drawingFramework);

    TToolIdentifier getId() const override { return tlOval; }
    int32_t getCursor() const override;
    QString getHint() const override;
    void applyShapeDimensions() override;
    bool isExtendedEditModeEnabled() const override;

private:
    TBrushOval FRotatedOval;
};

class TRectangleTool : public THollowBoundingRectangleShapeTool
{
public:
    static constexpr int32_t RectangleCursor = 4;

    explicit TRectangleTool(TDrawingFramework& drawingFramework);

    TToolIdentifier getId() const override { return tlRectangle; }
    int32_t getCursor() const override;
    QString getHint() const override;
    void applyShapeDimensions() override;
    bool isExtendedEditModeEnabled() const override;

private:
    TBrushRectangle FRotatedRectangle;
};
