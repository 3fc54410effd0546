/*
 * Maps destination offsets to source positions for one scale, filling a table in update that
 * position reads, with compute as the one formula behind both.
 */
#include "model/image/scale_map.h"

#include <cmath>

void TScaleMap::reset(int32_t count)
{
    FSourceMap.assign(size_t(count > 0 ? count : 0), 0);
    FDxMap.assign(FSourceMap.size(), 0);
    // Marks the zeroed entries as not built, so the next update with a real scale fills them.
    FLatestScale = 0;
}

void TScaleMap::update(double scale)
{
    if (scale == FLatestScale)
        return;
    for (size_t i = 0; i < FSourceMap.size(); ++i)
        compute(int64_t(i), scale, FSourceMap[i], FDxMap[i]);
    FLatestScale = scale;
}

void TScaleMap::position(int64_t i, int64_t& source, int32_t& fraction) const
{
    if (FLatestScale != 0 && i >= 0 && i < int64_t(FSourceMap.size())) {
        source = FSourceMap[size_t(i)];
        fraction = FDxMap[size_t(i)];
        return;
    }
    compute(i, FLatestScale, source, fraction);
}

void TScaleMap::compute(int64_t i, double scale, int64_t& source, int32_t& fraction)
{
    if (scale == 1) {
        source = i;
        fraction = 0;
        return;
    }
    // Written as a negation so that NaN ends here too, along with zero and negative scales.
    if (!(scale > 0)) {
        source = 0;
        fraction = 0;
        return;
    }
    // Kept well inside 64 bits so that absurd scales cannot overflow the cast.
    const double exact = std::trunc(double(i) / scale * 4096);
    const int64_t value = static_cast<int64_t>(std::fmax(-0x1p60, std::fmin(0x1p60, exact)));
    // Offset 5 at scale 2 gives 10240, so source 2 and fraction 2048; offset -1 gives -2048, so
    // source -1 and fraction 2048.
    source = value >> 12; // floor, also for negative offsets
    fraction = int32_t(value & 4095);
}
