/*
 * Paints a tab page from a stored pixmap of what the tab widget draws behind it. Events that may
 * change that picture reach refreshBackdrop through event(), and the pixmap is rebuilt only when
 * backdropFits finds it stale. paintEvent itself never rebuilds it: on a misfit it fills with the
 * window colour and posts one rebuild for after the paint.
 */
#include "ui/controls/tab_page.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>

TTabPage::TTabPage(QWidget* parent) : QWidget(parent)
{
    // Qt no longer erases the page before a paint, so both paths of paintEvent must cover the
    // whole requested area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QTabWidget* TTabPage::tabWidget() const
{
    for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(above))
            return tabs;
        if (above->isWindow())
            break;
    }
    return nullptr;
}

bool TTabPage::backdropFits(const QTabWidget& tabs) const
{
    // Sizes are compared after rounding: 101 units at ratio 1.5 give a pixmap 152 pixels wide,
    // which is 101.33 units and rounds back to 101.
    return !FBackdrop.isNull() && FBackdrop.deviceIndependentSize().toSize() == size()
           && FBackdrop.devicePixelRatio() == devicePixelRatioF() && FBackdropAt == mapTo(&tabs, QPoint(0, 0))
           && FBackdropPalette == tabs.palette().cacheKey() && FBackdropStyle == tabs.style()
           && FBackdropActive == isActiveWindow();
}

void TTabPage::refreshBackdrop()
{
    QTabWidget* tabs = tabWidget();
    if (tabs == nullptr || !isVisible() || size().isEmpty() || backdropFits(*tabs))
        return;
    const qreal ratio = devicePixelRatioF();
    FBackdrop = QPixmap((QSizeF(size()) * ratio).toSize());
    FBackdrop.setDevicePixelRatio(ratio);
    FBackdropAt = mapTo(tabs, QPoint(0, 0));
    // The tab widget alone (its frame over the window's colour), without its pages.
    tabs->render(&FBackdrop, QPoint(0, 0), QRegion(QRect(FBackdropAt, size())), QWidget::DrawWindowBackground);
    // Recorded with FBackdropAt as the key for backdropFits; a value left stale here would make
    // each later paint miss the copy and post another rebuild.
    FBackdropPalette = tabs->palette().cacheKey();
    FBackdropStyle = tabs->style();
    FBackdropActive = isActiveWindow();
}

bool TTabPage::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ActivationChange: refreshBackdrop(); break;
    default: break;
    }
    return handled;
}

void TTabPage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    QTabWidget* tabs = tabWidget();
    if (tabs == nullptr || !backdropFits(*tabs)) {
        painter.fillRect(area, palette().window());
        // Whatever changed without telling the page: the copy is made
        // again after this paint, and the page painted with it.
        if (tabs != nullptr && !FRefreshPosted) {
            // Holds back further timers until this one has run, however many paints come in
            // between.
            FRefreshPosted = true;
            QTimer::singleShot(0, this, [this] {
                FRefreshPosted = false;
                refreshBackdrop();
                update();
            });
        }
        return;
    }
    const qreal ratio = FBackdrop.devicePixelRatio();
    // The source rectangle is in pixmap pixels: at ratio 2 an area at (10, 5) of 20 x 8 is read
    // from (20, 10) as 40 x 16.
    painter.drawPixmap(area, FBackdrop, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}
