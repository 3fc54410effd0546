#pragma once

#include "ui/common/window_layout_manager.h"

#include <array>

class TBaseForm;

// The windows a layout places, by their entry in TAppWindowPositions; a null
// entry is a window the program does not have (yet) and is skipped both ways.
// The windows are not owned.
using TLayoutWindows = std::array<TBaseForm*, TAppWindowPositions::WindowCount>;

// The current places of the windows; missing windows keep a reset entry.
TAppWindowPositions CaptureWindowPositions(const TLayoutWindows& windows);
TWindowPositionSettings CaptureWindowPosition(const TBaseForm& window);

// Puts the windows where the layout says. An entry of 50 pixels or less in
// width or height (a window the layout never knew) leaves its window alone;
// the main window is never hidden, and tool windows are brought back onto a
// screen when the layout lies off every screen there is now.
void ApplyWindowPositions(const TLayoutWindows& windows, const TAppWindowPositions& positions);
void ApplyWindowPosition(TBaseForm& window, const TWindowPositionSettings& settings, bool isMainWindow);
