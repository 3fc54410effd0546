// The operations of TBitmapBrush that rewrite its pixels: scaling, outline,
// inner edges, mirroring, trimming, shrinking and recolouring. Each works on
// every frame and, with alpha, on the alpha plane too. Operations that build
// new frame planes replace the old ones only once the new ones are complete.

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/shared_drawing_state.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"

namespace
{
// Direct access to one frame of a brush: its colour pixels, alpha pixels (or
// none) and the rule for painted pixels.
class TBrushFramePixels
{
public:
    // Borrows the frames from the planes, so it must not be used after those planes are replaced.
    // Frame numbers start at 1, as in the loops below.
    TBrushFramePixels(TFramePlanes& planes, int32_t frameIndex, uint8_t transparentColor)
        : FColorFrame(planes.getFrame(fctIndexedColor, frameIndex)),
          FAlphaFrame(planes.getFrame(fctAlpha, frameIndex)), FTransparentColor(transparentColor)
    {
        FWidth = FColorFrame != nullptr ? FColorFrame->width() : 0;
        FHeight = FColorFrame != nullptr ? FColorFrame->height() : 0;
        // One offset addresses both planes, so an alpha frame of another size cannot be used and
        // the frame is treated as having no alpha.
        if (FAlphaFrame != nullptr && (FAlphaFrame->width() != FWidth || FAlphaFrame->height() != FHeight))
            FAlphaFrame = nullptr;
    }

    bool isValid() const { return FColorFrame != nullptr; }
    bool hasAlpha() const { return FAlphaFrame != nullptr; }
    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < FWidth && y < FHeight; }

    // Outside the frame nothing is painted.
    bool painted(int32_t x, int32_t y) const
    {
        // This check lets callers ask about the neighbours of border pixels without testing the
        // range themselves.
        if (!inside(x, y))
            return false;
        // With alpha, the colour index plays no part: a pixel of the transparent index with alpha
        // 9 counts as painted.
        return FAlphaFrame != nullptr ? *alphaAt(x, y) != 0 : *colorAt(x, y) != FTransparentColor;
    }
    uint8_t* colorAt(int32_t x, int32_t y) const
    {
        // Rows follow each other without gaps: in a frame of width 10, the pixel (3, 2) lies at
        // offset 23. The coordinates are not checked here, so callers must stay inside the frame.
        return FColorFrame->picture().getPointer(int64_t{y} * FWidth + x);
    }
    uint8_t* alphaAt(int32_t x, int32_t y) const
    {
        return FAlphaFrame->picture().getPointer(int64_t{y} * FWidth + x);
    }
    void paint(int32_t x, int32_t y, uint8_t color, uint8_t alpha) const
    {
        *colorAt(x, y) = color;
        if (FAlphaFrame != nullptr)
            *alphaAt(x, y) = alpha;
    }
    // Unpainted: the transparent index, alpha 0 (keeping the colour given).
    void erase(int32_t x, int32_t y, uint8_t colorWithAlpha) const
    {
        if (FAlphaFrame != nullptr) {
            *alphaAt(x, y) = 0;
            *colorAt(x, y) = colorWithAlpha;
        } else {
            *colorAt(x, y) = FTransparentColor;
        }
    }

private:
    TFrame* FColorFrame;
    TFrame* FAlphaFrame;
    uint8_t FTransparentColor;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

// The opacity of new outline and edge pixels.
uint8_t OpacityValue()
{
    const int32_t opacity = SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->getOpacity255(false) : 255;
    // An opacity of 0 or less becomes 255, so the result is at least 1 and new edge pixels count
    // as painted in a frame with alpha.
    return static_cast<uint8_t>(opacity > 0 ? std::min(opacity, 255) : 255);
}

void CopyTables(const TFrame* source, TFrame* target)
{
    if (source != nullptr && target != nullptr)
        target->setPalettes(*source);
}
} // namespace

std::unique_ptr<TFramePlanes> TBitmapBrush::makeRebuiltPlanes(int32_t width, int32_t height) const
{
    // Sizes outside 1 to MaxRunLength give null, as does a failed allocation below. Callers then
    // leave the brush with its old planes.
    if (width < 1 || height < 1 || width > TFrame::MaxRunLength || height > TFrame::MaxRunLength)
        return nullptr;
    auto planes = std::make_unique<TFramePlanes>(false);
    // The new planes take over the plane types and the frame count, so a frame number means the
    // same frame in the old and new planes while pixels are copied across.
    if (!planes->setDimensions(FFramePlanes->enabledPlaneTypes(), width, height, FFramePlanes->frameCount()))
        return nullptr;
    planes->clearFrames(FTransparentColor);
    return planes;
}

bool TBitmapBrush::scale(int32_t width, int32_t height)
{
    if (width == this->width() && height == this->height())
        return true;
    // Remembered here because remaking the shape may set it anew; both paths put the old value
    // back, so scaling does not change the unscaled size.
    const TPoint unscaledSize = FUnscaledSize;
    // Ovals and rectangles are created again at the new size instead of being sampled, which would
    // coarsen their edges.
    if (FBrushtype == BtOval || FBrushtype == BtRectangle) {
        const bool remade = FBrushtype == BtOval ? createCircle(width, height) : createRectangle(width, height);
        FUnscaledSize = unscaledSize;
        return remade;
    }

    std::unique_ptr<TFramePlanes> planes = makeRebuiltPlanes(width, height);
    if (!planes)
        return false;
    const int32_t oldWidth = this->width();
    const int32_t oldHeight = this->height();
    const double rowRatio = static_cast<double>(oldHeight) / height;
    const double columnRatio = static_cast<double>(oldWidth) / width;
    // Two separate row buffers are needed, since the source row is still being read while the
    // target row is written.
    uint8_t* sourceRow = scratchRow(barray);
    uint8_t* targetRow = scratchRow(barray1);
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i) {
        for (TFrameContainerType type : AllFrameContainerTypes) {
            const TFrame* source = FFramePlanes->getFrame(type, i);
            TFrame* target = planes->getFrame(type, i);
            if (source == nullptr || target == nullptr)
                continue;
            // The rebuilt frame keeps the brush's colours.
            CopyTables(source, target);
            for (int32_t y = 0; y < height; ++y) {
                // Takes the nearest row by truncation: from 4 rows to 8 the ratio is 0.5, so row 5
                // comes from row 2. The limit guards against rounding past the last row.
                const int32_t sourceY = std::min(static_cast<int32_t>(y * rowRatio), oldHeight - 1);
                source->getPixels(0, sourceY, sourceRow, oldWidth);
                for (int32_t x = 0; x < width; ++x)
                    targetRow[x] = sourceRow[std::min(static_cast<int32_t>(x * columnRatio), oldWidth - 1)];
                target->setPixels(0, y, targetRow, width);
            }
        }
    }
    // The old planes are read up to this point, so the exchange has to come after the last frame.
    FFramePlanes = std::move(planes);
    FUnscaledSize = unscaledSize;
    return true;
}

bool TBitmapBrush::addOutline(uint8_t color, bool deleteOriginal)
{
    const int32_t w = width();
    const int32_t h = height();
    TBooleanMap outline;
    if (!outline.resize(w + 2, h + 2, false))
        return false;
    // One more pixel on each side gives the outline room around a brush painted up to its edge;
    // the old pixel (0, 0) moves to (1, 1).
    std::unique_ptr<TFramePlanes> planes = makeRebuiltPlanes(w + 2, h + 2);
    if (!planes)
        return false;
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i)
        for (TFrameContainerType type : AllFrameContainerTypes)
            if (const TFrame* source = FFramePlanes->getFrame(type, i))
                source->copyTo(planes->getFrame(type, i), 1, 1);

    const uint8_t opacity = OpacityValue();
    for (int32_t i = 1; i <= planes->frameCount(); ++i) {
        const TBrushFramePixels frame(*planes, i, FTransparentColor);
        if (!frame.isValid())
            continue;
        // The map is shared by all frames, so marks of the previous frame must go before the next
        // one is outlined.
        outline.clear();
        // A transparent pixel next to a painted, unmarked one becomes outline.
        auto grow = [&](int32_t x, int32_t y, int32_t nx, int32_t ny) {
            // Outline pixels count as painted as soon as they are set, so the mark on the
            // neighbour stops them from growing further outline. A single pixel at (1, 1) gets the
            // four pixels beside it, while the corners stay empty because their painted neighbours
            // are marked.
            if (!frame.painted(x, y) && frame.painted(nx, ny) && !outline.getValue(nx, ny)) {
                frame.paint(x, y, color, opacity);
                outline.setValue(x, y);
            }
        };
        // Four passes look at the neighbour below, above, to the right and to the left. Their
        // ranges keep that neighbour inside the frame and skip places whose neighbour cannot be an
        // original pixel.
        for (int32_t y = 0; y <= h; ++y)
            for (int32_t x = 0; x < w + 2; ++x)
                grow(x, y, x, y + 1);
        for (int32_t y = 2; y <= h + 1; ++y)
            for (int32_t x = 0; x < w + 2; ++x)
                grow(x, y, x, y - 1);
        for (int32_t y = 1; y <= h; ++y)
            for (int32_t x = 0; x <= w; ++x)
                grow(x, y, x + 1, y);
        for (int32_t y = 1; y <= h; ++y)
            for (int32_t x = 1; x <= w + 1; ++x)
                grow(x, y, x - 1, y);
        // The original pixels are those without a mark. Column 0, row 0 and the last row lie
        // outside the original area, so they need no erasing.
        if (deleteOriginal) {
            for (int32_t y = 1; y <= h; ++y)
                for (int32_t x = 1; x <= w + 1; ++x)
                    if (!outline.getValue(x, y))
                        frame.erase(x, y, color);
        }
    }
    FFramePlanes = std::move(planes);
    // As a picture, the brush is sampled by a later scale; an oval or rectangle would be created
    // anew and lose its outline.
    FBrushtype = BtPicture;
    return true;
}

void TBitmapBrush::inlineEdges(uint8_t Col, bool eraseOthers)
{
    TBooleanMap edges;
    // The map is needed only for erasing. If it cannot be sized, the method returns before a pixel
    // has changed.
    if (eraseOthers && !edges.resize(width(), height(), false))
        return;
    const uint8_t opacity = OpacityValue();
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i) {
        const TBrushFramePixels frame(*FFramePlanes, i, FTransparentColor);
        if (!frame.isValid())
            continue;
        if (eraseOthers)
            edges.clear();
        const int32_t w = frame.width();
        const int32_t h = frame.height();
        // In place from the top left: the row above and the left neighbour are
        // already rewritten when a pixel is looked at.
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                if (!frame.painted(x, y))
                    continue;
                const bool onBorder = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                // Reading neighbours already rewritten works because a recoloured pixel still
                // counts as painted: with alpha its opacity is at least 1, and without alpha Col
                // has to differ from the transparent index. In a filled 3 by 3 frame only the
                // middle pixel keeps its colour.
                if (onBorder || !frame.painted(x - 1, y) || !frame.painted(x + 1, y) || !frame.painted(x, y - 1) ||
                    !frame.painted(x, y + 1)) {
                    frame.paint(x, y, Col, opacity);
                    if (eraseOthers)
                        edges.setValue(x, y);
                }
            }
        }
        // Erasing waits until the whole frame has been examined, since removing an inner pixel
        // earlier would turn its neighbours into edges. A filled 5 by 5 frame is left with its
        // ring of 16 pixels.
        if (eraseOthers) {
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (!edges.getValue(x, y)) {
                        *frame.colorAt(x, y) = FTransparentColor;
                        if (frame.hasAlpha())
                            *frame.alphaAt(x, y) = 0;
                    }
        }
    }
    FBrushtype = BtPicture;
}

void TBitmapBrush::mirror(uint8_t direction)
{
    // Directions other than 0 and 1 leave the frames as they are.
    if (direction == 0)
        FFramePlanes->flipFrames(fmVertical);
    else if (direction == 1)
        FFramePlanes->flipFrames(fmHorizontal);
}

void TBitmapBrush::trim()
{
    const int32_t w = width();
    const int32_t h = height();
    // The limits start crossed over, so the first painted pixel replaces them. They are gathered
    // over all frames, which gives the animation one common box and keeps its frames in line with
    // each other.
    int32_t left = w - 1;
    int32_t top = h - 1;
    int32_t right = 0;
    int32_t bottom = 0;
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i) {
        const TBrushFramePixels frame(*FFramePlanes, i, FTransparentColor);
        for (int32_t y = 0; y < frame.height(); ++y)
            for (int32_t x = 0; x < frame.width(); ++x)
                if (frame.painted(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
    }
    // With painted columns 2 to 5 the width is 4. If nothing is painted, the crossed limits
    // remain: for a width of 10 they are 9 and 0, which gives 10 again, so an empty brush keeps
    // its size and returns below.
    const int32_t newWidth = std::abs(right - left) + 1;
    const int32_t newHeight = std::abs(bottom - top) + 1;
    if (newWidth == w && newHeight == h)
        return;
    std::unique_ptr<TFramePlanes> planes = makeRebuiltPlanes(newWidth, newHeight);
    if (!planes)
        return;
    const TRectangle box = TRectangle::fromValues(std::min(left, right), std::min(top, bottom), newWidth, newHeight);
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i)
        for (TFrameContainerType type : AllFrameContainerTypes)
            if (const TFrame* source = FFramePlanes->getFrame(type, i))
                source->copyTo(planes->getFrame(type, i), box, 0, 0);
    FFramePlanes = std::move(planes);
}

bool TBitmapBrush::shrink()
{
    const int32_t w = width();
    const int32_t h = height();
    // Removing a pixel on each side would leave no frame, so a brush this small is kept and
    // reported as success.
    if (w < 3 || h < 3)
        return true;
    TBooleanMap painted;
    if (!painted.resize(w, h, false))
        return false;
    std::unique_ptr<TFramePlanes> planes = makeRebuiltPlanes(w - 2, h - 2);
    if (!planes)
        return false;
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i) {
        const TBrushFramePixels source(*FFramePlanes, i, FTransparentColor);
        const TBrushFramePixels target(*planes, i, FTransparentColor);
        if (!source.isValid() || !target.isValid())
            continue;
        // The rebuilt frames receive only single pixels below, so their tables have to be copied
        // separately.
        for (TFrameContainerType type : AllFrameContainerTypes)
            CopyTables(FFramePlanes->getFrame(type, i), planes->getFrame(type, i));
        painted.clear();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (source.painted(x, y))
                    painted.setValue(x, y);
        // A pixel survives only if it and its four direct neighbours are painted, so a filled 5 by
        // 5 brush becomes a filled 3 by 3 one. Border pixels are not visited, as they lack an
        // outer neighbour; the rest move by one to fit the smaller frame.
        for (int32_t y = 1; y <= h - 2; ++y)
            for (int32_t x = 1; x <= w - 2; ++x)
                if (painted.getValue(x, y) && painted.getValue(x - 1, y) && painted.getValue(x + 1, y) &&
                    painted.getValue(x, y - 1) && painted.getValue(x, y + 1))
                    target.paint(x - 1, y - 1, *source.colorAt(x, y), source.hasAlpha() ? *source.alphaAt(x, y) : 0);
    }
    FFramePlanes = std::move(planes);
    // The shape no longer comes from its type, so a later scale must sample these pixels instead
    // of creating the shape again. Other types are kept.
    if (FBrushtype == BtRectangle || FBrushtype == BtOval)
        FBrushtype = BtPicture;
    return true;
}

void TBitmapBrush::isSingleColored()
{
    // The answer is given through the brush type, not returned; a brush with several frames keeps
    // its type.
    if (getFrameCount() != 1)
        return;
    const TFrame* frame = getCurrentFrame(fctIndexedColor);
    if (frame == nullptr)
        return;
    std::array<bool, 256> used{};
    int32_t distinct = 0;
    const uint8_t* pixels = frame->picture().getPointer(0);
    const int64_t count = int64_t{frame->width()} * frame->height();
    // Counting stops at the third distinct index, which already rules out a single colour. Two are
    // allowed, so that one colour on a background qualifies; the transparent index is counted like
    // any other.
    for (int64_t p = 0; p < count && distinct <= 2; ++p)
        if (!used[pixels[p]]) {
            used[pixels[p]] = true;
            ++distinct;
        }
    if (distinct <= 2 && FBrushtype == BtPicture)
        FBrushtype = BtText;
}

void TBitmapBrush::turnSingleColored()
{
    if (FBrushtype != BtText && FBrushtype != BtPicture)
        return;
    FBrushtype = BtText;
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i) {
        // A missing colour frame has width and height 0, so the loops below do nothing for it.
        // Alpha values are not touched, which keeps soft edges.
        const TBrushFramePixels frame(*FFramePlanes, i, FTransparentColor);
        for (int32_t y = 0; y < frame.height(); ++y)
            for (int32_t x = 0; x < frame.width(); ++x)
                if (frame.painted(x, y))
                    *frame.colorAt(x, y) = FColor;
    }
}

void TBitmapBrush::remapColors(const TRGBTable8& newRgbTable)
{
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i)
        if (TFrame* frame = FFramePlanes->getFrame(fctIndexedColor, i)) {
            // The palette has to be set before remapColors, which is given no table and so depends
            // on what the frame holds.
            frame->setPalette(newRgbTable, fpsBackupCurrent);
            frame->remapColors(FTransparentColor);
        }
}

void TBitmapBrush::remapColors(const TIntArray8& remapTable, const TRGBTable8& newRgbTable)
{
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i)
        if (TFrame* frame = FFramePlanes->getFrame(fctIndexedColor, i)) {
            frame->setPalette(newRgbTable, fpsBackupCurrent);
            frame->applyMapping(remapTable);
        }
    // The transparent index follows the mapping once the frames are done; otherwise background
    // pixels moved to a new index would count as painted in a brush without alpha. An entry of -1
    // leaves the index unchanged.
    if (remapTable[FTransparentColor] != -1)
        FTransparentColor = static_cast<uint8_t>(remapTable[FTransparentColor] & 0xFF);
}

void TBitmapBrush::remapColors(const TGradient& gradient, const TRGBTable8& newRgbTable)
{
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i) {
        TFrame* frame = FFramePlanes->getFrame(fctIndexedColor, i);
        if (frame == nullptr)
            continue;
        // The map is built anew for each frame, since frames may have different palettes, and
        // before setPalette replaces the colours it is matched against. Colours without a matching
        // slot go to index 0.
        std::array<uint8_t, 256> map{};
        for (int32_t c = 0; c < 256; ++c) {
            const TGradientSlot* slot = gradient.findBestMatchingEntry(frame->getRgbTableEntry(c));
            map[static_cast<size_t>(c)] = slot != nullptr ? static_cast<uint8_t>(slot->paletteIndex & 0xFF) : 0;
        }
        frame->setPalette(newRgbTable, fpsOverrideBackup);
        uint8_t* pixels = frame->picture().getPointer(0);
        const int64_t count = int64_t{frame->width()} * frame->height();
        // Pixels of the transparent index skip the map, so the background keeps its index whatever
        // the gradient holds.
        for (int64_t p = 0; p < count; ++p)
            if (pixels[p] != FTransparentColor)
                pixels[p] = map[pixels[p]];
    }
}

bool TBitmapBrush::swapColors(uint8_t Col1, uint8_t Col2)
{
    bool changed = false;
    // The call stands to the left of the || so that it runs for each frame, even after an earlier
    // one has reported a change.
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i)
        if (TFrame* frame = FFramePlanes->getFrame(fctIndexedColor, i))
            changed = frame->swapColors(Col1, Col2) || changed;
    return changed;
}
