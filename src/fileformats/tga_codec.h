#pragma once

// Truevision TGA images in and out of a TBitmap: uncompressed and run-length
// packed colour-mapped, true-colour and grey images of 8, 15, 16, 24 or 32
// bits per pixel; 16-bit grey images hold a grey level and an alpha byte per
// pixel and become 32-bit bitmaps. Rows stored right to left are turned
// round. Images are written top row first, left to right, with a 256-entry
// colour map for 8-bit bitmaps.
//
// Image types without pixel data (0) and unknown ones are refused with the
// read error, and so is a file too short for the pixels its header
// announces, before the bitmap is sized. Failures are thrown as
// EGraphicExError; the TGA accessors catch them and show the message.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/bitmap.h"

class QIODevice;

// A coding error with the text the user sees.
class EGraphicExError : public std::runtime_error
{
public:
    explicit EGraphicExError(const QString& message);
    const QString& message() const { return FMessage; }

private:
    QString FMessage;
};

enum TColorScheme : int32_t {
    csUnknown, csIndexed, csG, csGA, csRGB, csRGBA, csBGR, csBGRA, csCMY, csCMYK, csCIELab, csYCbCr, csPhotoYCC
};

enum TConvertOption : uint32_t {
    coAlpha = 1u << 0,
    coApplyGamma = 1u << 1,
    coNeedByteSwap = 1u << 2,
    coLabByteRange = 1u << 3,
    coLabChromaOffset = 1u << 4
};
using TConvertOptions = uint32_t; // set of TConvertOption

enum TCompressionType : int32_t { ctUnknown, ctNone, ctRLE };

struct TImageProperties
{
    int32_t Width = 0;
    int32_t Height = 0;
    TColorScheme ColorScheme = csUnknown;
    int32_t BitsPerSample = 0;
    int32_t SamplesPerPixel = 0;
    int32_t BitsPerPixel = 0;
    TCompressionType Compression = ctUnknown;
    double FileGamma = 1.0;
};

// How raw colour-map entries are laid out.
enum TRawPaletteFormat : int32_t {
    rpfTriple8, // three bytes per entry
    rpfQuad8,   // four bytes per entry, the fourth ignored
    rpfWord555  // little-endian words, blue in bits 0-4, green 5-9, red 10-14
};

// The sample layout of the image being read and the bitmap format it maps to.
class TColorManager
{
public:
    TColorManager() = default;

    int32_t SourceSamplesPerPixel() const { return FSourceSPP; }
    int32_t TargetSamplesPerPixel() const { return FTargetSPP; }
    int32_t SourceBitsPerSample() const { return FSourceBPS; }
    int32_t TargetBitsPerSample() const { return FTargetBPS; }
    TColorScheme SourceColorScheme() const { return FSourceScheme; }
    TColorScheme TargetColorScheme() const { return FTargetScheme; }
    TConvertOptions SourceOptions() const { return FSourceOptions; }
    TConvertOptions TargetOptions() const { return FTargetOptions; }
    void setSourceSamplesPerPixel(int32_t value) { FSourceSPP = value; }
    void setTargetSamplesPerPixel(int32_t value) { FTargetSPP = value; }
    void setSourceBitsPerSample(int32_t value) { FSourceBPS = value; }
    void setTargetBitsPerSample(int32_t value) { FTargetBPS = value; }
    void setSourceColorScheme(TColorScheme value) { FSourceScheme = value; }
    void setTargetColorScheme(TColorScheme value) { FTargetScheme = value; }
    void setSourceOptions(TConvertOptions value) { FSourceOptions = value; }
    void setTargetOptions(TConvertOptions value) { FTargetOptions = value; }

    // Throw for sample counts outside 1-4 and bit depths outside 1-16.
    TPixelFormat SourcePixelFormat() const;
    TPixelFormat TargetPixelFormat() const;

    // count entries of data as a bitmap palette; rgb false means the bytes
    // run blue, green, red.
    std::vector<TRGBTableEntry> CreateColorPalette(const uint8_t* data, TRawPaletteFormat dataFormat,
                                                   int32_t colorCount, bool rgb) const;
    std::vector<TRGBTableEntry> CreateGrayscalePalette(bool minimumIsWhite) const;

    [[noreturn]] static void Error(const QString& msg);

private:
    static TPixelFormat pixelFormatFor(int32_t samplesPerPixel, int32_t bitsPerSample);

    int32_t FSourceBPS = 8;
    int32_t FTargetBPS = 8;
    int32_t FSourceSPP = 3;
    int32_t FTargetSPP = 3;
    TColorScheme FSourceScheme = csRGB;
    TColorScheme FTargetScheme = csBGR;
    TConvertOptions FSourceOptions = 0;
    TConvertOptions FTargetOptions = 0;
};

// Packs and unpacks pixel data.
class TDecoder
{
public:
    virtual ~TDecoder() = default;
    // Unpacks unpackedSize pixels to dest from at most packedSize bytes at
    // source and advances source past the bytes used. False when the packed
    // bytes end first.
    virtual bool Decode(const uint8_t*& source, uint8_t* dest, int32_t packedSize, int32_t unpackedSize) = 0;
    virtual void DecodeEnd() {}
    virtual void DecodeInit() {}
    // Packs count pixels of source into dest; bytesStored is what was written.
    virtual void Encode(const uint8_t* source, uint8_t* dest, int32_t count, int32_t& bytesStored) = 0;
    virtual void EncodeInit() {}
    virtual void EncodeEnd() {}
};

// TGA run-length packets: a header byte holding the count minus one, bit 7
// set for a run of one repeated pixel, clear for that many literal pixels.
class TTargaRLEDecoder : public TDecoder
{
public:
    static constexpr int32_t MaxPacketPixels = 128;

    explicit TTargaRLEDecoder(int32_t colorDepth);

    // A packet may run on past the end of a row: what it still owes is
    // carried into the next call, so rows decode as one stream.
    bool Decode(const uint8_t*& source, uint8_t* dest, int32_t packedSize, int32_t unpackedSize) override;
    void DecodeInit() override;
    // Packets never reach beyond the count pixels; dest needs room for
    // count x (bytes per pixel + 1) bytes.
    void Encode(const uint8_t* source, uint8_t* dest, int32_t count, int32_t& bytesStored) override;

    int32_t bytesPerPixel() const { return FBytesPerPixel; }
    // The most bytes Encode can write for count pixels.
    static int64_t maxEncodedSize(int32_t count, int32_t bytesPerPixel);

private:
    int32_t FColorDepth;
    int32_t FBytesPerPixel;
    // The packet being unpacked when the last call ended.
    int32_t FPendingCount = 0;
    bool FPendingIsRun = false;
    uint8_t FRunPixel[4] = {};
};

enum TProgressStage : int32_t { psStarting, psRunning, psEnding };

// The bitmap a graphics codec fills or writes, with its progress event.
class TGraphicExGraphic : public TBitmap
{
public:
    using TProgressEvent = std::function<void(TProgressStage stage, int32_t percentDone,
                                              const TRectangle& rect, const QString& msg)>;

    TGraphicExGraphic();
    virtual ~TGraphicExGraphic() = default;

    // Fills FImageProperties from the stream's current position.
    virtual bool ReadImageProperties(QIODevice& stream, int32_t imageIndex) = 0;
    virtual void LoadFromStream(QIODevice& stream) = 0;
    virtual void SaveToStream(QIODevice& stream) = 0;

    const TImageProperties& ImageProperties() const { return FImageProperties; }
    TColorManager& ColorManager() { return *FColorManager; }

    TProgressEvent OnProgress;

protected:
    void clearImageProperties() { FImageProperties = TImageProperties(); }
    void progress(TProgressStage stage, int32_t percentDone, const QString& msg);

    std::unique_ptr<TColorManager> FColorManager;
    TImageProperties FImageProperties;
    int64_t FBasePosition = 0;
    TRectangle FProgressRect;
};

class TTargaGraphic : public TGraphicExGraphic
{
public:
    static constexpr int32_t HeaderSize = 18;

    bool ReadImageProperties(QIODevice& stream, int32_t imageIndex) override;
    // The fewest bytes a file with this 18-byte header holds: the header, the
    // image id, the colour map and the pixels (packed ones at their densest);
    // -1 for an image type without pixel data or one the reader does not know.
    static int64_t MinimumFileSize(const uint8_t* header);
    // Reads one image from the stream's position into the bitmap.
    void LoadFromStream(QIODevice& stream) override;
    // Compressed.
    void SaveToStream(QIODevice& stream) override { SaveToStream(stream, true); }
    void SaveToStream(QIODevice& stream, bool compressed);

private:
    // Where the rows of a file go in the bitmap and how their pixels change.
    struct TRowLayout
    {
        bool topDown = false;
        bool rightToLeft = false;
        bool grayAlpha = false; // gray, alpha bytes into blue, green, red, alpha
        int32_t bytesPerPixel = 1; // in the file
    };

    void readColorMap(QIODevice& stream, const uint8_t* header);
    void readRawRows(QIODevice& stream, const TRowLayout& layout);
    void readPackedRows(QIODevice& stream, int32_t pixelSize, const TRowLayout& layout);
    void placeRow(int32_t fileRow, const uint8_t* pixels, const TRowLayout& layout);
    int32_t targetRow(int32_t fileRow, bool topDown) const;
};
