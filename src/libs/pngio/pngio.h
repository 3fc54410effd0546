/* PNG codec of the program: a shared library with a plain C interface, loaded
 * from the program folder on first PNG use.
 *
 * Every operation takes the file name as a zero-terminated UTF-16 string and
 * returns a zero-terminated 8-bit text: empty on success, otherwise the error
 * message. The text lives in a per-thread buffer and stays valid until the
 * next call on the same thread. Pixel buffers hold rows top row first. The
 * progress procedure (may be null) receives percentages 0..100.
 *
 * Reading: palette files and gray files of 8 bits or less come back indexed
 * (bit depth 1, 2, 4 or 8; gray files get a gray ramp as palette); every other
 * file comes back as true colour with 8 bits per channel (bit depth 24, or 32
 * when the alpha flag is set: an alpha channel or a tRNS colour). 16-bit
 * channels are scaled to 8 bits. Images wider or higher than 32000 pixels
 * and files too short to hold the image their header announces are refused
 * with an error text before any pixel memory is taken; chunks other than the
 * header, palette, transparency and pixel data are skipped unread.
 */
#ifndef TESSARY_PNGIO_H
#define TESSARY_PNGIO_H

#include <stdint.h>

#if defined(__GNUC__)
#define TESSARY_PNGIO_API __attribute__((visibility("default")))
#else
#define TESSARY_PNGIO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*TPngioProgress)(int32_t percent);

/* Width, height, bit depth (<= 8 indexed, 24 or 32 true colour), number of
 * palette entries (0 for true colour), palette as 768 bytes of red, green,
 * blue triples (unused entries zero), alpha flag and the first fully
 * transparent colour index, or -1. The alpha flag is set when true-colour
 * pixels carry alpha, and for an indexed file whose palette opacities one
 * transparent index cannot express (levels between 0 and 255, or several
 * transparent entries): its alpha plane comes from PNGLoadImage's alpha and
 * alphaTable. */
TESSARY_PNGIO_API const char* PNGGetInfo(const char16_t* fileName, int32_t* width, int32_t* height,
                                         int32_t* bitDepth, int32_t* colorCount, uint8_t* palette,
                                         uint8_t* alphaFlag, int32_t* transparentColor);

/* Indexed file: pixels receive one colour index per pixel (rowLength bytes per
 * row), palette the 768-byte palette, alphaTable the opacity of each palette
 * index (255 where the file gives none) and alpha, when given, the alpha
 * plane's pixels: the colour index again, to be looked up in alphaTable.
 * True-colour file: pixels receive red, green, blue (and alpha when the alpha
 * flag is set) per pixel; rowLength is in bytes. Rows and columns beyond the
 * buffer (rowLength x height) are dropped; parts of the buffer beyond the
 * image are left as they were. palette and alphaTable may be null. */
TESSARY_PNGIO_API const char* PNGLoadImage(const char16_t* fileName, uint8_t* palette, uint8_t* alphaTable,
                                           uint8_t* pixels, uint8_t* alpha, int32_t rowLength, int32_t height,
                                           TPngioProgress progress);

/* Indexed file of bit depth 1, 2, 4 or 8 with the first 2^bitDepth entries of
 * the 768-byte palette; transparentIndex (or -1) is written fully transparent.
 * Every pixel index must fit into the bit depth. */
TESSARY_PNGIO_API const char* PNGWriteImage(const char16_t* fileName, const uint8_t* palette,
                                            const uint8_t* pixels, int32_t rowLength, int32_t width,
                                            int32_t height, int32_t bitDepth, int32_t transparentIndex,
                                            TPngioProgress progress);

/* True-colour file whose pixels are the palette colours of the indexes. With
 * an alpha buffer (width bytes per row) the file gets an alpha channel;
 * without one, transparentColor (red * 65536 + green * 256 + blue, or -1)
 * becomes the file's transparent colour. */
TESSARY_PNGIO_API const char* PNGWriteImage24(const char16_t* fileName, const uint8_t* palette,
                                              const uint8_t* pixels, const uint8_t* alpha, int32_t rowLength,
                                              int32_t width, int32_t height, int32_t transparentColor,
                                              TPngioProgress progress);

/* True-colour file from pixels of 32 bits (blue, green, red, alpha; written
 * with alpha) or 24 bits (blue, green, red; transparentColor as above). */
TESSARY_PNGIO_API const char* PNGWriteImageTrueColor(const char16_t* fileName, const uint8_t* pixels,
                                                     int32_t bitsPerPixel, int32_t rowLength, int32_t width,
                                                     int32_t height, int32_t transparentColor,
                                                     TPngioProgress progress);

#ifdef __cplusplus
}
#endif

#endif
