/*
 * Moves the user's settings between global records and a persistent store, one named value at a
 * time. A TValueExchange knows whether it loads or saves, and the same Exchange functions run in
 * both directions. Tool settings are staged in ExternalPresets: registered holders fill it before
 * a save and receive it after a load. Start-up defaults must be set before the first load, because
 * some values fall back to what the record already holds. Project defaults have a reader and
 * writer of their own and share only the root key and a section.
 */
#include "core/preferences.h"

#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/message_timer.h"
#include "core/recent_files.h"
#include "core/reg_ini_file.h"
#include "core/settings.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// The working copies of the settings, shared by the whole program. Loading and saving change or
// read them in place without a lock, so neither may run while another thread uses them.
TPreferences Preferences;
TAppPresets AppPresets;
TOptionFlags OptionFlags;
TExternalPresets ExternalPresets;
// Not stored: SetStartupDefaults puts it back to flsCurrent, and neither load nor save exchanges
// it.
TFrameLayerSelection BrushPickupLayerSelection = flsCurrent;

namespace {

// Section names are part of the stored format. A changed name makes the load look in an empty
// place, and the user's values there fall back to defaults.
const QString SectionDirectories = QStringLiteral("Directories");
const QString SectionPreferences = QStringLiteral("Preferences");
const QString SectionPresets = QStringLiteral("Presets");
const QString SectionOptions = QStringLiteral("Options");

// The virtual-key code of the space bar in the low byte, with no modifier flags in the high byte.
constexpr int32_t SpaceKeyShortcut = 32;
// Used twice, as the start-up range and as the replacement for a stored range that is too narrow.
constexpr int32_t DefaultMinPressure = 10;
constexpr int32_t DefaultMaxPressure = 90;
constexpr int32_t LoadedAlphaShade = 15;

// The list is a function-local static, made on first use, so a holder that registers itself while
// static objects are still being constructed finds a usable list whatever the order of the source
// files. It stores bare pointers and owns none of the holders.
std::vector<IPresetHolder*>& PresetHolders()
{
    static std::vector<IPresetHolder*> holders;
    return holders;
}

// Without a catalog the fallback is an empty name, which then stays in the presets when the store
// has no pattern either.
QString DefaultHalftonePatternFile(const IHalftonePatternCatalog* halftonePatterns)
{
    return halftonePatterns ? halftonePatterns->defaultPatternFile() : QString();
}

// One description of every stored value serves both directions, so the load
// reads each value under the name the save writes it.
class TValueExchange
{
public:
    // Keeps a reference to the store, which must outlive this object. The direction is fixed for
    // the object's life, so one load or one save needs one exchange.
    TValueExchange(TRegIniFile& reg, bool saving) : FReg(reg), FSaving(saving) {}

    bool saving() const { return FSaving; }

    // The basic pattern of the class: a save writes the field and ignores the default, a load
    // overwrites the field. That is why callers may pass an empty or meaningless default when
    // saving.
    void integer(const QString& section, const QString& name, int32_t& field, int32_t defaultValue)
    {
        if (FSaving)
            FReg.WriteInteger(section, name, field);
        else
            field = FReg.ReadInteger(section, name, defaultValue);
    }

    // Booleans are "0" or "1" whichever writer stores them; any non-zero integer reads true.
    void flag(const QString& section, const QString& name, bool& field, bool defaultValue)
    {
        if (FSaving)
            FReg.WriteBool(section, name, field);
        else
            field = FReg.ReadBool(section, name, defaultValue);
    }

    // Ordinals outside the enumeration read as the default.
    template <typename E>
    void enumeration(const QString& section, const QString& name, E& field, E defaultValue, int32_t count)
    {
        if (FSaving) {
            FReg.WriteInteger(section, name, static_cast<int32_t>(field));
            return;
        }
        const int32_t value = FReg.ReadInteger(section, name, static_cast<int32_t>(defaultValue));
        // The range is checked before the cast, so a damaged or newer entry cannot put an unknown
        // ordinal into the field. With a count of 3, stored values 0 to 2 are taken, while 3 and
        // -1 give the default.
        field = value >= 0 && value < count ? static_cast<E>(value) : defaultValue;
    }

    // A 32-bit ARGB colour, stored as its signed value.
    void color(const QString& section, const QString& name, uint32_t& field, uint32_t defaultValue)
    {
        // The round trip through int32_t keeps all 32 bits: 0xFF808080 is stored as -8355712 and
        // comes back as 0xFF808080. When saving, integer leaves value alone, so the last line
        // writes the same colour back to the field.
        int32_t value = static_cast<int32_t>(field);
        integer(section, name, value, static_cast<int32_t>(defaultValue));
        field = static_cast<uint32_t>(value);
    }

    // A 16-bit shortcut code; values outside 0..65535 read as the default.
    void keyStroke(const QString& section, const QString& name, uint16_t& field, uint16_t defaultValue)
    {
        int32_t value = field;
        integer(section, name, value, defaultValue);
        // A stored 70000 would lose its upper bits in the cast and turn into another key, 4464, so
        // it gives the default instead. When saving, the value came from a 16-bit field and always
        // passes.
        field = value >= 0 && value <= 0xFFFF ? static_cast<uint16_t>(value) : defaultValue;
    }

    void text(const QString& section, const QString& name, QString& field, const QString& defaultValue)
    {
        if (FSaving)
            FReg.WriteString(section, name, field);
        else
            field = FReg.ReadString(section, name, defaultValue);
    }

private:
    TRegIniFile& FReg;
    bool FSaving;
};

// Exchanges the remembered folders. The stored names are older than or simply different from the
// field names in several places, so the string and not the field decides where a value is found.
void ExchangeDirectories(TValueExchange& io)
{
    // The system folder is only needed as a fallback for loading, so a save does not ask for it
    // and passes an empty text that text() ignores.
    const QString documents = io.saving() ? QString() : GetDocumentsFolder();
    const auto folder = [&](const QString& name, QString& field) {
        io.text(SectionDirectories, name, field, documents);
    };
    folder(QStringLiteral("FrameLoadDir"), AppPresets.imageLoadFolder);
    folder(QStringLiteral("AniLoadDir"), AppPresets.animationLoadFolder);
    folder(QStringLiteral("BrushLoadDir"), AppPresets.brushLoadFolder);
    folder(QStringLiteral("AnimBrushLoadDir"), AppPresets.animBrushLoadFolder);
    folder(QStringLiteral("StenLoadDir"), AppPresets.stencilLoadFolder);
    folder(QStringLiteral("FrameSaveDir"), AppPresets.imageSaveFolder);
    folder(QStringLiteral("AniSaveDir"), AppPresets.animationSaveFolder);
    folder(QStringLiteral("animationSaveAsSingleImagesFolder"), AppPresets.animationSaveAsSingleImagesFolder);
    folder(QStringLiteral("BrushSaveDir"), AppPresets.brushSaveFolder);
    folder(QStringLiteral("AnimBrushSaveDir"), AppPresets.animBrushSaveFolder);
    folder(QStringLiteral("StenSaveDir"), AppPresets.stencilSaveFolder);
    folder(QStringLiteral("TileLibraryLoadDir"), AppPresets.tileLibraryLoadFolder);
    // Palettes and patterns fall back to folders of their own, so they bypass the lambda that
    // supplies the documents folder.
    io.text(SectionDirectories, QStringLiteral("userPaletteFolder"), AppPresets.userPaletteFolder,
            io.saving() ? QString() : GetPalettesFolder());
    io.text(SectionDirectories, QStringLiteral("userPatternFolder"), AppPresets.userPatternFolder,
            io.saving() ? QString() : GetPatternsFolder());
    folder(QStringLiteral("userProjectFolder"), AppPresets.userProjectFolder);
}

// Builds each stored name from the button, for example "mouseButton.middle.keyStroke". Only the
// behaviour, the plain shortcut and additionalLMB follow the given defaults; the modifier
// shortcuts fall back to 0 for all buttons, whatever the defaults record holds.
void ExchangeMouseButton(TValueExchange& io, const QString& buttonName, TMouseButtonSettings& button,
                         const TMouseButtonSettings& defaults)
{
    const QString prefix = QStringLiteral("mouseButton.") + buttonName;
    const QString& s = SectionPreferences;
    io.enumeration(s, prefix + QStringLiteral(".behavior"), button.behavior, defaults.behavior,
                   TMouseButtonBehaviorCount);
    io.keyStroke(s, prefix + QStringLiteral(".keyStroke"), button.keyStroke, defaults.keyStroke);
    io.flag(s, prefix + QStringLiteral(".additionalLMB"), button.additionalLMB, defaults.additionalLMB);
    io.keyStroke(s, prefix + QStringLiteral(".keyStrokeShift"), button.keyStrokeShift, 0);
    io.keyStroke(s, prefix + QStringLiteral(".keyStrokeCtrl"), button.keyStrokeCtrl, 0);
    io.keyStroke(s, prefix + QStringLiteral(".keyStrokeAlt"), button.keyStrokeAlt, 0);
    io.keyStroke(s, prefix + QStringLiteral(".keyStrokeAltGr"), button.keyStrokeAltGr, 0);
}

// Exchanges section "Preferences" except the project defaults, which share that section, so a new
// name here must not collide with one in SaveProjectDefaults. The last argument or the one before
// the count is the value a fresh installation gets, not the initialiser in the record.
void ExchangePreferences(TValueExchange& io)
{
    TPreferences& p = Preferences;
    const QString& s = SectionPreferences;
    io.flag(s, QStringLiteral("AutoMove"), p.autoMove, true);
    io.flag(s, QStringLiteral("NewOnStartup"), p.NewOnStartup, false);
    io.flag(s, QStringLiteral("SingleDot"), p.SingleDot, true);
    io.flag(s, QStringLiteral("UpdateMagnify"), p.UpdateMagnify, true);
    io.integer(s, QStringLiteral("DefaultZoom"), p.DefaultZoom, 8);
    io.integer(s, QStringLiteral("BrushScale"), p.BrushScale, 1);
    // This system never runs inside Wine, so the dark skin is the default.
    io.flag(s, QStringLiteral("useDarkSkin"), p.useDarkSkin, true);
    io.flag(s, QStringLiteral("doubleCoursorSize"), p.doubleCoursorSize, false);
    io.flag(s, QStringLiteral("JPEGProgressive"), p.JPEGProgressive, false);
    io.integer(s, QStringLiteral("JPEGQuality"), p.JPEGQuality, 80);
    io.flag(s, QStringLiteral("PNGProgressive"), p.PNGProgressive, false);
    io.flag(s, QStringLiteral("TgaCompressed"), p.TgaCompressed, true);
    io.flag(s, QStringLiteral("coordinatesStartWithOne"), p.coordinatesStartWithOne, false);
    io.flag(s, QStringLiteral("showStartupTips"), p.showStartupTips, true);
    io.enumeration(s, QStringLiteral("mouseWheelOption"), p.mouseWheelOption, mwoZoom, TMouseWheelOptionsCount);
    io.enumeration(s, QStringLiteral("mouseWheelOptionShift"), p.mouseWheelOptionShift, mwoGetBrushFromContainer,
                   TMouseWheelOptionsCount);
    io.enumeration(s, QStringLiteral("mouseWheelOptionCtrl"), p.mouseWheelOptionCtrl, mwoZoom,
                   TMouseWheelOptionsCount);
    io.enumeration(s, QStringLiteral("mouseWheelOptionAlt"), p.mouseWheelOptionAlt, mwoSwitchFrame,
                   TMouseWheelOptionsCount);
    io.flag(s, QStringLiteral("allowCanvasAutoScrolling"), p.allowCanvasAutoScrolling, true);
    io.flag(s, QStringLiteral("showSplashScreen"), p.showSplashScreen, true);
    // Colours carry their alpha in the high byte, so these defaults need the leading FF to be
    // opaque.
    io.color(s, QStringLiteral("transparencyPatternColor1"), p.transparencyPatternColor1, 0xFF808080u);
    io.color(s, QStringLiteral("transparencyPatternColor2"), p.transparencyPatternColor2, 0xFFC0C0C0u);
    io.integer(s, QStringLiteral("transparencyPatternSquareSize"), p.transparencyPatternSquareSize, 8);
    io.flag(s, QStringLiteral("checkForUpdates"), p.checkForUpdates, true);
    io.color(s, QStringLiteral("brushContainer.backgroundColor"), p.brushContainer.backgroundColor, 0xFFCCCCCCu);
    io.enumeration(s, QStringLiteral("brushContainer.backgroundType"), p.brushContainer.backgroundType,
                   bcbtPattern, TBrushContainerBackgroundTypeCount);
    io.flag(s, QStringLiteral("brushContainer.autoZoom"), p.brushContainer.autoZoom, true);
    io.enumeration(s, QStringLiteral("brushContainer.sizeMode"), p.brushContainer.sizeMode, bcsmMedium,
                   TBrushContainerSizeModeCount);
    io.flag(s, QStringLiteral("useWebSiteHelp"), p.useWebSiteHelp, false);
    io.flag(s, QStringLiteral("disableAltMenu"), p.disableAltMenu, true);
    io.flag(s, QStringLiteral("paintModeSelectionToggles"), p.paintModeSelectionToggles, true);
    io.flag(s, QStringLiteral("enableMultiThreading"), p.enableMultiThreading, false);
    io.enumeration(s, QStringLiteral("dpiAwareness"), p.dpiAwareness, dpiPerMonitor, TDpiAwarenessCount);
    io.enumeration(s, QStringLiteral("tabletType"), p.tabletType, ttWinTab, TTabletTypeCount);

    // Without stored values the middle button sends the space key together with additionalLMB,
    // while both extra buttons use a default-constructed record: disabled and without a shortcut.
    TMouseButtonSettings middle;
    middle.behavior = mbbKeyStroke;
    middle.keyStroke = SpaceKeyShortcut;
    middle.additionalLMB = true;
    const TMouseButtonSettings extra;
    ExchangeMouseButton(io, QStringLiteral("middle"), p.mouseButtonSettings.middle, middle);
    ExchangeMouseButton(io, QStringLiteral("extra1"), p.mouseButtonSettings.extra1, extra);
    ExchangeMouseButton(io, QStringLiteral("extra2"), p.mouseButtonSettings.extra2, extra);
}

// `defaultPattern`: the halftone pattern file that loading falls back to.
void ExchangePaintModeAndTools(TValueExchange& io, const QString& defaultPattern)
{
    // Everything here lives in ExternalPresets and not in the tools themselves. A save must have
    // collected from the holders before this runs, and a load has to hand the record out
    // afterwards; otherwise stale values are written or the tools keep their old ones.
    const QString& s = SectionPresets;
    TPaintModePresets& pm = ExternalPresets.paintMode;
    io.integer(s, QStringLiteral("PM_Brighten"), pm.Brighten, 25);
    io.integer(s, QStringLiteral("PM_Translucent"), pm.Translucent, 63);
    io.integer(s, QStringLiteral("PM_Saturation"), pm.Saturation, 25);
    io.integer(s, QStringLiteral("PM_Hue"), pm.Hue, 25);
    if (io.saving())
        io.integer(s, QStringLiteral("PM_AlphaShade"), pm.alphaShade, LoadedAlphaShade);
    else
        pm.alphaShade = LoadedAlphaShade; // whatever is stored
    io.integer(s, QStringLiteral("PM_halftonePatternSlot"), pm.halftonePatternSlot, 0);
    // Loading does not check that the file exists; LoadHalftonePatterns does that later, once the
    // patterns of the folder are known.
    io.text(s, QStringLiteral("PM_halftonePatternFileName"), pm.halftonePatternFileName, defaultPattern);
    io.text(s, QStringLiteral("PM_halftonePatternsFolder"), pm.halftonePatternsFolder,
            io.saving() ? QString() : GetPatternsFolder());
    io.integer(s, QStringLiteral("paintModeSettings.transparencyLockType"), pm.transparencyLockType, 0);
    io.flag(s, QStringLiteral("paintModeSettings.mixPaintOnAlpha"), pm.mixPaintOnAlpha, true);

    TToolPresets& t = ExternalPresets.tools;
    io.flag(s, QStringLiteral("continuousPaintingSettings.pixelPerfectDrawingEnabled"),
            t.pixelPerfectDrawingEnabled, false);

    TFillPresets& fill = ExternalPresets.fill;
    if (!io.saving()) // read only: the full save leaves it alone
        io.integer(s, QStringLiteral("FloodFillMode"), fill.fillMode, 0);
    io.flag(s, QStringLiteral("FloodFill.useHalftonePattern"), fill.useHalftonePattern, false);
    io.text(s, QStringLiteral("FloodFill.halftonePatternFileName"), fill.halftonePatternFileName, defaultPattern);
    io.integer(s, QStringLiteral("FloodFillTolerance"), fill.tolerance, 0);
    io.flag(s, QStringLiteral("FloodFill.isolated"), fill.isolated, true);
    io.flag(s, QStringLiteral("FloodFill.autoClose"), fill.autoClose, false);

    // The modes, limits and tolerances below go through integer and not enumeration, so a number
    // outside the expected range reaches the holder as it was stored.
    io.integer(s, QStringLiteral("pipette.layerSelection"), t.pipetteLayerSelection, 2);
    io.flag(s, QStringLiteral("pipette.pickOnce"), t.pipettePickOnce, true);
    io.flag(s, QStringLiteral("pipette.doubleClickToEdit"), t.pipetteDoubleClickToEdit, true);
    io.flag(s, QStringLiteral("magnifier.relativeZoom"), t.magnifierRelativeZoom, false);
    io.flag(s, QStringLiteral("moveLayer.autoSelectLayer"), t.moveLayerAutoSelectLayer, true);
    io.integer(s, QStringLiteral("magicWandBrushPickup.limitType"), t.magicWandBrushPickupLimitType, 2);
    io.integer(s, QStringLiteral("magicWandBrushPickup.tolerance"), t.magicWandBrushPickupTolerance, 0);
    io.integer(s, QStringLiteral("magicWandBrushPickup.isolated"), t.magicWandBrushPickupIsolated, 1);
    io.integer(s, QStringLiteral("magicWandSelection.isolated"), t.magicWandSelectionIsolated, 1);
    io.integer(s, QStringLiteral("magicWandSelection.tolerance"), t.magicWandSelectionTolerance, 0);
    io.flag(s, QStringLiteral("globalMiscToolSettings.stampAnimBrush"), t.stampAnimBrush, true);
    io.flag(s, QStringLiteral("globalMiscToolSettings.animPainting"), t.animPainting, false);
    io.integer(s, QStringLiteral("dottedPainting.dotSpace"), t.dotSpace, 1);
    io.integer(s, QStringLiteral("dottedPainting.mode"), t.dottedPaintingMode, 0);
    io.flag(s, QStringLiteral("transformationSettings.relativeReferencePoint"), t.relativeReferencePoint, false);
    io.flag(s, QStringLiteral("brushPickup.autoClose"), t.brushPickupAutoClose, false);
    io.flag(s, QStringLiteral("brushPickup.assignHandleOnBrushPickup"), t.assignHandleOnBrushPickup, false);
    io.flag(s, QStringLiteral("brushPickup.trimOnBrushPickup"), t.trimOnBrushPickup, false);
    io.integer(s, QStringLiteral("brushPickup.brushPickupTransparencyMode"), t.brushPickupTransparencyMode, 1);
    io.integer(s, QStringLiteral("brushPickup.animBrushFramesToGrab"), t.animBrushFramesToGrab, 10);
    io.flag(s, QStringLiteral("brushPickup.pickAnimBrush"), t.pickAnimBrush, true);
    io.flag(s, QStringLiteral("filledShape.extendedEditMode"), t.filledShapeExtendedEditMode, false);
}

// Passes the scales held as their own defaults, so a missing entry leaves them unchanged. That
// relies on SetStartupDefaults having filled them; the enabled flag has a real default and does
// not need it.
void ExchangePressureSetting(TValueExchange& io, const QString& storedName, TPenPressureSetting& setting,
                             bool enabledDefault)
{
    const QString prefix = QStringLiteral("penTabletSettings.") + storedName;
    io.flag(SectionPresets, prefix + QStringLiteral(".enabled"), setting.enabled, enabledDefault);
    io.integer(SectionPresets, prefix + QStringLiteral(".minScale"), setting.minScale, setting.minScale);
    io.integer(SectionPresets, prefix + QStringLiteral(".maxScale"), setting.maxScale, setting.maxScale);
}

// Exchanges section "Presets" apart from the tool values. Most entries have a fixed default, but
// the file types, the pen scales, the gradient flag and the pressure limits fall back to the value
// held, which makes a repeated load keep them when the store has no entry.
void ExchangePresets(TValueExchange& io)
{
    TAppPresets& a = AppPresets;
    const QString& s = SectionPresets;
    // The fallback is stDots although a newly constructed record holds stAirBrush.
    io.enumeration(s, QStringLiteral("BrushSprayType"), a.brushSprayType, stDots, TSprayTypeCount);
    io.integer(s, QStringLiteral("BrushSprayPressure"), a.brushSprayPressure, 80);
    io.integer(s, QStringLiteral("BrushSprayRadius"), a.brushSprayRadius, 10);
    io.flag(s, QStringLiteral("BrushSprayFlat"), a.brushSprayFlat, false);
    TColorQuantizationPresets& q = a.colorQuantizationPresets;
    io.enumeration(s, QStringLiteral("colorQuantizationPresets.method"), q.method, cqmNearestColor,
                   TColorQuantizationMethodCount);
    io.enumeration(s, QStringLiteral("colorQuantizationPresets.paletteBuildMode"), q.paletteBuildMode,
                   pbmOptimized, TPaletteBuildModeCount);
    io.integer(s, QStringLiteral("colorQuantizationPresets.reduceNumColors"), q.reduceNumColors, 256);
    io.flag(s, QStringLiteral("colorQuantizationPresets.importAlphaData"), q.importAlphaData, true);
    io.integer(s, QStringLiteral("defaultBGColor"), a.defaultBGColor, 0);
    // Field and default are the same text here. It works because text reads the store with the
    // default first and assigns the field only afterwards.
    io.text(s, QStringLiteral("defaultImageFileType"), a.defaultImageFileType, a.defaultImageFileType);
    io.text(s, QStringLiteral("defaultAnimationFileType"), a.defaultAnimationFileType, a.defaultAnimationFileType);
    io.text(s, QStringLiteral("defaultPaletteFileType"), a.defaultPaletteFileType, a.defaultPaletteFileType);
    io.flag(s, QStringLiteral("autoUpdateStencilOnSwitch"), a.autoUpdateStencilOnSwitch, true);
    io.flag(s, QStringLiteral("rewindAnimbrush"), a.rewindAnimbrush, false);
    io.flag(s, QStringLiteral("showMaskSelection"), a.showMaskSelection, true);
    io.flag(s, QStringLiteral("autoRewindAfterPlaybackStop"), a.autoRewindAfterPlaybackStop, true);
    io.flag(s, QStringLiteral("limitFrameNavigation"), a.limitFrameNavigation, true);
    io.flag(s, QStringLiteral("allowMagnifyWindowBelowOne"), a.allowMagnifyWindowBelowOne, true);
    io.flag(s, QStringLiteral("allowAnimWindowBelowOne"), a.allowAnimWindowBelowOne, true);
    io.flag(s, QStringLiteral("allowFullScreenWindowBelowOne"), a.allowFullScreenWindowBelowOne, true);
    io.flag(s, QStringLiteral("animWindowFollowsMagnify"), a.animWindowFollowsMagnify, true);
    io.flag(s, QStringLiteral("magnifyWindowFollowsPreview"), a.magnifyWindowFollowsPreview, true);
    io.flag(s, QStringLiteral("panArroundCanvas"), a.panArroundCanvas, true);
    io.flag(s, QStringLiteral("renderLightTableInMagnifyWindow"), a.renderLightTableInMagnifyWindow, true);
    io.flag(s, QStringLiteral("showTileLibraryWindow"), a.showTileLibraryWindow, true);
    io.flag(s, QStringLiteral("autoActivateTilePlaceMode"), a.autoActivateTilePlaceMode, true);
    io.flag(s, QStringLiteral("showSymmetryAxis"), a.showSymmetryAxis, true);

    TPenTabletSettings& pen = a.penTabletSettings;
    ExchangePressureSetting(io, QStringLiteral("brushSizePressureSetting"), pen.brushSizePressureSetting, true);
    ExchangePressureSetting(io, QStringLiteral("brushScalePressureSetting"), pen.brushScalePressureSetting, false);
    // The stored name says "dither" while the field says halftone. The name has to stay, or
    // settings saved under it would no longer be found.
    ExchangePressureSetting(io, QStringLiteral("ditherPressureSetting"), pen.halftonePressureSetting, false);
    ExchangePressureSetting(io, QStringLiteral("gradientPressureSetting"), pen.gradientPressureSetting, false);
    ExchangePressureSetting(io, QStringLiteral("modeScalePressureSetting"), pen.modeScalePressureSetting, false);
    ExchangePressureSetting(io, QStringLiteral("opacityPressureSetting"), pen.opacityPressureSetting, false);
    io.flag(s, QStringLiteral("penTabletSettings.useGradientHalftone"), pen.useGradientHalftone,
            pen.useGradientHalftone);
    // The two limits are read independently and may come back reversed or too close together;
    // LoadPreferences calls NormalisePressureRange after this function to repair that.
    io.integer(s, QStringLiteral("penTabletSettings.minPressure"), pen.minPressure, pen.minPressure);
    io.integer(s, QStringLiteral("penTabletSettings.maxPressure"), pen.maxPressure, pen.maxPressure);

    io.flag(s, QStringLiteral("showGridInPreviewWindow"), a.showGridInPreviewWindow, false);
    io.flag(s, QStringLiteral("showGridInMagnifyWindow"), a.showGridInMagnifyWindow, true);
    io.flag(s, QStringLiteral("showTileIndicesInPreviewWindow"), a.showTileIndicesInPreviewWindow, false);
    io.flag(s, QStringLiteral("centerPreviewOnPlayback"), a.centerPreviewOnPlayback, false);
    io.flag(s, QStringLiteral("initialAppBehaviorDefined"), a.initialAppBehaviorDefined, false);
    io.flag(s, QStringLiteral("altPickColorMode"), a.altPickColorMode, false);
    io.flag(s, QStringLiteral("showFrameIn3dAnimationCreator"), a.showFrameIn3dAnimationCreator, false);
    // On loading, this takes the pending request into memory. LoadPreferences clears the stored
    // copy only after this read; the other order would lose the request.
    io.flag(s, QStringLiteral("windowRearrangeRequired"), a.windowRearrangeRequired, false);
}

void ExchangeOptions(TValueExchange& io)
{
    io.flag(SectionOptions, QStringLiteral("animationPlaybackInMagnifyWindow"),
            OptionFlags.animationPlaybackInMagnifyWindow, true);
    io.flag(SectionOptions, QStringLiteral("homeScreenEnabled"), OptionFlags.homeScreenEnabled, true);
}

// A reversed range is put the right way round; a range narrower than 10
// becomes the default range.
void NormalisePressureRange(TPenTabletSettings& pen)
{
    // Swapping comes first, so that a reversed but wide range such as 90 to 10 becomes 10 to 90
    // and is kept instead of failing the width test with -80.
    if (pen.minPressure > pen.maxPressure)
        std::swap(pen.minPressure, pen.maxPressure);
    // The subtraction is done in 64 bits because two extreme stored values, for example 2147483647
    // and -1, would overflow an int32_t. A range of 40 to 50 is exactly 10 wide and stays; 45 to
    // 50 becomes 10 to 90.
    if (int64_t{pen.maxPressure} - pen.minPressure < 10) {
        pen.minPressure = DefaultMinPressure;
        pen.maxPressure = DefaultMaxPressure;
    }
}

// Reads the patterns of the loaded folder and then makes sure the chosen file is one of them. The
// folder must be read before hasPattern is asked. Only the paint-mode pattern is replaced when
// missing; the name in the fill presets stays as loaded.
void LoadHalftonePatterns(IHalftonePatternCatalog* halftonePatterns)
{
    if (!halftonePatterns)
        return;
    TPaintModePresets& pm = ExternalPresets.paintMode;
    halftonePatterns->loadPatterns(pm.halftonePatternsFolder);
    if (!halftonePatterns->hasPattern(pm.halftonePatternFileName))
        pm.halftonePatternFileName = halftonePatterns->defaultPatternFile();
}

// Sets the values whose fallback at load time is the value held, along with two that are not
// stored, redefineAltKeyUsage and BrushPickupLayerSelection. It has to run before LoadPreferences;
// run afterwards, it would overwrite the user's file types and pen settings.
void SetStartupDefaults()
{
    AppPresets.defaultImageFileType = QStringLiteral("png");
    AppPresets.defaultAnimationFileType = QStringLiteral("flc");
    AppPresets.defaultPaletteFileType = QStringLiteral("rgbpal");
    AppPresets.redefineAltKeyUsage = false;
    BrushPickupLayerSelection = flsCurrent;

    TPenTabletSettings& pen = AppPresets.penTabletSettings;
    // Sets only the scales; whether a pressure setting is enabled is decided by the load.
    const auto scales = [](TPenPressureSetting& setting, int32_t minScale, int32_t maxScale) {
        setting.minScale = minScale;
        setting.maxScale = maxScale;
    };
    scales(pen.brushSizePressureSetting, 1, 8);
    scales(pen.brushScalePressureSetting, 1, 100);
    scales(pen.halftonePressureSetting, 0, 100);
    scales(pen.gradientPressureSetting, 0, 100);
    scales(pen.modeScalePressureSetting, 20, 100);
    scales(pen.opacityPressureSetting, 0, 100);
    scales(pen.animBrushPressureSetting, 0, 100);
    pen.minPressure = DefaultMinPressure;
    pen.maxPressure = DefaultMaxPressure;
}

} // namespace

// Ignores null and a holder that is already listed, so registering twice does not apply or collect
// its presets twice. The holder stays the caller's and must be unregistered before it is
// destroyed. Holders are called in the order of registration.
void RegisterPresetHolder(IPresetHolder* holder)
{
    auto& holders = PresetHolders();
    if (holder && std::find(holders.begin(), holders.end(), holder) == holders.end())
        holders.push_back(holder);
}

// Removing a holder that is not listed does nothing. Neither this nor the registration may be
// called from within applyPresets or collectPresets, since both loops walk this vector and a
// change would invalidate their iterators.
void UnregisterPresetHolder(IPresetHolder* holder)
{
    auto& holders = PresetHolders();
    holders.erase(std::remove(holders.begin(), holders.end(), holder), holders.end());
}

// The functions here open the store under this one key. Changing it leaves the settings a user has
// saved behind, and the program starts with defaults.
QString GetRegistryRootKey()
{
    return QStringLiteral("\\Software\\Velnara\\Tessary 8");
}

// Each of these four helpers opens its own store object for a single value. For many values at
// once, one object shared across the calls, as the full load and save use, avoids opening it again
// each time.
void WriteRegistryString(const QString& section, const QString& ident, const QString& value)
{
    TRegIniFile reg(GetRegistryRootKey());
    reg.WriteString(section, ident, value);
}

QString ReadRegistryString(const QString& section, const QString& ident, const QString& defaultValue)
{
    const TRegIniFile reg(GetRegistryRootKey());
    return reg.ReadString(section, ident, defaultValue);
}

void WriteRegistryInteger(const QString& section, const QString& ident, int32_t value)
{
    TRegIniFile reg(GetRegistryRootKey());
    reg.WriteInteger(section, ident, value);
}

int32_t ReadRegistryInteger(const QString& section, const QString& ident, int32_t defaultValue)
{
    const TRegIniFile reg(GetRegistryRootKey());
    return reg.ReadInteger(section, ident, defaultValue);
}

// Sets the start-up defaults and then loads over them, so despite the name the result holds the
// user's stored values wherever there are any.
void SetPreferenceDefaults(IHalftonePatternCatalog* halftonePatterns)
{
    SetStartupDefaults();
    LoadPreferences(halftonePatterns);
}

// Reads the stored settings into the global records, repairs what may be inconsistent, and then
// passes the results on. The records are overwritten, so unsaved changes in the exchanged values
// are lost. It also writes to the store, to clear the pending window rearrangement.
void LoadPreferences(IHalftonePatternCatalog* halftonePatterns)
{
    // RecentFiles may be null; the stored list is then not read. The existing list is emptied
    // first, because the loop below appends and a second load would otherwise double it.
    QStringList* const recentFiles = RecentFiles;
    if (recentFiles)
        recentFiles->clear();
    TRegIniFile reg(GetRegistryRootKey());
    TValueExchange io(reg, false);

    ExchangeDirectories(io);
    if (recentFiles) {
        for (int32_t i = 0;; ++i) {
            // Reads RecentFile0, RecentFile1 and so on until a name is missing or empty. The names
            // must be numbered without gaps: with 0, 1 and 3 stored, only the first two are found.
            const QString name = reg.ReadString(SectionDirectories, QStringLiteral("RecentFile%1").arg(i), QString());
            if (name.isEmpty())
                break;
            recentFiles->append(name);
        }
    }
    ExchangePreferences(io);
    ExchangePaintModeAndTools(io, DefaultHalftonePatternFile(halftonePatterns));
    ExchangePresets(io);
    // Must follow ExchangePresets, which reads the two limits, and comes before the holders are
    // called, so later code sees only a usable range.
    NormalisePressureRange(AppPresets.penTabletSettings);
    // A pending rearrangement is done by one start only.
    reg.WriteBool(SectionPresets, QStringLiteral("windowRearrangeRequired"), false);
    ExchangeOptions(io);
    reg.UpdateFile();

    // Comes before the holders are called, so that they receive a pattern name already checked
    // against the catalog. It needs the folder and file name read above.
    LoadHalftonePatterns(halftonePatterns);
    for (IPresetHolder* holder : PresetHolders())
        holder->applyPresets(ExternalPresets);
    const QString& patternFile = ExternalPresets.paintMode.halftonePatternFileName;
    // Asks again, because the name may be the catalog's default, and nothing guarantees that the
    // catalog has that one. The pattern is handed over last, after the holders have taken their
    // presets.
    if (halftonePatterns && halftonePatterns->hasPattern(patternFile))
        halftonePatterns->takeOverPaintModePattern(patternFile);
}

// Writes all exchanged settings, changed or not. It goes by the records alone, so a caller that
// wants a setting kept has to put it into its record, or have its holder supply it, before
// calling.
void SavePreferences()
{
    // The tools hold the current values of these presets, so they are collected before anything is
    // written; without this step the save would store the state of the last load or save.
    for (IPresetHolder* holder : PresetHolders())
        holder->collectPresets(ExternalPresets);

    TRegIniFile reg(GetRegistryRootKey());
    TValueExchange io(reg, true);
    reg.WriteString(SectionDirectories, QStringLiteral("AppDir"), ProgramFolder());
    ExchangeDirectories(io);
    if (const QStringList* recentFiles = RecentFiles) {
        // Entries of an earlier, longer list stay; pruning drops them after the next load.
        for (int32_t i = 0; i < recentFiles->size(); ++i)
            reg.WriteString(SectionDirectories, QStringLiteral("RecentFile%1").arg(i), recentFiles->at(i));
    }
    ExchangePreferences(io);
    // The default pattern matters only to a load, so an empty text will do here.
    ExchangePaintModeAndTools(io, QString());
    ExchangePresets(io);
    ExchangeOptions(io);
    reg.UpdateFile();
}

// Erases the stored sections and brings the records back to the values of a fresh installation.
// The order matters: the sections must be gone before the load at the end, which would otherwise
// read the old settings back.
void ResetAllSettings(IHalftonePatternCatalog* halftonePatterns)
{
    {
        // The inner block ends the life of this store object before LoadPreferences opens another
        // one on the same key.
        TRegIniFile reg(GetRegistryRootKey());
        for (const char* section : {"Hints", "Dialogs", "Options", "Preferences", "Presets", "Windows", "Directories"})
            reg.EraseSection(QString::fromLatin1(section));
    }
    // ExternalPresets is not reset here because the load assigns each of its fields, with a
    // default that does not depend on the old value. Fields that the load does not touch in the
    // other records would keep their old content without these assignments.
    Preferences = TPreferences();
    AppPresets = TAppPresets();
    OptionFlags = TOptionFlags();
    // Back to the start-up defaults, so that no value whose default is the
    // value held (file types, pen-tablet scales) comes back empty.
    SetPreferenceDefaults(halftonePatterns);
}

// Writes the new-project defaults into section "Preferences" beside the general preferences,
// without touching those. The names here must match the ones in LoadProjectDefaults by hand, as
// this pair does not use TValueExchange.
void SaveProjectDefaults(const TProjectDefaults& settings, IGridSettingsIO* grids)
{
    TRegIniFile reg(GetRegistryRootKey());
    const QString& s = SectionPreferences;
    // Flags are written as integers, 1 or 0, which is the form the reader below expects.
    const auto flag = [&](const char* name, bool value) {
        reg.WriteInteger(s, QString::fromLatin1(name), value ? 1 : 0);
    };
    const auto integer = [&](const char* name, int32_t value) { reg.WriteInteger(s, QString::fromLatin1(name), value); };
    flag("useFps", settings.useFps);
    flag("saveImageWithLeastColors", settings.saveImageWithLeastColors);
    flag("saveTrueColorWithPalette", settings.saveTrueColorWithPalette);
    // The two legacy values are cleared by every save.
    integer("savePngWidthLeastColors", 0);
    // The load takes saveImageWithLeastColors as true when any of three entries is set, so an old
    // 1 left in a legacy entry would switch the option on again after the user had turned it off.
    integer("saveBmpWidthLeastColors", 0);
    integer("redBits", settings.channels.redBits);
    integer("greenBits", settings.channels.greenBits);
    integer("blueBits", settings.channels.blueBits);
    integer("alphaBits", settings.channels.alphaBits);
    integer("cursorHotSpotX", settings.cursorHotSpotX);
    integer("cursorHotSpotY", settings.cursorHotSpotY);
    flag("loopGif", settings.loopGif);
    integer("gifLoopCount", settings.gifLoopCount);
    flag("optimizeGifColors", settings.optimizeGifColors);
    flag("expandDelayForAVI", settings.expandDelayForAVI);
    flag("storeThumbnail", settings.storeThumbnail);
    integer("autoBackupFiles", settings.autoBackupFiles);
    integer("autoBackupTime", settings.autoBackupTime);
    // Always with ".", whatever the locale.
    reg.WriteString(s, QStringLiteral("tileWindowZoomFactor"),
                    QString::number(static_cast<double>(settings.tileWindowZoomFactor), 'g', 7));
    if (grids) {
        // The facade points at the same store object, so the grid values join the others and are
        // covered by the single UpdateFile that follows.
        TPropertyContainerFacade facade(&reg);
        grids->writeGridSettings(facade, s);
    }
    reg.UpdateFile();
}

// Reads the defaults for a new project into the caller's record. Missing entries give the values
// named here, so the record needs no preparation, and a null grids skips the grid part.
void LoadProjectDefaults(TProjectDefaults& settings, IGridSettingsIO* grids)
{
    TRegIniFile reg(GetRegistryRootKey());
    const QString& s = SectionPreferences;
    const auto integer = [&](const char* name, int32_t defaultValue) {
        return reg.ReadInteger(s, QString::fromLatin1(name), defaultValue);
    };
    // Any non-zero value is true, also one whose low byte is 0 (256 must not read as false).
    const auto flag = [&](const char* name, int32_t defaultValue) { return integer(name, defaultValue) != 0; };

    settings.useFps = flag("useFps", 0);
    // Honours the two legacy entries as well as the current one. With 1 in a legacy entry and
    // nothing else stored the result is true; after the first save both legacy entries are 0 and
    // only the current one decides.
    settings.saveImageWithLeastColors = flag("saveBmpWidthLeastColors", 0) || flag("savePngWidthLeastColors", 0)
                                        || flag("saveImageWithLeastColors", 0);
    settings.saveTrueColorWithPalette = flag("saveTrueColorWithPalette", 1);
    settings.channels.redBits = integer("redBits", 8);
    settings.channels.greenBits = integer("greenBits", 8);
    settings.channels.blueBits = integer("blueBits", 8);
    settings.channels.alphaBits = integer("alphaBits", 8);
    settings.cursorHotSpotX = integer("cursorHotSpotX", 0);
    settings.cursorHotSpotY = integer("cursorHotSpotY", 0);
    settings.loopGif = flag("loopGif", 1);
    settings.gifLoopCount = integer("gifLoopCount", 32000);
    settings.optimizeGifColors = flag("optimizeGifColors", 0);
    settings.expandDelayForAVI = flag("expandDelayForAVI", 1);
    settings.storeThumbnail = flag("storeThumbnail", 0);
    settings.autoBackupFiles = integer("autoBackupFiles", 0);
    settings.autoBackupTime = integer("autoBackupTime", 30);
    settings.tileWindowZoomFactor = 2.0f;
    settings.pixelSize = TPoint{integer("pixelWidth", 1), integer("pixelHeight", 1)};
    if (grids) {
        // The grids read from the same section through a facade over the same store object, which
        // must therefore stay alive until they have finished.
        TPropertyContainerFacade facade(&reg);
        grids->readGridSettings(facade, s);
        // A new project starts with its grids defined but switched off.
        grids->setEnabled(false);
    }
}
