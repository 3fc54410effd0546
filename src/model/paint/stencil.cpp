/*
 * Keeps one protect flag per palette index and turns the flags into byte masks of a frame, where
 * 255 marks a free pixel and 0 a protected one. Single-flag edits, inversion, text input and
 * tolerance picks change the table and then mark the cached enabled answer stale, and
 * isEnabled(true) rebuilds it on demand. The mask code reads the table itself and not that cache,
 * so a stale answer cannot affect a mask.
 */
#include "model/paint/stencil.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"

namespace {

// The RGB cube's diagonal, rounded: the largest colour distance.
constexpr double MaxRgbDistance = 442;

} // namespace

TStencil::TStencil() = default;

// The cached answer and its validity travel together, so a copy of a stale stencil is stale too
// and recomputes on its own.
void TStencil::assign(const TStencil& other)
{
    frameIndex = other.frameIndex;
    FEnabled = other.FEnabled;
    FEnabledFlagValid = other.FEnabledFlagValid;
    FTable = other.FTable;
}

// The frame number stays as it was.
void TStencil::clear()
{
    FTable.fill(false);
    invalidate();
}

void TStencil::invert()
{
    for (bool& flag : FTable)
        flag = !flag;
    invalidate();
}

void TStencil::setStencil(uint8_t index)
{
    FTable[index] = true;
    invalidate();
}

void TStencil::clearStencil(uint8_t index)
{
    FTable[index] = false;
    invalidate();
}

void TStencil::setStencil(const TBoolArray8& data)
{
    FTable = data;
    FEnabled = !isEmpty();
}

bool TStencil::isEmpty() const
{
    return std::none_of(FTable.begin(), FTable.end(), [](bool flag) { return flag; });
}

// The table scan runs once after a change; later calls reuse the result until the next
// invalidate().
bool TStencil::isEnabled(bool update)
{
    if (update && !FEnabledFlagValid) {
        FEnabled = !isEmpty();
        FEnabledFlagValid = true;
    }
    return FEnabled;
}

QString TStencil::toString() const
{
    QString text(256, QLatin1Char('0'));
    for (int32_t i = 0; i < 256; ++i)
        if (FTable[i])
            text[i] = QLatin1Char('1');
    return text;
}

// The text "10" protects colour 0, frees colour 1 and leaves 2 to 255 alone. An empty text changes
// no flag.
void TStencil::fromString(const QString& value)
{
    const int32_t count = static_cast<int32_t>(std::min<qsizetype>(value.size(), 256));
    for (int32_t i = 0; i < count; ++i)
        FTable[i] = value[i] != QLatin1Char('0');
    invalidate();
}

void TStencil::applyToMask(TBooleanMap& mask, const TFrame& frame) const
{
    // The area overload writes only inside the frame's rectangle, so bits set elsewhere in the
    // mask would survive without this.
    mask.clear();
    applyToMask(mask, frame, frame.getRectangle());
}

void TStencil::applyToMask(TBooleanMap& mask, const TFrame& frame, const TRectangle& area) const
{
    TRectangle clipped = area;
    clipped.clip(frame.getRectangle());
    if (clipped.isEmpty())
        return;
    std::vector<uint8_t> colors(TFrame::MaxRunLength);
    std::vector<uint8_t> maskBytes(TFrame::MaxRunLength);
    const int32_t width = std::min(clipped.width, TFrame::MaxRunLength);
    for (int32_t y = clipped.top; y < clipped.top + clipped.height; ++y) {
        frame.getPixels(clipped.left, y, colors.data(), width);
        for (int32_t x = 0; x < width; ++x)
            maskBytes[x] = FTable[colors[x]] ? 0 : 255;
        mask.setAsBytes(clipped.left, y, width, maskBytes.data());
    }
}

void TStencil::applyByTolerance(bool select, int32_t start, const TFrame& frame, int32_t tolerance)
{
    // Only a palette index names a colour to start from.
    if (start < 0 || start > 255)
        return;
    // The distance test below would also catch other indexes with the same RGB value as the start
    // colour.
    if (tolerance <= 0) {
        FTable[start] = select;
        invalidate();
        return;
    }
    const TRGBTableEntry startColor = frame.getRgbTableEntry(start);
    const TRGBTable8& table = *frame.getRgbTablePtr();
    for (int32_t i = 0; i < 256; ++i) {
        const double dr = static_cast<double>(startColor.red) - table[i].red;
        const double dg = static_cast<double>(startColor.green) - table[i].green;
        const double db = static_cast<double>(startColor.blue) - table[i].blue;
        // Scales the distance to 0..255: from black, grey (10, 10, 10) is 17.32 away, which gives
        // 9.99, so tolerance 10 takes it and 9 does not.
        const double distance = std::sqrt(dr * dr + dg * dg + db * db) / MaxRgbDistance * 255;
        // Colours out of reach keep their flags, so successive calls add up.
        if (tolerance >= distance)
            FTable[i] = select;
    }
    invalidate();
}
