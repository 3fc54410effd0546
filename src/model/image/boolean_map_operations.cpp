/*
 * Classes each pixel near the set area of a mask by its 8 neighbours and lets an operation stamp a
 * pen into a second mask, which replaces the input at the end. The call order is prepare, one
 * process call per walked pixel, finalize, then the assignment back. Grow and outside border begin
 * with a copy of the input and stamp outside it, while shrink and inside border begin with its
 * inverse and stamp inside it. The input is not written during the walk, so earlier stamps cannot
 * change the class of a later pixel.
 */
#include "model/image/boolean_map_operations.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/image/oval_calculator.h"

using TBMO = TBooleanMapOperations;

namespace
{

// The class of the pixel at index i of `current`; the rows carry one zero
// margin byte on each side, so i - 1 and i + 1 are always valid.
TBMO::TDotType ClassifyDot(const uint8_t* above, const uint8_t* current, const uint8_t* below, size_t i)
{
    const bool edgesSet = current[i - 1] && current[i + 1] && above[i] && below[i];
    const bool anyEdgeSet = current[i - 1] || current[i + 1] || above[i] || below[i];
    const bool diagonalsSet = above[i - 1] && above[i + 1] && below[i - 1] && below[i + 1];
    const bool anyDiagonalSet = above[i - 1] || above[i + 1] || below[i - 1] || below[i + 1];
    if (current[i]) {
        // The edge neighbours decide first: a set pixel lacking both an edge and a diagonal
        // neighbour is a border pixel, not a satellite.
        if (!edgesSet)
            return TBMO::dtInsideBorder;
        return diagonalsSet ? TBMO::dtInside : TBMO::dtInsideSatellite;
    }
    if (anyEdgeSet)
        return TBMO::dtOutsideBorder;
    return anyDiagonalSet ? TBMO::dtOutsideSatellite : TBMO::dtOutside;
}

// out = not in.
bool AssignInverted(const TBooleanMap& in, TBooleanMap& out)
{
    if (!out.assign(in))
        return false;
    out.invert();
    return true;
}

} // namespace

// --- Shape-based operations ------------------------------------------------------------------------

TBMO::TShapeBasedOperation::TShapeBasedOperation(int32_t requestedSize, TShapeType shapeType, TDotType borderType,
                                                 TDotType satelliteType)
    : FSize(2 * std::clamp(requestedSize, 1, 0x3FFFFFFF) - 1), FShapeType(shapeType),
      FShapeDotTypes(dotTypeBit(borderType))
{
    // A one-pixel pen touching diagonal-only neighbours would grow corners.
    if (FSize > 1)
        FShapeDotTypes |= dotTypeBit(satelliteType);
}

bool TBMO::TShapeBasedOperation::prepare(const TBooleanMap&, TBooleanMap&)
{
    // The constructor makes FSize odd, so the pen has a middle pixel, and its clamp keeps 2 n - 1
    // within int32_t.
    if (!FShape.resize(FSize, FSize, false))
        return false;
    if (FShapeType == stSquare) {
        FShape.fill();
        return true;
    }
    const TScanlineAreaArray rows = OvalScanlines(FSize, FSize);
    for (size_t row = 0; row < rows.size(); ++row)
        FShape.fill(rows[row].offset, static_cast<int32_t>(row), rows[row].width, true);
    return true;
}

void TBMO::TShapeBasedOperation::process(const TBooleanMap&, TBooleanMap& out, int32_t x, int32_t y,
                                         TDotType dotType)
{
    // A requested size of 2 gives a pen of 3, and 3 / 2 = 1 places it from x - 1 to x + 1. Centred
    // one pixel outside a straight border it reaches 2 pixels out, so the requested size is the
    // depth of the change.
    if ((FShapeDotTypes & dotTypeBit(dotType)) != 0)
        out.logicOr(x - FSize / 2, y - FSize / 2, FShape);
}

TBMO::TOperationGrow::TOperationGrow(int32_t size, TShapeType shapeType)
    : TShapeBasedOperation(size, shapeType, dtOutsideBorder, dtOutsideSatellite)
{
}

bool TBMO::TOperationGrow::prepare(const TBooleanMap& in, TBooleanMap& out)
{
    return TShapeBasedOperation::prepare(in, out) && out.assign(in);
}

TBMO::TOperationShrink::TOperationShrink(int32_t size, TShapeType shapeType)
    : TShapeBasedOperation(size, shapeType, dtInsideBorder, dtInsideSatellite)
{
}

bool TBMO::TOperationShrink::prepare(const TBooleanMap& in, TBooleanMap& out)
{
    // On the inverted mask removing pixels becomes setting them, so the same logicOr stamping
    // serves here.
    return TShapeBasedOperation::prepare(in, out) && AssignInverted(in, out);
}

void TBMO::TOperationShrink::finalize(const TBooleanMap&, TBooleanMap& out)
{
    // not (not in or stamps) is the input without the stamps.
    out.invert();
}

TBMO::TOperationInsideBorder::TOperationInsideBorder(int32_t size, TShapeType shapeType)
    : TShapeBasedOperation(size, shapeType, dtInsideBorder, dtInsideSatellite)
{
}

bool TBMO::TOperationInsideBorder::prepare(const TBooleanMap& in, TBooleanMap& out)
{
    return TShapeBasedOperation::prepare(in, out) && AssignInverted(in, out);
}

void TBMO::TOperationInsideBorder::finalize(const TBooleanMap& in, TBooleanMap& out)
{
    // Before this, out holds everything outside the input plus the stamps; the input as a mask
    // leaves just the stamped pixels within it.
    out.logicAnd(0, 0, in);
}

TBMO::TOperationOutsideBorder::TOperationOutsideBorder(int32_t size, TShapeType shapeType)
    : TShapeBasedOperation(size, shapeType, dtOutsideBorder, dtOutsideSatellite)
{
}

bool TBMO::TOperationOutsideBorder::prepare(const TBooleanMap& in, TBooleanMap& out)
{
    return TShapeBasedOperation::prepare(in, out) && out.assign(in);
}

void TBMO::TOperationOutsideBorder::finalize(const TBooleanMap& in, TBooleanMap& out)
{
    // Taking the input away again leaves the newly stamped pixels.
    out.subtract(0, 0, in);
}

// --- The walk ----------------------------------------------------------------------------------------

std::unique_ptr<TBMO::TShapeBasedOperation> TBMO::createOperation(TSelectionBorderModifcationMode mode,
                                                                  int32_t size, TShapeType shapeType)
{
    switch (mode) {
    case sbmmGrow: return std::make_unique<TOperationGrow>(size, shapeType);
    case sbmmShrink: return std::make_unique<TOperationShrink>(size, shapeType);
    case sbmmInsideBorder: return std::make_unique<TOperationInsideBorder>(size, shapeType);
    case sbmmOutsideBorder: return std::make_unique<TOperationOutsideBorder>(size, shapeType);
    }
    // Reached for a value outside the four modes; process accepts the null and leaves the mask as
    // it is.
    return nullptr;
}

bool TBMO::process(TBooleanMap& map, TOperation* operation)
{
    if (operation == nullptr)
        return true;
    TRectangle area = map.getMinArea();
    if (area.isEmpty())
        return true;
    // Unset pixels that touch the set area lie one pixel beyond its bounds, and grow and outside
    // border stamp there. Pixels further away are dtOutside, which none of the four operations
    // stamps.
    area.increase(1);
    area.clip(map.getSize());

    TBooleanMap out;
    if (!out.resize(map.getWidth(), map.getHeight(), false) || !operation->prepare(map, out))
        return false;

    // Three rows with a zero margin byte on each side; rows outside the map stay 0.
    const size_t rowBytes = static_cast<size_t>(area.width) + 2;
    std::vector<uint8_t> above(rowBytes, 0);
    std::vector<uint8_t> current(rowBytes, 0);
    std::vector<uint8_t> below(rowBytes, 0);
    const auto readRow = [&](int32_t y, std::vector<uint8_t>& row) {
        std::fill(row.begin(), row.end(), 0);
        if (y >= 0 && y < map.getHeight())
            map.getAsBytes(area.left, y, area.width, row.data() + 1);
    };
    // The row above the first one can stay zero: it lies outside the map or beyond the widened
    // area, where nothing is set.
    readRow(area.top, current);
    for (int32_t y = area.top; y <= area.getBottom(); ++y) {
        readRow(y + 1, below);
        for (int32_t i = 0; i < area.width; ++i)
            operation->process(map, out, area.left + i, y,
                               ClassifyDot(above.data(), current.data(), below.data(), static_cast<size_t>(i) + 1));
        // The swaps move the window down without copying: above gets row y, current gets row y +
        // 1, and the stale buffer in below is overwritten by the next readRow.
        std::swap(above, current);
        std::swap(current, below);
    }

    operation->finalize(map, out);
    return map.assign(out);
}
