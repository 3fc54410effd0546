/*
 * Gives the subsystems one set of plain enums with int32_t underneath, so a value has the same
 * size wherever it is stored or passed. The enums are unscoped: their enumerators land in the
 * surrounding scope, where the prefixes keep them apart, and a new name must not clash with one
 * from another enum. Most enums are followed by a constant with the number of their enumerators.
 * Nothing in the language ties the two together, so an added enumerator needs its count raised by
 * hand.
 */
#pragma once

// The enumerations shared by several subsystems (ordinals start at 0 in the order listed),
// and two small shared declarations.

#include <cstdint>
#include <functional>

// A forward declaration is enough because the callback below takes just a pointer; it keeps Qt
// headers out of this one.
class QObject;

// ---------------------------------------------------------------------------------------
// Shared enumerations (ordinals start at 0 in the order listed)
// ---------------------------------------------------------------------------------------

enum TLayerBackgroundMode : int32_t { lbmTransparencyPattern, lbmColor, lbmPaletteIndex };
// Last ordinal plus one: lbmPaletteIndex is 2, so valid values run from 0 to 2.
inline constexpr int32_t TLayerBackgroundModeCount = 3;

enum TPlaneEditMode : int32_t { pemColorAndAlpha, pemColorOnly, pemAlphaOnly };
inline constexpr int32_t TPlaneEditModeCount = 3;

// Inserting or reordering entries shifts the ordinals after them, which changes the meaning of
// numbers already kept elsewhere; appending leaves them alone.
enum TPaintMode : int32_t
{
    PMNone,
    PMPaint,
    PMPaintOverrideAlphaByTransparentColor,
    PMHalftone,
    PMFormula,
    PMErase,
    PMFullErase,
    PMBackgroundColor,
    PMBrighten,
    PMTranslucent,
    PMColorMixin,
    PMCycle,
    PMColorize,
    PMShiftHue,
    PMShiftSaturation,
    PMDifference,
    PMHighPass,
    PMLowPass,
    PMBlur,
    PMBlurAdditive,
    PMLightEdgesSE,
    PMLightEdgesNW,
    PMEmboss,
    PMEmboss2,
    PMGray,
    PMRub,
    PMSingleColor,
    PMInvert,
    PMShade,
    PMMultiShade,
    PMReplace,
    PMSmear,
    PMBlend,
    PMSelection,
    PMHue
};
// PMHue is 34, so a number converted to TPaintMode must lie in 0 to 34.
inline constexpr int32_t TPaintModeCount = 35;

// A zero-initialised value means flsAll here, not flsUndefined, which is 4.
enum TFrameLayerSelection : int32_t
{
    flsAll,
    flsSelected,
    flsVisible,
    flsCurrent,
    flsUndefined,
    flsPredefined
};
inline constexpr int32_t TFrameLayerSelectionCount = 6;

enum TColorPaletteSelectionMode : int32_t { cpsCurrent, cpsIndividualOptimized, cpsSingleOptimized };
inline constexpr int32_t TColorPaletteSelectionModeCount = 3;

// How removed palette colours go: blackened in place, or the kept ones moved to the front.
enum TColorRemovalMethod : int32_t { crmBlacken, crmCompact };
// Which palette colours are removed.
enum TColorRemovalDetection : int32_t { crdUnused, crdDuplicates };

enum TSprayType : int32_t { stAirBrush, stDots };
inline constexpr int32_t TSprayTypeCount = 2;

enum TDitherType : int32_t { dtNone, dtOrdered, dtRandom };
inline constexpr int32_t TDitherTypeCount = 3;

// The corners are not contiguous: they have the ordinals 0, 2, 4 and 5, with the centre at 1 and
// the custom handle at 3, so a range test cannot pick them out.
enum TBrushHandleType : int32_t
{
    bhtTopLeft,
    bhtCenter,
    bhtBottomRight,
    bhtCustom,
    bhtTopRight,
    bhtBottomLeft
};
inline constexpr int32_t TBrushHandleTypeCount = 6;

// The ordinal is one less than the number of quarter turns: rm270 is 2 and stands for three.
enum TRotationMode : int32_t { rm90, rm180, rm270 };
inline constexpr int32_t TRotationModeCount = 3;

enum TFlipMode : int32_t { fmHorizontal, fmVertical };
inline constexpr int32_t TFlipModeCount = 2;

enum TExtendedMouseButton : int32_t
{
    embNone,
    embLeft,
    embMiddle,
    embRight,
    embExtra1,
    embExtra2
};
inline constexpr int32_t TExtendedMouseButtonCount = 6;

enum TColorSelectionMode : int32_t { csmSingle, csmFloating, csmRectangle };
inline constexpr int32_t TColorSelectionModeCount = 3;

enum TColorTransportMode : int32_t { ctmRemove, ctmCopy, ctmFloating, ctmSwap, ctmMove };
inline constexpr int32_t TColorTransportModeCount = 5;

enum TCursorDrawAction : int32_t { cdaNone, cdaForeground, cdaBackground, cdaDoubleClick };
inline constexpr int32_t TCursorDrawActionCount = 4;

enum TViewUpdateMode : int32_t { vumAll, vumOverlaysOnly };
inline constexpr int32_t TViewUpdateModeCount = 2;

// Zero is tlUndefined, so a zero-initialised identifier names no tool; the last one,
// tlMoveSelection, is 42.
enum TToolIdentifier : int32_t
{
    tlUndefined,
    tlPaintContinuous,
    tlPaintDotted,
    tlOval,
    tlRectangle,
    tlFilledOval,
    tlFilledRectangle,
    tlMagnify,
    tlPipette,
    tlRectangularBrushPickup,
    tlline,
    tlPolygon,
    tlFilledPolygon,
    tlCurve,
    tlfloodfill,
    tlSpray,
    tlResizeBrush,
    tlPolygonalBrushPickup,
    tlBendBrushHorizontal,
    tlBendBrushVertical,
    tlRotateBrush,
    tlSkewBrush,
    tlMoveCanvas,
    tlSetBrushHandle,
    tlSetSymmetryCenter,
    tlMagicWandBrushPickup,
    tlCrop,
    tlTemporarySelectionDrawing,
    tlStencilDefinition,
    tlPreparedShapeFill,
    tlPickLayer,
    tlTileSelection,
    tlRectangleSelection,
    tlOvalSelection,
    tlPolygonSelection,
    tlMagicWandSelection,
    tlFourPointBrushTransformation,
    tlFourPointPixelTransformation,
    tlRotatePixels,
    tlScalePixels,
    tlSkewPixels,
    tlMoveLayer,
    tlMoveSelection
};
inline constexpr int32_t TToolIdentifierCount = 43;

enum TTabletType : int32_t { ttWinTab, ttWinApi };
inline constexpr int32_t TTabletTypeCount = 2;

// ---------------------------------------------------------------------------------------
// Other shared declarations
// ---------------------------------------------------------------------------------------

// A callback bound to an object that receives the sender object and returns nothing.
using TWindowCloseEvent = std::function<void(QObject* sender)>;

// A base class with no fields and no operations of its own (TFrameContainer, TFramePlanes
// and TProjectLayer derive from it).
class TNoParameterlessContructorObject
{
public:
    // Virtual, so that deleting a derived object through a pointer to this base runs the derived
    // destructor.
    virtual ~TNoParameterlessContructorObject() = default;

protected:
    // Protected, so the class can be constructed just as the base part of a derived object.
    TNoParameterlessContructorObject() = default;
};

