#pragma once

// Platform hook behind RefreshMouseCursor: reads the mouse position and sets
// the cursor to that same position, so that the window below the cursor sets its shape
// again. Does nothing when no GUI application object exists.
void PlatformRefreshMouseCursor();
