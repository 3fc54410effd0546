#pragma once

// Value types and shared enumerations used throughout the program.
//
// The vocabulary of the system: pixel and palette records, colour packing, channel bit
// depths, the brush handle, point/segment/run records, the fixed and growable arrays,
// every shared enumeration, a set of small free functions and the start-up constants
// (UndefinedPoint and the three alpha tables).

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

class QObject;
struct TFloatPoint; // float_point.h

// ---------------------------------------------------------------------------------------
// Integer point
// ---------------------------------------------------------------------------------------

// An integer point: a pair of signed 32-bit values. (2147483647, 2147483647) is
// `UndefinedPoint`; any point with a coordinate equal to 2147483647 counts as undefined.
struct TPoint
{
    int32_t x = 0;
    int32_t y = 0;

    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

// The marker for "no point". A compile-time constant, so it is valid before any code runs.
inline constexpr TPoint UndefinedPoint{2147483647, 2147483647};

// ---------------------------------------------------------------------------------------
// Colour values
// ---------------------------------------------------------------------------------------

// The platform's colour reference: red in bits 0-7, green 8-15, blue 16-23 (BGR in a
// 32-bit value). Kept as a distinct type from the system's own 0x00RRGGBB values, which are
// plain uint32_t. Make one with `TColor(value)`, read it with `static_cast<uint32_t>(c)`.
enum class TColor : uint32_t {};

// ---------------------------------------------------------------------------------------
// Pixel and palette records
// ---------------------------------------------------------------------------------------

static_assert(std::endian::native == std::endian::little, "TPixel assumes a little-endian host");

// One 32-bit pixel; byte order is memory order (blue, green, red, alpha). `data` reads alpha
// in bits 24-31, red 16-23, green 8-15, blue 0-7.
union TPixel
{
    struct
    {
        uint8_t blue;
        uint8_t green;
        uint8_t red;
        uint8_t alpha;
    };
    uint32_t data;

    static TPixel fromDword(uint32_t value)
    {
        TPixel p;
        p.data = value;
        return p;
    }
    friend bool operator==(const TPixel& a, const TPixel& b) { return a.data == b.data; }
};
static_assert(sizeof(TPixel) == 4);
using TPixelArray = std::vector<TPixel>;

// One palette entry; note the order differs from TPixel. `padder` is carried along but
// never compared.
struct TRGBTableEntry
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t padder = 0;

    friend bool operator==(const TRGBTableEntry& a, const TRGBTableEntry& b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
};
static_assert(sizeof(TRGBTableEntry) == 4);

using TRGBTable8 = std::array<TRGBTableEntry, 256>; // 1024 bytes, indexed 0..255
static_assert(sizeof(TRGBTable8) == 1024);
using PRGBTable8 = TRGBTable8*;
using PRGBTableEntry = TRGBTableEntry*;

// One CIE-Lab colour.
struct TLABTableEntry
{
    float l = 0;
    float a = 0;
    float b = 0;

    friend bool operator==(const TLABTableEntry&, const TLABTableEntry&) = default;
};

// Bits kept per channel; 8 in every field is the default, full depth.
struct TChannelBitDepthSettings
{
    int32_t redBits = 8;
    int32_t greenBits = 8;
    int32_t blueBits = 8;
    int32_t alphaBits = 8;

    bool equals(const TChannelBitDepthSettings& other) const;
    void reset();
    bool isDefault() const;

    friend bool operator==(const TChannelBitDepthSettings&, const TChannelBitDepthSettings&) = default;
};

// ---------------------------------------------------------------------------------------
// Shared enumerations (ordinals start at 0 in the order listed)
// ---------------------------------------------------------------------------------------

enum TLayerBackgroundMode : int32_t { lbmTransparencyPattern, lbmColor, lbmPaletteIndex };
inline constexpr int32_t TLayerBackgroundModeCount = 3;

enum TPlaneEditMode : int32_t { pemColorAndAlpha, pemColorOnly, pemAlphaOnly };
inline constexpr int32_t TPlaneEditModeCount = 3;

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
inline constexpr int32_t TPaintModeCount = 35;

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

enum TSprayType : int32_t { stAirBrush, stDots };
inline constexpr int32_t TSprayTypeCount = 2;

enum TDitherType : int32_t { dtNone, dtOrdered, dtRandom };
inline constexpr int32_t TDitherTypeCount = 3;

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
// Brush handle
// ---------------------------------------------------------------------------------------

// The handle point by which a brush or another placed object is positioned.
struct TBrushHandle
{
    TPoint customCenterOffset;
    TBrushHandleType handleType = bhtTopLeft;

    // The handle's position inside an object of width x height pixels.
    TPoint getObjectOffset(int32_t width, int32_t height) const;
    // The integer top-left at which an object of width x height must be placed so that its
    // handle lies at the floating position `handlePosition`; UndefinedPoint for an empty one.
    TPoint getObjectOrigin(const TFloatPoint& handlePosition, int32_t width, int32_t height,
                           bool roundUp) const;

    friend bool operator==(const TBrushHandle&, const TBrushHandle&) = default;
};

// ---------------------------------------------------------------------------------------
// Point, line and run records
// ---------------------------------------------------------------------------------------

struct TSegment
{
    int32_t start = 0;
    int32_t count = 0;

    friend bool operator==(const TSegment&, const TSegment&) = default;
};
using TSegmentArray = std::vector<TSegment>;

struct TLinePoints
{
    TPoint startPosition;
    TPoint endPosition;

    friend bool operator==(const TLinePoints&, const TLinePoints&) = default;
};
using TLinePointsArray = std::vector<TLinePoints>;

struct TCurvePoints
{
    TPoint startPosition;
    TPoint endPosition;
    TPoint curvingPosition;

    friend bool operator==(const TCurvePoints&, const TCurvePoints&) = default;
};
using TCurvePointsArray = std::vector<TCurvePoints>;

struct TScanlineArea
{
    int32_t offset = 0;
    int32_t width = 0;

    friend bool operator==(const TScanlineArea&, const TScanlineArea&) = default;
};
using TScanlineAreaArray = std::vector<TScanlineArea>;

// ---------------------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------------------

// Fixed.
using TBoolArray8 = std::array<bool, 256>;
using TIntArray8 = std::array<int32_t, 256>;
using TByteArray8 = std::array<uint8_t, 256>;
using PByteArray8 = TByteArray8*;
using TByteArray16 = std::array<uint8_t, 65536>;
using PByteArray16 = TByteArray16*;
using TConvolutionMatrix = std::array<double, 11>;
using TDelays = std::array<uint16_t, 10000>; // 20000 bytes of frame delays

// Growable.
using TFloatArray = std::vector<double>;
using TWordArray = std::vector<uint16_t>;
using TBoolArray = std::vector<bool>;
using TPointArray = std::vector<TPoint>;
using TIntegerArray = std::vector<int32_t>; // growable array of signed 32-bit values

// Unbounded views of raw memory owned elsewhere (typed pointers into buffers).
using TCardinals = uint32_t[];
using TDwords = uint32_t[];
using TBytes = uint8_t[];
using PCardinals = uint32_t*;
using PDWords = uint32_t*;
using PDWord = uint32_t*;
using PBytes = uint8_t*;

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
    virtual ~TNoParameterlessContructorObject() = default;

protected:
    TNoParameterlessContructorObject() = default;
};

// ---------------------------------------------------------------------------------------
// Start-up constants: three 256 x 256 alpha tables indexed by high * 256 + low.
// They are constant-initialised (computed at compile time), so they hold their values
// before any code of any module runs; no initialisation call is needed.
// ---------------------------------------------------------------------------------------

extern const TByteArray16 AlphaUnionTable;        // R(255 * (l/255 + h/255 - l*h/65025))
extern const TByteArray16 AlphaProductTable;      // R(255 * (l*h/65025))
extern const TByteArray16 InverseAlphaUnionTable; // 255 - AlphaUnionTable[h*256 + 255-l]

// ---------------------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------------------

// Colours: TColor is the platform colour (red in bits 0-7); uint32_t arguments named RGB
// are 0x00RRGGBB.
void SplitRgb(TColor color, uint8_t& red, uint8_t& green, uint8_t& blue);
TColor RgbToColor(int32_t red, int32_t green, int32_t blue);
uint32_t ColorToRgbValue(TColor color);
TColor RgbValueToColor(uint32_t rgbValue);
uint32_t SwapRedBlue(uint32_t value);
TColor SwapRedBlue(TColor value);
uint32_t StripColorHighByte(uint32_t value);
TColor StripColorHighByte(TColor value);
uint32_t ToPaletteIndexColor(uint32_t value);
TColor ToPaletteIndexColor(TColor value);
bool ColorsEqualRgb(uint32_t a, uint32_t b);
bool ColorsEqualRgb(TColor a, TColor b);
bool ColorsEqualRgb(const TRGBTableEntry& a, const TRGBTableEntry& b);

// Palettes.
bool RgbTablesEqual(const TRGBTable8& a, const TRGBTable8& b);
void ClearRgbTable(TRGBTable8& table);
void RgbTableToTriples(const TRGBTable8& table, uint8_t* triples768);
void GrayLevelsToRgbTable(const TByteArray8& levels, TRGBTable8& table);

// Numbers.
int32_t ClampToByte(int32_t value);
int32_t ByteToPercent(uint8_t value);
uint32_t HexToInt(const QString& text);
int32_t GetRoundedDistance(const TPoint& a, const TPoint& b);
void SwapIntegers(int32_t& a, int32_t& b, bool onlyIfGreater = false);
void SwapSingles(float& a, float& b);
void SortIntegerPair(int32_t& a, int32_t& b);
QString ConcatIfNotEmpty(const QString& text, const QString& suffix);
int32_t GreatestCommonDivisor(int32_t a, int32_t b);
int32_t GreatestCommonDivisorByTrial(int32_t a, int32_t b);
int32_t LeastCommonMultiple(int32_t a, int32_t b);
double RoundToHalf(double value);
int64_t TruncateWithTolerance(double value);
TIntegerArray CreateIntegerRange(int32_t start, int32_t count);

// 32-bit two's-complement arithmetic with wrap-around, for the places whose results
// depend on it; computed in unsigned arithmetic, so there is no signed overflow.
constexpr int32_t WrapAdd32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t WrapNeg32(int32_t a)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
constexpr int32_t WrapAbs32(int32_t a)
{
    return a < 0 ? WrapNeg32(a) : a;
}

// Runs and arrays.
TSegmentArray GetConsecutiveSegments(const TIntegerArray& values);
void MoveArrayItem(TWordArray& array, int32_t fromIndex, int32_t toIndex);
void MoveArrayItem(TBoolArray& array, int32_t fromIndex, int32_t toIndex);

// Platform: sets the cursor to its own position so that the window below sets its shape.
void RefreshMouseCursor();
