/*
 * Handles transparency in a TFramePlanes, which comes in two forms: an alpha plane whose index 0
 * means transparent, or a single colour index that counts as transparent. Where an alpha plane is
 * present it decides, and the transparent colour passed by the caller is mostly a fallback for
 * planes without one. One group of methods converts between the forms by rewriting pixels and
 * palette entries together, frame by frame. Another derives masks and bounds, which the copying
 * and combining methods use to leave transparent pixels out. Copies clip source and target
 * together first, then write colours, then bring the destination's alpha in line. Frame indexes
 * start at 1, and absent frames are skipped.
 */
#include "model/image/frame_planes_compositing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/color/color_table.h"
#include "model/image/indexed_bitmap.h"

namespace {

// Written to the palette entry that zero-alpha pixels use, so those pixels appear white when the
// colour plane is shown without its alpha.
constexpr TRGBTableEntry WhiteEntry{255, 255, 255, 0};

using TRow = std::vector<uint8_t>;

// Callers walk from this pointer with y * width, so they rely on row 0 coming first and on rows
// following each other without padding.
const uint8_t* PixelsOf(const TFrame& frame)
{
    return frame.picture().getPointer(0);
}

uint8_t* PixelsOf(TFrame& frame)
{
    return frame.picture().getPointer(0);
}

// Widened before multiplying: 65536 x 65536 pixels would overflow a 32-bit product.
int64_t PixelCountOf(const TFrame& frame)
{
    return int64_t{frame.width()} * frame.height();
}

// For each opacity level, the alpha index that shows it, so that a computed
// level is stored as an index of the plane's own ramp: the index of the
// nearest level, and among those the one closest to the level itself (the
// level for a full 8-bit ramp).
TByteArray8 AlphaIndexesOfLevels(const TByteArray8& levels)
{
    // With levels 0 at index 0 and 255 at all others, level 100 is nearer to 0 (100 against 155)
    // and gives index 0. Level 200 is nearer to 255, which 255 indexes share, so the index
    // distance picks 200.
    TByteArray8 indexes{};
    for (int32_t level = 0; level < 256; ++level) {
        int32_t best = 0;
        int32_t bestLevelDistance = 256;
        int32_t bestIndexDistance = 256;
        for (int32_t index = 0; index < 256; ++index) {
            const int32_t levelDistance = std::abs(levels[index] - level);
            const int32_t indexDistance = std::abs(index - level);
            // Both comparisons are strict, so on a complete tie the lower index, met first, stays.
            if (levelDistance < bestLevelDistance
                || (levelDistance == bestLevelDistance && indexDistance < bestIndexDistance)) {
                best = index;
                bestLevelDistance = levelDistance;
                bestIndexDistance = indexDistance;
            }
        }
        indexes[level] = static_cast<uint8_t>(best);
    }
    return indexes;
}

// d + (s - d) * a / 256, rounded down.
uint8_t MixChannel(uint8_t destination, uint8_t source, int32_t alpha)
{
    // For destination 200, source 100 and alpha 128 this is 200 + (-12800 >> 8) = 150. Dividing by
    // 256 means that alpha 255 falls just short of the source (0 towards 255 gives 254), so full
    // opacity has to be handled by the caller. The result stays between the two channels and fits
    // a byte.
    return static_cast<uint8_t>(destination + (((source - destination) * alpha) >> 8));
}

// Widens the bounds by the pixels of one frame that differ from transparentIndex.
void WidenByOpaquePixels(const TFrame& frame, uint8_t transparentIndex, int32_t& minX, int32_t& minY,
                         int32_t& maxX, int32_t& maxY)
{
    const uint8_t* pixels = PixelsOf(frame);
    if (pixels == nullptr)
        return;
    // The row stride is the frame's own width, not that of the planes.
    const int32_t width = frame.width();
    for (int32_t y = 0; y < frame.height(); ++y) {
        const uint8_t* row = pixels + int64_t{y} * width;
        int32_t first = 0;
        while (first < width && row[first] == transparentIndex)
            ++first;
        // A fully transparent row must not touch the bounds. Skipping it also guarantees that the
        // backward scan below ends, at the latest at first, without a check of its own.
        if (first == width)
            continue;
        int32_t last = width - 1;
        while (row[last] == transparentIndex)
            --last;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

bool TFramePlanesCompositing::hasAlpha() const
{
    // Both the set of enabled types and the container are checked, so callers can use the alpha
    // plane once this is true. A single frame may still be missing.
    return FPlanes.contains(fctAlpha) && FPlanes.getPlane(fctAlpha) != nullptr;
}

TFrame* TFramePlanesCompositing::colorFrame(int32_t index) const
{
    return FPlanes.getFrame(fctIndexedColor, index);
}

// Null covers both a missing plane and a missing frame, so callers need just one test.
TFrame* TFramePlanesCompositing::alphaFrame(int32_t index) const
{
    return hasAlpha() ? FPlanes.getFrame(fctAlpha, index) : nullptr;
}

// Upper limit for loops that start at 1. In single-frame mode only frame 1 is visited, whatever
// the frame count, so shared pixels are not converted repeatedly. Without frames it is 0 and the
// loops do not run.
int32_t TFramePlanesCompositing::lastVisitedFrame() const
{
    return FPlanes.singleFrameInstance() ? std::min(1, FPlanes.frameCount()) : FPlanes.frameCount();
}

// ---------------------------------------------------------------------------
// Adding and removing the alpha plane
// ---------------------------------------------------------------------------

bool TFramePlanesCompositing::addAlphaLayerSmart(uint8_t alphaBitDepth, uint8_t transparentColor)
{
    // If an alpha plane is already there, the set stays the same and the plane's pixels are
    // overwritten below.
    TPlaneTypeSet types = FPlanes.enabledPlaneTypes();
    types.include(fctAlpha);
    // This is the only step that can fail, and it comes before any palette or pixel is changed, so
    // false means the planes are as they were.
    if (!FPlanes.setDimensions(types, FPlanes.width(), FPlanes.height(), FPlanes.frameCount()))
        return false;
    setAlphaBitDepth(alphaBitDepth);
    for (int32_t i = 1; i <= lastVisitedFrame(); ++i) {
        TFrame* colors = colorFrame(i);
        TFrame* alpha = alphaFrame(i);
        if (colors == nullptr || alpha == nullptr)
            continue;
        // The smaller count keeps both pointers within their pictures should the two frames differ
        // in size.
        const int64_t count = std::min(PixelCountOf(*colors), PixelCountOf(*alpha));
        const uint8_t* colorPixels = PixelsOf(*colors);
        uint8_t* alphaPixels = PixelsOf(*alpha);
        // The result is all or nothing: index 0 under the transparent colour and index 255
        // elsewhere. With transparentColor 5, colours 5, 7, 5 become alpha 0, 255, 0. The entry is
        // then made white in the current and the backup table alike, so that both agree.
        for (int64_t p = 0; p < count; ++p)
            alphaPixels[p] = colorPixels[p] == transparentColor ? 0 : 255;
        (*colors->getRgbTablePtr())[transparentColor] = WhiteEntry;
        (*colors->getBackupRgbTablePtr())[transparentColor] = WhiteEntry;
    }
    return true;
}

void TFramePlanesCompositing::removeAlphaLayer(uint8_t transparentColorToUse)
{
    // Must run before the plane is removed, because the alpha pixels are what tells which colour
    // pixels to change. Afterwards the given colour index carries the transparency. Visible pixels
    // that already had this index are not moved away here.
    setColorForZeroAlpha(transparentColorToUse);
    FPlanes.removePlane(fctAlpha);
}

void TFramePlanesCompositing::setAlphaBitDepth(int32_t alphaBitDepth)
{
    if (!hasAlpha())
        return;
    // Every visited alpha frame has its own table, so each is given the gray ramp.
    for (int32_t i = 1; i <= lastVisitedFrame(); ++i)
        if (TFrame* alpha = alphaFrame(i))
            alpha->setGrayPalette(alphaBitDepth);
}

// ---------------------------------------------------------------------------
// Converting between the two forms
// ---------------------------------------------------------------------------

int32_t TFramePlanesCompositing::findTransparentColorByZeroAlpha() const
{
    if (!hasAlpha())
        return -1;
    // The first frame with a zero-alpha pixel decides. Other zero-alpha pixels may hold different
    // colours, so the answer identifies the transparent colour only if they have been unified, as
    // setColorForZeroAlpha does.
    for (int32_t i = 1; i <= lastVisitedFrame(); ++i) {
        const TFrame* colors = colorFrame(i);
        const TFrame* alpha = alphaFrame(i);
        if (colors == nullptr || alpha == nullptr)
            continue;
        const int32_t found = findTransparentColorByZeroAlpha(*colors, *alpha);
        if (found != -1)
            return found;
    }
    return -1;
}

int32_t TFramePlanesCompositing::findTransparentColorByZeroAlpha(const TFrame& frameColor, const TFrame& frameAlpha)
{
    const uint8_t* colors = PixelsOf(frameColor);
    const uint8_t* alpha = PixelsOf(frameAlpha);
    // -1 is free to mean "none" because real results are colour indexes from 0 to 255.
    if (colors == nullptr || alpha == nullptr)
        return -1;
    // Only the area both frames cover is searched.
    const int32_t width = std::min(frameColor.width(), frameAlpha.width());
    const int32_t height = std::min(frameColor.height(), frameAlpha.height());
    if (width <= 0)
        return -1;
    for (int32_t y = 0; y < height; ++y) {
        // Each frame is addressed with its own width. If the colour frame is 10 wide and the alpha
        // frame 8, a zero at x 3, y 2 is found at alpha offset 19 and read from colour offset 23.
        const uint8_t* alphaRow = alpha + int64_t{y} * frameAlpha.width();
        const auto* zero = static_cast<const uint8_t*>(std::memchr(alphaRow, 0, static_cast<size_t>(width)));
        if (zero != nullptr)
            return colors[int64_t{y} * frameColor.width() + (zero - alphaRow)];
    }
    return -1;
}

void TFramePlanesCompositing::setColorForZeroAlpha(int32_t frameIdx, uint8_t color)
{
    TFrame* colors = colorFrame(frameIdx);
    TFrame* alpha = alphaFrame(frameIdx);
    if (colors != nullptr && alpha != nullptr)
        colors->setColorForZeroAlpha(*alpha, color);
}

// Runs over the visited frames, giving all of them the same index for their transparent pixels.
void TFramePlanesCompositing::setColorForZeroAlpha(uint8_t color)
{
    if (!hasAlpha())
        return;
    for (int32_t i = 1; i <= lastVisitedFrame(); ++i)
        setColorForZeroAlpha(i, color);
}

void TFramePlanesCompositing::setColorForZeroAlpha(int32_t frameIndex, const TRectangle& area, uint8_t color)
{
    // Clipping comes first because the row buffers are sized from the clipped width, and the row
    // loop relies on coordinates inside the image.
    TRectangle clipped = area;
    clipped.clip(FPlanes.getSizeAsRectangle());
    if (clipped.isEmpty() || !hasAlpha())
        return;
    TFrame* colors = colorFrame(frameIndex);
    const TFrame* alpha = alphaFrame(frameIndex);
    if (colors == nullptr || alpha == nullptr)
        return;
    TRow colorRow(static_cast<size_t>(clipped.width));
    TRow alphaRow(static_cast<size_t>(clipped.width));
    // The whole row is written back, with pixels of non-zero alpha unchanged.
    for (int32_t y = clipped.top; y < clipped.top + clipped.height; ++y) {
        colors->getPixels(clipped.left, y, colorRow.data(), clipped.width);
        alpha->getPixels(clipped.left, y, alphaRow.data(), clipped.width);
        for (int32_t x = 0; x < clipped.width; ++x)
            if (alphaRow[x] == 0)
                colorRow[x] = color;
        colors->setPixels(clipped.left, y, colorRow.data(), clipped.width);
    }
}

// Reserves a white entry for zero-alpha pixels and returns its index, 0 or 255, or -1 without an
// alpha plane. Index 0 is chosen only if all frames share one palette, entry 0 is white, unused or
// already the transparent colour, and another entry is exactly white. Otherwise index 255 is used.
int32_t TFramePlanesCompositing::insertWhiteForZeroAlpha()
{
    if (!hasAlpha())
        return -1;
    int32_t whiteIndex = 255;
    const TFrameContainer* colorPlane = FPlanes.getPlane(fctIndexedColor);
    const TFrame* firstFrame = FPlanes.frameCount() > 0 ? colorFrame(1) : nullptr;
    if (colorPlane != nullptr && colorPlane->isPalettesEqual() && firstFrame != nullptr) {
        const TRGBTable8& table = *firstFrame->getRgbTablePtr();
        // Any of the three is enough. The findTransparentColorByZeroAlpha test looks only at the
        // first zero-alpha pixel found, and findUnusedColorIndex returns 0 exactly when no visited
        // frame uses index 0.
        if (table[0] == WhiteEntry || findTransparentColorByZeroAlpha() == 0 || findUnusedColorIndex() == 0) {
            TColorTable search;
            search.setPalette(table);
            // Index 0 is left out of the search, so a hit proves that white remains available to
            // visible pixels after entry 0 is reserved.
            const uint8_t nearestWhite = search.getNearestColor(255, 255, 255, 0);
            if (table[nearestWhite] == WhiteEntry)
                whiteIndex = 0;
        }
    }
    for (int32_t i = 1; i <= lastVisitedFrame(); ++i) {
        TFrame* colors = colorFrame(i);
        if (colors == nullptr)
            continue;
        TRGBTable8& table = *colors->getRgbTablePtr();
        if (whiteIndex == 0) {
            // Pixels of index 0 move to the nearest other colour of their own
            // colour (the white entry when index 0 already was white).
            TColorTable search;
            search.setPalette(table);
            // Has to be looked up while table[0] still holds the old colour. If entries 0 and 15
            // are the only white ones, the search for white without index 0 gives 15, and the
            // pixels of index 0 move there without changing their look.
            const uint8_t replacement = search.getNearestColor(table[0], 0);
            table[0] = WhiteEntry;
            colors->replaceColor(0, replacement);
        } else {
            // Free the index before it turns white, so its pixels keep their look.
            colors->freeIndex(255);
            table[255] = WhiteEntry;
        }
        // Comes last in both branches. Done earlier, the transparent pixels would be moved off the
        // reserved index together with the visible ones.
        if (const TFrame* alpha = alphaFrame(i))
            colors->setColorForZeroAlpha(*alpha, static_cast<uint8_t>(whiteIndex));
    }
    return whiteIndex;
}

// The same steps for one frame and an index chosen by the caller: visible pixels leave the index,
// the entry turns white, then the zero-alpha pixels take it.
void TFramePlanesCompositing::insertWhiteForZeroAlpha(int32_t frameIndex, uint8_t whiteColorIndex)
{
    if (!hasAlpha())
        return;
    TFrame* colors = colorFrame(frameIndex);
    if (colors == nullptr)
        return;
    colors->freeIndex(whiteColorIndex);
    (*colors->getRgbTablePtr())[whiteColorIndex] = WhiteEntry;
    setColorForZeroAlpha(frameIndex, whiteColorIndex);
}

// ---------------------------------------------------------------------------
// Masks and areas
// ---------------------------------------------------------------------------

void TFramePlanesCompositing::maskTransparentPixels(int32_t frameIndex, TBooleanMap& mask,
                                                    int32_t transparentColor) const
{
    // With an alpha plane, transparentColor is ignored. If the frame is missing, the mask keeps
    // its content.
    if (hasAlpha()) {
        if (const TFrame* alpha = alphaFrame(frameIndex))
            alpha->fillMask(0, mask);
    } else if (const TFrame* colors = colorFrame(frameIndex)) {
        colors->fillMask(transparentColor, mask);
    }
}

void TFramePlanesCompositing::fillMask(int32_t frameIndex, const TRectangle& sourceArea, int32_t transparentColor,
                                       TBooleanMap& targetMask) const
{
    if (hasAlpha()) {
        if (const TFrame* alpha = alphaFrame(frameIndex))
            alpha->fillMask(sourceArea, 0, targetMask);
    } else if (transparentColor == -1) {
        // Without alpha and without a transparent colour every pixel is opaque, so the whole mask
        // is set and a copy through it takes everything.
        targetMask.fill();
    } else if (const TFrame* colors = colorFrame(frameIndex)) {
        colors->fillMask(sourceArea, transparentColor, targetMask);
    }
}

// Returns the smallest rectangle that holds the opaque pixels of all the listed frames together,
// or of every frame if the list is empty. The result is EmptyRectangle when none of them has an
// opaque pixel.
TRectangle TFramePlanesCompositing::findMinOpaqueArea(int32_t transparentColorIndex,
                                                      const TIntegerArray& framesIndices) const
{
    const TRectangle full = FPlanes.getSizeAsRectangle();
    const bool useAlpha = hasAlpha();
    // No pixel can be transparent here, so there is nothing to scan for.
    if (!useAlpha && transparentColorIndex == -1)
        return full;
    const TFrameContainerType planeType = useAlpha ? fctAlpha : fctIndexedColor;
    const auto transparentIndex = static_cast<uint8_t>(useAlpha ? 0 : transparentColorIndex);
    const TIntegerArray frames =
        framesIndices.empty() ? CreateIntegerRange(1, FPlanes.frameCount()) : framesIndices;

    // The bounds start inside out, so the first opaque pixel sets all four. A single one at (3, 2)
    // gives 3, 2, 3, 2, a 1 x 1 area, while maxX still at -1 means none has been found yet.
    int32_t minX = FPlanes.width();
    int32_t minY = FPlanes.height();
    int32_t maxX = -1;
    int32_t maxY = -1;
    TRectangle result = EmptyRectangle;
    for (int32_t index : frames) {
        if (index < 1 || index > FPlanes.frameCount())
            continue;
        const TFrame* frame = FPlanes.getFrame(planeType, index);
        if (frame == nullptr)
            continue;
        WidenByOpaquePixels(*frame, transparentIndex, minX, minY, maxX, maxY);
        if (maxX < 0)
            continue;
        result = TRectangle::fromDots(minX, minY, maxX, maxY);
        // The bounds can only grow, so further frames cannot change a result that already covers
        // the whole image.
        if (result == full)
            break;
    }
    return result;
}

// Gives the lowest index that no visited frame uses, or -1 if all 256 are taken. Pixels hidden by
// zero alpha count as used too.
int32_t TFramePlanesCompositing::findUnusedColorIndex() const
{
    TBoolArray8 used{};
    for (int32_t i = 1; i <= lastVisitedFrame(); ++i) {
        TFrame* colors = colorFrame(i);
        if (colors == nullptr)
            continue;
        // RGBCount has to be refreshed first. The method is const, yet it updates these counts in
        // the frames.
        colors->countColorsUsed();
        for (int32_t c = 0; c < 256; ++c)
            used[c] = used[c] || colors->RGBCount[c] != 0;
    }
    for (int32_t c = 0; c < 256; ++c)
        if (!used[c])
            return c;
    return -1;
}

bool TFramePlanesCompositing::isFramesEqual(int32_t index1, int32_t index2) const
{
    const int32_t count = FPlanes.frameCount();
    if (index1 < 1 || index1 > count || index2 < 1 || index2 > count)
        return false;
    // Stays false when no plane is present, so planes without content never report equal frames.
    bool comparedAny = false;
    for (TFrameContainerType type : AllFrameContainerTypes) {
        if (!FPlanes.contains(type) || FPlanes.getPlane(type) == nullptr)
            continue;
        const TFrame* first = FPlanes.getFrame(type, index1);
        const TFrame* second = FPlanes.getFrame(type, index2);
        // One differing or missing plane settles it: frames with equal colours but different alpha
        // are not equal.
        if (first == nullptr || second == nullptr || !first->equals(*second))
            return false;
        comparedAny = true;
    }
    return comparedAny;
}

// ---------------------------------------------------------------------------
// Copies that respect transparency
// ---------------------------------------------------------------------------

void TFramePlanesCompositing::copyFrame(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex,
                                        const TRectangle& sourceArea, const TPoint& destOrigin,
                                        const TBooleanMap& mask) const
{
    // These clipped copies serve to detect an empty overlap and to place the alpha fill. Each clip
    // moves the other rectangle along, so the two stay aligned.
    TRectangle source = sourceArea;
    TRectangle target = TRectangle::fromValues(destOrigin, sourceArea.width, sourceArea.height);
    target.clipAndDelta(source, destFramePlanes.getSizeAsRectangle());
    source.clipAndDelta(target, FPlanes.getSizeAsRectangle());
    if (source.isEmpty() || target.isEmpty())
        return;
    const TFrame* sourceColors = colorFrame(sourceIndex);
    TFrame* destColors = destFramePlanes.getFrame(fctIndexedColor, destIndex);
    if (sourceColors == nullptr || destColors == nullptr)
        return;
    // The frames clip the same way; given the whole area, they keep the mask
    // aligned with its top-left pixel however much is cut off.
    sourceColors->copySourceAreaTo(*destColors, sourceArea, destOrigin.x, destOrigin.y, mask);

    TFramePlanesCompositing destination(destFramePlanes);
    TFrame* destAlpha = destination.alphaFrame(destIndex);
    if (destAlpha == nullptr)
        return;
    // The alpha is copied through the same mask and from the same unclipped area as the colours,
    // so both planes change at the same pixels.
    if (const TFrame* sourceAlpha = alphaFrame(sourceIndex)) {
        sourceAlpha->copySourceAreaTo(*destAlpha, sourceArea, destOrigin.x, destOrigin.y, mask);
    } else {
        // A source without alpha is opaque, so the pixels it wrote become 255. The offsets skip
        // the mask part that was clipped away: a 10 wide area at x 0 copied to x -3 has its target
        // start at 0 and its source at 3, so the mask is read from column 3.
        destAlpha->fill(target, mask, source.left - sourceArea.left, source.top - sourceArea.top, 255);
    }
}

void TFramePlanesCompositing::copyFrame(int32_t sourceFrameIndex, const TRectangle& sourceArea,
                                        int32_t sourceTransparentColor, TFramePlanes& destFramePlanes,
                                        int32_t destFrameIndex, int32_t destX, int32_t destY,
                                        TBooleanMap* modificationMap) const
{
    // Both rectangles are fully clipped before the mask is made, so mask pixel (0, 0) belongs to
    // the top-left pixel of the clipped source.
    TRectangle source = sourceArea;
    TRectangle target = TRectangle::fromValues(destX, destY, sourceArea.width, sourceArea.height);
    source.clipAndDelta(target, FPlanes.getSizeAsRectangle());
    target.clipAndDelta(source, destFramePlanes.getSizeAsRectangle());
    if (source.isEmpty() || target.isEmpty())
        return;
    TBooleanMap mask;
    // If the mask cannot be sized, nothing is copied and modificationMap keeps its old content, as
    // it does when the areas do not overlap.
    if (!mask.resize(source.width, source.height, false))
        return;
    fillMask(sourceFrameIndex, source, sourceTransparentColor, mask);
    copyFrame(sourceFrameIndex, destFramePlanes, destFrameIndex, source, target.getTopLeft(), mask);
    // The map is relative to the clipped target. With destX -3 its column 0 stands for destination
    // column 0, not -3.
    if (modificationMap != nullptr)
        modificationMap->assign(mask);
}

// Blending happens only if both sides have an alpha plane, and sourceMask is not consulted then.
// In the other cases the pixels selected by the mask replace those of the destination, and a
// destination alpha plane becomes 255 there.
void TFramePlanesCompositing::combine(int32_t sourceIndex, const TBooleanMap& sourceMask,
                                      TFramePlanes& destFramePlanes, int32_t destIndex, int32_t originX,
                                      int32_t originY) const
{
    TFramePlanesCompositing destination(destFramePlanes);
    const bool destinationHasAlpha = destination.hasAlpha();
    if (destinationHasAlpha && hasAlpha()) {
        combineAlphaOntoAlpha(sourceIndex, destFramePlanes, destIndex, originX, originY);
        return;
    }
    const TFrame* sourceColors = colorFrame(sourceIndex);
    TFrame* destColors = destFramePlanes.getFrame(fctIndexedColor, destIndex);
    if (sourceColors == nullptr || destColors == nullptr)
        return;
    sourceColors->copySourceAreaTo(*destColors, sourceColors->getRectangle(), originX, originY, sourceMask);
    if (!destinationHasAlpha)
        return;
    if (TFrame* destAlpha = destination.alphaFrame(destIndex))
        destAlpha->fill(sourceMask, originX, originY, 255);
}

void TFramePlanesCompositing::combineAlphaOntoAlpha(int32_t sourceIndex, TFramePlanes& destFramePlanes,
                                                    int32_t destIndex, int32_t originX, int32_t originY) const
{
    TFramePlanesCompositing destination(destFramePlanes);
    const TFrame* sourceColors = colorFrame(sourceIndex);
    const TFrame* sourceAlpha = alphaFrame(sourceIndex);
    TFrame* destColors = destFramePlanes.getFrame(fctIndexedColor, destIndex);
    TFrame* destAlpha = destination.alphaFrame(destIndex);
    if (sourceColors == nullptr || sourceAlpha == nullptr || destColors == nullptr || destAlpha == nullptr)
        return;

    // The source starts as the whole frame. Clipping the target at the destination's edges shifts
    // and shrinks it accordingly, so one row counter serves both below.
    TRectangle source = sourceColors->getRectangle();
    TRectangle target = TRectangle::fromValues(originX, originY, source.width, source.height);
    target.clipAndDelta(source, destColors->getRectangle());
    if (target.isEmpty() || source.isEmpty())
        return;

    const TRGBTable8& sourceTable = *sourceColors->getRgbTablePtr();
    const TRGBTable8& destTable = *destColors->getRgbTablePtr();
    TColorTable destSearch;
    destSearch.setPalette(destTable);
    // Left out of the colour search for unmixed source pixels, so a visible pixel does not land on
    // the index that marks transparency. It is -1, excluding nothing, when the destination has no
    // zero-alpha pixel.
    const int32_t destTransparent = destination.findTransparentColorByZeroAlpha();
    const bool tablesEqual = RgbTablesEqual(sourceTable, destTable);
    // Alpha pixels are indexes into a ramp, so they are turned into opacity levels before any
    // arithmetic and back into indexes when stored.
    const TByteArray8 sourceLevels = AlphaLevelsOf(*sourceAlpha);
    const TByteArray8 destLevels = AlphaLevelsOf(*destAlpha);
    // Computed levels are written as the destination ramp's indexes.
    const TByteArray8 destIndexOfLevel = AlphaIndexesOfLevels(destLevels);

    const auto width = static_cast<size_t>(target.width);
    TRow sourceColorRow(width), sourceAlphaRow(width), destColorRow(width), destAlphaRow(width);
    // The destination rows are read as well, because the blend depends on what is already there.
    for (int32_t row = 0; row < target.height; ++row) {
        sourceColors->getPixels(source.left, source.top + row, sourceColorRow.data(), target.width);
        sourceAlpha->getPixels(source.left, source.top + row, sourceAlphaRow.data(), target.width);
        destColors->getPixels(target.left, target.top + row, destColorRow.data(), target.width);
        destAlpha->getPixels(target.left, target.top + row, destAlphaRow.data(), target.width);
        for (size_t x = 0; x < width; ++x) {
            const int32_t a = sourceLevels[sourceAlphaRow[x]];
            const int32_t h = destLevels[destAlphaRow[x]];
            const uint8_t sourceColor = sourceColorRow[x];
            const TRGBTableEntry& s = sourceTable[sourceColor];
            // An opaque source hides the destination, and a fully transparent destination has no
            // colour to contribute. Either way the source colour is taken unmixed, by index if the
            // tables are equal and by nearest colour otherwise.
            if (a == 255 || h == 0) {
                destAlphaRow[x] = a == 255 ? 255 : destIndexOfLevel[a];
                destColorRow[x] = tablesEqual ? sourceColor : destSearch.getNearestColor(s, destTransparent);
            } else {
                // The old destination colour is fetched before its row entry is overwritten.
                const TRGBTableEntry& d = destTable[destColorRow[x]];
                // The table has 256 entries per destination level h, with the source level a
                // selecting within them: h 2 and a 3 read entry 515.
                destAlphaRow[x] = destIndexOfLevel[AlphaUnionTable[h * 256 + a]];
                destColorRow[x] = destSearch.getNearestColor(MixChannel(d.red, s.red, a),
                                                             MixChannel(d.green, s.green, a),
                                                             MixChannel(d.blue, s.blue, a), -1);
            }
        }
        destColors->setPixels(target.left, target.top + row, destColorRow.data(), target.width);
        destAlpha->setPixels(target.left, target.top + row, destAlphaRow.data(), target.width);
    }
}

// ---------------------------------------------------------------------------
// 32-bit views
// ---------------------------------------------------------------------------

std::unique_ptr<TBaseBitmap> TFramePlanesCompositing::createBitmapAdapter(int32_t frameIndex,
                                                                           int32_t transparentColor,
                                                                           TPlaneTypeSet planesToUse,
                                                                           const TRGBTable8* targetRGBTable,
                                                                           const TByteArray8* targetAlphaTable) const
{
    // Chooses the view by the planes asked for and those present, and returns null if the frame it
    // needs is missing. Both planes give colours with alpha, and alpha alone is shown as a picture
    // through its own table. Without an alpha frame, the colours are used whatever planesToUse
    // says.
    const TFrame* colors = colorFrame(frameIndex);
    const TFrame* alpha = alphaFrame(frameIndex);
    // Asking for colours alone skips the alpha plane even if it exists, and transparentColor then
    // decides what is transparent.
    const bool colorPlaneAlone = planesToUse == TPlaneTypeSet{fctIndexedColor};
    if (alpha != nullptr && !colorPlaneAlone) {
        const bool useColors = planesToUse.contains(fctIndexedColor);
        if (useColors && planesToUse.contains(fctAlpha)) {
            if (colors == nullptr)
                return nullptr;
            auto adapter = std::make_unique<TIndexedBitmapAlphaTransparency>(*colors, *alpha);
            if (targetRGBTable != nullptr)
                adapter->setColorPalette(*targetRGBTable);
            // The alpha table matters only in this combined view and is ignored by the others.
            if (targetAlphaTable != nullptr)
                adapter->setAlphaPalette(*targetAlphaTable);
            return adapter;
        }
        const TFrame* shown = useColors ? colors : alpha;
        if (shown == nullptr)
            return nullptr;
        // The -1 means no index is transparent, so an alpha frame shown this way displays its
        // index 0 as an ordinary colour. targetRGBTable, if given, replaces the table of the shown
        // frame, even when that is the alpha frame.
        auto adapter = std::make_unique<TIndexedBitmapSimpleTransparency>(*shown, -1);
        if (targetRGBTable != nullptr)
            adapter->setColorPalette(*targetRGBTable);
        return adapter;
    }
    if (colors == nullptr)
        return nullptr;
    auto adapter = std::make_unique<TIndexedBitmapSimpleTransparency>(*colors, transparentColor);
    if (targetRGBTable != nullptr)
        adapter->setColorPalette(*targetRGBTable);
    return adapter;
}
