#pragma once

// The geometric pieces of the shape fills:
// - TVerticalGradientFill / THorizontalGradientFill paint a palette gradient
//   over the set pixels of a map, mirrored about a centre row (column):
//   t = 0 on the centre line, towards 1 at the area's edges. Dithered with a
//   repeating halftone pattern, or drawn with a fixed pattern's transitions.
// - TBorderPixelDetector collects the border pixels (set pixels on the edge of
//   a mask) or outline pixels (clear pixels just outside it) row by row and
//   answers nearest-border-pixel queries.
// - TBorderDistanceField gives, for every pixel of a scan, the exact Euclidean
//   distance to the nearest border pixel without one query per pixel.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/rectangle.h"

class TBooleanMap;
class TFrame;
class TGradient;
class THalftonePattern;

class TVerticalGradientFill
{
public:
    // The area is clipped to the map.
    TVerticalGradientFill(const TRectangle& area, const TBooleanMap& map, int32_t centerY);

    // Paints every pixel of the area whose map bit is set. halftonePattern may be null.
    void fill(TFrame& frame, const TGradient& gradient, const THalftonePattern* halftonePattern,
              bool inverseOperation) const;
    // t of row y: (centre - y) / height of the part above the centre, or
    // (y - centre) / height of the part from the centre down; 0 for an empty part.
    double getGradientPosition(int32_t y) const;
    const TRectangle& area() const { return FArea; }

private:
    TRectangle upperPart() const;
    TRectangle lowerPart() const;

    TRectangle FArea;
    const TBooleanMap& FMap;
    int32_t FCenterY;
};

class THorizontalGradientFill
{
public:
    THorizontalGradientFill(const TRectangle& area, const TBooleanMap& map, int32_t centerX);

    void fill(TFrame& frame, const TGradient& gradient, const THalftonePattern* halftonePattern,
              bool inverseOperation) const;
    // t of column x, as the vertical fill's rows.
    double getGradientPosition(int32_t x) const;
    const TRectangle& area() const { return FArea; }

private:
    TRectangle leftPart() const;
    TRectangle rightPart() const;

    TRectangle FArea;
    const TBooleanMap& FMap;
    int32_t FCenterX;
};

struct TBorderPixel
{
    TBorderPixel() = default;
    TBorderPixel(int32_t px, int32_t py) : x(px), y(py) {}

    // Squared distance to (px, py).
    int64_t getRelativeDistance(int32_t px, int32_t py) const;
    double getAbsoluteDistance(int32_t px, int32_t py) const;

    int32_t x = 0;
    int32_t y = 0;
    // Set by the query that last returned this pixel.
    double distance = 0.0;
};

// smArea: set pixels on the edge of the mask; smOutline: clear pixels just outside it.
enum TScanMode : int32_t { smArea, smOutline };

class TBorderPixelDetector
{
public:
    TBorderPixelDetector();
    ~TBorderPixelDetector();
    TBorderPixelDetector(const TBorderPixelDetector&) = delete;
    TBorderPixelDetector& operator=(const TBorderPixelDetector&) = delete;

    // Collects the pixels of the mode over area (for smOutline grown by one
    // pixel on every side and clipped to the map); an empty area collects none.
    void scan(const TBooleanMap& booleanMap, const TRectangle& area, TScanMode scanMode);

    // The nearest collected pixel to (x, y), its distance set; null when
    // none. The second form looks only at pixels inside area. The pointers
    // stay valid until the next scan.
    TBorderPixel* getNearestPixel(int32_t x, int32_t y);
    TBorderPixel* getNearestPixel(int32_t x, int32_t y, const TRectangle& area);
    // The nearest pixels of the four quadrants around (x, y) (upper left, upper
    // right, lower right, lower left, each when found); the list does not own them.
    void getNearestQuadrantPixels(int32_t x, int32_t y, std::vector<TBorderPixel*>& listToFill);
    // Does nothing.
    void getNearestRadialPixels(std::vector<TBorderPixel*>& listToFill);

    const TRectangle& scannedArea() const { return FScannedArea; }
    // The collected pixels of project row y, ordered by x; empty outside the scan.
    const std::vector<TBorderPixel>& getPixelLine(int32_t y) const;
    int64_t getPixelCount() const;

private:
    // The pixel of one row nearest to column x among those inside [left, right].
    TBorderPixel* nearestInLine(std::vector<TBorderPixel>& line, int32_t x, int32_t left, int32_t right) const;

    std::vector<std::vector<TBorderPixel>> FPixelLines;
    TRectangle FScannedArea;
};

// Exact Euclidean distance transform over a border pixel scan: for every
// pixel of the scanned area the distance to the nearest collected pixel, as
// TBorderPixelDetector::getNearestPixel would find it, computed in time
// linear in the area (two passes, lower envelope of parabolas per row).
class TBorderDistanceField
{
public:
    // Negative squared distance: no collected pixel at all.
    static constexpr int64_t NoDistance = -1;

    TBorderDistanceField();
    ~TBorderDistanceField();
    TBorderDistanceField(const TBorderDistanceField&) = delete;
    TBorderDistanceField& operator=(const TBorderDistanceField&) = delete;

    // False when the scan holds no pixel or the working memory cannot be had.
    bool prepare(const TBorderPixelDetector& detector);
    const TRectangle& area() const { return FArea; }
    // Squared distances of project row y over the area's columns (area
    // width values); NoDistance outside the area.
    void getRowSquaredDistances(int32_t y, int64_t* squaredDistances);

private:
    TRectangle FArea;
    // Per pixel: vertical distance to the nearest collected pixel of its column.
    std::vector<uint16_t> FColumnDistances;
    // Lower envelope scratch of one row.
    std::vector<int32_t> FEnvelopeSites;
    std::vector<double> FEnvelopeBounds;
};
