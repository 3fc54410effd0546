#pragma once

// The generated brush tips of the upper control panel: a shape and a size,
// their packed form in the tip menu's tags (shape in the top four bits, then
// twelve bits each for width and height), their caption and their glyph.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

#include "model/paint/bitmap_brush.h"

struct TBrushTip
{
    TBrushType shape = BtOval;
    int32_t width = 1;
    int32_t height = 1;

    friend bool operator==(const TBrushTip&, const TBrushTip&) = default;
};

// The largest side a tag can hold.
inline constexpr int32_t BrushTipTagMaxSide = 4095;

// 0 when the tip does not fit a tag (a side above 4095 or below 1, or a shape
// other than round or square): such tips get no tag.
uint32_t EncodeBrushTipTag(const TBrushTip& tip);
// Nothing for 0 and for tags that hold no round or square tip.
std::optional<TBrushTip> DecodeBrushTipTag(uint32_t tag);

// "Round 7x7", "Square 2x2".
QString BrushTipCaption(const TBrushTip& tip);

// Where the tip is drawn in a glyph of the given size: a tip wider or taller
// than the glyph's width is scaled to it keeping its aspect, each side at
// least 1, centred (negative offsets become 0).
QRect BrushTipGlyphRect(int32_t glyphWidth, int32_t glyphHeight, const TBrushTip& tip);
// A transparent glyph with the tip in the colour: the brush's own oval for
// round tips at least two pixels each way, a filled rectangle otherwise.
QImage DrawBrushTipGlyph(int32_t glyphWidth, int32_t glyphHeight, const TBrushTip& tip, const QColor& color);

// Makes the brush the tip; false when the brush could not be made.
bool CreateBrushFromTip(TBitmapBrush& brush, const TBrushTip& tip);
// The tip of a generated (round or square) brush; nothing for other brushes.
std::optional<TBrushTip> TipOfBrush(const TBitmapBrush& brush);
