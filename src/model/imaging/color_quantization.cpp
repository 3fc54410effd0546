/*
 * Turns true-colour bitmaps into indexed frames and builds reduced palettes for frames and colour
 * sets. Where the palette is free, the distinct colours are collected first and used as they are
 * if they fit; otherwise a quantizer counts the pixels, selects colours and maps the rows in a
 * second pass. The quantizer calls must keep that order, and its components come back in the
 * channel order in which they were fed. Other routines map pixels onto a palette that is already
 * given, with or without dithering. Much of the work goes row by row through small buffers, with
 * progress reported after each row.
 */
#include "model/imaging/color_quantization.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/progress.h"
#include "core/text_table.h"
#include "model/image/base_bitmap.h"
#include "model/image/bitmap.h"
#include "model/color/color_processing.h"
#include "model/imaging/color_quantizer.h"
#include "model/color/color_table.h"
#include "model/color/nearest_color_memo.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "core/ui_services.h"
#include "core/work_progress.h"

namespace {


// The module's one progress job, drawn on first use.
int32_t ProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

void Report(int32_t percent) { ReportProgress(ProgressId(), percent); }

int32_t RowPercent(int32_t row, int32_t height)
{
    // The product is formed in 64 bits so that tall images cannot overflow it. Row 50 of 200 gives
    // 25, and a height of zero counts as finished instead of dividing by zero.
    return height > 0 ? static_cast<int32_t>(int64_t{row} * 100 / height) : 100;
}

// Ends the progress report on every exit, errors included.
struct TProgressEnd
{
    ~TProgressEnd() { Report(-1); }
};

uint32_t Packed(const TRGBTableEntry& entry)
{
    // Only red, green and blue go into the key, so entries that differ in their fourth field alone
    // compare as equal.
    return TColorProcessing::RGBToColorRGB(entry.red, entry.green, entry.blue);
}

bool IsTrueColorFormat(const TBitmap& bitmap)
{
    return bitmap.pixelFormat() == pf24bit || bitmap.pixelFormat() == pf32bit;
}

// Indexes outside 0..255 name no colour.
int32_t NormalizedIndex(int32_t index) { return index >= 0 && index <= 255 ? index : -1; }

TColorTable TableOf(const TFrame& frame)
{
    TColorTable table;
    table.setPalette(*frame.getRgbTablePtr());
    return table;
}

// Reads count pixels of a pf24bit or pf32bit row as blue, green, red.
void ReadBitmapRowBGR(const TBitmap& bitmap, int32_t y, int32_t count, uint8_t* triples)
{
    const uint8_t* row = bitmap.scanLine(y);
    if (bitmap.pixelFormat() == pf24bit) {
        std::copy(row, row + int64_t{count} * 3, triples);
        return;
    }
    // Four-byte pixels are narrowed to three; the fourth byte is dropped.
    for (int32_t x = 0; x < count; ++x, row += 4, triples += 3) {
        triples[0] = row[0];
        triples[1] = row[1];
        triples[2] = row[2];
    }
}

void ReadBitmap32RowBGR(const TBaseBitmap& bitmap, int32_t y, int32_t count, TPixel* pixels, uint8_t* triples)
{
    // The caller owns both buffers: pixels needs room for count entries and triples for three
    // times as many bytes.
    bitmap.getPixels(0, y, count, pixels);
    for (int32_t x = 0; x < count; ++x, triples += 3) {
        triples[0] = pixels[x].blue;
        triples[1] = pixels[x].green;
        triples[2] = pixels[x].red;
    }
}

// Quantizer palette (c0 blue, c1 green, c2 red) to a 256-entry table, the
// rest black.
TRGBTable8 TableFromBGRPalette(const TColorQuantizer& quantizer)
{
    TRGBTable8 table{};
    // The components are read in reverse: 10, 20, 30 for c0, c1, c2 becomes red 30, green 20, blue
    // 10.
    for (int32_t i = 0; i < quantizer.paletteCount(); ++i)
        table[i] = {quantizer.paletteComponent(i, 2), quantizer.paletteComponent(i, 1),
                    quantizer.paletteComponent(i, 0), 0};
    return table;
}

std::unique_ptr<TColorTable> TableFromColors(const std::vector<uint32_t>& colors)
{
    auto table = std::make_unique<TColorTable>();
    table->setPalette(TRGBTable8{});
    // The list may hold at most 256 colours, since a larger index would wrap in the cast to a
    // byte. The collector's limit ensures this.
    for (size_t i = 0; i < colors.size(); ++i)
        table->setColorRGB(static_cast<uint8_t>(i), colors[i]);
    return table;
}

// Collects distinct packed colours in order of first appearance; false once
// a 257th colour is met.
class TExactColorCollector
{
public:
    bool add(uint32_t color)
    {
        // Known colours are accepted before the limit is tested. An image with exactly 256 colours
        // therefore passes, however often they repeat after the last new one.
        if (FSeen.contains(color))
            return true;
        if (FColors.size() == 256)
            return false;
        FSeen.insert(color);
        FColors.push_back(color);
        return true;
    }
    const std::vector<uint32_t>& colors() const { return FColors; }

private:
    std::unordered_set<uint32_t> FSeen;
    std::vector<uint32_t> FColors;
};

// Moves a colour the pixels need off the transparent index: one spare entry
// (an unused colour or a repeat) is dropped and black inserted at the index.
// Opaque pixels skip that index, so a needed colour there would be lost.
void FreeTransparentEntry(TRGBTable8& table, const std::unordered_set<uint32_t>& used, int32_t transparentIndex)
{
    const auto colorAt = [&](int32_t i) { return Packed(table[i]); };
    const auto occurrences = [&](uint32_t color) {
        return std::count_if(table.begin(), table.end(), [&](const TRGBTableEntry& e) { return Packed(e) == color; });
    };
    // Nothing needs to move if no pixel uses the colour at the index or if another entry holds it
    // as well.
    const uint32_t held = colorAt(transparentIndex);
    if (!used.contains(held) || occurrences(held) > 1)
        return;
    // Searches from the end for an entry that can go. With at most 255 needed colours in 256
    // entries there is one: the needed colour at the transparent index occurs once, which leaves
    // at most 254 for the other 255 entries.
    for (int32_t spare = 255; spare >= 0; --spare) {
        if (spare == transparentIndex)
            continue;
        const uint32_t color = colorAt(spare);
        if (used.contains(color) && occurrences(color) < 2)
            continue;
        std::vector<TRGBTableEntry> entries(table.begin(), table.end());
        // Erasing and inserting keeps the other entries in order. With transparent index 0 and
        // spare 255, the old entries 0 to 254 move to 1 to 255 and black takes entry 0. With a
        // spare below the index, the held colour moves down by one instead.
        entries.erase(entries.begin() + spare);
        entries.insert(entries.begin() + transparentIndex, TRGBTableEntry{});
        std::copy(entries.begin(), entries.end(), table.begin());
        return;
    }
}

} // namespace

// --- Exact palettes ------------------------------------------------------------

std::unique_ptr<TColorTable> CollectExactPalette(const TBitmap& bitmap, int32_t& count)
{
    // The count stays 0 whenever null is returned, be it for another pixel format or for more than
    // 256 colours.
    count = 0;
    if (!IsTrueColorFormat(bitmap))
        return nullptr;
    const int32_t step = bitmap.pixelFormat() == pf24bit ? 3 : 4;
    TExactColorCollector collector;
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        const uint8_t* p = bitmap.scanLine(y);
        for (int32_t x = 0; x < bitmap.width(); ++x, p += step)
            if (!collector.add(TColorProcessing::RGBToColorRGB(p[2], p[1], p[0])))
                return nullptr;
    }
    count = static_cast<int32_t>(collector.colors().size());
    return TableFromColors(collector.colors());
}

std::unique_ptr<TColorTable> CollectExactPalette32(const TBaseBitmap& bitmap, int32_t& count, const TWorkSpan& span)
{
    count = 0;
    TExactColorCollector collector;
    std::vector<TPixel> row(static_cast<size_t>(std::max(bitmap.getWidth(), 0)));
    // A stopped span ends the scan early and still returns a table, holding only the colours met
    // so far. The caller has to test the span before relying on the result.
    for (int32_t y = 0; y < bitmap.getHeight() && !span.stopped(); ++y) {
        bitmap.getPixels(0, y, bitmap.getWidth(), row.data());
        for (const TPixel& p : row)
            if (!collector.add(TColorProcessing::RGBToColorRGB(p.red, p.green, p.blue)))
                return nullptr;
        span.tell(y + 1, bitmap.getHeight());
    }
    count = static_cast<int32_t>(collector.colors().size());
    return TableFromColors(collector.colors());
}

// --- Mapping onto a frame's own palette -------------------------------------------

void MapBitmapToFramePalette(const TBitmap& bitmap, TFrame& frame)
{
    if (!IsTrueColorFormat(bitmap))
        return;
    TProgressEnd progressEnd;
    Report(1);
    const TColorTable table = TableOf(frame);
    TNearestColorMemo nearest(table, -1);
    // Only the area common to bitmap and frame is written, from the top left corner; frame pixels
    // beyond it keep their values.
    const int32_t width = std::min(bitmap.width(), frame.width());
    const int32_t height = std::min(bitmap.height(), frame.height());
    std::vector<uint8_t> triples(static_cast<size_t>(width) * 3);
    std::vector<uint32_t> colors(static_cast<size_t>(width));
    std::vector<uint8_t> indexes(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        ReadBitmapRowBGR(bitmap, y, width, triples.data());
        // Packs each pixel with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so the
        // whole row can be looked up in one call.
        for (int32_t x = 0; x < width; ++x)
            colors[x] = uint32_t{triples[x * 3 + 2]} << 16 | uint32_t{triples[x * 3 + 1]} << 8 | triples[x * 3];
        nearest.nearestOfColors(colors.data(), colors.size(), indexes.data());
        frame.setPixels(0, y, indexes.data(), width);
        Report(RowPercent(y, bitmap.height()));
    }
}

void MapBitmap32ToFramePalette(const TBaseBitmap& bitmap, TFrame& colorFrame, TFrame* alphaFrame,
                               int32_t transparentIndex)
{
    // Done before the value is used as a palette index or cast to a byte; an index such as 300 is
    // then treated like -1.
    transparentIndex = NormalizedIndex(transparentIndex);
    TProgressEnd progressEnd;
    const TColorTable colorTable = TableOf(colorFrame);
    TColorTable alphaTable;
    if (alphaFrame)
        alphaTable.setPalette(*alphaFrame->getRgbTablePtr());
    TNearestColorMemo nearestColor(colorTable, transparentIndex);
    TNearestColorMemo nearestAlpha(alphaTable, -1);
    Report(1);
    const int32_t width = std::min(bitmap.getWidth(), colorFrame.width());
    const int32_t height = std::min(bitmap.getHeight(), colorFrame.height());
    std::vector<TPixel> pixels(static_cast<size_t>(std::max(width, 0)));
    std::vector<uint8_t> colors(pixels.size());
    std::vector<uint8_t> alphas(pixels.size());
    // Alpha is folded into the colour index only if there is no alpha frame to hold it and a
    // transparent index exists. With an alpha frame, colour and alpha are looked up separately.
    const bool resolveAlpha = !alphaFrame && transparentIndex != -1;
    for (int32_t y = 0; y < height; ++y) {
        bitmap.getPixels(0, y, width, pixels.data());
        for (int32_t x = 0; x < width; ++x) {
            const TPixel& p = pixels[x];
            colors[x] = resolveAlpha ? nearestColor.nearestAlphaResolved(static_cast<uint8_t>(transparentIndex),
                                                                         p.red, p.green, p.blue, p.alpha, 20)
                                     : nearestColor.nearest(p.red, p.green, p.blue);
            // The alpha value is looked up as a grey, with red, green and blue all equal to it, in
            // the alpha frame's own palette. The stored index therefore depends on where that grey
            // sits in the palette.
            if (alphaFrame)
                alphas[x] = nearestAlpha.nearest(p.alpha, p.alpha, p.alpha);
        }
        colorFrame.setPixels(0, y, colors.data(), width);
        if (alphaFrame)
            alphaFrame->setPixels(0, y, alphas.data(), width);
        Report(RowPercent(y, bitmap.getHeight()));
    }
}

// Stores each pixel's alpha as the index of the nearest grey in the frame's palette. The palette
// is only read, so it has to be filled in before the call.
void ExtractAlphaFrame(const TBaseBitmap& bitmap, TFrame& alphaFrame)
{
    const TColorTable grays = TableOf(alphaFrame);
    TNearestColorMemo nearest(grays, -1);
    const int32_t width = std::min(bitmap.getWidth(), alphaFrame.width());
    const int32_t height = std::min(bitmap.getHeight(), alphaFrame.height());
    std::vector<TPixel> pixels(static_cast<size_t>(std::max(width, 0)));
    std::vector<uint8_t> alphas(pixels.size());
    for (int32_t y = 0; y < height; ++y) {
        bitmap.getPixels(0, y, width, pixels.data());
        for (int32_t x = 0; x < width; ++x)
            alphas[x] = nearest.nearest(pixels[x].alpha, pixels[x].alpha, pixels[x].alpha);
        alphaFrame.setPixels(0, y, alphas.data(), width);
    }
}

// --- Quantising bitmaps -----------------------------------------------------------

void QuantizeBitmap(const TBitmap& bitmap, TFrame& frame, int32_t colorCount, int32_t dither,
                    bool useFramePalette, QString& errorText)
{
    errorText.clear();
    if (!IsTrueColorFormat(bitmap)) {
        errorText = GetText(QStringLiteral("STRING_CONST.021B"));
        return;
    }
    TProgressEnd progressEnd;
    // Kept as a copy because the frame's palette is replaced before mapping. The start palette is
    // needed to look up the nearest entries and again at the end to put it back.
    const TRGBTable8 paletteAtStart = *frame.getRgbTablePtr();
    std::unique_ptr<TColorTable> exact;
    bool quantizing = true;
    // Exact colours are of use only if the palette may change. An image with 40 colours skips the
    // quantizer at a colorCount of 64 and goes through it at 32; more than 256 colours return null
    // and leave quantizing set.
    if (!useFramePalette) {
        int32_t exactCount = 0;
        exact = CollectExactPalette(bitmap, exactCount);
        if (exact) {
            exact->sort();
            quantizing = exactCount > colorCount;
        }
    }
    Report(1);

    if (!quantizing) {
        // The palette must be in place first, since MapBitmapToFramePalette looks colours up in
        // the frame's own table.
        frame.setPalette(exact->rgbTable(), fpsOverrideBackup);
        MapBitmapToFramePalette(bitmap, frame);
        return;
    }

    const int32_t width = std::min(bitmap.width(), frame.width());
    const int32_t height = std::min(bitmap.height(), frame.height());
    // Only a dither value of 1 turns dithering on; every other value maps without it.
    TColorQuantizer quantizer(width, colorCount, dither == 1);
    std::vector<uint8_t> triples(static_cast<size_t>(width) * 3);
    std::vector<uint8_t> indexes(static_cast<size_t>(width));
    quantizer.startCounting();
    // First pass: the rows are only counted. They are read a second time for mapping, because no
    // colour is known until selectColors has seen all of them.
    for (int32_t y = 0; y < height; ++y) {
        ReadBitmapRowBGR(bitmap, y, width, triples.data());
        quantizer.countRow(triples.data());
    }
    const int32_t selected = quantizer.selectColors();
    if (useFramePalette) {
        TColorTable target = TableOf(frame);
        // Each selected colour is replaced by the nearest entry of the frame's palette, so that
        // mapping works with colours the frame really has. A selected (200, 10, 10) becomes (255,
        // 0, 0) if that is the nearest entry. Components go back in as blue, green, red, the order
        // used for counting.
        for (int32_t i = 0; i < selected; ++i) {
            const TRGBTableEntry& nearest = paletteAtStart[target.getNearestColor(
                quantizer.paletteComponent(i, 2), quantizer.paletteComponent(i, 1),
                quantizer.paletteComponent(i, 0), -1)];
            quantizer.setPaletteEntry(i, nearest.blue, nearest.green, nearest.red);
        }
    }
    // During mapping the frame carries the palette in the quantizer's order, so the indexes
    // written by mapRow point at the right colours.
    frame.setPalette(TableFromBGRPalette(quantizer), fpsOverrideBackup);

    quantizer.startMapping();
    for (int32_t y = 0; y < height; ++y) {
        ReadBitmapRowBGR(bitmap, y, width, triples.data());
        quantizer.mapRow(triples.data(), indexes.data());
        frame.setPixels(0, y, indexes.data(), width);
        Report(RowPercent(y, bitmap.height()));
    }

    // Settle on the final palette order; pixels keep their colours.
    if (useFramePalette) {
        frame.setPalette(paletteAtStart, fpsBackupCurrent);
    } else {
        TColorTable sorted = TableOf(frame);
        sorted.sort();
        frame.setPalette(sorted.rgbTable(), fpsBackupCurrent);
    }
    // Has to follow the palette change: the pixels still hold indexes in the quantizer's order and
    // must be translated to the order just set.
    frame.remapColors(-1);
}

void QuantizeTrueColorBitmap(const TBaseBitmap& bitmap, TFrame& colorFrame, TFrame* alphaFrame,
                             int32_t colorCount, int32_t dither, bool useFramePalette, QString& errorText)
{
    errorText.clear();
    // Alpha is taken from the source bitmap before the conversion, because the 24-bit copy below
    // has no room for it. The alpha frame is therefore already written if the copy cannot be
    // allocated.
    if (alphaFrame)
        ExtractAlphaFrame(bitmap, *alphaFrame);
    TBitmap trueColor;
    trueColor.setPixelFormat(pf24bit);
    if (!trueColor.setSize(bitmap.getWidth(), bitmap.getHeight())) {
        errorText = GetText(QStringLiteral("STRING_CONST.000D"));
        return;
    }
    std::vector<TPixel> pixels(static_cast<size_t>(bitmap.getWidth()));
    // The whole bitmap is converted, not just the part the frame covers; QuantizeBitmap clips to
    // the frame size when it maps or counts for the quantizer.
    for (int32_t y = 0; y < bitmap.getHeight(); ++y)
        ReadBitmap32RowBGR(bitmap, y, bitmap.getWidth(), pixels.data(), trueColor.scanLine(y));
    QuantizeBitmap(trueColor, colorFrame, colorCount, dither, useFramePalette, errorText);
}

void QuantizeBitmap32(const TBaseBitmap& bitmap, TFrame& colorFrame, TFrame* alphaFrame, int32_t transparentIndex,
                      const TWorkSpan& span)
{
    // The passes' shares of the work: the alpha levels, the exact colours,
    // then mapping the pixels (counting them first for the quantizer).
    constexpr int32_t AlphaDone = 10;
    constexpr int32_t ExactDone = 30;
    constexpr int32_t CountDone = 55;
    transparentIndex = NormalizedIndex(transparentIndex);
    if (alphaFrame)
        ExtractAlphaFrame(bitmap, *alphaFrame);
    span.tell(AlphaDone, 100);
    // A transparent index takes one entry out of use, which leaves 255 for opaque colours. An
    // image with exactly 256 colours then goes to the quantizer although its exact palette was
    // found.
    const int32_t limit = transparentIndex == -1 ? 256 : 255;
    const int32_t width = std::min(bitmap.getWidth(), colorFrame.width());
    const int32_t height = std::min(bitmap.getHeight(), colorFrame.height());
    std::vector<TPixel> pixels(static_cast<size_t>(std::max(width, 0)));
    std::vector<uint8_t> indexes(pixels.size());
    // Works on the row held in pixels and indexes, so both must belong to the same row when it is
    // called. Only an alpha of exactly 0 is marked; a pixel with alpha 1 keeps its colour.
    const auto markTransparent = [&] {
        if (transparentIndex == -1)
            return;
        for (int32_t x = 0; x < width; ++x)
            if (pixels[x].alpha == 0)
                indexes[x] = static_cast<uint8_t>(transparentIndex);
    };

    int32_t exactCount = 0;
    std::unique_ptr<TColorTable> exact = CollectExactPalette32(bitmap, exactCount, span.part(AlphaDone, ExactDone));
    // Tested before the palette is used, since a stopped scan leaves it with only part of the
    // colours.
    if (span.stopped())
        return;
    if (exact) {
        // Collected before sorting, while the first exactCount entries are just the colours found.
        // Afterwards they can no longer be told apart by position from the black entries that fill
        // the table.
        std::unordered_set<uint32_t> used;
        for (int32_t i = 0; i < exactCount; ++i)
            used.insert(exact->getColorRGB(static_cast<uint8_t>(i)));
        exact->sort();
        if (exactCount <= limit) {
            if (transparentIndex != -1) {
                TRGBTable8 table = exact->rgbTable();
                FreeTransparentEntry(table, used, transparentIndex);
                exact->setPalette(table);
            }
            colorFrame.setPalette(exact->rgbTable(), fpsOverrideBackup);
            // Built only after the transparent entry was freed and the table written back, so the
            // lookup sees the same entries as the frame.
            TNearestColorMemo nearest(*exact, transparentIndex);
            const TWorkSpan mapping = span.part(ExactDone, 100);
            for (int32_t y = 0; y < height && !span.stopped(); ++y) {
                bitmap.getPixels(0, y, width, pixels.data());
                for (int32_t x = 0; x < width; ++x)
                    indexes[x] = nearest.nearest(pixels[x].red, pixels[x].green, pixels[x].blue);
                // Runs after the lookup because fully transparent pixels carry a colour too, and
                // its index has to be replaced.
                markTransparent();
                colorFrame.setPixels(0, y, indexes.data(), width);
                mapping.tell(y + 1, height);
            }
            return;
        }
    }

    TColorQuantizer quantizer(width, limit, false);
    std::vector<uint8_t> triples(pixels.size() * 3);
    quantizer.startCounting();
    const TWorkSpan counting = span.part(ExactDone, CountDone);
    for (int32_t y = 0; y < height && !span.stopped(); ++y) {
        ReadBitmap32RowBGR(bitmap, y, width, pixels.data(), triples.data());
        quantizer.countRow(triples.data());
        counting.tell(y + 1, height);
    }
    if (span.stopped())
        return;
    const int32_t selected = quantizer.selectColors();
    TColorTable sorted;
    sorted.setPalette(TableFromBGRPalette(quantizer));
    sorted.sort();
    // The sorted order is written back into the quantizer, so that an index from mapRow names the
    // same entry in the frame's palette. This way no remapping is needed after the pixels are
    // written.
    for (int32_t i = 0; i < selected; ++i) {
        const TRGBTableEntry entry = sorted.getColorEntry(static_cast<uint8_t>(i));
        quantizer.setPaletteEntry(i, entry.blue, entry.green, entry.red);
    }
    colorFrame.setPalette(sorted.rgbTable(), fpsOverrideBackup);
    quantizer.startMapping();
    const TWorkSpan mapping = span.part(CountDone, 100);
    for (int32_t y = 0; y < height && !span.stopped(); ++y) {
        ReadBitmap32RowBGR(bitmap, y, width, pixels.data(), triples.data());
        quantizer.mapRow(triples.data(), indexes.data());
        markTransparent();
        colorFrame.setPixels(0, y, indexes.data(), width);
        mapping.tell(y + 1, height);
    }

    if (transparentIndex != -1) {
        // The quantizer is not told about the transparent index, so opaque pixels may have been
        // mapped to it as well. After freeIndex the fully transparent pixels are marked once more
        // from the source's alpha.
        colorFrame.freeIndex(transparentIndex);
        for (int32_t y = 0; y < height; ++y) {
            bitmap.getPixels(0, y, width, pixels.data());
            // The indexes are read back from the frame because the buffer still holds an earlier
            // row, and freeIndex may have altered the stored pixels. Writing without this read
            // would overwrite them.
            colorFrame.getPixels(0, y, indexes.data(), width);
            markTransparent();
            colorFrame.setPixels(0, y, indexes.data(), width);
        }
    }
}

// --- Palettes over many frames and colour sets ----------------------------------------

namespace {

std::vector<TFrame*> FramesInRange(const std::vector<TFrameContainer*>& containers, int32_t firstFrame,
                                   int32_t lastFrame)
{
    std::vector<TFrame*> frames;
    for (TFrameContainer* container : containers) {
        if (!container)
            continue;
        // Frame numbers start at 1 and are clamped for each container on its own: a range of 0 to
        // 10 gives frames 1 to 4 of a container with four frames, and nothing from an empty one.
        const int32_t first = std::max(firstFrame, 1);
        const int32_t last = std::min(lastFrame, container->frameCount());
        for (int32_t number = first; number <= last; ++number)
            if (TFrame* frame = container->getFrame(number))
                frames.push_back(frame);
    }
    return frames;
}

// The distinct colours of the frames in order of first appearance, stopping
// once more than maxColors are counted; false then.
bool CollectFrameColors(const std::vector<TFrame*>& frames, int32_t maxColors, std::vector<TRGBTableEntry>& colors)
{
    std::unordered_set<uint32_t> seen;
    for (TFrame* frame : frames) {
        // Must come before RGBCount is read, as it brings the frame's per-index counts up to date.
        frame->countColorsUsed();
        for (int32_t i = 0; i < 256; ++i) {
            if (frame->RGBCount[i] == 0)
                continue;
            const TRGBTableEntry entry = frame->getRgbTableEntry(i);
            // Equal colours at different indexes or in different frames count once, because the
            // set is keyed by colour and not by index.
            if (!seen.insert(TColorProcessing::RGBToColorRGB(entry.red, entry.green, entry.blue)).second)
                continue;
            // Tested after the insertion, so exactly maxColors colours still succeed; with a limit
            // of 16 the 17th distinct colour ends the search.
            if (static_cast<int32_t>(seen.size()) > maxColors)
                return false;
            // Keeps the list within the 256 entries of a palette even if the caller's limit is
            // higher.
            if (colors.size() < 256)
                colors.push_back({entry.red, entry.green, entry.blue, 0});
        }
    }
    return true;
}

} // namespace

void CreateCommonPalette(const std::vector<TFrameContainer*>& containers, int32_t firstFrame, int32_t lastFrame,
                         int32_t maxColors, TRGBTable8& palette)
{
    // Without containers the caller's palette is left untouched. With containers but no frame in
    // range it comes back entirely black.
    if (containers.empty())
        return;
    if (lastFrame < firstFrame)
        std::swap(firstFrame, lastFrame);
    palette.fill(TRGBTableEntry{});
    const std::vector<TFrame*> frames = FramesInRange(containers, firstFrame, lastFrame);
    std::vector<TRGBTableEntry> colors;
    // On success the colours are copied unchanged in order of first appearance and the rest stays
    // black. On failure the partly filled list is ignored and every pixel is counted below.
    if (CollectFrameColors(frames, maxColors, colors)) {
        std::copy(colors.begin(), colors.end(), palette.begin());
        return;
    }

    // Frames of the range should share one size; narrower ones are counted
    // over their own width.
    int32_t width = 0;
    for (const TFrame* frame : frames)
        width = std::max(width, frame->width());
    TColorQuantizer quantizer(width, maxColors, false);
    std::vector<uint8_t> indexes(static_cast<size_t>(width));
    std::vector<uint8_t> triples(static_cast<size_t>(width) * 3);
    quantizer.startCounting();
    // Pixels are fed as red, green, blue here, unlike in the bitmap routines, so component 0 is
    // read back as red.
    for (const TFrame* frame : frames) {
        const TRGBTable8& table = *frame->getRgbTablePtr();
        for (int32_t y = 0; y < frame->height(); ++y) {
            frame->getPixels(0, y, indexes.data(), frame->width());
            for (int32_t x = 0; x < frame->width(); ++x) {
                const TRGBTableEntry& entry = table[indexes[x]];
                triples[x * 3] = entry.red;
                triples[x * 3 + 1] = entry.green;
                triples[x * 3 + 2] = entry.blue;
            }
            // Passes the frame's own width, since the buffers are sized for the widest frame and
            // would otherwise still hold pixels of another row at the end.
            quantizer.countPixels(triples.data(), frame->width());
        }
    }
    const int32_t selected = quantizer.selectColors();
    for (int32_t i = 0; i < 256; ++i) {
        // Entries beyond the selected colours repeat the first one: with 100 selected, entries 100
        // to 255 are copies of entry 0.
        const int32_t source = i < selected ? i : 0;
        palette[i] = {quantizer.paletteComponent(source, 0), quantizer.paletteComponent(source, 1),
                      quantizer.paletteComponent(source, 2), 0};
    }
}

// Replaces the packed colours used as keys with at most the number the quantizer selects. The
// stored values are not read, and each new key gets the value 1.
void ReduceColorSet(THashMap<int32_t, int32_t>& colors, int32_t maxColors)
{
    if (colors.empty())
        return;
    // Sets larger than one quantizer row are counted over several rows; each
    // colour still weighs 1.
    const int32_t width = static_cast<int32_t>(std::min<size_t>(colors.size(), TColorQuantizer::MaxRowWidth));
    TColorQuantizer quantizer(width, maxColors, false);
    std::vector<uint8_t> triples(static_cast<size_t>(width) * 3);
    quantizer.startCounting();
    int32_t filled = 0;
    // Fills a row buffer and hands it over whenever it is full. With a width of 4, ten colours
    // would go in as 4, 4 and 2, the last two after the loop. The key 0xFF8000 unpacks to red 255,
    // green 128, blue 0.
    for (const auto& [color, unused] : colors) {
        const auto packed = static_cast<uint32_t>(color);
        triples[filled * 3] = static_cast<uint8_t>(packed >> 16);
        triples[filled * 3 + 1] = static_cast<uint8_t>(packed >> 8);
        triples[filled * 3 + 2] = static_cast<uint8_t>(packed);
        if (++filled == width) {
            quantizer.countPixels(triples.data(), filled);
            filled = 0;
        }
    }
    if (filled > 0)
        quantizer.countPixels(triples.data(), filled);
    const int32_t selected = quantizer.selectColors();
    // The old keys may go only now that all of them have been counted.
    colors.clear();
    for (int32_t i = 0; i < selected; ++i)
        colors.putValue(static_cast<int32_t>(TColorProcessing::RGBToColorRGB(
                            quantizer.paletteComponent(i, 0), quantizer.paletteComponent(i, 1),
                            quantizer.paletteComponent(i, 2))),
                        1);
}

// --- Dithering onto a given palette -------------------------------------------------

void DitherToPalette(TFrame& frame, const TRGBTable8& palette, const TCancelCheck& cancel)
{
    TProgressEnd progressEnd;
    Report(1);
    const int32_t width = frame.width();
    TColorQuantizer quantizer(width, TColorQuantizer::MaxColors, true);
    std::array<uint8_t, 256 * 3> colors{};
    for (int32_t i = 0; i < 256; ++i) {
        colors[i * 3] = palette[i].red;
        colors[i * 3 + 1] = palette[i].green;
        colors[i * 3 + 2] = palette[i].blue;
    }
    // The given palette takes the place of counting and selecting, so mapping can start at once.
    // All 256 entries are placed in their own order, which lets the mapped indexes serve directly
    // as indexes into that palette.
    quantizer.placePalette(colors.data(), 256);
    quantizer.startMapping();

    // The frame's present colours give the old indexes their meaning. Each row is decoded through
    // them into triples before mapRow writes the new indexes over the same buffer.
    const TRGBTable8 current = *frame.getRgbTablePtr();
    std::vector<uint8_t> indexes(static_cast<size_t>(width));
    std::vector<uint8_t> triples(static_cast<size_t>(width) * 3);
    for (int32_t y = 0; y < frame.height(); ++y) {
        frame.getPixels(0, y, indexes.data(), width);
        for (int32_t x = 0; x < width; ++x) {
            const TRGBTableEntry& entry = current[indexes[x]];
            triples[x * 3] = entry.red;
            triples[x * 3 + 1] = entry.green;
            triples[x * 3 + 2] = entry.blue;
        }
        quantizer.mapRow(triples.data(), indexes.data());
        frame.setPixels(0, y, indexes.data(), width);
        Report(RowPercent(y, frame.height()));
        // A caller's check takes precedence; without one the Escape key is polled. The test comes
        // after the row is stored, so a row is never left half written.
        if (cancel ? cancel() : IsEscapeKeyDown())
            break;
    }
    frame.setPalette(palette, fpsOverrideBackup);
}

void TFrame::resampleColors()
{
    // With equal current and backup tables there is nothing to convert, and the pixels stay
    // exactly as they are.
    if (FRGBTable == FBackupRgbTable)
        return;
    // Copied before setPalette writes the backup over the current table, which would otherwise
    // lose the target. The backup has to be current during dithering, because DitherToPalette
    // reads the pixels' colours from the frame's current table.
    const TRGBTable8 target = FRGBTable;
    setPalette(FBackupRgbTable, fpsOnlyWriteCurrent);
    DitherToPalette(*this, target);
}
