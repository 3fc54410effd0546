#pragma once

// The four-point transformation tools of the brush (free, rotate, skew) and
// of the floating selection (free, rotate, scale, skew). They differ only in
// their source, the handles they offer and their id.

#include "tools/framework/four_point_pixel_transformation_tool.h"

// The brush tools work on the visible active layer with frames; the
// floating-selection tools on whatever the selection was lifted from.
class TFourPointPixelTransformationLeafTool : public TAbstractFourPointPixelTransformationTool
{
public:
    TFourPointPixelTransformationLeafTool(TDrawingFramework& drawingFramework, TToolIdentifier id,
                                          TSourceType sourceType, TFourPointTransformationHandler::TMode mode);

    TToolIdentifier getId() const override { return FId; }

private:
    TToolIdentifier FId;
};

class TFreeFourPointBrushTransformationTool : public TFourPointPixelTransformationLeafTool
{
public:
    explicit TFreeFourPointBrushTransformationTool(TDrawingFramework& drawingFramework);
};

class TBrushRotationTool : public TFourPointPixelTransformationLeafTool
{
public:
    explicit TBrushRotationTool(TDrawingFramework& drawingFramework);
};

class TBrushSkewTool : public TFourPointPixelTransformationLeafTool
{
public:
    explicit TBrushSkewTool(TDrawingFramework& drawingFramework);
};

class TFreeFourPointFloatingSelectionTransformationTool : public TFourPointPixelTransformationLeafTool
{
public:
    explicit TFreeFourPointFloatingSelectionTransformationTool(TDrawingFramework& drawingFramework);
};

class TPixelRotationTool : public TFourPointPixelTransformationLeafTool
{
public:
    explicit TPixelRotationTool(TDrawingFramework& drawingFramework);
};

class TPixelScaleTool : public TFourPointPixelTransformationLeafTool
{
public:
    explicit TPixelScaleTool(TDrawingFramework& drawingFramework);
};

class TPixelSkewTool : public TFourPointPixelTransformationLeafTool
{
public:
    explicit TPixelSkewTool(TDrawingFramework& drawingFramework);
};
