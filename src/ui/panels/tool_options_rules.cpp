/*
 * Holds the calculations behind the tool options as functions without shared state: which panel
 * and options a tool gets, how a drag changes a pressure range, how centre coordinates are read
 * and written, and how large a pattern preview is. Results depend on the arguments alone, so the
 * functions can be called in any order.
 */
#include "ui/panels/tool_options_rules.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/numeric.h"

TToolPanelChoice ToolPanelFor(TToolIdentifier tool)
{
    // Tools not listed below return this default choice, and options a case does not set keep
    // their defaults.
    TToolPanelChoice choice;
    switch (tool) {
    case tlPaintContinuous:
        choice.kind = tpkContinuousPaint;
        break;
    case tlPaintDotted:
        choice.kind = tpkSingleDotSpacing;
        break;
    case tlOval:
    case tlRectangle:
    case tlline:
    case tlPolygon:
    case tlCurve:
        choice.kind = tpkLine;
        // One case serves five tools, so the flags are derived from the tool: tlline gets even
        // stepping but neither extended editing nor pixel-perfect drawing.
        choice.line.allowExtendedEdit = tool == tlOval || tool == tlRectangle;
        choice.line.allowEvenStepping = tool == tlline || tool == tlPolygon || tool == tlCurve;
        choice.line.allowPixelPerfectDrawing = tool == tlPolygon;
        break;
    case tlFilledOval:
    case tlFilledRectangle:
    case tlFilledPolygon:
    case tlfloodfill:
        choice.kind = tpkFill;
        choice.fill.floodFill = tool == tlfloodfill;
        choice.fill.stopOnVisibleLayersOptionAvailable = tool == tlfloodfill;
        choice.fill.autoCloseOptionAvailable = tool == tlFilledPolygon;
        choice.fill.paintModeAvailable = true;
        choice.fill.extendedEditModeAvailable = tool == tlFilledOval || tool == tlFilledRectangle;
        break;
    case tlMagnify:
        choice.kind = tpkMagnify;
        break;
    case tlPipette:
    case tlStencilDefinition:
        choice.kind = tpkPipette;
        break;
    case tlRectangularBrushPickup:
    case tlPolygonalBrushPickup:
        choice.kind = tpkBrushPickup;
        choice.brushPickup.autoCloseOptionAvailable = tool == tlPolygonalBrushPickup;
        choice.brushPickup.assignBrushHandleOptionAvailable = tool == tlRectangularBrushPickup;
        break;
    case tlSpray:
        choice.kind = tpkSpray;
        break;
    case tlRotateBrush:
    case tlRotatePixels:
        choice.kind = tpkFourPointTransformation;
        // Clears a single flag and keeps the remaining four-point options.
        choice.fourPointOptions = AllFourPointOptions & ~fptoTransformationMode;
        break;
    case tlSkewBrush:
    case tlSkewPixels:
    case tlScalePixels:
        choice.kind = tpkFourPointTransformation;
        choice.fourPointOptions = fptoProcessing | fptoMetaTransform;
        break;
    case tlFourPointBrushTransformation:
    case tlFourPointPixelTransformation:
        choice.kind = tpkFourPointTransformation;
        choice.fourPointOptions = AllFourPointOptions;
        break;
    case tlMagicWandBrushPickup:
        choice.kind = tpkMagicWandBrushPickup;
        break;
    case tlCrop:
        choice.kind = tpkCrop;
        break;
    case tlRectangleSelection:
    case tlOvalSelection:
        choice.kind = tpkShapeSelection;
        break;
    case tlPolygonSelection:
        choice.kind = tpkPolygonSelection;
        break;
    case tlMagicWandSelection:
        choice.kind = tpkMagicWandSelection;
        break;
    case tlMoveLayer:
        choice.kind = tpkMoveLayer;
        break;
    default:
        break;
    }
    return choice;
}

int32_t ToolOptionsPreferredHeight(int32_t precalculated)
{
    return std::clamp(precalculated, 100, 270);
}

TPressureRange DragPressureRange(TPressureRange range, int32_t x)
{
    // The scale starts 4 pixels in, with one pixel per unit: x = 54 is value 50.
    const int32_t v = std::clamp(x - 4, 0, 100);
    // The midpoint decides which end moves. In a range of 20 to 60, value 50 moves the maximum and
    // value 24 the minimum.
    if (v >= range.minPressure && v >= (range.minPressure + range.maxPressure) / 2) {
        range.maxPressure = v;
        // Keeps the ends at least 10 apart by pushing the dragged end away: with a minimum of 20,
        // value 25 gives a maximum of 30.
        if (std::abs(v - range.minPressure) < 10)
            range.maxPressure = range.minPressure + 10;
    } else {
        range.minPressure = v;
        if (std::abs(range.maxPressure - v) < 10)
            range.minPressure = range.maxPressure - 10;
    }
    // The push can leave the scale, so the other end gives way here. Dragging to 100 with a
    // minimum of 92 first gives 102, then ends as 90 to 100.
    range.maxPressure = std::clamp(std::max(range.maxPressure, 10), 0, 100);
    range.minPressure = std::clamp(std::min(range.minPressure, 90), 0, 100);
    return range;
}

int32_t PressureBarWidth(double pressure)
{
    return static_cast<int32_t>(std::round(pressure * 100));
}

double ParseCenterCoordinate(const QString& text, double current)
{
    QString normalized = text.trimmed();
    // A comma is taken as a decimal separator, never as a thousands separator: 1,234 reads as
    // 1.234.
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(normalized, &ok);
    // Unreadable or non-finite input, and exactly -99999, leaves the current coordinate in place.
    if (!ok || !std::isfinite(value) || value == -99999)
        return current;
    // Halves round away from the centre of the axis on both sides of zero.
    return std::copysign(RoundToHalf(std::fabs(value)), value);
}

QString FormatCenterCoordinate(double value)
{
    // Up to 12 significant digits without trailing zeros, so 3.0 shows as 3. The decimal point is
    // a dot in any locale, which ParseCenterCoordinate() reads back.
    return QString::number(value, 'g', 12);
}

TPatternPreviewSize PatternPreviewSize(bool fixedPattern, int32_t patternWidth, int32_t patternHeight,
                                       int32_t pixelWidth, int32_t pixelHeight, double dpiScale)
{
    const auto scaled = [dpiScale](int32_t value) { return static_cast<int32_t>(std::lround(value * dpiScale)); };
    if (!fixedPattern)
        return {scaled(128), scaled(32)};
    // Shows the pattern at twice its size within limits. The width has only an upper limit, while
    // the height also has a lower one: a 16 x 8 pattern with 1 x 1 pixels at scale 1 gives 32 x
    // 32, the height raised from 16.
    return {std::min(scaled(128), patternWidth * 2 * pixelWidth),
            std::max(scaled(32), std::min(scaled(64), patternHeight * 2 * pixelHeight))};
}
