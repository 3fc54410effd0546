/*
 * Holds the global tool settings and moves them to and from the preset store.
 * InitializeToolSettings creates the fill settings, writes the defaults and then registers a
 * preset holder; collectPresets copies the globals into the stored records, and applyPresets
 * copies them back while bringing enumerations and choices into range. The fill settings and the
 * holder live until TearDownToolSettings, whereas the plain records exist for the whole run.
 */
#include "tools/framework/tool_settings.h"

#include <algorithm>

#include "core/preferences.h"
#include "model/imaging/halftone_pattern.h"

namespace {

// Carries the records in and out of the stored values ("Presets" section).
class TToolSettingsPresets : public IPresetHolder
{
public:
    void collectPresets(TExternalPresets& presets) override;
    void applyPresets(const TExternalPresets& presets) override;
};

// A plain object rather than a pointer, so ToolSettings() can return a reference even before
// initialization and after tear-down.
TToolSettings GlobalToolSettings;
std::unique_ptr<TShapeFillModeSettings> GlobalShapeFillModeSettings;
std::unique_ptr<TToolSettingsPresets> GlobalPresets;

// A stored ordinal outside the enumeration falls back to `fallback`.
template <typename TEnum>
TEnum StoredOrdinal(int32_t value, int32_t count, TEnum fallback)
{
    // With a count of 4, the values 0 to 3 are cast, while -1 and 4 give the fallback.
    return value >= 0 && value < count ? static_cast<TEnum>(value) : fallback;
}

void TToolSettingsPresets::collectPresets(TExternalPresets& presets)
{
    const TToolSettings& s = GlobalToolSettings;
    TToolPresets& t = presets.tools;
    t.pixelPerfectDrawingEnabled = s.pixelPerfectDrawingEnabled;
    t.pipetteLayerSelection = s.pipette.layerSelection;
    t.pipettePickOnce = s.pipette.pickOnce;
    t.pipetteDoubleClickToEdit = s.pipette.doubleClickToEdit;
    t.magnifierRelativeZoom = s.magnifierRelativeZoom;
    t.moveLayerAutoSelectLayer = s.moveLayerAutoSelectLayer;
    t.magicWandBrushPickupLimitType = s.magicWandBrushPickup.mode;
    t.magicWandBrushPickupTolerance = s.magicWandBrushPickup.tolerance;
    // The two magic wand isolated flags are stored as integers; applyPresets reads every nonzero
    // value as true.
    t.magicWandBrushPickupIsolated = s.magicWandBrushPickup.isolated ? 1 : 0;
    t.magicWandSelectionIsolated = s.magicWandSelection.isolated ? 1 : 0;
    t.magicWandSelectionTolerance = s.magicWandSelection.tolerance;
    t.stampAnimBrush = s.continuousPainting.stampAnimBrush;
    t.animPainting = s.continuousPainting.animPainting;
    t.dotSpace = s.dottedPainting.dotSpace;
    t.dottedPaintingMode = s.dottedPainting.mode;
    t.relativeReferencePoint = s.transformation.relativeReferencePoint;
    t.brushPickupAutoClose = s.brushPickup.autoClose;
    t.assignHandleOnBrushPickup = s.brushPickup.assignHandleOnBrushPickup;
    t.trimOnBrushPickup = s.brushPickup.trimOnBrushPickup;
    t.brushPickupTransparencyMode = s.brushPickup.transparencyMode;
    t.animBrushFramesToGrab = s.brushPickup.animBrushFramesToGrab;
    t.pickAnimBrush = s.brushPickup.pickAnimBrush;
    t.filledShapeExtendedEditMode = s.filledShape.extendedEditMode;

    // Without fill settings, the fill part of the presets is left as it came.
    if (const TShapeFillModeSettings* fill = GlobalShapeFillModeSettings.get()) {
        TFillPresets& f = presets.fill;
        f.fillMode = fill->fillMode;
        f.useHalftonePattern = fill->useHalftonePattern;
        f.halftonePatternFileName = fill->halftonePattern().fileName();
        f.tolerance = fill->tolerance;
        f.isolated = fill->isolated;
        f.autoClose = fill->autoClose;
    }
}

void TToolSettingsPresets::applyPresets(const TExternalPresets& presets)
{
    TToolSettings& s = GlobalToolSettings;
    const TToolPresets& t = presets.tools;
    s.pixelPerfectDrawingEnabled = t.pixelPerfectDrawingEnabled;
    // Three choices: 0 "Current", 1 "Current and below", 2 "All".
    s.pipette.layerSelection = static_cast<uint8_t>(std::clamp(t.pipetteLayerSelection, 0, 2));
    s.pipette.pickOnce = t.pipettePickOnce;
    s.pipette.doubleClickToEdit = t.pipetteDoubleClickToEdit;
    s.magnifierRelativeZoom = t.magnifierRelativeZoom;
    s.moveLayerAutoSelectLayer = t.moveLayerAutoSelectLayer;
    // Clamping moves a bad value to the nearest valid one, 7 to 2 and -3 to 0, unlike
    // StoredOrdinal, which replaces it with a fixed fallback.
    s.magicWandBrushPickup.mode = std::clamp(t.magicWandBrushPickupLimitType, 0, 2);
    s.magicWandBrushPickup.tolerance = t.magicWandBrushPickupTolerance;
    s.magicWandBrushPickup.isolated = t.magicWandBrushPickupIsolated != 0;
    s.magicWandSelection.isolated = t.magicWandSelectionIsolated != 0;
    s.magicWandSelection.tolerance = t.magicWandSelectionTolerance;
    s.continuousPainting.stampAnimBrush = t.stampAnimBrush;
    s.continuousPainting.animPainting = t.animPainting;
    s.dottedPainting.dotSpace = t.dotSpace;
    s.dottedPainting.mode = t.dottedPaintingMode;
    s.transformation.relativeReferencePoint = t.relativeReferencePoint;
    s.brushPickup.autoClose = t.brushPickupAutoClose;
    s.brushPickup.assignHandleOnBrushPickup = t.assignHandleOnBrushPickup;
    s.brushPickup.trimOnBrushPickup = t.trimOnBrushPickup;
    // The fallback for a bad stored value is bptLayer, not the record's initial bptSecondColor.
    s.brushPickup.transparencyMode =
        StoredOrdinal(t.brushPickupTransparencyMode, BrushPickupTransparencyModeCount, bptLayer);
    s.brushPickup.animBrushFramesToGrab = t.animBrushFramesToGrab;
    s.brushPickup.pickAnimBrush = t.pickAnimBrush;
    s.filledShape.extendedEditMode = t.filledShapeExtendedEditMode;

    if (TShapeFillModeSettings* fill = GlobalShapeFillModeSettings.get()) {
        const TFillPresets& f = presets.fill;
        // Valid ordinals are 0 to 13; a stored 14 becomes ftPaintMode.
        fill->fillMode = StoredOrdinal(f.fillMode, ShapeFillModeCount, ftPaintMode);
        fill->useHalftonePattern = f.useHalftonePattern;
        fill->halftonePattern().setFileName(f.halftonePatternFileName);
        fill->tolerance = f.tolerance;
        fill->isolated = f.isolated;
        fill->autoClose = f.autoClose;
    }
}

} // namespace

// The pattern is created with the settings and not replaced, so halftonePattern() can dereference
// it without a check.
TShapeFillModeSettings::TShapeFillModeSettings() : FHalftonePattern(std::make_unique<TManagedHalftonePattern>()) {}

// Defaulted here because the header only declares TManagedHalftonePattern, and unique_ptr needs
// the complete type to delete it.
TShapeFillModeSettings::~TShapeFillModeSettings() = default;

THalftonePattern* TShapeFillModeSettings::getActiveHalftonePattern() const
{
    // The pointer refers into this object's own pattern and must not outlive the settings.
    return useHalftonePattern ? &FHalftonePattern->pattern() : nullptr;
}

TToolSettings& ToolSettings()
{
    return GlobalToolSettings;
}

TShapeFillModeSettings* ShapeFillModeSettings()
{
    return GlobalShapeFillModeSettings.get();
}

void InitializeToolSettings()
{
    // Makes a repeated call possible: the earlier holder is unregistered before its replacement is
    // created.
    TearDownToolSettings();
    GlobalShapeFillModeSettings = std::make_unique<TShapeFillModeSettings>();

    // Built as a fresh record and assigned whole, so values from an earlier initialization do not
    // survive in fields not named here.
    TToolSettings defaults;
    defaults.transformation.previewProcessing = true;
    defaults.transformation.showHandles = true;
    // Here 1 means "Current and below"; the magic wand pick-up mode 2 set further down means
    // transparency.
    defaults.pipette.layerSelection = 1;
    defaults.pipette.pickMode = 0;
    defaults.lines.dottingSettings.n = 8;
    defaults.lines.dottingSettings.mode = DContinous;
    defaults.lines.snapType = stIsometric;
    defaults.magicWandBrushPickup.mode = 2;
    defaults.magicWandSelection.isolated = true;
    GlobalToolSettings = defaults;

    GlobalPresets = std::make_unique<TToolSettingsPresets>();
    // Comes last, when the fill settings and defaults that the holder works on are in place. The
    // store is given a plain pointer; GlobalPresets keeps the ownership.
    RegisterPresetHolder(GlobalPresets.get());
}

void TearDownToolSettings()
{
    // The holder must be unregistered before it is freed, or the store would keep a dangling
    // pointer. The check lets this run before the first initialization or twice in a row;
    // GlobalToolSettings keeps its values.
    if (GlobalPresets != nullptr) {
        UnregisterPresetHolder(GlobalPresets.get());
        GlobalPresets.reset();
    }
    GlobalShapeFillModeSettings.reset();
}
