#pragma once

// Markers drawn with inverted pixels (TInversePixelLineProcessor): the
// rubber-band lines of a shape being drawn, cross-hair lines through one or
// two dots, and one marked pixel. Their setters record the areas they change;
// the elements have no area of their own and are never hit.

#include <memory>
#include <vector>

#include "canvas/canvas_element.h"
#include "model/image/line.h"

// A position marked by a cross-hair; inactive dots draw nothing.
struct TSelectionCrossDot
{
    int32_t x = 0;
    int32_t y = 0;
    bool active = false;

    bool equals(const TSelectionCrossDot& other) const { return *this == other; }
    friend bool operator==(const TSelectionCrossDot&, const TSelectionCrossDot&) = default;
};

class TMultiLineShapeCanvasOverlay : public TCanvasElement
{
public:
    // Visible.
    TMultiLineShapeCanvasOverlay(const QString& id, int32_t zOrderPosition);

    // The finished edges and the rubber-band edges. A line equal to the last
    // one of its list is dropped.
    void addFixedLine(std::unique_ptr<TLine> line);
    void clearFixedLines();
    void addDynamicLine(std::unique_ptr<TLine> line);
    void clearDynamicLines();
    const TLineList& fixedLines() const { return FFixedLines; }
    const TLineList& dynamicLines() const { return FDynamicLines; }

    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

private:
    void addLine(TLineList& lines, std::unique_ptr<TLine> line);
    void clearLines(TLineList& lines);

    TLineList FFixedLines;
    TLineList FDynamicLines;
};

class TSelectionCrossCanvasOverlay : public TCanvasElement
{
public:
    // Visible.
    TSelectionCrossCanvasOverlay(const QString& id, int32_t zOrderPosition);

    // Dot 1 or 2; any other number does nothing.
    void showCrossDot(int32_t number, const TPoint& position);
    void hideCrossDot(int32_t number);
    void hideCrossDots();
    const TSelectionCrossDot& crossDot1() const { return FCrossDot1; }
    const TSelectionCrossDot& crossDot2() const { return FCrossDot2; }
    void setCrossDot1(const TSelectionCrossDot& dot) { setCrossDot(FCrossDot1, dot); }
    void setCrossDot2(const TSelectionCrossDot& dot) { setCrossDot(FCrossDot2, dot); }

    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

private:
    void setCrossDot(TSelectionCrossDot& field, const TSelectionCrossDot& dot);

    TSelectionCrossDot FCrossDot1;
    TSelectionCrossDot FCrossDot2;
};

class TSinglePixelCanvasOverlay : public TCanvasElement
{
public:
    // Visible.
    TSinglePixelCanvasOverlay(const QString& id, int32_t zOrderPosition);

    void showDot(const TPoint& position);
    void hideDot();
    const TSelectionCrossDot& dot() const { return FDot; }

    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

private:
    void setDot(const TSelectionCrossDot& dot);

    TSelectionCrossDot FDot;
};

// The row and the column of a cross-hair dot, as far as views reach.
void AddCrossAreas(TCanvasElement& element, const TSelectionCrossDot& dot);
