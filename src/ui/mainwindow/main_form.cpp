#include "ui/mainwindow/main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>
#include <QSize>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "canvas/drawing_area_frame.h"
#include "canvas/input_utils.h"
#include "platform/gui/virtual_keys.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "model/project/project_parts.h"
#include "model/selection/frame_clipboard.h"
#include "projectio/project_manager.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/dialog_util.h"
#include "ui/common/keyboard_shortcut_setup.h"
#include "ui/common/screen_fitting.h"
#include "ui/common/visual_resources.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/dlg_shortcut_changed_info.h"
#include "ui/mainwindow/emergency_backup_notice.h"
#include "ui/mainwindow/external_tools.h"
#include "ui/mainwindow/idle_moments.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/main_form_event_handler.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_bar_layout_batch.h"
#include "ui/mainwindow/menu_state_controller.h"
#include "ui/mainwindow/workspace_controller.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/panels/full_screen_window.h"
#include "ui/dialogs/dlg_intro.h"
#include "ui/dialogs/dlg_startup_tips.h"

namespace {

bool ApplicationInitializedFlag = false;

} // namespace

bool ApplicationInitialized()
{
    return ApplicationInitializedFlag;
}

void SetApplicationInitialized(bool value)
{
    ApplicationInitializedFlag = value;
}

TMainForm::TMainForm(const QStringList& arguments)
    : FMainMenuStateController(std::make_unique<TMenuStateController>())
{
    setObjectName(QStringLiteral("MainForm"));
    // At a large scale factor the screen may be smaller than that.
    SetFittingMinimumSize(*this, QSize(600, 500));
    resize(1024, 768);
    QCoreApplication::setApplicationName(GetText(QStringLiteral("STRING_CONST.100C")));
    setWindowTitle(QCoreApplication::applicationName());
    // The work and preview windows hold the keyboard most of the time; the
    // hints of this window's buttons show while one of them is active too.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setMainForm(this);

    FMainMenu = std::make_unique<TMainMenu>(menuBar(), this);
    // Locked before the commands are connected: an item of the project menus
    // keeps the state its command gives it for the first project instead of
    // being enabled now and disabled again below.
    lockProjectSpecificMenuEntries();
    createWorkSpace();
    createUpperControls();
    connectCommands();
    addPlugins();
    // The menu's own keys are the defaults the user's keys are applied over.
    LoadDefaultKeyboardShortcuts(menuBar());
    // Keys run the menu commands through this, not through the actions' own shortcuts.
    InstallMenuShortcutDispatcher(this, menuBar());

    if (TAppEventQueue* queue = AppEventQueue())
        FAppEventHandler = queue->addHandler(std::make_unique<TMainFormAppEventHandler>(*this));

    FIdleMoments = std::make_unique<TIdleMoments>([this] { return appOnIdle(); });

    FStartupTimer.setInterval(10);
    QObject::connect(&FStartupTimer, &QTimer::timeout, this, &TMainForm::executeStartupStep);
    FQueuedEventsTimer.setInterval(100);
    QObject::connect(&FQueuedEventsTimer, &QTimer::timeout, this, [] {
        if (TAppEventQueue* queue = AppEventQueue())
            queue->processQueuedEvents();
    });
    FQueuedEventsTimer.setSingleShot(true);

    rebuildRecentFilesMenu();
    // Items added to the locked menus since, and the panels made since, join the lock.
    relockProjectSpecificMenuEntries();
    setAcceptDrops(true);

    // Every file of the command line waits in the queue, as dropped files do.
    FFilesToLoad.append(CommandLineFiles(arguments, QDir::currentPath()));

    // Enabled at the first idle moment.
    setEnabled(false);
}

TMainForm::~TMainForm()
{
    FPluginTimer.stop();
    // An open full-screen window calls back into this window as it goes.
    TfullScreenMagnifyWindow* fullScreen = FullScreenMagnifyWindow();
    if (fullScreen != nullptr && fullScreen->parent() == this)
        delete fullScreen;
    if (FAppEventHandler != nullptr && AppEventQueue() != nullptr)
        AppEventQueue()->removeHandler(FAppEventHandler);
    if (TDrawingFramework* framework = DrawingFramework()) {
        if (framework->magnifyFrame() == FWorkView)
            framework->setMagnifyFrame(nullptr);
        if (framework->animationFrame() == FPreviewView)
            framework->setAnimationFrame(nullptr);
        if (framework->getActiveDrawingArea() == FWorkView || framework->getActiveDrawingArea() == FPreviewView)
            framework->setActiveDrawingArea(nullptr);
        framework->setMainWindow(nullptr);
    }
    FWorkView->tearDown();
    FPreviewView->tearDown();
    // Nothing is edited without the window.
    CurrentProject = nullptr;
    if (mainForm() == this)
        setMainForm(nullptr);
}

void TMainForm::createWorkSpace()
{
    auto* workSpace = new QWidget(this);
    workSpace->setObjectName(QStringLiteral("panelMainClientArea"));
    auto* layout = new QVBoxLayout(workSpace);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The free space above the lower panel, where the tool windows float.
    auto* workArea = new QWidget(workSpace);
    workArea->setObjectName(QStringLiteral("panelAppWorkSpace"));
    layout->addWidget(workArea, 1);
    createWorkWindow(workArea);
    FLowerPanel = new TLowerControlPanel(workSpace);
    layout->addWidget(FLowerPanel);
    setCentralWidget(workSpace);

    FStatusLabel = new QLabel(this);
    FStatusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addWidget(FStatusLabel, 1);
    FBusyPanel = new QLabel(QStringLiteral("Processing. Please wait..."), this);
    FBusyPanel->setObjectName(QStringLiteral("panelProcessing"));
    FBusyPanel->setStyleSheet(QStringLiteral("background: navy; color: yellow; font-weight: bold; padding: 0 6px;"));
    statusBar()->addWidget(FBusyPanel);
    FBusyPanel->hide();
    createStatusPanels();
    // The icons and the 59 program cursors, at the screen's scale.
    new TDlgVisualResources(QCoreApplication::applicationDirPath(),
                            VisualResourceScaling(Preferences.dpiAwareness, this), Preferences.doubleCoursorSize, this);
    createToolPalette();
    if (const TDlgVisualResources* resources = VisualResources())
        FLowerPanel->assignIcons(&resources->iconHandlerMulti16x16());
    // After the visual resources: its title-bar buttons take their icons.
    createPreviewWindow();

    if (TDrawingFramework* framework = DrawingFramework()) {
        framework->setMainWindow(this);
        framework->setMagnifyFrame(FWorkView);
        framework->setAnimationFrame(FPreviewView);
    }
    FWorkView->installEventFilter(this);
    FPreviewView->installEventFilter(this);
}

QAction* TMainForm::menuAction(const QString& objectName) const
{
    return FMainMenu->action(objectName);
}

QMenu* TMainForm::menu(const QString& objectName) const
{
    return FMainMenu->menu(objectName);
}

void TMainForm::connect(const char* objectName, void (TMainForm::*handler)())
{
    QObject::connect(enableCommand(objectName), &QAction::triggered, this, handler);
}

QAction* TMainForm::enableCommand(const char* objectName)
{
    QAction* action = menuAction(QString::fromLatin1(objectName));
    Q_ASSERT(action != nullptr);
    enableCommand(action);
    return action;
}

void TMainForm::enableCommand(QAction* action)
{
    action->setProperty(HasCommandProperty, true);
    if (!keepStateForUnlock(action, true))
        action->setEnabled(true);
}

void TMainForm::connectCommands()
{
    for (const char* name : {"miFile", "miNewProject", "miRecentFiles", "miOptions"})
        menuAction(QString::fromLatin1(name))->setEnabled(true);
    connect("miCreateProject", &TMainForm::createProjectCommand);
    connect("miCreateProjectFromBrush", &TMainForm::createProjectFromBrushCommand);
    connect("miCreateProjectfromClipboard", &TMainForm::createProjectFromClipboardCommand);
    // "Create from Clipboard Contents" only with something on the frame clipboard.
    QObject::connect(menu(QStringLiteral("miNewProject")), &QMenu::aboutToShow, this, [this] {
        const TFrameClipboard* clipboard = FrameClipboard();
        menuAction(QStringLiteral("miCreateProjectfromClipboard"))->setEnabled(clipboard != nullptr && !clipboard->isEmpty());
    });
    connect("miLoadProject", &TMainForm::loadProjectCommand);
    connect("miSaveProject", &TMainForm::saveProjectCommand);
    connect("miSaveProjectas", &TMainForm::saveProjectAsCommand);
    connect("miSaveProjectCopy", &TMainForm::saveProjectCopyCommand);
    connect("miSaveModifiedProjects", &TMainForm::saveModifiedProjectsCommand);
    connect("miCloseProject", &TMainForm::closeProjectCommand);
    connect("miCloseOtherProjects", &TMainForm::closeOtherProjects);
    connect("miCloseAllProjects", &TMainForm::closeAllProjects);
    connect("miQuitApp", &TMainForm::quitCommand);
    connect("miShowHome", &TMainForm::showHomeCommand);
    menuAction(QStringLiteral("miShowHome"))->setCheckable(true);
    for (const char* name : {"miFrame", "miPreviousFrame", "miNextFrame"})
        enableCommand(name);
    // From the menu the view cursor follows the new frame at once.
    const auto menuFrameStep = [this](int32_t step) {
        return [this, step] {
            frameStep(step);
            if (TDrawingFramework* framework = DrawingFramework())
                framework->cursorRefresh(false);
        };
    };
    QObject::connect(menuAction(QStringLiteral("miPreviousFrame")), &QAction::triggered, this, menuFrameStep(-1));
    QObject::connect(menuAction(QStringLiteral("miNextFrame")), &QAction::triggered, this, menuFrameStep(1));
    FLowerPanel->onFrameStep = [this](int32_t step) { frameStep(step); };
    connectPlaybackCommands();
    connectGridCommands();
    connectFrameCommands();
    connectEditCommands();
    connectAnimationCommands();
    connectLayerSelectionProcessingCommands();
    connectBrushCommands();
    connectColorsCommands();
    connectImportExportCommands();
    connectTileMappingCommands();
    connectOtherWindowKeys();
    connectPaintModeCommands();
    connectToolShortcutCommands();
    connectViewFrameKeyCommands();
    connectViewMenuCommands();
    connectSlotOpeners();
    connectTimeLine();
    connectHelpMenu();
    // Items of dialogs not filled in stay disabled.
    applyDialogSlotStates();
    // Each menu of the bar shows, and each key finds, the states the active
    // layer gives; a key passes the menu it belongs to as that menu opens.
    for (QAction* title : menuBar()->actions())
        if (QMenu* barMenu = title->menu())
            QObject::connect(barMenu, &QMenu::aboutToShow, this, &TMainForm::updateLayerDependentMenus);
    FLowerPanel->setUndoShortCut(menuAction(QStringLiteral("miUndo"))->shortcut());
    applyShortcutsToHints();

    QTabBar* tabs = FLowerPanel->tabBar();
    QObject::connect(tabs, &QTabBar::currentChanged, this, &TMainForm::tabSelected);
    QObject::connect(tabs, &QTabBar::tabMoved, this, &TMainForm::tabMoved);
    QObject::connect(tabs, &QTabBar::tabCloseRequested, this, &TMainForm::tabCloseRequested);
    tabs->installEventFilter(this);
    createProjectTabMenu();
    auto* allProjects = new QMenu(FLowerPanel->allProjectsButton());
    allProjects->setObjectName(QStringLiteral("PopupMenuAllProjects"));
    FLowerPanel->allProjectsButton()->setMenu(allProjects);
    QObject::connect(allProjects, &QMenu::aboutToShow, this, [this, allProjects] {
        FillProjectPopupMenu(allProjects, [this](int32_t id) {
            if (TProjectManager* manager = ProjectManager())
                if (TProject* project = manager->findById(id))
                    switchProject(project, false);
        });
    });
    menuAction(QStringLiteral("miRenderTileMap"))->setVisible(false);
}

bool TMainForm::appOnIdle()
{
    if (FClosing || FInIdle)
        return true;
    FInIdle = true;
    const bool busy = FIsBusy && FIsBusy();
    if (!busy && FBusyPanel->isVisible())
        showBusyPanel(false);
    if (!ApplicationInitialized())
        SetApplicationInitialized(true);
    if (!isEnabled())
        setWindowUsable(true);
    // The deferred start-up waits until the intro has gone.
    if (!FPostStartUpActionsStarted && !FPostStartUpActionsDone && IntroWindow() == nullptr) {
        FPostStartUpActionsStarted = true;
        FStartupTimer.start();
        FInIdle = false;
        return false;
    }
    // Waiting events go out once the timer started by the first idle moment
    // that saw them runs out; restarting it at every idle moment would put
    // them off for as long as anything keeps waking the loop.
    TAppEventQueue* queue = AppEventQueue();
    if (queue != nullptr && queue->queuedEventCount() > 0 && !FQueuedEventsTimer.isActive())
        FQueuedEventsTimer.start();
    // Work that shows its progress lets timers run; waiting files open
    // after it, not in its midst.
    if (busy && !FFilesToLoad.isEmpty()) {
        FInIdle = false;
        return false;
    }
    openPendingFiles();
    FInIdle = false;
    return true;
}

void TMainForm::executeStartupStep()
{
    // One step per tick; the steps of windows and tables built later join here.
    FStartupTimer.stop();
    if (FWorkspaces != nullptr && FWorkspaces->runStartupStep()) {
        FStartupTimer.start();
        return;
    }
    if (!FUserShortcutsApplied) {
        FUserShortcutsApplied = true;
        // Told before the user's table takes the new defaults over the old.
        if (const TKeyboardShortcuts* defaults = DefaultKeyboardShortcuts())
            TDlgShortcutChangedInfo::process(*defaults, this);
        applyUserShortcuts();
        FStartupTimer.start();
        return;
    }
    // Emergency backups that earlier runs left (a crash, a log-out): the
    // user hears of them once, before the tips and the new project.
    if (!FEmergencyBackupsTold) {
        FEmergencyBackupsTold = true;
        if (TProjectManager* manager = ProjectManager(); manager != nullptr && !FUnattended)
            AskAboutEmergencyBackups(manager->emergencyBackupFolder(), [this](const TEmergencyBackup& backup) {
                FEmergencyBackupsOpened = true;
                return openEmergencyBackup(backup.fileName, backup.project);
            });
        FStartupTimer.start();
        return;
    }
    if (!FTipsProcessedOnStartUp) {
        FTipsProcessedOnStartUp = true;
        TDlgStartupTips::showOnStartup(this);
        FStartupTimer.start();
        return;
    }
    if (Preferences.NewOnStartup && !FNewProjectDialogOnStartupShown && FFilesToLoad.isEmpty()
        && !FEmergencyBackupsOpened) {
        FNewProjectDialogOnStartupShown = true;
        openNewProjectDialog();
        FStartupTimer.start();
        return;
    }
    FPostStartUpActionsDone = true;
}

void TMainForm::setMainWindowBusy(bool busy)
{
    setWindowUsable(!busy);
}

void TMainForm::setWindowUsable(bool usable)
{
    // Every menu follows the window, and each changes its item in the bar.
    TMenuBarLayoutBatch layoutOnce(menuBar());
    setEnabled(usable);
}

void TMainForm::frameStep(int32_t step)
{
    TProject* project = CurrentProject;
    if (project == nullptr || project->getFrameCount() < 2)
        return;
    if (step < 0)
        project->selectPreviousFrame();
    else
        project->selectNextFrame();
    if (TAppEventQueue* queue = AppEventQueue()) {
        TUiUpdateEvent update(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings});
        queue->process(&update, false);
        queue->enqueue(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueColorPalettes}));
    }
}

void TMainForm::quitCommand()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!FClosing && !closeQuery()) {
        event->ignore();
        return;
    }
    ClearTrackBarDecorators();
    TBaseMainWindow::closeEvent(event);
}

bool TMainForm::closeQuery()
{
    if (externalToolRunning()) {
        showError(GetText(QStringLiteral("STRING_CONST.0193")));
        return false;
    }
    if (IntroWindow() != nullptr)
        return false;
    TProject* project = CurrentProject;
    if (project != nullptr) {
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        if (project->playback() != nullptr && project->playback()->isPlaying()) {
            showError(GetText(QStringLiteral("STRING_CONST.general.error.animationRunningWhileClosingProgram")));
            return false;
        }
    }
    if (!askToSaveModifiedProjects(false, true))
        return false;
    FClosing = true;
    FIdleMoments->stop();
    FStartupTimer.stop();
    writeSessionFile();
    if (FWorkspaces != nullptr)
        FWorkspaces->storeDefaultLayoutAtExit();
    deactivateCurrentProject();
    if (TDrawingFramework* framework = DrawingFramework())
        framework->tearDown();
    CurrentProject = nullptr;
    if (TProjectManager* manager = ProjectManager())
        manager->clear();
    return true;
}

void TMainForm::showError(const QString& text)
{
    ExecuteMessage(text, mtError, {mbOK});
}

namespace {

// Hands a key event to the framework's key handler; a consumed key is accepted.
template <typename THandler>
void ForwardKey(QKeyEvent* event, THandler handler)
{
    uint16_t key = VirtualKeyFromKeyEvent(event->key(), event->modifiers(), event->nativeScanCode());
    if (key == 0) {
        event->ignore();
        return;
    }
    handler(key, ShiftStateOf(event->modifiers(), Qt::NoButton));
    if (key == 0)
        event->accept();
    else
        event->ignore();
}

} // namespace

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    TDrawingFramework* framework = DrawingFramework();
    if (framework == nullptr) {
        TBaseMainWindow::keyPressEvent(event);
        return;
    }
    ForwardKey(event, [framework](uint16_t& key, TShiftState shift) { framework->keyDown(key, shift); });
}

void TMainForm::keyReleaseEvent(QKeyEvent* event)
{
    TDrawingFramework* framework = DrawingFramework();
    if (framework == nullptr || event->isAutoRepeat()) {
        TBaseMainWindow::keyReleaseEvent(event);
        return;
    }
    // A key pressed elsewhere (Return that closed the tool list, say) and
    // released here would finish or cancel the tool it just chose.
    ForwardKey(event, [framework](uint16_t& key, TShiftState shift) {
        if (framework->takeKeyPress(key))
            framework->KeyUp(key, shift);
    });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The middle button closes a tab as its close button does.
    if (watched == FLowerPanel->tabBar() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int index = FLowerPanel->tabBar()->tabAt(mouse->position().toPoint());
        if (mouse->button() == Qt::MiddleButton && index >= 0) {
            tabCloseRequested(index);
            return true;
        }
    }
    if (watched == FLowerPanel->tabBar() && event->type() == QEvent::ContextMenu) {
        showProjectTabMenu(static_cast<QContextMenuEvent*>(event)->pos());
        return true;
    }
    // The view the cursor enters or the user clicks becomes the one worked in.
    TDrawingFramework* framework = DrawingFramework();
    if (framework != nullptr && CurrentProject != nullptr
        && (event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonPress)) {
        for (TDrawingAreaFrame* view : {FWorkView, FPreviewView})
            if (watched == view && framework->getActiveDrawingArea() != view)
                framework->setActiveDrawingArea(view);
    }
    return TBaseMainWindow::eventFilter(watched, event);
}
