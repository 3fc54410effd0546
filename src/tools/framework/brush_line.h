#pragma once

// Brush lines: the brush stamped at every dot of a line between two integer
// points. Before a dot is stamped it may be snapped to a grid, filtered by
// the pixel-perfect processor and tested against the line's dot recorder (so
// snapped dots are stamped once). The stamping is the draw handler's.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/geometry_types.h"
#include "model/image/line_settings.h"

class TBitmapPixelPerfectDrawProcessor;
class TDotRecorder;
class TGradient;
class TGrid;
class TPaintModeDrawHandler;

using TOnFrameSwitch = std::function<void()>;
using TOnBeforeDotPlacement = std::function<void(int32_t dotIdx, int32_t dotCount)>;

class TAbstractBrushLine
{
public:
    // pmAutonomous: the line runs the handler's per-dot and per-line work
    // itself; pmIndividual: the caller does.
    enum TProcessingMode : int32_t { pmAutonomous, pmIndividual };

    TAbstractBrushLine();
    virtual ~TAbstractBrushLine();
    TAbstractBrushLine(const TAbstractBrushLine&) = delete;
    TAbstractBrushLine& operator=(const TAbstractBrushLine&) = delete;

    virtual void draw() = 0;
    // Before drawing: makes the dot recorder (with a snap grid), remembers the
    // brush colour and the gradient's cycle index.
    void prepare();
    // After drawing: in autonomous mode finalizes the stroke and puts the
    // brush colour and the cycle index back; frees the dot recorder.
    void finish();
    void processDot(TPoint dotPos, int32_t dotIdx, int32_t dotCount);

    TLineSettings lineSettings;
    bool animPainting = false;
    TGradient* gradient = nullptr;                                       // not owned
    const TGrid* snapGrid = nullptr;                                     // not owned
    TPaintModeDrawHandler* paintModeDrawHandler = nullptr;               // not owned
    TOnFrameSwitch onFrameSwitch;
    TOnBeforeDotPlacement onBeforeDotPlacement;
    TProcessingMode processingMode = pmAutonomous;
    TBitmapPixelPerfectDrawProcessor* pixelPerfectDrawingProcessor = nullptr; // not owned

private:
    uint8_t FInitialBrushColor = 0;
    int32_t FInitialGradientCycleIndex = 0;
    std::unique_ptr<TDotRecorder> FDotRecorder;
};

class TStraightBrushLine : public TAbstractBrushLine
{
public:
    void setDots(const TPoint& startPosition, const TPoint& endPosition);
    void draw() override;
    void draw(const TPoint& startPosition, const TPoint& endPosition);

private:
    TPoint FFirstDot{0, 0};
    TPoint FLastDot{0, 0};
};
