/*
 * Converts brush tips between the forms the program needs: a 32-bit tag, a caption, a small
 * picture and the brush itself. A tip is a shape with a width and height, and just ovals and
 * rectangles count as shapes. Encoding and decoding share one bit layout, and the picture uses the
 * same oval scanlines as the brush.
 */
#include "ui/mainwindow/brush_tip.h"

#include <QPainter>

#include <algorithm>

#include "core/text_table.h"
#include "model/image/oval_calculator.h"

namespace {

constexpr uint32_t SideMask = 0xFFF;

bool IsTipShape(int32_t shape)
{
    return shape == BtOval || shape == BtRectangle;
}

} // namespace

uint32_t EncodeBrushTipTag(const TBrushTip& tip)
{
    // 0 marks a tip that has no tag. No valid tip encodes to 0, since its height is at least 1.
    if (!IsTipShape(tip.shape) || tip.width < 1 || tip.height < 1 || tip.width > BrushTipTagMaxSide
        || tip.height > BrushTipTagMaxSide)
        return 0;
    // The shape takes the top four bits, the width starts at bit 16 and the height at bit 0. A 5x3
    // tip has 0x0050003 in the lower 28 bits.
    return (static_cast<uint32_t>(tip.shape) << 28) | (static_cast<uint32_t>(tip.width) << 16)
           | static_cast<uint32_t>(tip.height);
}

// Any number may come in, so shape and sides are checked again; bits 12 to 15 are ignored.
std::optional<TBrushTip> DecodeBrushTipTag(uint32_t tag)
{
    const auto shape = static_cast<int32_t>(tag >> 28);
    const auto width = static_cast<int32_t>((tag >> 16) & SideMask);
    const auto height = static_cast<int32_t>(tag & SideMask);
    if (!IsTipShape(shape) || width < 1 || height < 1)
        return std::nullopt;
    return TBrushTip{static_cast<TBrushType>(shape), width, height};
}

QString BrushTipCaption(const TBrushTip& tip)
{
    const QString shape = GetText(tip.shape == BtOval ? QStringLiteral("STRING_CONST.tool.brushTip.round")
                                                      : QStringLiteral("STRING_CONST.tool.brushTip.square"));
    return QStringLiteral("%1 %2x%3").arg(shape).arg(tip.width).arg(tip.height);
}

QRect BrushTipGlyphRect(int32_t glyphWidth, int32_t glyphHeight, const TBrushTip& tip)
{
    int32_t width = tip.width;
    int32_t height = tip.height;
    // Both sides are measured against the glyph's width; its height serves only for centring. In a
    // 16x20 glyph a 64x32 tip becomes 16x8, placed at left 0, top 6.
    if (width > glyphWidth || height > glyphWidth) {
        // The longer side takes the glyph's width.
        if (width >= height) {
            height = static_cast<int32_t>(static_cast<int64_t>(height) * glyphWidth / width);
            width = glyphWidth;
        } else {
            width = static_cast<int32_t>(static_cast<int64_t>(width) * glyphWidth / height);
            height = glyphWidth;
        }
    }
    // Scaling can round a thin side to nothing: 100x1 in a width of 16 gives height 0, raised to 1
    // here.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int32_t left = std::max((glyphWidth - width) / 2, 0);
    const int32_t top = std::max((glyphHeight - height) / 2, 0);
    return QRect(left, top, width, height);
}

QImage DrawBrushTipGlyph(int32_t glyphWidth, int32_t glyphHeight, const TBrushTip& tip, const QColor& color)
{
    QImage glyph(glyphWidth, glyphHeight, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    const QRect area = BrushTipGlyphRect(glyphWidth, glyphHeight, tip);
    // Ovals a pixel thin are made as rectangles, like the brush itself.
    if (tip.shape == BtOval && area.width() >= 2 && area.height() >= 2) {
        // The scanlines the brush itself is made of: the glyph shows the shape it paints.
        const TScanlineAreaArray rows = OvalScanlines(area.width(), area.height());
        // Limits the loop to the rows that really exist, and each row is clipped to the area
        // below.
        const int32_t rowCount = std::min<int32_t>(area.height(), static_cast<int32_t>(rows.size()));
        for (int32_t y = 0; y < rowCount; ++y) {
            const int32_t left = std::max<int32_t>(rows[y].offset, 0);
            const int32_t right = std::min<int32_t>(rows[y].offset + rows[y].width, area.width());
            for (int32_t x = left; x < right; ++x)
                glyph.setPixelColor(area.left() + x, area.top() + y, color);
        }
        return glyph;
    }
    QPainter painter(&glyph);
    painter.fillRect(area, color);
    return glyph;
}

bool CreateBrushFromTip(TBitmapBrush& brush, const TBrushTip& tip)
{
    return tip.shape == BtOval ? brush.createCircle(tip.width, tip.height)
                               : brush.createRectangle(tip.width, tip.height);
}

std::optional<TBrushTip> TipOfBrush(const TBitmapBrush& brush)
{
    // Other brush types cannot be described by a shape and two sides.
    if (!IsTipShape(brush.brushType()))
        return std::nullopt;
    return TBrushTip{brush.brushType(), brush.width(), brush.height()};
}
