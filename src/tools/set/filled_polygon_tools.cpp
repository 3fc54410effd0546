/*
 * Sets up the polygon tool and answers the questions its base class asks about cursor, hint, paint
 * mode and closing. The answers are read from the current settings at each call, so a changed fill
 * mode counts at once.
 */
#include "tools/set/filled_polygon_tools.h"

#include "core/text_table.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_settings.h"

namespace {

// Without settings, the paint mode is assumed.
bool FillsWithPaintMode()
{
    const TShapeFillModeSettings* settings = ShapeFillModeSettings();
    return settings == nullptr || settings->fillMode == ftPaintMode;
}

} // namespace

TFilledPolygonTool::TFilledPolygonTool(TDrawingFramework& drawingFramework)
    : TAbstractFilledPolygonTool(drawingFramework)
{
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = true;
    FRespectLayerLock = true;
    FAllowsTemporaryPipette = true;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = true;
    FSupportsDoubleClick = false;
    // The other button closes the polygon instead.
    FStopOnOtherMouseButton = false;
    FSupportsAlpha = true;
    FSupportsPressure = false;
    FSupportsSmartCopy = false;
    reset();
}

// A special cursor from the base class takes precedence.
int32_t TFilledPolygonTool::getCursor() const
{
    const int32_t cursor = TAbstractFilledPolygonTool::getCursor();
    return cursor == crDefault ? PolygonCursor : cursor;
}

QString TFilledPolygonTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.filledPolygon.usage.hint"));
}

bool TFilledPolygonTool::usesPaintMode() const
{
    return FillsWithPaintMode();
}

// The paint mode counts only if the fill uses it: with another fill mode the selection is not
// modified, even under PMSelection.
bool TFilledPolygonTool::modifiesPixelSelection() const
{
    return FillsWithPaintMode() && drawingFramework().paintMode() == PMSelection;
}

bool TFilledPolygonTool::getAutoClose() const
{
    const TShapeFillModeSettings* settings = ShapeFillModeSettings();
    return settings != nullptr && settings->autoClose;
}
