/*
 * Fills the masked pixels of a frame with an outline, a gradient or a brush image and keeps the
 * alpha plane in step. prepare stores project, brush and mode; apply relies on them, picks the
 * plane to paint, clips the area and starts one fill. A fill reads a stretch of pixels and mask,
 * changes the pixels under the mask and writes the stretch back. Some fills also clear mask pixels
 * they left unpainted in the shared map, so the alpha step after them sees the narrowed mask.
 * TContourGradientFill needs no handler state and colours by distance to the nearest border pixel.
 */
#include "tools/framework/structure_fill_handler.h"

#include "base/boolean_map.h"
#include "base/float_point.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/imaging/halftone_pattern.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/anti_aliasing.h"
#include "tools/framework/gradient_fills.h"
#include "tools/framework/rgba_processing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

// What one apply works on: the frame that takes the fill, the alpha frame
// beside it (none when only one plane is edited), the mask and the area.
struct TStructureFillHandler::TFillTarget
{
    // When only the alpha plane is edited, apply puts the alpha frame here, so the fills need no
    // case of their own for that mode.
    TFrame& frame;
    // Null tells a fill to leave alpha alone. The outline and brush fills update this frame
    // themselves; the gradient fills do not look at it and leave alpha to uniteFullAlpha.
    TFrame* alpha;
    // Not const, because the circular, linear and brush pattern fills can write a narrowed mask
    // back into it.
    TBooleanMap& map;
    TRectangle area; // clipped to the map
    // Centre of the circular and radial fills and origin of the linear one. The contour fill uses
    // only directionEnd, as its highlight.
    TPoint directionStart;
    TPoint directionEnd;
};

namespace {

constexpr uint8_t FullAlpha = 255;

// One row of the target with its mask, read at construction and written back whole.
class TTargetRow
{
public:
    // Both buffers are allocated once and reused for each row, so an object serves one fixed
    // width. Frame and map are held by reference and have to outlive it.
    TTargetRow(TFrame& frame, const TBooleanMap& map, int32_t width)
        : FFrame(frame), FMap(map), FPixels(static_cast<size_t>(width)), FMask(static_cast<size_t>(width))
    {
    }
    // Loads one row and remembers its position for write. It has to come first: without it, write
    // would put a row of zeros at the frame's origin.
    void read(int32_t left, int32_t y)
    {
        FLeft = left;
        FY = y;
        FFrame.getPixels(left, y, FPixels.data(), width());
        FMap.getAsBytes(left, y, width(), FMask.data());
    }
    // Writes the full width, unmasked pixels included. Those still hold what read fetched, so they
    // stay unchanged as long as a fill alters only pixels whose mask is set. Changes to the mask
    // buffer are not written here; a fill that narrows the mask must pass it to the map itself.
    void write() { FFrame.setPixels(FLeft, FY, FPixels.data(), width()); }
    int32_t width() const { return static_cast<int32_t>(FPixels.size()); }
    uint8_t* pixels() { return FPixels.data(); }
    uint8_t* mask() { return FMask.data(); }
    bool isSet(int32_t i) const { return FMask[static_cast<size_t>(i)] != 0; }

private:
    TFrame& FFrame;
    const TBooleanMap& FMap;
    std::vector<uint8_t> FPixels;
    std::vector<uint8_t> FMask;
    int32_t FLeft = 0;
    int32_t FY = 0;
};

// Colour of the gradient at t for pixel (x, y).
inline uint8_t ColorAt(const TGradient& gradient, double t, int32_t x, int32_t y, const THalftonePattern* pattern)
{
    // x and y are frame coordinates, not offsets into the row, so the pattern position does not
    // depend on where the filled area starts.
    return static_cast<uint8_t>(gradient.getPaletteIndexHalftone(t, x, y, pattern));
}

int32_t PositiveModulo(int64_t value, int32_t divisor)
{
    // The C++ remainder takes the sign of the dividend, so a negative one is raised by one
    // divisor: -3 with divisor 5 gives -3, then 2. The result lies between 0 and divisor - 1 and
    // can index a brush row. The divisor must be positive, which fillBrushPattern checks before it
    // calls.
    const int64_t result = value % divisor;
    return static_cast<int32_t>(result < 0 ? result + divisor : result);
}

} // namespace

TStructureFillHandler::TStructureFillHandler(const TShapeFillModeSettings* shapeFillModeSettings)
    : FShapeFillModeSettings(shapeFillModeSettings)
{
    // Starts as the identity, level i for index i, so the alpha unions have a usable table even
    // when prepare finds no alpha frame to take levels from.
    std::iota(FAlphaPalette.begin(), FAlphaPalette.end(), 0);
}

TStructureFillHandler::~TStructureFillHandler() = default;

// Has to run before apply, which reads what is stored here. Project and brush are kept by pointer
// and must stay alive until the last apply. A null project is accepted: apply then edits the
// colour plane only, and the gradient modes paint nothing because they have no collection to take
// a gradient from.
void TStructureFillHandler::prepare(TProject* project, TBitmapBrush* brush, TShapeFillMode fillMode,
                                    bool inverseOperation, bool updateModificationMap)
{
    FProject = project;
    FBrush = brush;
    FFillMode = fillMode;
    FInverseOperation = inverseOperation;
    FUpdateModificationMap = updateModificationMap;
    if (!project || !project->isAlphaEnabled())
        return;
    const TProjectLayer* layer = project->layerStack()->activeLayerWithFrames();
    // Each link can be missing: the active layer with frames, its planes or the alpha frame. The
    // table is replaced only when all are there.
    TFrame* alphaFrame = layer && layer->framePlanes() ? layer->framePlanes()->getFrame(fctAlpha, 1) : nullptr;
    if (alphaFrame) {
        // The levels are copied into the handler's own table, so later unions do not depend on the
        // frame staying alive.
        const TByteArray8& levels = alphaFrame->getGrayScalePalette();
        std::copy(levels.begin(), levels.end(), FAlphaPalette.begin());
    }
}

int32_t TStructureFillHandler::getContourSectorCount(const TRectangle& area)
{
    // The perimeter of the area, so there is roughly one direction sector per border pixel: 100 by
    // 50 gives 2 * (100 + 50) = 300 before the cap. Negative sizes count as zero, and the 64-bit
    // sum cannot overflow before the cap brings it back into range.
    const int64_t sectors = 2 * (int64_t{std::max(area.width, 0)} + std::max(area.height, 0));
    return static_cast<int32_t>(std::min<int64_t>(sectors, MaxContourSectors));
}

const THalftonePattern* TStructureFillHandler::activePattern() const
{
    // Null without settings; the gradient fills hand it on to the colour lookup as it is.
    return FShapeFillModeSettings ? FShapeFillModeSettings->getActiveHalftonePattern() : nullptr;
}

// The order matters: choose the plane, clip, fill, unite alpha, restore the background. The last
// two read the map after the fill, since the fill may have taken pixels out of it.
void TStructureFillHandler::apply(TFrame& colorFrame, TFrame* alphaFrame, TBooleanMap& map,
                                  const TPoint& directionStart, const TPoint& directionEnd,
                                  const TRectangle& affectedArea)
{
    // Without a project there is no plane setting to ask, and the fill is treated as colour only.
    const TPlaneEditMode editMode = FProject ? FProject->layerStack()->planeEditMode() : pemColorOnly;
    TFrame* targetFrame = &colorFrame;
    TFrame* targetAlpha = alphaFrame;
    if (editMode == pemColorOnly) {
        targetAlpha = nullptr;
    } else if (editMode == pemAlphaOnly) {
        targetFrame = alphaFrame;
        targetAlpha = nullptr;
    }
    TRectangle area = affectedArea;
    area.clip(map.getSize());
    // The target is null when only alpha is edited but there is no alpha frame. An area wholly
    // outside the map is empty after clipping, and the fills below count on a non-empty one for
    // their buffers.
    if (!targetFrame || area.isEmpty())
        return;
    TFillTarget target{*targetFrame, targetAlpha, map, area, directionStart, directionEnd};

    // The gradient modes paint from the selected gradient of the plane being edited.
    const TGradient* selected = nullptr;
    if (FProject) {
        if (const TGradientCollection* gradients = FProject->gradients(FProject->layerStack()->mainEditPlane()))
            selected = gradients->selectedGradient();
    }
    std::unique_ptr<TGradient> gradient;
    if (selected) {
        // Flipping is done on a copy, so an inverse fill leaves the gradient in the project's
        // collection as it was.
        gradient = std::make_unique<TGradient>(*selected);
        if (FInverseOperation)
            gradient->flip();
    }

    switch (FFillMode) {
    case ftPaintMode:
        // Leaves the method altogether, so neither the alpha union nor the background restore runs
        // in this mode.
        return;
    case ftOutline:
        fillOutline(target);
        break;
    // This mode and the vertical one get the caller's area before clipping, and the unflipped
    // gradient together with the inverse flag. Handing them the flipped copy as well would request
    // the inversion twice.
    case ftHorizontalGradient:
        if (selected)
            THorizontalGradientFill(affectedArea, map, directionEnd.x)
                .fill(*targetFrame, *selected, activePattern(), FInverseOperation);
        break;
    case ftVerticalGradient:
        if (selected)
            TVerticalGradientFill(affectedArea, map, directionEnd.y)
                .fill(*targetFrame, *selected, activePattern(), FInverseOperation);
        break;
    case ftCircularGradient:
    case ftLinearGradient:
    case ftRadialGradient:
    case ftHorizLineContourGradient:
    case ftVertLineContourGradient:
    case ftContourGradient:
    case ftOutlineGradient:
        if (!gradient)
            break;
        if (FFillMode == ftCircularGradient)
            fillCircularGradient(target, *gradient);
        else if (FFillMode == ftLinearGradient)
            fillLinearGradient(target, *gradient);
        else if (FFillMode == ftRadialGradient)
            fillRadialGradient(target, *gradient);
        else if (FFillMode == ftHorizLineContourGradient || FFillMode == ftVertLineContourGradient)
            fillLineContourGradient(target, *gradient, FFillMode == ftVertLineContourGradient);
        else if (FFillMode == ftContourGradient)
            fillContourGradient(target, *gradient);
        else
            TContourGradientFill(area, map).fillOutlineGradient(*targetFrame, *gradient, activePattern());
        break;
    case ftBrushWrap:
        fillBrushWrap(target);
        break;
    case ftBrushPattern:
    case ftAlignedBrushPattern:
        fillBrushPattern(target, FFillMode == ftAlignedBrushPattern);
        break;
    }

    if (!FProject || !FProject->isAlphaEnabled())
        return;
    // These modes write target.alpha while they paint, and a brush can bring partial alpha. A
    // union with full alpha afterwards would override those values, so only the other modes get
    // it.
    const bool keepsItsAlpha = FFillMode == ftOutline || FFillMode == ftBrushWrap || FFillMode == ftBrushPattern ||
                               FFillMode == ftAlignedBrushPattern;
    if (editMode == pemColorAndAlpha && !keepsItsAlpha && alphaFrame) {
        // The alpha frame becomes the frame to paint and the map is the one the fill has just
        // used, narrowed or not.
        TFillTarget alphaTarget{*alphaFrame, nullptr, map, area, directionStart, directionEnd};
        uniteFullAlpha(alphaTarget);
    }
    // Comes last, once colour and alpha have their new values, and receives the frames of both
    // planes whatever the edit mode was.
    RestoreBackgroundInArea(*FProject, colorFrame, alphaFrame, map, area);
}

// Full alpha under every set mask pixel of the area, scaled by the opacity.
void TStructureFillHandler::uniteFullAlpha(const TFillTarget& target)
{
    // The row's pixels are alpha indices here, as the only caller puts the alpha frame in
    // target.frame. One constant source row serves all rows, because the mask alone decides which
    // pixels take part. Source and destination share the same level table.
    const std::vector<uint8_t> full(static_cast<size_t>(target.area.width), FullAlpha);
    TTargetRow row(target.frame, target.map, target.area.width);
    for (int32_t y = target.area.top; y < target.area.top + target.area.height; ++y) {
        row.read(target.area.left, y);
        TRgbaProcessing::applyAlphaUnion(row.pixels(), full.data(), row.mask(), row.width(), FOpacity255,
                                         FAlphaPalette.data(), FAlphaPalette.data());
        row.write();
    }
}

// ---------------------------------------------------------------------------
// Outline
// ---------------------------------------------------------------------------

void TStructureFillHandler::fillOutline(const TFillTarget& target)
{
    // A set pixel belongs to the outline when one of its four direct neighbours is clear or it
    // lies on the frame's edge; diagonal neighbours do not count. In a solid 3 by 3 block away
    // from the edges, the eight outer pixels qualify and the centre does not. The map is only
    // read, so each row is judged by the same unchanged mask.
    const TRectangle& area = target.area;
    const uint8_t color = FInverseOperation ? FBackgroundColor : FForegroundColor;
    const int32_t lastColumn = target.frame.width() - 1;
    const int32_t lastRow = target.frame.height() - 1;
    const auto width = static_cast<size_t>(area.width);
    // The mask rows above and below and the current one, one clear byte on either side.
    std::vector<uint8_t> above(width + 2), current(width + 2), below(width + 2);
    // Serves twice: as the write mask for the colour row and as the mask of the alpha union, so
    // both planes change at exactly the same pixels.
    std::vector<uint8_t> outline(width);
    const std::vector<uint8_t> full(width, FullAlpha);
    const std::vector<uint8_t> colors(width, color);
    std::vector<uint8_t> alphas(width);
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        // Rows or columns outside the map are not delivered, and the buffers still hold the
        // previous row. Clearing them first makes everything beyond the map count as unset.
        std::fill(above.begin(), above.end(), 0);
        std::fill(current.begin(), current.end(), 0);
        std::fill(below.begin(), below.end(), 0);
        target.map.getAsBytes(area.left - 1, y - 1, area.width + 2, above.data());
        target.map.getAsBytes(area.left - 1, y, area.width + 2, current.data());
        target.map.getAsBytes(area.left - 1, y + 1, area.width + 2, below.data());
        // getAsBytes clips: a run starting left of the map lands at the buffer's start.
        if (area.left == 0) {
            // Moves the bytes one place right so that index i + 1 is again column area.left + i.
            // With width 3, map columns 0 to 3 arrive at indices 0 to 3 and move to 1 to 4; index
            // 0 stands for the column left of the map and is clear. copy_backward is needed
            // because the ranges overlap towards the end.
            auto shift = [&](std::vector<uint8_t>& v) {
                std::copy_backward(v.begin(), v.end() - 1, v.end());
                v[0] = 0;
            };
            shift(above);
            shift(current);
            shift(below);
        }
        bool any = false;
        for (size_t i = 0; i < width; ++i) {
            const size_t c = i + 1;
            const int32_t x = area.left + static_cast<int32_t>(i);
            // Measured on the frame, so a selection that reaches the frame's edge is closed there
            // even if the map has set pixels beyond it.
            const bool onEdge = x == 0 || x == lastColumn || y == 0 || y == lastRow;
            const bool isOutline = current[c] != 0 && (onEdge || current[c - 1] == 0 || current[c + 1] == 0 ||
                                                       above[c] == 0 || below[c] == 0);
            outline[i] = isOutline ? 1 : 0;
            any = any || isOutline;
        }
        // Rows without an outline pixel need no write to either plane.
        if (!any)
            continue;
        target.frame.setPixels(area.left, y, colors.data(), area.width, outline.data());
        if (target.alpha) {
            // Alpha is read, united and written back for the whole row; pixels outside the outline
            // have a zero mask and take no part in the union.
            target.alpha->getPixels(area.left, y, alphas.data(), area.width);
            TRgbaProcessing::applyAlphaUnion(alphas.data(), full.data(), outline.data(), area.width, FOpacity255,
                                             FAlphaPalette.data(), FAlphaPalette.data());
            target.alpha->setPixels(area.left, y, alphas.data(), area.width);
        }
    }
}

// ---------------------------------------------------------------------------
// Gradients
// ---------------------------------------------------------------------------

void TStructureFillHandler::fillCircularGradient(const TFillTarget& target, const TGradient& gradient)
{
    // directionStart is the centre and the distance to directionEnd the radius. With start (0, 0)
    // and end (3, 4) the radius is 5: pixel (0, 4) gets t = 0.8, while (4, 4) gets about 1.13 and
    // lies outside.
    const THalftonePattern* pattern = activePattern();
    const double dx = double(target.directionEnd.x) - target.directionStart.x;
    const double dy = double(target.directionEnd.y) - target.directionStart.y;
    // The lower bound avoids a division by zero when start and end coincide. Then only the start
    // pixel is painted, with t = 0, as its direct neighbours already reach t = 10000.
    const double radius = std::max(static_cast<double>(static_cast<float>(std::sqrt(dx * dx + dy * dy))), 0.0001);
    TTargetRow row(target.frame, target.map, target.area.width);
    for (int32_t y = target.area.top; y < target.area.top + target.area.height; ++y) {
        row.read(target.area.left, y);
        const double py = double(y) - target.directionStart.y;
        for (int32_t i = 0; i < row.width(); ++i) {
            if (!row.isSet(i))
                continue;
            const int32_t x = target.area.left + i;
            const double px = double(x) - target.directionStart.x;
            const double t = std::sqrt(px * px + py * py) / radius;
            if (t <= 1)
                row.pixels()[i] = ColorAt(gradient, t, x, y, pattern);
            else
                row.mask()[i] = 0;
        }
        row.write();
        // With the flag set the map loses the pixels beyond the circle, so the alpha union that
        // may follow covers only what was painted.
        if (FUpdateModificationMap)
            target.map.setAsBytes(target.area.left, y, row.width(), row.mask());
    }
}

// Projects each pixel onto the line from start to end and uses the position along it as t. From
// (0, 0) to (10, 0), pixel (5, 7) has dot 50 and squared length 100, so t = 0.5; the offset across
// the line has no influence.
void TStructureFillHandler::fillLinearGradient(const TFillTarget& target, const TGradient& gradient)
{
    const THalftonePattern* pattern = activePattern();
    const TPoint start = target.directionStart;
    TPoint end = target.directionEnd;
    // A line of no length would make the division below 0 / 0. One pixel to the right gives it a
    // direction, and only the column at start.x + 1 is then painted, with t = 1.
    if (end.x == start.x && end.y == start.y)
        end = TPoint{start.x + 1, start.y};
    const double lx = double(end.x) - start.x;
    const double ly = double(end.y) - start.y;
    const double lengthSquared = lx * lx + ly * ly;
    TTargetRow row(target.frame, target.map, target.area.width);
    for (int32_t y = target.area.top; y < target.area.top + target.area.height; ++y) {
        row.read(target.area.left, y);
        const double py = double(y) - start.y;
        for (int32_t i = 0; i < row.width(); ++i) {
            if (!row.isSet(i))
                continue;
            const int32_t x = target.area.left + i;
            // dot is t times the squared length, so no square root is needed. Its sign already
            // tells which side of the start a pixel is on.
            const double dot = (double(x) - start.x) * lx + py * ly;
            // Distance from the orthogonal line through the start, over the line's length.
            const double t = static_cast<float>(dot / lengthSquared);
            // The band is open at the start and closed at the end: pixels on the orthogonal line
            // through the start have dot 0 and are left out, those with t = 1 are painted.
            if (dot > 0 && t <= 1)
                row.pixels()[i] = ColorAt(gradient, t, x, y, pattern);
            else
                row.mask()[i] = 0;
        }
        row.write();
        // As in the circular fill, pixels outside the band leave the map so that later steps skip
        // them.
        if (FUpdateModificationMap)
            target.map.setAsBytes(target.area.left, y, row.width(), row.mask());
    }
}

// Sweeps the gradient once round directionStart, beginning at the direction of directionEnd.
// Distance plays no part and each masked pixel is painted, so there is no mask to write back.
void TStructureFillHandler::fillRadialGradient(const TFillTarget& target, const TGradient& gradient)
{
    const THalftonePattern* pattern = activePattern();
    const TFloatPoint center = TFloatPoint::from(target.directionStart);
    const float startAngle = static_cast<float>(TFloatPointMath::getAngle(center, TFloatPoint::from(target.directionEnd)));
    TTargetRow row(target.frame, target.map, target.area.width);
    for (int32_t y = target.area.top; y < target.area.top + target.area.height; ++y) {
        row.read(target.area.left, y);
        for (int32_t i = 0; i < row.width(); ++i) {
            if (!row.isSet(i))
                continue;
            const int32_t x = target.area.left + i;
            float angle = static_cast<float>(TFloatPointMath::getAngle(center, TFloatPoint::from(x, y)) - startAngle);
            // A pixel whose angle is below the start angle belongs to the end of the turn: a start
            // of 350 and a pixel at 10 give -340, raised to 20, so t is about 0.056.
            if (angle < 0)
                angle = static_cast<float>(angle + 360.0);
            row.pixels()[i] = ColorAt(gradient, angle / 360.0, x, y, pattern);
        }
        row.write();
    }
}

// Runs the whole gradient along every unbroken stretch of set pixels in a row or column. A hole in
// the selection ends one stretch, and the next starts again at t = 0.
void TStructureFillHandler::fillLineContourGradient(const TFillTarget& target, const TGradient& gradient,
                                                    bool vertical)
{
    const THalftonePattern* pattern = activePattern();
    const TRectangle& area = target.area;
    // Lines are rows, or columns for the vertical form.
    const int32_t lineCount = vertical ? area.width : area.height;
    const int32_t lineLength = vertical ? area.height : area.width;
    std::vector<uint8_t> pixels(static_cast<size_t>(lineLength));
    std::vector<uint8_t> mask(static_cast<size_t>(lineLength));
    for (int32_t line = 0; line < lineCount; ++line) {
        const int32_t x0 = vertical ? area.left + line : area.left;
        const int32_t y0 = vertical ? area.top : area.top + line;
        // The buffers hold a line in running order for both directions, so the search for
        // stretches below is the same for rows and columns; only the access and the coordinates
        // differ.
        if (vertical) {
            target.frame.getPixelsVertical(x0, y0, pixels.data(), lineLength);
            target.map.getAsBytesVertical(x0, y0, lineLength, mask.data());
        } else {
            target.frame.getPixels(x0, y0, pixels.data(), lineLength);
            target.map.getAsBytes(x0, y0, lineLength, mask.data());
        }
        int32_t i = 0;
        while (i < lineLength) {
            if (mask[static_cast<size_t>(i)] == 0) {
                ++i;
                continue;
            }
            // The length must be known before the first pixel gets a colour, since it is the
            // divisor of t.
            int32_t runEnd = i;
            while (runEnd < lineLength && mask[static_cast<size_t>(runEnd)] != 0)
                ++runEnd;
            const int32_t n = runEnd - i;
            // Dividing by n rather than n - 1 also covers a stretch of one pixel, which gets t =
            // 0. A stretch of four gets 0, 0.25, 0.5 and 0.75; t = 1 is not reached.
            for (int32_t k = 0; k < n; ++k) {
                const int32_t x = vertical ? x0 : x0 + i + k;
                const int32_t y = vertical ? y0 + i + k : y0;
                pixels[static_cast<size_t>(i + k)] = ColorAt(gradient, static_cast<double>(k) / n, x, y, pattern);
            }
            i = runEnd;
        }
        if (vertical)
            target.frame.setPixelsVertical(x0, y0, pixels.data(), lineLength);
        else
            target.frame.setPixels(x0, y0, pixels.data(), lineLength);
    }
}

// The sector contour: each direction seen from the highlight point has the
// distance of the area's farthest silhouette pixel in it; a pixel's t is its
// distance over that of its sector.
void TStructureFillHandler::fillContourGradient(const TFillTarget& target, const TGradient& gradient)
{
    // Works in three passes: record the silhouette's distance per sector, fill gaps between
    // sectors, then colour the pixels. t is 0 at the highlight and grows to about 1 at the
    // silhouette, the reverse of TContourGradientFill::fillContourGradient, where it is 0 on the
    // border.
    const THalftonePattern* pattern = activePattern();
    const TRectangle& area = target.area;
    const TPoint highlight = target.directionEnd;
    const int32_t sectors = getContourSectorCount(area);
    // One entry more than there are sectors: the gap search looks at index j + 1, and the last
    // entry takes a copy of sector 0 to close the circle. Zero means that no silhouette pixel has
    // been seen in that direction.
    std::vector<double> maxDistance(static_cast<size_t>(sectors) + 1, 0.0);
    auto distanceFrom = [&](int32_t x, int32_t y) {
        const double dx = double(x) - highlight.x;
        const double dy = double(y) - highlight.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    // Several silhouette pixels can fall into one sector, and the farthest wins. A pixel at the
    // highlight has distance 0 and leaves its sector as it was.
    auto record = [&](int32_t x, int32_t y) {
        const auto s = static_cast<size_t>(GetDirectionIndex(highlight.x, highlight.y, x, y, sectors));
        const double d = distanceFrom(x, y);
        if (d > maxDistance[s])
            maxDistance[s] = d;
    };

    // Silhouette: the first mask pixel seen from each edge along every row and column.
    std::vector<uint8_t> mask(static_cast<size_t>(std::max(area.width, area.height)));
    // Only the two outermost pixels of a row count, so holes inside the selection do not shape the
    // contour. The columns get the same pass below, because rows alone can miss parts of a flat
    // top or bottom edge.
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        target.map.getAsBytes(area.left, y, area.width, mask.data());
        // The buffer is sized for the longer side, so the searches stop at the area's width; bytes
        // beyond it can be left over from another line.
        const auto first = std::find_if(mask.begin(), mask.begin() + area.width, [](uint8_t b) { return b != 0; });
        if (first == mask.begin() + area.width)
            continue;
        // The base of a reverse iterator points one past the element it refers to, hence the
        // std::prev below. A set pixel is known to exist here, so the search cannot come back
        // empty. With a single set pixel, first and last are the same.
        const auto last = std::find_if(std::make_reverse_iterator(mask.begin() + area.width),
                                       std::make_reverse_iterator(mask.begin()), [](uint8_t b) { return b != 0; });
        record(area.left + static_cast<int32_t>(first - mask.begin()), y);
        record(area.left + static_cast<int32_t>(std::prev(last.base()) - mask.begin()), y);
    }
    for (int32_t x = area.left; x < area.left + area.width; ++x) {
        target.map.getAsBytesVertical(x, area.top, area.height, mask.data());
        const auto first = std::find_if(mask.begin(), mask.begin() + area.height, [](uint8_t b) { return b != 0; });
        if (first == mask.begin() + area.height)
            continue;
        const auto last = std::find_if(std::make_reverse_iterator(mask.begin() + area.height),
                                       std::make_reverse_iterator(mask.begin()), [](uint8_t b) { return b != 0; });
        record(x, area.top + static_cast<int32_t>(first - mask.begin()));
        record(x, area.top + static_cast<int32_t>(std::prev(last.base()) - mask.begin()));
    }

    // Sectors without a silhouette pixel between two with one take the mean of both.
    const auto n = static_cast<size_t>(sectors);
    size_t i = 0;
    while (i < n) {
        size_t j = i;
        // Looks for the start of a gap: a sector with a distance followed by one without. For j =
        // n - 1 the second index is the spare entry, so the read stays inside the vector.
        while (j < n && !(maxDistance[j] != 0 && maxDistance[j + 1] == 0))
            ++j;
        if (j >= n)
            break;
        size_t k = j + 1;
        while (k < n && maxDistance[k] == 0)
            ++k;
        // The difference is 1 only when j is the last sector, and then nothing lies between the
        // two ends. Otherwise the gap gets the mean: distances 10, 0, 0, 20 give j = 0 and k = 3,
        // and sectors 1 and 2 become 15.
        if (k >= j + 2) {
            // A gap that runs to the end is closed with sector 0, its neighbour on the circle.
            // With four sectors 8, 6, 0, 0 the spare entry becomes 8, and sectors 2 and 3 become
            // 7.
            if (k == n)
                maxDistance[n] = maxDistance[0];
            const double mean = (maxDistance[j] + maxDistance[k]) / 2;
            for (size_t m = j + 1; m < k; ++m)
                maxDistance[m] = mean;
        }
        // k is past j each time, so the loop advances and ends.
        i = k;
    }

    TTargetRow row(target.frame, target.map, area.width);
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        row.read(area.left, y);
        for (int32_t c = 0; c < row.width(); ++c) {
            if (!row.isSet(c))
                continue;
            const int32_t x = area.left + c;
            // One square root serves the direction and the distance.
            const double dx = double(x) - highlight.x;
            const double dy = double(y) - highlight.y;
            const double distance = std::sqrt(dx * dx + dy * dy);
            // The highlight pixel has no direction, and the delta form is given the distance,
            // which would be 0. Any sector will do, as t becomes 0 for it regardless.
            const int32_t sector = distance == 0 ? 0 : GetDirectionIndexOfDelta(dx, dy, distance, sectors);
            const double sectorMax = maxDistance[static_cast<size_t>(sector)];
            // A sector still without a distance takes the gradient's start instead of dividing by
            // zero.
            const double t = sectorMax != 0 ? distance / sectorMax : 0.0;
            row.pixels()[c] = ColorAt(gradient, t, x, y, pattern);
        }
        row.write();
    }
}

// ---------------------------------------------------------------------------
// Brush fills
// ---------------------------------------------------------------------------

void TStructureFillHandler::fillBrushWrap(const TFillTarget& target)
{
    // Stretches the brush over the selection row by row and column by column: each row's span
    // covers the brush's width and each column's span its height, so the image follows the outline
    // of the mask. An empty brush is turned away here because its size enters the scales.
    if (!FBrush || FBrush->width() <= 0 || FBrush->height() <= 0)
        return;
    TFrame* brushColor = FBrush->getCurrentFrame(fctIndexedColor);
    TFrame* brushAlpha = FBrush->isAlphaEnabled() ? FBrush->getCurrentFrame(fctAlpha) : nullptr;
    if (!brushColor)
        return;
    // Brush alpha is read through the brush's own levels, which may differ from the target's.
    // Without brush alpha the values are set below to 0 or 255 and go through the handler's table.
    const uint8_t* brushAlphaMap = brushAlpha ? brushAlpha->getGrayScalePalette().data() : FAlphaPalette.data();
    const TRectangle& area = target.area;
    const auto width = static_cast<size_t>(area.width);
    const auto height = static_cast<size_t>(area.height);

    // First set pixel and stretch of every row and column of the area.
    struct TLine
    {
        int32_t first = 0;
        int32_t count = 0;
        double scale = 0;
    };
    std::vector<TLine> rows(height), columns(width);
    std::vector<uint8_t> mask(std::max(width, height));
    // Leaves the line at count 0 when it has no set pixel, which the painting loop takes as
    // nothing to do; this also keeps the scale from dividing by zero.
    auto measure = [&](int32_t length, int32_t brushSize, TLine& line) {
        const auto begin = mask.begin();
        const auto first = std::find_if(begin, begin + length, [](uint8_t b) { return b != 0; });
        if (first == begin + length)
            return;
        const auto last = std::find_if(std::make_reverse_iterator(begin + length), std::make_reverse_iterator(begin),
                                       [](uint8_t b) { return b != 0; });
        line.first = static_cast<int32_t>(first - begin);
        // Counts from the first to the last set pixel inclusive, so holes in between are part of
        // the stretch and do not restart the brush.
        line.count = static_cast<int32_t>(std::prev(last.base()) - begin) - line.first + 1;
        line.scale = static_cast<double>(brushSize) / line.count;
    };
    // All columns must be measured before the first row is painted, because a pixel's brush row
    // depends on its whole column.
    for (size_t r = 0; r < height; ++r) {
        target.map.getAsBytes(area.left, area.top + static_cast<int32_t>(r), area.width, mask.data());
        measure(area.width, FBrush->width(), rows[r]);
    }
    for (size_t c = 0; c < width; ++c) {
        target.map.getAsBytesVertical(area.left + static_cast<int32_t>(c), area.top, area.height, mask.data());
        measure(area.height, FBrush->height(), columns[c]);
    }

    TTargetRow row(target.frame, target.map, area.width);
    std::vector<uint8_t> rowBrushAlpha(width), alphas(width);
    const uint8_t transparent = FBrush->transparentColor();
    for (size_t r = 0; r < height; ++r) {
        const TLine& line = rows[r];
        if (line.count == 0)
            continue;
        const int32_t y = area.top + static_cast<int32_t>(r);
        row.read(area.left, y);
        // Zero marks a pixel the brush does not touch. Without this reset the alpha of the
        // previous row would be united into this one.
        std::fill(rowBrushAlpha.begin(), rowBrushAlpha.end(), 0);
        for (int32_t j = line.first; j < line.first + line.count; ++j) {
            const TLine& column = columns[static_cast<size_t>(j)];
            // The span includes holes, so the row's mask is asked again for each pixel; unset ones
            // keep their colour and their zero alpha.
            if (column.count == 0 || static_cast<int32_t>(r) < column.first || !row.isSet(j))
                continue;
            // Truncation keeps the index below the brush size, since the largest offset is count -
            // 1. A brush 8 wide over 4 pixels has scale 2 and takes columns 0, 2, 4, 6; one 3 wide
            // over 6 pixels has scale 0.5 and takes 0, 0, 1, 1, 2, 2.
            const auto bx = static_cast<int32_t>((j - line.first) * line.scale);
            const auto by = static_cast<int32_t>((static_cast<int32_t>(r) - column.first) * column.scale);
            const uint8_t c = brushColor->getPixel(bx, by);
            // An alpha plane decides alone what is visible; the transparent colour matters only
            // for a brush without one.
            if (brushAlpha) {
                const uint8_t a = brushAlpha->getPixel(bx, by);
                rowBrushAlpha[static_cast<size_t>(j)] = a;
                if (a != 0)
                    row.pixels()[j] = c;
            } else if (c != transparent) {
                row.pixels()[j] = c;
                if (target.alpha)
                    rowBrushAlpha[static_cast<size_t>(j)] = FullAlpha;
            }
        }
        row.write();
        if (target.alpha) {
            target.alpha->getPixels(area.left, y, alphas.data(), area.width);
            // The brush alpha is also the mask, so pixels where it is 0 keep their target alpha.
            TRgbaProcessing::applyAlphaUnion(alphas.data(), rowBrushAlpha.data(), rowBrushAlpha.data(), area.width,
                                             FOpacity255, FAlphaPalette.data(), brushAlphaMap);
            target.alpha->setPixels(area.left, y, alphas.data(), area.width);
        }
    }
}

// Tiles the brush at its own size over the area. A row is worked in pieces that end at tile
// borders, so each piece is one unbroken run of a brush row and can be read in one call.
void TStructureFillHandler::fillBrushPattern(const TFillTarget& target, bool aligned)
{
    if (!FBrush || FBrush->width() <= 0 || FBrush->height() <= 0)
        return;
    TFrame* brushColor = FBrush->getCurrentFrame(fctIndexedColor);
    TFrame* brushAlpha = FBrush->isAlphaEnabled() ? FBrush->getCurrentFrame(fctAlpha) : nullptr;
    if (!brushColor)
        return;
    const uint8_t* brushAlphaMap = brushAlpha ? brushAlpha->getGrayScalePalette().data() : FAlphaPalette.data();
    const int32_t brushWidth = FBrush->width();
    const int32_t brushHeight = FBrush->height();
    const TRectangle& area = target.area;
    // The plain pattern is tiled from the canvas origin, the aligned one from the area's corner.
    const int32_t offsetX = aligned ? PositiveModulo(area.left, brushWidth) : 0;
    // With area.left = 13 and a brush 5 wide the horizontal offset is 3, and the first pixel takes
    // brush column (13 - 3) mod 5 = 0. Unaligned, it takes column 13 mod 5 = 3. The vertical
    // offset works alike.
    const int32_t offsetY = aligned ? PositiveModulo(area.top, brushHeight) : 0;
    const uint8_t brushTransparent = FBrush->transparentColor();
    // A negative index means that there is no colour to substitute, as is the case without a
    // project.
    const int32_t projectTransparent = FProject ? FProject->transparentColorIndex() : -1;

    // A piece is never longer than a brush row or the area's width, so the smaller of the two is
    // enough for all buffers.
    const auto pieceSize = static_cast<size_t>(std::min(brushWidth, area.width));
    std::vector<uint8_t> colors(pieceSize), alphas(pieceSize), mask(pieceSize), pixels(pieceSize), targetAlpha(pieceSize);
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        const int32_t by = PositiveModulo(int64_t{y} - offsetY, brushHeight);
        int32_t x = area.left;
        const int32_t rowEnd = area.left + area.width;
        while (x < rowEnd) {
            const int32_t bx = PositiveModulo(int64_t{x} - offsetX, brushWidth);
            // The first piece may start inside a tile, the following ones at column 0, and the
            // last is cut at the area's edge. From x = 13 over 12 pixels with an unaligned brush 5
            // wide the lengths are 2, 5 and 5.
            const int32_t length = std::min(brushWidth - bx, rowEnd - x);
            brushColor->getPixels(bx, by, colors.data(), length);
            target.map.getAsBytes(x, y, length, mask.data());
            target.frame.getPixels(x, y, pixels.data(), length);
            if (brushAlpha) {
                brushAlpha->getPixels(bx, by, alphas.data(), length);
                // Unless replacing, fully transparent brush pixels leave the mask, so the colour,
                // the alpha and the optional map update below all pass over them.
                if (!FReplace) {
                    for (int32_t i = 0; i < length; ++i)
                        if (alphas[static_cast<size_t>(i)] == 0)
                            mask[static_cast<size_t>(i)] = 0;
                }
            } else {
                // Without an alpha plane the transparent colour takes the role of alpha 0. This
                // has to happen before the alphas are derived from the mask below.
                if (!FReplace) {
                    for (int32_t i = 0; i < length; ++i)
                        if (colors[static_cast<size_t>(i)] == brushTransparent)
                            mask[static_cast<size_t>(i)] = 0;
                }
                if (target.alpha) {
                    for (int32_t i = 0; i < length; ++i) {
                        const auto k = static_cast<size_t>(i);
                        alphas[k] = mask[k] != 0 ? FullAlpha : 0;
                        // When replacing, transparent brush pixels are painted too, and the
                        // brush's index for them is exchanged for the project's own.
                        if (FReplace && projectTransparent >= 0 && colors[k] == brushTransparent)
                            colors[k] = static_cast<uint8_t>(projectTransparent);
                    }
                }
            }
            for (int32_t i = 0; i < length; ++i)
                if (mask[static_cast<size_t>(i)] != 0)
                    pixels[static_cast<size_t>(i)] = colors[static_cast<size_t>(i)];
            // Pixels outside the mask go back with the value just read, so the piece can be
            // written without a mask.
            target.frame.setPixels(x, y, pixels.data(), length);
            if (target.alpha) {
                target.alpha->getPixels(x, y, targetAlpha.data(), length);
                if (FReplace) {
                    // Replacing copies the alpha values directly, without the opacity or the level
                    // tables; the union in the other branch applies both.
                    for (int32_t i = 0; i < length; ++i)
                        if (mask[static_cast<size_t>(i)] != 0)
                            targetAlpha[static_cast<size_t>(i)] = alphas[static_cast<size_t>(i)];
                } else {
                    TRgbaProcessing::applyAlphaUnion(targetAlpha.data(), alphas.data(), mask.data(), length,
                                                     FOpacity255, FAlphaPalette.data(), brushAlphaMap);
                }
                target.alpha->setPixels(x, y, targetAlpha.data(), length);
            }
            // Pieces do not overlap, so narrowing the map here cannot affect the mask of a piece
            // still to come.
            if (FUpdateModificationMap)
                target.map.setAsBytes(x, y, length, mask.data());
            x += length;
        }
    }
}

// ---------------------------------------------------------------------------
// Outline and contour gradients by border distance
// ---------------------------------------------------------------------------

TContourGradientFill::TContourGradientFill(const TRectangle& area, const TBooleanMap& map) : FArea(area), FMap(map)
{
    // Clipped to the map here and to the frame in each fill, as the two sizes need not match.
    FArea.clip(map.getSize());
}

// Colours by the distance to the selection's border, starting with the gradient's last slot at
// distance 0 and moving towards the first further inside.
void TContourGradientFill::fillOutlineGradient(TFrame& frame, const TGradient& gradient,
                                               const THalftonePattern* halftonePattern)
{
    TRectangle area = FArea;
    area.clip(frame.getRectangle());
    if (area.isEmpty())
        return;
    // The scan collects the border that both distance sources below depend on, so it has to come
    // before field.prepare and getNearestPixel.
    TBorderPixelDetector detector;
    detector.scan(FMap, area, smArea);
    // Each pixel of distance moves one slot from the last towards the first;
    // with a single slot there is no step, and every pixel takes that slot.
    const int32_t steps = gradient.getLength() - 1;
    // With 5 slots there are 4 steps: distance 0 gives 1, distance 1 gives 0.75 and distance 4
    // gives 0. Larger distances give negative values, which are passed on unclamped.
    auto positionOf = [steps](double distance) { return steps > 0 ? 1.0 - distance / steps : 0.0; };

    TBorderDistanceField field;
    // The field delivers a whole row of distances at once. When it cannot be prepared, the
    // detector is searched for each pixel instead.
    const bool haveField = field.prepare(detector);
    std::vector<int64_t> squared(static_cast<size_t>(area.width));
    TTargetRow row(frame, FMap, area.width);
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        row.read(area.left, y);
        if (haveField)
            field.getRowSquaredDistances(y, squared.data());
        for (int32_t i = 0; i < row.width(); ++i) {
            if (!row.isSet(i))
                continue;
            const int32_t x = area.left + i;
            double distance;
            if (haveField) {
                // A negative value means that there is no distance for the pixel, which then keeps
                // its colour. The check also keeps the square root from getting a negative
                // argument.
                if (squared[static_cast<size_t>(i)] < 0)
                    continue;
                distance = std::sqrt(static_cast<double>(squared[static_cast<size_t>(i)]));
            } else {
                // Short of memory for the field: one search per pixel.
                const TBorderPixel* nearest = detector.getNearestPixel(x, y);
                if (!nearest)
                    continue;
                distance = nearest->distance;
            }
            row.pixels()[i] = ColorAt(gradient, positionOf(distance), x, y, halftonePattern);
        }
        row.write();
    }
}

// Relates each pixel's distance from its nearest border pixel to that border pixel's distance from
// the highlight. If the border pixel is 10 from the highlight and the pixel 4 from the border, t
// is 0.4; at the highlight itself both distances are equal and t is 1.
void TContourGradientFill::fillContourGradient(TFrame& frame, const TGradient& gradient,
                                               const THalftonePattern* halftonePattern,
                                               const TPoint& highlightPosition)
{
    TRectangle area = FArea;
    area.clip(frame.getRectangle());
    if (area.isEmpty())
        return;
    TBorderPixelDetector detector;
    detector.scan(FMap, area, smArea);
    TTargetRow row(frame, FMap, area.width);
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        row.read(area.left, y);
        for (int32_t i = 0; i < row.width(); ++i) {
            if (!row.isSet(i))
                continue;
            const int32_t x = area.left + i;
            const TBorderPixel* nearest = detector.getNearestPixel(x, y);
            // Without any border pixel there is nothing to measure from, and the pixel keeps its
            // colour.
            if (!nearest)
                continue;
            // A highlight on the border pixel itself has no extent to divide by.
            const double extent = nearest->getAbsoluteDistance(highlightPosition.x, highlightPosition.y);
            const double t = extent > 0 ? nearest->distance / extent : 0.0;
            row.pixels()[i] = ColorAt(gradient, t, x, y, halftonePattern);
        }
        row.write();
    }
}
