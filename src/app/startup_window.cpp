/*
 * Builds the window around two drawing views, registers them with the drawing framework and opens
 * a project in them. CreateStartupWindow() runs the steps in order: construct, show, lay out, load
 * or create the project, then showProject(). From then on the event filter picks the active view
 * from mouse events, and the key handlers pass keys to the framework. The framework is given plain
 * pointers to the window and its views, so the destructor withdraws them before the views are
 * destroyed.
 */
#include "app/startup_window.h"

#include <QDockWidget>
#include <QKeyEvent>
#include <QLayout>

#include "canvas/drawing_area_frame.h"
#include "canvas/input_utils.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "platform/gui/virtual_keys.h"
#include "projectio/project_manager.h"
#include "tools/framework/drawing_framework.h"

namespace {

// The view belongs to its Qt parent, so the window keeps a plain pointer and does not delete it.
TDrawingAreaFrame* CreateView(QWidget* parent, const QString& canvasId)
{
    auto* view = new TDrawingAreaFrame(parent, canvasId);
    view->applyStandardConfiguration();
    view->initialize();
    return view;
}

// The project named on the command line, else a new one.
TProject* OpenOrCreateProject(const QStringList& arguments)
{
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return nullptr;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(u'-'))
            continue;
        if (TProject* project = manager->load(arguments[i], true))
            return project;
        // Only the first file name is tried. With "-x a.tsr b.tsr", a failed load of a.tsr leads
        // to a new project and b.tsr is not looked at.
        break;
    }
    return manager->createNewProject(64, 64, 1, false, false);
}

// Hands a key event to the framework's key handler; a consumed key is accepted.
template <typename THandler>
void ForwardKey(QKeyEvent* event, THandler handler)
{
    // A modifiable copy, because the handler takes the key by reference and sets it to 0 to say
    // that it used it.
    uint16_t key = VirtualKeyFromQtKey(event->key(), event->modifiers());
    // A key without a virtual code is ignored here, since the 0 would otherwise read as consumed
    // after the call.
    if (key == 0) {
        event->ignore();
        return;
    }
    // A key event names no mouse button, so the shift state is built from the modifiers alone.
    handler(key, ShiftStateOf(event->modifiers(), Qt::NoButton));
    if (key == 0)
        event->accept();
    else
        event->ignore();
}

} // namespace

TStartupWindow::TStartupWindow()
{
    setWindowTitle(QStringLiteral("Tessary"));
    resize(1024, 768);

    FWorkView = CreateView(this, TDrawingAreaFrame::WorkWindowId);
    setCentralWidget(FWorkView);

    auto* dock = new QDockWidget(this);
    dock->setObjectName(QStringLiteral("previewDock"));
    // The closable feature is left out, so the preview can be moved or floated but has no close
    // button.
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    FPreviewView = CreateView(dock, TDrawingAreaFrame::PreviewWindowId);
    FPreviewView->setMinimumSize(220, 200);
    dock->setWidget(FPreviewView);
    addDockWidget(Qt::RightDockWidgetArea, dock);

    if (TDrawingFramework* framework = DrawingFramework()) {
        framework->setMainWindow(this);
        framework->setMagnifyFrame(FWorkView);
        framework->setAnimationFrame(FPreviewView);
    }
    FWorkView->installEventFilter(this);
    FPreviewView->installEventFilter(this);
}

TStartupWindow::~TStartupWindow()
{
    if (TDrawingFramework* framework = DrawingFramework()) {
        // Comes first, while both views still exist and are still registered.
        framework->tearDown();
        // Each registration is cleared only while it still points to this window's view, so a view
        // registered by someone else stays in place.
        if (framework->magnifyFrame() == FWorkView)
            framework->setMagnifyFrame(nullptr);
        if (framework->animationFrame() == FPreviewView)
            framework->setAnimationFrame(nullptr);
        if (framework->getActiveDrawingArea() == FWorkView || framework->getActiveDrawingArea() == FPreviewView)
            framework->setActiveDrawingArea(nullptr);
        framework->setMainWindow(nullptr);
    }
    // The views are child widgets, deleted by the base class after this body ends; they are torn
    // down here while the window is still whole.
    FWorkView->tearDown();
    FPreviewView->tearDown();
}

void TStartupWindow::showProject(TProject& project)
{
    // Set before the views are touched, because the calls that apply the project's settings are
    // not handed a project.
    CurrentProject = &project;
    if (TDrawingFramework* framework = DrawingFramework())
        framework->setActiveDrawingArea(FWorkView);
    // Dividing by 2.0 keeps the half pixel: a project 65 wide has its centre at 32.5.
    const TFloatPoint center(project.getWidth() / 2.0, project.getHeight() / 2.0);
    struct TViewZoom
    {
        TDrawingAreaFrame* view;
        double zoom;
    };
    for (const TViewZoom& entry : {TViewZoom{FWorkView, project.ZoomLevel}, TViewZoom{FPreviewView, project.ZoomLevelAnimWindow}}) {
        entry.view->applyProjectSettings();
        entry.view->rearrangeDrawingArea();
        // A stored zoom of 0 or less counts as not set and is shown at 1.0.
        entry.view->setZoomFactorAndCenter(entry.zoom > 0 ? entry.zoom : 1.0, center);
        entry.view->centerDrawingArea(center);
    }
    // The views' panels show the new project's size and the brush.
    if (TAppEventQueue* queue = AppEventQueue()) {
        TUiUpdateEvent update(TUiUpdateElementsSet{ueDimensions, ueBrushAttributes});
        queue->process(&update, false);
    }
}

bool TStartupWindow::eventFilter(QObject* watched, QEvent* event)
{
    TDrawingFramework* framework = DrawingFramework();
    if (framework != nullptr && (event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonPress)) {
        // The view that is already active is skipped, so moving about in it does not activate it
        // again.
        for (TDrawingAreaFrame* view : {FWorkView, FPreviewView})
            if (watched == view && framework->getActiveDrawingArea() != view)
                framework->setActiveDrawingArea(view);
    }
    // The event is passed on and not swallowed, so the click that activates a view also acts in
    // it.
    return QMainWindow::eventFilter(watched, event);
}

void TStartupWindow::keyPressEvent(QKeyEvent* event)
{
    TDrawingFramework* framework = DrawingFramework();
    if (framework == nullptr) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    ForwardKey(event, [framework](uint16_t& key, TShiftState shift) { framework->keyDown(key, shift); });
}

void TStartupWindow::keyReleaseEvent(QKeyEvent* event)
{
    TDrawingFramework* framework = DrawingFramework();
    // While a key is held, Qt sends repeated release and press pairs. These releases are kept from
    // the framework, which so sees only the real one; repeated presses do get through.
    if (framework == nullptr || event->isAutoRepeat()) {
        QMainWindow::keyReleaseEvent(event);
        return;
    }
    ForwardKey(event, [framework](uint16_t& key, TShiftState shift) { framework->KeyUp(key, shift); });
}

std::unique_ptr<TStartupWindow> CreateStartupWindow(const QStringList& arguments)
{
    auto window = std::make_unique<TStartupWindow>();
    // The views place the project by their laid-out size.
    window->show();
    // Layout work may still be pending after show(). Activating it now gives the views their sizes
    // before showProject() centres the project in them.
    if (QLayout* layout = window->layout())
        layout->activate();
    // Null when there is no project manager or no project could be made; the window is then
    // returned without a project.
    if (TProject* project = OpenOrCreateProject(arguments))
        window->showProject(*project);
    return window;
}
