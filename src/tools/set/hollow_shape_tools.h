#pragma once

// The oval and rectangle outline tools: a drag sizes the shape (Shift square
// or circle, Ctrl centred on the start), the release draws it with the
// current brush; with the line settings' extended edit mode, handles resize
// and rotate it until the finish shortcut.

#include <QString>

#include <cstdint>

#include "tools/framework/brush_shapes.h"
#include "tools/framework/hollow_brush_shape_tool.h"

// What the two tools share: they differ in the shape, hint, cursor and flags.
template <class TShape>
class THollowRotatedShapeTool : public THollowBoundingRectangleShapeTool
{
public:
    int32_t getCursor() const override;
    QString getHint() const override;
    void applyShapeDimensions() override;
    bool isExtendedEditModeEnabled() const override;

protected:
    THollowRotatedShapeTool(TDrawingFramework& drawingFramework, const QString& usageHintKey, int32_t idleCursor);

private:
    TShape FRotatedShape;
    QString FUsageHintKey;
    int32_t FIdleCursor;
};

extern template class THollowRotatedShapeTool<TBrushOval>;
extern template class THollowRotatedShapeTool<TBrushRectangle>;

class TOvalTool : public THollowRotatedShapeTool<TBrushOval>
{
public:
    static constexpr int32_t OvalCursor = 6;

    explicit TOvalTool(TDrawingFramework& drawingFramework);

    TToolIdentifier getId() const override { return tlOval; }
};

class TRectangleTool : public THollowRotatedShapeTool<TBrushRectangle>
{
public:
    static constexpr int32_t RectangleCursor = 4;

    explicit TRectangleTool(TDrawingFramework& drawingFramework);

    TToolIdentifier getId() const override { return tlRectangle; }
};
