/*
 * Paints a colour strip from a cached image. The `fillRow` callback writes the top row only and
 * the other rows are copies of it; this happens at the first paint after `invalidate()` or a size
 * change, and other paints just copy the exposed part.
 */
#include "ui/controls/color_range_bar.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cstring>

TColorRangeBar::TColorRangeBar(QWidget* parent) : QWidget(parent)
{
    // Qt then skips erasing the background, which requires `paintEvent` to cover the whole exposed
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TColorRangeBar::invalidate()
{
    FValid = false;
    update();
}

void TColorRangeBar::paintEvent(QPaintEvent* event)
{
    const int32_t w = std::max(1, width());
    const int32_t h = std::max(1, height());
    if (!FValid || FImage.width() != w || FImage.height() != h) {
        if (FImage.width() != w || FImage.height() != h)
            FImage = QImage(w, h, QImage::Format_RGB32);
        auto* first = reinterpret_cast<QRgb*>(FImage.scanLine(0));
        if (fillRow)
            fillRow(first, w);
        else
            std::fill(first, first + w, qRgb(0, 0, 0));
        for (int32_t y = 1; y < h; ++y)
            std::memcpy(FImage.scanLine(y), first, static_cast<size_t>(w) * sizeof(QRgb));
        FValid = true;
    }
    QPainter painter(this);
    painter.drawImage(event->rect().topLeft(), FImage, event->rect());
}
