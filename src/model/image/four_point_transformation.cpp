/*
 * Keeps a freely deformable quadrilateral as points indexed by handle: four corners, the four edge
 * centres and a reference point used as pivot. The corners carry the shape; setting one through
 * setPosition recomputes the edge centres and, while it is docked, the reference point. Moves
 * therefore take the lines, pivots and displacements they depend on from the old shape and then
 * write corners, because a write shifts the derived points. Edges are handled as lines whose
 * crossings give the new corners, so perspective shapes work like rectangles. The queries compare
 * corners with another transformation, with the source size or with the initial layout.
 */
#include "model/image/four_point_transformation.h"

#include <algorithm>
#include <cmath>

#include "model/image/polygon2d.h"

namespace {

// Largest coordinate difference at which the comparisons between two transformations, and realign,
// treat positions as equal.
constexpr double Precision = 1e-6;

// Clockwise from the top left. getRectanglePolygon relies on this order to walk the outline
// without crossing it.
constexpr THandleType Corners[] = {hetTopLeft, hetTopRight, hetBottomRight, hetBottomLeft};

// Rows: handle 1..8; columns: cw corner, ccw corner, cw edge centre, ccw edge centre, opposite.
constexpr uint8_t Neighbours[8][5] = {
    {3, 7, 2, 8, 5}, {3, 1, 4, 8, 6}, {5, 1, 4, 2, 7}, {5, 3, 6, 2, 8},
    {7, 3, 6, 4, 1}, {7, 5, 8, 4, 2}, {1, 5, 8, 6, 3}, {1, 7, 2, 6, 4},
};

// The table needs the handles numbered clockwise from hetTopLeft = 1, corners and edge centres
// alternating. For the top left corner it gives top right (3) clockwise, bottom left (7)
// counter-clockwise and bottom right (5) opposite. A handle outside this range comes back
// unchanged, which also keeps the index within the table.
THandleType Neighbour(THandleType handle, int column)
{
    if (handle < hetTopLeft || handle > hetLeftCenter)
        return handle;
    return static_cast<THandleType>(Neighbours[handle - 1][column]);
}

TFloatPoint SnapToPixelCenter(const TFloatPoint& point)
{
    // Truncation and the half step both follow the sign: 3.2 and 3.9 become 3.5, -2.3 becomes -2.5
    // and 0 becomes 0.5. A value already at a half stays put, so snapping twice changes nothing.
    auto snap = [](double value) { return std::trunc(value) + (value < 0 ? -0.5 : 0.5); };
    return {snap(point.Fx), snap(point.Fy)};
}

TFloatPoint Scale(const TFloatPoint& point, double factor)
{
    return {point.Fx * factor, point.Fy * factor};
}

} // namespace

TFourPointTransformation::TFourPointTransformation() = default;

// --- Handle relations ---------------------------------------------------------------------

bool TFourPointTransformation::isCornerHandle(THandleType handle)
{
    return handle == hetTopLeft || handle == hetTopRight || handle == hetBottomRight || handle == hetBottomLeft;
}

bool TFourPointTransformation::isEdgeHandle(THandleType handle)
{
    return handle == hetTopCenter || handle == hetRightCenter || handle == hetBottomCenter || handle == hetLeftCenter;
}

THandleType TFourPointTransformation::getCwCornerHandle(THandleType handle)
{
    return Neighbour(handle, 0);
}

THandleType TFourPointTransformation::getCcwCornerHandle(THandleType handle)
{
    return Neighbour(handle, 1);
}

THandleType TFourPointTransformation::getCwEdgeCenterHandle(THandleType handle)
{
    return Neighbour(handle, 2);
}

THandleType TFourPointTransformation::getCcwEdgeCenterHandle(THandleType handle)
{
    return Neighbour(handle, 3);
}

THandleType TFourPointTransformation::getOppositeHandle(THandleType handle)
{
    return Neighbour(handle, 4);
}

// The centre has no handle of its own, so it gives hetNone just as rpdNone does. getDockPosition
// deals with both before it asks for a handle.
THandleType TFourPointTransformation::getDockHandle(TReferencePointDock dock)
{
    switch (dock) {
    case rpdTopLeft: return hetTopLeft;
    case rpdTopCenter: return hetTopCenter;
    case rpdTopRight: return hetTopRight;
    case rpdLeftCenter: return hetLeftCenter;
    case rpdRightCenter: return hetRightCenter;
    case rpdBottomLeft: return hetBottomLeft;
    case rpdBottomCenter: return hetBottomCenter;
    case rpdBottomRight: return hetBottomRight;
    case rpdNone:
    case rpdCenter: break;
    }
    return hetNone;
}

// hetNone must map to rpdNone: setReferencePoint passes the result of a failed search through here
// to undock the point.
TReferencePointDock TFourPointTransformation::getHandleDock(THandleType handle)
{
    switch (handle) {
    case hetTopLeft: return rpdTopLeft;
    case hetTopCenter: return rpdTopCenter;
    case hetTopRight: return rpdTopRight;
    case hetRightCenter: return rpdRightCenter;
    case hetBottomRight: return rpdBottomRight;
    case hetBottomCenter: return rpdBottomCenter;
    case hetBottomLeft: return rpdBottomLeft;
    case hetLeftCenter: return rpdLeftCenter;
    case hetNone:
    case hetReferencePoint: break;
    }
    return rpdNone;
}

// Reduces an edge centre to one end of its edge, so that the edge getters need to handle corners
// only. The top centre gives the top right corner clockwise and the top left one otherwise.
THandleType TFourPointTransformation::cornerOf(THandleType handle, bool clockwise)
{
    if (!isEdgeHandle(handle))
        return handle;
    return clockwise ? getCwCornerHandle(handle) : getCcwCornerHandle(handle);
}

// --- Edges ----------------------------------------------------------------------------------

TLine2 TFourPointTransformation::getCcwEdge(THandleType handle) const
{
    // For a corner this is the edge that arrives at it in clockwise order, for the top left one
    // the left side from bottom to top. For an edge centre it is the side joining the edge's
    // counter-clockwise end, not the edge itself.
    const THandleType corner = cornerOf(handle, false);
    return TLine2::from(getPosition(getCcwCornerHandle(corner)), getPosition(corner));
}

TLine2 TFourPointTransformation::getCwEdge(THandleType handle) const
{
    // The counterpart of getCcwEdge: the edge leaving a corner clockwise, or the side joining the
    // clockwise end of an edge. For the top centre that is the right side, from top to bottom.
    const THandleType corner = cornerOf(handle, true);
    return TLine2::from(getPosition(corner), getPosition(getCwCornerHandle(corner)));
}

TLine2 TFourPointTransformation::getDiagonalEdge(THandleType handle) const
{
    return TLine2::from(getPosition(handle), getPosition(getOppositeHandle(handle)));
}

TLine2 TFourPointTransformation::getEdge(THandleType handle) const
{
    // Unlike getCwEdge, this gives an edge centre its own edge. A corner stands for the edge that
    // leaves it clockwise, so the top left corner and the top centre name the same line.
    const THandleType corner = isCornerHandle(handle) ? handle : getCcwCornerHandle(handle);
    const TFloatPoint start = getPosition(corner);
    const TFloatPoint end = getPosition(getCwCornerHandle(corner));
    if (!start.equals(end))
        return TLine2::from(start, end);
    // A collapsed edge has no direction of its own. It gets a tiny one along the side of an
    // upright rectangle, so that later parallel tests and projections have a line to work with.
    TVector2 direction;
    switch (corner) {
    case hetTopLeft: direction = TVector2::from(0.001, 0); break;
    case hetTopRight: direction = TVector2::from(0, 0.001); break;
    case hetBottomRight: direction = TVector2::from(-0.001, 0); break;
    default: direction = TVector2::from(0, -0.001); break;
    }
    return TLine2::from(TVector2::from(start), direction);
}

// --- Construction and state ---------------------------------------------------------------

void TFourPointTransformation::initialize(const TFloatPoint& topLeftPosition, const TPoint& sourceSize,
                                          const TPoint& targetSize)
{
    // Both values describe the starting state that isInitial compares with. The corners are laid
    // out from the target size instead, so a layout scaled from the start does not count as
    // initial.
    FInitialTopLeftPosition = topLeftPosition;
    FSourceAreaSize = sourceSize;
    setCorners(topLeftPosition, targetSize);
    updateExtraHandles();
}

void TFourPointTransformation::setArea(const TRectangle& rectangle)
{
    // The initial position and the source size stay, so isInitial and isRotationOnly go on
    // measuring against the values given to initialize.
    setCorners(TFloatPoint::from(rectangle.getTopLeft()), rectangle.getSizeAsPoint());
}

void TFourPointTransformation::setCorners(const TFloatPoint& topLeft, const TPoint& size)
{
    // Docking to the centre first lets the reference point follow the four corner writes below;
    // after the last one it sits in the middle of the new rectangle.
    FReferencePointDock = rpdCenter;
    // Corners are positions of the first and last pixel, hence the - 1: a left of 10 and a width
    // of 5 give a right corner at 14.
    const double right = topLeft.Fx + size.x - 1;
    const double bottom = topLeft.Fy + size.y - 1;
    setPosition(hetTopLeft, topLeft);
    setPosition(hetTopRight, {right, topLeft.Fy});
    setPosition(hetBottomLeft, {topLeft.Fx, bottom});
    setPosition(hetBottomRight, {right, bottom});
}

void TFourPointTransformation::reset()
{
    FHandles.fill(TFloatPoint{});
    // An empty initial position makes isInitial answer false until initialize is called again.
    FInitialTopLeftPosition = TFloatPoint::asEmpty();
    FSourceAreaSize = TPoint{};
}

void TFourPointTransformation::assign(const TFourPointTransformation& other)
{
    FHandles = other.FHandles;
    FReferencePointDock = other.FReferencePointDock;
    FSourceAreaSize = other.FSourceAreaSize;
    FInitialTopLeftPosition = other.FInitialTopLeftPosition;
}

TFloatPoint TFourPointTransformation::getPosition(THandleType handle) const
{
    if (handle > hetReferencePoint)
        return {};
    return FHandles[handle];
}

void TFourPointTransformation::setPosition(THandleType handle, const TFloatPoint& position)
{
    // Distance 0 places the point without looking for something to snap to and without changing
    // its dock.
    if (handle == hetReferencePoint) {
        setReferencePoint(position, 0);
        return;
    }
    if (handle == hetNone || handle > hetReferencePoint)
        return;
    // An edge centre may be written too, but the value lasts just until the next corner change,
    // which derives it afresh.
    FHandles[handle] = position;
    if (isCornerHandle(handle))
        updateExtraHandles();
}

// The edge centres must come first, because the dock position is read from them: directly for an
// edge dock, through the crossing lines for the centre dock. A reference point without a dock
// keeps its place while the shape changes.
void TFourPointTransformation::updateExtraHandles()
{
    FHandles[hetTopCenter] = FHandles[hetTopLeft].median(FHandles[hetTopRight]);
    FHandles[hetRightCenter] = FHandles[hetTopRight].median(FHandles[hetBottomRight]);
    FHandles[hetBottomCenter] = FHandles[hetBottomLeft].median(FHandles[hetBottomRight]);
    FHandles[hetLeftCenter] = FHandles[hetTopLeft].median(FHandles[hetBottomLeft]);
    if (FReferencePointDock != rpdNone)
        FHandles[hetReferencePoint] = getDockPosition(FReferencePointDock);
}

TFloatPoint TFourPointTransformation::getDockPosition(TReferencePointDock dock) const
{
    // The centre is computed on demand, since it is not stored as a handle.
    if (dock == rpdCenter)
        return getEdgeCenterDiagonalsCrossPoint();
    if (dock == rpdNone)
        return FHandles[hetReferencePoint];
    return FHandles[getDockHandle(dock)];
}

void TFourPointTransformation::setReferencePoint(const TFloatPoint& position, double snapDistance)
{
    FHandles[hetReferencePoint] = position;
    // Without a snap distance the dock stays as it was. While it is not rpdNone, the next corner
    // change puts the point back onto the dock.
    if (std::fabs(snapDistance) <= 1e-12)
        return;
    // The centre is tried before the handles, so it wins when both are in reach. With nothing in
    // reach the dock becomes rpdNone and the point stays where it was put.
    if (position.getDistance(getEdgeCenterDiagonalsCrossPoint()) < snapDistance)
        FReferencePointDock = rpdCenter;
    else
        FReferencePointDock = getHandleDock(getNearestSizeHandle(position, snapDistance));
    // A snapped point sits on what it snapped to.
    if (FReferencePointDock != rpdNone)
        FHandles[hetReferencePoint] = getDockPosition(FReferencePointDock);
}

void TFourPointTransformation::setReferencePoint(TReferencePointDock dock)
{
    FReferencePointDock = dock;
    if (dock != rpdNone)
        FHandles[hetReferencePoint] = getDockPosition(dock);
}

THandleType TFourPointTransformation::getNearestSizeHandle(const TFloatPoint& position, double snapDistance) const
{
    // Returns the first handle closer than the distance, searching clockwise from the top left.
    // When several are in reach, as in a very small shape, this order decides and not the
    // distance.
    for (int handle = hetTopLeft; handle <= hetLeftCenter; ++handle)
        if (position.getDistance(FHandles[handle]) < snapDistance)
            return static_cast<THandleType>(handle);
    return hetNone;
}

// --- Queries --------------------------------------------------------------------------------

double TFourPointTransformation::getMinX() const
{
    return std::min({FHandles[hetTopLeft].Fx, FHandles[hetTopRight].Fx, FHandles[hetBottomRight].Fx,
                     FHandles[hetBottomLeft].Fx});
}

double TFourPointTransformation::getMaxX() const
{
    return std::max({FHandles[hetTopLeft].Fx, FHandles[hetTopRight].Fx, FHandles[hetBottomRight].Fx,
                     FHandles[hetBottomLeft].Fx});
}

// Takes the smallest x and y over all corners separately, as after a turn or a flip the top left
// handle may be anywhere in the shape. The result need not coincide with a corner.
TFloatPoint TFourPointTransformation::getTargetAreaTopLeft() const
{
    return {getMinX(), std::min({FHandles[hetTopLeft].Fy, FHandles[hetTopRight].Fy, FHandles[hetBottomRight].Fy,
                                 FHandles[hetBottomLeft].Fy})};
}

TFloatPoint TFourPointTransformation::getTargetAreaBottomRight() const
{
    return {getMaxX(), std::max({FHandles[hetTopLeft].Fy, FHandles[hetTopRight].Fy, FHandles[hetBottomRight].Fy,
                                 FHandles[hetBottomLeft].Fy})};
}

TRectangle TFourPointTransformation::getTargetArea() const
{
    return TRectangle::fromPoints(getTargetAreaTopLeft(), getTargetAreaBottomRight());
}

// The lines joining the centres of opposite edges halve each other, so they cross at the mean of
// the four corners. For (0,0), (10,0), (10,10), (0,6) that is (5,4), whereas the corner diagonals
// would cross at (3.75,3.75).
TFloatPoint TFourPointTransformation::getEdgeCenterDiagonalsCrossPoint() const
{
    return TLine2::from(FHandles[hetTopCenter], FHandles[hetBottomCenter])
        .getCrossPoint(TLine2::from(FHandles[hetLeftCenter], FHandles[hetRightCenter]));
}

TLine2 TFourPointTransformation::getVerticalAxis() const
{
    // The axis follows the screen and not the shape: it stays vertical however the shape is
    // turned. The 100 only gives the line a direction.
    const TFloatPoint center = getEdgeCenterDiagonalsCrossPoint();
    return TLine2::from(center, center.add(0, 100));
}

TLine2 TFourPointTransformation::getHorizontalAxis() const
{
    const TFloatPoint center = getEdgeCenterDiagonalsCrossPoint();
    return TLine2::from(center, center.add(100, 0));
}

TLine2 TFourPointTransformation::getPerpendicularFromVerticalAxis(const TFloatPoint& position) const
{
    // The line starts on the axis at the height of the position, so its length is the distance
    // from the axis.
    return TLine2::from(TFloatPoint::from(getEdgeCenterDiagonalsCrossPoint().Fx, position.Fy), position);
}

TLine2 TFourPointTransformation::getPerpendicularFromHorizontalAxis(const TFloatPoint& position) const
{
    return TLine2::from(TFloatPoint::from(position.Fx, getEdgeCenterDiagonalsCrossPoint().Fy), position);
}

TFloatPoint TFourPointTransformation::getNeighbourEdgesCenterOrthogonalsCrossPoint(THandleType handle) const
{
    // For a corner these are the perpendicular bisectors of its two edges. They meet at the point
    // equally far from the corner and both its neighbours.
    const TLine2 cwPerpendicular = getCwEdge(handle).getOrthogonalLine(getPosition(getCwEdgeCenterHandle(handle)));
    const TLine2 ccwPerpendicular =
        getCcwEdge(handle).getOrthogonalLine(getPosition(getCcwEdgeCenterHandle(handle)));
    return cwPerpendicular.getCrossPoint(ccwPerpendicular);
}

TFloatPoint TFourPointTransformation::getNearestPointOnLinesFromCenter(const TFloatPoint& position) const
{
    // Lines have no preferred direction, so four of them cover the eight directions around the
    // centre. The y values are negative because y grows downwards.
    const TFloatPoint center = getEdgeCenterDiagonalsCrossPoint();
    // 0, 45, 90 and 135 degrees, counter-clockwise on screen.
    const TFloatPoint directions[] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}};
    TFloatPoint nearest = TFloatPoint::asEmpty();
    double nearestDistance = 0;
    for (const TFloatPoint& direction : directions) {
        const TFloatPoint projection = TLine2::from(center, center.add(direction)).getNearestPoint(position);
        const double distance = projection.getDistance(position);
        // The empty point stands for no candidate yet, so the first line is accepted at any
        // distance. On a tie the earlier line stays.
        if (nearest.isEmpty() || distance < nearestDistance) {
            nearest = projection;
            nearestDistance = distance;
        }
    }
    return nearest;
}

TFloatPoint TFourPointTransformation::getRightEdgeCenter() const
{
    return FHandles[hetRightCenter];
}

TFloatPoint TFourPointTransformation::getScaledToCenterPoint(const TFloatPoint& position, double xScale,
                                                             double yScale) const
{
    // The fixed point is the reference point, wherever it is docked. With the reference at (10,10)
    // and scales 2 and 0.5, (14,12) becomes (18,11).
    const TFloatPoint reference = FHandles[hetReferencePoint];
    return reference.add(position.subtract(reference).multiply({xScale, yScale}));
}

double TFourPointTransformation::getHorizontalEdgeDistance() const
{
    // Measured between edge centres, so for a symmetric trapezoid with a top of 6 and a bottom of
    // 10 this is 8, while getMaxHorizontalEdgeLength gives 10.
    return FHandles[hetLeftCenter].getDistance(FHandles[hetRightCenter]);
}

double TFourPointTransformation::getVerticalEdgeDistance() const
{
    return FHandles[hetTopCenter].getDistance(FHandles[hetBottomCenter]);
}

double TFourPointTransformation::getMaxHorizontalEdgeLength() const
{
    return std::max(FHandles[hetTopLeft].getDistance(FHandles[hetTopRight]),
                    FHandles[hetBottomLeft].getDistance(FHandles[hetBottomRight]));
}

double TFourPointTransformation::getMaxVerticalEdgeLength() const
{
    return std::max(FHandles[hetTopLeft].getDistance(FHandles[hetBottomLeft]),
                    FHandles[hetTopRight].getDistance(FHandles[hetBottomRight]));
}

double TFourPointTransformation::getBottomEdgeRotationAngle() const
{
    return TFloatPointMath::getAngle(FHandles[hetBottomLeft], FHandles[hetBottomRight]);
}

double TFourPointTransformation::getRotationAngleToRightEdgeCenter(const TFloatPoint& center) const
{
    return TFloatPointMath::getAngle(center, FHandles[hetRightCenter]);
}

double TFourPointTransformation::getRotationAngleToRightEdgeCenter() const
{
    return getRotationAngleToRightEdgeCenter(getEdgeCenterDiagonalsCrossPoint());
}

std::unique_ptr<TPolygon2d> TFourPointTransformation::getRectanglePolygon() const
{
    // Built anew from the current corners and handed to the caller, so it does not follow later
    // moves.
    auto polygon = std::make_unique<TPolygon2d>();
    for (THandleType corner : Corners)
        polygon->addDot(FHandles[corner], true);
    return polygon;
}

bool TFourPointTransformation::isInArea(const TFloatPoint& position) const
{
    return getRectanglePolygon()->isDotInPolygon(position);
}

bool TFourPointTransformation::isHorizontallyFlipped() const
{
    // Both edges must run backwards; a twisted shape with one reversed edge does not count. A half
    // turn of a rectangle reverses them too, and it then counts as flipped in both directions.
    return FHandles[hetTopLeft].Fx > FHandles[hetTopRight].Fx
           && FHandles[hetBottomLeft].Fx > FHandles[hetBottomRight].Fx;
}

bool TFourPointTransformation::isVerticallyFlipped() const
{
    return FHandles[hetTopLeft].Fy > FHandles[hetBottomLeft].Fy
           && FHandles[hetTopRight].Fy > FHandles[hetBottomRight].Fy;
}

bool TFourPointTransformation::isFlipped() const
{
    // Tests the turning sense of three corners. Rotation keeps that sense and a single mirroring
    // reverses it, so a half turn or two flips are not reported, unlike in the two queries above.
    return TVector2::isCcw(FHandles[hetBottomRight], FHandles[hetTopLeft], FHandles[hetTopRight]);
}

bool TFourPointTransformation::equals(const TFourPointTransformation& other) const
{
    // Includes the edge centres and the reference point, so two equal shapes with different pivots
    // are not equal. The dock, the source size and the initial position are not compared.
    constexpr THandleType order[] = {hetTopLeft,      hetTopRight,   hetTopCenter,   hetBottomLeft,    hetBottomRight,
                                     hetBottomCenter, hetLeftCenter, hetRightCenter, hetReferencePoint};
    return std::all_of(std::begin(order), std::end(order), [&](THandleType handle) {
        return FHandles[handle].equals(other.FHandles[handle], Precision);
    });
}

bool TFourPointTransformation::isCornersDifferent(const TFourPointTransformation& other, bool ignoreFraction) const
{
    return std::any_of(std::begin(Corners), std::end(Corners), [&](THandleType corner) {
        // Here the corners are compared as whole points and movement within the fraction may go
        // unnoticed; otherwise a difference above Precision in a corner counts.
        if (ignoreFraction)
            return FHandles[corner].intPoint(false) != other.FHandles[corner].intPoint(false);
        return !FHandles[corner].equals(other.FHandles[corner], Precision);
    });
}

bool TFourPointTransformation::isObjectCenterChangeOnly(const TFourPointTransformation& other) const
{
    // The remaining edge centres are derived from these same corners, so they need no test of
    // their own.
    constexpr THandleType unchanged[] = {hetTopLeft, hetTopRight, hetTopCenter, hetBottomLeft, hetBottomRight};
    for (THandleType handle : unchanged)
        if (!FHandles[handle].equals(other.FHandles[handle], Precision))
            return false;
    return !FHandles[hetReferencePoint].equals(other.FHandles[hetReferencePoint], Precision);
}

// The shift from this shape to the other must be the same whole number of pixels at all four
// corners. No shift at all passes as well, as do corners that differ in their fractions alone.
bool TFourPointTransformation::isIntTranslationOnly(const TFourPointTransformation& other) const
{
    auto difference = [&](THandleType corner) {
        const TPoint own = FHandles[corner].intPoint(false);
        const TPoint theirs = other.FHandles[corner].intPoint(false);
        return TPoint{theirs.x - own.x, theirs.y - own.y};
    };
    const TPoint first = difference(hetTopLeft);
    return std::all_of(std::begin(Corners), std::end(Corners),
                       [&](THandleType corner) { return difference(corner) == first; });
}

bool TFourPointTransformation::isRotationOnly() const
{
    const TFloatPoint center = getEdgeCenterDiagonalsCrossPoint();
    // The direction from the centre to the right edge centre is 0 in an upright, unflipped shape,
    // so it tells how far the shape was turned. Turning the corners back by it should give the
    // source rectangle again.
    const double angle = getRotationAngleToRightEdgeCenter(center);
    auto turnedBack = [&](THandleType corner) {
        return TFloatPointMath::rotate(center, FHandles[corner], -angle).truncate();
    };
    // One diagonal fixes only two corners. Checking the second one as well rejects shapes in which
    // the other two corners were moved.
    const TRectangle mainDiagonal = TRectangle::fromPoints(turnedBack(hetTopLeft), turnedBack(hetBottomRight));
    const TRectangle otherDiagonal = TRectangle::fromPoints(turnedBack(hetTopRight), turnedBack(hetBottomLeft));
    return mainDiagonal.width == FSourceAreaSize.x && mainDiagonal.height == FSourceAreaSize.y
           && otherDiagonal.width == FSourceAreaSize.x && otherDiagonal.height == FSourceAreaSize.y;
}

bool TFourPointTransformation::isInitial() const
{
    if (FInitialTopLeftPosition.isEmpty())
        return false;
    // The comparison layout uses the source size. A source of 100 x 50 shown at 200 x 100 is
    // therefore not initial, even right after initialize.
    TFourPointTransformation layout;
    layout.setCorners(FInitialTopLeftPosition, FSourceAreaSize);
    return std::all_of(std::begin(Corners), std::end(Corners), [&](THandleType corner) {
        return FHandles[corner].equals(layout.FHandles[corner]);
    });
}

// --- Moves ----------------------------------------------------------------------------------

void TFourPointTransformation::rotate(double degrees)
{
    // Read once: a docked reference point follows every corner set below.
    const TFloatPoint center = FHandles[hetReferencePoint];
    // Each corner turns around the same saved point and depends on no other corner, so the order
    // does not matter. A centre dock returns to its old place once all four are turned.
    for (THandleType corner : {hetTopLeft, hetTopRight, hetBottomLeft, hetBottomRight})
        setPosition(corner, TFloatPointMath::rotate(center, FHandles[corner], degrees));
}

void TFourPointTransformation::flipHorizontal()
{
    // Saved before the loop, because a docked reference point moves with the first corner written.
    // With the mirror at 50, a corner at 30 goes to 70.
    const double mirrorX = FHandles[hetReferencePoint].Fx;
    for (THandleType corner : Corners)
        setPosition(corner, FHandles[corner].setX(2 * mirrorX - FHandles[corner].Fx));
}

void TFourPointTransformation::flipVertical()
{
    const double mirrorY = FHandles[hetReferencePoint].Fy;
    for (THandleType corner : Corners)
        setPosition(corner, FHandles[corner].setY(2 * mirrorY - FHandles[corner].Fy));
}

void TFourPointTransformation::moveCorners(const TFloatPoint& distance)
{
    for (THandleType corner : Corners)
        setPosition(corner, FHandles[corner].add(distance));
    // A docked point has already followed through the corner writes, and adding the distance would
    // move it twice. A free one comes along only when the flag asks for it.
    if (FRelativeReferencePoint && FReferencePointDock == rpdNone)
        FHandles[hetReferencePoint] = FHandles[hetReferencePoint].add(distance);
}

void TFourPointTransformation::realign(const TFloatPoint& topLeft)
{
    // The whole shape is shifted by the distance of its top left corner from the wanted place, so
    // size and angles stay. A shift within Precision on both axes is skipped.
    const TFloatPoint difference = topLeft.subtract(FHandles[hetTopLeft]);
    if (std::fabs(difference.Fx) <= Precision && std::fabs(difference.Fy) <= Precision)
        return;
    moveCorners(difference);
}

void TFourPointTransformation::moveCornerBy(THandleType corner, const TFloatPoint& delta)
{
    setPosition(corner, FHandles[corner].add(delta));
}

void TFourPointTransformation::moveEdgeBy(THandleType edge, const TFloatPoint& delta)
{
    // With both ends moved by the same amount the edge keeps its length and direction, and its
    // centre moves by delta too.
    moveCornerBy(getCcwCornerHandle(edge), delta);
    moveCornerBy(getCwCornerHandle(edge), delta);
}

void TFourPointTransformation::moveCornerPointFreely(THandleType handle, const TFloatPoint& target)
{
    setPosition(handle, target);
}

// Keeps the opposite corner in place and slides the two neighbours along their sides towards it.
// In a square from (0,0) to (10,10), dragging the top left corner to (2,3) puts the bottom left
// one at (2,10) and the top right one at (10,3).
void TFourPointTransformation::moveCornerPointScaling(THandleType handle, const TFloatPoint& target)
{
    const THandleType opposite = getOppositeHandle(handle);
    const THandleType ccwNeighbour = getCcwCornerHandle(handle);
    const THandleType cwNeighbour = getCwCornerHandle(handle);
    const TFloatPoint oppositePosition = FHandles[opposite];
    // The new edge through target keeps the vanishing point of the old edge
    // and the opposite side, or stays parallel when they are parallel.
    auto newEdgeThroughTarget = [&](const TLine2& edge, const TLine2& oppositeSide) {
        // Parallel edges have no crossing point to aim at, so the old direction is carried over to
        // the target.
        if (edge.isParallel(oppositeSide))
            return edge.setStart(target);
        return TLine2::from(edge.getCrossPoint(oppositeSide), target);
    };

    const TLine2 ccwEdge = getCcwEdge(handle);
    const TLine2 ccwOppositeSide = TLine2::from(oppositePosition, FHandles[getCcwCornerHandle(opposite)]);
    const TLine2 newCcwEdge = newEdgeThroughTarget(ccwEdge, ccwOppositeSide);
    // The rail is the side from the opposite corner to this neighbour. The neighbour's new place
    // is where the moved edge crosses it.
    const TLine2 ccwRail = TLine2::from(oppositePosition, FHandles[getCwCornerHandle(opposite)]);
    setPosition(ccwNeighbour, newCcwEdge.getCrossPoint(ccwRail));

    const TLine2 cwEdge = getCwEdge(handle);
    // The neighbour read here may already have moved, but along its line through the opposite
    // corner, so the line is still the old side unless the two points coincide.
    const TLine2 cwOppositeSide = TLine2::from(oppositePosition, FHandles[getCwCornerHandle(opposite)]);
    const TLine2 newCwEdge = newEdgeThroughTarget(cwEdge, cwOppositeSide);
    const TLine2 cwRail = TLine2::from(oppositePosition, FHandles[getCcwCornerHandle(opposite)]);
    setPosition(cwNeighbour, newCwEdge.getCrossPoint(cwRail));

    // The dragged corner comes last, because the clockwise edge above is still read from its old
    // position.
    setPosition(handle, target);
}

void TFourPointTransformation::moveCornerPointProportionalScaling(THandleType handle, const TFloatPoint& target)
{
    const THandleType opposite = getOppositeHandle(handle);
    const TFloatPoint oppositePosition = FHandles[opposite];
    // The target is first brought onto the diagonal, which turns the drag into one scale factor
    // around the opposite corner. In a square from (0,0) to (10,10), a target of (4,2) for the top
    // left corner becomes (3,3).
    const TFloatPoint projected = TLine2::from(oppositePosition, FHandles[handle]).getNearestPoint(target);
    const TLine2 ccwEdge = getCcwEdge(handle);
    const TLine2 cwEdge = getCwEdge(handle);
    const TLine2 ccwRail = TLine2::from(oppositePosition, FHandles[getCwCornerHandle(opposite)]);
    const TLine2 cwRail = TLine2::from(oppositePosition, FHandles[getCcwCornerHandle(opposite)]);
    // The edges keep their old directions and pass through the projected point, so the result is
    // similar to the old shape, even for an irregular one. All lines were taken before this first
    // write.
    setPosition(getCcwCornerHandle(handle), ccwEdge.setStart(projected).getCrossPoint(ccwRail));
    setPosition(getCwCornerHandle(handle), cwEdge.setStart(projected).getCrossPoint(cwRail));
    setPosition(handle, projected);
}

void TFourPointTransformation::moveCornerPointCenterScaled(THandleType handle, const TFloatPoint& target,
                                                           bool lockToMaxScale)
{
    // The axes run through the reference point, parallel to the lines between opposite edge
    // centres, so they turn with the shape. The copies stay valid while the corner writes below
    // move a docked reference.
    const TFloatPoint reference = FHandles[hetReferencePoint];
    const TLine2 horizontalAxis =
        TLine2::from(FHandles[hetLeftCenter], FHandles[hetRightCenter]).setStart(reference);
    const TLine2 verticalAxis = TLine2::from(FHandles[hetTopCenter], FHandles[hetBottomCenter]).setStart(reference);
    const TFloatPoint corner = FHandles[handle];

    // The scale is the ratio of the distances from the axis, negative when the target lies on the
    // other side, which mirrors the shape. With the axis at x = 50 and the corner at 90, a target
    // at 70 gives 0.5 and one at 30 gives -0.5.
    double xScale = verticalAxis.getDistance(target) / verticalAxis.getDistance(corner);
    if (verticalAxis.isCcw(target) != verticalAxis.isCcw(corner))
        xScale = -xScale;
    double yScale = horizontalAxis.getDistance(target) / horizontalAxis.getDistance(corner);
    if (horizontalAxis.isCcw(target) != horizontalAxis.isCcw(corner))
        yScale = -yScale;
    // The comparison is signed: -2 and 0.5 give 0.5 for both directions.
    if (lockToMaxScale)
        xScale = yScale = std::max(xScale, yScale);

    std::array<TFloatPoint, 4> scaled;
    for (size_t i = 0; i < 4; ++i) {
        const TFloatPoint position = FHandles[Corners[i]];
        // Splits the corner into its feet on the two axes, scales each from the reference and
        // joins them again by perpendiculars. With the reference at (50,50), upright axes and
        // scales 0.5 and 2, (90,80) has the scaled feet (70,50) and (50,110) and lands on
        // (70,110).
        const TFloatPoint onHorizontal =
            reference.add(Scale(horizontalAxis.getNearestPoint(position).subtract(reference), xScale));
        const TFloatPoint onVertical =
            reference.add(Scale(verticalAxis.getNearestPoint(position).subtract(reference), yScale));
        scaled[i] = horizontalAxis.getOrthogonalLine(onHorizontal)
                        .getCrossPoint(verticalAxis.getOrthogonalLine(onVertical));
    }
    for (size_t i = 0; i < 4; ++i)
        setPosition(Corners[i], scaled[i]);
}

void TFourPointTransformation::moveCornerPointOnNearesNeibourEdge(THandleType handle, const TFloatPoint& target)
{
    const TLine2 ccwEdge = getCcwEdge(handle);
    const TLine2 cwEdge = getCwEdge(handle);
    // On equal distances the clockwise edge is taken. The corner slides along that edge's line, so
    // only the other edge changes its direction.
    const TLine2& nearer = ccwEdge.getDistance(target) < cwEdge.getDistance(target) ? ccwEdge : cwEdge;
    setPosition(handle, nearer.getNearestPoint(target));
}

void TFourPointTransformation::moveCornerPointDiagonalInverted(THandleType handle, const TFloatPoint& target)
{
    // Taken before the corner moves, as afterwards the difference would be zero. The opposite
    // corner goes the same way backwards, so the mean of the corners, and with it the centre,
    // stays.
    const TFloatPoint displacement = target.subtract(FHandles[handle]);
    setPosition(handle, target);
    moveCornerBy(getOppositeHandle(handle), displacement.negate());
}

void TFourPointTransformation::moveCornerPointEdgeSymmetric(THandleType handle, const TFloatPoint& target)
{
    const TLine2 ccwEdge = getCcwEdge(handle);
    const TLine2 cwEdge = getCwEdge(handle);
    const bool ccwPicked = ccwEdge.getDistance(target) < cwEdge.getDistance(target);
    const TLine2& picked = ccwPicked ? ccwEdge : cwEdge;
    const THandleType edgeCenter = ccwPicked ? getCcwEdgeCenterHandle(handle) : getCwEdgeCenterHandle(handle);
    const THandleType farCorner = ccwPicked ? getCwCornerHandle(handle) : getCcwCornerHandle(handle);
    const THandleType otherEnd = ccwPicked ? getCcwCornerHandle(handle) : getCwCornerHandle(handle);

    // The corner goes where the line from the far corner through the target meets the picked edge,
    // so the other edge then points through the target. With the picked edge on x = 0, the far
    // corner at (10,0) and a target of (1,1.8), that is (0,2).
    const TFloatPoint newCorner = TLine2::from(FHandles[farCorner], target).getCrossPoint(picked);
    const double scale = TLine2::from(FHandles[edgeCenter], FHandles[handle]).getScaleOfPoint(newCorner);
    setPosition(handle, newCorner);
    setPosition(otherEnd, TLine2::from(FHandles[edgeCenter], FHandles[otherEnd]).getScaledPoint(scale));
}

void TFourPointTransformation::moveEdgeOnDiagonal(THandleType edge, const TFloatPoint& target)
{
    const TLine2 edgeLine = getEdge(edge);
    const TLine2 oppositeLine = getEdge(getOppositeHandle(edge));
    // As in moveCornerPointScaling, the moved edge keeps its vanishing point with the opposite
    // edge, or its direction when the two are parallel. getEdge supplies a direction even for a
    // collapsed edge.
    const TLine2 newEdge = edgeLine.isParallel(oppositeLine)
                               ? edgeLine.setStart(target)
                               : TLine2::from(edgeLine.getCrossPoint(oppositeLine), target);
    // The ends of the edge slide along the lines of the adjoining sides. A side of zero length has
    // no line to cross, so its end goes to the point of the new edge nearest to it.
    auto onSide = [&](const TLine2& side) {
        if (side.isEmpty())
            return newEdge.getNearestPoint(side.getStart());
        return newEdge.getCrossPoint(side);
    };
    // Both corners are computed before either is written, so the two results come from the same
    // old shape.
    const TFloatPoint ccwCorner = onSide(getCcwEdge(edge));
    const TFloatPoint cwCorner = onSide(getCwEdge(edge));
    setPosition(getCcwCornerHandle(edge), ccwCorner);
    setPosition(getCwCornerHandle(edge), cwCorner);
}

void TFourPointTransformation::moveEdgesCenterPointScaled(THandleType edge, const TFloatPoint& target)
{
    const THandleType opposite = getOppositeHandle(edge);
    const TFloatPoint reference = FHandles[hetReferencePoint];
    const TLine2 centerLine = TLine2::from(FHandles[edge], FHandles[opposite]);
    const bool sideEdge = edge == hetRightCenter || edge == hetLeftCenter;
    // Vertical for the left and right edges, horizontal for the top and bottom ones. Where it
    // crosses the line between the edge centres lies the fixed point of the scaling, so the
    // reference need not be on that line.
    const TLine2 referenceLine = TLine2::from(reference, reference.add(sideEdge ? 0 : 100, sideEdge ? 100 : 0));
    const TFloatPoint anchor =
        centerLine.isParallel(referenceLine) ? reference : centerLine.getCrossPoint(referenceLine);
    const TFloatPoint projected = centerLine.getNearestPoint(target);
    // With the left centre at (0,5), the right one at (10,5) and the reference at (4,5), dragging
    // the right one to (13,7) projects to (13,5). The scale is 9 / 6 = 1.5, and the left centre
    // goes to 4 - 4 * 1.5 = -2.
    const double scale = TLine2::from(anchor, FHandles[edge]).getScaleOfPoint(projected);
    // The anchor, the scale and the projected point are fixed by now, so it does no harm that this
    // move shifts a docked reference point before the dragged edge follows.
    moveEdgeOnDiagonal(opposite, TLine2::from(anchor, FHandles[opposite]).getScaledPoint(scale));
    moveEdgeOnDiagonal(edge, projected);
}

void TFourPointTransformation::moveEdgeCenterFreely(THandleType edge, const TFloatPoint& target,
                                                    bool mirrorOpposite)
{
    // Taken before the move, since the edge centre follows its corners. Mirrored on the opposite
    // edge, the two displacements cancel out in the mean of the corners and the centre stays.
    const TFloatPoint displacement = target.subtract(FHandles[edge]);
    moveEdgeBy(edge, displacement);
    if (mirrorOpposite)
        moveEdgeBy(getOppositeHandle(edge), displacement.negate());
}

void TFourPointTransformation::moveEdgeCenterOnEdge(THandleType edge, const TFloatPoint& target,
                                                    bool mirrorOpposite)
{
    // Only the part of the drag along the edge counts, which shears the shape. For a top edge on y
    // = 0 with its centre at (5,0), a target of (8,1) moves it by (3,0).
    const TFloatPoint displacement = getEdge(edge).getNearestPoint(target).subtract(FHandles[edge]);
    moveEdgeBy(edge, displacement);
    if (mirrorOpposite) {
        const THandleType opposite = getOppositeHandle(edge);
        // The opposite displacement is projected onto the other edge's own line, so that edge also
        // slides along itself. Passing false ends the recursion after this one call.
        moveEdgeCenterOnEdge(opposite, FHandles[opposite].subtract(displacement), false);
    }
}

void TFourPointTransformation::snapCornersToMiddles()
{
    // Written directly instead of through setPosition, so the edge centres and the reference point
    // are derived once, after all four corners are in place.
    for (THandleType corner : {hetTopLeft, hetTopRight, hetBottomLeft, hetBottomRight})
        FHandles[corner] = SnapToPixelCenter(FHandles[corner]);
    updateExtraHandles();
}

void TFourPointTransformation::snapCornersToMiddles(const TFourPointTransformation& previous)
{
    // Works on each coordinate alone, so a horizontal drag leaves y exactly as it was. With 10.5
    // before, 10.9 goes back to 10.5, while 11.2 is more than half a pixel away and becomes 11.5.
    // A kept value is the previous one as it stands, even when it is not a pixel centre.
    auto snapOrKeep = [](double value, double previousValue) {
        if (std::fabs(value - previousValue) <= 0.5)
            return previousValue;
        return std::trunc(value) + (value < 0 ? -0.5 : 0.5);
    };
    for (THandleType corner : {hetTopLeft, hetTopRight, hetBottomLeft, hetBottomRight}) {
        const TFloatPoint position = FHandles[corner];
        const TFloatPoint before = previous.FHandles[corner];
        FHandles[corner] = {snapOrKeep(position.Fx, before.Fx), snapOrKeep(position.Fy, before.Fy)};
    }
    updateExtraHandles();
}
