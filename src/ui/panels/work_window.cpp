/*
 * Shows the current project's work view and, while there is none, the home screen in the same grid
 * cell above it. The constructor builds both, then the options menu, then a handler on the
 * application's event queue that calls back into the window when the indicator layer, the shortcut
 * table or the project's state changes. Menu items write straight into global settings, and extra
 * slots pass some of the values on to the view. The destructor takes back the registrations with
 * the queue and the drawing framework before it tears the view down. A close is turned into a
 * callback to the owner, except during shutdown.
 */
#include "ui/panels/work_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QGridLayout>

#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_parts.h"
#include "tools/framework/drawing_framework.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/panels/canvas_window_keys.h"
#include "ui/panels/home_screen.h"

namespace {

// Comes to about 0.502, as setWindowOpacity takes a fraction from 0.0 to 1.0.
constexpr double WorkWindowSeeThroughOpacity = 128.0 / 255.0;

// The bus events the work window follows.
class TMagnifyWindowAppEventHandler : public TAppEventHandler
{
public:
    explicit TMagnifyWindowAppEventHandler(TmagnifyWindow& window) : FWindow(window) {}

    // Indicator and shortcut events pass by type alone; a project event passes only when its set
    // holds at least one of the four elements below.
    bool canProcess(const TAppEvent& event) override
    {
        if (dynamic_cast<const TIndicatorLayerEvent*>(&event) != nullptr
            || dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr)
            return true;
        const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event);
        if (projectEvent == nullptr)
            return false;
        const TProjectEventElementsSet elements = projectEvent->elements();
        return elements.contains(peProjectChanged) || elements.contains(peActiveFrameChanged)
               || elements.contains(peUnsavedChangesStateChanged) || elements.contains(peProjectFileNamingChanged);
    }

    // Repeats the type tests of canProcess, so a new event type has to be added in both places.
    // Whichever element let a project event in, the caption is refreshed.
    void process(TAppEvent& event) override
    {
        if (dynamic_cast<const TIndicatorLayerEvent*>(&event) != nullptr)
            FWindow.updateIndicatorLayer();
        else if (dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr)
            FWindow.updateShortcuts();
        else if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event))
            FWindow.applyCaptionOf(projectEvent->project());
    }

private:
    // A plain reference, so the handler has to leave the queue before the window dies; the
    // window's destructor sees to that.
    TmagnifyWindow& FWindow;
};

} // namespace

// The type alone decides, because updateIndicatorLayer reads the current project and takes nothing
// from the event: one run covers all that were waiting.
bool TIndicatorLayerEvent::canDismiss(const TAppEvent& other) const
{
    return dynamic_cast<const TIndicatorLayerEvent*>(&other) != nullptr;
}

bool IsProjectPlaying(const TProject* project)
{
    return project != nullptr && project->playback() != nullptr && project->playback()->isPlaying();
}

// The menu has to exist before updateShortcuts, which sets keys on two of its actions, and the
// queue handler comes after both because its callbacks use the view and the menu.
TmagnifyWindow::TmagnifyWindow(QWidget* parent) : TToolingForm(parent)
{
    setObjectName(QStringLiteral("magnifyWindow"));
    setMinimumSize(50, 50);

    // The home screen lies over the view in the same place; the view stays
    // laid out beneath it, ready for the next project.
    auto* layout = new QGridLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FDrawingAreaFrame = new TDrawingAreaFrame(contentArea(), TDrawingAreaFrame::WorkWindowId);
    FDrawingAreaFrame->setObjectName(TDrawingAreaFrame::WorkWindowId);
    FDrawingAreaFrame->applyStandardConfiguration();
    FDrawingAreaFrame->initialize();
    layout->addWidget(FDrawingAreaFrame, 0, 0);
    if (TDrawingFramework* framework = DrawingFramework())
        framework->setMagnifyFrame(FDrawingAreaFrame);

    FHomeScreenFrame = new TFrameHomeScreen(contentArea());
    FHomeScreenFrame->hide();
    // A child widget does not paint its own background by default, so the view in the same cell
    // would show through.
    FHomeScreenFrame->setAutoFillBackground(true);
    layout->addWidget(FHomeScreenFrame, 0, 0);

    createExtraMenu();
    updateShortcuts();
    setInitialBorderStyle(bsSizeable);
    setAllowOnTopPin(true);
    loadPinState();
    updatePinButton();
    // The queue takes ownership of the handler; the returned pointer is kept for removeHandler.
    if (TAppEventQueue* queue = AppEventQueue())
        FEventHandler = queue->addHandler(std::make_unique<TMagnifyWindowAppEventHandler>(*this));
    FormCreate();
}

TmagnifyWindow::~TmagnifyWindow()
{
    if (FEventHandler != nullptr && AppEventQueue() != nullptr)
        AppEventQueue()->removeHandler(FEventHandler);
    if (TDrawingFramework* framework = DrawingFramework()) {
        // Each pointer is cleared only while it still names this view, so another frame registered
        // since then stays in place.
        if (framework->magnifyFrame() == FDrawingAreaFrame)
            framework->setMagnifyFrame(nullptr);
        if (framework->getActiveDrawingArea() == FDrawingAreaFrame)
            framework->setActiveDrawingArea(nullptr);
    }
    FDrawingAreaFrame->tearDown();
}

// The new item starts unticked whatever the setting holds; showEvent and the other refreshing code
// set the tick later. The raw pointer is kept in the slot, so the setting must outlive the menu.
QAction* TmagnifyWindow::addOption(const char* name, const QString& caption, const QString& hint, bool* setting)
{
    QAction* action = FPopupMenuExtra->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setCheckable(true);
    // QAction emits triggered for a user's choice but not for setChecked, so refreshing a tick
    // never writes the setting back. Slots run in the order they were connected: those added by
    // the caller find the setting already changed.
    connect(action, &QAction::triggered, this, [setting](bool checked) { *setting = checked; });
    return action;
}

void TmagnifyWindow::createExtraMenu()
{
    FPopupMenuExtra = new QMenu(this);
    FPopupMenuExtra->setObjectName(QStringLiteral("PopupMenuExtra"));
    FPopupMenuExtra->setToolTipsVisible(true);
    QAction* pan = addOption("miPanCanvas", QStringLiteral("Pan around Canvas"),
                             QStringLiteral("Adds additional space around the Canvas so that Corners can be m'oved to "
                                            "the Window Center"),
                             &AppPresets.panArroundCanvas);
    connect(pan, &QAction::triggered, this, [this](bool checked) {
        FDrawingAreaFrame->panAroundCanvas = checked;
        FDrawingAreaFrame->rearrangeDrawingArea();
    });
    addOption("miFollowPreviewWindow", QStringLiteral("Follow Preview Window"),
              QStringLiteral("Follow the Preview Window Canvas Movements"), &AppPresets.magnifyWindowFollowsPreview);
    FActionAutoScroll = addOption(
        "menuItemAutoScroll", QStringLiteral("Auto Scrolling"),
        QStringLiteral("Automatically scroll Canvas when using certain Tools and moving out of Range"),
        &Preferences.allowCanvasAutoScrolling);
    FPopupMenuExtra->addSeparator();
    FActionShowAnimationPlayback =
        addOption("miShowAnimationPlayback", QStringLiteral("Show Animation Playback"),
                  QStringLiteral("Play Animation in this Window instead of the Preview Window"),
                  &OptionFlags.animationPlaybackInMagnifyWindow);
    connect(FActionShowAnimationPlayback, &QAction::triggered, this,
            [this](bool checked) { FDrawingAreaFrame->showAnimationPlayback = checked; });
    QAction* lightTable = addOption("miRenderLightTable", QStringLiteral("Show Light Table"), QString(),
                                    &AppPresets.renderLightTableInMagnifyWindow);
    connect(lightTable, &QAction::triggered, this, [this](bool checked) {
        FDrawingAreaFrame->showLightTable = checked;
        if (CurrentProject != nullptr)
            FDrawingAreaFrame->renderCanvas();
    });
    QAction* grid = addOption("miShowGrid", QStringLiteral("Show Grid"), QString(), &AppPresets.showGridInMagnifyWindow);
    // The slot from addOption has stored the preset by now, so the new value is not passed on and
    // only a fresh rendering is asked for.
    connect(grid, &QAction::triggered, this, [this] {
        if (CurrentProject != nullptr)
            FDrawingAreaFrame->renderCanvas();
    });
    FPopupMenuExtra->addSeparator();
    FActionMakeFullyTransparent =
        addOption("FullTransparency1", QStringLiteral("Transparent"),
                  QStringLiteral("Makes the WIndow to be semi transparent, showing the Application Windows underneath."),
                  &AppPresets.semiTransparentCanvas);
    // A callback replaces the window's own update, so whoever sets it must see to this window as
    // well.
    connect(FActionMakeFullyTransparent, &QAction::triggered, this, [this] {
        if (onCanvasTransparencyChanged)
            onCanvasTransparencyChanged();
        else
            updateTransparency();
    });
    // showEvent leaves this item out. Reading the preference at each opening also shows a change
    // made elsewhere while the window stayed visible.
    connect(FPopupMenuExtra, &QMenu::aboutToShow, this,
            [this] { FActionAutoScroll->setChecked(Preferences.allowCanvasAutoScrolling); });
}

QAction* TmagnifyWindow::option(const QString& objectName) const
{
    return FPopupMenuExtra->findChild<QAction*>(objectName);
}

// isHidden tells whether the home screen itself was hidden. isVisible would also be false whenever
// the window is off the screen, and the caption would then be chosen wrongly.
bool TmagnifyWindow::homeScreenShown() const
{
    return !FHomeScreenFrame->isHidden();
}

void TmagnifyWindow::showEvent(QShowEvent* event)
{
    TToolingForm::showEvent(event);
    const struct
    {
        // Must match a name given in createExtraMenu, since the result of option() is used without
        // a null test.
        const char* name;
        bool value;
    } checks[] = {{"miPanCanvas", AppPresets.panArroundCanvas},
                  {"miFollowPreviewWindow", AppPresets.magnifyWindowFollowsPreview},
                  {"miShowAnimationPlayback", OptionFlags.animationPlaybackInMagnifyWindow},
                  {"miRenderLightTable", AppPresets.renderLightTableInMagnifyWindow},
                  {"miShowGrid", AppPresets.showGridInMagnifyWindow}};
    for (const auto& check : checks)
        option(QString::fromLatin1(check.name))->setChecked(check.value);
}

// The home screen is shown or hidden first because updateCaption chooses its text by
// homeScreenShown.
void TmagnifyWindow::applyProjectSettings(TProject* project)
{
    if (project != nullptr) {
        FHomeScreenFrame->hide();
        setExtraFunctions(FPopupMenuExtra);
    } else {
        setExtraFunctions(nullptr);
        // Before the window first shows, the home screen would be laid out at
        // a size it never has; it is laid out as the window shows it.
        QLayout* homeLayout = FHomeScreenFrame->layout();
        homeLayout->setEnabled(isVisible());
        FHomeScreenFrame->show();
        homeLayout->setEnabled(true);
        // Both widgets fill the same cell, so the stacking order decides which one is seen.
        FHomeScreenFrame->raise();
        FHomeScreenFrame->initialize();
    }
    updateCaption(project);
    updateTransparency();
}

void TmagnifyWindow::applyCaptionOf(TProject* project)
{
    updateCaption(project);
}

void TmagnifyWindow::updateCaption(TProject* project)
{
    // Drops events of projects that are not current; null passes when none is current.
    // CurrentProject must therefore be switched before applyProjectSettings runs, or the caption
    // stays as it was.
    if (project != CurrentProject)
        return;
    if (homeScreenShown() || project == nullptr)
        setCaption(GetText(QStringLiteral("STRING_CONST.magnifyWindow.title.homeScreen")));
    else
        setCaption(GetText(QStringLiteral("STRING_CONST.magnifyWindow.title.projectActive")) + QStringLiteral(" : ")
                   + project->getFilenameShortLabel(fnlmAll));
}

void TmagnifyWindow::updateTransparency()
{
    FActionMakeFullyTransparent->setChecked(AppPresets.semiTransparentCanvas);
    // The tick follows the setting alone, but the opacity also needs a project: with the setting
    // on and no project, the item is ticked and the window stays at 1.0.
    setWindowOpacity(AppPresets.semiTransparentCanvas && CurrentProject != nullptr ? WorkWindowSeeThroughOpacity : 1.0);
}

void TmagnifyWindow::updateShortcuts()
{
    // Without a table both actions get an empty sequence, which clears their keys.
    const TKeyboardShortcuts* table = KeyboardShortcuts();
    const auto keyOf = [table](const char* name) {
        return table != nullptr ? KeySequenceFromShortCut(table->findByName(QString::fromLatin1(name)).shortCut)
                                : QKeySequence();
    };
    FActionShowAnimationPlayback->setShortcut(keyOf("shortCutCanvasWindowShowAnimationPlayback"));
    FActionMakeFullyTransparent->setShortcut(keyOf("shortCutToggleCanvasWindowTransparency"));
}

void TmagnifyWindow::updateIndicatorLayer()
{
    TProject* project = CurrentProject;
    FDrawingAreaFrame->setShowIndicatorLayer(project != nullptr && project->indicatorLayer() != nullptr);
    // Rendered even when the layer has just gone, so that the old overlay disappears from the
    // canvas.
    if (project != nullptr)
        FDrawingAreaFrame->renderCanvas();
}

void TmagnifyWindow::closeEvent(QCloseEvent* event)
{
    // The window itself stays; the program's end takes it down. Once the
    // main window has closed, the application asks its windows to close on
    // the way out: the work window must not hold the program open then.
    const QWidget* mainWindow = parentWidget();
    if (QCoreApplication::closingDown() || (mainWindow != nullptr && !mainWindow->isVisible())) {
        TToolingForm::closeEvent(event);
        return;
    }
    event->ignore();
    TProject* project = CurrentProject;
    // During playback the request is dropped: the window stays and the owner is not told.
    if (IsProjectPlaying(project))
        return;
    // Cleared before the callback, which then already finds the home screen switched off.
    if (project == nullptr)
        OptionFlags.homeScreenEnabled = false;
    if (onCloseProject)
        onCloseProject(project);
}

// Escape goes to keyPressEvent ahead of the base class's handling, and returning true ends its
// delivery.
bool TmagnifyWindow::event(QEvent* event)
{
    if (IsEscapePress(event)) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return TToolingForm::event(event);
}

// Key events start out accepted, so the form's own handling is reached only when the forwarding
// has ignored the key.
void TmagnifyWindow::keyPressEvent(QKeyEvent* event)
{
    ForwardCanvasKeyPress(event);
    if (!event->isAccepted())
        TToolingForm::keyPressEvent(event);
}

void TmagnifyWindow::keyReleaseEvent(QKeyEvent* event)
{
    ForwardCanvasKeyRelease(event);
    if (!event->isAccepted())
        FormKeyUp(event);
}

void TmagnifyWindow::formActivate()
{
    TToolingForm::formActivate();
    TDrawingFramework* framework = DrawingFramework();
    // A view that is no longer the framework's magnify frame, or has no project, does not claim
    // the active drawing area.
    if (framework != nullptr && CurrentProject != nullptr && framework->magnifyFrame() == FDrawingAreaFrame)
        framework->setActiveDrawingArea(FDrawingAreaFrame);
}

void TmagnifyWindow::formDeactivate()
{
    TToolingForm::formDeactivate();
    // Stored when the window loses activation, so the preset holds the choice as it was when the
    // window was last left.
    AppPresets.allowMagnifyWindowBelowOne = FDrawingAreaFrame->isAllowBelowOneChecked();
}
