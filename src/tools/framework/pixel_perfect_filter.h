#pragma once

// Pixel-perfect drawing: while a one-pixel line is drawn, the corner pixel of
// every L-shaped step is taken back, so the line stays one pixel wide. Only
// the last two or three positions are kept.

#include <cstdint>
#include <functional>
#include <vector>

#include "base/geometry_types.h"

class TBooleanMap;
class TFrame;

// The filter of the brush lines: takes a corner back in the frames, from their backups.
class TBitmapPixelPerfectDrawProcessor
{
public:
    struct TRecordedPixel
    {
        TPoint position;
        bool previouslyModified = false;
    };

    // The project's modification map (not owned); it tells which pixels the
    // stroke painted before, and such a corner is kept.
    explicit TBitmapPixelPerfectDrawProcessor(TBooleanMap* modificationMap);

    // The alpha frames may be null; the alpha plane is restored only when both are given.
    void processPixel(TFrame* destColorFrame, TFrame* destAlphaFrame, const TPoint& position,
                      const TFrame* backupColorFrame, const TFrame* backupAlphaFrame);
    void reset();
    // Clears the modification map at every removed pixel inside it.
    void applyRemovedPixelsToModificationMap();

    const std::vector<TRecordedPixel>& recordedPixels() const { return FRecordedPixels; }
    const std::vector<TRecordedPixel>& removedPixels() const { return FRemovedPixels; }

private:
    std::vector<TRecordedPixel> FRecordedPixels;
    std::vector<TRecordedPixel> FRemovedPixels;
    TBooleanMap* FModificationMap;
};

// The point-only filter of the curve tools: the corner point goes to a callback.
using TOnPixelPerfectDrawRevertPixel = std::function<void(const TPoint& position)>;

class TPixelPerfectDrawProcessor
{
public:
    TPixelPerfectDrawProcessor() = default;

    void processPixel(const TPoint& position);
    void reset() { FRecordedPixels.clear(); }
    void setOnPixelPerfectDrawRevertPixel(TOnPixelPerfectDrawRevertPixel callback)
    {
        FOnPixelPerfectDrawRevertPixel = std::move(callback);
    }

private:
    std::vector<TPoint> FRecordedPixels;
    TOnPixelPerfectDrawRevertPixel FOnPixelPerfectDrawRevertPixel;
};

// The index of the middle point of the last three that is the corner of an
// L-shaped step (its two neighbours touch it at sides in different
// directions); -1 when there is none. Shared by both filters.
int32_t FindPixelPerfectCorner(const std::vector<TPoint>& points, const std::function<bool(int32_t)>& mayRemove);
