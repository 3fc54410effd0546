/*
 * Builds, copies, animates and recolours the paint brush, whose pixels live in one set of frame
 * planes numbered from 1. The makers for rectangles, ovals, text and picked areas share a route:
 * resize lays out blank frames and resets the type to picture, and the maker then sets its own
 * type, colours and pixels, so those steps have to follow resize. FTransparentColor ties the parts
 * together, since blank frames are filled with it, masks without an alpha plane are read by it,
 * and switching alpha off replaces it. Playback only moves FCurrentFrameIndex, which the
 * current-frame lookups and the search for an unused index then follow.
 */
#include "model/paint/bitmap_brush.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/message_dialog_types.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/image/bitmap.h"
#include "model/paint/bitmap_font.h"
#include "model/color/color_table.h"
#include "model/image/frame_planes_compositing.h"
#include "model/image/oval_calculator.h"
#include "model/paint/global_palette.h"

TBitmapBrush* CurrentBitmapBrush = nullptr;

namespace
{
// The drawing colours of the plane being edited; 0 and 0 without the shared state.
uint8_t ForegroundDrawingIndex()
{
    return SharedGlobalUIValues != nullptr ? static_cast<uint8_t>(SharedGlobalUIValues->foregroundDrawingColor() & 0xFF)
                                           : 0;
}

uint8_t BackgroundDrawingIndex()
{
    return SharedGlobalUIValues != nullptr ? static_cast<uint8_t>(SharedGlobalUIValues->backgroundDrawingColor() & 0xFF)
                                           : 0;
}

// Wraps a frame number into 1..count: 0 is the last frame, count + 1 the first.
int32_t WrapFrameIndex(int64_t index, int32_t count)
{
    if (index > count)
        return static_cast<int32_t>((index - 1) % count + 1);
    if (index <= 0)
        return static_cast<int32_t>(count - (-index) % count);
    return static_cast<int32_t>(index);
}

// One step backward from c, wrapping below frame 1.
int64_t BackwardStep(int64_t c, int64_t step, int32_t count)
{
    // From frame 2 of 5 with step 3 this is -1, which becomes 5 - 1 = 4.
    int64_t a = c - step;
    if (a <= 0)
        a = count - (-a) % count;
    return a;
}

// One step forward from c, wrapping above the last frame.
int64_t ForwardStep(int64_t c, int64_t step, int32_t count)
{
    int64_t a = c + step;
    // An exact multiple of count leaves 0 here: frame 4 of 4 with step 4 gives 8 % 4 = 0. That is
    // still right, because playAnimBrush passes the result through WrapFrameIndex, which turns 0
    // into the last frame.
    if (a > count)
        a %= count;
    return a;
}

// Replaces every byte of every colour frame through a map.
void MapColorPixels(TFramePlanes& planes, const std::array<uint8_t, 256>& map)
{
    for (int32_t i = 1; i <= planes.frameCount(); ++i) {
        TFrame* frame = planes.getFrame(fctIndexedColor, i);
        if (frame == nullptr)
            continue;
        // Walks the whole picture as one run of width * height bytes starting at row 0. Each byte
        // is looked up exactly once, so a map may send 3 to 5 and 5 to 3 without the two changes
        // running into each other.
        uint8_t* pixels = frame->picture().getPointer(0);
        const int64_t count = int64_t{frame->width()} * frame->height();
        for (int64_t p = 0; p < count; ++p)
            pixels[p] = map[pixels[p]];
    }
}
} // namespace

void InitializeBitmapBrush()
{
    // A repeated call keeps the existing brush and its picture.
    if (CurrentBitmapBrush == nullptr)
        CurrentBitmapBrush = new TBitmapBrush();
}

void TearDownBitmapBrush()
{
    delete CurrentBitmapBrush;
    // Back to null so that InitializeBitmapBrush can make a new brush, and a second tear-down
    // deletes null, which does nothing.
    CurrentBitmapBrush = nullptr;
}

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------

TBitmapBrush::TBitmapBrush()
    : FFramePlanes(std::make_unique<TFramePlanes>(false))
{
    // resize works through FFramePlanes, which is why the planes are made in the initialiser list
    // and the size is set only here.
    resize(10, 10, 1, TPlaneTypeSet{fctIndexedColor});
    FBrushtype = BtPicture;
    FCurrentFrameIndex = 1;
    FTileNumber = 0;
}

TBitmapBrush::~TBitmapBrush() = default;

uint8_t* TBitmapBrush::scratchRow(std::vector<uint8_t>& row)
{
    // Grows the row on first use only, so later calls return the same buffer with the previous
    // contents still in it. Callers have to write each byte they are going to read.
    if (row.size() < size_t{ScratchRowBytes})
        row.resize(ScratchRowBytes);
    return row.data();
}

// The playback step and direction, the project and the unscaled size are not taken over; this
// brush keeps its own.
void TBitmapBrush::assignSettings(const TBitmapBrush& other)
{
    FTransparentColor = other.FTransparentColor;
    FColor = other.FColor;
    FBrushtype = other.FBrushtype;
    FCurrentFrameIndex = other.FCurrentFrameIndex;
    FAnimPlayMode = other.FAnimPlayMode;
    FAlphaBitDepth = other.FAlphaBitDepth;
    FTileNumber = other.FTileNumber;
    handle = other.handle;
}

bool TBitmapBrush::assign(const TBitmapBrush& other)
{
    // The settings come across before the frames are copied, so after a false result this brush
    // has the other's settings together with its own old frames.
    assignSettings(other);
    if (&other == this)
        return true;
    std::unique_ptr<TFramePlanes> copy = other.FFramePlanes->clone();
    if (!copy)
        return false;
    // This replaces the planes object itself, so a reference obtained earlier from framePlanes()
    // ends here. applyFrames and takePicture keep the object and change what it holds.
    FFramePlanes = std::move(copy);
    return true;
}

std::unique_ptr<TBitmapBrush> TBitmapBrush::clone() const
{
    auto brush = std::make_unique<TBitmapBrush>();
    if (!brush->assign(*this))
        return nullptr;
    return brush;
}

void TBitmapBrush::applyFrames(const TFramePlanes& frames)
{
    FFramePlanes->assign(frames);
}

void TBitmapBrush::takePicture(TBitmapBrush& other)
{
    // The planes stay the same object: providers and previews point to them.
    FFramePlanes->takeContent(*other.FFramePlanes);
    // The rest is exchanged rather than copied, so the other brush ends up with this one's old
    // values. The brush colour, playback settings and handle stay where they are.
    std::swap(FUnscaledSize, other.FUnscaledSize);
    std::swap(FBrushtype, other.FBrushtype);
    std::swap(FCurrentFrameIndex, other.FCurrentFrameIndex);
    std::swap(FTransparentColor, other.FTransparentColor);
}

void TBitmapBrush::clearFrames()
{
    FFramePlanes->clearFrames(FTransparentColor);
}

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

TFrame* TBitmapBrush::getFrame(TFrameContainerType planeType, int32_t index) const
{
    const int32_t count = getFrameCount();
    // The count is tested first because WrapFrameIndex cannot work with zero frames.
    if (count < 1 || !FFramePlanes->contains(planeType))
        return nullptr;
    return FFramePlanes->getFrame(planeType, WrapFrameIndex(index, count));
}

TFrame* TBitmapBrush::getCurrentFrame(TFrameContainerType planeType) const
{
    return getFrame(planeType, FCurrentFrameIndex);
}

void TBitmapBrush::setCurrentFrameIndex(int32_t NumFrame)
{
    if (NumFrame == FCurrentFrameIndex)
        return;
    const int32_t count = getFrameCount();
    // Out-of-range numbers wrap instead of failing; with no frames the index rests at 1, so it is
    // never below 1.
    FCurrentFrameIndex = count < 1 ? 1 : WrapFrameIndex(NumFrame, count);
}

void TBitmapBrush::playAnimBrush()
{
    playAnimBrush(FAnimPlayStep, false);
}

void TBitmapBrush::playAnimBrush(int32_t step, bool resetFirst)
{
    const int32_t count = getFrameCount();
    // A single frame has nothing to play, and this return also comes before the reset, so
    // resetFirst has no effect on such a brush.
    if (count < 2)
        return;
    if (resetFirst) {
        FCurrentFrameIndex = 1;
        FAnimPlayDir = 0;
    }
    // 64-bit: a large step must not overflow.
    const int64_t c = FCurrentFrameIndex;
    int64_t a = c;
    switch (FAnimPlayMode) {
    case abpForward:
        a = ForwardStep(c, step, count);
        break;
    case abpBackward:
        a = BackwardStep(c, step, count);
        break;
    // Direction 0 runs forward and 1 backward. A step that would pass an end is taken the other
    // way from the same frame, so the end frames are not shown twice: 4 frames with step 1 play 1,
    // 2, 3, 4, 3, 2, 1, 2.
    case abpPingPong:
        if (FAnimPlayDir == 0) {
            a = c + step;
            if (a > count) {
                a = BackwardStep(c, step, count);
                FAnimPlayDir = 1;
            }
        } else {
            a = c - step;
            if (a <= 0) {
                a = ForwardStep(c, step, count);
                FAnimPlayDir = 0;
            }
        }
        break;
    case abpRandom:
        // bounded(count) gives 0 to count - 1, hence the + 1. The same frame can come up twice in
        // a row.
        a = static_cast<int64_t>(QRandomGenerator::global()->bounded(count)) + 1;
        break;
    case abpNone:
        return;
    }
    // The last wrap catches what the step helpers leave outside 1..count, such as the 0 from
    // ForwardStep or the result of a negative step.
    setCurrentFrameIndex(WrapFrameIndex(a, count));
}

void TBitmapBrush::getFrameTransparency(TBooleanMap& mask, int32_t index) const
{
    if (!mask.resize(width(), height(), false))
        return;
    // With an alpha plane, alpha 0 alone decides what is unpainted and the transparent index is
    // ignored; without one, the transparent index decides.
    if (isAlphaEnabled()) {
        if (const TFrame* alpha = getFrame(fctAlpha, index))
            alpha->fillMask(0, mask);
    } else if (const TFrame* colors = getFrame(fctIndexedColor, index)) {
        colors->fillMask(FTransparentColor, mask);
    }
}

bool TBitmapBrush::resize(int32_t width, int32_t height, int32_t NumFrames, TPlaneTypeSet enabledPlaneTypes)
{
    // Copied by value before setDimensions touches the frames, since the table belongs to the
    // planes being rebuilt. A brush without frames or a root table takes the active colour table,
    // and failing that the palette stays all zero.
    TRGBTable8 palette{};
    if (getFrameCount() > 0 && FFramePlanes->getRootRGBTablePtr() != nullptr)
        palette = *FFramePlanes->getRootRGBTablePtr();
    else if (TColorTable* active = GetActiveColorTable())
        palette = active->rgbTable();

    FBrushtype = BtPicture;
    enabledPlaneTypes.include(fctIndexedColor);
    // A request for 0 frames gives 1, and one for 20000 gives 9999.
    const int32_t frameCount = std::clamp(NumFrames, 1, MaxFrameCount);
    // Sizes no frame can take count as a failed allocation rather than an error.
    const bool sizeAllowed = width > 0 && height > 0 && width <= TFrame::MaxRunLength &&
                             height <= TFrame::MaxRunLength;
    // The size test comes first, so setDimensions is not called with a size that was refused.
    const bool sized = sizeAllowed && FFramePlanes->setDimensions(enabledPlaneTypes, width, height, frameCount);
    if (!sized)
        FFramePlanes->setDimensions(enabledPlaneTypes, 16, 16, 1);

    // Runs over the frames that really exist, so the 16 x 16 fallback is also given its palette
    // and blank pixels.
    for (int32_t i = 1; i <= FFramePlanes->frameCount(); ++i) {
        if (TFrame* colors = FFramePlanes->getFrame(fctIndexedColor, i)) {
            colors->setPalette(palette, fpsOverrideBackup);
            colors->fill(FTransparentColor);
        }
        if (TFrame* alpha = FFramePlanes->getFrame(fctAlpha, i)) {
            alpha->setGrayPalette(8);
            alpha->fill(0);
        }
    }
    FCurrentFrameIndex = 1;
    FUnscaledSize = TPoint{width, height};
    return sized;
}

int32_t TBitmapBrush::projectAlphaBits() const
{
    // A project set on the brush goes before the current one. Without a project or the query
    // service the depth is 8 bits.
    const TProject* project = FProject != nullptr ? FProject : CurrentProject;
    const ICurrentProjectQueries* queries = CurrentProjectQueries();
    if (project == nullptr || queries == nullptr)
        return 8;
    return queries->alphaBitDepth(*project);
}

bool TBitmapBrush::enableAlpha(bool enable, int32_t alphaBitDepth)
{
    // An existing alpha plane is left as it is, even when another bit depth is asked for. When
    // switching off, alphaBitDepth plays no part.
    if (isAlphaEnabled() == enable)
        return true;
    if (enable) {
        TFramePlanesCompositing compositing(*FFramePlanes);
        if (!compositing.addAlphaLayerSmart(static_cast<uint8_t>(alphaBitDepth), FTransparentColor)) {
            // Takes away whatever was added, so that isAlphaEnabled() agrees with the false
            // result.
            FFramePlanes->removePlane(fctAlpha);
            return false;
        }
        return true;
    }
    // Taken as a byte: no zero alpha (-1) gives 255.
    FTransparentColor = static_cast<uint8_t>(TFramePlanesCompositing(*FFramePlanes).findTransparentColorByZeroAlpha() & 0xFF);
    // Removed only after the search above, which has to read the alpha values to find the matching
    // transparent index.
    FFramePlanes->removePlane(fctAlpha);
    return true;
}

// ---------------------------------------------------------------------------
// Making a brush
// ---------------------------------------------------------------------------

bool TBitmapBrush::createRectangle(int32_t SizeX, int32_t SizeY)
{
    SizeX = std::max(SizeX, 1);
    SizeY = std::max(SizeY, 1);
    // Comes before resize because switching alpha off may change FTransparentColor, the index
    // resize fills the frames with.
    disableAlpha();
    if (!resize(SizeX, SizeY, 1, TPlaneTypeSet{fctIndexedColor}))
        return false;
    // Set before setColors, which treats single-coloured types differently from the picture type
    // resize left behind. setColors also makes sure FColor differs from the transparent index, so
    // the fill below counts as painted.
    FBrushtype = BtRectangle;
    setColors(ForegroundDrawingIndex(), BackgroundDrawingIndex());
    if (TFrame* frame = getFrame(fctIndexedColor, 1))
        frame->fill(FColor);
    return true;
}

bool TBitmapBrush::createCircle(int32_t SizeX, int32_t SizeY)
{
    SizeX = std::max(SizeX, 1);
    SizeY = std::max(SizeY, 1);
    // An oval one pixel wide or high is simply a filled bar, so it is made as a rectangle and then
    // relabelled.
    if (SizeX < 2 || SizeY < 2) {
        const bool created = createRectangle(SizeX, SizeY);
        FBrushtype = BtOval;
        return created;
    }
    disableAlpha();
    const uint8_t foreground = ForegroundDrawingIndex();
    const uint8_t background = BackgroundDrawingIndex();
    // Shape and background need different indexes, or setColors could not tell them apart. With
    // both drawing colours 7 the background is filled with 8, and setColors(7, 7) later turns it
    // into 248; 255 + 1 wraps to 0.
    const uint8_t fill = background == foreground ? static_cast<uint8_t>(background + 1) : background;

    const TScanlineAreaArray rows = OvalScanlines(SizeX, SizeY);
    if (!resize(SizeX, SizeY, 1, TPlaneTypeSet{fctIndexedColor}))
        return false;
    TFrame* frame = getFrame(fctIndexedColor, 1);
    frame->fill(fill);
    const int32_t rowCount = std::min<int32_t>(SizeY, static_cast<int32_t>(rows.size()));
    for (int32_t y = 0; y < rowCount; ++y) {
        // Clips the run to the frame: offset -1 and width 12 in a brush 10 wide paint x = 0 to 9.
        const int64_t left = std::max<int64_t>(rows[y].offset, 0);
        const int64_t right = std::min<int64_t>(int64_t{rows[y].offset} + rows[y].width, SizeX);
        for (int64_t x = left; x < right; ++x)
            frame->setPixel(static_cast<int32_t>(x), y, foreground);
    }
    // Has to name the index just used as background before setColors runs, because setColors maps
    // the old transparent index to the new one and everything else to the brush colour.
    FTransparentColor = fill;
    FBrushtype = BtOval;
    setColors(foreground, background);
    return true;
}

// Draws the lines into a temporary 8-bit bitmap, then turns zero pixels into the transparent index
// and the others into the foreground index. Failures up to the bitmap allocation return before the
// brush is touched.
int32_t TBitmapBrush::createText(const TTextMemo& Memo)
{
    if (Memo.font == nullptr)
        return trNoText;
    const ISystemFontText& font = *Memo.font;
    // One sample string sets the height for all lines, so they are evenly spaced whatever letters
    // they hold: at height 12, the third line starts at y = 24.
    const int32_t lineHeight = font.textHeight(QStringLiteral("-qrtoT"));
    int32_t textWidth = 0;
    for (const QString& line : Memo.lines)
        textWidth = std::max(textWidth, font.textWidth(line));
    // Covers an empty memo as well as one with only empty lines.
    if (textWidth <= 0)
        return trNoText;
    if (textWidth > MaxTextWidth)
        return trTooWide;

    // Rounded up to an even width, so 41 becomes 42. The widest text allowed, 32000, still fits a
    // scratch row of 33024 bytes.
    const int32_t bitmapWidth = textWidth + (textWidth & 1);
    const int64_t bitmapHeight = int64_t{Memo.lines.size()} * std::max(lineHeight, 0);
    if (bitmapWidth == 0 || bitmapHeight == 0)
        return trNotEnoughMemory;
    // Tested in 64 bits, before the height is narrowed for setSize.
    if (bitmapHeight > TFrame::MaxRunLength)
        return trNotEnoughMemory;
    TBitmap bitmap;
    if (!bitmap.setPixelFormat(pf8bit) || !bitmap.setSize(bitmapWidth, static_cast<int32_t>(bitmapHeight)))
        return trNotEnoughMemory;
    // drawText expects a bitmap of zeros, and the conversion below takes any other value as part
    // of a letter.
    for (int32_t y = 0; y < bitmap.height(); ++y)
        std::fill_n(bitmap.scanLine(y), bitmap.scanLineSize(), uint8_t{0});
    for (qsizetype i = 0; i < Memo.lines.size(); ++i) {
        const QString& line = Memo.lines[i];
        const int32_t lineWidth = font.textWidth(line);
        int32_t x = 0;
        if (Memo.alignment == taRightJustify)
            x = bitmapWidth - lineWidth;
        else if (Memo.alignment == taCenter)
            x = (bitmapWidth - lineWidth) / 2;
        font.drawText(bitmap, x, static_cast<int32_t>(i * lineHeight), line);
    }

    if (!resize(bitmap.width(), bitmap.height(), 1, TPlaneTypeSet{fctIndexedColor}))
        return trNotEnoughMemory;
    disableAlpha();
    const uint8_t foreground = ForegroundDrawingIndex();
    // The bitwise complement can never equal the foreground: 0 gives 255 and 7 gives 248. It is
    // set after disableAlpha, which could otherwise overwrite it.
    FTransparentColor = static_cast<uint8_t>(~foreground);
    TFrame* frame = getFrame(fctIndexedColor, 1);
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        const uint8_t* source = bitmap.scanLine(y);
        uint8_t* target = scratchRow(barray);
        for (int32_t x = 0; x < bitmap.width(); ++x)
            target[x] = source[x] != 0 ? foreground : FTransparentColor;
        frame->setPixels(0, y, target, bitmap.width());
    }
    FBrushtype = BtText;
    // Cuts away the empty margins around the letters. It goes by the painted pixels, so the
    // transparent index and the pixels must be in place first.
    trim();
    return trCreated;
}

// The renderer delivers finished frames, which are put into the brush instead of being copied
// pixel by pixel. The font comes from the parameter, and Memo.font is not used. A rendering error
// or empty text returns before the brush changes.
QString TBitmapBrush::createText(const TTextMemo& Memo, const TBitmapFont& font)
{
    std::unique_ptr<TFrame> colorFrame;
    std::unique_ptr<TFrame> alphaFrame;
    const QString error =
        TBitmapFontRenderer::createTextFrames(font, colorFrame, alphaFrame, Memo.lines, Memo.alignment);
    if (!error.isEmpty())
        return error;
    // Lines that are all empty give no pixels to make a brush of.
    if (colorFrame->width() <= 0 || colorFrame->height() <= 0)
        return GetText(QStringLiteral("STRING_CONST.022F"));
    // The brush takes the size of the rendered frames first, and an alpha plane exists only if the
    // renderer made alpha, which the getPlane(fctAlpha) call below relies on.
    if (!resize(colorFrame->width(), colorFrame->height(), 1, TPlaneTypeSet{fctIndexedColor}) ||
        !enableAlpha(alphaFrame != nullptr, projectAlphaBits()))
        return GetText(QStringLiteral("STRING_CONST.022E"));
    // Follows enableAlpha, because switching alpha off can set the transparent index as well.
    FTransparentColor = static_cast<uint8_t>(font.transparentColor() & 0xFF);
    // release() gives up ownership here, so the frame is now the plane's to keep.
    FFramePlanes->getPlane(fctIndexedColor)->setFrame(1, colorFrame.release(), false);
    if (alphaFrame)
        FFramePlanes->getPlane(fctAlpha)->setFrame(1, alphaFrame.release(), false);
    FBrushtype = BtPicture;
    return QString();
}

// Copies the area into a new one-frame picture brush, with alpha only when an alpha frame is
// given. A false result comes after resize, so the previous picture is already gone by then.
bool TBitmapBrush::pickFromFrames(const TFrame& colorFrame, const TFrame* alphaFrame, const TRectangle& area,
                                  int32_t transparentColor)
{
    if (!resize(area.width, area.height, 1, TPlaneTypeSet{fctIndexedColor}))
        return false;
    if (!enableAlpha(alphaFrame != nullptr, projectAlphaBits()))
        return false;
    colorFrame.copyTo(getFrame(fctIndexedColor, 1), area, 0, 0);
    if (alphaFrame != nullptr)
        alphaFrame->copyTo(getFrame(fctAlpha, 1), area, 0, 0);
    // findUnusedColor reads the current frame, so it has to run after the copy; resize has made
    // frame 1 current. Other values are cut to their low byte.
    FTransparentColor = transparentColor == -1 ? findUnusedColor() : static_cast<uint8_t>(transparentColor & 0xFF);
    FBrushtype = BtPicture;
    return true;
}

bool TBitmapBrush::checkBrushSize(int32_t SizeX, int32_t SizeY)
{
    if (SizeX >= 1 && SizeX <= MaxBrushSize && SizeY >= 1 && SizeY <= MaxBrushSize)
        return true;
    // Without an event queue no message appears, but the result is still false.
    if (TAppEventQueue* bus = AppEventQueue())
        bus->process(std::make_unique<TMessagePopupEvent>(GetText(QStringLiteral("STRING_CONST.0214")), mtError,
                                                          TMsgDlgButtons{mbOK}));
    return false;
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

void TBitmapBrush::setColors(uint8_t color, uint8_t transparentColor)
{
    if (color == FColor && transparentColor == FTransparentColor && FColor != FTransparentColor)
        return;
    const uint8_t oldTransparent = FTransparentColor;
    uint8_t newTransparent = FTransparentColor;
    if (FBrushtype != BtPicture) {
        // For single-coloured types the transparent index stays as it was unless it would clash
        // with the colour. If both are 5, it becomes 250: old transparent pixels go from 5 to 250
        // and all others become 5.
        if (color == transparentColor || color == FTransparentColor)
            newTransparent = static_cast<uint8_t>(~color);
        std::array<uint8_t, 256> map{};
        map.fill(color);
        map[oldTransparent] = newTransparent;
        MapColorPixels(*FFramePlanes, map);
    } else if (!isAlphaEnabled()) {
        // A picture keeps its colours; only pixels at the old transparent index move to the new
        // one. If colour and transparent index are asked to be equal, an index the current frame
        // does not use is taken instead.
        newTransparent = transparentColor == color ? findUnusedColor() : transparentColor;
        std::array<uint8_t, 256> map{};
        for (int32_t i = 0; i < 256; ++i)
            map[i] = static_cast<uint8_t>(i);
        map[oldTransparent] = newTransparent;
        MapColorPixels(*FFramePlanes, map);
    } else {
        // With alpha, the alpha plane decides what is painted, so no pixel has to move.
        newTransparent = transparentColor;
    }
    FColor = color;
    FTransparentColor = newTransparent;
}

// Marks the indexes found in the current frame and searches down from 255, so a frame using 255,
// 254 and 3 gives 253. Other frames of an animated brush are not looked at.
uint8_t TBitmapBrush::findUnusedColor() const
{
    const TFrame* frame = getCurrentFrame(fctIndexedColor);
    if (frame == nullptr)
        return 255;
    std::array<bool, 256> used{};
    const uint8_t* pixels = frame->picture().getPointer(0);
    const int64_t count = int64_t{frame->width()} * frame->height();
    for (int64_t p = 0; p < count; ++p)
        used[pixels[p]] = true;
    for (int32_t i = 255; i >= 0; --i)
        if (!used[static_cast<size_t>(i)])
            return static_cast<uint8_t>(i);
    return 0;
}

// ---------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------

TFloatPoint TBitmapBrush::getHandlePosition(const TPoint& brushTopLeft) const
{
    const double x = brushTopLeft.x;
    const double y = brushTopLeft.y;
    const double w = width();
    const double h = height();
    switch (handle.handleType) {
    case bhtTopLeft:
        return TFloatPoint::from(x, y);
    case bhtCenter:
        // The centre may fall between pixels, while the right and bottom handles name the last
        // pixel, hence the - 1. For a brush 5 wide at x = 10 the centre is 12.5 and the right side
        // 14.
        return TFloatPoint::from(x + w / 2, y + h / 2);
    case bhtBottomRight:
        return TFloatPoint::from(x + w - 1, y + h - 1);
    case bhtCustom:
        return TFloatPoint::from(x + handle.customCenterOffset.x, y + handle.customCenterOffset.y);
    case bhtTopRight:
        return TFloatPoint::from(x + w - 1, y);
    case bhtBottomLeft:
        return TFloatPoint::from(x, y + h - 1);
    }
    // Reached only by a handle type outside the cases above, which then counts as top left.
    return TFloatPoint::from(x, y);
}

TPoint TBitmapBrush::getOrigin(const TFloatPoint& projectPos, bool roundUp) const
{
    return handle.getObjectOrigin(projectPos, width(), height(), roundUp);
}

TRectangle TBitmapBrush::getArea(const TPoint& brushTopLeft) const
{
    return TRectangle::fromValues(brushTopLeft.x, brushTopLeft.y, width(), height());
}

TRectangle TBitmapBrush::getArea(const TFloatPoint& handlePosInProject) const
{
    // Always asks for rounding up; a caller that needs the other rounding has to call getOrigin
    // itself and pass the corner to the other overload.
    return getArea(getOrigin(handlePosInProject, true));
}
