/*
 * Takes back the corner of an L-shaped step while a line is drawn. Both processors append each new
 * position to a short list, let FindPixelPerfectCorner look at it and drop the corner or, failing
 * that, the oldest of three points. One of them restores the pixel in the frames from their
 * backups, the other only reports it. Positions must arrive in drawing order.
 */
#include "tools/framework/pixel_perfect_filter.h"

#include <cstdlib>

#include "base/boolean_map.h"
#include "model/image/frame.h"

namespace {

// a and c touch m at one side each, in different directions, and are not
// opposite each other: m is the corner of an L.
bool IsLCorner(const TPoint& a, const TPoint& m, const TPoint& c)
{
    // Neighbours two apart in x or y belong to a straight run or a longer step, as with (0,0),
    // (1,0), (2,0), and leave m no corner.
    if (std::abs(a.x - c.x) == 2 || std::abs(a.y - c.y) == 2)
        return false;
    const int32_t adx = std::abs(a.x - m.x);
    const int32_t ady = std::abs(a.y - m.y);
    const int32_t cdx = std::abs(c.x - m.x);
    const int32_t cdy = std::abs(c.y - m.y);
    if (adx > 1 || ady > 1 || cdx > 1 || cdy > 1)
        return false;
    // Exactly one of the two distances is 1, so the neighbour shares a side with m; a diagonal one
    // has 1 and 1 and fails. (0,0), (1,0), (1,1) makes (1,0) the corner.
    return std::abs(adx - ady) == 1 && std::abs(cdx - cdy) == 1;
}

} // namespace

int32_t FindPixelPerfectCorner(const std::vector<TPoint>& points, const std::function<bool(int32_t)>& mayRemove)
{
    if (points.size() <= 2)
        return -1;
    for (size_t m = 1; m + 1 < points.size(); ++m) {
        const auto index = static_cast<int32_t>(m);
        if (mayRemove(index) && IsLCorner(points[m - 1], points[m], points[m + 1]))
            return index;
    }
    return -1;
}

// --- With frames -----------------------------------------------------------------------------

TBitmapPixelPerfectDrawProcessor::TBitmapPixelPerfectDrawProcessor(TBooleanMap* modificationMap)
    : FModificationMap(modificationMap)
{
}

void TBitmapPixelPerfectDrawProcessor::processPixel(TFrame* destColorFrame, TFrame* destAlphaFrame,
                                                    const TPoint& position, const TFrame* backupColorFrame,
                                                    const TFrame* backupAlphaFrame)
{
    // A repeated position would take up one of the three places and hide the step around it.
    if (!FRecordedPixels.empty() && FRecordedPixels.back().position == position)
        return;
    const bool inMap = FModificationMap != nullptr && position.x >= 0 && position.y >= 0 &&
                       position.x < FModificationMap->getWidth() && position.y < FModificationMap->getHeight();
    // The map is read when the pixel arrives and the answer is kept with it, because the corner
    // test needs it only when the next pixel comes. Outside the map a pixel counts as not
    // modified.
    FRecordedPixels.push_back({position, inMap && FModificationMap->getValue(position.x, position.y)});

    std::vector<TPoint> points;
    for (const TRecordedPixel& pixel : FRecordedPixels)
        points.push_back(pixel.position);
    // A corner painted before this stroke came by stays.
    const int32_t corner = FindPixelPerfectCorner(
        points, [this](int32_t index) { return !FRecordedPixels[static_cast<size_t>(index)].previouslyModified; });
    if (corner >= 0) {
        const TRecordedPixel removed = FRecordedPixels[static_cast<size_t>(corner)];
        const TPoint& p = removed.position;
        if (destColorFrame != nullptr && backupColorFrame != nullptr)
            destColorFrame->setPixel(p.x, p.y, backupColorFrame->getPixel(p.x, p.y));
        if (destAlphaFrame != nullptr && backupAlphaFrame != nullptr)
            destAlphaFrame->setPixel(p.x, p.y, backupAlphaFrame->getPixel(p.x, p.y));
        FRemovedPixels.push_back(removed);
        FRecordedPixels.erase(FRecordedPixels.begin() + corner);
    }
    // Two points stay for the next call: A and C if B was taken out as a corner, otherwise B and
    // C.
    if (FRecordedPixels.size() > 2)
        FRecordedPixels.erase(FRecordedPixels.begin());
}

// The removed pixels stay listed, so applyRemovedPixelsToModificationMap still covers them.
void TBitmapPixelPerfectDrawProcessor::reset()
{
    FRecordedPixels.clear();
}

void TBitmapPixelPerfectDrawProcessor::applyRemovedPixelsToModificationMap()
{
    if (FModificationMap == nullptr)
        return;
    for (const TRecordedPixel& pixel : FRemovedPixels) {
        const TPoint& p = pixel.position;
        if (p.x >= 0 && p.y >= 0 && p.x < FModificationMap->getWidth() && p.y < FModificationMap->getHeight())
            FModificationMap->clearValue(p.x, p.y);
    }
}

// --- Points only -----------------------------------------------------------------------------

void TPixelPerfectDrawProcessor::processPixel(const TPoint& position)
{
    if (!FRecordedPixels.empty() && FRecordedPixels.back() == position)
        return;
    FRecordedPixels.push_back(position);
    const int32_t corner = FindPixelPerfectCorner(FRecordedPixels, [](int32_t) { return true; });
    if (corner >= 0) {
        // Copied and erased before the callback runs, which so gets a position no longer in the
        // list.
        const TPoint removed = FRecordedPixels[static_cast<size_t>(corner)];
        FRecordedPixels.erase(FRecordedPixels.begin() + corner);
        if (FOnPixelPerfectDrawRevertPixel)
            FOnPixelPerfectDrawRevertPixel(removed);
    }
    if (FRecordedPixels.size() > 2)
        FRecordedPixels.erase(FRecordedPixels.begin());
}
