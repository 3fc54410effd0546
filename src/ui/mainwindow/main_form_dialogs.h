#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "base/enumerations.h"
#include "base/pixel_types.h"

class TColorConstraintSettings;
class TFrame;
class TProject;
class TProjectLayer;
struct TColorQuantizationPresets;

// A range of frames a dialog answered with, 1-based and inclusive, and the
// layers it applies to.
struct TFrameRangeAnswer
{
    int32_t firstFrame = 1;
    int32_t lastFrame = 1;
    TFrameLayerSelection layerSelection = flsSelected;
};

// How the frame-range dialog starts: its remembered values are kept under
// the classifier.
struct TFrameRangeRequest
{
    QString registryClassifier;
    bool autoSelectRange = false;
    bool preferCurrentFrame = false;
    bool allowLayerSelectionChange = false;
    TFrameLayerSelection layerSelection = flsSelected;
};

// The frames to insert and whether they copy the frame before them.
struct TInsertFramesAnswer
{
    int32_t count = 0;
    bool copyPrevious = false;
};

// The dialogs and commands of other windows that the menus call. Each is a
// slot: the program fills those that exist, tests fill fakes, and a menu
// item whose slot is empty stays disabled. An empty answer is a cancel.
struct TMainFormDialogSlots
{
    // --- Edit ---
    std::function<void()> editGradients;

    // --- Frame ---
    std::function<std::optional<TFrameRangeAnswer>(TProject&, const TFrameRangeRequest&)> frameRange;
    // The dialog resizes the project itself; true on OK.
    std::function<bool(TProject&)> resizeCanvas;
    std::function<void(TProject&)> copyFrameToSpareFrame;
    std::function<void(TProject&)> swapWithSpareFrame;

    // --- Layers, Selection, Processing ---
    std::function<void(TProject&, TProjectLayer&)> editLayerProperties;
    // Switches the alpha plane on or off after warning that the history goes.
    std::function<void(TProject&)> toggleAlphaPlane;
    // Grow, shrink, inside and outside border (the TBooleanMapOperations
    // modes); the dialog changes the selection itself. The window fills it
    // with its own dialog.
    std::function<void(TProject&, int32_t mode)> modifySelectionBorder;
    // True on OK.
    std::function<bool(TProject&)> patternDrawSettings;
    std::function<bool(TProject&)> stereoDrawSettings;

    // --- Animation ---
    // The new frame count.
    std::function<std::optional<int32_t>(TProject&)> frameCount;
    std::function<std::optional<TInsertFramesAnswer>(TProject&)> insertFrames;
    // The dialog changes the project itself.
    std::function<void(TProject&)> create3dAnimation;
    // A new project holding the frames laid out as one sheet; null when none.
    std::function<TProject*(TProject&)> createSpriteSheet;

    // --- Brush ---
    std::function<void()> animBrushSettings;
    // The brush's new transparent index, chosen over the brush's frame.
    std::function<std::optional<int32_t>(int32_t colorIndex, const TFrame& brushFrame)> brushTransparentColor;
    // Asked before a true-colour file becomes the brush; edits the presets
    // and answers OK. Unset, the stored presets count as confirmed.
    std::function<bool(TColorQuantizationPresets&)> colorQuantization;

    // --- Colors ---
    // The dialog replaces or swaps the pixels itself; true on OK.
    std::function<bool(TProject&)> replaceSwapColors;
    // The dialog changes the channel depths itself.
    std::function<void(TProject&)> changeColorChannelBits;
    // The dialog sets the palette itself; true on OK.
    std::function<bool(TProject&)> generateColorPalette;
    // Edits the settings shown over the palette; true on OK.
    std::function<bool(TColorConstraintSettings&, const TRGBTable8& palette)> colorConstraintSettings;
    // The palette library: the chosen palette file; nothing on cancel.
    std::function<std::optional<QString>(TProject&)> paletteLibrary;
};
