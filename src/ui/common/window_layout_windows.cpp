/*
 * Reads the places of the program's windows into layout entries and puts windows back from such
 * entries. Both directions use one index, so entry i belongs to window i, and a null window is
 * passed over. Capturing prefers the normal rectangle of a maximised or minimised window where Qt
 * knows it. Applying returns the window to its normal state first, then sets rectangle, pin and
 * stored state in that order.
 */
#include "ui/common/window_layout_windows.h"

#include "ui/common/base_form.h"
#include "ui/common/tooling_form.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

namespace {

TWindowState LayoutStateOf(const QWidget& widget)
{
    // Minimised is tested first because Qt can report it together with maximised; such a window is
    // stored as minimised.
    const Qt::WindowStates states = widget.windowState();
    if (states.testFlag(Qt::WindowMinimized))
        return TWindowState::wsMinimized;
    // A layout has no full-screen state, so a full-screen window comes back maximised.
    if (states.testFlag(Qt::WindowMaximized) || states.testFlag(Qt::WindowFullScreen))
        return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
}

Qt::WindowStates QtStateOf(TWindowState state)
{
    switch (state) {
    case TWindowState::wsMinimized:
        return Qt::WindowMinimized;
    case TWindowState::wsMaximized:
        return Qt::WindowMaximized;
    case TWindowState::wsNormal:
        break;
    }
    return Qt::WindowNoState;
}

} // namespace

TWindowPositionSettings CaptureWindowPosition(const TBaseForm& window)
{
    const QWidget& widget = window.formWidget();
    TWindowPositionSettings settings;
    settings.state = LayoutStateOf(widget);
    const TRectangle bounds = window.getPosition();
    settings.left = bounds.left;
    settings.top = bounds.top;
    settings.width = bounds.width;
    settings.height = bounds.height;
    // A maximised or minimised window goes back to its normal place when the
    // layout is applied; its normal geometry is its own, without the frame.
    if (settings.state != TWindowState::wsNormal && widget.normalGeometry().isValid()) {
        const QRect normal = widget.normalGeometry();
        // With a frame of 8 left, right and bottom and 31 on top, a normal geometry of 800x600 at
        // (100, 100) is stored as 816x639 at (92, 69).
        const QMargins frame = window.normalFrameMargins();
        settings.left = normal.x() - frame.left();
        settings.top = normal.y() - frame.top();
        settings.width = normal.width() + frame.left() + frame.right();
        settings.height = normal.height() + frame.top() + frame.bottom();
    }
    settings.visible = widget.isVisible();
    const auto* toolWindow = dynamic_cast<const TToolingForm*>(&window);
    settings.pinned = toolWindow != nullptr && toolWindow->pinnedWindow();
    return settings;
}

TAppWindowPositions CaptureWindowPositions(const TLayoutWindows& windows)
{
    TAppWindowPositions positions;
    for (size_t i = 0; i < windows.size(); ++i) {
        // A skipped entry keeps width and height 0, which isValid() refuses, so applying it later
        // moves nothing.
        if (windows[i] != nullptr)
            positions.windows[i] = CaptureWindowPosition(*windows[i]);
    }
    return positions;
}

void ApplyWindowPosition(TBaseForm& window, const TWindowPositionSettings& settings, bool isMainWindow)
{
    if (!settings.isValid())
        return;
    QWidget& widget = window.formWidget();
    // The rectangle has to land on the normal window; the stored state follows it, so that leaving
    // that state later returns to this place.
    widget.setWindowState(Qt::WindowNoState);
    window.setPosition(TRectangle::fromValues(settings.left, settings.top, settings.width, settings.height));
    // A layout stored on a larger screen or at a smaller scale still shows whole.
    window.fitIntoAvailableArea();
    if (auto* toolWindow = dynamic_cast<TToolingForm*>(&window))
        toolWindow->setPinnedWindow(settings.pinned);
    if (isMainWindow) {
        // Its visibility belongs to the program, not to the layout.
        widget.setWindowState(QtStateOf(settings.state));
    } else if (settings.visible) {
        // Set before show(), so the window appears in its stored state at once.
        widget.setWindowState(QtStateOf(settings.state));
        widget.show();
        window.ensureScreenRange();
    } else {
        widget.hide();
    }
}

void ApplyWindowPositions(const TLayoutWindows& windows, const TAppWindowPositions& positions)
{
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] != nullptr)
            ApplyWindowPosition(*windows[i], positions.windows[i], i == TAppWindowPositions::main);
    }
}
