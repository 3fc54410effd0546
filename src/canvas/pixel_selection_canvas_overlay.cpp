/*
 * Decides whether and in which colours the selection outline shows, takes the mask and its
 * placement from the floating selection or the project, and paints the outline area by area. Each
 * area is narrowed to the visible part and to the placement before TOutlinePainter gets it. The
 * painter compares each mask line with its neighbour on either side and recolours screen pixels on
 * the selected side of a change. The colour depends on the canvas position alone, so pieces
 * painted separately fit together.
 */
#include "canvas/pixel_selection_canvas_overlay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/boolean_map.h"
#include "canvas/canvas_coordinate_calculator.h"
#include "canvas/canvas_view_information.h"
#include "core/preferences.h"
#include "model/image/base_bitmap.h"
#include "model/project/project.h"
#include "model/selection/floating_pixel_definition.h"

namespace {

// The remainder in C++ takes the sign of the dividend, so 8 is added to keep the result a valid
// index from 0 to 7: -3 gives -3, then 5. For 13 the added 8 drops out again and the result is 5.
int32_t Mod8(int64_t value)
{
    return static_cast<int32_t>(((value % 8) + 8) % 8);
}

// The selection mask being outlined, placed in the project.
struct TPlacedMask
{
    // Not owned. It must be set before a painter is built, because the constructor dereferences
    // it.
    const TBooleanMap* mask = nullptr;
    // Subtracting its left and top turns project coordinates into mask coordinates.
    TRectangle placement;
};

// Paints the border of one area of the mask, row edges then column edges.
// Mask lines are read whole into three rotating buffers (before, this, after);
// a screen line is read, patched and written back only when it has an edge.
class TOutlinePainter
{
public:
    // The bitmap, calculator, mask and pattern are kept as references and must outlive the
    // painter; only the placement is copied.
    TOutlinePainter(TBaseBitmap& bitmap, const TCanvasCoordinateCalculator& calculator, const TPlacedMask& mask,
                    const TSelectionPattern& pattern)
        : FBitmap(bitmap),
          FCalculator(calculator),
          FMask(*mask.mask),
          FPlacement(mask.placement),
          FPattern(pattern)
    {
    }

    void paint(const TRectangle& area)
    {
        const TRectangle canvasArea = FCalculator.projectToCanvas(area);
        if (canvasArea.isEmpty())
            return;
        // Row and column edges can meet in a corner pixel. Both passes give it the same colour, so
        // their order does not affect the picture.
        paintRowEdges(area, canvasArea);
        paintColumnEdges(area, canvasArea);
    }

private:
    void paintRowEdges(const TRectangle& area, const TRectangle& canvasArea)
    {
        // Canvas pixels per mask cell along the row. patchLine divides by it, so zero or less has
        // to stop here.
        const double factor = FCalculator.scale() * FCalculator.pixelSize().x;
        if (factor <= 0)
            return;
        const int32_t maskX = area.left - FPlacement.left;
        const int32_t count = area.width;
        std::vector<uint8_t> above(static_cast<size_t>(count));
        std::vector<uint8_t> row(static_cast<size_t>(count));
        std::vector<uint8_t> below(static_cast<size_t>(count));
        // Primes the buffers with the line before the area and its first line; the loop then reads
        // just one new line per step. For an area at the top of the mask this asks for line -1, so
        // what the mask returns there decides whether its outer border is outlined.
        FMask.getAsBytes(maskX, area.top - FPlacement.top - 1, count, above.data());
        FMask.getAsBytes(maskX, area.top - FPlacement.top, count, row.data());
        for (int32_t y = area.top; y <= area.getBottom(); ++y)
        {
            FMask.getAsBytes(maskX, y - FPlacement.top + 1, count, below.data());
            const int32_t topRow = FCalculator.projectToCanvas(TPoint{area.left, y}).y;
            // One less than the start of the next project row is the last screen row of this one.
            // At zoom 4, a row starting at canvas y 40 has its upper edge on 40 and its lower edge
            // on 43, both inside the selected pixel.
            const int32_t bottomRow = FCalculator.projectToCanvas(TPoint{area.left, y + 1}).y - 1;
            patchLine(canvasArea.left, topRow, canvasArea.width, factor, row, above, true);
            patchLine(canvasArea.left, bottomRow, canvasArea.width, factor, row, below, true);
            // Rotates the buffers without copying: this line becomes the one above, the one below
            // becomes this line, and the oldest buffer is overwritten by the next read.
            above.swap(row);
            row.swap(below);
        }
    }

    void paintColumnEdges(const TRectangle& area, const TRectangle& canvasArea)
    {
        // The same sweep turned by a quarter: the lines are mask columns and patchLine walks down
        // the screen, so the pixel height counts here.
        const double factor = FCalculator.scale() * FCalculator.pixelSize().y;
        if (factor <= 0)
            return;
        const int32_t maskY = area.top - FPlacement.top;
        const int32_t count = area.height;
        std::vector<uint8_t> left(static_cast<size_t>(count));
        std::vector<uint8_t> column(static_cast<size_t>(count));
        std::vector<uint8_t> right(static_cast<size_t>(count));
        FMask.getAsBytesVertical(area.left - FPlacement.left - 1, maskY, count, left.data());
        FMask.getAsBytesVertical(area.left - FPlacement.left, maskY, count, column.data());
        for (int32_t x = area.left; x <= area.getRight(); ++x)
        {
            FMask.getAsBytesVertical(x - FPlacement.left + 1, maskY, count, right.data());
            const int32_t leftColumn = FCalculator.projectToCanvas(TPoint{x, area.top}).x;
            const int32_t rightColumn = FCalculator.projectToCanvas(TPoint{x + 1, area.top}).x - 1;
            patchLine(leftColumn, canvasArea.top, canvasArea.height, factor, column, left, false);
            patchLine(rightColumn, canvasArea.top, canvasArea.height, factor, column, right, false);
            left.swap(column);
            column.swap(right);
        }
    }

    // Marks the screen pixels of one line (a row when horizontal, else a
    // column) whose mask cell is selected while its neighbour is not.
    void patchLine(int32_t x, int32_t y, int32_t length, double factor, const std::vector<uint8_t>& cells,
                   const std::vector<uint8_t>& neighbours, bool horizontal)
    {
        if (!hasEdge(cells, neighbours))
            return;
        // The buffer is a member so that its storage is reused from line to line. It is filled
        // from the bitmap first, so pixels off the edge are written back unchanged.
        FLine.resize(static_cast<size_t>(length));
        if (horizontal)
            FBitmap.getPixels(x, y, length, FLine.data());
        else
            FBitmap.getPixelsVertical(x, y, length, FLine.data());
        bool changed = false;
        for (int32_t i = 0; i < length; ++i)
        {
            // Maps a screen offset to its mask cell. At factor 4, offsets 0 to 3 fall in cell 0
            // and offset 4 in cell 1; at factor 0.5, offset 1 falls in cell 2 and cell 1 is passed
            // over.
            const auto cell = static_cast<size_t>(std::trunc(i / factor));
            // The index is checked first, as the projected length may reach past the last cell.
            if (cell >= cells.size() || cells[cell] == 0 || neighbours[cell] != 0)
                continue;
            const int64_t canvasX = horizontal ? static_cast<int64_t>(x) + i : x;
            const int64_t canvasY = horizontal ? y : static_cast<int64_t>(y) + i;
            // Indexing by absolute canvas position lets the stripes run on across neighbouring
            // lines and areas.
            FLine[static_cast<size_t>(i)] =
                FPattern[static_cast<size_t>(Mod8(canvasY))][static_cast<size_t>(Mod8(canvasX))];
            changed = true;
        }
        // When zoomed out, the edge found by hasEdge can sit in a cell that no screen pixel maps
        // to, and then there is nothing to write.
        if (!changed)
            return;
        if (horizontal)
            FBitmap.setPixels(x, y, length, FLine.data());
        else
            FBitmap.setPixelsVertical(x, y, length, FLine.data());
    }

    static bool hasEdge(const std::vector<uint8_t>& cells, const std::vector<uint8_t>& neighbours)
    {
        // Only selected cells with an unselected neighbour count. The opposite change is marked
        // when the selected line is itself the current one.
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i] != 0 && neighbours[i] == 0)
                return true;
        return false;
    }

    TBaseBitmap& FBitmap;
    const TCanvasCoordinateCalculator& FCalculator;
    const TBooleanMap& FMask;
    TRectangle FPlacement;
    const TSelectionPattern& FPattern;
    TPixelArray FLine;
};

} // namespace

TPixelSelectionCanvasOverlay::TPixelSelectionCanvasOverlay(const QString& id, int32_t zOrderPosition,
                                                           TProject& project)
    : TCanvasElement(id, zOrderPosition),
      FProject(project)
{
    setVisible(true);
    setCanvasViewBound(true);
}

bool TPixelSelectionCanvasOverlay::isOutlineShown() const
{
    // The preference hides the outline of both kinds of selection.
    if (!AppPresets.showMaskSelection)
        return false;
    const TFloatingPixelDefinition* floating = TFloatingPixelDefinition::of(FProject);
    // An active floating selection answers alone: while it is disabled, the project's own
    // selection does not show in its place.
    if (floating != nullptr && floating->isActive())
        return floating->enabled();
    return FProject.isPixelSelectionEnabled();
}

TSelectionPatternGenerator::TRenderMode TPixelSelectionCanvasOverlay::renderMode() const
{
    const TFloatingPixelDefinition* floating = TFloatingPixelDefinition::of(FProject);
    if (floating != nullptr && floating->isActive())
    {
        const TFloatingPixelData* pixels = floating->pixelData();
        // Missing pixel data and an active frame index that is not valid for the data both lead to
        // the warning colours. The stencil is asked only while nothing floats.
        const bool holdsActiveFrame = pixels != nullptr && pixels->isValidProjectFrameIndex(FProject.getActiveFrameIndex());
        return holdsActiveFrame ? TSelectionPatternGenerator::rmEmphasizeBlue : TSelectionPatternGenerator::rmWarning;
    }
    return FProject.stencil()->isEnabled(true) ? TSelectionPatternGenerator::rmEmphasizeGreen
                                               : TSelectionPatternGenerator::rmNormal;
}

void TPixelSelectionCanvasOverlay::render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                                          const ICanvasViewInformation& canvasViewInformation)
{
    if (!isOutlineShown())
        return;
    const auto mode = renderMode();

    TPlacedMask mask;
    const TFloatingPixelDefinition* floating = TFloatingPixelDefinition::of(FProject);
    const bool floatingActive = floating != nullptr && floating->isActive();
    if (floatingActive)
    {
        // Map and placement must come from the same source, since the painter locates mask cells
        // through the placement.
        mask.mask = floating->selectionMap();
        mask.placement = floating->projectArea();
    }
    else
    {
        mask.mask = FProject.pixelSelection()->map();
        mask.placement = FProject.getSizeAsRectangle();
    }
    if (mask.mask == nullptr)
        return;
    // The placement never reaches past the mask itself.
    mask.placement.width = std::min(mask.placement.width, mask.mask->getWidth());
    mask.placement.height = std::min(mask.placement.height, mask.mask->getHeight());

    const TCanvasCoordinateCalculator calculator = TCanvasCoordinateCalculator::build(canvasViewInformation);
    const TRectangle visibleArea = canvasViewInformation.getVisibleProjectArea();
    for (int32_t i = 0; i < projectAreas.count(); ++i)
    {
        const TSelectionPattern pattern = TSelectionPatternGenerator::getPattern(mode);
        TRectangle area = projectAreas.get(i);
        // Each clip narrows the area in place, so the next test works on what is left: columns 0
        // to 99, seen from 20 to 79 with a mask on 50 to 59, end as 50 to 59.
        if (area.clip(visibleArea).isEmpty())
            continue;
        // From here on the area's own cells lie inside the mask; only the neighbour lines read by
        // the painter can be one outside.
        if (area.clip(mask.placement).isEmpty())
            continue;
        // A floating selection is exempt, so its outline is not cut at the project's edges.
        if (!floatingActive && area.clip(FProject.getSizeAsRectangle()).isEmpty())
            continue;
        TOutlinePainter(canvasBitmap, calculator, mask, pattern).paint(area);
    }
}
