/*
 * Draws grid lines into a bitmap, layer by layer, so the order of the steps in render decides
 * which lines end up on top. Each call builds one TPass, which keeps the clipped screen rectangle,
 * the project rectangle and the view's mapping for that call. Box layers, the lock grid and the
 * stereo ruler are all reduced to TBoxLines and share drawBoxLines, while pattern layers and the
 * pattern-repeat grid have routines of their own. Every line ends in horizontalRun or verticalRun,
 * which copy pixels from a run buffer that the whole pass shares.
 */
#include "canvas/grid_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/rounding.h"
#include "canvas/canvas_view_information.h"
#include "model/image/base_bitmap.h"
#include "model/project/grid_settings.h"
#include "model/project/pattern_draw_processor.h"
#include "model/project/project.h"

namespace {

// The longest run written at once; longer lines are written in pieces.
constexpr int32_t MaxRunLength = 32000;
constexpr uint32_t LockGridColor = 10526880; // grey A0A0A0

// Remainder that stays in 0..divisor-1 for negative values too, where % alone gives a negative
// result: -3 with divisor 8 gives 5. The divisor must be positive. drawPattern uses the result as
// an array index.
int32_t FloorMod(int32_t value, int32_t divisor)
{
    const int32_t remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

} // namespace

TPixel GridLinePixel(uint32_t color)
{
    TPixel pixel;
    // The colour is unpacked from the low byte upwards: 255 is pure red, 65280 pure green and
    // 16711680 pure blue.
    pixel.red = static_cast<uint8_t>(color & 0xFF);
    pixel.green = static_cast<uint8_t>((color >> 8) & 0xFF);
    pixel.blue = static_cast<uint8_t>((color >> 16) & 0xFF);
    pixel.alpha = 255;
    return pixel;
}

// An aggregate filled by position, both in of() and for the lock grid in render. Adding or
// reordering fields means changing both lists, since many of the neighbouring fields share a type
// and a mix-up would still compile.
struct TGridRenderer::TBoxLines
{
    TGridEntryMode mode = grBox;
    bool horizontalRule = false;
    bool verticalRule = false;
    // Read only in mode grSingleVerticalRule; the two rule flags, the box height and the offsets
    // are read only in mode grBox.
    int32_t singleVerticalRulePos = 0;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    uint32_t color = 0;

    static TBoxLines of(const TGridEntry& entry)
    {
        return {entry.mode,     entry.horizontalRule, entry.verticalRule, entry.singleVerticalRulePos,
                entry.boxWidth, entry.boxHeight,      entry.offsetX,      entry.offsetY,
                entry.color};
    }
};

// One render call: the bitmap, the two areas, the view's mapping and the run buffer.
class TGridRenderer::TPass
{
public:
    TPass(TBaseBitmap& bitmap, const TRectangle& areaInScreen, const TRectangle& areaInProject,
          const ICanvasViewInformation& view)
        : FBitmap(bitmap),
          FScreen(areaInScreen),
          FProject(areaInProject),
          FViewPortCanvas(view.getViewPortCanvas()),
          FViewPortProject(view.getViewPortProject()),
          FScale(view.getScale()),
          FPixelSize(view.getPixelSize())
    {
    }

    double scale() const { return FScale; }

    // Draws either a box grid or one vertical rule, depending on the mode. The size tests use the
    // truncated screen size of a cell: a box of 2 at scale 1.6 and pixel size 1 measures 3.2,
    // counts as 3 and is drawn, while a box of 1 at scale 2.9 counts as 2 and is left out.
    void drawBoxLines(const TBoxLines& lines)
    {
        const TPixel color = GridLinePixel(lines.color);
        if (lines.mode == grBox && lines.horizontalRule && lines.boxHeight > 0 &&
            std::trunc(lines.boxHeight * FScale * FPixelSize.y) >= 3)
        {
            // Integer division finds a grid row near the area's top. With top 40, offset 3 and
            // height 16 this is 37 / 16 * 16 + 3 = 35, above the area, and the test against
            // FScreen.top skips it. With top 0 and offset 5 the quotient is 0 and the first row is
            // 5, already inside.
            const int32_t firstRow =
                (FProject.top - lines.offsetY) / lines.boxHeight * lines.boxHeight + lines.offsetY;
            // The loop has no bound of its own and ends at the break below. It gets there because
            // the height is positive and each step moves at least 3 screen pixels; the 64-bit
            // counter keeps the additions from overflowing.
            for (int64_t row = firstRow;; row += lines.boxHeight)
            {
                const int64_t y = mapY(row);
                if (y >= FBitmap.getHeight() || y >= screenBottomEnd())
                    break;
                if (y >= FScreen.top)
                    horizontalRun(FScreen.left, static_cast<int32_t>(y), FScreen.width, color);
            }
        }
        if (lines.mode == grBox && lines.verticalRule && lines.boxWidth > 0 &&
            std::trunc(lines.boxWidth * FScale * FPixelSize.x) >= 3)
        {
            // Columns work like the rows above, with the left edge and the horizontal offset.
            const int32_t firstColumn =
                (FProject.left - lines.offsetX) / lines.boxWidth * lines.boxWidth + lines.offsetX;
            for (int64_t column = firstColumn;; column += lines.boxWidth)
            {
                const int64_t x = mapX(column);
                if (x >= FBitmap.getWidth() || x >= screenRightEnd())
                    break;
                if (x >= FScreen.left)
                    verticalRun(static_cast<int32_t>(x), FScreen.top, FScreen.height, color);
            }
        }
        if (lines.mode == grSingleVerticalRule && lines.singleVerticalRulePos > 0 &&
            std::trunc(lines.singleVerticalRulePos * FScale * FPixelSize.x) >= 3)
        {
            const int64_t column = static_cast<int64_t>(FProject.left / lines.singleVerticalRulePos) * lines.boxWidth +
                                   lines.singleVerticalRulePos;
            const int64_t x = mapX(column);
            if (x >= FScreen.left && x < screenRightEnd())
                verticalRun(static_cast<int32_t>(x), FScreen.top, FScreen.height, color);
        }
    }

    // Walks the area cell by cell, one cell for each project pixel, and draws the top and left
    // lines that the pattern stores for it. It steps from the corner of FScreen instead of using
    // mapX and mapY, so that corner has to be the start of a project pixel.
    void drawPattern(const TGridEntry& entry)
    {
        const int32_t width = entry.patternWidth;
        const int32_t height = entry.patternHeight;
        // A pattern larger than its arrays would read past them.
        if (FScale <= 2.0 || width <= 0 || height <= 0 ||
            static_cast<int64_t>(width) * height >= TGridEntry::PatternCapacity)
            return;
        const TPixel color = GridLinePixel(entry.color);
        // Only the whole part of the scale counts, which keeps the steps in whole screen pixels:
        // scale 4 with pixel size 2 gives cells 8 wide.
        const int32_t cellWidth = static_cast<int32_t>(std::trunc(FScale)) * FPixelSize.x;
        const int32_t cellHeight = static_cast<int32_t>(std::trunc(FScale)) * FPixelSize.y;
        if (cellWidth <= 0 || cellHeight <= 0)
            return;
        // The pattern is anchored at project pixel 0, not at the area, so neighbouring areas
        // painted separately continue the same pattern. An area starting at column 21 with a
        // pattern 8 wide begins at pattern column 5.
        const int32_t firstColumn = FloorMod(FProject.left, width);
        int32_t row = FloorMod(FProject.top, height);
        int64_t y = FScreen.top;
        do
        {
            int32_t column = firstColumn;
            int64_t x = FScreen.left;
            do
            {
                // The cells are stored row by row: in a pattern 8 wide, column 3 of row 2 is entry
                // 19.
                const auto& lines = entry.patternGridLines[static_cast<size_t>(column + row * width)];
                if (lines.top)
                    horizontalRun(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                  static_cast<int32_t>(std::min<int64_t>(FBitmap.getWidth() - x, cellWidth)), color);
                // One pixel longer than the cell, so that the line also covers the top row of the
                // cell below. Both runs are shortened where they would pass the bitmap's edge.
                if (lines.left)
                    verticalRun(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                static_cast<int32_t>(std::min<int64_t>(FBitmap.getHeight() - y, cellHeight + 1)),
                                color);
                column = (column + 1) % width;
                x += cellWidth;
            } while (x < FBitmap.getWidth() && x < screenRightEnd());
            row = (row + 1) % height;
            y += cellHeight;
        } while (y < FBitmap.getHeight() && y < screenBottomEnd());
    }

    // A shift breaks the lines of one direction only. Without a shift both directions run through
    // the whole area; with rows shifted sideways the horizontal lines still do, but the vertical
    // ones become one segment per cell, and with shifted columns it is the other way round.
    void drawPatternRepeatGrid(const TPatternDrawProcessor& processor, uint32_t gridColor)
    {
        const TPatternRepeatSettings& settings = processor.getSettings();
        const int32_t cellWidth = settings.patternWidth;
        const int32_t cellHeight = settings.patternHeight;
        if (cellWidth <= 0 || cellHeight <= 0)
            return;
        const TPixel color = GridLinePixel(gridColor);
        if (settings.shiftMode == prsmNone || settings.shiftMode == prsmHorizontal)
            fullHorizontalLines(processor, cellHeight, color);
        if (settings.shiftMode == prsmNone || settings.shiftMode == prsmVertical)
            fullVerticalLines(processor, cellWidth, color);
        if (settings.shiftMode == prsmHorizontal)
            verticalSegments(processor, cellWidth, cellHeight, color);
        if (settings.shiftMode == prsmVertical)
            horizontalSegments(processor, cellWidth, cellHeight, color);
    }

private:
    // Box grids and rules round the product, halves to even.
    int64_t mapX(int64_t x) const
    {
        // The subtraction is done in 64 bits before the change to double. With the view port
        // starting at 10, scale 2.5 and pixel size 1, column 13 gives 7.5, which rounds to 8 here
        // and becomes 7 in truncX; the canvas offset is added afterwards.
        return RoundHalfToEven(static_cast<double>(x - FViewPortProject.left) * FScale * FPixelSize.x) +
               FViewPortCanvas.left;
    }
    int64_t mapY(int64_t y) const
    {
        return RoundHalfToEven(static_cast<double>(y - FViewPortProject.top) * FScale * FPixelSize.y) +
               FViewPortCanvas.top;
    }
    // The pattern-repeat grid truncates it.
    int64_t truncX(int64_t x) const
    {
        return static_cast<int64_t>(std::trunc(static_cast<double>(x - FViewPortProject.left) * FScale * FPixelSize.x)) +
               FViewPortCanvas.left;
    }
    int64_t truncY(int64_t y) const
    {
        return static_cast<int64_t>(std::trunc(static_cast<double>(y - FViewPortProject.top) * FScale * FPixelSize.y)) +
               FViewPortCanvas.top;
    }
    int64_t screenRightEnd() const { return static_cast<int64_t>(FScreen.left) + FScreen.width; }
    int64_t screenBottomEnd() const { return static_cast<int64_t>(FScreen.top) + FScreen.height; }
    // The right and bottom ends are exclusive: an area at 10 with width 5 holds columns 10 to 14.
    bool inScreenColumns(int64_t x) const { return x >= FScreen.left && x < screenRightEnd(); }
    bool inScreenRows(int64_t y) const { return y >= FScreen.top && y < screenBottomEnd(); }

    void fullHorizontalLines(const TPatternDrawProcessor& processor, int32_t cellHeight, TPixel color)
    {
        // Each step asks for the cell that holds the last row of a cell-high strip, not the first,
        // so that the line found does not lie above the area. With top 10, height 8 and unshifted
        // cells starting at 0, the first probe is row 17, whose cell starts at 16.
        for (int64_t d = 0; d < FProject.height; d += cellHeight)
        {
            const TPoint cell = processor.getPatternAreaStart(
                FProject.left, static_cast<int32_t>(FProject.top + d + cellHeight - 1));
            const int64_t y = truncY(cell.y);
            if (inScreenRows(y))
                horizontalRun(FScreen.left, static_cast<int32_t>(y), FScreen.width, color);
        }
    }

    void fullVerticalLines(const TPatternDrawProcessor& processor, int32_t cellWidth, TPixel color)
    {
        for (int64_t d = 0; d < FProject.width; d += cellWidth)
        {
            const TPoint cell = processor.getPatternAreaStart(static_cast<int32_t>(FProject.left + d + cellWidth - 1),
                                                              FProject.top);
            const int64_t x = truncX(cell.x);
            if (inScreenColumns(x))
                verticalRun(static_cast<int32_t>(x), FScreen.top, FScreen.height, color);
        }
    }

    // Rows shifted sideways: each cell's left edge, row by row.
    void verticalSegments(const TPatternDrawProcessor& processor, int32_t cellWidth, int32_t cellHeight,
                          TPixel color)
    {
        // One length serves all segments. It is rounded while the positions are truncated.
        const int32_t length = static_cast<int32_t>(RoundHalfToEven(cellHeight * FScale * FPixelSize.y));
        const int64_t viewPortEnd = static_cast<int64_t>(FViewPortCanvas.top) + FViewPortCanvas.height;
        for (int64_t d = 0; d < FProject.height; d += cellHeight)
        {
            for (int64_t e = 0; e < FProject.width; e += cellWidth)
            {
                // The column probe looks at the end of the step, to find a left edge inside the
                // area. The row probe looks at its start, so the first cell may begin above the
                // area and its segment is cut below.
                const TPoint cell = processor.getPatternAreaStart(
                    static_cast<int32_t>(FProject.left + e + cellWidth - 1), static_cast<int32_t>(FProject.top + d));
                // A cell starting below the area ends the whole walk, as the following rows lie
                // lower still; one starting right of it ends only this row.
                if (cell.y >= static_cast<int64_t>(FProject.top) + FProject.height)
                    return;
                if (cell.x >= static_cast<int64_t>(FProject.left) + FProject.width)
                    break;
                const int64_t x = truncX(cell.x);
                int64_t y = truncY(cell.y);
                int64_t runLength = length;
                if (y < FScreen.top)
                {
                    // The part above the area is taken off the length before y moves down: y -12
                    // with length 40 becomes y 0 with length 28.
                    runLength -= FScreen.top - y;
                    y = FScreen.top;
                }
                // This may leave zero or less, which the test for runLength >= 1 then drops.
                runLength = std::min(runLength, viewPortEnd - y);
                if (inScreenColumns(x) && runLength >= 1 && y < screenBottomEnd())
                    verticalRun(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(runLength),
                                color);
            }
        }
    }

    // Columns shifted up and down: each cell's top edge, column by column.
    void horizontalSegments(const TPatternDrawProcessor& processor, int32_t cellWidth, int32_t cellHeight,
                            TPixel color)
    {
        const int32_t length = static_cast<int32_t>(RoundHalfToEven(cellWidth * FScale * FPixelSize.x));
        const int64_t viewPortEnd = static_cast<int64_t>(FViewPortCanvas.left) + FViewPortCanvas.width;
        for (int64_t e = 0; e < FProject.width; e += cellWidth)
        {
            for (int64_t d = 0; d < FProject.height; d += cellHeight)
            {
                // The mirror image of verticalSegments: the row probe looks at the end of the step
                // and the column probe at its start, so here it is the left end of a segment that
                // may need cutting.
                const TPoint cell = processor.getPatternAreaStart(
                    static_cast<int32_t>(FProject.left + e), static_cast<int32_t>(FProject.top + d + cellHeight - 1));
                if (cell.x >= static_cast<int64_t>(FProject.left) + FProject.width)
                    return;
                if (cell.y >= static_cast<int64_t>(FProject.top) + FProject.height)
                    break;
                int64_t x = truncX(cell.x);
                const int64_t y = truncY(cell.y);
                int64_t runLength = length;
                if (x < FScreen.left)
                {
                    runLength -= FScreen.left - x;
                    x = FScreen.left;
                }
                runLength = std::min(runLength, viewPortEnd - x);
                if (inScreenRows(y) && runLength >= 1 && x < screenRightEnd())
                    horizontalRun(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(runLength),
                                  color);
            }
        }
    }

    // Runs longer than the buffer are written piece by piece.
    void horizontalRun(int32_t x, int32_t y, int32_t length, TPixel color)
    {
        // A length of 70000 is written as 32000, 32000 and 6000; zero or a negative length writes
        // nothing.
        for (int32_t done = 0; done < length;)
        {
            const int32_t piece = std::min(length - done, MaxRunLength);
            FBitmap.setPixels(x + done, y, piece, runOf(piece, color));
            done += piece;
        }
    }

    void verticalRun(int32_t x, int32_t y, int32_t length, TPixel color)
    {
        for (int32_t done = 0; done < length;)
        {
            const int32_t piece = std::min(length - done, MaxRunLength);
            FBitmap.setPixelsVertical(x, y + done, piece, runOf(piece, color));
            done += piece;
        }
    }

    // Returns at least length pixels of the colour. The buffer is refilled only when the colour
    // changes or it is too short, and it never shrinks, so short runs after a long one reuse it.
    // The pointer holds until the next refill.
    const TPixel* runOf(int32_t length, TPixel color)
    {
        // The size test also makes the first call fill the empty buffer when the wanted colour
        // equals the initial FRunColor.
        if (FRunColor != color || static_cast<int32_t>(FRun.size()) < length)
        {
            FRun.assign(static_cast<size_t>(std::max(length, static_cast<int32_t>(FRun.size()))), color);
            FRunColor = color;
        }
        return FRun.data();
    }

    TBaseBitmap& FBitmap;
    TRectangle FScreen;
    TRectangle FProject;
    TRectangle FViewPortCanvas;
    TRectangle FViewPortProject;
    double FScale;
    TPoint FPixelSize;
    TPixelArray FRun;
    TPixel FRunColor{};
};

// Only pointers are kept, so the project must outlive the renderer, and each render sees the
// settings as they are then.
TGridRenderer::TGridRenderer(TProject& project) : FProject(&project), FGridSettings(&project.gridSettings) {}

// FProject stays null, which makes render stop before the lock grid and the stereo ruler. The
// settings must outlive the renderer, so a temporary must not be passed.
TGridRenderer::TGridRenderer(const TGridSettings& gridSettings) : FGridSettings(&gridSettings) {}

void TGridRenderer::render(TBaseBitmap& destBitmap, TRectangle areaInScreen, const TRectangle& areaInProject,
                           const ICanvasViewInformation& canvasViewInformation, bool checkDisplayLimit)
{
    // Cuts the by-value copy, not the caller's rectangle. The passes need the result to be
    // non-empty: drawPattern draws its first cell before it tests any bound.
    areaInScreen.clip(destBitmap.getSizeAsRectangle());
    if (areaInScreen.isEmpty())
        return;
    TPass pass(destBitmap, areaInScreen, areaInProject, canvasViewInformation);
    const TGridSettings& settings = *FGridSettings;

    if (settings.enabled)
    {
        // Limits are compared with the whole part of the scale, so 4.8 counts as 4: it still
        // passes an end limit of 4 but fails a start limit of 5. A limit of 0 means none.
        const double zoom = std::trunc(pass.scale());
        for (auto it = settings.grids.rbegin(); it != settings.grids.rend(); ++it)
        {
            const TGridEntry& entry = **it;
            if (!entry.enabled)
                continue;
            if (checkDisplayLimit && ((entry.zoomStartLimit != 0 && zoom < entry.zoomStartLimit) ||
                                      (entry.zoomEndLimit != 0 && zoom > entry.zoomEndLimit)))
                continue;
            if (entry.mode == grPattern)
                pass.drawPattern(entry);
            else
                pass.drawBoxLines(TBoxLines::of(entry));
        }
    }

    if (settings.showPatternRepeatGrid)
    {
        // A processor set by the caller is used even when the project's pattern drawing is off;
        // that switch matters only for the project's own processor.
        const TPatternDrawProcessor* processor = FPatternDrawProcessor;
        if (processor == nullptr && FProject != nullptr && FProject->isPatternDrawingEnabled())
            processor = FProject->getPatternDrawProcessor();
        if (processor != nullptr)
            pass.drawPatternRepeatGrid(*processor, settings.patternRepeatGridColor);
    }

    if (FProject == nullptr)
        return;

    const TSnapGrid* lockGrid = FProject->lockGrid();
    // The lock grid and the ruler below depend neither on settings.enabled nor on the zoom limits
    // of the layers. The minimum cell size in drawBoxLines still holds for them.
    if (lockGrid != nullptr && lockGrid->Enabled && lockGrid->showGrid)
    {
        TBoxLines lines;
        // A layer with the same box size lends its colour and its choice of rules; otherwise both
        // rules are drawn in grey.
        if (const TGridEntry* sameSize = settings.findBoxGrid(lockGrid->width(), lockGrid->height()))
            lines = TBoxLines::of(*sameSize);
        else
            lines = {grBox, true, true, 0, lockGrid->width(), lockGrid->height(), 0, 0, LockGridColor};
        // Set after both branches, because the lock grid's own alignment has to replace the
        // offsets copied from the layer.
        lines.offsetX = lockGrid->alignLeft();
        lines.offsetY = lockGrid->alignTop();
        pass.drawBoxLines(lines);
    }

    const TStereoDrawProcessor* stereo = FProject->stereoDrawProcessor();
    if (stereo != nullptr && FProject->isStereoDrawingEnabled() && stereo->settings().showRulers)
    {
        // boxWidth stays 0, so the product in drawBoxLines vanishes and the rule stands at project
        // column baseOffset wherever the area starts. A baseOffset of 0 or less draws nothing.
        TBoxLines rule;
        rule.mode = grSingleVerticalRule;
        rule.singleVerticalRulePos = stereo->settings().baseOffset;
        rule.color = stereo->settings().rulerColor;
        pass.drawBoxLines(rule);
    }
}
