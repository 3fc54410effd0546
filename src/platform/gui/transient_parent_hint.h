#pragma once

class QWindow;

// Tells the window manager again which window a top-level window belongs to
// (its transient parent, WM_TRANSIENT_FOR on X11). Some window managers
// (openbox among them) read the owner only when they first take a window on;
// a window that appears before its owner does is then kept as a window of its
// own, and the owner covers it each time it comes forward. Renewing the hint
// once the owner is on the screen links the two.
//
// True when the hint was written; false off X11, without a transient parent,
// or while either window has no native window yet.
bool RenewTransientParentHint(const QWindow& window);
