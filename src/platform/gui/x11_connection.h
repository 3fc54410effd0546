#pragma once

struct xcb_connection_t;

// The X11 connection Qt opened; null on other platforms, which may offer the
// X11 interface too (offscreen) without an X server behind it.
xcb_connection_t* X11Connection();
