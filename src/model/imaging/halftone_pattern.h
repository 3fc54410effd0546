#pragma once

// Threshold matrices for ordered dithering. A repeating pattern turns a level
// between two choices into a per-pixel mix of them; a fixed pattern (made from
// a two-level image) is a transition drawn across the border of two gradient
// slots.

#include "base/types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TFrame;

enum TPatternType : int32_t { ptRepeating, ptFixed };
// Direction of a fixed pattern's transition, or of a gradient fill.
enum TPatternOrientation : int32_t { pdVoid, pdVertical, pdHorizontal };

class THalftonePattern
{
public:
    static constexpr int32_t MaxSize = 32000;

    THalftonePattern() = default;

    void clear();
    void assign(const THalftonePattern& other);
    // Keeps a non-empty pattern of this size. Otherwise clears it and makes
    // width x height cells of 0; a size outside 1..MaxSize leaves it empty.
    bool resize(int32_t width, int32_t height);
    bool isEmpty() const { return FEmpty; }

    // Cells repeat in both directions; negative coordinates mirror at 0.
    // Each query gives 0 on an empty pattern.
    int32_t getInt(int32_t x, int32_t y) const;
    double getFloatLevel(int32_t x, int32_t y) const;  // threshold / 256
    double getFloatMedian(int32_t x, int32_t y) const; // (2 threshold - 255) / 256
    // Stores the low 8 bits of value.
    void setInt(int32_t x, int32_t y, int32_t value);
    // 1 when the pixel is on at level scale (0..1); 0 for empty or fixed patterns.
    int32_t getWeight(int32_t x, int32_t y, double scale) const;

    // Builds the pattern from the perceived brightness of the frame's pixels.
    bool apply(const TFrame& colorFrame);
    void setBayer4();
    void setBayer8();
    void setBayer16();
    void setRandom16();
    void setRandom256();
    void invert();
    // A frame of the pattern's size with a gray table, holding the thresholds.
    std::unique_ptr<TFrame> getAsImage() const;
    // The extent along a gradient direction.
    int32_t getDirectionSize(TPatternOrientation direction) const;

    double spread() const { return FSpread; }
    void setSpread(double value) { FSpread = value; }
    int32_t offsetX() const { return FOffsetX; }
    void setOffsetX(int32_t value) { FOffsetX = value; }
    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    TPatternType patternType() const { return FPatternType; }
    TPatternOrientation orientation() const { return FOrientation; }

private:
    int64_t cellIndex(int32_t x, int32_t y) const;
    void setCell(int64_t cell, int32_t value);
    void setMatrix(const std::vector<int32_t>& values, int32_t size);
    void setRandom(int32_t size);
    void classifyTwoLevels();

    std::vector<int32_t> FMatrixInt;
    TFloatArray FMatrixFloat;
    TFloatArray FMatrixFloatMedian;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    bool FEmpty = true;
    double FSpread = 1.0;
    int32_t FOffsetX = 0;
    TPatternType FPatternType = ptRepeating;
    TPatternOrientation FOrientation = pdVoid;
};

// The image reader a managed pattern loads its file with. The file-format
// layer adapts its matching image reader to this.
class IPatternImageReader
{
public:
    virtual ~IPatternImageReader() = default;
    // Detaches the reader from any project and restores its per-file defaults.
    virtual void reset() = 0;
    virtual void setFilename(const QString& fileName) = 0;
    // Reads size, depth and colour table; empty on success, else the error.
    virtual QString getFileInfo() = 0;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    // Reads the image into a colour frame already sized to it; empty on success.
    virtual QString loadImage(TFrame& colorFrame) = 0;
};

// Finds the reader for a file: null (errorText set) when no format fits. The
// reader stays owned by the lookup's registry.
using TPatternImageReaderLookup = std::function<IPatternImageReader*(const QString& fileName, QString& errorText)>;

// Nine entries; the eight halftone slots use the first eight.
using TPatternScales = std::array<int32_t, 9>;

// One pattern of the pattern folder: an image file with a title and the
// threshold levels the halftone slots offer, loaded on first use.
class TManagedHalftonePattern
{
public:
    static constexpr int32_t SlotCount = 8;

    TManagedHalftonePattern();

    // Nothing when other is null.
    void assign(const TManagedHalftonePattern* other);
    void resetScales();
    // The eight levels joined by ",".
    QString getScales() const;
    void setScales(const QString& valueString);

    // Loads the file the first time it is asked for; a failed load leaves the
    // pattern empty and is not retried.
    THalftonePattern& pattern();
    bool patternLoaded() const { return FPatternLoaded; }
    const QString& fileName() const { return FFileName; }
    void setFileName(const QString& value) { FFileName = value; }
    const QString& title() const { return FTitle; }
    void setTitle(const QString& value) { FTitle = value; }

    TPatternScales levels{};

    // The file-format layer registers its reader lookup at start-up; without
    // one every load fails.
    static void setImageReaderLookup(TPatternImageReaderLookup lookup);
    // The registered lookup's reader for a file; null (errorText set or not)
    // when none is registered or no format fits.
    static IPatternImageReader* findImageReader(const QString& fileName, QString& errorText);

private:
    bool loadPattern();

    std::unique_ptr<THalftonePattern> FPattern;
    bool FPatternLoaded = false;
    QString FFileName;
    QString FTitle;
};
