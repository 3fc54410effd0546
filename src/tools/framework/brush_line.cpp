/*
 * Walks a line dot by dot and hands the positions to the paint handler. The public fields are set
 * first, then prepare(), draw() and finish() run in that order; draw() calls neither of the others
 * itself. processDot() is the shared path: it snaps a position, drops repeats and paints, using
 * the dot recorder that prepare() makes and finish() frees.
 */
#include "tools/framework/brush_line.h"

#include "model/image/line.h"
#include "model/image/snap_grid.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "tools/framework/dot_recorder.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/pixel_perfect_filter.h"

TAbstractBrushLine::TAbstractBrushLine() = default;

TAbstractBrushLine::~TAbstractBrushLine() = default;

void TAbstractBrushLine::prepare()
{
    // Only snapping can bring a line back to a dot it stamped.
    if (snapGrid != nullptr)
        FDotRecorder = std::make_unique<TDotRecorder>();
    // Both values are saved before the first dot because painting may move them on; without a
    // brush or a gradient they are 0.
    const TBitmapBrush* brush = paintModeDrawHandler != nullptr ? paintModeDrawHandler->brush() : nullptr;
    FInitialBrushColor = brush != nullptr ? brush->color() : 0;
    FInitialGradientCycleIndex = gradient != nullptr ? gradient->currentCycleIndex() : 0;
}

void TAbstractBrushLine::finish()
{
    if (processingMode == pmAutonomous && paintModeDrawHandler != nullptr) {
        paintModeDrawHandler->finalizeStroke();
        if (TBitmapBrush* brush = paintModeDrawHandler->brush(); brush != nullptr && brush->color() != FInitialBrushColor)
            brush->setColors(FInitialBrushColor, brush->transparentColor());
        if (gradient != nullptr)
            gradient->setCycleIndex(FInitialGradientCycleIndex);
    }
    FDotRecorder.reset();
}

void TAbstractBrushLine::processDot(TPoint dotPos, int32_t dotIdx, int32_t dotCount)
{
    // Runs ahead of the checks, so the callback also hears of dots that are then dropped as
    // repeats or for want of a handler.
    if (onBeforeDotPlacement)
        onBeforeDotPlacement(dotIdx, dotCount);
    if (paintModeDrawHandler == nullptr)
        return;
    TBitmapBrush* brush = paintModeDrawHandler->brush();
    if (brush == nullptr)
        return;
    if (snapGrid != nullptr)
        dotPos = snapGrid->getSnapPosition(dotPos, brush->width(), brush->height());
    // A product of 1 means a 1 x 1 brush; a 2 x 1 brush gives 2 and skips the filter.
    if (pixelPerfectDrawingProcessor != nullptr && brush->width() * brush->height() == 1)
        pixelPerfectDrawingProcessor->processPixel(
            paintModeDrawHandler->projectColorFrame(), paintModeDrawHandler->projectAlphaFrame(), dotPos,
            paintModeDrawHandler->projectColorBackupFrame(), paintModeDrawHandler->projectAlphaBackupFrame());
    // A repeated position ends here, before scaling, painting, the frame switch and the brush
    // animation, so none of these moves on for it.
    if (FDotRecorder != nullptr && !FDotRecorder->recordDot(dotPos))
        return;
    if (processingMode == pmAutonomous)
        paintModeDrawHandler->applyStrokeScalingOperations(dotIdx, dotCount);
    paintModeDrawHandler->paintBrush(dotPos);
    if (animPainting && onFrameSwitch)
        onFrameSwitch();
    // The last dot does not advance the animation: of 5 dots, 0 to 3 do and 4 does not.
    if (dotIdx < dotCount - 1)
        brush->playAnimBrush();
}

void TStraightBrushLine::setDots(const TPoint& startPosition, const TPoint& endPosition)
{
    FFirstDot = startPosition;
    FLastDot = endPosition;
}

void TStraightBrushLine::draw()
{
    TLine line(FFirstDot, FLastDot);
    line.setLineSettings(lineSettings);
    // Counted after the settings are applied and captured by value, so the dots are all reported
    // against the same total.
    const int32_t dotCount = line.getDotCount();
    line.process([this, dotCount](int32_t x, int32_t y, TLine& /*line*/, int32_t dotNumber) {
        processDot(TPoint{x, y}, dotNumber, dotCount);
    });
}

void TStraightBrushLine::draw(const TPoint& startPosition, const TPoint& endPosition)
{
    setDots(startPosition, endPosition);
    draw();
}
