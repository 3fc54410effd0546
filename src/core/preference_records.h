/*
 * Holds plain data only: enumerations with fixed 32-bit ordinals, and the records that the load
 * and save in preferences.cpp work on. The initialisers here are not the defaults a user sees;
 * those are given at load time, so a record that was never loaded differs from a fresh
 * installation. Each enumeration has a count beside it, the exclusive upper bound of its ordinals.
 * Values owned by tools pass through TExternalPresets on their way between the store and their
 * owners, while the project defaults travel on their own.
 */
#pragma once

#include "base/types.h"

#include <QString>

#include <cstdint>

// The records that hold the user's preferences while the program runs. They
// hold zeros and empty texts until the preferences are first loaded.

enum TMouseWheelOptions : int32_t
{
    // The ordinals are what the store holds, so a new value belongs at the end: inserting one
    // earlier would change what an already saved number means.
    mwoZoom,
    mwoZoomAndCenter,
    mwoSwitchColor,
    mwoBrushSize,
    mwoSwitchFrame,
    mwoSwitchAnimBrushFrame,
    mwoGetBrushFromContainer,
    mwoSwitchTile,
    mwoSwitchHalftonePattern,
    mwoSwitchGradientColor,
};
// Must equal the number of values above. Loading accepts 0 to 9 and turns a stored 10 into the
// default, which would also happen to a newly added value if this count were not raised with it.
inline constexpr int32_t TMouseWheelOptionsCount = 10;

enum TDpiAwareness : int32_t { dpiNone, dpiPerMonitor, dpiGdiScaling };
inline constexpr int32_t TDpiAwarenessCount = 3;

enum TMouseButtonBehavior : int32_t { mbbDisabled, mbbSecondDrawAction, mbbKeyStroke };
inline constexpr int32_t TMouseButtonBehaviorCount = 3;

enum TBrushContainerBackgroundType : int32_t { bcbtPattern, bcbtIndividualColor, bcbtProjectBackground };
inline constexpr int32_t TBrushContainerBackgroundTypeCount = 3;

enum TBrushContainerSizeMode : int32_t { bcsmSmall, bcsmMedium, bcsmLarge, bcsmAuto };
inline constexpr int32_t TBrushContainerSizeModeCount = 4;

enum TColorQuantizationMethod : int32_t { cqmNearestColor, cqmFloidSteinberg };
inline constexpr int32_t TColorQuantizationMethodCount = 2;

enum TPaletteBuildMode : int32_t { pbmOptimized, pbmCustom };
inline constexpr int32_t TPaletteBuildModeCount = 2;

enum TEraserMode : int32_t { emSecondColor, emErase };
inline constexpr int32_t TEraserModeCount = 2;

// The four modifier shortcuts load as 0 when nothing is stored, while behavior, keyStroke and
// additionalLMB take defaults that depend on the button.
struct TMouseButtonSettings
{
    TMouseButtonBehavior behavior = mbbDisabled;
    // Shortcut codes: virtual-key code in the low byte, modifier flags in the high byte; 0 = none.
    uint16_t keyStroke = 0;
    uint16_t keyStrokeShift = 0;
    uint16_t keyStrokeCtrl = 0;
    uint16_t keyStrokeAlt = 0;
    uint16_t keyStrokeAltGr = 0;
    bool additionalLMB = false;
};

struct TMouseButtonsSettings
{
    TMouseButtonSettings middle;
    TMouseButtonSettings extra1;
    TMouseButtonSettings extra2;
};

struct TBrushContainerPreferences
{
    uint32_t backgroundColor = 0; // ARGB, alpha in the high byte
    TBrushContainerBackgroundType backgroundType = bcbtPattern;
    bool autoZoom = false;
    TBrushContainerSizeMode sizeMode = bcsmSmall;
    // Not exchanged with the store, unlike the other container settings.
    int32_t thumbnailSize = 0;
};

struct TColorQuantizationPresets
{
    TColorQuantizationMethod method = cqmNearestColor;
    TPaletteBuildMode paletteBuildMode = pbmOptimized;
    int32_t reduceNumColors = 0;
    bool importAlphaData = false;
};

// A load keeps the scales already held when the store has none, so they must be set beforehand;
// from the zeros given here the range would stay 0 to 0.
struct TPenPressureSetting
{
    bool enabled = false;
    int32_t minScale = 0;
    int32_t maxScale = 0;
};

struct TPenTabletSettings
{
    TPenPressureSetting brushSizePressureSetting;
    TPenPressureSetting brushScalePressureSetting;
    TPenPressureSetting halftonePressureSetting;
    TPenPressureSetting gradientPressureSetting;
    bool useGradientHalftone = false;
    TPenPressureSetting modeScalePressureSetting;
    TPenPressureSetting opacityPressureSetting;
    // The load and save leave this one out; the start-up defaults set its scales to 0 and 100.
    TPenPressureSetting animBrushPressureSetting;
    // After a load the maximum is at least 10 above the minimum, since a narrower pair is replaced
    // by 10 and 90.
    int32_t minPressure = 0;
    int32_t maxPressure = 0;
    TEraserMode eraserMode = emSecondColor;
};

// Display, export, mouse, tablet and start-up behaviour.
struct TPreferences
{
    bool autoMove = false;
    bool NewOnStartup = false;
    bool SingleDot = false;
    bool UpdateMagnify = false;
    int32_t DefaultZoom = 0;
    int32_t BrushScale = 0;
    bool useDarkSkin = false;
    bool doubleCoursorSize = false;
    bool JPEGProgressive = false;
    int32_t JPEGQuality = 0;
    // Not among the values that LoadPreferences and SavePreferences exchange.
    QString CustomPaletteFile;
    bool PNGProgressive = false;
    bool TgaCompressed = false;
    bool coordinatesStartWithOne = false;
    bool showStartupTips = false;
    // Without stored values a load gives mwoZoom here and for Ctrl, mwoGetBrushFromContainer for
    // Shift and mwoSwitchFrame for Alt.
    TMouseWheelOptions mouseWheelOption = mwoZoom;
    TMouseWheelOptions mouseWheelOptionShift = mwoZoom;
    TMouseWheelOptions mouseWheelOptionCtrl = mwoZoom;
    TMouseWheelOptions mouseWheelOptionAlt = mwoZoom;
    bool allowCanvasAutoScrolling = false;
    bool showSplashScreen = false;
    uint32_t transparencyPatternColor1 = 0; // ARGB
    uint32_t transparencyPatternColor2 = 0; // ARGB
    int32_t transparencyPatternSquareSize = 0;
    TMouseButtonsSettings mouseButtonSettings;
    bool checkForUpdates = false;
    TBrushContainerPreferences brushContainer;
    bool useWebSiteHelp = false;
    bool disableAltMenu = false;
    bool paintModeSelectionToggles = false;
    bool enableMultiThreading = false;
    TDpiAwareness dpiAwareness = dpiNone;
    TTabletType tabletType = ttWinTab;
};

// Tool presets, default file types, remembered folders, view options and pen-tablet scaling.
struct TAppPresets
{
    // This initial value is not the load default: a store without the entry gives stDots.
    TSprayType brushSprayType = stAirBrush;
    int32_t brushSprayPressure = 0;
    int32_t brushSprayRadius = 0;
    bool brushSprayFlat = false;
    TColorQuantizationPresets colorQuantizationPresets;
    int32_t defaultBGColor = 0;
    // The three file types have no fixed default at load time: the text held stays when the store
    // has none. The start-up defaults must therefore be in place before the first load.
    QString defaultImageFileType;
    QString defaultAnimationFileType;
    QString defaultPaletteFileType;
    bool autoUpdateStencilOnSwitch = false;
    bool rewindAnimbrush = false;
    bool showMaskSelection = false;
    bool autoRewindAfterPlaybackStop = false;
    bool limitFrameNavigation = false;
    bool allowMagnifyWindowBelowOne = false;
    bool allowAnimWindowBelowOne = false;
    bool allowFullScreenWindowBelowOne = false;
    bool animWindowFollowsMagnify = false;
    bool magnifyWindowFollowsPreview = false;
    bool panArroundCanvas = false;
    bool renderLightTableInMagnifyWindow = false;
    bool showTileLibraryWindow = false;
    bool autoActivateTilePlaceMode = false;
    bool showSymmetryAxis = false;
    bool antiAlias = false;
    TPenTabletSettings penTabletSettings;
    // Most folders here fall back to the documents folder on loading. The palette and pattern
    // folders have fallbacks of their own, and selectionFolder is not exchanged at all.
    QString imageLoadFolder;
    QString animationLoadFolder;
    QString brushLoadFolder;
    QString animBrushLoadFolder;
    QString stencilLoadFolder;
    QString imageSaveFolder;
    QString animationSaveFolder;
    QString animationSaveAsSingleImagesFolder;
    QString brushSaveFolder;
    QString animBrushSaveFolder;
    QString stencilSaveFolder;
    QString tileLibraryLoadFolder;
    QString selectionFolder;
    QString userPaletteFolder;
    QString userPatternFolder;
    QString userProjectFolder;
    bool showGridInPreviewWindow = false;
    bool showGridInMagnifyWindow = false;
    bool showTileIndicesInPreviewWindow = false;
    bool centerPreviewOnPlayback = false;
    bool initialAppBehaviorDefined = false;
    bool altPickColorMode = false;
    bool redefineAltKeyUsage = false;
    // A load reads this flag and at once stores false, so the next start does not see it again.
    // The copy here keeps the value read, and a full save writes whatever is held at that moment.
    bool windowRearrangeRequired = false;
    bool debugCheckTileMapConsistency = false;
    bool semiTransparentCanvas = false;
    bool showFrameIn3dAnimationCreator = false;
};

// The two option flags of section "Options".
struct TOptionFlags
{
    bool animationPlaybackInMagnifyWindow = false;
    bool homeScreenEnabled = false;
};

// Values that the full save and load carry for objects of the tool framework
// (paint-mode settings, fill settings, tool settings). The owners copy them
// in and out through IPresetHolder (preferences.h).
struct TPaintModePresets
{
    int32_t Brighten = 0;
    int32_t Translucent = 0;
    int32_t Saturation = 0;
    int32_t Hue = 0;
    int32_t alphaShade = 0;
    int32_t halftonePatternSlot = 0;
    QString halftonePatternFileName;
    QString halftonePatternsFolder;
    int32_t transparencyLockType = 0;
    bool mixPaintOnAlpha = false;
};

struct TFillPresets
{
    int32_t fillMode = 0; // TShapeFillMode ordinal
    bool useHalftonePattern = false;
    QString halftonePatternFileName;
    int32_t tolerance = 0;
    bool isolated = false;
    bool autoClose = false;
};

struct TToolPresets
{
    bool pixelPerfectDrawingEnabled = false;
    // The integers in this record load without a range check, so whoever receives them has to cope
    // with any 32-bit number.
    int32_t pipetteLayerSelection = 0;
    bool pipettePickOnce = false;
    bool pipetteDoubleClickToEdit = false;
    bool magnifierRelativeZoom = false;
    bool moveLayerAutoSelectLayer = false;
    int32_t magicWandBrushPickupLimitType = 0;
    int32_t magicWandBrushPickupTolerance = 0;
    int32_t magicWandBrushPickupIsolated = 0;
    int32_t magicWandSelectionIsolated = 0;
    int32_t magicWandSelectionTolerance = 0;
    bool stampAnimBrush = false;
    bool animPainting = false;
    int32_t dotSpace = 0;
    int32_t dottedPaintingMode = 0;
    bool relativeReferencePoint = false;
    bool brushPickupAutoClose = false;
    bool assignHandleOnBrushPickup = false;
    bool trimOnBrushPickup = false;
    int32_t brushPickupTransparencyMode = 0;
    int32_t animBrushFramesToGrab = 0;
    bool pickAnimBrush = false;
    bool filledShapeExtendedEditMode = false;
};

// The staging area between the store and the tool objects. A save has the holders refresh it
// before writing; a load fills it first and then hands it out.
struct TExternalPresets
{
    TPaintModePresets paintMode;
    TFillPresets fill;
    TToolPresets tools;
};

// The new-project defaults kept in section "Preferences"; the project
// settings copy them in and out.
struct TProjectDefaults
{
    bool useFps = false;
    bool saveImageWithLeastColors = false;
    bool saveTrueColorWithPalette = false;
    // Each channel loads as 8 bits when nothing is stored.
    TChannelBitDepthSettings channels;
    int32_t cursorHotSpotX = 0;
    int32_t cursorHotSpotY = 0;
    bool loopGif = false;
    int32_t gifLoopCount = 0;
    bool optimizeGifColors = false;
    bool expandDelayForAVI = false;
    bool storeThumbnail = false;
    int32_t autoBackupFiles = 0;
    int32_t autoBackupTime = 0;
    float tileWindowZoomFactor = 0.0f;
    TPoint pixelSize;
};
