#pragma once

// Brush shapes: an outline (oval or rectangle, possibly turned) whose dots
// are stamped one by one with the current brush through a paint-mode draw
// handler. The owner hands over project, framework, handler, brush and the
// dotting before prepare and draw; copies from createSymmetricShapes get the
// same before they are drawn.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/line_settings.h"

class TBitmapBrush;
class TDotRecorder;
class TDrawingFramework;
class TGradient;
class TPaintModeDrawHandler;
class TPrimitiveShapeCalculator;
class TProject;
class TStampedDots;
class TSymmetry;

class TBrushShape;
using TBrushShapeList = std::vector<std::unique_ptr<TBrushShape>>;

class TBrushShape
{
public:
    TBrushShape();
    virtual ~TBrushShape();
    TBrushShape(const TBrushShape&) = delete;
    TBrushShape& operator=(const TBrushShape&) = delete;

    virtual void reset();
    virtual void prepare() = 0;
    // One new shape per symmetry point; entry 0 is this shape's own place.
    virtual TBrushShapeList createSymmetricShapes(const TSymmetry& symmetry) const = 0;

    // Stamps the outline; the union of the stamped areas.
    TRectangle draw();
    // The empty point outside 0 .. dotCount() - 1.
    TPoint getDot(int32_t index) const;
    int32_t dotCount() const { return FDotCount; }
    // Replaces the dots by the first count dots, each moved by offset.
    void setDots(const TPointArray& dots, int32_t count, const TPoint& offset);

    TDottingSettings dottingSettings;
    bool animPainting = false;
    TProject* project = nullptr;                             // not owned
    TDrawingFramework* drawingFramework = nullptr;           // not owned
    TPaintModeDrawHandler* paintModeDrawHandler = nullptr;   // not owned
    TBitmapBrush* brush = nullptr;                           // not owned

    // The project area of the outline, set by prepare.
    const TRectangle& boundingRectangle() const { return FBoundingRectangle; }

protected:
    void clearDots();
    // Dots of a calculator moved to the top-left of the bounding rectangle.
    void takeDotsFrom(const TPrimitiveShapeCalculator& calculator);

    TRectangle FBoundingRectangle;

private:
    TRectangle paintDot(TPoint dot, int32_t dotIndex, int32_t dotCount);

    // One of the two records the positions stamped during draw.
    std::unique_ptr<TDotRecorder> FDotRecorder;
    std::unique_ptr<TStampedDots> FStampedDots;
    TGradient* FGradient = nullptr;
    TPointArray FDots;
    int32_t FDotCount = 0;
};

// A shape of width x height about a rotation centre, turned towards a
// rotation target; quarter turns draw the axis-aligned outline.
class TTwoDimensionBrushShape : public TBrushShape
{
public:
    void reset() override;
    void prepare() override;

    // Nothing happens when all four are unchanged; the dots change at the next prepare.
    void setDimensions(int32_t width, int32_t height, const TFloatPoint& rotationCenter,
                       const TFloatPoint& rotationTarget);
    // Target apart from centre and the angle on 90 or 270 degrees.
    bool isQuarterTurned() const;
    // Half a pixel on each axis where the brush is even in size.
    TFloatPoint getBrushAlignmentOffset() const;

    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    float angle() const { return FAngle; }
    const TFloatPoint& rotationCenter() const { return FRotationCenter; }
    const TFloatPoint& rotationTarget() const { return FRotationTarget; }

protected:
    virtual void prepareRotated() = 0;
    virtual void prepareAxisAligned() = 0;
    // The box of a w x h outline centred on the rotation centre, at the brush alignment.
    TRectangle centredBox(double w, double h, int32_t contentWidth, int32_t contentHeight) const;
    // Width and height, exchanged when quarter turned.
    void axisAlignedSize(int32_t& w, int32_t& h) const;

    template <class TShape>
    TBrushShapeList symmetricCopies(const TSymmetry& symmetry) const;

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TFloatPoint FRotationCenter = TFloatPoint::asEmpty();
    TFloatPoint FRotationTarget = TFloatPoint::asEmpty();
    float FAngle = 0;
};

class TBrushOval : public TTwoDimensionBrushShape
{
public:
    TBrushShapeList createSymmetricShapes(const TSymmetry& symmetry) const override;

protected:
    void prepareRotated() override;
    void prepareAxisAligned() override;
};

class TBrushRectangle : public TTwoDimensionBrushShape
{
public:
    TBrushShapeList createSymmetricShapes(const TSymmetry& symmetry) const override;

protected:
    void prepareRotated() override;
    void prepareAxisAligned() override;
};
