#pragma once

// The keyboard-only commands of the Layers group that change the project
// directly: light table, visible planes, layer effects and the rotation of
// the selected frames. Each answers whether it changed anything; the caller
// posts the refresh.

#include "model/history/frame_structure_operations.h"
#include "model/image/plane_types.h"

class TProject;

bool ToggleLightTableOfActiveLayer(TProject& project);
// The other effectively visible layers take the opposite of the active
// layer's state, then the active layer's is inverted: all end alike.
bool ToggleLightTableOfVisibleLayers(TProject& project);
// Only for a project with alpha and while the other plane is visible, so
// that one plane always stays visible.
bool ToggleVisiblePlane(TProject& project, TFrameContainerType plane);
// Only when the active layer has an enabled effect.
bool ToggleEffectsOfActiveLayer(TProject& project);
// The effectively visible layers with an enabled effect all take the
// opposite of the first such layer's switch.
bool ToggleEffectsOfVisibleLayers(TProject& project);
// Rotates the time line's selected frames of the selected layers by one
// position as one undo step; false (nothing recorded) when nothing moved.
bool ShiftSelectedFramePositions(TProject& project, TRotateDirection direction);
