#pragma once

// Colour commands over ranges of frames that the menus and the palette and
// layers windows share. Each cancels the running tool operation first and
// records one undo step through the model.

#include <cstdint>

#include "base/enumerations.h"

class TGradient;
class TProject;

// Remaps the chosen frames and layers (asked with the frame-range dialog,
// remembered under "remapColors") from their former palettes to their current
// ones, onto the gradient when one is given, or resampled with dithering.
void RemapColors(TProject& project, bool resample, const TGradient* gradient);

// Reduces the colours of the chosen frames and layers as the colour-reduction
// dialog answers; tells the user once per session when every layer shares one
// palette afterwards and did not before.
void ReduceColors(TProject& project, TFrameLayerSelection layerSelection, int32_t firstFrame, int32_t lastFrame,
                  bool allowLayerSelectionChange, bool allowFrameRangeChange, bool allowIndividualPalettes);

// Switches the alpha plane on or off after the user agreed to lose the undo
// history (tile-map projects: only with every connected project open and
// synchronisation on).
void ToggleAlphaPlane(TProject& project);

// Swaps the active frame of the active layer with the spare frame as an undo
// step; a second swap of the same frame right after takes the first back.
void SwapWithSpareFrame(TProject& project);
// Copies the active frame of the active layer into the spare frame (no undo step).
void CopyFrameToSpareFrame(TProject& project);

// A new project holding every frame laid out as one picture, frame n at
// column (n - 1) mod columns and row (n - 1) div columns, the rows asked
// for; null when the user cancels or it cannot be made.
TProject* CreateSpriteSheet(TProject& project);
