// The preview window and the View menu's windows and workspaces.

#include <QAction>

#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "ui/mainwindow/canvas_see_through.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/workspace_controller.h"
#include "ui/panels/full_screen_window.h"
#include "ui/panels/preview_window.h"

void TMainForm::createPreviewWindow()
{
    FPreviewWindow = new TAnimationWindow(this);
    FPreviewView = FPreviewWindow->drawingAreaFrame();
    FPreviewWindow->setMenuItem(menuAction(QStringLiteral("miShowAnimationWindow")));
    FPreviewWindow->enableForUse(false);
}

void TMainForm::connectViewMenuCommands()
{
    FWorkspaces = new TWorkspaceController(*this, [this](const QString& name) { return menuAction(name); });
    // The callback reads homeScreenShown() whenever it is called, so the controller sees the state
    // of that moment and not the one at creation.
    FWorkspaces->setWorkWindowWanted([this] { return homeScreenShown(); });
}

void TMainForm::updateCanvasTransparency()
{
    updateWorkWindowTransparency();
    // Until connectViewMenuCommands has made the controller there are no workspace windows to
    // update; the work window and the full screen window handled above do not depend on it.
    if (FWorkspaces != nullptr)
        ApplySeeThroughState(FWorkspaces->windows(),
                             TSeeThroughState::of(AppPresets.semiTransparentCanvas, CurrentProject != nullptr,
                                                  FullScreenMagnifyWindow() != nullptr));
}

TRectangle TMainForm::getSnapToArea(TFormSide formSide) const
{
    const QRect area = WorkSpaceScreenRect(*this);
    if (!isVisible() || area.isEmpty())
        return TRectangle::emptyRectangle();
    // QRect's right() and bottom() are the last pixel inside, so an area at x = 100 that is 800
    // wide has right = 899. The fsLeft strip then lies at x = 898 and the fsRight strip at x =
    // 101, each one pixel wide.
    const int32_t left = area.left();
    const int32_t top = area.top();
    const int32_t right = area.right();
    const int32_t bottom = area.bottom();
    switch (formSide) {
    case fsTop:
        return TRectangle::fromValues(left, bottom - 1, width(), 1);
    case fsBottom:
        return TRectangle::fromValues(left, top + 1, width(), 1);
    case fsLeft:
        return TRectangle::fromValues(right - 1, top, 1, height());
    case fsRight:
        return TRectangle::fromValues(left + 1, top, 1, height());
    }
    return TRectangle::emptyRectangle();
}
