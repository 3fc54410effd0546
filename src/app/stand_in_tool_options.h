#pragma once

// What the stand-in tool bar offers until the tool palette and its option
// panels exist: the registered tools, the paint modes, the foreground and
// background indexes of the plane being edited, a square brush of a chosen
// size, and Undo/Redo by key. Widgets only present these; the choices land
// in the tool manager, the drawing framework, the shared drawing values and
// the global brush.

#include <QString>

#include <cstdint>
#include <vector>

#include "base/enumerations.h"
#include "tools/framework/named_shortcuts.h"

class TStandInToolOptions
{
public:
    struct TToolEntry
    {
        TToolIdentifier identifier = tlUndefined;
        QString caption;
    };

    // Every tool the tool manager holds, in creation order.
    static std::vector<TToolEntry> tools();
    static TToolIdentifier activeTool();
    static void selectTool(TToolIdentifier identifier);

    // The caption of each of the paint modes, indexed by TPaintMode.
    static QString paintModeCaption(TPaintMode mode);
    static TPaintMode paintMode();
    static void setPaintMode(TPaintMode mode);

    static int32_t foregroundIndex();
    static int32_t backgroundIndex();
    // Each also recolours the brush with the new foreground.
    static void setForegroundIndex(int32_t index);
    static void setBackgroundIndex(int32_t index);

    // The global brush becomes a size x size square of the foreground index.
    static void setSquareBrush(int32_t size);
    // The side of the global brush (its width); 1 without one.
    static int32_t brushSize();

    // Ctrl+Z undoes and Ctrl+Y redoes in the current project, unless the
    // drawing framework claims the key. True when the key did either.
    static bool handleUndoRedoKey(TShortCut shortCut);
};
