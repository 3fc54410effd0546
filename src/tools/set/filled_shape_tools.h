#pragma once

// The filled oval and filled rectangle tools: a drag sizes the shape (Shift
// square, Ctrl centred) and the release fills it with the current paint or
// fill mode; in the extended edit mode the release brings up handles that
// resize and turn the shape until the finish key fills it.

#include <QString>

#include <cstdint>
#include <memory>

#include "tools/framework/filled_bounding_rectangle_shape_tool.h"

class TFilledRotatedOval;
class TFilledRotatedRectangle;

// What the two tools share: they differ only in the shape, hint and cursor.
template <class TShape>
class TFilledRotatedShapeTool : public TFilledBoundingRectangleShapeTool
{
public:
    ~TFilledRotatedShapeTool() override;

    QString getHint() const override;
    int32_t getCursor() const override;
    void applyShapeDimensions() override;
    bool isExtendedEditModeEnabled() const override;

protected:
    TFilledRotatedShapeTool(TDrawingFramework& drawingFramework, const QString& usageHintKey, int32_t idleCursor);

    TShape& shape() const { return *FShape; }

private:
    std::unique_ptr<TShape> FShape;
    QString FUsageHintKey;
    int32_t FIdleCursor;
};

extern template class TFilledRotatedShapeTool<TFilledRotatedOval>;
extern template class TFilledRotatedShapeTool<TFilledRotatedRectangle>;

class TFilledOvalTool : public TFilledRotatedShapeTool<TFilledRotatedOval>
{
public:
    static constexpr int32_t OvalCursor = 11;

    explicit TFilledOvalTool(TDrawingFramework& drawingFramework);

    TToolIdentifier getId() const override { return tlFilledOval; }

    TFilledRotatedOval& oval() const { return shape(); }
};

class TFilledRectangleTool : public TFilledRotatedShapeTool<TFilledRotatedRectangle>
{
public:
    static constexpr int32_t RectangleCursor = 10;

    explicit TFilledRectangleTool(TDrawingFramework& drawingFramework);

    TToolIdentifier getId() const override { return tlFilledRectangle; }

    TFilledRotatedRectangle& rectangle() const { return shape(); }
};
