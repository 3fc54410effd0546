/*
 * Draws a line edit's frame from a single cached pixmap, which is rendered again through the base
 * style when something in the key changes.
 */
#include "ui/controls/cached_frame_style.h"

#include <QPainter>
#include <QStyleOption>

TCachedFrameStyle::TCachedFrameStyle(const QString& baseStyleName) : QProxyStyle(baseStyleName) {}

TCachedFrameStyle::TCachedFrameStyle(QStyle* base) : QProxyStyle(base) {}

void TCachedFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // A rotated, scaled or shifted painter takes the direct way, since the pixmap is rendered for
    // the untransformed device.
    if (element != PE_PanelLineEdit || frame == nullptr || painter->device() == nullptr
        || !painter->transform().isIdentity()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The position is not in the key: a frame that only moves is copied from the same pixmap.
    const TKey key{frame->rect.size(),
                   painter->device()->devicePixelRatioF(),
                   static_cast<int>(frame->state),
                   frame->palette.cacheKey(),
                   static_cast<int>(frame->palette.currentColorGroup()),
                   frame->lineWidth,
                   frame->midLineWidth,
                   static_cast<int>(frame->features)};
    if (FFrame.isNull() || !(key == FKey)) {
        // Sized in device pixels: 100x24 at ratio 1.5 becomes 150x36.
        FFrame = QPixmap((QSizeF(key.size) * key.ratio).toSize());
        FFrame.setDevicePixelRatio(key.ratio);
        // What the frame leaves uncovered, such as rounded corners, must let the background
        // through.
        FFrame.fill(Qt::transparent);
        QStyleOptionFrame atOrigin(*frame);
        atOrigin.rect = QRect(QPoint(0, 0), key.size);
        QPainter framePainter(&FFrame);
        QProxyStyle::drawPrimitive(element, &atOrigin, &framePainter, widget);
        FKey = key;
    }
    painter->drawPixmap(frame->rect.topLeft(), FFrame);
}
