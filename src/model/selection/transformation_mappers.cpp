#include "model/selection/transformation_mappers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "base/rounding.h"
#include "model/image/frame.h"
#include "model/selection/row_bands.h"

namespace {

// The frames one transform works on.
struct TMappingFrames
{
    TFrame* sourceColor = nullptr;
    TFrame* sourceAlpha = nullptr; // null unless alpha is processed
    TFrame* targetColor = nullptr;
    TFrame* targetAlpha = nullptr; // null unless alpha is processed
    int32_t transparentColor = -1;

    bool valid() const { return sourceColor != nullptr && targetColor != nullptr; }
    bool processAlpha() const { return sourceAlpha != nullptr; }
};

void ClearTarget(const TMappingFrames& frames)
{
    frames.targetColor->fill(static_cast<uint8_t>(std::max(frames.transparentColor, 0)));
    if (frames.processAlpha())
        frames.targetAlpha->fill(0);
}

// Target cleared to transparent unless the caller writes every pixel itself;
// a processed target alpha takes the source alpha's table.
TMappingFrames PrepareFrames(IFrameProvider& source, TFramePlanes& target, int32_t targetFrameIndex,
                             bool clearTarget = true)
{
    TMappingFrames frames;
    frames.sourceColor = source.getFrame(fctIndexedColor);
    frames.targetColor = target.getFrame(fctIndexedColor, targetFrameIndex);
    if (!frames.valid())
        return frames;
    frames.transparentColor = source.getTransparentColorIndex();
    TFrame* sourceAlpha = source.getFrame(fctAlpha);
    TFrame* targetAlpha = target.getFrame(fctAlpha, targetFrameIndex);
    if (sourceAlpha != nullptr && targetAlpha != nullptr) {
        frames.sourceAlpha = sourceAlpha;
        frames.targetAlpha = targetAlpha;
    }
    if (clearTarget)
        ClearTarget(frames);
    if (frames.processAlpha()) {
        frames.targetAlpha->setPalette(*frames.sourceAlpha->getRgbTablePtr(), fpsOnlyWriteCurrent);
    }
    return frames;
}

bool HasMap(const TTransFormationMap* map)
{
    return map != nullptr && !map->isEmpty();
}

// Copies area of the source frames to (0, 0) of the target frames.
void CopyArea(const TMappingFrames& frames, const TRectangle& area)
{
    if (area.isEmpty())
        return;
    frames.sourceColor->copyTo(frames.targetColor, area.left, area.top, area.getRight(), area.getBottom(), 0, 0);
    if (frames.processAlpha())
        frames.sourceAlpha->copyTo(frames.targetAlpha, area.left, area.top, area.getRight(), area.getBottom(), 0, 0);
}

uint8_t* PixelRow(TFrame& frame, int32_t y)
{
    return frame.picture().getPointer(static_cast<int64_t>(y) * frame.width());
}

uint8_t RoundToByte(float value)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(RoundHalfAwayFromZero(value), 0, 255));
}

// TTransFormationMap::nearestSourceIndex for a chunk of entries, with the
// same answers: floor(position + 0.5) clamped to 0 .. last, NaN giving 0.
// A position is clamped first, which changes no answer, and
// floor(p + 0.5) = (floor(2p) + 1) / 2 needs no double, as doubling is exact.
// The selects vectorise only where a comparison may not trap (a NaN then
// simply fails it), as in the four-point processors' spans.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-trapping-math")
#endif
void NearestIndexes(const TTransformationMapEntry* chunk, int32_t count, int32_t lastColumn, int32_t lastRow,
                    int32_t* columns, int32_t* rows, uint8_t* hasSource)
{
    // Exact: frame sizes stay far below 2^24.
    const auto lastX = static_cast<float>(lastColumn);
    const auto lastY = static_cast<float>(lastRow);
    for (int32_t i = 0; i < count; ++i) {
        float x = chunk[i].x;
        float y = chunk[i].y;
        hasSource[i] = x == x ? 0xFF : 0;
        x = x > 0.0F ? x : 0.0F;
        y = y > 0.0F ? y : 0.0F;
        x = x < lastX ? x : lastX;
        y = y < lastY ? y : lastY;
        columns[i] = (static_cast<int32_t>(x + x) + 1) >> 1;
        rows[i] = (static_cast<int32_t>(y + y) + 1) >> 1;
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// Nearest-neighbour reads of one map row. The runs without a source at both
// ends of the row (the outside of a turned quad) are only cleared or
// skipped. Between them, the source positions of a chunk of entries are
// computed first, without branches so that the compiler can vectorise it,
// and the bytes are then read with no branch per pixel (a store through a
// byte pointer could alias anything, so the loops keep what they read in
// locals). Entries without a source are skipped or written transparent.
class TNearestRowMapper
{
public:
    TNearestRowMapper(const uint8_t* sourceColor, const uint8_t* sourceAlpha, int64_t sourceStride,
                      int32_t lastColumn, int32_t lastRow)
        : FSourceColor(sourceColor), FSourceAlpha(sourceAlpha), FSourceStride(sourceStride),
          FLastColumn(lastColumn), FLastRow(lastRow)
    {
    }

    // Pixels without a source are then written with this index (alpha 0)
    // instead of being left as they are.
    void writeTransparentPixels(uint8_t transparentColor) { FTransparentColor = transparentColor; }

    // targetAlpha null: colour only.
    void mapRow(const TTransformationMapEntry* entries, int32_t columns, uint8_t* targetColor,
                uint8_t* targetAlpha)
    {
        int32_t first = 0;
        while (first < columns && !entries[first].hasSource())
            ++first;
        int32_t end = columns;
        while (end > first && !entries[end - 1].hasSource())
            --end;
        const bool writeAll = FTransparentColor >= 0;
        if (writeAll) {
            // No prior clearing: every pixel is written.
            clearOutside(targetColor, columns, first, end, static_cast<uint8_t>(FTransparentColor));
            if (targetAlpha != nullptr)
                clearOutside(targetAlpha, columns, first, end, 0);
        }
        for (int32_t chunkStart = first; chunkStart < end; chunkStart += ChunkSize) {
            const int32_t count = std::min(ChunkSize, end - chunkStart);
            computeIndexes(entries + chunkStart, count);
            uint8_t* color = targetColor + chunkStart;
            uint8_t* alpha = targetAlpha != nullptr ? targetAlpha + chunkStart : nullptr;
            if (writeAll)
                readAll(color, alpha, count); // those without a source transparent (index 0 is a valid read)
            else
                readWithSource(color, alpha, count);
        }
    }

private:
    static constexpr int32_t ChunkSize = 256;

    static void clearOutside(uint8_t* row, int32_t columns, int32_t first, int32_t end, uint8_t value)
    {
        std::fill(row, row + first, value);
        std::fill(row + end, row + columns, value);
    }

    void computeIndexes(const TTransformationMapEntry* chunk, int32_t count)
    {
        NearestIndexes(chunk, count, FLastColumn, FLastRow, FColumns.data(), FRows.data(), FHasSource.data());
    }

    // alpha null: colour only.
    void readAll(uint8_t* color, uint8_t* alpha, int32_t count) const
    {
        const uint8_t* sourceColor = FSourceColor;
        const uint8_t* sourceAlpha = FSourceAlpha;
        const int64_t stride = FSourceStride;
        const int32_t* columns = FColumns.data();
        const int32_t* rows = FRows.data();
        const uint8_t* hasSource = FHasSource.data();
        const auto transparent = static_cast<uint8_t>(FTransparentColor);
        if (alpha == nullptr) {
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t mask = hasSource[i];
                color[i] = static_cast<uint8_t>((sourceColor[rows[i] * stride + columns[i]] & mask) | (transparent & ~mask));
            }
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            const int64_t offset = rows[i] * stride + columns[i];
            const uint8_t mask = hasSource[i];
            color[i] = static_cast<uint8_t>((sourceColor[offset] & mask) | (transparent & ~mask));
            alpha[i] = static_cast<uint8_t>(sourceAlpha[offset] & mask);
        }
    }

    void readWithSource(uint8_t* color, uint8_t* alpha, int32_t count) const
    {
        const uint8_t* sourceColor = FSourceColor;
        const uint8_t* sourceAlpha = FSourceAlpha;
        const int64_t stride = FSourceStride;
        const int32_t* columns = FColumns.data();
        const int32_t* rows = FRows.data();
        const uint8_t* hasSource = FHasSource.data();
        for (int32_t i = 0; i < count; ++i) {
            if (hasSource[i] == 0)
                continue;
            const int64_t offset = rows[i] * stride + columns[i];
            color[i] = sourceColor[offset];
            if (alpha != nullptr)
                alpha[i] = sourceAlpha[offset];
        }
    }

    const uint8_t* FSourceColor;
    const uint8_t* FSourceAlpha;
    int64_t FSourceStride;
    int32_t FLastColumn;
    int32_t FLastRow;
    int32_t FTransparentColor = -1;
    std::array<int32_t, ChunkSize> FColumns{};
    std::array<int32_t, ChunkSize> FRows{};
    std::array<uint8_t, ChunkSize> FHasSource{};
};

} // namespace

// --- Nearest neighbour ----------------------------------------------------------------------

void TNearestNeighbourTransformationMapper::transform(const ITransformationProvider& provider, IFrameProvider& source,
                                                      TFramePlanes& target, int32_t targetFrameIndex)
{
    const TMappingFrames frames = PrepareFrames(source, target, targetFrameIndex, false);
    if (!frames.valid())
        return;
    frames.targetColor->setPalette(*frames.sourceColor->getRgbTablePtr(), fpsOnlyWriteCurrent);

    const TTransFormationMap* map = provider.getTransFormationMap();
    // A map of the target's size writes every target pixel in the bands, so
    // the target needs no clearing first.
    const TFrame& targetColorFrame = *frames.targetColor;
    const bool mapFillsTarget =
        HasMap(map) && !frames.sourceColor->getRectangle().isEmpty() && map->width() == targetColorFrame.width()
        && map->height() == targetColorFrame.height()
        && (!frames.processAlpha()
            || (frames.targetAlpha->width() == targetColorFrame.width()
                && frames.targetAlpha->height() == targetColorFrame.height()));
    if (!mapFillsTarget)
        ClearTarget(frames);
    if (!HasMap(map)) {
        const TRectangle limit = provider.getTargetLimit();
        if (limit.isEmpty()) {
            CopyArea(frames, frames.sourceColor->getRectangle());
            return;
        }
        const TPoint position = provider.getTargetPosition();
        CopyArea(frames, TRectangle::fromValues(std::max(-position.x, 0), std::max(-position.y, 0), limit.width,
                                                limit.height));
        return;
    }

    const int32_t lastColumn = frames.sourceColor->width() - 1;
    const int32_t lastRow = frames.sourceColor->height() - 1;
    if (lastColumn < 0 || lastRow < 0)
        return;
    const int32_t columns = std::min(map->width(), frames.targetColor->width());
    const int32_t rows = std::min(map->height(), frames.targetColor->height());
    const uint8_t* sourceColor = PixelRow(*frames.sourceColor, 0);
    const uint8_t* sourceAlpha = frames.processAlpha() ? PixelRow(*frames.sourceAlpha, 0) : nullptr;
    const int64_t sourceStride = frames.sourceColor->width();
    auto mapRows = [&](int32_t firstRow, int32_t endRow) {
        TNearestRowMapper rowMapper(sourceColor, sourceAlpha, sourceStride, lastColumn, lastRow);
        if (mapFillsTarget)
            rowMapper.writeTransparentPixels(static_cast<uint8_t>(std::max(frames.transparentColor, 0)));
        for (int32_t y = firstRow; y < endRow; ++y)
            rowMapper.mapRow(map->row(y), columns, PixelRow(*frames.targetColor, y),
                             sourceAlpha != nullptr ? PixelRow(*frames.targetAlpha, y) : nullptr);
    };
    // Reading the source at scattered positions leaves a single core
    // waiting on memory: large maps are mapped in bands.
    RunInRenderRowBands(rows, columns, mapRows);
}

// --- Bilinear -------------------------------------------------------------------------------

namespace {

// Fills transparent samples from their neighbours, in the fixed order
// P00, P10, P01, P11, each step seeing the results of the earlier ones.
void ReplaceTransparentSamples(int32_t transparent, uint8_t& p00, uint8_t& p01, uint8_t& p10, uint8_t& p11)
{
    auto isTransparent = [transparent](uint8_t sample) { return sample == transparent; };
    if (isTransparent(p00))
        p00 = !isTransparent(p10) ? p10 : (isTransparent(p11) ? p11 : p01);
    if (isTransparent(p10))
        p10 = !isTransparent(p00) ? p00 : (isTransparent(p11) ? p11 : p01);
    if (isTransparent(p01))
        p01 = !isTransparent(p11) ? p11 : (isTransparent(p10) ? p10 : p00);
    if (isTransparent(p11))
        p11 = !isTransparent(p01) ? p01 : (isTransparent(p00) ? p00 : p10);
}

} // namespace

TBilinearTransformationMapper::TBilinearTransformationMapper() : FTargetColorTable(std::make_unique<TColorTable>())
{
}

TBilinearTransformationMapper::~TBilinearTransformationMapper() = default;

void TBilinearTransformationMapper::transform(const ITransformationProvider& provider, IFrameProvider& source,
                                              TFramePlanes& target, int32_t targetFrameIndex)
{
    const TMappingFrames frames = PrepareFrames(source, target, targetFrameIndex);
    if (!frames.valid())
        return;
    FTargetColorTable->setPalette(*frames.targetColor->getRgbTablePtr());
    const int32_t transparent = frames.transparentColor;

    const TTransFormationMap* map = provider.getTransFormationMap();
    if (!HasMap(map)) {
        CopyArea(frames, frames.sourceColor->getRectangle());
        return;
    }

    const int32_t lastColumn = frames.sourceColor->width() - 1;
    const int32_t lastRow = frames.sourceColor->height() - 1;
    if (lastColumn < 0 || lastRow < 0)
        return;
    const TRGBTable8& colors = FTargetColorTable->rgbTable();
    const int32_t columns = std::min(map->width(), frames.targetColor->width());
    const int32_t rows = std::min(map->height(), frames.targetColor->height());
    for (int32_t y = 0; y < rows; ++y) {
        const TTransformationMapEntry* entries = map->row(y);
        uint8_t* targetColor = PixelRow(*frames.targetColor, y);
        uint8_t* targetAlpha = frames.processAlpha() ? PixelRow(*frames.targetAlpha, y) : nullptr;
        for (int32_t x = 0; x < columns; ++x) {
            const TTransformationMapEntry entry = entries[x];
            if (!entry.hasSource())
                continue;
            const float u = entry.x;
            const float v = std::isnan(entry.y) ? 0.0F : entry.y;
            const int32_t x0 = u > 0 ? std::min(static_cast<int32_t>(std::min(u, 2e9F)), lastColumn) : 0;
            const int32_t y0 = v > 0 ? std::min(static_cast<int32_t>(std::min(v, 2e9F)), lastRow) : 0;
            const int32_t x1 = x0 == lastColumn ? x0 : x0 + 1;
            const int32_t y1 = y0 == lastRow ? y0 : y0 + 1;
            const float fx = std::max(u - static_cast<float>(x0), 0.0F);
            const float fy = std::max(v - static_cast<float>(y0), 0.0F);
            const std::array<float, 4> weights = {(1 - fx) * (1 - fy), (1 - fx) * fy, fx * (1 - fy), fx * fy};

            const uint8_t* row0 = PixelRow(*frames.sourceColor, y0);
            const uint8_t* row1 = PixelRow(*frames.sourceColor, y1);
            uint8_t p00 = row0[x0], p01 = row1[x0], p10 = row0[x1], p11 = row1[x1];
            if (transparent != -1)
                ReplaceTransparentSamples(transparent, p00, p01, p10, p11);
            if (transparent != -1 && p00 == transparent) {
                targetColor[x] = static_cast<uint8_t>(transparent);
                if (targetAlpha != nullptr)
                    targetAlpha[x] = 0;
                continue;
            }

            const std::array<const TRGBTableEntry*, 4> samples = {&colors[p00], &colors[p01], &colors[p10],
                                                                  &colors[p11]};
            float red = 0, green = 0, blue = 0;
            for (size_t i = 0; i < 4; ++i) {
                red += weights[i] * samples[i]->red;
                green += weights[i] * samples[i]->green;
                blue += weights[i] * samples[i]->blue;
            }
            targetColor[x] =
                FTargetColorTable->getNearestColor(RoundToByte(red), RoundToByte(green), RoundToByte(blue), transparent);
            if (targetAlpha != nullptr) {
                const uint8_t* alpha0 = PixelRow(*frames.sourceAlpha, y0);
                const uint8_t* alpha1 = PixelRow(*frames.sourceAlpha, y1);
                const float alpha =
                    weights[0] * alpha0[x0] + weights[1] * alpha1[x0] + weights[2] * alpha0[x1] + weights[3] * alpha1[x1];
                targetAlpha[x] = RoundToByte(alpha);
            }
        }
    }
}
