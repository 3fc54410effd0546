/*
 * Treats a project as a stereo pair, the left eye's image in the columns before baseOffset and the
 * right eye's image from there on. While drawing, getSourceAndTarget works out which left columns
 * go where on the right, and applyStereoDrawingAsCopy copies them row by row. For viewing,
 * render3dImageToCanvas combines both images on the left side of the canvas and then either
 * mirrors the left image on the right side or erases that side. The copy adds offsetDelta to the
 * distance between the images, whereas the viewing code uses baseOffset alone. Sums of coordinates
 * are mostly made in 64 bits and narrowed after clipping.
 */
#include "model/project/stereo_draw_processor.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/project/project.h"

namespace
{

// The common part of two rectangles, computed in 64 bits; all zero when none.
TRectangle Intersection(const TRectangle& a, const TRectangle& b)
{
    if (a.isEmpty() || b.isEmpty())
        return EmptyRectangle;
    const int64_t left = std::max<int64_t>(a.left, b.left);
    const int64_t top = std::max<int64_t>(a.top, b.top);
    const int64_t right = std::min(int64_t{a.left} + a.width, int64_t{b.left} + b.width);
    const int64_t bottom = std::min(int64_t{a.top} + a.height, int64_t{b.top} + b.height);
    // Rectangles that merely touch share nothing: columns 0 to 9 and a rectangle starting at 10
    // give right equal to left, both 10. Past this test the common width is no larger than either
    // input width, so the casts below lose nothing.
    if (right <= left || bottom <= top)
        return EmptyRectangle;
    return TRectangle::fromValues(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                  static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top));
}

// Shifts horizontally and keeps the size. The left edge is held within the 32-bit range, so a huge
// shift ends at the limit instead of wrapping round to the other side.
TRectangle Moved(TRectangle area, int64_t dx)
{
    const int64_t left = std::clamp<int64_t>(area.left + dx, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max());
    area.left = static_cast<int32_t>(left);
    return area;
}

// A canvas coordinate that may lie far outside any bitmap; the writes clip.
bool ToCanvas(int64_t value, int32_t& result)
{
    // On failure result keeps its old value, so callers have to skip the row or cell instead of
    // using it.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    result = static_cast<int32_t>(value);
    return true;
}

// Merges one pixel pair into a red and cyan view: red comes from the right eye, green and blue
// from the left. Each channel is taken from an image just when that image's pixel is visible.
TPixel CombineAnaglyph(TPixel left, TPixel right)
{
    if (left.alpha == 0 && right.alpha == 0)
        return left;
    TPixel result = TPixel::fromDword(0);
    if (left.alpha != 0 && right.alpha != 0) {
        result.alpha = static_cast<uint8_t>((left.alpha + right.alpha) & 0xFF);
        result.red = right.red;
        result.green = left.green;
        result.blue = left.blue;
    } else if (right.alpha != 0) {
        // Only one eye has a pixel here, so it gets half its opacity, 255 becoming 127, and just
        // its own channels; the other eye's channels stay 0.
        result.alpha = static_cast<uint8_t>(right.alpha / 2);
        result.red = right.red;
    } else {
        result.alpha = static_cast<uint8_t>(left.alpha / 2);
        result.green = left.green;
        result.blue = left.blue;
    }
    return result;
}

} // namespace

void TStereoDrawProcessor::initialize(TProject& project)
{
    FProject = &project;
    // An offset of 0 counts as not set and becomes half the width: 640 gives 320, and 641 also
    // gives 320, leaving the right image one column wider. An offset chosen earlier is kept, even
    // if the project's width differs.
    if (FSettings.baseOffset == 0)
        FSettings.baseOffset = project.getWidth() / 2;
}

int32_t TStereoDrawProcessor::projectWidth() const
{
    // Without a project the size is 0, so areas clipped to the project come out empty instead of a
    // null pointer being followed.
    return FProject != nullptr ? FProject->getWidth() : 0;
}

int32_t TStereoDrawProcessor::projectHeight() const
{
    return FProject != nullptr ? FProject->getHeight() : 0;
}

int32_t TStereoDrawProcessor::getXShift() const
{
    // The distance from a left column to its copy: an offset of 320 with a delta of -5 moves
    // column 10 to column 325. The sum is made in 64 bits and clamped, as two large settings could
    // overflow 32 bits.
    const int64_t shift = int64_t{FSettings.baseOffset} + FSettings.offsetDelta;
    return static_cast<int32_t>(
        std::clamp<int64_t>(shift, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

TRectangle TStereoDrawProcessor::getLeftImageArea(const TRectangle& modifiedArea) const
{
    // The second rectangle borrows top and height from the modified area, so just the columns are
    // clipped here and the rows pass through unchanged.
    return Intersection(modifiedArea,
                        TRectangle::fromValues(0, modifiedArea.top, FSettings.baseOffset, modifiedArea.height));
}

TRectangle TStereoDrawProcessor::getRightImageArea(const TRectangle& modifiedArea) const
{
    // What remains to the right of the offset, 320 columns for a width of 640 and an offset of
    // 320. An offset at or beyond the project's width leaves no right image.
    const int64_t width = int64_t{projectWidth()} - FSettings.baseOffset;
    if (width <= 0)
        return EmptyRectangle;
    return Intersection(modifiedArea, TRectangle::fromValues(FSettings.baseOffset, modifiedArea.top,
                                                             static_cast<int32_t>(width), modifiedArea.height));
}

void TStereoDrawProcessor::getSourceAndTarget(const TRectangle& modifiedArea, TRectangle& source,
                                              TRectangle& target) const
{
    const TRectangle project = TRectangle::fromValues(0, 0, projectWidth(), projectHeight());
    // The source is limited to the project and to the left image, so drawing on the right side
    // yields an empty source and is not copied back.
    source = Intersection(Intersection(modifiedArea, project),
                          TRectangle::fromValues(0, 0, FSettings.baseOffset, project.height));
    target = EmptyRectangle;
    if (source.isEmpty())
        return;
    int64_t targetLeft = int64_t{source.left} + getXShift();
    if (targetLeft < 0) {
        // The columns that would land left of the canvas are not copied.
        const int64_t cut = -targetLeft;
        if (cut >= source.width) {
            source = EmptyRectangle;
            return;
        }
        source.left += static_cast<int32_t>(cut);
        source.width -= static_cast<int32_t>(cut);
        targetLeft = 0;
    }
    // The target starts at 0 or later, so this clips its right end only and the first columns of
    // both rectangles still belong together. The target may come out narrower than the source:
    // column 300, width 20, shift 330 and project width 640 give a target at 630 of width 10.
    // Callers therefore have to take the width from the target.
    target = Intersection(Moved(source, targetLeft - source.left), project);
}

TRectangle TStereoDrawProcessor::recalculateRequiredSize(const TRectangle& modifiedArea) const
{
    if (modifiedArea.isEmpty())
        return modifiedArea;
    TRectangle source;
    TRectangle target;
    getSourceAndTarget(modifiedArea, source, target);
    // Starts from the modified area and adds both ends of the copy, so one rectangle covers the
    // drawing itself, the columns read and the columns written.
    TRectangle result = modifiedArea;
    result.include(source);
    result.include(target);
    return result;
}

bool TStereoDrawProcessor::isAreaWithinCanvasViewPort(const TRectangle& areaOfProjectToRender,
                                                      const TRectangle& viewPortProject) const
{
    const TRectangle& area = areaOfProjectToRender;
    if (area.overlapsWith(viewPortProject))
        return true;
    // An area also matters when its counterpart in the other image is in view. With an offset of
    // 320, an area at column 10 is tried again at 330, and one at 330 at 10. The left edge alone
    // decides the direction, and offsetDelta plays no part.
    const int64_t partnerShift = area.left < FSettings.baseOffset ? int64_t{FSettings.baseOffset}
                                                                  : -int64_t{FSettings.baseOffset};
    return Moved(area, partnerShift).overlapsWith(viewPortProject);
}

void TStereoDrawProcessor::applyStereoDrawingAsCopy(TFrame* colorFrame, TFrame* alphaFrame,
                                                    const TBooleanMap* modificationMap,
                                                    const TRectangle& modifiedArea) const
{
    if (FProject == nullptr || FSettings.baseOffset <= 0 || colorFrame == nullptr)
        return;
    TRectangle source;
    TRectangle target;
    getSourceAndTarget(modifiedArea, source, target);
    if (target.isEmpty())
        return;
    // Frames or a map smaller than the project limit the copy further.
    int32_t limitWidth = colorFrame->width();
    int32_t limitHeight = colorFrame->height();
    if (alphaFrame != nullptr) {
        // Colour and alpha rows share one length and one mask, so the smallest of the bitmaps
        // involved sets the limit.
        limitWidth = std::min(limitWidth, alphaFrame->width());
        limitHeight = std::min(limitHeight, alphaFrame->height());
    }
    if (modificationMap != nullptr) {
        limitWidth = std::min(limitWidth, modificationMap->getWidth());
        limitHeight = std::min(limitHeight, modificationMap->getHeight());
    }
    // Reading and writing both have to stay inside the limit. With a limit of 600, source column
    // 290, target column 610 and width 20, the last term is -10 and nothing is copied.
    const int64_t count = std::min<int64_t>(
        {target.width, int64_t{limitWidth} - source.left, int64_t{limitWidth} - target.left});
    const int32_t lastRow = std::min(source.top + target.height, limitHeight);
    if (count <= 0 || source.top >= lastRow)
        return;
    // Comes after all the early returns, so planes are restored just when a copy follows, and
    // before the loop, so the rows are read after the restoring.
    if (FSettings.mode == tdmClone)
        FProject->restoreFramePlanes(source);
    // The mask starts with every pixel enabled, which is what a call without a modification map
    // relies on. With a map it is refilled for each row, and pixels whose entry is 0 keep their
    // target value.
    std::vector<uint8_t> mask(static_cast<size_t>(count), 1);
    std::vector<uint8_t> row(static_cast<size_t>(count));
    const int32_t length = static_cast<int32_t>(count);
    for (int32_t y = source.top; y < lastRow; ++y) {
        if (modificationMap != nullptr)
            modificationMap->getAsBytes(source.left, y, length, mask.data());
        // Through a row buffer: source and target may overlap when the delta is negative.
        colorFrame->getPixels(source.left, y, row.data(), length);
        colorFrame->setPixels(target.left, y, row.data(), length, mask.data());
        if (alphaFrame != nullptr) {
            // The buffer is reused for alpha, which is possible because the colour row has already
            // been written; the mask stays the same, so both planes change at the same pixels.
            alphaFrame->getPixels(source.left, y, row.data(), length);
            alphaFrame->setPixels(target.left, y, row.data(), length, mask.data());
        }
    }
}

// --- Viewing the pair -------------------------------------------------------------------------

TRectangle TStereoDrawProcessor::leftImagePart(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea) const
{
    // Limited by the bitmap as well as by the offset, since the bitmap to be shown may be narrower
    // than the left image.
    return Intersection(sourceArea, TRectangle::fromValues(0, 0, std::min(FSettings.baseOffset, sourceBitmap.getWidth()),
                                                           sourceBitmap.getHeight()));
}

TRectangle TStereoDrawProcessor::rightImagePart(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea) const
{
    // Measured against the bitmap handed in, not the project, so the width fits what can actually
    // be read from it.
    const int64_t width = int64_t{sourceBitmap.getWidth()} - FSettings.baseOffset;
    if (width <= 0)
        return EmptyRectangle;
    return Intersection(sourceArea, TRectangle::fromValues(FSettings.baseOffset, 0, static_cast<int32_t>(width),
                                                           sourceBitmap.getHeight()));
}

void TStereoDrawProcessor::render3dImageToCanvas(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea,
                                                 TBaseBitmap& destBitmap, const TPoint& destination,
                                                 int32_t pixelWidth, int32_t pixelHeight,
                                                 const TRectangle& destinationViewPort, const TPoint&) const
{
    if (FSettings.baseOffset <= 0)
        return;
    const int32_t width = FProject != nullptr ? projectWidth() : sourceBitmap.getWidth();
    // The combined view needs a right image at least as wide as the left one: a width of 640
    // allows an offset of 320 but not 400. It is also skipped when the area starts in the right
    // image, as no left columns are then to be drawn. The right side below is handled in either
    // case.
    if (sourceArea.left < FSettings.baseOffset && int64_t{width} >= 2 * int64_t{FSettings.baseOffset}) {
        if (FSettings.displayMode == tddRedBlueAnaglyph)
            renderRedBlueImageToCanvas(sourceBitmap, sourceArea, destBitmap, destination, destinationViewPort);
        else
            render3dDisplayImageToCanvas(sourceBitmap, sourceArea, destBitmap, destination, pixelWidth, pixelHeight,
                                         destinationViewPort);
    }
    // Done after the combined view and on the other columns: clone mode shows the left image again
    // on the right side, and other modes blank that side.
    if (FSettings.mode == tdmClone)
        renderLeftImageToRightCanvasSide(sourceBitmap, sourceArea, destBitmap, destination, pixelWidth, pixelHeight,
                                         destinationViewPort);
    else
        eraseRightImageOf3dViewOnCanvas(sourceBitmap, sourceArea, destBitmap, destination, pixelWidth, pixelHeight,
                                        destinationViewPort);
}

void TStereoDrawProcessor::renderRedBlueImageToCanvas(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea,
                                                      TBaseBitmap& destBitmap, const TPoint& destination,
                                                      const TRectangle& destinationViewPort) const
{
    const TRectangle left = leftImagePart(sourceBitmap, sourceArea);
    if (left.isEmpty() || FSettings.baseOffset <= 0)
        return;
    // The clipped part may begin later than sourceArea, so the same distance is added on the
    // canvas to keep the pixels in place.
    const int64_t canvasX = int64_t{destination.x} + (left.left - sourceArea.left);
    const int64_t viewPortEnd = int64_t{destinationViewPort.left} + destinationViewPort.width;
    // Columns beyond the right end of the viewport are not read at all; a viewport that ends
    // before canvasX gives a count of 0 or less and nothing is drawn.
    const int64_t count = std::min<int64_t>(left.width, viewPortEnd - canvasX);
    int32_t x = 0;
    if (count <= 0 || !ToCanvas(canvasX, x))
        return;
    std::vector<TPixel> leftRow(static_cast<size_t>(count));
    std::vector<TPixel> rightRow(static_cast<size_t>(count));
    const int32_t length = static_cast<int32_t>(count);
    const int64_t rightX = int64_t{left.left} + FSettings.baseOffset;
    for (int32_t row = left.top; row < left.top + left.height; ++row) {
        int32_t y = 0;
        if (!ToCanvas(int64_t{destination.y} + (row - sourceArea.top), y))
            continue;
        // Both rows are reset each time, because leftRow still holds the merged pixels of the
        // previous row and a read may not fill the whole length. Pixels that are not filled then
        // count as transparent.
        std::fill(leftRow.begin(), leftRow.end(), TPixel::fromDword(0));
        std::fill(rightRow.begin(), rightRow.end(), TPixel::fromDword(0));
        sourceBitmap.getPixels(left.left, row, length, leftRow.data());
        // When the partner column does not fit 32 bits the right row stays transparent, and the
        // left image is shown alone at half opacity.
        if (rightX <= std::numeric_limits<int32_t>::max())
            sourceBitmap.getPixels(static_cast<int32_t>(rightX), row, length, rightRow.data());
        for (size_t i = 0; i < leftRow.size(); ++i)
            leftRow[i] = CombineAnaglyph(leftRow[i], rightRow[i]);
        destBitmap.setPixels(x, y, length, leftRow.data());
    }
}

void TStereoDrawProcessor::render3dDisplayImageToCanvas(const TBaseBitmap& sourceBitmap, const TRectangle& sourceArea,
                                                        TBaseBitmap& destBitmap, const TPoint& destination,
                                                        int32_t pixelWidth, int32_t pixelHeight,
                                                        const TRectangle& destinationViewPort) const
{
    const TRectangle left = leftImagePart(sourceBitmap, sourceArea);
    // The pixel sizes are divisors below, so zero has to be turned away here.
    if (left.isEmpty() || FSettings.baseOffset <= 0 || pixelWidth <= 0 || pixelHeight <= 0)
        return;
    const int64_t canvasX = int64_t{destination.x} + int64_t{left.left - sourceArea.left} * pixelWidth;
    const int64_t canvasTop = int64_t{destination.y} + int64_t{left.top - sourceArea.top} * pixelHeight;
    const int64_t viewPortEnd = int64_t{destinationViewPort.left} + destinationViewPort.width;
    // Integer division keeps whole source columns only: 103 canvas pixels at a pixel width of 4
    // give 25 columns, which is 100 canvas pixels.
    const int64_t columns = std::min<int64_t>(left.width, (viewPortEnd - canvasX) / pixelWidth);
    int32_t x = 0;
    if (columns <= 0 || !ToCanvas(canvasX, x) || columns * pixelWidth > std::numeric_limits<int32_t>::max())
        return;
    const int32_t length = static_cast<int32_t>(columns);
    std::vector<TPixel> sourceRow(static_cast<size_t>(columns));
    std::vector<TPixel> canvasRow(static_cast<size_t>(columns * pixelWidth));
    const int64_t rightX = int64_t{left.left} + FSettings.baseOffset;
    const int64_t canvasRows = int64_t{left.height} * pixelHeight;
    // Walks canvas rows and not source rows, because the eye changes from one canvas row to the
    // next, even inside one enlarged pixel.
    for (int64_t k = 0; k < canvasRows; ++k) {
        int32_t y = 0;
        // Rows outside the bitmap are dropped before any pixel is read, which saves work when a
        // large zoom puts most of them out of view.
        if (!ToCanvas(canvasTop + k, y) || y < 0 || y >= destBitmap.getHeight())
            continue;
        // At a pixel height of 4, k from 0 to 3 all show the first source row. With canvasTop 0,
        // canvas rows 0 and 2 take it from the left image, rows 1 and 3 from the right one.
        const int32_t row = left.top + static_cast<int32_t>(k / pixelHeight);
        std::fill(sourceRow.begin(), sourceRow.end(), TPixel::fromDword(0));
        // Odd canvas rows carry the right eye's image.
        if (y % 2 != 0) {
            if (rightX <= std::numeric_limits<int32_t>::max())
                sourceBitmap.getPixels(static_cast<int32_t>(rightX), row, length, sourceRow.data());
        } else {
            sourceBitmap.getPixels(left.left, row, length, sourceRow.data());
        }
        // Repeats each source pixel pixelWidth times: at a width of 4, canvas entries 0 to 3 take
        // column 0 and entries 4 to 7 take column 1.
        for (size_t i = 0; i < canvasRow.size(); ++i)
            canvasRow[i] = sourceRow[i / static_cast<size_t>(pixelWidth)];
        destBitmap.setPixels(x, y, static_cast<int32_t>(canvasRow.size()), canvasRow.data());
    }
}

void TStereoDrawProcessor::renderLeftImageToRightCanvasSide(const TBaseBitmap& sourceBitmap,
                                                            const TRectangle& sourceArea, TBaseBitmap& destBitmap,
                                                            const TPoint& destination, int32_t pixelWidth,
                                                            int32_t pixelHeight,
                                                            const TRectangle& destinationViewPort) const
{
    const TRectangle right = rightImagePart(sourceBitmap, sourceArea);
    if (right.isEmpty() || pixelWidth <= 0 || pixelHeight <= 0)
        return;
    // Finds the left pixel that belongs to a right-hand position: with an offset of 320, column
    // 330 shows column 10. The move uses baseOffset without the delta, like the rest of the
    // viewing code.
    const TRectangle leftSource = Moved(right, -int64_t{FSettings.baseOffset});
    for (int32_t row = 0; row < right.height; ++row)
        for (int32_t column = 0; column < right.width; ++column) {
            // Starts as an all-zero pixel, so a position for which the read delivers nothing
            // clears its cell instead of repeating its neighbour.
            TPixel pixel = TPixel::fromDword(0);
            sourceBitmap.getPixels(leftSource.left + column, leftSource.top + row, 1, &pixel);
            // The canvas position comes from the right-hand column although the colour comes from
            // the left: column 330 in an area starting at 320, at a pixel width of 8, lands 80
            // pixels after destination.x.
            const int64_t canvasX = int64_t{destination.x} + int64_t{right.left - sourceArea.left + column} * pixelWidth;
            const int64_t canvasY = int64_t{destination.y} + int64_t{right.top - sourceArea.top + row} * pixelHeight;
            int32_t x = 0;
            int32_t y = 0;
            if (!ToCanvas(canvasX, x) || !ToCanvas(canvasY, y))
                continue;
            // Each source pixel becomes one filled cell, cut at the viewport so that enlarged
            // pixels on its border do not paint outside it.
            const TRectangle cell =
                Intersection(TRectangle::fromValues(x, y, pixelWidth, pixelHeight), destinationViewPort);
            if (!cell.isEmpty())
                destBitmap.fill(cell, pixel);
        }
}

void TStereoDrawProcessor::eraseRightImageOf3dViewOnCanvas(const TBaseBitmap& sourceBitmap,
                                                           const TRectangle& sourceArea, TBaseBitmap& destBitmap,
                                                           const TPoint& destination, int32_t pixelWidth,
                                                           int32_t pixelHeight,
                                                           const TRectangle& destinationViewPort) const
{
    const TRectangle right = rightImagePart(sourceBitmap, sourceArea);
    if (right.isEmpty() || pixelWidth <= 0 || pixelHeight <= 0)
        return;
    // The whole right side is one plain colour, so a single rectangle is worked out and filled,
    // unlike the cell-by-cell drawing in clone mode.
    const int64_t canvasX = int64_t{destination.x} + int64_t{right.left - sourceArea.left} * pixelWidth;
    const int64_t canvasY = int64_t{destination.y} + int64_t{right.top - sourceArea.top} * pixelHeight;
    // Clip in 64 bits before building the rectangle.
    const int64_t viewLeft = destinationViewPort.left;
    const int64_t viewTop = destinationViewPort.top;
    const int64_t viewRight = viewLeft + destinationViewPort.width;
    const int64_t viewBottom = viewTop + destinationViewPort.height;
    const int64_t left = std::max(canvasX, viewLeft);
    const int64_t top = std::max(canvasY, viewTop);
    // At a pixel width of 8 a right image of 320 columns is 2560 canvas pixels wide; the
    // viewport's edge cuts that down. After clipping, the width and height are no larger than the
    // viewport's own, so they fit 32 bits.
    const int64_t rightEdge = std::min(canvasX + int64_t{right.width} * pixelWidth, viewRight);
    const int64_t bottomEdge = std::min(canvasY + int64_t{right.height} * pixelHeight, viewBottom);
    if (rightEdge <= left || bottomEdge <= top)
        return;
    destBitmap.fill(TRectangle::fromValues(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                           static_cast<int32_t>(rightEdge - left),
                                           static_cast<int32_t>(bottomEdge - top)),
                    TPixel::fromDword(0));
}
