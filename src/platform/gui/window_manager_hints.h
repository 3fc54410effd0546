#pragma once

#include <QMargins>

class QWindow;

// What Qt leaves unsaid to the X11 window manager. Off X11 (Wayland, the
// offscreen platform of the tests) both do nothing.

// Tells the window manager again which window a top-level window belongs to
// (its transient parent, WM_TRANSIENT_FOR). Some window managers (openbox
// among them) read the owner only when they first take a window on; a window
// that appears before its owner does is then kept as a window of its own, and
// the owner covers it each time it comes forward. Renewing the hint once the
// owner is on the screen links the two.
//
// True when the hint was written; false without a transient parent, or while
// either window has no native window yet.
bool RenewTransientParentHint(const QWindow& window);

// The frame the window manager draws (or, for a window not shown yet, will
// draw) around the window: left, top, right and bottom, in the program's own
// pixels (the screen's divided by the display scale). Before the first
// showing Qt knows no frame, so a size given then as the outer size would
// grow by the frame once the window is shown; window managers answer the
// freedesktop request for an estimate. Empty without a window manager that
// answers within a tenth of a second, or without a native window.
QMargins ExpectedFrameMargins(const QWindow& window);

// True when the window manager puts the corner of the window's frame, not of
// the window itself, where the program asks a window to go (its window
// gravity in WM_NORMAL_HINTS is not static). Qt chooses that gravity when it
// creates the native window. True off X11 and without a native window.
bool WindowManagerPlacesFrameCorner(const QWindow& window);
