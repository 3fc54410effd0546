/*
 * Each overlay keeps its marker as state and, when that changes, records the project areas of the
 * old and the new marker as pending updates. Its render walks the areas it is given, limits them
 * to the view port and inverts the marker's pixels inside them. One processor serves a whole
 * render call, so neither overlapping areas nor crossing lines invert a pixel twice.
 */
#include "canvas/pixel_line_marker_overlays.h"

#include "canvas/canvas_view_information.h"
#include "canvas/inverse_pixel_line_processor.h"

namespace {

// How far cross-hair lines reach: the widest and highest frame.
constexpr int32_t CrossLineReach = 32000;

// The row starts at project x 0, not at the dot: a dot at (5, 7) gives y 7, x 0 to 31999.
// CrossColumn does the same downwards.
TRectangle CrossRow(const TSelectionCrossDot& dot)
{
    return TRectangle::fromValues(0, dot.y, CrossLineReach, 1);
}

TRectangle CrossColumn(const TSelectionCrossDot& dot)
{
    return TRectangle::fromValues(dot.x, 0, 1, CrossLineReach);
}

// The areas to draw in: each area clipped to the project rectangle the view shows.
template<class Draw>
void ForEachViewArea(const TRectangleList& projectAreas, const ICanvasViewInformation& view, Draw draw)
{
    const TRectangle viewPort = view.getViewPortProject();
    for (int32_t i = 0; i < projectAreas.count(); ++i)
    {
        const TRectangle area = projectAreas.get(i);
        // Calling clip changes the rectangle itself, so it works on a copy and draw still gets the
        // area as it was given.
        TRectangle clipped = area;
        if (!clipped.clip(viewPort).isEmpty())
            draw(area, clipped);
    }
}

} // namespace

void AddCrossAreas(TCanvasElement& element, const TSelectionCrossDot& dot)
{
    // Two thin strips are recorded, since one rectangle around both would span 32000 by 32000
    // pixels.
    element.addPendingUpdateArea(CrossRow(dot));
    element.addPendingUpdateArea(CrossColumn(dot));
}

// --- Multi-line shape --------------------------------------------------------------------

TMultiLineShapeCanvasOverlay::TMultiLineShapeCanvasOverlay(const QString& id, int32_t zOrderPosition)
    : TCanvasElement(id, zOrderPosition)
{
    setVisible(true);
}

void TMultiLineShapeCanvasOverlay::addFixedLine(std::unique_ptr<TLine> line)
{
    addLine(FFixedLines, std::move(line));
}

void TMultiLineShapeCanvasOverlay::clearFixedLines()
{
    clearLines(FFixedLines);
}

void TMultiLineShapeCanvasOverlay::addDynamicLine(std::unique_ptr<TLine> line)
{
    addLine(FDynamicLines, std::move(line));
}

void TMultiLineShapeCanvasOverlay::clearDynamicLines()
{
    clearLines(FDynamicLines);
}

void TMultiLineShapeCanvasOverlay::addLine(TLineList& lines, std::unique_ptr<TLine> line)
{
    // Only the last line is compared, so a line equal to an earlier one is still added. A null
    // line is ignored.
    if (line == nullptr || (!lines.empty() && lines.back()->equals(*line)))
        return;
    // The area must be read before the move below, which leaves the pointer null.
    addPendingUpdateArea(line->getArea());
    lines.push_back(std::move(line));
}

void TMultiLineShapeCanvasOverlay::clearLines(TLineList& lines)
{
    // The bounding rectangle of all lines has to be gathered while they still exist. It can be
    // larger than the lines themselves: two short lines far apart also bring in the space between
    // them.
    TRectangle covered;
    for (const auto& line : lines)
        covered.include(line->getArea());
    addPendingUpdateArea(covered);
    lines.clear();
}

void TMultiLineShapeCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                          const ICanvasViewInformation& canvasViewInformation)
{
    TInversePixelLineProcessor processor(canvasBitmap, canvasViewInformation);
    ForEachViewArea(projectAreas, canvasViewInformation, [&](const TRectangle& area, const TRectangle& clipped) {
        // The processor gets the unclipped area because invertPixel tests the view port by itself;
        // the clipped one only serves to choose lines below.
        processor.setClipArea(area);
        // Fixed and dynamic lines share the processor, so a dot common to both, such as a joint
        // between two edges, is inverted once and stays visible. A chosen line is walked from end
        // to end, with each dot tested on its own.
        for (const TLineList* lines : {&FFixedLines, &FDynamicLines})
            for (const auto& line : *lines)
                if (line->coversArea(clipped))
                    processor.invertLine(line->firstDot(), line->lastDot());
    });
}

// --- Selection crosses -------------------------------------------------------------------

TSelectionCrossCanvasOverlay::TSelectionCrossCanvasOverlay(const QString& id, int32_t zOrderPosition)
    : TCanvasElement(id, zOrderPosition)
{
    setVisible(true);
}

void TSelectionCrossCanvasOverlay::showCrossDot(int32_t number, const TPoint& position)
{
    const TSelectionCrossDot dot{position.x, position.y, true};
    if (number == 1)
        setCrossDot1(dot);
    else if (number == 2)
        setCrossDot2(dot);
}

void TSelectionCrossCanvasOverlay::hideCrossDot(int32_t number)
{
    // A default dot is inactive, so setCrossDot records the old cross and nothing new.
    if (number == 1)
        setCrossDot1({});
    else if (number == 2)
        setCrossDot2({});
}

void TSelectionCrossCanvasOverlay::hideCrossDots()
{
    hideCrossDot(1);
    hideCrossDot(2);
}

// Both comparisons need the old value, so the field is assigned last. Moving an active dot from
// (5, 5) to (8, 5) records both crosses, hiding it records only the old one, and setting an equal
// dot records nothing.
void TSelectionCrossCanvasOverlay::setCrossDot(TSelectionCrossDot& field, const TSelectionCrossDot& dot)
{
    if (field.active && !field.equals(dot))
        AddCrossAreas(*this, field);
    if (dot.active && !dot.equals(field))
        AddCrossAreas(*this, dot);
    field = dot;
}

void TSelectionCrossCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                          const ICanvasViewInformation& canvasViewInformation)
{
    TInversePixelLineProcessor processor(canvasBitmap, canvasViewInformation);
    ForEachViewArea(projectAreas, canvasViewInformation, [&](const TRectangle& area, const TRectangle& clipped) {
        processor.setClipArea(area);
        for (const TSelectionCrossDot* dot : {&FCrossDot1, &FCrossDot2})
        {
            if (!dot->active)
                continue;
            TRectangle row = CrossRow(*dot);
            // Clipping first cuts the 32000 pixels down to the part in view, which keeps the line
            // walk short. The row is one pixel high, so its two corners share the same y and the
            // line is horizontal.
            if (!row.clip(clipped).isEmpty())
                processor.invertLine(row.getTopLeft(), row.getBottomRight());
            // The column meets the row at the dot, where the shared processor leaves the pixel
            // inverted once.
            TRectangle column = CrossColumn(*dot);
            if (!column.clip(clipped).isEmpty())
                processor.invertLine(column.getTopLeft(), column.getBottomRight());
        }
    });
}

// --- Single pixel ------------------------------------------------------------------------

TSinglePixelCanvasOverlay::TSinglePixelCanvasOverlay(const QString& id, int32_t zOrderPosition)
    : TCanvasElement(id, zOrderPosition)
{
    setVisible(true);
}

void TSinglePixelCanvasOverlay::showDot(const TPoint& position)
{
    setDot({position.x, position.y, true});
}

void TSinglePixelCanvasOverlay::hideDot()
{
    setDot({});
}

void TSinglePixelCanvasOverlay::setDot(const TSelectionCrossDot& dot)
{
    // The old position has to be recorded before FDot is replaced, or the marker left there would
    // have no pending update.
    if (FDot.active && !FDot.equals(dot))
        AddCrossAreas(*this, FDot);
    if (dot.active && !dot.equals(FDot))
        AddCrossAreas(*this, dot);
    FDot = dot;
}

void TSinglePixelCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                       const ICanvasViewInformation& canvasViewInformation)
{
    if (!FDot.active)
        return;
    // One processor for all areas: where two areas overlap on the dot, a
    // processor of each would invert it back.
    TInversePixelLineProcessor processor(canvasBitmap, canvasViewInformation);
    ForEachViewArea(projectAreas, canvasViewInformation, [&](const TRectangle&, const TRectangle& clipped) {
        // The dot is tested against the clipped area here, so the processor needs no clip area of
        // its own.
        if (clipped.isInArea(FDot.x, FDot.y))
            processor.invertPixel(FDot.x, FDot.y);
    });
}
