/*
 * Reads and changes the tool choices, which live in the tool manager, the drawing framework, the
 * shared drawing values and the global brush; nothing is stored here. The getters and setters look
 * up their owner on every call, and give a default or do nothing when it is null. A new colour or
 * brush size is written to the brush and then announced through the application's event queue, so
 * that listeners learn of the changed brush.
 */
#include "app/stand_in_tool_options.h"

#include <algorithm>
#include <array>

#include "base/shortcut_text.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/shared_drawing_state.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/selection/operation_util.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_manager.h"

namespace {

// The Mode menu's captions; modes without a menu item go by their name.
constexpr std::array<const char16_t*, TPaintModeCount> PaintModeCaptions = {
    u"None",
    u"Paint",
    u"Paint, transparent colour overrides alpha",
    u"Halftone",
    u"Formula",
    u"Erase",
    u"Full erase",
    u"Background colour",
    u"Brightness",
    u"Translucent",
    u"Colour mix-in",
    u"Color Cycle",
    u"Tint",
    u"Inc/Dec Hue",
    u"Inc/Dec Saturation",
    u"Difference",
    u"High Pass",
    u"Soften",
    u"Soften more",
    u"Additive blur",
    u"Light Edges SE",
    u"Light Edges NW",
    u"Emboss I",
    u"Emboss II",
    u"Gray",
    u"Rub through",
    u"Paint single Color",
    u"Invert",
    u"Shade",
    u"Multi Shade",
    u"Replace",
    u"Smear",
    u"Blend",
    u"Selection",
    u"Hue",
};

// Plain letter codes; handleUndoRedoKey() adds the Ctrl bit to form the whole shortcut.
constexpr uint16_t KeyZ = 'Z';
constexpr uint16_t KeyY = 'Y';

// The event is a local variable, so handlers must be done with it when process() returns. Without
// a queue the brush still changes, but nobody is told.
void AnnounceBrushRedefinition(TBitmapBrush* brush)
{
    if (TAppEventQueue* queue = AppEventQueue()) {
        TBrushRedefinitionEvent event(brush);
        queue->process(&event, false);
    }
}

void RecolourBrush()
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    // A custom brush keeps its own colours, so neither a recolouring nor an event follows.
    if (brush == nullptr || brush->isCustom())
        return;
    // The setters below clamp to 0..255, so the cast to a byte loses nothing for an index set
    // through them. The transparent colour is handed back unchanged.
    brush->setColors(static_cast<uint8_t>(TStandInToolOptions::foregroundIndex()), brush->transparentColor());
    AnnounceBrushRedefinition(brush);
}

} // namespace

std::vector<TStandInToolOptions::TToolEntry> TStandInToolOptions::tools()
{
    std::vector<TToolEntry> entries;
    TToolManager* manager = ToolManager();
    if (manager == nullptr)
        return entries;
    for (const auto& tool : manager->tools()) {
        // Only the first line of a hint serves as the caption: "Pen\nDraws lines" gives "Pen". A
        // tool whose first line is blank is named by its number, such as "Tool 12" for identifier
        // 12.
        QString caption = tool->getHint().section(u'\n', 0, 0).trimmed();
        if (caption.isEmpty())
            caption = QStringLiteral("Tool %1").arg(static_cast<int>(tool->getId()));
        // The caption is a copy of the hint as it reads now; a caller that wants later wording has
        // to call tools() again.
        entries.push_back({tool->getId(), caption});
    }
    return entries;
}

TToolIdentifier TStandInToolOptions::activeTool()
{
    TToolManager* manager = ToolManager();
    TCanvasTool* tool = manager != nullptr ? manager->getActiveTool(true) : nullptr;
    return tool != nullptr ? tool->getId() : tlUndefined;
}

void TStandInToolOptions::selectTool(TToolIdentifier identifier)
{
    if (TToolManager* manager = ToolManager())
        manager->setActiveTool(identifier);
}

QString TStandInToolOptions::paintModeCaption(TPaintMode mode)
{
    // Guards the table lookup: valid modes run from 0 to TPaintModeCount - 1, and any other value
    // gives a null string.
    if (mode < 0 || mode >= TPaintModeCount)
        return {};
    return QString::fromUtf16(PaintModeCaptions[static_cast<size_t>(mode)]);
}

TPaintMode TStandInToolOptions::paintMode()
{
    TDrawingFramework* framework = DrawingFramework();
    return framework != nullptr ? framework->paintMode() : PMPaint;
}

void TStandInToolOptions::setPaintMode(TPaintMode mode)
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->setPaintMode(mode);
}

int32_t TStandInToolOptions::foregroundIndex()
{
    return SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->foregroundDrawingColor() : 0;
}

int32_t TStandInToolOptions::backgroundIndex()
{
    return SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->backgroundDrawingColor() : 0;
}

void TStandInToolOptions::setForegroundIndex(int32_t index)
{
    if (SharedGlobalUIValues == nullptr)
        return;
    // Out-of-range input is pulled to the nearest end: -5 becomes 0 and 300 becomes 255. The index
    // is stored before RecolourBrush() runs, because that reads it back from the shared values.
    SharedGlobalUIValues->setForegroundDrawingColor(std::clamp(index, 0, 255));
    RecolourBrush();
}

void TStandInToolOptions::setBackgroundIndex(int32_t index)
{
    if (SharedGlobalUIValues == nullptr)
        return;
    SharedGlobalUIValues->setBackgroundDrawingColor(std::clamp(index, 0, 255));
    RecolourBrush();
}

void TStandInToolOptions::setSquareBrush(int32_t size)
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    // When no rectangle can be made, the colours stay as they are and no event is sent. Unlike
    // RecolourBrush(), this does not spare a custom brush, as the shape itself is being replaced.
    if (brush == nullptr || !brush->createRectangle(size, size))
        return;
    brush->setColors(static_cast<uint8_t>(foregroundIndex()), brush->transparentColor());
    AnnounceBrushRedefinition(brush);
}

int32_t TStandInToolOptions::brushSize()
{
    // A brush of width 0 counts as 1, so the result is never below the smallest size the tool bar
    // offers.
    return CurrentBitmapBrush != nullptr ? std::max(CurrentBitmapBrush->width(), 1) : 1;
}

bool TStandInToolOptions::handleUndoRedoKey(TShortCut shortCut)
{
    // The whole shortcut is compared, so a further modifier, as in Ctrl+Shift+Z, matches neither.
    const bool undo = shortCut == (KeyZ | ShortCutCtrlBit);
    const bool redo = shortCut == (KeyY | ShortCutCtrlBit);
    if (!undo && !redo)
        return false;
    TDrawingFramework* framework = DrawingFramework();
    // The framework is asked before anything is undone, so a tool that uses the key itself keeps
    // it; false leaves the key to the caller.
    if (framework != nullptr && framework->isShortCutUsed(shortCut))
        return false;
    if (undo)
        TOperationUtil::executeStandardUndo(CurrentProject);
    else
        TOperationUtil::executeStandardRedo(CurrentProject);
    // The key counts as handled even when there was nothing to undo or redo, since no result is
    // looked at.
    return true;
}
