#pragma once

// The text brush's system font over QFont: measured with QFontMetrics and
// drawn with QPainter without anti-aliasing, so every drawn pixel is one
// brush pixel.

#include <QFont>

#include "model/paint/bitmap_brush.h"

class TQtSystemFontText : public ISystemFontText
{
public:
    explicit TQtSystemFontText(const QFont& font);

    int32_t textHeight(const QString& text) const override;
    int32_t textWidth(const QString& text) const override;
    void drawText(TBitmap& bitmap, int32_t x, int32_t y, const QString& text) const override;

private:
    QFont FFont;
};
