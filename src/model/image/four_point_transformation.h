#pragma once

// TFourPointTransformation: the quad behind every interactive pixel
// transformation. It maps an untransformed source bitmap (a width and height
// in pixels) onto an arbitrary quadrilateral in project coordinates and keeps
// nine handle positions: four corners, four edge centres and a reference
// point (the centre of rotations and flips) that may be docked to the quad.
//
// Geometry: angles are degrees, counter-clockwise on screen (y grows
// downwards). The corners of an untransformed placement lie on pixel
// positions with inclusive extents (top-left p and size w x h give the
// corners p, p + (w - 1, 0), p + (w - 1, h - 1), p + (0, h - 1)).
//
// Invariants kept by every mutator: each edge centre is the midpoint of its
// edge, and a docked reference point sits on its dock position. Crossing
// parallel lines gives the empty point (NaN coordinates), which then spreads
// into the handles it touches; nothing here reports errors. A handle never
// set reads as (0, 0).
//
// Plain value: copy with assign, compare with equals.

#include <array>
#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "base/types.h"

class TPolygon2d;

// Numbered clockwise on screen from the top-left corner: corners are odd,
// edge centres even.
enum THandleType : uint8_t {
    hetNone = 0,
    hetTopLeft = 1,
    hetTopCenter = 2,
    hetTopRight = 3,
    hetRightCenter = 4,
    hetBottomRight = 5,
    hetBottomCenter = 6,
    hetBottomLeft = 7,
    hetLeftCenter = 8,
    hetReferencePoint = 9
};

// Row by row, unlike THandleType.
enum TReferencePointDock : uint8_t {
    rpdNone = 0,
    rpdTopLeft,
    rpdTopCenter,
    rpdTopRight,
    rpdLeftCenter,
    rpdCenter,
    rpdRightCenter,
    rpdBottomLeft,
    rpdBottomCenter,
    rpdBottomRight
};

class TFourPointTransformation
{
public:
    // Every handle (0, 0), dock rpdCenter, relative reference point off.
    TFourPointTransformation();
    TFourPointTransformation(const TFourPointTransformation&) = delete;
    TFourPointTransformation& operator=(const TFourPointTransformation&) = delete;

    // --- Handle relations (fixed tables; handles outside 1..8 map to themselves) ---

    static bool isCornerHandle(THandleType handle);
    static bool isEdgeHandle(THandleType handle);
    static THandleType getCwCornerHandle(THandleType handle);
    static THandleType getCcwCornerHandle(THandleType handle);
    static THandleType getCwEdgeCenterHandle(THandleType handle);
    static THandleType getCcwEdgeCenterHandle(THandleType handle);
    static THandleType getOppositeHandle(THandleType handle);
    // The handle a dock follows (hetNone for rpdNone and rpdCenter) and back.
    static THandleType getDockHandle(TReferencePointDock dock);
    static TReferencePointDock getHandleDock(THandleType handle);

    // --- Edges as lines ---------------------------------------------------------

    // From the counter-clockwise corner of h's corner (an edge handle stands
    // for its counter-clockwise corner) to that corner.
    TLine2 getCcwEdge(THandleType handle) const;
    // From h's corner (an edge handle stands for its clockwise corner) to its
    // clockwise corner.
    TLine2 getCwEdge(THandleType handle) const;
    // From h to its opposite handle.
    TLine2 getDiagonalEdge(THandleType handle) const;
    // From corner c (h itself, or the counter-clockwise corner of an edge
    // handle) to c's clockwise corner; when both coincide a line from c with
    // a tiny direction, so that a degenerate quad still has edge directions.
    TLine2 getEdge(THandleType handle) const;

    // --- Construction and state -------------------------------------------------

    // Remembers the top-left (for isInitial) and the source size, places the
    // corners for the target size and docks the reference point at the centre.
    void initialize(const TFloatPoint& topLeftPosition, const TPoint& sourceSize, const TPoint& targetSize);
    // Corners from the rectangle's top-left and size; reference point docked
    // at the centre.
    void setArea(const TRectangle& rectangle);
    // Every handle (0, 0), initial top-left empty, source size (0, 0); the
    // dock and the relative flag are kept.
    void reset();
    // Handles, dock, source size and initial top-left; not the relative flag.
    void assign(const TFourPointTransformation& other);

    void resizeSource(const TPoint& size) { FSourceAreaSize = size; }
    void setSourceSize(const TPoint& size) { FSourceAreaSize = size; }
    // x = width, y = height.
    TPoint getSourceSize() const { return FSourceAreaSize; }
    TFloatPoint getInitialTopLeftPosition() const { return FInitialTopLeftPosition; }

    TFloatPoint getPosition(THandleType handle) const;
    // Stores the position without constraints. The reference point keeps its
    // dock (setReferencePoint(position, 0)); a corner refreshes the edge
    // centres and a docked reference point.
    void setPosition(THandleType handle, const TFloatPoint& position);
    // Edge centres to the midpoints of their edges, a docked reference point
    // to its dock position.
    void updateExtraHandles();

    // Stores the reference point. snapDistance 0 keeps the dock; otherwise
    // the point docks to the centre or to the nearest handle closer than
    // snapDistance, else undocks (so a negative distance always undocks).
    void setReferencePoint(const TFloatPoint& position, double snapDistance);
    // Docks and moves the point to the dock position at once (rpdNone: stays).
    void setReferencePoint(TReferencePointDock dock);
    TReferencePointDock getReferencePointDock() const { return FReferencePointDock; }
    // Handles 1..8 in order: the first closer than snapDistance; hetNone when none.
    THandleType getNearestSizeHandle(const TFloatPoint& position, double snapDistance) const;

    // An undocked reference point travels with moveCorners.
    bool relativeReferencePoint() const { return FRelativeReferencePoint; }
    void setRelativeReferencePoint(bool value) { FRelativeReferencePoint = value; }

    // --- Queries ----------------------------------------------------------------

    // Smallest and largest x of the four corners.
    double getMinX() const;
    double getMaxX() const;
    // Component-wise minimum and maximum of the corners.
    TFloatPoint getTargetAreaTopLeft() const;
    TFloatPoint getTargetAreaBottomRight() const;
    // The integer rectangle spanned by the two (floored; fractions within
    // 1e-6 of an integer count as it), both ends inclusive.
    TRectangle getTargetArea() const;
    // The quad's centre: where the edge-centre diagonals cross.
    TFloatPoint getEdgeCenterDiagonalsCrossPoint() const;
    // From the centre to the centre plus (0, 100), respectively (100, 0).
    TLine2 getVerticalAxis() const;
    TLine2 getHorizontalAxis() const;
    // From (centre.x, p.y) to p; from (p.x, centre.y) to p.
    TLine2 getPerpendicularFromVerticalAxis(const TFloatPoint& position) const;
    TLine2 getPerpendicularFromHorizontalAxis(const TFloatPoint& position) const;
    // Where the perpendiculars through h's two neighbouring edge centres cross.
    TFloatPoint getNeighbourEdgesCenterOrthogonalsCrossPoint(THandleType handle) const;
    // The projection of p onto the nearest of the four lines through the
    // centre at 0, 45, 90 and 135 degrees (eight-direction lock).
    TFloatPoint getNearestPointOnLinesFromCenter(const TFloatPoint& position) const;
    TFloatPoint getRightEdgeCenter() const;
    // Reference point + (p - reference point) scaled per axis.
    TFloatPoint getScaledToCenterPoint(const TFloatPoint& position, double xScale, double yScale) const;
    double getHorizontalEdgeDistance() const;
    double getVerticalEdgeDistance() const;
    double getMaxHorizontalEdgeLength() const;
    double getMaxVerticalEdgeLength() const;
    // Degrees in [0, 360), counter-clockwise on screen.
    double getBottomEdgeRotationAngle() const;
    double getRotationAngleToRightEdgeCenter(const TFloatPoint& center) const;
    double getRotationAngleToRightEdgeCenter() const;
    // Top-left, top-right, bottom-right, bottom-left.
    std::unique_ptr<TPolygon2d> getRectanglePolygon() const;
    bool isInArea(const TFloatPoint& position) const;
    bool isHorizontallyFlipped() const;
    bool isVerticallyFlipped() const;
    // The bottom-right corner lies counter-clockwise of the top edge.
    bool isFlipped() const;
    // All nine handles within 1e-6.
    bool equals(const TFourPointTransformation& other) const;
    // Some corner differs (floored integer points with ignoreFraction).
    bool isCornersDifferent(const TFourPointTransformation& other, bool ignoreFraction) const;
    // Corners equal, reference points different.
    bool isObjectCenterChangeOnly(const TFourPointTransformation& other) const;
    // Every corner moved by the same integer (floored) difference, zero included.
    bool isIntTranslationOnly(const TFourPointTransformation& other) const;
    // Turned back by its angle, the quad spans exactly the source size.
    bool isRotationOnly() const;
    // The corners are the untransformed layout at the initial top-left.
    bool isInitial() const;

    // --- Moves (each writes through setPosition) ------------------------------

    // About the reference point, read once; positive = counter-clockwise.
    void rotate(double degrees);
    // Mirrors the corners at the reference point's x (y).
    void flipHorizontal();
    void flipVertical();
    // All corners; an undocked reference point too when the relative flag is set.
    void moveCorners(const TFloatPoint& distance);
    // moveCorners so that the top-left corner lands on topLeft.
    void realign(const TFloatPoint& topLeft);
    void moveCornerPointFreely(THandleType handle, const TFloatPoint& target);
    // Scales with the opposite corner fixed (keeps vanishing points).
    void moveCornerPointScaling(THandleType handle, const TFloatPoint& target);
    // Along the diagonal from the opposite corner, edges kept parallel.
    void moveCornerPointProportionalScaling(THandleType handle, const TFloatPoint& target);
    // Scales every corner about the reference point along the quad's axes;
    // lockToMaxScale uses the larger scale for both.
    void moveCornerPointCenterScaled(THandleType handle, const TFloatPoint& target, bool lockToMaxScale);
    // Onto the line of the nearer neighbouring edge.
    void moveCornerPointOnNearesNeibourEdge(THandleType handle, const TFloatPoint& target);
    // The opposite corner moves by the negated displacement.
    void moveCornerPointDiagonalInverted(THandleType handle, const TFloatPoint& target);
    // The nearer neighbouring edge grows or shrinks on both ends at once.
    void moveCornerPointEdgeSymmetric(THandleType handle, const TFloatPoint& target);
    // Moves an edge, keeping the lines of the side edges.
    void moveEdgeOnDiagonal(THandleType edge, const TFloatPoint& target);
    // Symmetric scaling of the edge and its opposite about the reference point.
    void moveEdgesCenterPointScaled(THandleType edge, const TFloatPoint& target);
    // Both corners of the edge move by target - edge centre; mirrorOpposite
    // moves the opposite edge the other way.
    void moveEdgeCenterFreely(THandleType edge, const TFloatPoint& target, bool mirrorOpposite);
    // Skew: the edge slides along its own line.
    void moveEdgeCenterOnEdge(THandleType edge, const TFloatPoint& target, bool mirrorOpposite);
    // Every corner to the centre of its pixel.
    void snapCornersToMiddles();
    // Like snapCornersToMiddles, but a coordinate within 0.5 of the same
    // coordinate of previous keeps the previous value.
    void snapCornersToMiddles(const TFourPointTransformation& previous);

private:
    // Places the four corners for top-left and size and docks at the centre.
    void setCorners(const TFloatPoint& topLeft, const TPoint& size);
    TFloatPoint getDockPosition(TReferencePointDock dock) const;
    // The corner an edge handle stands for, walking clockwise or not.
    static THandleType cornerOf(THandleType handle, bool clockwise);
    void moveCornerBy(THandleType corner, const TFloatPoint& delta);
    void moveEdgeBy(THandleType edge, const TFloatPoint& delta);

    TPoint FSourceAreaSize;
    // Indexed by THandleType; hetNone unused.
    std::array<TFloatPoint, 10> FHandles{};
    TFloatPoint FInitialTopLeftPosition = TFloatPoint::asEmpty();
    TReferencePointDock FReferencePointDock = rpdCenter;
    bool FRelativeReferencePoint = false;
};
