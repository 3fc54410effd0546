/*
 * Works out the grid of a sheet and copies frames between animation planes and grid cells. A grid
 * has to be set with setSizeByRows or setGrid first: the counts start at 0, and with no columns no
 * frame is placed or read. Composing and splitting share the same cell arithmetic, and pixels pass
 * one row at a time through a small buffer, clipped at the sheet's edges.
 */
#include "fileformats/sprite_sheet.h"

#include <algorithm>
#include <vector>

#include "fileformats/sprite_sheet_dialogs.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"

namespace {

// Copies the cell at (left, top) of the sheet into the frame, clipped to both.
void CopyCellToFrame(const TFrame& sheet, int32_t left, int32_t top, TFrame& frame)
{
    const int32_t count = std::min(frame.width(), sheet.width() - left);
    // A cell wholly right of the sheet gives a count of 0 or less, which must not reach the cast
    // to size_t below.
    if (count <= 0)
        return;
    std::vector<uint8_t> row(static_cast<size_t>(count));
    for (int32_t y = 0; y < frame.height() && top + y < sheet.height(); ++y) {
        sheet.getPixels(left, top + y, row.data(), count);
        frame.setPixels(0, y, row.data(), count);
    }
}

void CopyFrameToCell(const TFrame& frame, TFrame& sheet, int32_t left, int32_t top)
{
    // The clip is to the sheet, not to the cell. With left 32, a frame 16 wide and a sheet 40
    // wide, 8 columns are copied.
    const int32_t count = std::min(frame.width(), sheet.width() - left);
    if (count <= 0)
        return;
    std::vector<uint8_t> row(static_cast<size_t>(count));
    for (int32_t y = 0; y < frame.height() && top + y < sheet.height(); ++y) {
        frame.getPixels(0, y, row.data(), count);
        sheet.setPixels(left, top + y, row.data(), count);
    }
}

} // namespace

TBaseSpriteSheet::TBaseSpriteSheet(int32_t frameWidth, int32_t frameHeight)
    : FFrameWidth(std::max(frameWidth, 0)), FFrameHeight(std::max(frameHeight, 0))
{
}

void TBaseSpriteSheet::setSizeByRows(int32_t numFrames, int32_t rows)
{
    FFrameCount = std::max(numFrames, 0);
    FRows = std::max(rows, 1);
    // Rounds up: 10 frames in 3 rows give (10 + 2) / 3 = 4 columns.
    FColumns = (FFrameCount + FRows - 1) / FRows;
    // The product is taken in 64 bits so it cannot overflow. 1000 frames of width 100 in one row
    // would need 100000 pixels, so 320 columns stay and the frames take 4 rows.
    if (FFrameWidth > 0 && int64_t{FColumns} * FFrameWidth > MaxSheetWidth) {
        // At least one column, even for a frame wider than the limit, keeps the next division
        // valid.
        FColumns = std::max(MaxSheetWidth / FFrameWidth, 1);
        FRows = (FFrameCount + FColumns - 1) / FColumns;
    }
}

void TBaseSpriteSheet::setGrid(int32_t numFrames, int32_t columns, int32_t rows)
{
    FFrameCount = std::max(numFrames, 0);
    FColumns = std::max(columns, 0);
    FRows = std::max(rows, 0);
}

int32_t TBaseSpriteSheet::getWidth() const
{
    return FColumns * FFrameWidth;
}

int32_t TBaseSpriteSheet::getHeight() const
{
    return FRows * FFrameHeight;
}

int32_t TBaseSpriteSheet::requestFrameRowsByDialog(int32_t numFrames, int32_t numRows)
{
    // 12 frames in 4 rows are accepted unasked, 12 in 5 go to the dialog. The test against 0 comes
    // first because it guards the remainder.
    if (numRows > 0 && numFrames % numRows == 0)
        return numRows;
    ISpriteSheetDialogs* dialogs = SpriteSheetDialogs();
    return dialogs != nullptr ? dialogs->requestFrameRows(numFrames, numRows) : 0;
}

TSpriteSheet::TSpriteSheet(TFramePlanes& framePlanes)
    : TBaseSpriteSheet(framePlanes.width(), framePlanes.height()), FFramePlanes(framePlanes)
{
}

bool TSpriteSheet::applyFramesToSheet(TFrame* colorSheet, TFrame* alphaSheet, int32_t planeRestriction,
                                      int32_t startFrame)
{
    if (planeRestriction == 0)
        planeRestriction = 3;
    const auto compose = [&](TFrame* sheet, TFrameContainerType planeType) {
        // An absent sheet or plane counts as done, not as a failure.
        if (sheet == nullptr || !FFramePlanes.contains(planeType))
            return true;
        if (getWidth() > TFrame::MaxRunLength || !sheet->resize(getWidth(), getHeight()))
            return false;
        sheet->fill(0);
        // The palettes come from frame 1 of the plane, whatever startFrame is.
        if (const TFrame* first = FFramePlanes.getFrame(planeType, 1))
            sheet->setPalettes(*first);
        for (int32_t k = 0; k < FFrameCount && FColumns > 0; ++k) {
            const TFrame* frame = FFramePlanes.getFrame(planeType, startFrame + k);
            // With 4 columns of 16 x 16 cells, k = 6 lands in column 2 of row 1, at (32, 16).
            if (frame != nullptr)
                CopyFrameToCell(*frame, *sheet, (k % FColumns) * FFrameWidth, (k / FColumns) * FFrameHeight);
        }
        return true;
    };
    // Colour goes first and its failure skips alpha; when alpha fails, the colour sheet has
    // already been changed.
    return ((planeRestriction & 1) == 0 || compose(colorSheet, fctIndexedColor))
           && ((planeRestriction & 2) == 0 || compose(alphaSheet, fctAlpha));
}

void TSpriteSheet::readFramesFromSheet(const TFrame* colorSheet, const TFrame* alphaSheet, int32_t startFrame)
{
    const auto split = [&](const TFrame* sheet, TFrameContainerType planeType) {
        if (sheet == nullptr || !FFramePlanes.contains(planeType) || FColumns <= 0)
            return;
        for (int32_t k = 0; k < FFrameCount; ++k) {
            TFrame* frame = FFramePlanes.getFrame(planeType, startFrame + k);
            if (frame == nullptr)
                continue;
            CopyCellToFrame(*sheet, (k % FColumns) * FFrameWidth, (k / FColumns) * FFrameHeight, *frame);
            // Also reached when the cell lies outside the sheet image: such a frame keeps its
            // pixels but still takes the colour table.
            frame->setPalette(*sheet->getRgbTablePtr(), fpsOverrideBackup);
        }
    };
    split(colorSheet, fctIndexedColor);
    split(alphaSheet, fctAlpha);
}

void TSpriteSheet32::applyFrameToSheet(TBaseBitmap& sheet, const TBaseBitmap& trueColorFrame,
                                       int32_t frameIndex) const
{
    if (FColumns <= 0)
        return;
    // Offsets use the size of the passed image, not the stored frame size, so images for one sheet
    // must share one size to line up.
    const int32_t width = trueColorFrame.getWidth();
    const int32_t height = trueColorFrame.getHeight();
    sheet.setPixels((frameIndex % FColumns) * width, (frameIndex / FColumns) * height, width, height,
                    trueColorFrame, 0, 0);
}
