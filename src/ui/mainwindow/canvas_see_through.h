#pragma once

#include "ui/common/window_layout_windows.h"

// What the see-through canvas asks of the windows besides the canvas
// windows themselves: with a current project and no full-screen window the
// main window's empty work space shows what lies below it; while a
// full-screen window shows the canvas, every other window vanishes.
struct TSeeThroughState
{
    bool workSpaceSeeThrough = false;
    bool windowsHidden = false;

    static TSeeThroughState of(bool seeThrough, bool projectCurrent, bool fullScreenOpen);
};

// The main window is the layout's main entry; missing windows are skipped.
// The work space shows through by the main window's translucent background,
// which a compositor needs to show; the window state is set regardless.
void ApplySeeThroughState(const TLayoutWindows& windows, TSeeThroughState state);
