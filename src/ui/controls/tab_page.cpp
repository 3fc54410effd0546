#include "ui/controls/tab_page.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTabWidget>

TTabPage::TTabPage(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QTabWidget* TTabPage::tabWidget() const
{
    for (QWidget* above = parentWidget(); above != nullptr && !above->isWindow(); above = above->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(above))
            return tabs;
    return nullptr;
}

void TTabPage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QTabWidget* tabs = tabWidget();
    if (tabs == nullptr) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    const QPoint at = mapTo(tabs, QPoint(0, 0));
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (FBackdrop.size() != pixels || FBackdrop.devicePixelRatio() != ratio || FBackdropAt != at
        || FBackdropPalette != tabs->palette().cacheKey() || FBackdropStyle != tabs->style()
        || FBackdropActive != isActiveWindow()) {
        FBackdrop = QPixmap(pixels);
        FBackdrop.setDevicePixelRatio(ratio);
        // The tab widget alone (its frame over the window's colour), without its pages.
        tabs->render(&FBackdrop, QPoint(0, 0), QRegion(QRect(at, size())), QWidget::DrawWindowBackground);
        FBackdropAt = at;
        FBackdropPalette = tabs->palette().cacheKey();
        FBackdropStyle = tabs->style();
        FBackdropActive = isActiveWindow();
    }
    const QRect area = event->rect();
    painter.drawPixmap(area, FBackdrop, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}
