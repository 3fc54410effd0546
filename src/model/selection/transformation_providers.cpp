/*
 * Turns a quad, a scaled rectangle or a bend into a map that tells which source pixel, if any,
 * each target pixel takes. Setters only store values; update compares the geometry with that of
 * the last call and, where a compared value differs or force is set, resizes and refills the map.
 * A reset, empty map is a valid result, read as "copy the source unchanged". Target positions and
 * hashes are worked out from the current geometry at each call, so a move shows in them even
 * before update has run.
 */
#include "model/selection/transformation_providers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "base/crc32.h"
#include "base/rounding.h"
#include "model/selection/row_bands.h"

namespace {

// CRC-32 of the values as little-endian 32-bit integers.
uint32_t ProviderHashOf(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(values.size() * 4);
    for (int32_t value : values) {
        const auto bits = static_cast<uint32_t>(value);
        // Shifting fixes the byte order whatever the host's own order is: 258 is pushed as 2, 1,
        // 0, 0.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return CalculateCrc32(bytes.data(), static_cast<int64_t>(bytes.size()));
}

uint32_t ProviderHashOf(const TRectangle& area)
{
    return ProviderHashOf({area.left, area.top, area.width, area.height});
}

// An empty limit stands for no limit, not for an area of nothing; the area then comes back whole.
TRectangle ProviderAreaClippedToLimit(TRectangle area, const TRectangle& limit)
{
    if (!limit.isEmpty())
        area.clip(limit);
    return area;
}

// The shift of row (column) i of a bend over `count` rows: the full amount
// at the pivot, nothing at the first and last row, a quarter sine between.
int32_t BendOffset(int32_t i, int32_t pivot, int32_t count, int32_t amount)
{
    constexpr double halfPi = std::numbers::pi / 2;
    if (i > pivot && count - pivot - 1 <= 0)
        return 0; // a clipped area past the source's last row
    // Past the pivot the angle runs from a quarter turn to a half turn, so the sine falls from 1
    // to 0. With 9 rows, pivot 4 and amount 10, row 6 gets sin(135°) * 10 = 7.07, rounded to 7,
    // and row 8 gets 0.
    if (i > pivot)
        return static_cast<int32_t>(RoundHalfAwayFromZero(
            std::sin(static_cast<double>(i - pivot) / (count - pivot - 1) * halfPi + halfPi) * amount));
    // With pivot 0 there is no rising side, and the division below would be by zero. Otherwise the
    // rise mirrors the fall: row 2 of the example above also gets 7.
    if (pivot == 0)
        return amount;
    return static_cast<int32_t>(RoundHalfAwayFromZero(std::sin(static_cast<double>(i) / pivot * halfPi) * amount));
}

} // namespace

// --- Four-point providers ------------------------------------------------------------------------

TBaseFourPointTransformationProvider::TBaseFourPointTransformationProvider(
    const TFourPointTransformation& fourPointTransformation,
    std::unique_ptr<TFourPointTransformationProcessor> processor)
    : FFourPointTransformationProcessor(std::move(processor)), FFourPointTransformation(fourPointTransformation),
      FPreviousFourPointTransformation(std::make_unique<TFourPointTransformation>())
{
    // A null processor is accepted. One that exists gets the runner once, before a map is built,
    // so that it can split its work into bands of rows.
    if (FFourPointTransformationProcessor)
        FFourPointTransformationProcessor->setRowBandRunner(RunInRenderRowBands);
}

TBaseFourPointTransformationProvider::~TBaseFourPointTransformationProvider() = default;

TPoint TBaseFourPointTransformationProvider::getTargetPosition() const
{
    return FFourPointTransformation.getTargetArea().getTopLeft();
}

TRectangle TBaseFourPointTransformationProvider::getEffectiveTargetArea() const
{
    TRectangle area = FFourPointTransformation.getTargetArea();
    // A map built under a limit can be smaller than the quad, so its size counts. Without a map
    // the quad's own size stands.
    if (!FTransformationMap.isEmpty()) {
        area.width = FTransformationMap.width();
        area.height = FTransformationMap.height();
    }
    return ProviderAreaClippedToLimit(area, FTargetLimit);
}

// Has three outcomes: nothing relevant changed (false, map kept), the quad only moved by whole
// pixels (true, map kept), or the map is built again (true). The quad is held by reference, so its
// earlier state has to be copied into previous on each of these paths.
bool TBaseFourPointTransformationProvider::update(const TRectangle& targetLimit, bool force)
{
    const TFourPointTransformation& quad = FFourPointTransformation;
    TFourPointTransformation& previous = *FPreviousFourPointTransformation;
    // The map depends on the floored corners only.
    if (!force && targetLimit.equals(FTargetLimit) && !quad.isCornersDifferent(previous, true)) {
        // The floored corners are equal, but their fractions may differ; the next translation test
        // has to start from the current quad.
        previous.assign(quad);
        return false;
    }
    FTargetLimit = targetLimit;
    // Not taken under a non-empty limit: there a move changes which part of the quad lies inside
    // the limit, so the map must be built again.
    if (!force && targetLimit.isEmpty() && quad.isIntTranslationOnly(previous)) {
        // Only moved: the map still fits.
        previous.assign(quad);
        return true;
    }
    const TRectangle targetArea = quad.getTargetArea();
    TRectangle buildArea = TRectangle::fromValues(0, 0, targetArea.width, targetArea.height);
    if (!targetLimit.isEmpty()) {
        TRectangle limit = targetLimit;
        // The limit comes in canvas coordinates, the build area is relative to the quad's
        // top-left. For a 40 x 30 target at (100, 50) and a 100 x 20 limit at (110, 40), the limit
        // moves to (10, -10) and leaves a build area of 30 x 10 at (10, 0).
        limit.move(-targetArea.left, -targetArea.top);
        buildArea.clip(limit);
    }
    previous.assign(quad);
    calculateMap(buildArea);
    return true;
}

// Leaves the map as it is; subclasses that need one override this.
void TBaseFourPointTransformationProvider::calculateMap(const TRectangle& /*area*/)
{
}

uint32_t TBaseFourPointTransformationProvider::getHash(bool ignoreShiftOnly) const
{
    const TFourPointTransformation& quad = FFourPointTransformation;
    // Subtracting the floored origin makes whole-pixel moves vanish from the hash: corners at x 10
    // and 14 become 0 and 4, the same as after a move to 30 and 34.
    const TPoint origin = ignoreShiftOnly ? quad.getTargetAreaTopLeft().intPoint(false) : TPoint{0, 0};
    auto corner = [&](THandleType handle) {
        const TPoint position = quad.getPosition(handle).intPoint(false);
        return TPoint{position.x - origin.x, position.y - origin.y};
    };
    const TPoint topLeft = corner(hetTopLeft);
    const TPoint topRight = corner(hetTopRight);
    const TPoint bottomRight = corner(hetBottomRight);
    const TPoint bottomLeft = corner(hetBottomLeft);
    return ProviderHashOf({topLeft.x, topLeft.y, topRight.x, topRight.y, bottomRight.x, bottomRight.y, bottomLeft.x,
                   bottomLeft.y});
}

// Any type other than ttPerspective gets the linear processor. The first branch names the base
// pointer type because pointers to the two processor classes have no common type for the
// conditional.
TFreeFourPointTransformationProvider::TFreeFourPointTransformationProvider(
    const TFourPointTransformation& fourPointTransformation, TTransformationType transformationType)
    : TBaseFourPointTransformationProvider(
          fourPointTransformation,
          transformationType == ttPerspective
              ? std::unique_ptr<TFourPointTransformationProcessor>(
                    std::make_unique<TFourPointTransformationPerspectiveProcessor>())
              : std::make_unique<TFourPointTransformationLinearProcessor>()),
      FTranformationType(transformationType)
{
}

void TFreeFourPointTransformationProvider::calculateMap(const TRectangle& area)
{
    // The area is empty when the limit misses the quad. Resetting drops the map of an earlier
    // shape, which would otherwise still be applied.
    if (FFourPointTransformation.isInitial() || area.isEmpty()) {
        FTransformationMap.reset();
        return;
    }
    // The processor fills the map in place, so the map must have the area's size first; if that
    // fails, nothing is written.
    if (!FTransformationMap.setSize(area.width, area.height))
        return;
    FFourPointTransformationProcessor->transform(FFourPointTransformation, FTransformationMap, area);
}

// --- Scale provider ------------------------------------------------------------------------------

TRectangle TScaleTransformationProvider::getEffectiveTargetArea() const
{
    return ProviderAreaClippedToLimit(FTargetArea, FTargetLimit);
}

bool TScaleTransformationProvider::update(const TRectangle& targetLimit, bool force)
{
    // Only the target's size and the limit are compared. A new source size alone does not count as
    // a change, so it needs force to reach the map.
    if (!force && targetLimit.equals(FTargetLimit) && FPreviousTargetArea.sizeEquals(FTargetArea)) {
        FPreviousTargetArea = FTargetArea;
        return false;
    }
    FTargetLimit = targetLimit;
    FPreviousTargetArea = FTargetArea;
    rebuild();
    return true;
}

void TScaleTransformationProvider::rebuild()
{
    const int32_t targetWidth = FTargetArea.width;
    const int32_t targetHeight = FTargetArea.height;
    // setSize comes last so that it is reached only with usable sizes; its failure also ends in an
    // empty map.
    if (FSourceSize.x <= 0 || FSourceSize.y <= 0 || FTargetArea.isEmpty()
        || !FTransformationMap.setSize(targetWidth, targetHeight)) {
        FTransformationMap.reset();
        return;
    }
    FTransformationMap.clearSources();
    // Columns first: every row takes the same ones.
    std::vector<float> columns(static_cast<size_t>(targetWidth));
    // Truncation keeps the result below the source width. A source 3 wide on a target 7 wide gives
    // columns 0, 0, 0, 1, 1, 2, 2.
    for (int32_t x = 0; x < targetWidth; ++x)
        columns[static_cast<size_t>(x)] =
            static_cast<float>(std::trunc(static_cast<double>(x * FSourceSize.x) / targetWidth));
    for (int32_t y = 0; y < targetHeight; ++y) {
        const auto sourceY = static_cast<float>(std::trunc(static_cast<double>(y * FSourceSize.y) / targetHeight));
        TTransformationMapEntry* row = FTransformationMap.row(y);
        for (int32_t x = 0; x < targetWidth; ++x)
            row[x] = {columns[static_cast<size_t>(x)], sourceY};
    }
}

uint32_t TScaleTransformationProvider::getHash(bool /*ignoreShiftOnly*/) const
{
    return ProviderHashOf(FTargetArea);
}

// --- Null provider -------------------------------------------------------------------------------

uint32_t TNullTransformationProvider::getHash(bool /*ignoreShiftOnly*/) const
{
    // The rectangle is this provider's whole state, so a move changes the hash even when shifts
    // are to be ignored.
    return ProviderHashOf(FTargetArea);
}

// --- Bend provider -------------------------------------------------------------------------------

TRectangle TBendTransformationProvider::getUnclippedTargetArea() const
{
    // A negative pull moves the left edge as well: position 20, width 50 and pull -8 give left 12
    // and width 58, while pull 8 gives left 20 and width 58.
    if (FBendMode == bmHorizontal)
        return TRectangle::fromValues(FTargetPosition.x + std::min(FDelta.x, 0), FTargetPosition.y,
                                      FSourceSize.x + std::abs(FDelta.x), FSourceSize.y);
    return TRectangle::fromValues(FTargetPosition.x, FTargetPosition.y + std::min(FDelta.y, 0), FSourceSize.x,
                                  FSourceSize.y + std::abs(FDelta.y));
}

TRectangle TBendTransformationProvider::getEffectiveTargetArea() const
{
    return ProviderAreaClippedToLimit(getUnclippedTargetArea(), FTargetLimit);
}

bool TBendTransformationProvider::update(const TRectangle& targetLimit, bool force)
{
    const TRectangle area = getEffectiveTargetArea();
    if (!force && targetLimit.equals(FTargetLimit) && FPreviousTargetArea.sizeEquals(area)) {
        FPreviousTargetArea = area;
        return false;
    }
    FTargetLimit = targetLimit;
    FPreviousTargetArea = area;
    rebuild();
    return true;
}

void TBendTransformationProvider::rebuild()
{
    // Reads FTargetLimit, which is why update stores the new limit before it calls this.
    const TRectangle area = getEffectiveTargetArea();
    if (FSourceSize.x <= 0 || FSourceSize.y <= 0 || area.isEmpty()
        || !FTransformationMap.setSize(area.width, area.height)) {
        FTransformationMap.reset();
        return;
    }
    // The loops below write only entries that hit the source; the rest must not keep values of an
    // earlier bend.
    FTransformationMap.clearSources();
    const int32_t width = area.width;
    const int32_t height = area.height;
    if (FBendMode == bmHorizontal) {
        // The clamp needs a source at least one pixel high, which the check above ensures.
        const int32_t pivot = std::clamp(FDelta.y, 0, FSourceSize.y - 1);
        const int32_t amount = FDelta.x;
        for (int32_t i = 0; i < height; ++i) {
            const int32_t offset = BendOffset(i, pivot, height, amount);
            TTransformationMapEntry* row = FTransformationMap.row(i);
            for (int32_t x = 0; x < width; ++x) {
                // Undoes the area's shift to the left and the row's own offset. With pull -8 the
                // pivot row has offset -8, so x 0 reads column 0; a row with offset 0 reads column
                // 0 at x 8 and has no source before it. The row index needs no check, as the area
                // is never taller than the source.
                const int32_t column = x + std::min(amount, 0) - offset;
                if (column >= 0 && column < FSourceSize.x)
                    row[x] = {static_cast<float>(column), static_cast<float>(i)};
            }
        }
        return;
    }
    const int32_t pivot = std::clamp(FDelta.x, 0, FSourceSize.x - 1);
    const int32_t amount = FDelta.y;
    // The same with the axes swapped. An offset belongs to a column here, so columns form the
    // outer loop and the row is looked up for each entry.
    for (int32_t i = 0; i < width; ++i) {
        const int32_t offset = BendOffset(i, pivot, width, amount);
        for (int32_t y = 0; y < height; ++y) {
            const int32_t sourceRow = y + std::min(amount, 0) - offset;
            if (sourceRow >= 0 && sourceRow < FSourceSize.y)
                FTransformationMap.row(y)[i] = {static_cast<float>(i), static_cast<float>(sourceRow)};
        }
    }
}

uint32_t TBendTransformationProvider::getHash(bool /*ignoreShiftOnly*/) const
{
    const TRectangle area = getEffectiveTargetArea();
    // The delta is needed because bends with different pivots can share one area. It goes in
    // unclamped, so two pivots beyond the last row hash differently though they bend alike.
    return ProviderHashOf({area.left, area.top, area.width, area.height, FDelta.x, FDelta.y});
}
