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

class TFilledOvalTool : public TFilledBoundingRectangleShapeTool
{
public:
    static constexpr int32_t OvalCursor = 11;

    explicit TFilledOvalTool(TDrawingFramework& drawingFramework);
    ~TFilledOvalTool() override;

    TToolIdentifier getId() const override { return tlFilledOval; }
    QString getHint() const override;
    int32_t getCursor() const override;
    void applyShapeDimensions() override;
    bool isExtendedEditModeEnabled() const override;

    TFilledRotatedOval& oval() const { return *FFilledRotatedOval; }

private:
    std::unique_ptr<TFilledRotatedOval> FFilledRotatedOval;
};

class TFilledRectangleTool : public TFilledBoundingRectangleShapeTool
{
public:
    static constexpr int32_t RectangleCursor = 10;

    explicit TFilledRectangleTool(TDrawingFramework& drawingFramework);
    ~TFilledRectangleTool() override;

    TToolIdentifier getId() const override { return tlFilledRectangle; }
    QString getHint() const override;
    int32_t getCursor() const override;
    void applyShapeDimensions() override;
    bool isExtendedEditModeEnabled() const override;

    TFilledRotatedRectangle& rectangle() const { return *FFilledRotatedRectangle; }

private:
    std::unique_ptr<TFilledRotatedRectangle> FFilledRotatedRectangle;
};
