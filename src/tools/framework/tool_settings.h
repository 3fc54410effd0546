#pragma once

// The program-wide settings of the tools: the one fill settings object every
// fill reads, the settings records that the tool option panels edit, the
// tools read and the preferences store, and the bus event announcing changed
// four-point transformation settings.
//
// InitializeToolSettings runs once at start-up, before LoadPreferences: it
// sets the start-up defaults and registers the stored values ("Presets"
// section) with the preset store, so the load overrides the defaults with
// what is stored and the full save writes the records back.

#include <cstdint>
#include <memory>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/image/line_settings.h"

class THalftonePattern;
class TManagedHalftonePattern;

enum TShapeFillMode : int32_t {
    ftPaintMode,
    ftOutline,
    ftCircularGradient,
    ftHorizontalGradient,
    ftVerticalGradient,
    ftLinearGradient,
    ftRadialGradient,
    ftHorizLineContourGradient,
    ftVertLineContourGradient,
    ftContourGradient,
    ftOutlineGradient,
    ftBrushWrap,
    ftBrushPattern,
    ftAlignedBrushPattern
};
inline constexpr int32_t ShapeFillModeCount = 14;

// What every fill (flood fill, filled shapes, polygons, prepared shape fill) reads.
class TShapeFillModeSettings
{
public:
    TShapeFillModeSettings();
    ~TShapeFillModeSettings();
    TShapeFillModeSettings(const TShapeFillModeSettings&) = delete;
    TShapeFillModeSettings& operator=(const TShapeFillModeSettings&) = delete;

    TManagedHalftonePattern& halftonePattern() const { return *FHalftonePattern; }
    // The halftone pattern fills use: null unless useHalftonePattern is set.
    THalftonePattern* getActiveHalftonePattern() const;

    TShapeFillMode fillMode = ftPaintMode;
    // Colour tolerance of the flood fill.
    int32_t tolerance = 0;
    bool isolated = false;
    bool autoClose = false;
    bool useHalftonePattern = false;
    bool stopOnVisibleLayers = false;

private:
    std::unique_ptr<TManagedHalftonePattern> FHalftonePattern;
};

struct TTransformationSettings
{
    uint8_t transformationMode = 0;
    uint8_t preprocessing = 0;
    uint8_t postprocessing = 0;
    bool previewProcessing = false;
    bool showHandles = false;
    bool relativeReferencePoint = false;

    friend bool operator==(const TTransformationSettings&, const TTransformationSettings&) = default;
};

enum TTransformationSettingsElement : int32_t {
    tsReferencePoint,
    tsTransformationMode,
    tsPreprocessing,
    tsPostprocessing,
    tsPreviewProcessing,
    tsHandlesVisibility
};
inline constexpr int32_t TransformationSettingsElementCount = 6;
using TTransformationSettingsElements = TEnumSet<TTransformationSettingsElement, TransformationSettingsElementCount>;

// How the brush pick-up finds the colour that becomes transparent.
enum TBrushPickupTransparencyMode : int32_t { bptSecondColor, bptLayer, bptAuto, bptNoTransparency };
inline constexpr int32_t BrushPickupTransparencyModeCount = 4;

struct TPipetteSettings
{
    // 0 "Current", 1 "Current and below", 2 "All".
    uint8_t layerSelection = 0;
    // Not stored.
    uint8_t pickMode = 0;
    bool pickOnce = false;
    bool doubleClickToEdit = false;
};

// The extended edit mode and auto close of the selection shapes, the
// polygon selection and the filled shapes.
struct TShapeEditSettings
{
    bool extendedEditMode = false;
    bool autoClose = false;
};

struct TMagicWandBrushPickupSettings
{
    int32_t tolerance = 0;
    bool isolated = false;
    // 0 tolerance, 1 background colour, 2 transparency.
    int32_t mode = 0;
};

struct TMagicWandSelectionSettings
{
    int32_t tolerance = 0;
    bool isolated = false;
};

struct TBrushPickupSettings
{
    bool autoClose = false;
    bool assignHandleOnBrushPickup = false;
    bool trimOnBrushPickup = false;
    TBrushPickupTransparencyMode transparencyMode = bptSecondColor;
    int32_t animBrushFramesToGrab = 0;
    bool pickAnimBrush = false;
};

struct TContinuousPaintingSettings
{
    bool animPainting = false;
    bool stampAnimBrush = false;
};

struct TDottedPaintingSettings
{
    // Distance of the single dots.
    int32_t dotSpace = 0;
    int32_t mode = 0;
};

// The global records, all in one place.
struct TToolSettings
{
    TTransformationSettings transformation;
    TLineSettings lines;
    bool pixelPerfectDrawingEnabled = false;
    TPipetteSettings pipette;
    TShapeEditSettings selectionShape;
    TShapeEditSettings polygonSelection;
    TShapeEditSettings filledShape;
    bool magnifierRelativeZoom = false;
    bool moveLayerAutoSelectLayer = false;
    TMagicWandBrushPickupSettings magicWandBrushPickup;
    TBrushPickupSettings brushPickup;
    TMagicWandSelectionSettings magicWandSelection;
    TContinuousPaintingSettings continuousPainting;
    TDottedPaintingSettings dottedPainting;
};

// Sent when the four-point transformation settings change: by the option
// panel on a user change, by the transformation tool when a key toggles one.
// It carries a copy of the settings as they were when it was made.
class TTransformationSettingsChangedEvent : public TAppEvent
{
public:
    TTransformationSettingsChangedEvent(const TTransformationSettings& settings,
                                        TTransformationSettingsElements changedElements)
        : FSettings(settings), FChangedElements(changedElements)
    {
    }

    const TTransformationSettings& settings() const { return FSettings; }
    TTransformationSettingsElements changedElements() const { return FChangedElements; }

private:
    TTransformationSettings FSettings;
    TTransformationSettingsElements FChangedElements;
};

// The records; plain zeros until InitializeToolSettings.
TToolSettings& ToolSettings();
// The fill settings; null outside InitializeToolSettings .. TearDownToolSettings.
TShapeFillModeSettings* ShapeFillModeSettings();

// Start-up (after the formula library, before the file formats and before
// LoadPreferences): creates the fill settings, sets the defaults and
// registers the stored values with the preset store. Shut-down (after
// SavePreferences): unregisters and frees them.
void InitializeToolSettings();
void TearDownToolSettings();
