#include "ui/common/screen_fitting.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The start on one axis that puts [start, start + length) inside [areaStart, areaStart + areaLength).
int64_t FitStart(int64_t start, int64_t length, int64_t areaStart, int64_t areaLength)
{
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

// The frame is known once the window manager framed the window; before, a
// typical one is assumed, and never less. A frameless window has none.
QMargins EstimatedFrame(const QWidget& window)
{
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    const QWindow* handle = window.windowHandle();
    const QMargins known = handle != nullptr ? handle->frameMargins() : QMargins();
    return {std::max(known.left(), TypicalWindowFrame.left()), std::max(known.top(), TypicalWindowFrame.top()),
            std::max(known.right(), TypicalWindowFrame.right()),
            std::max(known.bottom(), TypicalWindowFrame.bottom())};
}

// The least height the window's content takes at that width, its wrapped
// texts whole (less than its preferred height where lists may shrink).
int LeastHeightForWidth(const QWidget& window, int width)
{
    const QLayout* layout = window.layout();
    if (layout != nullptr && layout->hasHeightForWidth())
        return layout->minimumHeightForWidth(width);
    return window.heightForWidth(width);
}

} // namespace

TRectangle FitRectangleIntoArea(const TRectangle& window, const TRectangle& area)
{
    if (area.isEmpty())
        return window;
    TRectangle fitted = window;
    fitted.width = std::min(window.width, area.width);
    fitted.height = std::min(window.height, area.height);
    fitted.left = static_cast<int32_t>(FitStart(window.left, fitted.width, area.left, area.width));
    fitted.top = static_cast<int32_t>(FitStart(window.top, fitted.height, area.top, area.height));
    return fitted;
}

QPoint FrameCornerMoveTarget(const QPoint& frameCorner, const QMargins& unseenFrame, bool managerPlacesFrame)
{
    if (managerPlacesFrame)
        return frameCorner;
    return frameCorner + QPoint(unseenFrame.left(), unseenFrame.top());
}

QSize FittingMinimumSize(const QSize& wanted, const QSize& available, const QMargins& frame)
{
    const int width = available.width() - frame.left() - frame.right();
    const int height = available.height() - frame.top() - frame.bottom();
    return {std::max(1, std::min(wanted.width(), width)), std::max(1, std::min(wanted.height(), height))};
}

QRect AvailableScreenArea(const QWidget& window)
{
    const QScreen* screen = QGuiApplication::screenAt(window.frameGeometry().center());
    if (screen == nullptr)
        screen = window.screen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void SetFittingMinimumSize(QWidget& window, const QSize& wanted)
{
    const QRect available = AvailableScreenArea(window);
    if (available.isEmpty()) {
        window.setMinimumSize(wanted);
        return;
    }
    window.setMinimumSize(FittingMinimumSize(wanted, available.size(), EstimatedFrame(window)));
}

QSize FittingWindowSize(const QSize& wanted, const QSize& minimum, const QSize& available, const QMargins& frame)
{
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    return wanted.boundedTo(room).expandedTo(minimum).expandedTo(QSize(1, 1));
}

void FitWindowIntoArea(QWidget& window, const QSize& available)
{
    if (!window.isWindow() || available.isEmpty())
        return;
    window.ensurePolished();
    if (QLayout* layout = window.layout())
        layout->activate();
    QSize wanted = window.size();
    if (!window.testAttribute(Qt::WA_Resized)) {
        wanted = window.sizeHint();
        // Without a layout to ask, Qt sizes the window itself.
        if (!wanted.isValid())
            return;
        if (window.hasHeightForWidth())
            wanted.setHeight(std::max(wanted.height(), window.heightForWidth(wanted.width())));
    }
    const QMargins frame = EstimatedFrame(window);
    QSize fitted = FittingWindowSize(wanted, window.minimumSize(), available, frame);
    if (window.hasHeightForWidth()) {
        // Wrapped text takes more rows the narrower the window: widen it
        // until the text's height fits, as far as the area allows.
        const QSize room = FittingWindowSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), QSize(), available, frame);
        constexpr int WideningStep = 16;
        while (LeastHeightForWidth(window, fitted.width()) > fitted.height() && fitted.width() < room.width())
            fitted.setWidth(std::min(room.width(), fitted.width() + WideningStep));
        fitted.setHeight(std::max(fitted.height(), LeastHeightForWidth(window, fitted.width())));
        fitted = fitted.expandedTo(window.minimumSize());
    }
    if (fitted != window.size() || !window.testAttribute(Qt::WA_Resized))
        window.resize(fitted);
}

void FitWindowIntoScreen(QWidget& window)
{
    FitWindowIntoArea(window, AvailableScreenArea(window).size());
}
