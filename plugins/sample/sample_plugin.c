/* A sample file-IO plug-in: the "Tessary sample image" format, kept simple
 * so that it shows the whole interface.
 *
 * File layout (little-endian): "TSMP" ("TSMA" for the animation variant), u16 width, u16 height, u16 frame
 * count, u8 flags (bit 0: alpha plane present); then per frame: u16 delay in
 * milliseconds, 768-byte palette, width x height colour indexes and, with
 * alpha, 256 alpha levels and width x height alpha indexes.
 *
 * Build: cc -shared -fPIC -fvisibility=hidden -I<tessary>/src sample_plugin.c
 * and put the library into the folder "plugins" beside the program.
 *
 * Compile-time variants (used by the program's tests): SAMPLE_ANIMATION
 * registers as an animation format; SAMPLE_NO_FINISH leaves out
 * finishProcessing; SAMPLE_NO_VERSION does not write the interface version;
 * SAMPLE_REFUSE refuses in initialize; SAMPLE_EMPTY_MESSAGE answers an
 * empty text instead of NULL when there is no error. With the environment variable
 * TESSARY_SAMPLE_PLUGIN_LOG set, every call is appended to that file.
 */
#define TESSARY_FILE_IO_PLUGIN_IMPLEMENTATION
#include "fileformats/tessary_file_io_plugin.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef SAMPLE_ANIMATION
#define SAMPLE_TYPE_ID "tsmpanim"
#define SAMPLE_MAGIC "TSMA"
static const uint16_t Description[] = {'T', 'S', 'A', ' ', '-', ' ', 'S', 'a', 'm', 'p', 'l', 'e', ' ',
                                       'A', 'n', 'i', 'm', 'a', 't', 'i', 'o', 'n', 0};
static const uint16_t Extension[] = {'t', 's', 'a', 0};
#else
#define SAMPLE_TYPE_ID "tsmp"
#define SAMPLE_MAGIC "TSMP"
static const uint16_t Description[] = {'T', 'S', 'I', ' ', '-', ' ', 'S', 'a', 'm', 'p', 'l', 'e', ' ',
                                       'I', 'm', 'a', 'g', 'e', 0};
static const uint16_t Extension[] = {'t', 's', 'i', 0};
#endif

enum { MaxSide = 32000, MaxPath = 4096 };

static char FileName[MaxPath * 4];
static uint16_t ErrorText[256];
static int HasError = 0;
static FILE* File = NULL;
static int32_t Width = -1, Height = -1, FrameCount = 0, WithAlpha = 0;
static uint8_t Palette[768];
static TFileIoProgressProc Progress = NULL;

static void logCall(const char* name)
{
    const char* logName = getenv("TESSARY_SAMPLE_PLUGIN_LOG");
    if (logName == NULL)
        return;
    FILE* log = fopen(logName, "a");
    if (log != NULL) {
        fprintf(log, "%s\n", name);
        fclose(log);
    }
}

static void setError(const char* text)
{
    size_t i = 0;
    for (; text[i] != 0 && i + 1 < sizeof ErrorText / sizeof ErrorText[0]; ++i)
        ErrorText[i] = (uint8_t)text[i];
    ErrorText[i] = 0;
    HasError = 1;
}

static void clearError(void)
{
    HasError = 0;
}

static void closeFile(void)
{
    if (File != NULL)
        fclose(File);
    File = NULL;
}

static int readWord(uint16_t* value)
{
    uint8_t b[2];
    if (fread(b, 1, 2, File) != 2)
        return 0;
    *value = (uint16_t)(b[0] | (b[1] << 8));
    return 1;
}

static int writeWord(uint16_t value)
{
    uint8_t b[2] = {(uint8_t)(value & 0xFF), (uint8_t)(value >> 8)};
    return fwrite(b, 1, 2, File) == 2;
}

/* Reads the header of FileName into the globals and leaves the file open. */
static int openAndReadHeader(void)
{
    char magic[4];
    uint16_t w, h, n;
    uint8_t flags;
    closeFile();
    File = fopen(FileName, "rb");
    if (File == NULL)
        return 0;
    if (fread(magic, 1, 4, File) != 4 || memcmp(magic, SAMPLE_MAGIC, 4) != 0 || !readWord(&w) || !readWord(&h)
        || !readWord(&n) || fread(&flags, 1, 1, File) != 1)
        return 0;
    Width = w;
    Height = h;
    FrameCount = n;
    WithAlpha = flags & 1;
    return 1;
}

uint8_t initialize(const char* languageName, uint16_t* version, uint8_t* isAnimation)
{
    (void)languageName;
    logCall("initialize");
#ifdef SAMPLE_REFUSE
    (void)version;
    (void)isAnimation;
    setError("Sample plug-in refuses to start");
    return 0;
#else
#ifndef SAMPLE_NO_VERSION
    *version = 1;
#else
    (void)version;
#endif
#ifdef SAMPLE_ANIMATION
    *isAnimation = 1;
#else
    *isAnimation = 0;
#endif
    return 1;
#endif
}

void setProgressCallback(TFileIoProgressProc progress)
{
    Progress = progress;
}

const uint16_t* getErrorMessage(void)
{
#ifdef SAMPLE_EMPTY_MESSAGE
    static const uint16_t NoError[] = {0};
    return HasError ? ErrorText : NoError;
#else
    return HasError ? ErrorText : NULL;
#endif
}

const char* getFileTypeId(void)
{
    return SAMPLE_TYPE_ID;
}

uint8_t isReadSupported(void)
{
    return 1;
}

uint8_t isWriteSupported(void)
{
    return 1;
}

uint8_t isWriteTrueColorSupported(void)
{
    return 0;
}

const uint16_t* getFileBoxDescription(void)
{
    return Description;
}

const uint16_t* getFileExtension(void)
{
    return Extension;
}

/* UTF-16 to UTF-8, enough for file names. */
void setFilename(const uint16_t* fileName)
{
    size_t out = 0;
    logCall("setFilename");
    for (size_t i = 0; fileName[i] != 0 && out + 4 < sizeof FileName; ++i) {
        uint32_t c = fileName[i];
        if (c >= 0xD800 && c < 0xDC00 && fileName[i + 1] >= 0xDC00 && fileName[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (fileName[i + 1] - 0xDC00u);
            ++i;
        }
        if (c < 0x80) {
            FileName[out++] = (char)c;
        } else if (c < 0x800) {
            FileName[out++] = (char)(0xC0 | (c >> 6));
            FileName[out++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            FileName[out++] = (char)(0xE0 | (c >> 12));
            FileName[out++] = (char)(0x80 | ((c >> 6) & 0x3F));
            FileName[out++] = (char)(0x80 | (c & 0x3F));
        } else {
            FileName[out++] = (char)(0xF0 | (c >> 18));
            FileName[out++] = (char)(0x80 | ((c >> 12) & 0x3F));
            FileName[out++] = (char)(0x80 | ((c >> 6) & 0x3F));
            FileName[out++] = (char)(0x80 | (c & 0x3F));
        }
    }
    FileName[out] = 0;
}

uint8_t canHandle(void)
{
    int ok;
    logCall("canHandle");
    ok = openAndReadHeader();
    closeFile();
    return (uint8_t)ok;
}

uint8_t loadBasicData(void)
{
    logCall("loadBasicData");
    clearError();
    if (!openAndReadHeader()) {
        setError("Not a sample image file");
        return 0;
    }
    return 1;
}

int32_t getWidth(void)
{
    return Width;
}

int32_t getHeight(void)
{
    return Height;
}

int32_t getImageCount(void)
{
    return FrameCount;
}

uint8_t canExtractPalette(void)
{
    return 1;
}

const uint8_t* getRgbPalette(void)
{
    /* The palette of the first frame, read without moving the file position. */
    long position;
    if (File == NULL)
        return NULL;
    position = ftell(File);
    if (fseek(File, 4 + 7 + 2, SEEK_SET) != 0 || fread(Palette, 1, 768, File) != 768) {
        fseek(File, position, SEEK_SET);
        return NULL;
    }
    fseek(File, position, SEEK_SET);
    return Palette;
}

int32_t getTransparentColor(void)
{
    return -1;
}

uint8_t isAlphaEnabled(void)
{
    return (uint8_t)WithAlpha;
}

uint8_t loadNextImage(uint8_t* pixels, uint8_t* palette, uint8_t* alphaPixels, uint8_t* alphaLevels, uint16_t* delay)
{
    const size_t size = (size_t)Width * (size_t)Height;
    uint8_t scratch[768];
    uint8_t* buffer;
    logCall("loadNextImage");
    clearError();
    if (File == NULL || Width < 1 || Height < 1 || Width > MaxSide || Height > MaxSide || !readWord(delay)) {
        setError("Sample image file is damaged");
        return 0;
    }
    buffer = malloc(size);
    if (buffer == NULL) {
        setError("Out of memory");
        return 0;
    }
    if (fread(palette != NULL ? palette : scratch, 1, 768, File) != 768 || fread(buffer, 1, size, File) != size) {
        free(buffer);
        setError("Sample image file is damaged");
        return 0;
    }
    if (pixels != NULL)
        memcpy(pixels, buffer, size);
    if (WithAlpha) {
        if (fread(alphaLevels != NULL ? alphaLevels : scratch, 1, 256, File) != 256
            || fread(buffer, 1, size, File) != size) {
            free(buffer);
            setError("Sample image file is damaged");
            return 0;
        }
        if (alphaPixels != NULL)
            memcpy(alphaPixels, buffer, size);
    } else {
        if (alphaLevels != NULL)
            for (int i = 0; i < 256; ++i)
                alphaLevels[i] = 255;
        if (alphaPixels != NULL)
            memset(alphaPixels, 0, size);
    }
    free(buffer);
    if (Progress != NULL)
        Progress(50);
    return 1;
}

uint8_t beginWrite(int32_t width, int32_t height, int32_t transparentColor, uint8_t withAlpha, int32_t frameCount)
{
    (void)transparentColor;
    logCall("beginWrite");
    clearError();
    closeFile();
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || frameCount < 1 || frameCount > 65535) {
        setError("Size not supported");
        return 0;
    }
    File = fopen(FileName, "wb");
    if (File == NULL) {
        setError("Cannot create the file");
        return 0;
    }
    Width = width;
    Height = height;
    WithAlpha = withAlpha != 0;
    fwrite(SAMPLE_MAGIC, 1, 4, File);
    writeWord((uint16_t)width);
    writeWord((uint16_t)height);
    writeWord((uint16_t)frameCount);
    fputc(WithAlpha ? 1 : 0, File);
    return 1;
}

uint8_t writeNextImage(const uint8_t* pixels, const uint8_t* palette, const uint8_t* alphaPixels,
                       const uint8_t* alphaLevels, const uint32_t* trueColorPixels, uint16_t delay)
{
    const size_t size = (size_t)Width * (size_t)Height;
    static const uint8_t opaque[256] = {0};
    logCall("writeNextImage");
    (void)trueColorPixels;
    if (File == NULL || pixels == NULL || palette == NULL) {
        setError("Nothing to write");
        return 0;
    }
    writeWord(delay);
    fwrite(palette, 1, 768, File);
    fwrite(pixels, 1, size, File);
    if (WithAlpha) {
        fwrite(alphaLevels != NULL ? alphaLevels : opaque, 1, 256, File);
        if (alphaPixels != NULL) {
            fwrite(alphaPixels, 1, size, File);
        } else {
            for (size_t i = 0; i < size; ++i)
                fputc(0, File);
        }
    }
    /* Every byte of the frame reaches the system before the frame counts as
       written: a full disk is told here, with its reason, not lost in the
       closing of the file. */
    if (fflush(File) != 0 || ferror(File)) {
        char text[200];
        snprintf(text, sizeof text, "Error writing the file: %s", strerror(errno != 0 ? errno : EIO));
        setError(text);
        return 0;
    }
    return 1;
}

#ifndef SAMPLE_NO_FINISH
void finishProcessing(void)
{
    logCall("finishProcessing");
    closeFile();
    if (Progress != NULL)
        Progress(-1);
}
#endif
