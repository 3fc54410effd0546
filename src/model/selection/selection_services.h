#pragma once

// Start-up and shut-down of this folder's program-wide parts: every project
// made in between gets a floating selection, every layer stack the floating
// pixels overlays, and the program has its one frame clipboard.

void InitializeSelectionServices();
void TearDownSelectionServices();
