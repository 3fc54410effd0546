/*
 * Builds the outline of an oval or a rectangle as a list of dots and stamps the brush along it.
 * setDimensions() takes the size, the centre and the rotation target; prepare() then picks the
 * axis-aligned or the rotated calculator, places FBoundingRectangle and copies the dots in; draw()
 * stamps them. The order matters, as setDimensions() leaves the old dots in place until prepare()
 * runs again. While draw() runs, one of two recorders keeps a position from being stamped twice.
 */
#include "tools/framework/brush_shapes.h"

#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "model/image/oval_calculator.h"
#include "model/image/rotated_shape_calculators.h"
#include "model/image/snap_grid.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/dot_recorder.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/paint_mode_draw_handler.h"

namespace {

int32_t Round(double value)
{
    return static_cast<int32_t>(RoundHalfAwayFromZero(value));
}

// The angle comes from a float widened to double, so it is compared with a tolerance and not for
// equality.
bool IsNearAngle(double angle, double target)
{
    return std::abs(angle - target) <= 1e-6;
}

} // namespace

// One flag per pixel of the dots' bounding box: cheaper than the general
// dot recorder for the unsnapped dots of an outline, which repeat a position
// only where the outline doubles back.
class TStampedDots
{
public:
    // Boxes beyond this many pixels go to the general recorder.
    static constexpr int64_t MaxPixels = int64_t(1) << 26;

    // Finds the box in one pass and sizes the flags to it. No dots give an empty box without
    // flags, which still counts as usable.
    TStampedDots(const TPointArray& dots, int32_t count)
    {
        if (count > 0) {
            int32_t left = dots[0].x;
            int32_t top = dots[0].y;
            int32_t right = left;
            int32_t bottom = top;
            for (int32_t i = 1; i < count; ++i) {
                const TPoint dot = dots[static_cast<size_t>(i)];
                left = std::min(left, dot.x);
                right = std::max(right, dot.x);
                top = std::min(top, dot.y);
                bottom = std::max(bottom, dot.y);
            }
            // Both edge dots belong to the box: x from 3 to 7 gives a width of 5.
            FArea = TRectangle::fromValues(left, top, right - left + 1, bottom - top + 1);
        }
        // Multiplied in 64 bits, since the product of two large 32-bit sides could overflow.
        const int64_t pixels = FArea.isEmpty() ? 0 : int64_t(FArea.width) * FArea.height;
        FUsable = pixels <= MaxPixels;
        if (FUsable)
            FStamped.assign(static_cast<size_t>(pixels), false);
    }
    bool usable() const { return FUsable; }
    // True the first time a position is recorded.
    bool record(const TPoint& dot)
    {
        // A dot outside the box has no flag, so it is reported as new each time and the index
        // below stays in range.
        if (dot.x < FArea.left || dot.y < FArea.top || dot.x >= FArea.left + FArea.width ||
            dot.y >= FArea.top + FArea.height)
            return true;
        // Flags are stored row by row: in a box at (10, 5) that is 4 wide, dot (12, 6) has index 1
        // * 4 + 2 = 6.
        const size_t index = static_cast<size_t>(int64_t(dot.y - FArea.top) * FArea.width + (dot.x - FArea.left));
        if (FStamped[index])
            return false;
        FStamped[index] = true;
        return true;
    }

private:
    TRectangle FArea = TRectangle::emptyRectangle();
    std::vector<bool> FStamped;
    bool FUsable = false;
};

// --- Brush shape -------------------------------------------------------------------------------

TBrushShape::TBrushShape() = default;

TBrushShape::~TBrushShape() = default;

void TBrushShape::reset()
{
    clearDots();
}

// The count must go to 0 along with the list, because getDot() and draw() use it as their bound.
void TBrushShape::clearDots()
{
    FDots.clear();
    FDotCount = 0;
}

TPoint TBrushShape::getDot(int32_t index) const
{
    if (index < 0 || index >= FDotCount)
        return UndefinedPoint;
    return FDots[static_cast<size_t>(index)];
}

void TBrushShape::setDots(const TPointArray& dots, int32_t count, const TPoint& offset)
{
    FDots.clear();
    // A negative count becomes 0 and one above the array's size is cut down, so the loop does not
    // read past the end.
    count = std::max(0, std::min(count, static_cast<int32_t>(dots.size())));
    FDots.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const TPoint dot = dots[static_cast<size_t>(i)];
        FDots.push_back(TPoint{dot.x + offset.x, dot.y + offset.y});
    }
    FDotCount = count;
}

// The calculator's dots are relative to the shape, so FBoundingRectangle must already stand in its
// final place: its top left corner is added to each dot.
void TBrushShape::takeDotsFrom(const TPrimitiveShapeCalculator& calculator)
{
    const TPoint offset = FBoundingRectangle.getTopLeft();
    FDotCount = calculator.dotCount();
    FDots.resize(static_cast<size_t>(FDotCount));
    for (int32_t i = 0; i < FDotCount; ++i) {
        const TPoint dot = calculator.getDot(i);
        FDots[static_cast<size_t>(i)] = TPoint{dot.x + offset.x, dot.y + offset.y};
    }
}

TRectangle TBrushShape::draw()
{
    TRectangle result = TRectangle::emptyRectangle();
    // Snapped dots may land anywhere: they need the general record.
    const bool snapping = project != nullptr && project->getActiveDotSnapGrid() != nullptr;
    if (!snapping)
        FStampedDots = std::make_unique<TStampedDots>(FDots, FDotCount);
    // Null when snapping, unusable when the box is too big. The general recorder takes over in
    // both cases, so just one of the two exists while stamping.
    if (FStampedDots == nullptr || !FStampedDots->usable()) {
        FStampedDots.reset();
        FDotRecorder = std::make_unique<TDotRecorder>();
    }
    const uint8_t initialColor = brush != nullptr ? brush->color() : 0;
    FGradient = nullptr;
    if (project != nullptr)
        if (const TGradientCollection* gradients = project->gradients(project->layerStack()->mainEditPlane()))
            FGradient = gradients->selectedGradient();
    const int32_t initialCycleIndex = FGradient != nullptr ? FGradient->currentCycleIndex() : 0;

    const int32_t n = dottingSettings.n;
    if (dottingSettings.mode == DNDots) {
        // Spreads n stamps evenly over the list: 10 dots with n = 4 take indexes 0, 2, 5 and 7.
        // With n above the dot count some indexes repeat, and the recorder drops the repeats. An n
        // of 0 skips the loop and with it the division.
        for (int32_t k = 0; k < n && FDotCount > 0; ++k)
            result.include(paintDot(FDots[static_cast<size_t>(int64_t(k) * FDotCount / n)], k, n));
    } else {
        TPoint lastStamped = UndefinedPoint;
        for (int32_t i = 0; i < FDotCount; ++i) {
            const TPoint dot = FDots[static_cast<size_t>(i)];
            // The distance is a straight line from the last accepted dot, not a length along the
            // outline. With n = 3, an offset of (2, 1) rounds 2.24 to 2 and is skipped, while (2,
            // 2) rounds 2.83 to 3 and is painted. The first dot has nothing to be measured from
            // and passes.
            if (i != 0 && dottingSettings.mode == DNthPixel &&
                RoundHalfAwayFromZero(std::hypot(dot.x - lastStamped.x, dot.y - lastStamped.y)) < n)
                continue;
            result.include(paintDot(dot, i, FDotCount));
            lastStamped = dot;
        }
    }

    // The record lasts for one draw(), so drawing the shape again can stamp the same positions
    // anew.
    FDotRecorder.reset();
    FStampedDots.reset();
    // Colour cycling moves the brush colour and the gradient on with every stamp.
    if (brush != nullptr && brush->color() != initialColor)
        brush->setColors(initialColor, brush->transparentColor());
    if (FGradient != nullptr)
        FGradient->setCycleIndex(initialCycleIndex);
    return result;
}

TRectangle TBrushShape::paintDot(TPoint dot, int32_t dotIndex, int32_t dotCount)
{
    if (paintModeDrawHandler == nullptr || paintModeDrawHandler->brush() == nullptr)
        return TRectangle::emptyRectangle();
    TBitmapBrush& handlerBrush = *paintModeDrawHandler->brush();
    // The middle of the pixel: dot (3, 4) becomes (3.5, 4.5), from which getOrigin() works out the
    // brush's corner.
    const TFloatPoint centre = TFloatPoint::from(dot.x + 0.5, dot.y + 0.5);
    const TGrid* grid = project != nullptr ? project->getActiveDotSnapGrid() : nullptr;
    // From here a snapped dot is the brush's corner and no longer an outline position, so repeats
    // are judged by where the snapped brush lands.
    if (grid != nullptr)
        dot = grid->getSnapPosition(handlerBrush.getOrigin(centre, false), handlerBrush.width(),
                                    handlerBrush.height());
    if (FDotRecorder != nullptr && !FDotRecorder->recordDot(dot))
        return TRectangle::emptyRectangle();
    if (FStampedDots != nullptr && !FStampedDots->record(dot))
        return TRectangle::emptyRectangle();
    const TPoint topLeft = grid != nullptr ? dot : handlerBrush.getOrigin(centre, false);
    // Repeats have returned by now, so they move on neither the stroke scaling, the frame switch
    // nor the brush animation.
    paintModeDrawHandler->applyStrokeScalingOperations(dotIndex, dotCount);
    const TRectangle area = paintModeDrawHandler->paintBrush(topLeft);
    if (animPainting && drawingFramework != nullptr)
        drawingFramework->processAnimPaintingFrameSwitch();
    handlerBrush.playAnimBrush();
    return area;
}

// --- Two-dimension shape -----------------------------------------------------------------------

void TTwoDimensionBrushShape::reset()
{
    TBrushShape::reset();
    FWidth = 0;
    FHeight = 0;
    FAngle = 0;
    FRotationCenter = TFloatPoint::asEmpty();
    FRotationTarget = TFloatPoint::asEmpty();
}

void TTwoDimensionBrushShape::setDimensions(int32_t width, int32_t height, const TFloatPoint& rotationCenter,
                                            const TFloatPoint& rotationTarget)
{
    // The angle depends only on the two points compared here, so unchanged input can keep it.
    if (width == FWidth && height == FHeight && rotationCenter.equals(FRotationCenter) &&
        rotationTarget.equals(FRotationTarget))
        return;
    FWidth = width;
    FHeight = height;
    FRotationCenter = rotationCenter;
    FRotationTarget = rotationTarget;
    FAngle = static_cast<float>(TFloatPointMath::getAngle(rotationCenter, rotationTarget));
}

// At a quarter turn the sides stay parallel to the axes, so the unrotated calculators serve, with
// width and height swapped at 90 and 270.
void TTwoDimensionBrushShape::prepare()
{
    const double angle = FAngle;
    if (IsNearAngle(angle, 0) || IsNearAngle(angle, 90) || IsNearAngle(angle, 180) || IsNearAngle(angle, 270))
        prepareAxisAligned();
    else
        prepareRotated();
}

bool TTwoDimensionBrushShape::isQuarterTurned() const
{
    // With centre and target on one point there is no direction, so the shape keeps its width and
    // height whatever the angle says.
    return !FRotationCenter.equals(FRotationTarget) && (IsNearAngle(FAngle, 90) || IsNearAngle(FAngle, 270));
}

TFloatPoint TTwoDimensionBrushShape::getBrushAlignmentOffset() const
{
    if (brush == nullptr)
        return TFloatPoint::from(0.0, 0.0);
    // An even side has its middle between two pixels and gets half a pixel. The sides are judged
    // apart: a 3 x 4 brush gives (0, 0.5).
    return TFloatPoint::from(brush->width() % 2 != 0 ? 0.0 : 0.5, brush->height() % 2 != 0 ? 0.0 : 0.5);
}

TRectangle TTwoDimensionBrushShape::centredBox(double w, double h, int32_t contentWidth, int32_t contentHeight) const
{
    const TFloatPoint offset = getBrushAlignmentOffset();
    // The position comes from w and h, the extent from the content size. With centre 10 and w = 4
    // the left edge is 8 for an odd brush, and 8.5 rounded to 9 for an even one.
    return TRectangle::fromValues(Round(FRotationCenter.Fx - w / 2 + offset.Fx),
                                  Round(FRotationCenter.Fy - h / 2 + offset.Fy), contentWidth, contentHeight);
}

void TTwoDimensionBrushShape::axisAlignedSize(int32_t& w, int32_t& h) const
{
    w = FWidth;
    h = FHeight;
    // A 30 x 10 shape turned by 90 degrees is handed on as 10 x 30. The fields stay as set, so
    // preparing twice gives the same result.
    if (isQuarterTurned())
        std::swap(w, h);
}

// Centres and targets go through the symmetry separately and are paired by index, so each copy
// works out its own angle in setDimensions(). The copies hold no dots yet and do not inherit this
// shape's brush, which prepare() reads for the alignment offset.
template <class TShape>
TBrushShapeList TTwoDimensionBrushShape::symmetricCopies(const TSymmetry& symmetry) const
{
    TBrushShapeList shapes;
    TMultiSymmetry copies(symmetry, 3);
    copies.entry(0)->calculatePoints(FRotationCenter);
    copies.entry(1)->calculatePoints(FRotationTarget);
    for (int32_t i = 0; i < symmetry.getTargetResultPointCount(); ++i) {
        auto shape = std::make_unique<TShape>();
        shape->setDimensions(FWidth, FHeight, copies.entry(0)->getPoint(i), copies.entry(1)->getPoint(i));
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

// --- Oval and rectangle ------------------------------------------------------------------------

TBrushShapeList TBrushOval::createSymmetricShapes(const TSymmetry& symmetry) const
{
    return symmetricCopies<TBrushOval>(symmetry);
}

void TBrushOval::prepareRotated()
{
    TRotatedOvalCalculator calculator;
    calculator.setDimensions(FWidth, FHeight, FAngle);
    calculator.calculateDots();
    const TFloatPoint offset = getBrushAlignmentOffset();
    // The point the calculator reports as its rotation centre is shifted onto FRotationCenter, and
    // the whole box moves with it.
    const TFloatPoint measured = calculator.measuredRotationCenter();
    FBoundingRectangle = calculator.overallArea();
    FBoundingRectangle.move(Round(FRotationCenter.Fx - measured.Fx + offset.Fx),
                            Round(FRotationCenter.Fy - measured.Fy + offset.Fy));
    takeDotsFrom(calculator);
}

void TBrushOval::prepareAxisAligned()
{
    int32_t w = 0;
    int32_t h = 0;
    axisAlignedSize(w, h);
    TOvalCalculator calculator;
    calculator.setSize(w, h);
    calculator.calculateDots();
    // Centred by the size asked for, while the extent is the content size the calculator arrived
    // at.
    FBoundingRectangle = centredBox(w, h, calculator.contentArea().width, calculator.contentArea().height);
    takeDotsFrom(calculator);
}

TBrushShapeList TBrushRectangle::createSymmetricShapes(const TSymmetry& symmetry) const
{
    return symmetricCopies<TBrushRectangle>(symmetry);
}

void TBrushRectangle::prepareRotated()
{
    TRotatedRectangleCalculator calculator;
    calculator.setDimensions(FWidth, FHeight, FAngle);
    calculator.calculateDots();
    // Only the corner of this box is used, as the shift for the overall area, so its extent is 0.
    // Content 14 wide around a centre at 20 gives 20 - 7 = 13 for an odd brush.
    const TRectangle box = centredBox(calculator.contentArea().width, calculator.contentArea().height, 0, 0);
    FBoundingRectangle = calculator.overallArea();
    FBoundingRectangle.move(box.left, box.top);
    takeDotsFrom(calculator);
}

void TBrushRectangle::prepareAxisAligned()
{
    int32_t w = 0;
    int32_t h = 0;
    axisAlignedSize(w, h);
    TRectangleCalculator calculator;
    calculator.setSize(w, h);
    calculator.calculateDots();
    // The box has to be placed before the dots are taken, since its corner is their offset.
    FBoundingRectangle = centredBox(w, h, calculator.contentArea().width, calculator.contentArea().height);
    takeDotsFrom(calculator);
}
