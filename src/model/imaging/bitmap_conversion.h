#pragma once

// TBitmapUtils converts pixels between the pixel model's image types (indexed
// frames and frame planes, 32-bit TBaseBitmaps) and the exchange bitmap
// (TBitmap, with its pixel formats and palette), and builds the clipboard's
// device-independent bitmaps. Image accessors, the frame clipboard, the
// overlays and the scaling use it.
//
// The clipboard images are byte arrays holding exactly the bytes of a
// device-independent bitmap (little-endian 40-byte header, optional 256-entry
// colour table, rows bottom-up); an empty array stands for "no image".

#include <cstdint>
#include <memory>

#include <QByteArray>

#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/base_bitmap.h"
#include "model/image/bitmap.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"

class TBitmapUtils
{
public:
    TBitmapUtils() = delete;

    // --- Frames to exchange and 32-bit bitmaps ---------------------------------------

    // Fills bmp (whose current pixel format is an input) with the frame.
    // alphaFrame may be none; transparentColor is an index or -1. With an alpha
    // frame the result has 32 bits; without, a device, custom or 32-bit format
    // without transparent index becomes 24 bits, and minimizeColorDepth picks
    // 1, 4 or 8 bits from the highest index in use.
    static void frame2Bmp(const TFrame& colorFrame, const TFrame* alphaFrame, TBitmap& bmp, bool minimizeColorDepth,
                          int32_t transparentColor);
    // Frame 1 of the colour plane and, when present, of the alpha plane.
    static void frame2Bmp(const TFramePlanes& framePlanes, TBitmap& bmp, bool minimizeColorDepth,
                          int32_t transparentColor);
    // bmp takes the frame's size and its pixels as read through the adapter.
    static void frame2Bmp32(const TFrame& colorFrame, const TFrame* alphaFrame, TBaseBitmap& bmp,
                            int32_t transparentColor);
    // A 32-bit view over the frames: alpha from the alpha frame when given,
    // else 0 for the transparent index and 255 for the others.
    static std::unique_ptr<TBaseBitmap> createBaseBitmapAdapter(const TFrame& colorFrame, const TFrame* alphaFrame,
                                                                int32_t transparentColor);

    // --- Clipboard images --------------------------------------------------------------

    // An 8-bit image of the frame (and a second one of the alpha frame when
    // given) with the transparent index marked in the colour tables. When the
    // memory cannot be had, an error box is shown and the result is empty.
    static QByteArray createDib(const TFrame& colorFrame, const TFrame* alphaFrame, int32_t transparentColorIndex);
    // A 32-bit image of the bitmap; empty (no message) without memory.
    static QByteArray createDib(const TBaseBitmap& bitmap);

    // --- Exchange bitmaps to frames ------------------------------------------------------

    // Fills the existing frames (which keep their size) over the area they
    // share with the bitmap. True-colour pictures are quantised to
    // numQuantizeColors colours; alphaFrame may be none.
    static void bmp2Frame(const TBitmap& bmp, TFrame& colorFrame, TFrame* alphaFrame, int32_t numQuantizeColors,
                          bool dither, bool useFrameColors);
    // Into frame 1 of the colour plane and, when present, of the alpha plane.
    static void bmp2Frame(const TBitmap& bmp, TFramePlanes& framePlanes, int32_t numQuantizeColors, bool dither,
                          bool useFrameColors);

    // --- Between 32-bit bitmaps ------------------------------------------------------------

    // A 32-bit exchange bitmap of the bitmap's pixels; without pixels when it
    // cannot be sized.
    static std::unique_ptr<TBitmap> convertBitmap(const TBaseBitmap& bitmap);
    // A cleared bitmap of the exchange bitmap's size holding its pixels when it
    // has 24 or 32 bits; in a 24-bit bitmap marked transparent, pixels of the
    // transparent colour become transparent black.
    static std::unique_ptr<TBaseBitmap> convertBitmap(const TBitmap& bitmap);
    // dest takes the source's size and pixels; false when it cannot be sized.
    static bool convert(const TBaseBitmap& source, TBaseBitmap& dest);
    // dest gets 32 bits, the source's size and pixels; false when it cannot be sized.
    static bool convert(const TBaseBitmap& source, TBitmap& dest);
    // Pixels whose alpha is at most maxLevel get alpha newAlpha.
    static void overrideTransparentPixelAlpha(TBaseBitmap& source, int32_t maxLevel, uint8_t newAlpha);

    // --- Drawing that stands out on any background -------------------------------------------

    // Where a source pixel has alpha, the target pixel's colour is XORed with
    // it and takes the larger alpha. The source's top-left lands at
    // targetPosition; clipped to clipArea and the target.
    static void drawInverted(const TBaseBitmap& source, TBaseBitmap& target, const TPoint& targetPosition,
                             const TRectangle& clipArea);
    // The same, then each such pixel becomes white or black by its brightness.
    static void drawInvertedMonochrome(const TBaseBitmap& source, TBaseBitmap& target, const TPoint& targetPosition,
                                       const TRectangle& clipArea);

private:
    static void drawInvertedPixels(const TBaseBitmap& source, TBaseBitmap& target, const TPoint& targetPosition,
                                   const TRectangle& clipArea, bool monochrome);
};
