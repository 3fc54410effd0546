/*
 * Draws a scroll bar in three layers: a cached groove, the slider drawn afresh, and cached
 * buttons. Both pixmaps share one key and are renewed together through the base style. The slider
 * is missing from both, so a changed value normally costs one slider drawing and two copies.
 */
#include "ui/controls/cached_groove_style.h"

#include <QPainter>
#include <QStyleOption>

TCachedGrooveStyle::TCachedGrooveStyle(const QString& baseStyleName) : QProxyStyle(baseStyleName) {}

TCachedGrooveStyle::TCachedGrooveStyle(QStyle* base) : QProxyStyle(base) {}

void TCachedGrooveStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // Transient bars, the overlay kind that shows only for a while, are left wholly to the base
    // style.
    if (control != CC_ScrollBar || bar == nullptr || painter->device() == nullptr
        || !painter->transform().isIdentity() || proxy()->styleHint(SH_ScrollBar_Transient, option, widget) != 0) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The value enters only as being at either end. In a range of 0 to 100, going from 40 to 41
    // keeps the pixmaps, while going from 0 to 1 renews them.
    const TKey key{bar->rect.size(),
                   painter->device()->devicePixelRatioF(),
                   static_cast<int>(bar->state),
                   static_cast<int>(bar->orientation),
                   static_cast<int>(bar->subControls),
                   static_cast<int>(bar->activeSubControls),
                   bar->sliderValue == bar->minimum,
                   bar->sliderValue == bar->maximum,
                   bar->palette.cacheKey(),
                   static_cast<int>(bar->palette.currentColorGroup())};
    QStyleOptionSlider part(*bar);
    if (FGroove.isNull() || !(key == FKey)) {
        part.rect = QRect(QPoint(0, 0), key.size);
        const auto drawn = [&](QStyle::SubControls parts) {
            QPixmap pixmap((QSizeF(key.size) * key.ratio).toSize());
            pixmap.setDevicePixelRatio(key.ratio);
            pixmap.fill(Qt::transparent);
            // Parts the caller did not ask for stay out of the pixmap.
            part.subControls = bar->subControls & parts;
            QPainter partPainter(&pixmap);
            QProxyStyle::drawComplexControl(control, &part, &partPainter, widget);
            return pixmap;
        };
        FGroove = drawn(SC_ScrollBarGroove | SC_ScrollBarAddPage | SC_ScrollBarSubPage);
        FButtons = drawn(SC_ScrollBarAddLine | SC_ScrollBarSubLine);
        FKey = key;
        // The slider below is painted straight on the target, so the option needs its real place
        // back after the drawing at the origin.
        part.rect = bar->rect;
    }
    // In the style's own order: groove, slider, buttons.
    painter->drawPixmap(bar->rect.topLeft(), FGroove);
    part.subControls = bar->subControls & SC_ScrollBarSlider;
    if (part.subControls != SC_None)
        QProxyStyle::drawComplexControl(control, &part, painter, widget);
    painter->drawPixmap(bar->rect.topLeft(), FButtons);
}
