/*
 * Runs the preview window: it shows the current project in its own drawing area, carries the
 * slower and faster buttons in its title bar, and can centre and enlarge itself while an animation
 * plays. The free functions hold the title and delay arithmetic, and the window methods call them
 * with CurrentProject. Showing the window registers its view with the drawing framework as the
 * animation frame, and hiding it withdraws the view again. startPlayBackView saves the window's
 * normal state and stopPlayBackView restores it, so the two work as a pair, with toggleCenterView
 * as the step that saves and restores the bounds. The menu options are written straight into
 * AppPresets.
 */
#include "ui/panels/preview_window.h"

#include "canvas/drawing_area_frame.h"
#include "canvas/input_utils.h"
#include "canvas/project_playback.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/project/stereo_draw_processor.h"
#include "model/project/time_line.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/drawing_framework.h"
#include "ui/common/icon_handler.h"
#include "ui/common/visual_resources.h"

#include <QAction>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Runs of the 16 x 16 multi strip.
constexpr int32_t SlowerIconRun = 48;
constexpr int32_t FasterIconRun = 52;
constexpr int32_t MinimumPreferredHeight = 100;
constexpr int32_t StereoCorrectionIntervalMs = 1000;

// Five percent of the delay in whole numbers, but at least 1, so that short delays still change. A
// delay of 100 gives 5, while 19 would give 0 and is raised to 1.
int32_t DelayStep(int32_t delay)
{
    return std::max(1, 5 * delay / 100);
}

// False for a null project or one without a playback object, so callers can dereference the
// project once this returns true.
bool PlaybackRuns(const TProject* project)
{
    return project != nullptr && project->playback() != nullptr && project->playback()->isPlaying();
}

// The usable area of the screen the window is on, then of the primary screen, then a fixed size if
// there is no screen at all. Its origin need not be 0,0 on a second monitor, so positions must add
// x() and y().
QRect AvailableScreenArea(const QWidget& window)
{
    const QScreen* screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// A null project leaves the title as constructed, and fewer than two frames give only the fixed
// caption. Frame 3 of 12 with a playback range of 2 to 8 reads "3/12  [2-8]".
TPreviewTitle PreviewTitleOf(const TProject* project)
{
    TPreviewTitle title;
    if (project == nullptr)
        return title;
    const int32_t frameCount = project->getFrameCount();
    if (frameCount < 2) {
        title.caption = GetText(QStringLiteral("animationWindow.singleFrameTitle"));
        return title;
    }
    const TTimeLine* timeLine = project->timeLine();
    const int32_t start = timeLine->getPlaybackRangeStart();
    const int32_t end = timeLine->getPlaybackRangeEnd();
    title.caption = QStringLiteral("%1/%2  [%3-%4]")
                        .arg(project->getActiveFrameIndexWithPlayback())
                        .arg(frameCount)
                        .arg(start)
                        .arg(end);
    title.hint = GetText(QStringLiteral("animationWindow.multiFrameCaptionHint"));
    // Set when the range holds a single frame, so that playback has nothing to move through;
    // updateTitle turns the caption red for it.
    title.singleFrameRange = start == end;
    return title;
}

// Shortens the delay by one step and stops at 0, since the unsigned result would otherwise wrap to
// a very long delay. 100 becomes 95, 1 becomes 0 and 0 stays 0.
uint16_t FasterFrameDelay(uint16_t delay)
{
    const int32_t step = DelayStep(delay);
    return static_cast<uint16_t>(delay < step ? 0 : delay - step);
}

// Lengthens the delay by one step: 100 becomes 105, and 0 becomes 1, so a delay can leave zero
// again. It does not exactly undo the faster step, because the step is taken from the current
// value: 100 goes to 95 and then back to 99.
uint16_t SlowerFrameDelay(uint16_t delay)
{
    // A delay is 16 bits: beyond that it would wrap round to a short one.
    constexpr int32_t MaximumDelay = std::numeric_limits<uint16_t>::max();
    // The sum is formed in 32 bits and limited before the cast: 65000 plus 3250 is 68250, which is
    // stored as 65535.
    return static_cast<uint16_t>(std::min(MaximumDelay, delay + DelayStep(delay)));
}

// Takes the delay of the frame now showing, shortens it once and writes that one value to the
// whole selected range, so differing delays within the range become equal. The active frame index
// must be a valid index into delays.
void AnimateFaster(TProject& project)
{
    const auto current = static_cast<size_t>(project.getActiveFrameIndexWithPlayback());
    const uint16_t delay = FasterFrameDelay(project.delays[current]);
    const TTimeLine* timeLine = project.timeLine();
    // Frames count from 1, so the selection is cut to 1 through the frame count before it indexes
    // delays. A selection of 0 to 20 in a project of 12 frames writes frames 1 to 12.
    const int32_t last = std::min(timeLine->getSelectedRangeEnd(), project.getFrameCount());
    for (int32_t frame = std::max(1, timeLine->getSelectedRangeStart()); frame <= last; ++frame)
        project.delays[static_cast<size_t>(frame)] = delay;
    project.setUnsavedChanges(true);
}

// Lengthens the delay of the frame now showing once and gives the result to each frame from 1 to
// the frame count, which replaces any individual delays.
void AnimateSlower(TProject& project)
{
    const auto current = static_cast<size_t>(project.getActiveFrameIndexWithPlayback());
    const uint16_t delay = SlowerFrameDelay(project.delays[current]);
    for (int32_t frame = 1; frame <= project.getFrameCount(); ++frame)
        project.delays[static_cast<size_t>(frame)] = delay;
    project.setUnsavedChanges(true);
}

// Builds the view, the placeholder label, the title bar buttons and the menu, then hooks up the
// timer and the event handler. The menu must exist before setExtraFunctions receives it.
TAnimationWindow::TAnimationWindow(QWidget* parent) : TToolingForm(parent)
{
    setObjectName(QStringLiteral("AnimationWindow"));
    setCaption(GetText(QStringLiteral("animationWindow.singleFrameTitle")));
    resize(260, 240);

    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FDrawingAreaFrame = new TDrawingAreaFrame(contentArea(), TDrawingAreaFrame::PreviewWindowId);
    FDrawingAreaFrame->setObjectName(TDrawingAreaFrame::PreviewWindowId);
    FDrawingAreaFrame->applyStandardConfiguration();
    FDrawingAreaFrame->showZoomGrid = false;
    FDrawingAreaFrame->allowBelowOne = AppPresets.allowAnimWindowBelowOne;
    FDrawingAreaFrame->showLightTable = false;
    FDrawingAreaFrame->autoActivate = true;
    FDrawingAreaFrame->showAnimationPlayback = true;
    FDrawingAreaFrame->centerOnFit = true;
    FDrawingAreaFrame->panAroundCanvas = false;
    FDrawingAreaFrame->setShowTwinImageAs3d(true);
    FDrawingAreaFrame->initialize();
    // The view starts hidden and the label takes its place until enableForUse(true) swaps them.
    FDrawingAreaFrame->hide();
    // The view's controls would otherwise widen the window past the place a
    // layout gives it once a project shows; the view fits any size.
    FDrawingAreaFrame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(FDrawingAreaFrame, 1);

    FLabelCreateProject =
        new QLabel(QStringLiteral("Please create a Project or load an Image/Animation File."), contentArea());
    FLabelCreateProject->setObjectName(QStringLiteral("LabelCreateProject"));
    FLabelCreateProject->setAlignment(Qt::AlignCenter);
    FLabelCreateProject->setWordWrap(true);
    layout->addWidget(FLabelCreateProject, 1);

    createSpeedButtons();
    createExtraMenu();

    FStereoDrawing3dDisplayCorrectionTimer.setInterval(StereoCorrectionIntervalMs);
    connect(&FStereoDrawing3dDisplayCorrectionTimer, &QTimer::timeout, this,
            &TAnimationWindow::correct3dDisplayPosition);

    // The handler accepts only updates that name the animation settings or the active frame's
    // pixel display, the two that can change the caption. Its callback captures this window, which
    // is why the destructor removes it from the queue.
    if (TAppEventQueue* queue = AppEventQueue()) {
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event);
            return update != nullptr
                   && (update->elements().contains(ueAnimationSettings)
                       || update->elements().contains(ueActiveFramePixelDisplay));
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent&) { updateTitle(); };
        FEventHandler = queue->addHandler(std::move(handler));
    }

    setInitialBorderStyle(bsSizeable);
    setExtraFunctions(FPopupMenuExtra);
    setAllowOnTopPin(true);
    loadPinState();
    updatePinButton();
    FNormalVisible = isVisible();
    FormCreate();
}

// Detaches the window from everything that outlives it. The framework's two pointers are cleared
// only if they still refer to this view, so another view that has taken over a role keeps it.
TAnimationWindow::~TAnimationWindow()
{
    if (FEventHandler != nullptr && AppEventQueue() != nullptr)
        AppEventQueue()->removeHandler(FEventHandler);
    if (TDrawingFramework* framework = DrawingFramework()) {
        if (framework->animationFrame() == FDrawingAreaFrame)
            framework->setAnimationFrame(nullptr);
        if (framework->getActiveDrawingArea() == FDrawingAreaFrame)
            framework->setActiveDrawingArea(nullptr);
    }
    // Torn down last, after the framework has let go of the view.
    FDrawingAreaFrame->tearDown();
}

// Creates both buttons disabled, as they act only on a running animation; startPlayBackView
// enables them. They take no focus, so a click does not move the keyboard focus away from where it
// was. Without visual resources they show a plain minus and plus.
void TAnimationWindow::createSpeedButtons()
{
    QWidget* buttons = titleBar()->findChild<QWidget*>(QStringLiteral("panelTitlebarButtons"));
    auto* row = buttons != nullptr ? qobject_cast<QBoxLayout*>(buttons->layout()) : nullptr;
    const auto make = [&](const char* name, const QString& hint, int32_t iconRun, const QString& fallback) {
        auto* button = new QToolButton(buttons != nullptr ? buttons : titleBar());
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, TitleBarHeight);
        button->setToolTip(hint);
        button->setEnabled(false);
        if (const TDlgVisualResources* resources = VisualResources())
            resources->iconHandlerMulti16x16().assignIcon(button, iconRun);
        else
            button->setText(fallback);
        return button;
    };
    FBtnSlower = make("btnSlower", QStringLiteral("Animate slower"), SlowerIconRun, QStringLiteral("-"));
    FBtnFaster = make("btnFaster", QStringLiteral("Animate faster"), FasterIconRun, QStringLiteral("+"));
    if (row != nullptr) {
        // Both go in at position 0, so the one inserted last ends up first: slower, then faster,
        // ahead of what the row already held.
        row->insertWidget(0, FBtnFaster);
        row->insertWidget(0, FBtnSlower);
    }
    connect(FBtnSlower, &QToolButton::clicked, this, &TAnimationWindow::animateSlower);
    connect(FBtnFaster, &QToolButton::clicked, this, &TAnimationWindow::animateFaster);
}

// Adds a checkable menu entry bound to a bool. The pointer is kept by the connection, so the
// setting must live as long as the menu entry; the callers pass members of AppPresets.
QAction* TAnimationWindow::addOption(const char* name, const QString& caption, const QString& hint, bool* setting,
                                     bool rerender)
{
    QAction* item = FPopupMenuExtra->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    item->setStatusTip(hint);
    item->setToolTip(hint);
    item->setCheckable(true);
    item->setChecked(*setting);
    // Connected to triggered rather than toggled, because triggered is not emitted by setChecked.
    // syncOptionChecks can therefore update the marks without writing settings or rendering again.
    connect(item, &QAction::triggered, this, [this, setting, rerender](bool checked) {
        *setting = checked;
        if (rerender && CurrentProject != nullptr)
            FDrawingAreaFrame->renderCanvas();
    });
    return item;
}

// The grid and tile index options change what is drawn and so ask for a render when switched. The
// other two only affect later window or canvas movement and do not.
void TAnimationWindow::createExtraMenu()
{
    FPopupMenuExtra = new QMenu(this);
    FPopupMenuExtra->setObjectName(QStringLiteral("PopupMenuExtra"));
    QAction* fit = FPopupMenuExtra->addAction(QStringLiteral("Fit Window"));
    fit->setObjectName(QStringLiteral("FitWindow"));
    fit->setStatusTip(QStringLiteral("Fit Window Size to Image Size"));
    connect(fit, &QAction::triggered, this, &TAnimationWindow::fitWindow);
    QAction* fitCanvas = FPopupMenuExtra->addAction(QStringLiteral("Fit Canvas"));
    fitCanvas->setObjectName(QStringLiteral("FitCanvas1"));
    fitCanvas->setStatusTip(QStringLiteral("Fit Canvas Size to use most of Window Area but remain "
                                           "unzoomed if possible"));
    connect(fitCanvas, &QAction::triggered, this, &TAnimationWindow::fitCanvas);
    FPopupMenuExtra->addSeparator();
    addOption("miCenterOnPlayback", QStringLiteral("Center on Playback"),
              QStringLiteral("Center this Window when Animation Playback is used"), &AppPresets.centerPreviewOnPlayback,
              false);
    addOption("miFollowMagnify", QStringLiteral("Follow Magnify Window"),
              QStringLiteral("Follow the Magnify Window Canvas Movements"), &AppPresets.animWindowFollowsMagnify,
              false);
    FPopupMenuExtra->addSeparator();
    addOption("miShowGrid", QStringLiteral("Show Grid"),
              QStringLiteral("If Grid is enabled then display it on this Canvas, too"),
              &AppPresets.showGridInPreviewWindow, true);
    addOption("miShowTileIndices", QStringLiteral("Show Tile Indices"),
              QStringLiteral("If Tile Index Display is enabled then display them "
                             "on this Canvas, too"),
              &AppPresets.showTileIndicesInPreviewWindow, true);
}

// Copies the presets back into the check marks, since they may have changed elsewhere while the
// window was hidden. The names must match those given to addOption: an entry that is not found is
// skipped without notice.
void TAnimationWindow::syncOptionChecks()
{
    const std::pair<const char*, bool> checks[] = {
        {"miCenterOnPlayback", AppPresets.centerPreviewOnPlayback},
        {"miFollowMagnify", AppPresets.animWindowFollowsMagnify},
        {"miShowGrid", AppPresets.showGridInPreviewWindow},
        {"miShowTileIndices", AppPresets.showTileIndicesInPreviewWindow},
    };
    for (const auto& [name, checked] : checks)
        if (auto* item = FPopupMenuExtra->findChild<QAction*>(QString::fromLatin1(name)))
            item->setChecked(checked);
}

// Registers the view as the framework's animation frame on each show, which also covers the hide
// and show that a change of window flags causes.
void TAnimationWindow::showEvent(QShowEvent* event)
{
    TToolingForm::showEvent(event);
    if (FMenuItem != nullptr)
        FMenuItem->setChecked(true);
    if (TDrawingFramework* framework = DrawingFramework())
        framework->setAnimationFrame(FDrawingAreaFrame);
    syncOptionChecks();
}

void TAnimationWindow::hideEvent(QHideEvent* event)
{
    TToolingForm::hideEvent(event);
    if (FMenuItem != nullptr)
        FMenuItem->setChecked(false);
    // Withdraws the view only while it is the registered one, so hiding this window cannot clear a
    // different animation frame.
    if (TDrawingFramework* framework = DrawingFramework();
        framework != nullptr && framework->animationFrame() == FDrawingAreaFrame)
        framework->setAnimationFrame(nullptr);
}

// Makes this view the active drawing area only when a project is open; without one the placeholder
// label is what the user sees.
void TAnimationWindow::formActivate()
{
    TToolingForm::formActivate();
    if (TDrawingFramework* framework = DrawingFramework(); framework != nullptr && CurrentProject != nullptr)
        framework->setActiveDrawingArea(FDrawingAreaFrame);
}

// Writes the view's zoom permission back to the presets, from which the constructor reads it the
// next time a window is built.
void TAnimationWindow::formDeactivate()
{
    TToolingForm::formDeactivate();
    AppPresets.allowAnimWindowBelowOne = FDrawingAreaFrame->allowBelowOne;
}

// Hands the key to the drawing framework. Without a framework, or for a key that has no virtual
// key code, the base class handles the event instead.
void TAnimationWindow::keyPressEvent(QKeyEvent* event)
{
    TDrawingFramework* framework = DrawingFramework();
    uint16_t key = VirtualKeyFromKeyEvent(event->key(), event->modifiers(), event->nativeScanCode());
    if (framework == nullptr || key == 0) {
        TToolingForm::keyPressEvent(event);
        return;
    }
    framework->keyDown(key, ShiftStateOf(event->modifiers(), Qt::NoButton));
    // The key was not 0 before the call, so a 0 here means keyDown cleared it to mark it as used.
    // An unused key leaves the event unaccepted.
    event->setAccepted(key == 0);
}

void TAnimationWindow::keyReleaseEvent(QKeyEvent* event)
{
    // Escape ends playback and tools; it must not also close this window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TDrawingFramework* framework = DrawingFramework();
    uint16_t key = VirtualKeyFromKeyEvent(event->key(), event->modifiers(), event->nativeScanCode());
    // Holding a key down makes Qt send repeated releases, which must not end the press.
    // takeKeyPress stands last in the condition so that it is asked only for a real release.
    if (framework != nullptr && key != 0 && !event->isAutoRepeat() && framework->takeKeyPress(key))
        framework->KeyUp(key, ShiftStateOf(event->modifiers(), Qt::NoButton));
    TToolingForm::keyReleaseEvent(event);
}

// Saves visibility and the stay-on-top flag, then shows and, if the preset asks for it, centres
// the window. A second call while started returns at once, because it would overwrite the saved
// normal state with the playback state.
void TAnimationWindow::startPlayBackView()
{
    if (FPlayBackViewStarted)
        return;
    // Playback shown in the work window leaves a hidden preview alone.
    const bool playbackElsewhere = OptionFlags.animationPlaybackInMagnifyWindow;
    if (!isVisible() && playbackElsewhere)
        return;
    FBtnSlower->setEnabled(true);
    FBtnFaster->setEnabled(true);
    // Must be read before setWindowFlag and show() below, as both change the visibility.
    FNormalVisible = isVisible();
    FNormalStayOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (AppPresets.centerPreviewOnPlayback && !FNormalStayOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Needed even for a window that was visible, because Qt hides a window when its flags change.
    show();
    if (AppPresets.centerPreviewOnPlayback)
        toggleCenterView();
    FPlayBackViewStarted = true;
}

// Undoes startPlayBackView in reverse. It goes by FCenterViewEnabled and the actual window flag,
// not by the preset, so switching the option off during playback still brings the old bounds back.
void TAnimationWindow::stopPlayBackView()
{
    if (!FPlayBackViewStarted)
        return;
    if (FCenterViewEnabled)
        toggleCenterView();
    if (!FNormalVisible)
        hide();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != FNormalStayOnTop) {
        // Read before the flag change, which hides the window. A preview that was hidden before
        // playback has just been hidden again and so stays hidden.
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, FNormalStayOnTop);
        if (visible)
            show();
    }
    FCenterViewEnabled = false;
    FBtnSlower->setEnabled(false);
    FBtnFaster->setEnabled(false);
    FPlayBackViewStarted = false;
}

// What the window needs around the view, such as the title bar and borders, measured as the
// difference of the current sizes. A 260 x 240 window with a 250 x 200 view gives 10 x 40.
TPoint TAnimationWindow::frameSize() const
{
    return {width() - FDrawingAreaFrame->width(), height() - FDrawingAreaFrame->height()};
}

// The first call saves bounds, canvas centre and pin state, then enlarges and centres the window;
// the next call restores them. FCenterViewEnabled tells which half is due.
void TAnimationWindow::toggleCenterView()
{
    if (FCenterViewEnabled) {
        setPinnedWindow(FNormalPin);
        setWindowBounds(TRectangle::fromValues(FNormalLeft, FNormalTop, FNormalWidth, FNormalHeight));
        // Comes after the bounds, so that the canvas is centred in the view at its restored size.
        FDrawingAreaFrame->centerDrawingArea(FNormalCanvasCenter);
        FCenterViewEnabled = false;
        return;
    }
    const TRectangle bounds = getPosition();
    FNormalTop = bounds.top;
    FNormalLeft = bounds.left;
    FNormalWidth = bounds.width;
    FNormalHeight = bounds.height;
    FNormalCanvasCenter = FDrawingAreaFrame->getZoomCenter();
    FNormalPin = pinnedWindow();
    // Pinned while centred; the earlier pin state was stored just above and returns with the
    // bounds.
    setPinnedWindow(true);
    const QRect screen = AvailableScreenArea(*this);
    const TPoint needed = FDrawingAreaFrame->getMaxSizeNeeded();
    const TPoint frame = frameSize();
    // The size that shows the whole canvas, limited to the screen. A needed 800 x 600 plus a frame
    // of 10 x 40 gives 810 x 640, which on a 1920 x 1080 screen at 0,0 is then moved to 555,220.
    const int32_t newWidth = std::min(needed.x + frame.x, screen.width());
    const int32_t newHeight = std::min(needed.y + frame.y, screen.height());
    setWindowBounds(TRectangle::fromValues(x(), y(), newWidth, newHeight));
    // Centred by the size the window took, which its minimum may have raised.
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
    if (const TProject* project = CurrentProject)
        FDrawingAreaFrame->setZoomCenter(TFloatPoint::from(project->getWidth() / 2.0, project->getHeight() / 2.0));
    FCenterViewEnabled = true;
}

// Resizes the window to the canvas plus its frame, at most the available screen area, and then
// centres the view on the middle of the canvas. The window keeps its position, unlike in
// toggleCenterView.
void TAnimationWindow::fitWindow()
{
    const QRect screen = AvailableScreenArea(*this);
    const TPoint needed = FDrawingAreaFrame->getMaxSizeNeeded();
    const TPoint frame = frameSize();
    resize(std::min(needed.x + frame.x, screen.width()), std::min(needed.y + frame.y, screen.height()));
    if (const TProject* project = CurrentProject)
        FDrawingAreaFrame->centerDrawingArea(TFloatPoint::from(project->getWidth() / 2.0, project->getHeight() / 2.0));
}

void TAnimationWindow::fitCanvas()
{
    FDrawingAreaFrame->inflateToArea();
}

// Does nothing unless an animation is playing, since the new delay is taken from the frame that
// playback shows.
void TAnimationWindow::animateFaster()
{
    TProject* project = CurrentProject;
    if (!PlaybackRuns(project))
        return;
    AnimateFaster(*project);
}

void TAnimationWindow::animateSlower()
{
    TProject* project = CurrentProject;
    if (!PlaybackRuns(project))
        return;
    AnimateSlower(*project);
}

// Exactly one of the view and the label is left switched on, and as both share the layout it fills
// the content area. The title follows, because the project may have come or gone.
void TAnimationWindow::enableForUse(bool enable)
{
    FDrawingAreaFrame->setVisible(enable);
    FLabelCreateProject->setVisible(!enable);
    updateTitle();
}

// Skipped while the window is hidden or there is no project. A stored zoom level of 0 or less
// leaves the view's zoom and centre as applyProjectSettings set them.
void TAnimationWindow::applyProjectSettings(TProject* project)
{
    if (!isVisible() || project == nullptr)
        return;
    FDrawingAreaFrame->applyProjectSettings();
    if (project->ZoomLevelAnimWindow > 0)
        FDrawingAreaFrame->setZoomFactorAndCenter(project->ZoomLevelAnimWindow, project->zoomCenter);
}

// Runs the position check once a second while 3-D display is on, so that a window the user has
// moved is brought back into line shortly afterwards.
void TAnimationWindow::toggle3dDisplayActions(bool enable)
{
    if (enable)
        FStereoDrawing3dDisplayCorrectionTimer.start();
    else
        FStereoDrawing3dDisplayCorrectionTimer.stop();
}

// Keeps the top of the view on an even screen line, and only in the 3-D display mode.
void TAnimationWindow::correct3dDisplayPosition()
{
    const TProject* project = CurrentProject;
    if (project == nullptr || project->stereoDrawProcessor()->settings().displayMode != tdd3dDisplay)
        return;
    const QPoint viewTop = FDrawingAreaFrame->paintBox()->mapToGlobal(QPoint(0, 0));
    // Interleaved 3-D displays pair the lines from an even one on.
    if ((viewTop.y() & 1) != 0)
        move(x(), y() ^ 1);
}

// Called from the event handler and from enableForUse. The colour is set each time, so a red
// caption turns white again once the range covers more than one frame.
void TAnimationWindow::updateTitle()
{
    const TPreviewTitle title = PreviewTitleOf(CurrentProject);
    setCaption(title.caption);
    setCaptionHint(title.hint);
    QPalette palette = captionLabel()->palette();
    palette.setColor(QPalette::WindowText, title.singleFrameRange ? QColor(Qt::red) : QColor(Qt::white));
    // Painted with the window's next paint, not at once: see the frame label
    // of the lower control panel.
    captionLabel()->setPalette(palette);
}

int32_t TAnimationWindow::minimumWindowWidth() const
{
    // The arrangement leaves room for the zoom controls under the view.
    return std::max(TToolingForm::minimumWindowWidth(), 2 * BorderWidth + FDrawingAreaFrame->zoomControlsWidth());
}

// Raises a smaller calculated height to 100 and passes larger ones through: 60 becomes 100, 300
// stays 300.
int32_t TAnimationWindow::getPreferredHeight(int32_t precalculated)
{
    return std::max(precalculated, MinimumPreferredHeight);
}
