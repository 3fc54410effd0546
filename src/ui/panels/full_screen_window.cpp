/*
 * Runs the full-screen work view: the constructor builds the view and registers it with the
 * drawing framework, showing the window copies settings and zoom into it, and activating the
 * window makes it the active drawing area. Closing or destroying the window leads to handBack,
 * which does its work once and returns zoom, centre and the active role to the work window's view.
 * The framework and the current project can both be null, so the methods that use them test first.
 */
#include "ui/panels/full_screen_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "model/project/project.h"
#include "tools/framework/drawing_framework.h"
#include "ui/panels/canvas_window_keys.h"

namespace {

constexpr double FullScreenSeeThroughOpacity = 128.0 / 255.0;

TfullScreenMagnifyWindow* OpenFullScreenWindow = nullptr;

} // namespace

TfullScreenMagnifyWindow* FullScreenMagnifyWindow()
{
    return OpenFullScreenWindow;
}

TfullScreenMagnifyWindow::TfullScreenMagnifyWindow(QWidget* parent, TDrawingAreaFrame* workView)
    : TBaseWindow(parent, Qt::Window | Qt::FramelessWindowHint), FWorkView(workView)
{
    OpenFullScreenWindow = this;
    setObjectName(QStringLiteral("fullScreenMagnifyWindow"));
    setWindowTitle(QStringLiteral("Full Screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FDrawingAreaFrame = new TDrawingAreaFrame(this, TDrawingAreaFrame::FullScreenWindowId);
    FDrawingAreaFrame->setObjectName(TDrawingAreaFrame::FullScreenWindowId);
    FDrawingAreaFrame->applyStandardConfiguration();
    FDrawingAreaFrame->showLightTable = true;
    FDrawingAreaFrame->initialize();
    // The view stays hidden until showEvent has given it the project's settings and zoom.
    FDrawingAreaFrame->hide();
    layout->addWidget(FDrawingAreaFrame);
    if (TDrawingFramework* framework = DrawingFramework())
        framework->setMagnifyFrame(FDrawingAreaFrame);
    FormCreate();
}

TfullScreenMagnifyWindow::~TfullScreenMagnifyWindow()
{
    // Only the window the pointer names clears it, so destroying an older window leaves a newer
    // one registered. It is cleared before the callback below, which then finds no open window.
    if (OpenFullScreenWindow == this)
        OpenFullScreenWindow = nullptr;
    // Covers destruction without a close; after a close this returns at once. The view is a child
    // widget and still exists here, because Qt deletes children after this body.
    handBack();
    if (AppPresets.semiTransparentCanvas && onCanvasTransparencyChanged)
        onCanvasTransparencyChanged();
}

void TfullScreenMagnifyWindow::showEvent(QShowEvent* event)
{
    TBaseWindow::showEvent(event);
    if (AppPresets.semiTransparentCanvas && onCanvasTransparencyChanged)
        onCanvasTransparencyChanged();
    if (!isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
    applyProjectSettingsAccordingToMagnifyWindow();
    FDrawingAreaFrame->show();
}

bool TfullScreenMagnifyWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        formActivate();
    return TBaseWindow::event(event);
}

void TfullScreenMagnifyWindow::formActivate()
{
    TDrawingFramework* framework = DrawingFramework();
    // FHandedBack never goes back to false, so a late activation after closing cannot take the
    // role from the work view again.
    if (framework == nullptr || FHandedBack || CurrentProject == nullptr)
        return;
    framework->setActiveDrawingArea(FDrawingAreaFrame);
    FDrawingAreaFrame->showSelection = true;
    FDrawingAreaFrame->renderCanvas();
    FDrawingAreaFrame->updateToolSettings();
}

void TfullScreenMagnifyWindow::applyProjectSettingsAccordingToMagnifyWindow()
{
    if (CurrentProject == nullptr || FWorkView == nullptr)
        return;
    FDrawingAreaFrame->applyProjectSettings();
    FDrawingAreaFrame->setZoomValueAndCenter(FWorkView->getZoomValue(), FWorkView->getZoomCenter());
}

void TfullScreenMagnifyWindow::applyProjectSettingsFromActiveProject()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    FDrawingAreaFrame->applyProjectSettings();
    // A stored zoom of 0 or less counts as 1.0. Dividing by 2.0 keeps half pixels: a width of 1921
    // centres at 960.5.
    const double zoom = project->ZoomLevel > 0 ? project->ZoomLevel : 1.0;
    FDrawingAreaFrame->setZoomFactorAndCenter(zoom, TFloatPoint(project->getWidth() / 2.0, project->getHeight() / 2.0));
}

void TfullScreenMagnifyWindow::updateTransparency()
{
    setWindowOpacity(AppPresets.semiTransparentCanvas ? FullScreenSeeThroughOpacity : 1.0);
}

void TfullScreenMagnifyWindow::keyPressEvent(QKeyEvent* event)
{
    ForwardCanvasKeyPress(event);
    if (!event->isAccepted())
        TBaseWindow::keyPressEvent(event);
}

void TfullScreenMagnifyWindow::keyReleaseEvent(QKeyEvent* event)
{
    ForwardCanvasKeyRelease(event);
    if (!event->isAccepted())
        TBaseWindow::keyReleaseEvent(event);
}

void TfullScreenMagnifyWindow::closeEvent(QCloseEvent* event)
{
    handBack();
    TBaseWindow::closeEvent(event);
}

void TfullScreenMagnifyWindow::handBack()
{
    if (FHandedBack)
        return;
    FHandedBack = true;
    // Read before tearDown, so the work view gets the zoom the user last had here.
    const int32_t zoom = FDrawingAreaFrame->getZoomValue();
    const TFloatPoint center = FDrawingAreaFrame->getZoomCenter();
    FDrawingAreaFrame->tearDown();
    AppPresets.allowFullScreenWindowBelowOne = FDrawingAreaFrame->isAllowBelowOneChecked();
    TDrawingFramework* framework = DrawingFramework();
    if (framework == nullptr)
        return;
    // This view dies with the window, so the framework must drop it even when the return below
    // leaves no work view to take over.
    if (framework->getActiveDrawingArea() == FDrawingAreaFrame)
        framework->setActiveDrawingArea(nullptr);
    if (framework->magnifyFrame() == FDrawingAreaFrame)
        framework->setMagnifyFrame(FWorkView);
    if (FWorkView == nullptr || CurrentProject == nullptr)
        return;
    framework->setActiveDrawingArea(FWorkView);
    FWorkView->setZoomValueAndCenter(zoom, center);
    FWorkView->updateToolSettings();
    framework->updateViews(vumAll);
}
