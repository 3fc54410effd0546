#pragma once

// Guide lines through a project position across the whole view: the
// symmetry axes, and the symmetry centre while it is being placed. View-bound:
// drawn on the view the cursor entered last.

#include "base/float_point.h"
#include "base/pixel_types.h"
#include "canvas/canvas_element.h"

class TProject;

class TRulerCrossLineCanvasOverlay : public TCanvasElement
{
public:
    enum TRulerType : int32_t
    {
        rtColor,      // one solid colour
        rtMultiColor  // stripes of both colours
    };

    // Visible and view-bound; white and black, both lines on, no position.
    TRulerCrossLineCanvasOverlay(const QString& id, int32_t zOrderPosition, TProject& project, TRulerType rulerType);

    void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation) override;

    void showCrossLine(const TFloatPoint& crossCenter);
    void hide();
    const TFloatPoint& crossCenter() const { return FCrossCenter; }
    bool showHorizontalLine() const { return FShowHorizontalLine; }
    void setShowHorizontalLine(bool value);
    bool showVerticalLine() const { return FShowVerticalLine; }
    void setShowVerticalLine(bool value);
    TPixel color1() const { return FColor1; }
    void setColor1(TPixel color) { FColor1 = color; }
    TPixel color2() const { return FColor2; }
    void setColor2(TPixel color) { FColor2 = color; }
    TProject& project() const { return FProject; }

    // The project row and column the lines cover; empty without a position.
    TRectangle horizontalLineArea() const;
    TRectangle verticalLineArea() const;

private:
    void addLineAreas();

    TFloatPoint FCrossCenter = TFloatPoint::asEmpty();
    TProject& FProject;
    TRulerType FRulerType;
    TPixel FColor1;
    TPixel FColor2;
    bool FShowHorizontalLine = true;
    bool FShowVerticalLine = true;
};

// The axes of the project's symmetry, kept in step at every update pass.
class TSymmetryAxisCanvasOverlay : public TRulerCrossLineCanvasOverlay
{
public:
    TSymmetryAxisCanvasOverlay(const QString& id, int32_t zOrderPosition, TProject& project);

    void prepareRendering() override;
};

// The cross that follows the symmetry centre tool.
class TSymmetryAxisDefinitionCanvasOverlay : public TRulerCrossLineCanvasOverlay
{
public:
    TSymmetryAxisDefinitionCanvasOverlay(const QString& id, int32_t zOrderPosition, TProject& project);
};
