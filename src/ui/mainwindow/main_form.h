#pragma once

#include <QSet>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/ui_events.h"
#include "ui/common/base_main_window.h"
#include "ui/mainwindow/export_losses.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/mainwindow/paint_mode_choice.h"

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QPoint;
class QTabBar;
class TAppEventHandler;
class TDrawingAreaFrame;
class TExternalTools;
class TIdleMoments;
class TLowerControlPanel;
class TUpperControlPanel;
class TMainMenu;
class TMenuStateController;
class TProject;
class TToolbox;
class TmagnifyWindow;
class TAnimationWindow;
class TWorkspaceController;
class TUpperPanelControls;
enum class TPlaybackRequest;
enum TTileIndexDisplayMode : int32_t;

// The program's main window. Its operations are spread over one file per
// area: creation, idle processing, deferred start-up and closing
// (main_form.cpp); opening files and the busy panel (main_form_files.cpp);
// project tabs and the project file commands (main_form_projects.cpp); the
// refresh on bus events (main_form_refresh.cpp); playback
// (main_form_playback.cpp); the tool palette and the shortcut windows
// (main_form_tools.cpp); the Frame menu (main_form_frame_menu.cpp); the
// Edit menu (main_form_edit_menu.cpp); the Brush menu
// (main_form_brush_menu.cpp); the Colors menu (main_form_colors_menu.cpp);
// the Animation menu's frame and new-animation commands
// (main_form_animation_menu.cpp); the Layers,
// Selection and Processing menus (main_form_layer_selection_menus.cpp); the
// items that wait for dialogs of other windows (main_form_dialog_slots.cpp);
// the zoom grid (main_form_grid.cpp); the status-bar panels and the
// reactions to the program's activation and modal windows
// (main_form_status.cpp). The lower control panel is its own widget
// (lower_control_panel.h).
class TMainForm : public TBaseMainWindow
{
    Q_OBJECT

public:
    // arguments: the command line, the program first.
    explicit TMainForm(const QStringList& arguments = {});
    ~TMainForm() override;

    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // --- Spine ---------------------------------------------------------------------------------

    QAction* menuAction(const QString& objectName) const;
    QMenu* menu(const QString& objectName) const;
    TLowerControlPanel* lowerPanel() const { return FLowerPanel; }
    TUpperControlPanel* upperPanel() const { return FUpperPanel; }
    TDrawingAreaFrame* workView() const { return FWorkView; }
    // The tool window of the work view and the home screen (main_form_work_window.cpp).
    TmagnifyWindow* workWindow() const { return FWorkWindow; }
    // The full-screen command: closes an open full-screen window, else opens one.
    void toggleFullScreen();
    // The work and full-screen windows follow the see-through setting.
    void updateWorkWindowTransparency();
    // The see-through canvas: the canvas windows, then the main window and
    // the tool windows (main_form_view_menu.cpp).
    void updateCanvasTransparency();
    TDrawingAreaFrame* previewView() const { return FPreviewView; }
    // The preview tool window and the window layouts (main_form_view_menu.cpp).
    TAnimationWindow* previewWindow() const { return FPreviewWindow; }
    TWorkspaceController* workspaces() const { return FWorkspaces; }
    // Other windows snap to lines along the inside of the work space.
    TRectangle getSnapToArea(TFormSide formSide) const override;
    bool isClosing() const { return FClosing; }

    // --- External tools (main_form_plugins.cpp) ---------------------------------------------------

    // Starts tool j (1-based) of the Plugins menu.
    void pluginsMenuClick(int32_t j);
    // A tool's macro conversation closed: a running tool session ends and
    // everything the tool may have changed is shown anew.
    void endExternalToolSession();
    bool externalToolRunning() const;
    bool postStartUpActionsDone() const { return FPostStartUpActionsDone; }
    // A start-up probe (--quit-at-idle) runs unattended: it leaves the notice
    // of earlier emergency backups for the user's next real start.
    void setUnattended(bool unattended) { FUnattended = unattended; }

    // What the idle moment does; runs once each time the event loop is
    // about to wait after other work. Answers whether it wants to run again.
    bool appOnIdle();
    // Disables the window while busy.
    void setMainWindowBusy(bool busy);

    // --- Files and progress ---------------------------------------------------------------------

    QStringList& filesToLoad() { return FFilesToLoad; }
    // Queues files to open at the next idle moment (the hand-over of a second
    // start and drops end here) and wakes the idle processing.
    void queueFilesToLoad(const QStringList& fileNames);
    // Names whose bytes did not survive decoding (UndecodableCommandLineFiles):
    // when their turn comes they are refused with that reason, not looked for
    // under a decoded name that is another file's.
    void refuseUndecodableNames(const QStringList& fileNames);
    // The local files of a drop join the queue.
    void filesDropped(const QMimeData& data);
    // Opens the waiting files, each by the first reader that recognises it.
    void openPendingFiles();
    // Opens one file at once; false when nothing could open it.
    bool loadFile(const QString& fileName);
    // Opens an emergency backup as the project it was made of, shown under
    // that project's name; saving it asks where, as for a project never saved.
    // False when the user cancelled the load.
    bool openEmergencyBackup(const QString& fileName, const QString& projectName);
    // Follows the busy state of the progress display: the panel
    // "Processing. Please wait..." shows while jobs run, and stays while
    // runBusy work runs (a job may end within it).
    void showBusyPanel(bool busy);
    bool isBusyPanelShown() const;
    // Every paste from the clipboard runs in here: one cancellable progress
    // window from the fetch of another program's picture until what the
    // paste made is in place, the busy panel meanwhile; a picture the
    // clipboard cannot give is refused with the reason, as a reader refuses
    // a file, and nothing is pasted.
    void runPaste(const std::function<void()>& paste);
    // Asked by the idle moment, which hides a panel left over; unset: not busy.
    void setBusyQuery(std::function<bool()> isBusy) { FIsBusy = std::move(isBusy); }

    // --- Projects -------------------------------------------------------------------------------

    void switchProject(TProject* project, bool force);
    bool loadProject(const QString& fileName);
    bool activateProjectByFileName(const QString& fileName);
    bool saveProject(const QString& fileName, TProject& project, bool assignFileName);
    bool saveProjectWithDialog(TProject& project, bool askForName, bool assignFileName);
    bool askToSaveModifiedProjects(bool saveAllCommand, bool askFirst);
    // False when the user cancelled or saving failed; none closes the home tab.
    bool closeProject(TProject* project);
    void closeAllProjects();
    void closeOtherProjects();
    void openNewProjectDialog();
    void openLoadProjectDialog();
    void updateProjectList();
    void rebuildRecentFilesMenu();
    void writeSessionFile();
    void setHomeScreenShown(bool shown);
    bool homeScreenShown() const { return FHomeShown; }

    // --- Refresh --------------------------------------------------------------------------------

    void processUiUpdate(TUiUpdateElementsSet elements);
    // The shortcut table changed: hints, the delay field's Undo key and the
    // canvas keys follow.
    void shortcutsChanged();
    void lockProjectSpecificMenuEntries();
    void unlockProjectSpecificMenuEntries();
    // While locked: the lock taken again over the states changed since, as an
    // unlock and a lock would leave them.
    void relockProjectSpecificMenuEntries();
    // While locked, an item of a locked menu or a single project item gets
    // the state for the unlock and stays disabled (true); false when unlocked.
    bool keepStateForUnlock(QAction* action, bool enabled);
    void enableProjectUserInterface(bool enable);
    void updateProjectTabCaption(TProject* project);
    void updateApplicationTitle();
    void deactivateCurrentProject();
    bool projectSpecificMenuEntriesLocked() const { return FProjectSpecificMenuEntriesLocked; }

    // --- Dialogs of other windows -------------------------------------------------------------

    // The items whose slot is filled become usable, the others disabled.
    void setDialogSlots(TMainFormDialogSlots dialogSlots);
    const TMainFormDialogSlots& dialogSlots() const { return FDialogs; }

    // --- Paint mode (main_form_paint_mode_menu.cpp) --------------------------------------------

    // Chooses the drawing framework's paint mode; with the preference
    // "paintModeSelectionToggles" the current mode chosen again switches back.
    void setPaintMode(TPaintMode mode);
    // The Mode menu's item of the mode, null for a mode without one; for
    // colour cycling it also restarts the cycle at the selected gradient's first slot.
    QAction* getPaintModeMenuItem(TPaintMode mode);
    // The upper panel's paint-mode controls follow the current mode.
    void setPaintModeOptions();
    void updatePaintModeValueDisplay();
    void updateOpacityControlsVisibility();
    // The events of the paint-mode value box and the "Mix" check box.
    void spinEditPaintModeScaleChange(int32_t value);
    void checkBoxMixPaintWhenAlphaClick(bool checked);
    // The upper control panel's controls; null: none.
    void setUpperPanelControls(TUpperPanelControls* controls);

    // --- Image and animation files (main_form_import_menu.cpp, main_form_export_menu.cpp) ---

    // Without prompt the given file is read. True when it was loaded.
    bool LoadImage(bool prompt, bool newProject, const QString& fileName = QString());
    bool LoadAnimation(bool prompt, const QString& fileName = QString());
    // The files the single-images dialog chooses as frames after the last
    // one, or as a new project.
    void loadAsSingleImages(bool append);
    // Without prompt the stored file and type are reused while the type has a
    // writer. True when the file was written.
    bool saveFrameImage(TProject& project, bool prompt);
    bool saveAnimationFile(TProject& project, bool prompt);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A modal window opening over this one ends a temporary tool.
    bool event(QEvent* event) override;

private:
    void createWorkSpace();
    // Fills the Plugins menu with the tools of "plugins.ini" (main_form_plugins.cpp).
    void addPlugins();
    void pluginTimerTimer();
    void refreshAfterExternalTool();
    // The upper control panel at the top (main_form_upper_controls.cpp).
    void createUpperControls();
    void createWorkWindow(QWidget* workArea);
    void createPreviewWindow();
    void connectViewMenuCommands();
    void connectTimeLine();
    // The work window shows the project, or the home screen for none.
    void applyWorkWindowProject(TProject* project);
    void connectCommands();
    void connect(const char* objectName, void (TMainForm::*handler)());
    // The item has a command from now on: usable at once, or, while the
    // project lock holds it, once the lock opens.
    QAction* enableCommand(const char* objectName);
    void enableCommand(QAction* action);
    // The window and everything in it take input, or stop taking it.
    void setWindowUsable(bool usable);
    void executeStartupStep();
    bool closeQuery();
    void rebuildProjectTabs();
    void tabSelected(int index);
    void tabMoved(int from, int to);
    void tabCloseRequested(int index);
    // The pop-up menu of a project tab: opened over a tab with a project,
    // which is selected first.
    void createProjectTabMenu();
    void showProjectTabMenu(const QPoint& position);
    TProject* projectOfTab(int index) const;
    void openImportedProject(TProject* project);
    void showError(const QString& text);

    // Menu commands.
    void createProjectCommand();
    // A new "Untitled n" project of the brush's size and frames, or of the
    // frame clipboard's content; nothing while the clipboard is empty.
    void createProjectFromBrushCommand();
    void createProjectFromClipboardCommand();
    void loadProjectCommand();
    void saveProjectCommand();
    void saveProjectAsCommand();
    void saveProjectCopyCommand();
    void saveModifiedProjectsCommand();
    // The project save dialog, then the overwrite question: the file to save
    // the project to, always ending in ".tsr"; nothing when the user cancels.
    // lastChoice (a name a failed save was given) is where it starts again.
    std::optional<QString> askForProjectFileName(const TProject& project, const QString& lastChoice = QString());
    // Saves a project by its image or animation alone: the file it names, or
    // one the user names. True when that file holds the project whole; a
    // file written that cannot is told to the user.
    bool saveImageOrAnimationOnly(TProject& project);
    // Why a project stays unsaved after its image or animation file was written.
    void tellFileCannotHoldProject(const TProject& project, const QString& fileName);
    void closeProjectCommand();
    void showHomeCommand();
    void quitCommand();
    void undoCommand();
    void redoCommand();
    void frameStep(int32_t step);
    // The play buttons and the Animation menu: a play request while a
    // playback runs stops it.
    void createStatusPanels();
    // The tool palette, docked at the left until the tool windows host it.
    void createToolPalette();
    void openKeyboardShortcutsCommand();
    // Help > "Find Shortcuts".
    void findShortcutsCommand();
    void updateMemoryPanel();
    void updateExperimentalFeaturePanel();
    void applicationStateChanged(Qt::ApplicationState state);
    // The playback buttons' hints name the keys of their menu commands.
    void applyShortcutsToHints();
    // The deferred start-up's first step: the user's stored keys over the
    // menu's, announced on the bus.
    void applyUserShortcuts();
    void connectPlaybackCommands();
    // The zoom grid: its switch and its settings dialog.
    void connectGridCommands();
    // The Frame menu; the lower row's frame buttons reach it too.
    void connectFrameCommands();
    // The Edit menu.
    void connectEditCommands();
    void copyToClipboard(bool merged);
    void cutToClipboard(bool merged);
    // Undo and Redo as far as the history allows, the clipboard's items
    // while it holds something; the keys stay usable while the menu is closed.
    void showEditMenuStates();
    void pasteFromClipboard(bool toNewLayers);
    void copyBrushToClipboard();
    void pasteClipboardToBrush();
    void activateTransformationTool(TToolIdentifier tool);
    void scrollFrames(int32_t scrollMode);
    // The Frame menu's clearing, key frames, canvas and spare frame.
    void connectFrameMenuCommands();
    void clearSelectedFrames();
    void clearFrameRange();
    void afterFramesCleared(TProject& project);
    void stepToKeyFrame(bool forward);
    void resizeCanvasCommand();
    void cropToSelectionCommand();
    void spareFrameToFrame();
    void showSpareFrameMenuStates();
    // The Animation menu's range marks, frame counts and new animations.
    void connectAnimationCommands();
    void markPlaybackRange(bool start);
    void numberOfFramesCommand();
    void insertFramesCommand();
    void deleteFramesCommand();
    void reverseFramesCommand();
    void create3dAnimationCommand();
    void createFromColorCyclingCommand();
    void createSpriteSheetCommand();
    void createFromHistoryCommand();
    // Sets each slot-bound item from its slot.
    void applyDialogSlotStates();
    // A slot-bound action or button that is not a main menu item; null for none.
    QObject* slotItemOutsideMenu(const QString& name) const;
    void disableProjectSpecificMenuEntries(bool relock);
    // The single items that depend on an open project.
    const std::vector<QAction*>& projectItemActions();
    // The commands and buttons that open dialogs of other windows outside
    // the menus' own files (main_form_slot_openers.cpp).
    void connectSlotOpeners();
    // The Help menu and the help key (main_form_help.cpp).
    void connectHelpMenu();
    void helpContentsCommand();
    void searchHelpCommand();
    void supportCommand();
    void tutorialVideosCommand();
    void newsCommand();
    void openHelpTopicCommand();
    void projectSettingsCommand();
    void preferencesCommand();
    void saveWorkspaceAsCommand();
    void manageWorkspacesCommand();
    // The text brush, then the dotted freehand tool.
    void textBrushCommand();
    void selectGradientCommand();
    // The number dialog of the start or end button; its answer becomes the
    // playback start or end as one undo step.
    void enterPlaybackFrame(bool start, const QPoint& buttonTopLeft);
    void delayToFrameRangeCommand();
    void animationSpeedCommand(std::optional<QPoint> bottomRight);
    // The image and animation import and export commands.
    void connectImportExportCommands();
    void importImageCommand();
    void appendAnimationCommand();
    void saveAsSingleImagesCommand();
    bool ensureFrameExportSettings(TProject& project, bool prompt, int32_t frameIndex);
    // The Brush menu.
    void connectBrushCommands();
    // Checks the Handle submenu's item of the brush's handle type.
    void updateBrushHandleMenu();
    void loadBrushCommand();
    void loadAnimBrushCommand();
    void saveBrushCommand();
    void saveAnimBrushCommand();
    // The Colors menu.
    void connectColorsCommands();
    void loadPaletteFromImageCommand();
    void loadPaletteFromLibraryCommand();
    void countColorsCommand();
    void savePaletteCommand();
    // The Tile Mapping menu (main_form_tile_mapping_menu.cpp).
    void connectTileMappingCommands();
    // The commands a tile-map project does not offer follow the current
    // project; then those that need the active layer's frames follow it.
    void updateTileMappingState();
    // The commands that work on the active layer's frames are usable only
    // while it has frames (not while a layer group is active). Every menu of
    // the bar, the keyboard-only one too, runs it as it opens, and so does a
    // key before it clicks its item: the key finds the state the menu shows.
    void updateLayerDependentMenus();
    // Choosing the mode in force switches the index display off.
    void setTileIndexDisplay(TTileIndexDisplayMode mode);
    void showTileSetCommand();
    void turnProjectIntoTileMapsCommand();
    void turnIntoOrdinaryProjectCommand();
    void importTilesCommand();
    // The hidden menu's keys of other windows (main_form_other_window_keys.cpp).
    void connectOtherWindowKeys();
    // The Layers, Selection and Processing menus.
    void connectLayerSelectionProcessingCommands();
    void selectAllCommand();
    void selectNoneCommand();
    void selectNonTransparentCommand();
    void selectCurrentColorCommand();
    void invertSelectionCommand();
    void modifySelectionBorderCommand(int32_t mode);
    void saveSelectionCommand();
    void loadSelectionCommand();
    // Enabled states and check marks of the items that follow the selection.
    void updateSelectionMenuItems();
    void patternDrawSettingsCommand();
    void enablePatternDrawingCommand();
    void stereoDrawSettingsCommand();
    // With toggle, choosing the mode in force switches it off; the items'
    // checks follow the project.
    void setStereoDrawMode(int32_t mode, bool toggle, bool updateViews);
    void set3dDisplayMode(int32_t mode, bool toggle, bool updateViews);
    void showStereoDrawState();
    // The busy panel shows while the work runs.
    void runBusy(const std::function<void()>& work);
    // The Pattern Drawing check mark follows the project; both views centre.
    void updatePatternDrawingState();
    void goToFrame(int32_t frame);
    void toggleZoomGridCommand();
    void adjustZoomGridCommand();
    void showZoomGridState();
    void playAnimation(TPlaybackRequest request);
    void stopAnimation();
    // The Mode menu (main_form_paint_mode_menu.cpp).
    void connectPaintModeCommands();
    // Checks the current mode's item, none for a mode without one.
    void showPaintModeCheck();
    // The hidden menu's tool, brush and colour keys (main_form_tool_shortcuts.cpp).
    void connectToolShortcutCommands();
    // The hidden menu's view, frame, layer and tile-mapping keys (main_form_view_frame_keys.cpp).
    void connectViewFrameKeyCommands();

    std::unique_ptr<TMainMenu> FMainMenu;
    TMainFormDialogSlots FDialogs;
    std::unique_ptr<TMenuStateController> FMainMenuStateController;
    TAppEventHandler* FAppEventHandler = nullptr;
    TLowerControlPanel* FLowerPanel = nullptr;
    TUpperControlPanel* FUpperPanel = nullptr;
    TDrawingAreaFrame* FWorkView = nullptr;
    TmagnifyWindow* FWorkWindow = nullptr;
    // The main window's empty work area the work window covers at first.
    QWidget* FWorkArea = nullptr;
    TDrawingAreaFrame* FPreviewView = nullptr;
    TAnimationWindow* FPreviewWindow = nullptr;
    TWorkspaceController* FWorkspaces = nullptr;
    QLabel* FBusyPanel = nullptr;
    // The runBusy calls under way.
    int32_t FBusyWork = 0;
    QLabel* FStatusLabel = nullptr;
    QLabel* FMemoryPanel = nullptr;
    TToolbox* FToolbox = nullptr;
    QLabel* FExperimentalPanel = nullptr;
    QTimer FMemoryTimer;
    QTimer FExperimentalFeatureTimer;
    QMenu* FRecentFilesMenu = nullptr;
    QMenu* FProjectTabMenu = nullptr;

    QStringList FFilesToLoad;
    QSet<QString> FUndecodableNames;
    bool FOpeningPendingFiles = false;
    std::function<bool()> FIsBusy;

    std::unique_ptr<TIdleMoments> FIdleMoments;
    bool FInIdle = false;
    QTimer FStartupTimer;
    QTimer FQueuedEventsTimer;
    std::unique_ptr<TExternalTools> FExternalTools;
    QTimer FPluginTimer;
    bool FPostStartUpActionsStarted = false;
    bool FPostStartUpActionsDone = false;
    bool FNewProjectDialogOnStartupShown = false;
    bool FUserShortcutsApplied = false;
    bool FTipsProcessedOnStartUp = false;
    bool FEmergencyBackupsTold = false;
    // Backups opened at the start take the place of a new project.
    bool FEmergencyBackupsOpened = false;
    bool FUnattended = false;
    bool FClosing = false;
    bool FProjectSpecificMenuEntriesLocked = false;
    std::vector<QAction*> FProjectItemActions;
    bool FHomeShown = false;
    bool FRebuildingTabs = false;
    bool FSavingConnectedProjects = false;
    // What the image or animation file written last left out of its project.
    TExportLosses FLastExportLosses;
    TPaintModeChoice FPaintModeChoice;
    TUpperPanelControls* FUpperPanelControls = nullptr;
};

// The memory panel's text ("1234 MB free", decimal megabytes) and whether
// free memory is low: below 5 % of the physical memory.
struct TMemoryPanelState
{
    QString text;
    bool low = false;
};
TMemoryPanelState MemoryPanelState(uint64_t availableBytes, uint64_t totalBytes);

// The program-wide ready flag: false until the main window's first idle moment.
bool ApplicationInitialized();
void SetApplicationInitialized(bool value);
