#pragma once

// What the layer steps and the layer commands share.

#include "core/ui_events.h"

// What the user interface refreshes after a change of the layer tree.
inline constexpr TUiUpdateElementsSet LayerChangeUiElements = {ueActiveFramePixelDisplay, ueForegroundColorSelector,
                                                               ueBackgroundColorSelector, ueLayers, ueLayerSelection,
                                                               ueColorPalettes};

// LayerChangeUiElements without ueLayers.
inline constexpr TUiUpdateElementsSet LayerChangeUiElementsWithoutLayers = {
    ueActiveFramePixelDisplay, ueForegroundColorSelector, ueBackgroundColorSelector, ueLayerSelection,
    ueColorPalettes};
