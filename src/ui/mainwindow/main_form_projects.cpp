#include "ui/mainwindow/main_form.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTabBar>

#include <algorithm>
#include <utility>

#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/preferences.h"
#include "core/recent_files.h"
#include "core/text_table.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/global_palette.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_parts.h"
#include "model/project/project_settings.h"
#include "model/project/time_line.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/frame_clipboard.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/brush_container.h"
#include "projectio/files_left_by_projects.h"
#include "projectio/project_manager.h"
#include "projectio/project_preset.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/save_file_dialog.h"
#include "ui/common/dialog_util.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/workspace_controller.h"

namespace {

constexpr int MaxRecentFileItems = 25;
constexpr int RecentFileCaptionWidth = 300;
const QString ProjectFilter = QStringLiteral("Tessary Project (*.tsr)|*.tsr");

// Swallows the shortcut events of the action it filters: its key is shown only.
class TShownKeyOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::Shortcut || QObject::eventFilter(watched, event);
    }
};

void SendEvent(TAppEvent&& event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(&event, false);
}

bool IsPlaying(const TProject* project)
{
    return project != nullptr && project->playback() != nullptr && project->playback()->isPlaying();
}

// A project saved as a project file before: its name is a full path.
bool HasProjectFileWithFolder(const TProject& project)
{
    return project.hasProjectFile() && QFileInfo(project.fileName()).isAbsolute();
}

// The name the save dialog proposes: the file the tab names, without its
// folder, its ending, the image beside an animation and the unsaved mark.
QString ProposedProjectName(const TProject& project)
{
    const TFrameSettings* frame = project.getActiveFrameSettings();
    QString named = project.fileName();
    if (!HasProjectFileWithFolder(project) && !project.animationFileName.isEmpty())
        named = project.animationFileName;
    else if (!HasProjectFileWithFolder(project) && frame != nullptr && frame->hasImageFile())
        named = frame->imageFileName;
    // An opened emergency backup proposes the name of the project it was made of.
    if (named.isEmpty())
        named = project.rescuedName();
    const QString name = QFileInfo(named).completeBaseName();
    return name.isEmpty() ? project.untitledName() : name;
}

// The program opens a file as a project by its ending: a project is never
// written under another one, such as the name of the picture it came from.
QString WithProjectFileEnding(const QString& fileName)
{
    const QString ending = QStringLiteral(".tsr");
    return fileName.endsWith(ending, Qt::CaseInsensitive) ? fileName : fileName + ending;
}

// Asks before a save of the project under `fileName` replaces or removes a
// file nobody confirmed: the project file, the legacy side files beside it
// and, when the tile set goes with the project, the tile set's files. Those
// the last confirmed save of the tile set wrote are confirmed untold;
// `byKey`: so are the project file and its side files while they hold what
// this project last wrote or opened there.
// False when the user says No: nothing is written.
bool ConfirmProjectSave(const TProject& project, const QString& fileName, bool byKey)
{
    TFilesToWrite files;
    files.named << fileName << LegacyProjectSideFiles(fileName);
    if (byKey)
        ConfirmFilesForCommand(FilesLeftByProjects().leftAsIs(project, files.named));
    if (TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr) {
        const TExportSettings& settings = engine->exportSettings();
        if (settings.autoSaveTileLibraryOnProjectSave && !settings.tileLibraryFileName.isEmpty()) {
            ConfirmFilesForCommand(SavedFilesOf(settings.tileLibraryFileName));
            files.add(engine->exportTileLibraryFilesWritten(settings.tileLibraryFileName));
        }
    }
    files.named.removeIf([](const QString& name) { return IsConfirmedForCommand(name); });
    files.beside.removeIf([](const TFilesToWrite::TSideFile& side) { return IsConfirmedForCommand(side.fileName); });
    return ConfirmOverwrite(files);
}

// The image or animation file a project was opened from or written to
// last, which saving it "where specified" writes again.
enum class TNamedFile { none, image, animation };

TNamedFile NamedImageOrAnimation(const TProject& project)
{
    const TFrameSettings* frame = project.getActiveFrameSettings();
    if (!project.animationFileName.isEmpty())
        return TNamedFile::animation;
    if (frame != nullptr && frame->hasImageFile())
        return TNamedFile::image;
    return TNamedFile::none;
}

QString FileExisting(const QString& fileName)
{
    return !fileName.isEmpty() && QFileInfo::exists(fileName) ? fileName : QString();
}

// Holds back the drawing of the views while they are set up in several steps.
class TViewUpdatesPause
{
public:
    explicit TViewUpdatesPause(TDrawingFramework* framework)
        : FFramework(framework), FWasIgnoring(framework != nullptr && framework->ignoreViewUpdates())
    {
        if (FFramework != nullptr)
            FFramework->setIgnoreViewUpdates(true);
    }
    ~TViewUpdatesPause()
    {
        if (FFramework != nullptr)
            FFramework->setIgnoreViewUpdates(FWasIgnoring);
    }
    TViewUpdatesPause(const TViewUpdatesPause&) = delete;
    TViewUpdatesPause& operator=(const TViewUpdatesPause&) = delete;

private:
    TDrawingFramework* FFramework;
    bool FWasIgnoring;
};

// Between the steps of making a project of a large picture, each of which
// may take a good part of a second on a slow machine, the windows draw and
// answer; the user's input waits (the progress window takes it).
void LetWindowsAnswer()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A new project of the clipboard's size holding its content; null when the
// clipboard holds nothing or nothing of it could be taken.
TProject* CreateProjectFromClipboard()
{
    TProjectManager* manager = ProjectManager();
    TFrameClipboard* clipboard = FrameClipboard();
    // The pixels are read (and freed, should nothing come of them) while
    // the windows answer; the project is made of their details.
    TFrameClipboard::TNewProjectContent content;
    if (manager == nullptr || clipboard == nullptr || clipboard->isEmpty() || !clipboard->readForNewProject(content))
        return nullptr;
    const TFrameClipboard::TDetails& details = content.details;
    const bool alpha = details.planes.contains(fctAlpha);
    // Its frames are left blank where every layer takes frames read in their place.
    TProject* project = manager->createNewProject(details.width, details.height, std::max(details.frameCount, 1),
                                                   alpha, false, !content.fillsEveryFrame());
    if (project == nullptr)
        return nullptr;
    LetWindowsAnswer();
    if (const TColorTable* colors = GetActiveColorTable())
        project->setColorPalette(TProjectLayerStack::AllLayersId, 1, colors->rgbTable(), fpsOverrideBackup);
    project->setTransparentColorIndex(alpha ? 0 : details.transparentColorIndex);
    if (!TFrameClipboard::pasteDataToNewProject(*project, content)) {
        // Nothing of the clipboard could be taken: the empty project goes again.
        manager->deleteProject(project);
        return nullptr;
    }
    project->layerStack()->autoConfigureBackgroundAndTransparency();
    project->setUnsavedChanges(true);
    project->setFileName(project->untitledName());
    // The backup of the frame it shows first was copied with the pixels.
    const TProjectLayerStack& stack = *project->layerStack();
    if (project->getActiveFrameIndex() != 1 || stack.activeLayer() != stack.layer(0)
        || !project->takeActiveFrameBackup(content.backupColor, content.backupAlpha))
        project->backupActiveFrameData();
    LetWindowsAnswer();
    // The frames the project was made with, exchanged for the ones read.
    content.pixels.reset();
    LetWindowsAnswer();
    return project;
}

} // namespace

// --- Switching and tabs ----------------------------------------------------------------------------

void TMainForm::switchProject(TProject* project, bool force)
{
    TProject* previous = CurrentProject;
    if (project == previous && !force) {
        if (project == nullptr)
            rebuildProjectTabs();
        return;
    }
    TDrawingFramework* framework = DrawingFramework();
    if (previous != nullptr && project != previous)
        TProcessingUtil::cancelAnyTooling(previous, false, false, false);
    if (previous != nullptr && ProjectManager() != nullptr && ProjectManager()->exists(previous))
        SendEvent(TProjectEvent(TProjectEventElementsSet{peProjectChanging}, previous));

    CurrentProject = project;
    if (project == nullptr) {
        if (framework != nullptr)
            framework->setActiveDrawingArea(nullptr);
        enableProjectUserInterface(false);
        applyWorkWindowProject(nullptr);
        updateCanvasTransparency();
        rebuildProjectTabs();
        FLowerPanel->UpdateAnimationControls();
        showZoomGridState();
        updateApplicationTitle();
        FWorkView->update();
        FPreviewView->update();
        return;
    }
    applyWorkWindowProject(project);
    SendEvent(TProjectEvent(TProjectEventElementsSet{peProjectChanged}, project));
    rebuildProjectTabs();
    updateApplicationTitle();

    if (framework != nullptr)
        framework->setActiveDrawingArea(FWorkView);
    const TFloatPoint center(project->getWidth() / 2.0, project->getHeight() / 2.0);
    struct TViewZoom
    {
        TDrawingAreaFrame* view;
        double zoom;
    };
    for (const TViewZoom& entry :
         {TViewZoom{FWorkView, project->ZoomLevel}, TViewZoom{FPreviewView, project->ZoomLevelAnimWindow}}) {
        entry.view->applyProjectSettings();
        {
            // Each of these steps would draw the whole view; it is drawn once
            // when centred at its final zoom.
            const TViewUpdatesPause pause(framework);
            entry.view->rearrangeDrawingArea();
            entry.view->setZoomFactorAndCenter(entry.zoom > 0 ? entry.zoom : 1.0, center);
        }
        entry.view->centerDrawingArea(center);
    }
    enableProjectUserInterface(true);
    updateTileMappingState();
    updateCanvasTransparency();
    if (project != previous && FWorkspaces != nullptr)
        FWorkspaces->applyProjectLayout(*project);
    if (QAction* closeOther = menuAction(QStringLiteral("miCloseOtherProjects")))
        closeOther->setEnabled(ProjectManager() != nullptr && ProjectManager()->getCount() > 1);
    {
        // Both views were drawn just now, centred at their zoom: the panels'
        // refresh need not draw them once more.
        const TViewUpdatesPause pause(framework);
        SendEvent(TUiUpdateEvent(TUiUpdateElementsSet{
            ueActiveFramePixelDisplay, ueForegroundColorSelector, ueBackgroundColorSelector, ueDimensions,
            ueAnimationSettings, ueOpacitySelector, ueQuickSigns, uePixelSelectionChanged, ueLayers,
            uePlaneEditModeChanged, ueColorPalettes, ueBrushContainer, ueTileLibrary, ueBrushAttributes}));
    }
    FLowerPanel->UpdateAnimationControls();
    showZoomGridState();
    menuAction(QStringLiteral("miEnablePatternDrawing"))->setChecked(project->isPatternDrawingEnabled());
    menuAction(QStringLiteral("miShowPatternBorderGrid"))->setChecked(project->gridSettings.showPatternRepeatGrid);
    showStereoDrawState();
    FWorkView->setFocus();
}

TProject* TMainForm::projectOfTab(int index) const
{
    return static_cast<TProject*>(FLowerPanel->tabBar()->tabData(index).value<void*>());
}

void TMainForm::updateProjectList()
{
    rebuildProjectTabs();
}

void TMainForm::rebuildProjectTabs()
{
    QTabBar* tabs = FLowerPanel->tabBar();
    FRebuildingTabs = true;
    TProjectManager* manager = ProjectManager();
    // The entries still to show: null stands for the home tab.
    QList<TProject*> wanted;
    if (FHomeShown)
        wanted << nullptr;
    for (int32_t i = 0; manager != nullptr && i < manager->getCount(); ++i)
        wanted << manager->getProject(i);
    for (int i = tabs->count() - 1; i >= 0; --i) {
        TProject* project = projectOfTab(i);
        if (!wanted.contains(project))
            tabs->removeTab(i);
        else
            wanted.removeOne(project);
    }
    for (TProject* project : std::as_const(wanted)) {
        if (project == nullptr)
            continue;
        const int index = tabs->addTab(QString());
        tabs->setTabData(index, QVariant::fromValue(static_cast<void*>(project)));
        updateProjectTabCaption(project);
    }
    if (wanted.contains(nullptr)) {
        tabs->insertTab(0, GetText(QStringLiteral("STRING_CONST.magnifyWindow.title.homeScreen")));
        tabs->setTabData(0, QVariant::fromValue(static_cast<void*>(nullptr)));
    }
    for (int i = 0; i < tabs->count(); ++i)
        if (projectOfTab(i) == CurrentProject)
            tabs->setCurrentIndex(i);
    tabs->setVisible(tabs->count() > 0);
    FRebuildingTabs = false;
}

void TMainForm::tabSelected(int index)
{
    if (FRebuildingTabs || index < 0)
        return;
    TProject* project = projectOfTab(index);
    if (project != nullptr && (ProjectManager() == nullptr || !ProjectManager()->exists(project)))
        return;
    switchProject(project, false);
}

void TMainForm::tabMoved(int /*from*/, int /*to*/)
{
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return;
    // The list follows the tab order (the home tab not counted).
    QTabBar* tabs = FLowerPanel->tabBar();
    int32_t position = 0;
    for (int i = 0; i < tabs->count(); ++i) {
        TProject* project = projectOfTab(i);
        if (project == nullptr)
            continue;
        const int32_t current = manager->indexOf(project);
        if (current != position && current >= 0)
            manager->moveBefore(current, position);
        ++position;
    }
}

void TMainForm::tabCloseRequested(int index)
{
    TProject* project = projectOfTab(index);
    if (project == nullptr) {
        FHomeShown = false;
        closeProject(nullptr);
        return;
    }
    closeProject(project);
}

void TMainForm::createProjectTabMenu()
{
    FProjectTabMenu = new QMenu(FLowerPanel->tabBar());
    FProjectTabMenu->setObjectName(QStringLiteral("PopupMenuProjectTab"));
    const auto add = [this](const char* name, const QString& caption, auto handler) {
        QAction* action = FProjectTabMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QAction* save = add("ptmiSaveProject", QStringLiteral("Save..."), [this] { saveProjectCommand(); });
    QAction* saveAs = add("ptmiSaveProjectAs", QStringLiteral("Save as..."), [this] {
        if (!IsPlaying(CurrentProject))
            saveProjectAsCommand();
    });
    FProjectTabMenu->addSeparator();
    QAction* close = add("ptmiCloseProject", QStringLiteral("Close"), [this] { closeProjectCommand(); });
    QAction* closeOthers =
        add("ptmiCloseAllOthers", QStringLiteral("Close all others"), [this] { closeOtherProjects(); });
    QAction* closeAll = add("ptmiCloseallProjects", QStringLiteral("Close all"), [this] { closeAllProjects(); });
    FProjectTabMenu->addSeparator();
    add("miTabsCreateNewProject", QStringLiteral("New Project..."), [this] { createProjectCommand(); });
    // The close items show the keys of their File menu items, which the
    // key dispatch runs; the items' own keys must not run a second time.
    const std::pair<QAction*, const char*> closeKeys[] = {
        {close, "miCloseProject"}, {closeOthers, "miCloseOtherProjects"}, {closeAll, "miCloseAllProjects"}};
    for (const auto& [action, fileItem] : closeKeys)
        action->installEventFilter(new TShownKeyOnly(action));
    QObject::connect(FProjectTabMenu, &QMenu::aboutToShow, this, [this, save, saveAs, close, closeKeys] {
        const bool hasProject = projectOfTab(FLowerPanel->tabBar()->currentIndex()) != nullptr;
        for (QAction* action : {save, saveAs, close})
            action->setEnabled(hasProject);
        for (const auto& [action, fileItem] : closeKeys) {
            const QAction* item = menuAction(QString::fromLatin1(fileItem));
            action->setShortcut(item != nullptr ? item->shortcut() : QKeySequence());
        }
    });
}

void TMainForm::showProjectTabMenu(const QPoint& position)
{
    QTabBar* tabs = FLowerPanel->tabBar();
    const int index = tabs->tabAt(position);
    if (index < 0 || projectOfTab(index) == nullptr)
        return;
    tabs->setCurrentIndex(index);
    FProjectTabMenu->popup(tabs->mapToGlobal(position));
}

void TMainForm::setHomeScreenShown(bool shown)
{
    FHomeShown = shown;
    menuAction(QStringLiteral("miShowHome"))->setChecked(shown);
    if (shown) {
        rebuildProjectTabs();
        switchProject(nullptr, false);
    } else {
        closeProject(nullptr);
    }
}

void TMainForm::showHomeCommand()
{
    setHomeScreenShown(!FHomeShown);
}

// --- Closing ---------------------------------------------------------------------------------------

bool TMainForm::closeProject(TProject* project)
{
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return false;
    if (project != nullptr) {
        if (IsPlaying(project))
            return false;
        if (project->unsavedChanges()) {
            const QString text = GetText(QStringLiteral("STRING_CONST.1001")) + project->tabName()
                                 + GetText(QStringLiteral("STRING_CONST.1002"));
            const int32_t answer = ExecuteMessage(text, mtWarning, {mbYes, mbNo, mbCancel});
            if (answer == mrCancel || (answer != mrYes && answer != mrNo))
                return false;
            if (answer == mrYes && !saveProjectWithDialog(*project, !HasProjectFileWithFolder(*project), true))
                return false;
        }
    }
    TProject* closing = project;
    if (closing == nullptr) {
        // The home tab: the first project takes its place.
        rebuildProjectTabs();
        switchProject(manager->getCount() > 0 ? manager->getProject(0) : nullptr, false);
        return true;
    }
    const int32_t index = manager->indexOf(closing);
    TProject* next = nullptr;
    if (index + 1 < manager->getCount())
        next = manager->getProject(index + 1);
    else if (index > 0)
        next = manager->getProject(index - 1);
    std::unique_ptr<TProject> extracted = manager->extractProject(closing);
    if (CurrentProject == closing)
        CurrentProject = nullptr;
    switchProject(next, true);
    extracted.reset();
    rebuildProjectTabs();
    return true;
}

void TMainForm::closeProjectCommand()
{
    if (CurrentProject != nullptr)
        closeProject(CurrentProject);
}

void TMainForm::closeAllProjects()
{
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr || IsPlaying(CurrentProject) || !askToSaveModifiedProjects(false, true))
        return;
    deactivateCurrentProject();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    while (manager->getCount() > 0)
        manager->deleteProject(manager->getProject(0));
    QGuiApplication::restoreOverrideCursor();
    switchProject(nullptr, true);
}

void TMainForm::closeOtherProjects()
{
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr || !askToSaveModifiedProjects(false, true))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    for (int32_t i = manager->getCount() - 1; i >= 0; --i)
        if (manager->getProject(i) != CurrentProject)
            manager->deleteProject(manager->getProject(i));
    QGuiApplication::restoreOverrideCursor();
    switchProject(CurrentProject, true);
}

// --- Loading and creating ---------------------------------------------------------------------------

bool TMainForm::activateProjectByFileName(const QString& fileName)
{
    TProjectManager* manager = ProjectManager();
    TProject* project = manager != nullptr ? manager->findByFilename(fileName) : nullptr;
    if (project == nullptr)
        return false;
    switchProject(project, false);
    return true;
}

bool TMainForm::loadProject(const QString& fileName)
{
    const QString fullName = QFileInfo(fileName).absoluteFilePath();
    if (activateProjectByFileName(fullName))
        return true;
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return false;
    // A file that cannot be read (a folder, a pipe, no permission) is refused
    // with its reason before the loading starts.
    QFile file(fullName);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty()) {
        showError(FileErrorText(GetText(QStringLiteral("STRING_CONST.001A")), fullName, refusal));
        return false;
    }
    file.close();
    TProcessingUtil::cancelAnyTooling(CurrentProject, false, false, false);
    TProject* project = manager->load(fullName, true);
    if (project == nullptr)
        return false;
    AddRecentFile(fullName);
    rebuildRecentFilesMenu();
    rebuildProjectTabs();
    switchProject(project, false);
    return true;
}

void TMainForm::openLoadProjectDialog()
{
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdOpen;
    request.title = QStringLiteral("Open Project");
    request.folder = AppPresets.userProjectFolder;
    request.filter = ProjectFilter;
    const std::optional<QString> chosen = ExecuteFileDialog(this, request);
    if (!chosen)
        return;
    AppPresets.userProjectFolder = QFileInfo(*chosen).absolutePath();
    loadProject(*chosen);
}

void TMainForm::loadProjectCommand()
{
    openLoadProjectDialog();
}

void TMainForm::createProjectFromBrushCommand()
{
    TProjectManager* manager = ProjectManager();
    const TBitmapBrush* brush = CurrentBitmapBrush;
    if (manager == nullptr || brush == nullptr || brush->getFrameCount() < 1)
        return;
    TProject* project = manager->createNewProject();
    // The defaults the new project loaded, kept over its configuration.
    TProjectSettings settings(nullptr);
    settings.assign(*project->projectSettings(), false);
    TProjectPreset preset;
    preset.title = project->untitledName();
    preset.projectType = ptUnspecified;
    preset.canvasWidth = brush->width();
    preset.canvasHeight = brush->height();
    preset.frameCount = brush->getFrameCount();
    preset.channelBitDepthSettings = settings.channels();
    if (const TFrame* first = brush->framePlanes().getFrame(fctIndexedColor, 1))
        preset.paletteData = *first->getRgbTablePtr();
    if (brush->isAlphaEnabled()) {
        preset.transparencyPresetMode = tpmAlpha;
        preset.channelBitDepthSettings.alphaBits = brush->alphaBitDepth();
        preset.backgroundPresetMode = bpmGivenIndex;
    } else {
        preset.transparencyPresetMode = tpmGivenIndex;
        preset.transparencyColorIndex = brush->transparentColor();
        preset.backgroundPresetMode = bpmNoBackground;
    }
    preset.backgroundColorIndex = brush->transparentColor();
    TProjectLayer* layer = nullptr;
    if (manager->configure(*project, preset, settings))
        layer = project->layerStack()->activeLayer();
    if (layer == nullptr || !layer->hasFrames() || !layer->framePlanes()->assign(brush->framePlanes())) {
        manager->deleteProject(project);
        showError(GetText(QStringLiteral("STRING_CONST.000D")));
        return;
    }
    if (brush->isAlphaEnabled())
        project->layerStack()->autoConfigureBackgroundAndTransparency();
    project->setUnsavedChanges(true);
    project->backupActiveFrameData();
    switchProject(project, false);
}

void TMainForm::createProjectFromClipboardCommand()
{
    TProject* created = nullptr;
    runPaste([&created] { created = CreateProjectFromClipboard(); });
    if (created != nullptr)
        switchProject(created, false);
}

void TMainForm::openNewProjectDialog()
{
    if (!FDialogs.createProject)
        return;
    TProject* project = FDialogs.createProject();
    if (project != nullptr)
        switchProject(project, false);
}

void TMainForm::createProjectCommand()
{
    openNewProjectDialog();
}

// --- Saving ---------------------------------------------------------------------------------------

bool TMainForm::saveProject(const QString& fileName, TProject& project, bool assignFileName)
{
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return false;
    setMainWindowBusy(true);
    TProcessingUtil::cancelAnyTooling(&project, false, false, false);
    const QString error = manager->save(project, fileName, assignFileName);
    setMainWindowBusy(false);
    if (!error.isEmpty()) {
        showError(error);
        return false;
    }
    // Only a file that was written is offered again.
    AddRecentFile(fileName);
    rebuildRecentFilesMenu();
    updateProjectTabCaption(&project);
    updateApplicationTitle();

    // The connected maps of a tile-map project are saved with it; saving one
    // of them must not start the round again.
    auto* engine = dynamic_cast<TTileMapEngine*>(project.tileMapEngine());
    if (project.isTileMappingEnabled() && engine != nullptr && !FSavingConnectedProjects) {
        FSavingConnectedProjects = true;
        for (TProject* connected : engine->getConnectedProjects())
            if (connected != nullptr && connected != &project && connected->unsavedChanges())
                saveProjectWithDialog(*connected, false, true);
        FSavingConnectedProjects = false;
    }
    return true;
}

std::optional<QString> TMainForm::askForProjectFileName(const TProject& project, const QString& lastChoice)
{
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdSave;
    request.title = QStringLiteral("Save Project");
    request.defaultSuffix = QStringLiteral("tsr");
    request.filter = ProjectFilter;
    request.folder = AppPresets.userProjectFolder;
    if (HasProjectFileWithFolder(project))
        request.folder = QFileInfo(project.fileName()).absolutePath();
    request.fileName = ProposedProjectName(project);
    if (!lastChoice.isEmpty()) {
        if (const QFileInfo folder(QFileInfo(lastChoice).absolutePath()); folder.isDir())
            request.folder = folder.absoluteFilePath();
        request.fileName = QFileInfo(lastChoice).fileName();
    }
    // A name that cannot be written, or No to overwriting a file, brings the
    // dialog back: only Cancel ends the question.
    for (;;) {
        const std::optional<TFileDialogAnswer> chosen = AskForFileToSave(
            this, request, [](const TFileDialogAnswer& answer) { return WithProjectFileEnding(answer.fileName); },
            GetText(QStringLiteral("STRING_CONST.1032")));
        if (!chosen)
            return std::nullopt;
        const QString fileName = chosen->fileName;
        const QFileInfo folder(QFileInfo(fileName).absolutePath());
        if (!ConfirmProjectSave(project, fileName, false)) {
            if (folder.isDir())
                request.folder = folder.absoluteFilePath();
            request.fileName = QFileInfo(fileName).fileName();
            continue;
        }
        // The next dialog starts here; a typed folder that is none is not kept.
        if (folder.isDir())
            AppPresets.userProjectFolder = folder.absoluteFilePath();
        return fileName;
    }
}

bool TMainForm::saveProjectWithDialog(TProject& project, bool askForName, bool assignFileName)
{
    if (!askForName && HasProjectFileWithFolder(project))
        return ConfirmProjectSave(project, project.fileName(), true)
               && saveProject(project.fileName(), project, assignFileName);
    // A save that was refused or failed (its reason told) brings the dialog
    // back with the name the user gave, as Save Image's does.
    QString lastChoice;
    for (;;) {
        const std::optional<QString> fileName = askForProjectFileName(project, lastChoice);
        if (!fileName)
            return false;
        if (saveProject(*fileName, project, assignFileName))
            return true;
        lastChoice = *fileName;
    }
}

void TMainForm::saveProjectCommand()
{
    if (CurrentProject != nullptr)
        saveProjectWithDialog(*CurrentProject, false, true);
}

void TMainForm::saveProjectAsCommand()
{
    if (CurrentProject != nullptr)
        saveProjectWithDialog(*CurrentProject, true, true);
}

void TMainForm::saveProjectCopyCommand()
{
    if (CurrentProject != nullptr)
        saveProjectWithDialog(*CurrentProject, true, false);
}

void TMainForm::saveModifiedProjectsCommand()
{
    askToSaveModifiedProjects(true, false);
}

bool TMainForm::askToSaveModifiedProjects(bool /*saveAllCommand*/, bool askFirst)
{
    if (TBrushContainer* brushes = GlobalBrushContainer(); brushes != nullptr && brushes->hasUnsavedChanges()) {
        const int32_t answer =
            ExecuteMessage(GetText(QStringLiteral("STRING_CONST.1003")), mtWarning, {mbYes, mbNo, mbCancel});
        if (answer == mrYes) {
            TFileDialogRequest request;
            request.kind = TFileDialogRequest::fdSave;
            request.title = QStringLiteral("Save Brush Container");
            request.fileName = brushes->latestFilename();
            // No to overwriting, or a save refused or failed (its reason
            // told), brings the dialog back; only Cancel skips the save.
            const auto check = [this, brushes](const TFileDialogAnswer& answer) {
                if (AskToReplaceChosenFile(answer) != TChosenFile::write)
                    return TChosenFile::askAgain;
                const QString error = brushes->saveToFile(answer.fileName);
                if (error.isEmpty())
                    return TChosenFile::write;
                showError(error);
                return TChosenFile::askAgain;
            };
            AskForFileToSave(this, request, {}, QString(), {}, check);
        }
    }
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return true;
    QList<TProject*> modified;
    for (int32_t i = 0; i < manager->getCount(); ++i)
        if (manager->getProject(i)->unsavedChanges())
            modified << manager->getProject(i);
    if (modified.isEmpty())
        return true;
    if (askFirst) {
        // The question names the projects it means, as closing one does.
        QString question = GetText(QStringLiteral("STRING_CONST.102e")) + u'\n';
        for (const TProject* project : std::as_const(modified))
            question += u'\n' + GetText(QStringLiteral("STRING_CONST.1001")) + project->tabName();
        const int32_t answer = ExecuteMessage(question, mtConfirmation, {mbYes, mbNo, mbCancel});
        if (answer == mrNo)
            return true;
        if (answer != mrYes)
            return false;
    }
    // Projects never saved as a project are saved the way the options dialog
    // says; without the dialog there is no answer, as on Cancel.
    TSaveProjectOption option = spCreateProject;
    const bool anyWithoutProjectFile = std::any_of(modified.cbegin(), modified.cend(), [](const TProject* project) {
        return !HasProjectFileWithFolder(*project);
    });
    if (anyWithoutProjectFile) {
        if (!FDialogs.saveAllOptions)
            return false;
        const std::optional<TSaveProjectOption> chosen = FDialogs.saveAllOptions();
        if (!chosen)
            return false;
        option = *chosen;
    }
    // A save that fails is reported and the others still run, but the
    // operation that asked stops: its work stays open.
    bool allSaved = true;
    for (TProject* project : std::as_const(modified)) {
        if (HasProjectFileWithFolder(*project)) {
            allSaved = saveProjectWithDialog(*project, false, true) && allSaved;
            continue;
        }
        if (option == spNoProjects) {
            if (!saveImageOrAnimationOnly(*project))
                return false;
            continue;
        }
        // The file it names is written; when that cannot hold the project
        // whole, the project is saved as a project too.
        if (option == spCreateProjectIfNeeded) {
            const TNamedFile named = NamedImageOrAnimation(*project);
            if (named == TNamedFile::animation)
                saveAnimationFile(*project, false);
            else if (named == TNamedFile::image)
                saveFrameImage(*project, false);
            if (!project->unsavedChanges())
                continue;
        }
        const std::optional<QString> fileName = askForProjectFileName(*project);
        if (!fileName)
            return false;
        allSaved = saveProject(*fileName, *project, true) && allSaved;
    }
    return allSaved;
}

bool TMainForm::saveImageOrAnimationOnly(TProject& project)
{
    // Without a file of its own, a single frame is asked for as an image and
    // more frames as an animation.
    const TNamedFile named = NamedImageOrAnimation(project);
    const bool animation =
        named == TNamedFile::animation || (named == TNamedFile::none && project.getFrameCount() != 1);
    const bool askForName = named == TNamedFile::none;
    const bool written = animation ? saveAnimationFile(project, askForName) : saveFrameImage(project, askForName);
    if (!project.unsavedChanges())
        return true;
    // Cancelled, or failed and shown: nothing more to say.
    if (written) {
        const TFrameSettings* frame = project.getActiveFrameSettings();
        tellFileCannotHoldProject(project, animation ? project.animationFileName
                                                     : (frame != nullptr ? frame->imageFileName : QString()));
    }
    return false;
}

void TMainForm::tellFileCannotHoldProject(const TProject& project, const QString& fileName)
{
    const QString text = GetText(QStringLiteral("STRING_CONST.saving.error.fileCannotHoldProject"))
                             .arg(project.tabName(), QFileInfo(fileName).fileName(),
                                  ExportLossesText(FLastExportLosses));
    ExecuteMessage(text, mtWarning, {mbOK});
}

// --- Recent files and the session -------------------------------------------------------------------

void TMainForm::rebuildRecentFilesMenu()
{
    if (FRecentFilesMenu == nullptr)
        FRecentFilesMenu = menu(QStringLiteral("miRecentFiles"));
    if (FRecentFilesMenu == nullptr)
        return;
    PruneRecentFiles();
    const QStringList files = RecentFiles != nullptr ? *RecentFiles : QStringList();
    const int shown = static_cast<int>(std::min<qsizetype>(files.size(), MaxRecentFileItems));
    QList<QAction*> items = FRecentFilesMenu->actions();
    const QFontMetrics metrics(font());
    for (int i = 0; i < shown; ++i) {
        QAction* item = i < items.size() ? items[i] : nullptr;
        if (item == nullptr) {
            item = FRecentFilesMenu->addAction(QString());
            item->setObjectName(QStringLiteral("miRecentFile%1").arg(i));
            QObject::connect(item, &QAction::triggered, this, [this, i] {
                if (RecentFiles != nullptr && i < RecentFiles->size())
                    loadFile(RecentFiles->at(i));
            });
        }
        item->setText(ShortenPathToWidth(files[i], metrics, RecentFileCaptionWidth));
    }
    for (int i = static_cast<int>(items.size()) - 1; i >= shown; --i)
        delete items[i];
    menuAction(QStringLiteral("miRecentFiles"))->setEnabled(shown > 0);
}

void TMainForm::writeSessionFile()
{
    const QString fileName = CombinePath(GetUserDataFolder(), QStringLiteral("session.cfg"));
    QFile::remove(fileName);
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr || manager->getCount() == 0)
        return;
    TMemIniFile session(fileName, QStringConverter::Utf8);
    const QString projects = QStringLiteral("projects");
    session.WriteInteger(projects, QStringLiteral("count"), manager->getCount());
    bool anyWritten = false;
    for (int32_t n = 0; n < manager->getCount(); ++n) {
        const TProject* project = manager->getProject(n);
        const QString position = QString::number(n);
        QString key;
        QString value;
        if (HasProjectFileWithFolder(*project)) {
            key = QStringLiteral("project.file.");
            value = project->fileName();
        } else if (!(value = FileExisting(project->animationFileName)).isEmpty()) {
            key = QStringLiteral("project.animation.");
        } else if (project->getFrameCount() == 1 && project->getActiveFrameSettings() != nullptr
                   && !(value = FileExisting(project->getActiveFrameSettings()->imageFileName)).isEmpty()) {
            key = QStringLiteral("project.image.");
        }
        if (!key.isEmpty()) {
            session.WriteString(projects, key + position, value);
            anyWritten = true;
        }
    }
    if (TBrushContainer* brushes = GlobalBrushContainer(); brushes != nullptr && !brushes->latestFilename().isEmpty()) {
        session.WriteString(QStringLiteral("brushes"), QStringLiteral("brushContainer"), brushes->latestFilename());
        anyWritten = true;
    }
    if (anyWritten)
        session.UpdateFile();
}
