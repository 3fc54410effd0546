#include "ui/mainwindow/main_form.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/panels/full_screen_window.h"
#include "ui/panels/home_screen.h"
#include "ui/panels/work_window.h"

namespace {

void RaiseToolWindows()
{
    for (TToolingForm* form : ToolingForms())
        if (form->isWindow() && form->isVisible())
            form->raise();
    // A spin box's pop-up slider, opened by the click that activated the
    // main window, stays above them.
    RaiseShownTrackBars();
}

// Keeps the work window over the main window's empty work area until it is
// placed otherwise (a layout, the arrangement or the user): it is shown
// there with the main window and follows the area until then.
class TWorkWindowPlacement : public QObject
{
public:
    TWorkWindowPlacement(QWidget& mainWindow, QWidget& workArea, TmagnifyWindow& workWindow)
        : QObject(&workArea), FMainWindow(mainWindow), FWorkArea(workArea), FWorkWindow(&workWindow)
    {
        mainWindow.installEventFilter(this);
        workArea.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (FWorkWindow.isNull())
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (watched == &FMainWindow) {
                // Only the first time: later the layouts decide whether it shows.
                if (!FFirstShowDone && !FWorkWindow->isVisible()) {
                    place();
                    FWorkWindow->show();
                }
                FFirstShowDone = true;
                // Once the main window is on the screen: a window system
                // without a window manager stacks windows in the order they appear.
                QTimer::singleShot(0, this, [] { RaiseToolWindows(); });
            }
            break;
        case QEvent::WindowActivate:
            // The main window comes forward (it raises itself to open files);
            // its tool windows stay above it, as a window manager keeps them.
            if (watched == &FMainWindow)
                QTimer::singleShot(0, this, [] { RaiseToolWindows(); });
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (FPlaced && FWorkWindow->placementCount() == FPlacementCount)
                place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void place()
    {
        FWorkWindow->setGeometry(QRect(FWorkArea.mapToGlobal(QPoint(0, 0)), FWorkArea.size()));
        FPlacementCount = FWorkWindow->placementCount();
        FPlaced = true;
    }

    QWidget& FMainWindow;
    QWidget& FWorkArea;
    QPointer<TmagnifyWindow> FWorkWindow;
    int32_t FPlacementCount = 0;
    bool FPlaced = false;
    bool FFirstShowDone = false;
};

} // namespace

void TMainForm::createWorkWindow(QWidget* workArea)
{
    FWorkWindow = new TmagnifyWindow(this);
    FWorkView = FWorkWindow->drawingAreaFrame();
    FWorkWindow->onCloseProject = [this](TProject* project) {
        if (project != nullptr)
            closeProject(project);
        else
            setHomeScreenShown(false);
    };
    FWorkWindow->onCanvasTransparencyChanged = [this] { updateCanvasTransparency(); };
    THomeScreenActions actions;
    actions.openNewProjectDialog = [this] { openNewProjectDialog(); };
    actions.openLoadProjectDialog = [this] { openLoadProjectDialog(); };
    actions.loadProject = [this](const QString& fileName) { return loadProject(fileName); };
    actions.loadFile = [this](const QString& fileName) { return loadFile(fileName); };
    FWorkWindow->homeScreen()->setActions(std::move(actions));
    FWorkWindow->applyProjectSettings(CurrentProject);
    new TWorkWindowPlacement(*this, *workArea, *FWorkWindow);
    // Keys typed in the main window reach the canvas through the window's
    // own key handling, not a control that takes arrows and Escape itself.
    workArea->setFocusPolicy(Qt::StrongFocus);
    FWorkArea = workArea;
}

void TMainForm::applyWorkWindowProject(TProject* project)
{
    if (FWorkWindow == nullptr)
        return;
    FWorkWindow->applyProjectSettings(project);
    if (project != nullptr && FWorkArea != nullptr)
        FWorkArea->setFocus();
    if (TfullScreenMagnifyWindow* fullScreen = FullScreenMagnifyWindow())
        fullScreen->applyProjectSettingsFromActiveProject();
}

void TMainForm::toggleFullScreen()
{
    if (TfullScreenMagnifyWindow* open = FullScreenMagnifyWindow()) {
        open->close();
        delete open;
        return;
    }
    auto* fullScreen = new TfullScreenMagnifyWindow(this, FWorkView);
    fullScreen->onCanvasTransparencyChanged = [this] { updateCanvasTransparency(); };
    fullScreen->show();
}

void TMainForm::updateWorkWindowTransparency()
{
    if (FWorkWindow != nullptr)
        FWorkWindow->updateTransparency();
    if (TfullScreenMagnifyWindow* fullScreen = FullScreenMagnifyWindow())
        fullScreen->updateTransparency();
}
