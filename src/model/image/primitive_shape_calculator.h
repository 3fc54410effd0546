#pragma once

// A pixel shape in two forms: its outline as dots in drawing order (hollow
// shapes, brush outlines) and its filled area as one span per row (filled
// shapes, brush shapes). Coordinates are shape-local, from (0, 0).

#include <cstdint>

#include "base/rectangle.h"
#include "base/types.h"

class TPrimitiveShapeCalculator
{
public:
    virtual ~TPrimitiveShapeCalculator() = default;

    virtual void calculateDots() = 0;
    virtual void calculateScanlines() = 0;
    // Empties dots, spans and both areas.
    virtual void reset();

    // UndefinedPoint outside 0 .. dotCount() - 1.
    TPoint getDot(int32_t index) const;
    int32_t dotCount() const { return FDotCount; }
    // One span per row from row 0; empty rows are removed by the calculators that say so.
    const TScanlineAreaArray& scanlineAreas() const { return FScanlineAreas; }
    // The bounding rectangle of the shape's pixels.
    const TRectangle& contentArea() const { return FContentArea; }
    // From (0, 0) to the far corner of the content.
    const TRectangle& overallArea() const { return FOverallArea; }

protected:
    // Rows empty spans.
    void initScanlineAreas(int32_t rowCount);
    // The content area from the spans, or from the dots when there are any.
    void updateAreas();
    // Keeps the rows with a positive width, in order.
    void removeEmptyScanlines();
    // For calculators that only make spans: the outline dots traced from the
    // spans, down the right edge and back up the left edge, each dot a pixel of
    // the shape. Does nothing when there are dots already.
    void calculateOutlineDots();

    TPointArray FDots;
    int32_t FDotCount = 0;
    TScanlineAreaArray FScanlineAreas;
    TRectangle FContentArea;
    TRectangle FOverallArea;
};
