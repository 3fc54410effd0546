/*
 * Repeats a change made in one part of a canvas across a grid of equal cells. updateSettings
 * derives the cell size from the project, and the grid maths builds on it: cellOrigin turns cell
 * numbers into a corner, getPatternAreaStart turns a pixel into the corner of its cell, and both
 * take their shift from shiftOf so that they agree. calculateCoveringPatternPositions cuts the
 * changed area at cell borders; splitToPatternPieces adds pixel copies to those pieces, while
 * applyPatternRepeat reads their bytes and writes them into the cells of the frame. With a cell
 * size of 0 x 0 there are no pieces and nothing is copied.
 */
#include "model/project/pattern_draw_processor.h"

#include <algorithm>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"
#include "model/image/frame_converter.h"
#include "model/project/project.h"

namespace {

// One cell's share of a change: where it lies in its cell, and its pixels
// (and alpha and mask bytes) taken before anything is written.
struct TPatternPiece
{
    TPoint offset;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> color;
    std::vector<uint8_t> alpha;
    std::vector<uint8_t> mask;
};

// Rows are packed without gaps, so pixel (x, y) of the area is at y * area.width + x. Callers pass
// areas already clipped to the frame.
std::vector<uint8_t> ReadArea(const TFrame& frame, const TRectangle& area)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    for (int32_t y = 0; y < area.height; ++y)
        frame.getPixels(area.left, area.top + y, bytes.data() + static_cast<size_t>(y) * area.width, area.width);
    return bytes;
}

// One byte per pixel, 1 or 0, in the same layout as ReadArea, so that one offset in WritePiece
// addresses both a pixel and its mask byte.
std::vector<uint8_t> ReadMask(const TBooleanMap& map, const TRectangle& area)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    for (int32_t y = 0; y < area.height; ++y)
        for (int32_t x = 0; x < area.width; ++x)
            bytes[static_cast<size_t>(y) * area.width + x] = map.getValue(area.left + x, area.top + y) ? 1 : 0;
    return bytes;
}

// Rows [firstRow, firstRow + rows) and columns [firstColumn, firstColumn +
// columns) of a piece's bytes, written at (x, y) of the frame.
void WritePiece(TFrame& frame, const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& mask,
                int32_t pieceWidth, int32_t firstColumn, int32_t firstRow, int32_t columns, int32_t rows, int32_t x,
                int32_t y)
{
    for (int32_t r = 0; r < rows; ++r) {
        // Rows are pieceWidth bytes apart even when fewer columns are written. With pieceWidth 6,
        // firstRow 2 and firstColumn 1 the first byte taken is 2 * 6 + 1 = 13.
        const size_t start = static_cast<size_t>(firstRow + r) * pieceWidth + firstColumn;
        // An empty mask stands for no mask at all, and the whole row is written.
        if (mask.empty())
            frame.setPixels(x, y + r, bytes.data() + start, columns);
        else
            frame.setPixelsMask(x, y + r, bytes.data() + start, mask.data() + start, columns);
    }
}

// The part of the image a piece covers.
TRectangle PiecePart(const TPatternAttributes& piece)
{
    // The offset counts from the cell's corner, which may lie outside the image: a cell at top -3
    // with an offset of 3 starts its part at row 0.
    const TRectangle& cell = piece.patternAreaWithinImage;
    return TRectangle::fromValues(cell.left + piece.modifiedPixelStartOffset.x,
                                  cell.top + piece.modifiedPixelStartOffset.y, piece.dataSize.x, piece.dataSize.y);
}

// A frame of the part's size holding the part's pixels; null without the memory.
std::unique_ptr<TFrame> CopyOfPart(const TFrame& source, const TRectangle& part)
{
    auto copy = std::make_unique<TFrame>();
    if (!copy->resize(part.width, part.height))
        return nullptr;
    copy->setPalettes(source);
    const std::vector<uint8_t> bytes = ReadArea(source, part);
    for (int32_t y = 0; y < part.height; ++y)
        copy->setPixels(0, y, bytes.data() + static_cast<size_t>(y) * part.width, part.width);
    return copy;
}

} // namespace

// Both are defined here because the unique_ptr members need the complete TFrame and TBooleanMap to
// delete them, and the header only declares those classes.
TPatternAttributes::TPatternAttributes() = default;
TPatternAttributes::~TPatternAttributes() = default;

void TPatternDrawProcessor::updateSettings(const TPatternRepeatSettings& settings, const TProject& project)
{
    FSettings = settings;
    FSettings.patternRepeatX = std::max(1, FSettings.patternRepeatX);
    FSettings.patternRepeatY = std::max(1, FSettings.patternRepeatY);
    // The divisions round down: a canvas 103 wide with 5 repeats gets cells of 20, and without a
    // shift the 3 columns left over are covered by a sixth, cut cell in applyPatternRepeat.
    if (project.isPatternDrawingEnabled()) {
        // Cells of 0 pixels would hold nothing and divide by zero.
        FSettings.patternWidth = std::max(1, project.getWidth() / FSettings.patternRepeatX);
        FSettings.patternHeight = std::max(1, project.getHeight() / FSettings.patternRepeatY);
    } else {
        FSettings.patternWidth = project.getWidth();
        FSettings.patternHeight = project.getHeight();
    }
}

int32_t TPatternDrawProcessor::shiftOf(int64_t n, int32_t cellSize) const
{
    if (cellSize <= 0)
        return 0;
    // Remainders keep the sign of the dividend, as the grid's cell origins do.
    const int64_t shift = FSettings.shiftDivider >= 2 ? n * cellSize / FSettings.shiftDivider
                                                      : n * int64_t{FSettings.shiftValue};
    // The result lies between -(cellSize - 1) and cellSize - 1. With a cell of 10 and a divider of
    // 4, column 5 gives 50 / 4 = 12 and a shift of 2, and column -1 gives -10 / 4 = -2.
    // Multiplying before dividing keeps rounding errors from adding up: column 2 is shifted by 5,
    // not by 2 * 2 = 4.
    return static_cast<int32_t>(shift % cellSize);
}

// A vertical shift depends on the column alone and a horizontal one on the row alone. The numbers
// may be negative or lie past the canvas, as applyPatternRepeat needs for cells that are shifted
// in from outside.
TPoint TPatternDrawProcessor::cellOrigin(int32_t column, int32_t row) const
{
    const int32_t w = FSettings.patternWidth;
    const int32_t h = FSettings.patternHeight;
    TPoint origin{w * column, h * row};
    if (FSettings.shiftMode == prsmVertical)
        origin.y += shiftOf(column, h);
    else if (FSettings.shiftMode == prsmHorizontal)
        origin.x += shiftOf(row, w);
    return origin;
}

// Expects x and y of 0 or more, because the divisions round toward zero: -1 / 10 gives 0 and would
// name the wrong cell.
TPoint TPatternDrawProcessor::getPatternAreaStart(int32_t x, int32_t y) const
{
    const int32_t w = FSettings.patternWidth;
    const int32_t h = FSettings.patternHeight;
    if (w <= 0 || h <= 0)
        return TPoint{0, 0};
    switch (FSettings.shiftMode) {
    case prsmVertical: {
        const int32_t column = x / w;
        const int32_t b = shiftOf(column, h);
        // b is less than h, so a pixel above the shifted cell 0 belongs to the cell just before
        // it. With h = 10 and b = 7, y = 3 gives 7 - 10 = -3, and y = 18 gives 7 + 10 * (11 / 10)
        // = 17.
        if (y - b < 0)
            return TPoint{w * column, b - h};
        return TPoint{w * column, b + h * ((y - b) / h)};
    }
    case prsmHorizontal: {
        const int32_t row = y / h;
        // The same reasoning with the axes exchanged: the row sets the shift and x is measured
        // from the shifted edge.
        const int32_t a = shiftOf(row, w);
        if (x - a < 0)
            return TPoint{a - w, h * row};
        return TPoint{a + w * ((x - a) / w), h * row};
    }
    case prsmNone:
        break;
    }
    return TPoint{w * (x / w), h * (y / h)};
}

// Returns the full cell, which may extend past the canvas, so it must be clipped before pixels are
// read through it.
TRectangle TPatternDrawProcessor::getPatternArea(int32_t x, int32_t y) const
{
    return TRectangle::fromValues(getPatternAreaStart(x, y), FSettings.patternWidth, FSettings.patternHeight);
}

TPatternAttributesList TPatternDrawProcessor::calculateCoveringPatternPositions(const TRectangle& rectangle,
                                                                               const TRectangle& clipTo) const
{
    TPatternAttributesList pieces;
    const int32_t w = FSettings.patternWidth;
    const int32_t h = FSettings.patternHeight;
    if (w <= 0 || h <= 0 || rectangle.width <= 0 || rectangle.height <= 0)
        return pieces;
    // One probe per cell step finds each touched cell once, and the extra w - 1 or h - 1 catches a
    // last cell that plain steps would miss. With w = 10, left = 8 and width = 5 the probes are at
    // 8 and 18, and the second finds columns 10 to 12. The 64-bit counters keep the sums from
    // overflowing.
    for (int64_t dy = 0; dy < int64_t{rectangle.height} + h - 1; dy += h)
        for (int64_t dx = 0; dx < int64_t{rectangle.width} + w - 1; dx += w) {
            const TRectangle cell = getPatternArea(static_cast<int32_t>(rectangle.left + dx),
                                                   static_cast<int32_t>(rectangle.top + dy));
            TRectangle part = cell;
            part.clip(rectangle);
            part.clip(clipTo);
            // The last probe can land in a cell beyond the rectangle: with left = 2 in the example
            // above it hits x = 12, and the clipped part is empty.
            if (part.width <= 0 || part.height <= 0)
                continue;
            auto piece = std::make_unique<TPatternAttributes>();
            piece->patternAreaWithinImage = cell;
            // Kept relative to the cell, so that adding it to another cell's origin gives the
            // matching place there.
            piece->modifiedPixelStartOffset = TPoint{part.left - cell.left, part.top - cell.top};
            piece->dataSize = TPoint{part.width, part.height};
            pieces.push_back(std::move(piece));
        }
    return pieces;
}

TPatternAttributesList TPatternDrawProcessor::splitToPatternPieces(const TFrame& colorFrame, const TFrame* alphaFrame,
                                                                  const TBooleanMap* modificationMap,
                                                                  const TRectangle& modifiedArea) const
{
    const TRectangle frameArea = colorFrame.getRectangle();
    TRectangle area = modifiedArea;
    area.clip(frameArea);
    TPatternAttributesList pieces = calculateCoveringPatternPositions(area, frameArea);
    TPatternAttributesList result;
    for (std::unique_ptr<TPatternAttributes>& piece : pieces) {
        const TRectangle part = PiecePart(*piece);
        piece->colorData = CopyOfPart(colorFrame, part);
        // A skipped piece stays in pieces and is freed on return, so an entry of result has its
        // colour data and no half-made copy.
        if (piece->colorData == nullptr)
            continue;
        // An alpha frame with another rectangle is ignored, and the piece is kept without alpha
        // data.
        if (alphaFrame != nullptr && alphaFrame->getRectangle() == frameArea) {
            piece->alphaData = CopyOfPart(*alphaFrame, part);
            if (piece->alphaData == nullptr)
                continue;
        }
        if (modificationMap != nullptr) {
            piece->modificationMap = std::make_unique<TBooleanMap>();
            if (!piece->modificationMap->resize(part.width, part.height, false))
                continue;
            piece->modificationMap->setValues(0, 0, *modificationMap, part);
        }
        result.push_back(std::move(piece));
    }
    return result;
}

void TPatternDrawProcessor::applyPatternRepeat(TFrame* colorFrame, TFrame* alphaFrame,
                                               const TBooleanMap* modificationMap,
                                               const TRectangle& modifiedArea,
                                               std::vector<TRectangle>* writtenAreas) const
{
    const int32_t w = FSettings.patternWidth;
    const int32_t h = FSettings.patternHeight;
    if (colorFrame == nullptr || w <= 0 || h <= 0)
        return;
    const TRectangle frameArea = colorFrame->getRectangle();
    TRectangle area = modifiedArea;
    area.clip(frameArea);
    if (area.width <= 0 || area.height <= 0)
        return;
    // An alpha frame of another size is left untouched while the colour frame is still processed.
    const bool withAlpha = alphaFrame != nullptr && alphaFrame->width() == colorFrame->width()
                           && alphaFrame->height() == colorFrame->height();
    // A map smaller than the frame is not used, since a part could reach past its edge; the pieces
    // are then written whole.
    const bool withMask = modificationMap != nullptr && modificationMap->getWidth() >= colorFrame->width()
                          && modificationMap->getHeight() >= colorFrame->height();

    // Every piece is taken before any is written: a copy may land on the source of another.
    std::vector<TPatternPiece> pieces;
    for (const std::unique_ptr<TPatternAttributes>& position : calculateCoveringPatternPositions(area, frameArea)) {
        const TRectangle part = PiecePart(*position);
        TPatternPiece piece;
        piece.offset = position->modifiedPixelStartOffset;
        piece.width = part.width;
        piece.height = part.height;
        piece.color = ReadArea(*colorFrame, part);
        if (withAlpha)
            piece.alpha = ReadArea(*alphaFrame, part);
        if (withMask)
            piece.mask = ReadMask(*modificationMap, part);
        pieces.push_back(std::move(piece));
    }

    // Pieces are written in list order, so where two cover the same place in a cell the later one
    // wins. Without a mask, an area over columns 8 to 22 with w = 10 gives pieces at offsets 8, 0
    // and 0: the second fills the full cell width and the third then replaces the first 3 columns.
    for (const TPatternPiece& piece : pieces)
        for (int32_t row = -1; int64_t{h} * row < int64_t{frameArea.height} + h; ++row)
            for (int32_t column = -1; int64_t{w} * column < int64_t{frameArea.width} + w; ++column) {
                // The cell numbers start at -1 and run past the canvas because a shift can move a
                // cell by almost its whole size either way. With h = 10 and a shift of 7, row -1
                // starts at -3 and fills rows 0 to 6.
                const TPoint origin = cellOrigin(column, row);
                // The destination clipped to the frame; the same amounts come off the piece.
                const int64_t left = int64_t{origin.x} + piece.offset.x;
                const int64_t top = int64_t{origin.y} + piece.offset.y;
                const int64_t x1 = std::max<int64_t>(left, 0);
                const int64_t y1 = std::max<int64_t>(top, 0);
                const int64_t x2 = std::min<int64_t>(left + piece.width, frameArea.width);
                const int64_t y2 = std::min<int64_t>(top + piece.height, frameArea.height);
                if (x2 <= x1 || y2 <= y1)
                    continue;
                // What the frame edge cuts off at the left and top is skipped in the piece. A
                // piece 5 wide starting at -2 gives x1 = 0, firstColumn = 2 and columns = 3.
                const auto firstColumn = static_cast<int32_t>(x1 - left);
                const auto firstRow = static_cast<int32_t>(y1 - top);
                const auto columns = static_cast<int32_t>(x2 - x1);
                const auto rows = static_cast<int32_t>(y2 - y1);
                WritePiece(*colorFrame, piece.color, piece.mask, piece.width, firstColumn, firstRow, columns, rows,
                           static_cast<int32_t>(x1), static_cast<int32_t>(y1));
                if (withAlpha)
                    WritePiece(*alphaFrame, piece.alpha, piece.mask, piece.width, firstColumn, firstRow, columns,
                               rows, static_cast<int32_t>(x1), static_cast<int32_t>(y1));
                // Rectangles are reported whole even where the mask left pixels unchanged, and
                // those of different pieces may overlap.
                if (writtenAreas != nullptr)
                    writtenAreas->push_back(
                        TRectangle::fromValues(static_cast<int32_t>(x1), static_cast<int32_t>(y1), columns, rows));
            }
}

// Going through a frame lets the other overload do the copying. The modification map chooses which
// pixels are copied, whatever the selection's own bits are.
void TPatternDrawProcessor::applyPatternRepeat(TBooleanMap& selection, const TBooleanMap* modificationMap,
                                               const TRectangle& modifiedArea) const
{
    TFrame frame;
    if (!TFrameConverter::fromBooleanMap(frame, selection))
        return;
    applyPatternRepeat(&frame, nullptr, modificationMap, modifiedArea);
    // Same size: the mask is rewritten in place, nothing is allocated.
    TFrameConverter::toBooleanMap(frame, selection);
}
