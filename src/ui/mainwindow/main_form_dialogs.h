#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

#include "base/enumerations.h"
#include "base/numeric.h"
#include "base/pixel_types.h"

class TBitmapStatistics;
class TColorConstraintSettings;
class TFrame;
class TGradient;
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

// The image files the single-images dialog chose, in list order, from one
// folder, and where each image's top-left corner goes in its frame.
struct TSingleImagesAnswer
{
    QString folder;
    QStringList fileNames;
    int32_t alignX = 0;
    int32_t alignY = 0;
};

// What the colour-reduction dialog starts with and may change.
struct TReduceColorsRequest
{
    TFrameLayerSelection layerSelection = flsAll;
    // 0, 0: no range given.
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    bool allowLayerSelectionChange = true;
    bool allowFrameRangeChange = true;
    bool allowIndividualPalettes = true;
};

// The colour import's answer: the project's palette is already the final
// one (undoable); the source may follow it through the map (-1: unmapped).
struct TColorImportAnswer
{
    bool remapSource = false;
    TIntArray8 importToProjectColorMap{};
    TRGBTable8 finalRgbTable{};
};

// How "Save all modified" saves the projects that never had a project file.
enum TSaveProjectOption : int32_t {
    // A new project file each.
    spCreateProject,
    // Their image or animation file where they have one, else a new project file.
    spCreateProjectIfNeeded,
    // Their image or animation file, asked for where they have none.
    spNoProjects
};

// The number dialog of the playback start and end buttons.
struct TNumberEntryRequest
{
    int32_t value = 1;
    int32_t minimum = 1;
    int32_t maximum = 1;
    // Where the dialog's bottom-left corner goes, on the screen.
    QPoint bottomLeft;
};

// The gradient list's answer: the position of the gradient chosen, or none
// (-1) and whether the gradient editor was asked for instead.
struct TGradientListAnswer
{
    int32_t gradientIndex = -1;
    bool openEditor = false;
};

// The dialogs and commands of other windows that the menus call. Each is a
// slot: the program fills those that exist, tests fill fakes, and a menu
// item whose slot is empty stays disabled. An empty answer is a cancel.
struct TMainFormDialogSlots
{
    // --- File ---
    // The project the creation dialog made; null on cancel.
    std::function<TProject*()> createProject;
    // How "Save all modified" saves projects never saved as a project;
    // nothing on cancel.
    std::function<std::optional<TSaveProjectOption>()> saveAllOptions;
    // The dialog changes the project's settings itself; true on OK.
    std::function<bool(TProject&)> projectSettings;
    std::function<void(TProject&)> print;
    std::function<void()> preferences;
    // The workspace dialogs, given the current project (or none); true on OK.
    std::function<bool(TProject*)> saveWorkspaceAs;
    std::function<bool(TProject*)> manageWorkspaces;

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
    // Remaps the chosen frames (all tiles of a tile-map project) from their
    // former palette, onto the gradient when given, dithered when
    // resampling; one undo step.
    std::function<void(TProject&, bool resample, const TGradient* gradient)> remapColors;
    std::function<void(TProject&, const TReduceColorsRequest&)> reduceColors;
    // Removes the colours over the whole project as one undo step.
    std::function<void(TProject&, TColorRemovalMethod, TColorRemovalDetection)> removeColors;
    // Places the colours, with their use, into the project's palette.
    std::function<std::optional<TColorImportAnswer>(TProject&, const TRGBTable8& colors,
                                                    const TBitmapStatistics& usage)>
        importColors;
    // The palette window's switch between its select and edit areas.
    std::function<void()> toggleColorSelectEditArea;

    // --- Tile Mapping ---
    // The tile set window takes the project (a project without tile mapping
    // only that); shown, it places itself beside the canvas the first time.
    std::function<void(TProject&, bool show)> showTileSet;
    // Converts the project or changes its tile-mapping settings; true on OK.
    std::function<bool(TProject&)> tileMappingSettings;
    std::function<void(TProject&)> connectedTileMapProjects;
    // Imports the tile sheet file into the library; true on OK.
    std::function<bool(TProject&, const QString& fileName)> importTiles;
    std::function<void(TProject&)> exportTiles;
    std::function<void(TProject&)> exportTileMappingData;

    // --- Image and animation files ---
    // Edits the project's frame export settings (frame -1: an animation,
    // whose range may change); true on OK. Unset, the stored settings count
    // as confirmed.
    std::function<bool(TProject&, int32_t singleFrameIndex)> frameExportSettings;
    // Edits the project's image-series settings; the chosen image writer's
    // type id, nothing on cancel.
    std::function<std::optional<QString>(TProject&)> saveAsSingleImages;
    // The files to load as consecutive frames (of the project, or of a new
    // one for none); nothing on cancel.
    std::function<std::optional<TSingleImagesAnswer>(TProject*)> loadSingleImages;

    // --- Lower row and tool palette ---
    // The number typed into the dialog, however it was closed.
    std::function<int32_t(const TNumberEntryRequest&)> playbackFrameEntry;
    // The text-brush dialog; true when the brush holds the text.
    std::function<bool()> textBrush;
    // The gradient list, its top-left corner at the given screen point.
    std::function<TGradientListAnswer(const QPoint&)> selectGradient;

    // --- Keyboard-only commands ---
    // The speed/delay dialog of the project's frames; true on OK. Opened by
    // the delay unit button, its bottom-right corner goes to the given
    // screen point; else it places itself.
    std::function<bool(TProject&, std::optional<QPoint> bottomRight)> animationSpeed;
    // The light-table settings of the project, shown modally.
    std::function<void(TProject&)> lightTableSettings;
    // The layer-effects editor of the layer; true on OK.
    std::function<bool(TProject&, TProjectLayer&)> layerEffects;

    // --- Help ---
    // The about box, shown modally.
    std::function<void()> aboutBox;
};
