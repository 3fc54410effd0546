#pragma once

// Turning true-colour pictures into indexed frames and reducing colours.
//
// One rule for every reduction: a picture with few enough distinct colours
// keeps them exactly; otherwise the two-pass quantizer picks the palette and
// maps the pixels. Bitmaps go into the top-left area they share with the
// target frame. Quantizer errors leave as EJPEG (color_quantizer.h).
//
// Component order fed to the quantizer: bitmap rows as blue, green, red;
// frame colours, colour sets and given palettes as red, green, blue.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "base/hash_map.h"
#include "base/types.h"
#include "core/work_progress.h"

class TBaseBitmap;
class TBitmap;
class TColorTable;
class TFrame;
class TFrameContainer;

// Fills the sized frame from a pf24bit or pf32bit bitmap with at most
// colorCount colours; dither 1 asks for Floyd-Steinberg. useFramePalette
// keeps the frame's table as the target palette. errorText is empty on
// success, "Not a 24bit bitmap!" for other formats (frame unchanged).
void QuantizeBitmap(const TBitmap& bitmap, TFrame& frame, int32_t colorCount, int32_t dither,
                    bool useFramePalette, QString& errorText);

// ExtractAlphaFrame first when an alpha frame is given, then QuantizeBitmap
// on the bitmap's blue, green, red.
void QuantizeTrueColorBitmap(const TBaseBitmap& bitmap, TFrame& colorFrame, TFrame* alphaFrame,
                             int32_t colorCount, int32_t dither, bool useFramePalette, QString& errorText);

// At most 256 colours, or 255 with a transparent index (not -1), which every
// fully transparent pixel then takes. Fills the alpha frame when given.
// Tells its progress through the span, and ends early (the frames half
// filled) once the span's work was stopped.
void QuantizeBitmap32(const TBaseBitmap& bitmap, TFrame& colorFrame, TFrame* alphaFrame, int32_t transparentIndex,
                      const TWorkSpan& span = {});

// Each pixel of a pf24bit or pf32bit bitmap takes the nearest colour of the
// frame's own table; other formats are ignored.
void MapBitmapToFramePalette(const TBitmap& bitmap, TFrame& frame);

// The same for a 32-bit bitmap, resolving partly transparent pixels against
// the transparent index when no alpha frame takes the alpha.
void MapBitmap32ToFramePalette(const TBaseBitmap& bitmap, TFrame& colorFrame, TFrame* alphaFrame,
                               int32_t transparentIndex);

// Each alpha pixel becomes the nearest gray of the alpha frame's table.
void ExtractAlphaFrame(const TBaseBitmap& bitmap, TFrame& alphaFrame);

// One palette of at most maxColors colours for frames firstFrame..lastFrame
// of every container. An empty list leaves the palette untouched.
void CreateCommonPalette(const std::vector<TFrameContainer*>& containers, int32_t firstFrame, int32_t lastFrame,
                         int32_t maxColors, TRGBTable8& palette);

// Replaces a set of packed colours (keys 0x00RRGGBB) by at most maxColors
// representatives, each stored with value 1. Every colour weighs the same.
void ReduceColorSet(THashMap<int32_t, int32_t>& colors, int32_t maxColors);

// Asked after each row of a long loop; true stops it. The default asks
// whether Escape is held.
using TCancelCheck = std::function<bool()>;

// Moves the frame's pixels onto the given palette with Floyd-Steinberg
// dithering and installs it. A cancel stops early; rows not reached keep
// their indexes (under the new palette).
void DitherToPalette(TFrame& frame, const TRGBTable8& palette, const TCancelCheck& cancel = {});

// The distinct colours of a pf24bit or pf32bit bitmap (alpha ignored) in order
// of first appearance, the other entries black; none for other formats or
// more than 256 colours.
std::unique_ptr<TColorTable> CollectExactPalette(const TBitmap& bitmap, int32_t& count);
std::unique_ptr<TColorTable> CollectExactPalette32(const TBaseBitmap& bitmap, int32_t& count,
                                                   const TWorkSpan& span = {});
