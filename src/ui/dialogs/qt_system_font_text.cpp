/*
 * Measures text with the font's metrics and stamps it into an 8-bit bitmap as index 1, by way of a
 * temporary grayscale image of the measured size.
 */
#include "ui/dialogs/qt_system_font_text.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "model/image/bitmap.h"

TQtSystemFontText::TQtSystemFontText(const QFont& font) : FFont(font)
{
    FFont.setStyleStrategy(QFont::NoAntialias);
}

int32_t TQtSystemFontText::textHeight(const QString&) const
{
    return QFontMetrics(FFont).height();
}

int32_t TQtSystemFontText::textWidth(const QString& text) const
{
    return QFontMetrics(FFont).horizontalAdvance(text);
}

void TQtSystemFontText::drawText(TBitmap& bitmap, int32_t x, int32_t y, const QString& text) const
{
    const int32_t width = textWidth(text);
    const int32_t height = textHeight(text);
    // An empty image cannot be painted on, and the copy below relies on one byte per pixel.
    if (width <= 0 || height <= 0 || bitmap.pixelFormat() != pf8bit)
        return;
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setFont(FFont);
        painter.setPen(Qt::white);
        // QPainter places text by its baseline, so the ascent puts the top of the line at row 0.
        painter.drawText(0, QFontMetrics(FFont).ascent(), text);
    }
    for (int32_t row = 0; row < height; ++row) {
        const int32_t targetY = y + row;
        // Text may start outside the bitmap, so rows and columns are clipped one by one.
        if (targetY < 0 || targetY >= bitmap.height())
            continue;
        const uchar* source = image.constScanLine(row);
        uint8_t* target = bitmap.scanLine(targetY);
        for (int32_t column = 0; column < width; ++column) {
            const int32_t targetX = x + column;
            // Dark pixels are skipped, which leaves the bitmap's content between the strokes.
            if (targetX >= 0 && targetX < bitmap.width() && source[column] >= 128)
                target[targetX] = 1;
        }
    }
}
