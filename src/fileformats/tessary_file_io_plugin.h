/* The interface of a file-IO plug-in: a shared library in the folder
 * "plugins" beside the program that adds one image or animation format. The
 * program loads every "*.so" there at start-up and looks up these 23 plain C
 * functions by name; a library lacking any of them is refused.
 *
 * Types: Boolean = uint8_t (0 false, anything else true); word = uint16_t;
 * narrow text = zero-terminated 8-bit string; wide text = zero-terminated
 * UTF-16 string (uint16_t code units). The library owns every text and buffer
 * it returns; each stays valid until its next call.
 *
 * Blocks passed in and out:
 *   indexed pixels  width x height bytes, rows from the top, no padding
 *   palette         768 bytes: red, green, blue of the 256 entries
 *   alpha levels    256 bytes: the opacity (0 transparent, 255 opaque) that
 *                   each index of the alpha plane stands for
 *   true colour     width x height uint32_t, rows from the top; blue in bits
 *                   0-7, green 8-15, red 16-23, alpha 24-31
 *
 * Calling order:
 *   binding   setProgressCallback, then initialize (write the interface
 *             version, 0 or 1, and whether the format is an animation;
 *             answer 0 to refuse, with a message from getErrorMessage)
 *   probing   setFilename, canHandle
 *   reading   setFilename, loadBasicData, the header questions, loadNextImage
 *             once per frame, finishProcessing (also after a failure)
 *   writing   setFilename, beginWrite, writeNextImage once per frame,
 *             finishProcessing (also after a failure)
 * getErrorMessage answers null when there is no message.
 *
 * A plug-in defines TESSARY_FILE_IO_PLUGIN_IMPLEMENTATION before including
 * this header to get the prototypes of its exports.
 */
#ifndef TESSARY_FILE_IO_PLUGIN_H
#define TESSARY_FILE_IO_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*TFileIoProgressProc)(int32_t percent);

typedef uint8_t (*TFileIoInitialize)(const char* languageName, uint16_t* version, uint8_t* isAnimation);
typedef void (*TFileIoSetProgressCallback)(TFileIoProgressProc progress);
typedef const uint16_t* (*TFileIoGetErrorMessage)(void);
typedef const char* (*TFileIoGetFileTypeId)(void);
typedef uint8_t (*TFileIoIsReadSupported)(void);
typedef uint8_t (*TFileIoIsWriteSupported)(void);
typedef uint8_t (*TFileIoIsWriteTrueColorSupported)(void);
typedef const uint16_t* (*TFileIoGetFileBoxDescription)(void);
typedef const uint16_t* (*TFileIoGetFileExtension)(void);
typedef void (*TFileIoSetFilename)(const uint16_t* fileName);
typedef uint8_t (*TFileIoCanHandle)(void);
typedef uint8_t (*TFileIoLoadBasicData)(void);
typedef int32_t (*TFileIoGetWidth)(void);
typedef int32_t (*TFileIoGetHeight)(void);
typedef int32_t (*TFileIoGetImageCount)(void);
typedef uint8_t (*TFileIoCanExtractPalette)(void);
typedef const uint8_t* (*TFileIoGetRgbPalette)(void);
typedef int32_t (*TFileIoGetTransparentColor)(void);
typedef uint8_t (*TFileIoIsAlphaEnabled)(void);
typedef uint8_t (*TFileIoLoadNextImage)(uint8_t* pixels, uint8_t* palette, uint8_t* alphaPixels,
                                        uint8_t* alphaLevels, uint16_t* delay);
typedef uint8_t (*TFileIoBeginWrite)(int32_t width, int32_t height, int32_t transparentColor, uint8_t withAlpha,
                                     int32_t frameCount);
typedef uint8_t (*TFileIoWriteNextImage)(const uint8_t* pixels, const uint8_t* palette, const uint8_t* alphaPixels,
                                         const uint8_t* alphaLevels, const uint32_t* trueColorPixels,
                                         uint16_t delay);
typedef void (*TFileIoFinishProcessing)(void);

#ifdef TESSARY_FILE_IO_PLUGIN_IMPLEMENTATION

#if defined(__GNUC__)
#define TESSARY_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define TESSARY_PLUGIN_EXPORT
#endif

TESSARY_PLUGIN_EXPORT uint8_t initialize(const char* languageName, uint16_t* version, uint8_t* isAnimation);
TESSARY_PLUGIN_EXPORT void setProgressCallback(TFileIoProgressProc progress);
TESSARY_PLUGIN_EXPORT const uint16_t* getErrorMessage(void);
TESSARY_PLUGIN_EXPORT const char* getFileTypeId(void);
TESSARY_PLUGIN_EXPORT uint8_t isReadSupported(void);
TESSARY_PLUGIN_EXPORT uint8_t isWriteSupported(void);
TESSARY_PLUGIN_EXPORT uint8_t isWriteTrueColorSupported(void);
TESSARY_PLUGIN_EXPORT const uint16_t* getFileBoxDescription(void);
TESSARY_PLUGIN_EXPORT const uint16_t* getFileExtension(void);
TESSARY_PLUGIN_EXPORT void setFilename(const uint16_t* fileName);
TESSARY_PLUGIN_EXPORT uint8_t canHandle(void);
TESSARY_PLUGIN_EXPORT uint8_t loadBasicData(void);
TESSARY_PLUGIN_EXPORT int32_t getWidth(void);
TESSARY_PLUGIN_EXPORT int32_t getHeight(void);
TESSARY_PLUGIN_EXPORT int32_t getImageCount(void);
TESSARY_PLUGIN_EXPORT uint8_t canExtractPalette(void);
TESSARY_PLUGIN_EXPORT const uint8_t* getRgbPalette(void);
TESSARY_PLUGIN_EXPORT int32_t getTransparentColor(void);
TESSARY_PLUGIN_EXPORT uint8_t isAlphaEnabled(void);
TESSARY_PLUGIN_EXPORT uint8_t loadNextImage(uint8_t* pixels, uint8_t* palette, uint8_t* alphaPixels,
                                            uint8_t* alphaLevels, uint16_t* delay);
TESSARY_PLUGIN_EXPORT uint8_t beginWrite(int32_t width, int32_t height, int32_t transparentColor, uint8_t withAlpha,
                                         int32_t frameCount);
TESSARY_PLUGIN_EXPORT uint8_t writeNextImage(const uint8_t* pixels, const uint8_t* palette,
                                             const uint8_t* alphaPixels, const uint8_t* alphaLevels,
                                             const uint32_t* trueColorPixels, uint16_t delay);
TESSARY_PLUGIN_EXPORT void finishProcessing(void);

#endif

#ifdef __cplusplus
}
#endif

#endif
