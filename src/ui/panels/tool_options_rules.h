#pragma once

// The rules of the tool options window that need no widgets: which settings
// panel a tool shows and which of the panel's option groups it allows, the
// window's preferred height, the pen-pressure range dragged on the pen panel
// and the reading of a typed symmetry centre.

#include <QString>

#include <cstdint>

#include "base/enumerations.h"

// The settings panels that serve tools; tpkNone stands for "no options".
enum TToolPanelKind : uint8_t {
    tpkNone,
    tpkContinuousPaint,
    tpkSingleDotSpacing,
    tpkLine,
    tpkFill,
    tpkMagnify,
    tpkPipette,
    tpkBrushPickup,
    tpkSpray,
    tpkFourPointTransformation,
    tpkMagicWandBrushPickup,
    tpkCrop,
    tpkShapeSelection,
    tpkPolygonSelection,
    tpkMagicWandSelection,
    tpkMoveLayer,
};

// The option groups of the four-point transformation panel.
enum TFourPointOption : uint8_t {
    fptoTransformationMode = 1,
    fptoProcessing = 2,
    fptoReferencePoint = 4,
    fptoMetaTransform = 8,
    fptoExtra = 16,
};
inline constexpr uint8_t AllFourPointOptions =
    fptoTransformationMode | fptoProcessing | fptoReferencePoint | fptoMetaTransform | fptoExtra;

struct TLinePanelFlags
{
    bool allowExtendedEdit = false;
    bool allowEvenStepping = false;
    bool allowPixelPerfectDrawing = false;
    friend bool operator==(const TLinePanelFlags&, const TLinePanelFlags&) = default;
};

struct TFillPanelFlags
{
    bool floodFill = false;
    bool stopOnVisibleLayersOptionAvailable = false;
    bool autoCloseOptionAvailable = false;
    bool paintModeAvailable = false;
    bool extendedEditModeAvailable = false;
    friend bool operator==(const TFillPanelFlags&, const TFillPanelFlags&) = default;
};

struct TBrushPickupPanelFlags
{
    bool autoCloseOptionAvailable = false;
    bool assignBrushHandleOptionAvailable = false;
    friend bool operator==(const TBrushPickupPanelFlags&, const TBrushPickupPanelFlags&) = default;
};

// The panel of a tool and the flags set on it before it is shown; only the
// flags of the chosen panel's kind mean anything.
struct TToolPanelChoice
{
    TToolPanelKind kind = tpkNone;
    TLinePanelFlags line;
    TFillPanelFlags fill;
    TBrushPickupPanelFlags brushPickup;
    uint8_t fourPointOptions = 0;
};

TToolPanelChoice ToolPanelFor(TToolIdentifier tool);

// The height the window arrangement gives the window: 100 .. 270 (a short
// column keeps room for the other windows' rows).
int32_t ToolOptionsPreferredHeight(int32_t precalculated);

// The pen's pressure range in percent.
struct TPressureRange
{
    int32_t minPressure = 10;
    int32_t maxPressure = 90;
    friend bool operator==(const TPressureRange&, const TPressureRange&) = default;
};

// The range bar sits 4 pixels inside its frame; x is the pointer in the
// frame. The nearer end (the upper one from the middle on) follows, keeping
// the two at least 10 apart.
TPressureRange DragPressureRange(TPressureRange range, int32_t x);
// The live pressure bar's width: the pressure in percent, rounded half away from zero.
int32_t PressureBarWidth(double pressure);

// A typed centre coordinate: a number rounded to the nearest half; text
// that is no number (or the "unset" marker -99999) keeps `current`.
double ParseCenterCoordinate(const QString& text, double current);
// The centre coordinate as the edits show it.
QString FormatCenterCoordinate(double value);

// The fill panel's pattern preview: a repeating pattern shows its ramp at
// s(128) x s(32); a fixed one its cells at zoom 2, at most s(128) wide and
// s(32) .. s(64) high. s scales from 96 dpi by `dpiScale`.
struct TPatternPreviewSize
{
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const TPatternPreviewSize&, const TPatternPreviewSize&) = default;
};
TPatternPreviewSize PatternPreviewSize(bool fixedPattern, int32_t patternWidth, int32_t patternHeight,
                                       int32_t pixelWidth, int32_t pixelHeight, double dpiScale);
