#include "ui/common/screen_fitting.h"

#include <QGuiApplication>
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
    // The frame is known once the window manager framed the window.
    const QWindow* handle = window.windowHandle();
    const QMargins known = handle != nullptr ? handle->frameMargins() : QMargins();
    const QMargins frame(std::max(known.left(), TypicalWindowFrame.left()),
                         std::max(known.top(), TypicalWindowFrame.top()),
                         std::max(known.right(), TypicalWindowFrame.right()),
                         std::max(known.bottom(), TypicalWindowFrame.bottom()));
    window.setMinimumSize(FittingMinimumSize(wanted, available.size(), frame));
}
