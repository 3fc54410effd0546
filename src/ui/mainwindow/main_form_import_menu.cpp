// The commands that bring image and animation files in: Load Image and Load
// Animation as new projects, Import Image into the active frame and Append
// Animation after the last frame. Readers fill frames of the file's size, so
// what goes into an existing project is read into scratch frames first and
// copied in at (0, 0), clipped to the canvas.

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>

#include <algorithm>
#include <memory>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/recent_files.h"
#include "core/text_table.h"
#include "fileformats/accessor_support.h"
#include "fileformats/animation_file_accessor.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "fileformats/sprite_sheet_side_file.h"
#include "model/color/color_table.h"
#include "model/history/multi_frame_operation.h"
#include "model/history/multi_layer_operation.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_planes_compositing.h"
#include "model/paint/global_palette.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "model/selection/operation_util.h"
#include "projectio/files_left_by_projects.h"
#include "projectio/project_manager.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "ui/mainwindow/busy_cursor.h"
#include "ui/mainwindow/combined_step_guard.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_command_support.h"
#include "ui/mainwindow/true_color_reduction.h"

namespace {

// The read filters list "All Files" first and "All supported Files" second.
constexpr int32_t AllSupportedFilesPosition = 2;

// The open dialog; the folder follows the chosen file.
std::optional<QString> AskForFileToOpen(QWidget* parent, const char* title, QString* folder, const QString& filter)
{
    // A null folder means that the dialog starts without one and the choice is not remembered, as
    // Append Animation wants it.
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdOpen;
    request.title = QString::fromLatin1(title);
    request.folder = folder != nullptr ? *folder : QString();
    request.filter = filter;
    request.filterIndex = AllSupportedFilesPosition;
    std::optional<QString> chosen = ExecuteFileDialog(parent, request);
    // A cancelled dialog leaves the remembered folder as it was.
    if (chosen && folder != nullptr)
        *folder = QFileInfo(*chosen).absolutePath();
    return chosen;
}

// A save by its key may replace the opened file unasked, and the side files
// read with it: the alpha plane's file of a format that keeps it apart, a
// sprite sheet's grid. A side file left aside was not read.
template <typename TReader>
void RecordOpenedFile(const TProject& project, const QString& file, TReader& reader, bool alphaLeftAside = false)
{
    // The list starts with the opened file itself. The alpha file joins it only when the reader
    // keeps indexed colour and alpha in different files, the file is there and the caller did not
    // report it as left aside. A template, because image and animation readers both come through
    // here.
    QStringList read{file};
    const QString alphaFile = PlaneSideFileName(file, fctAlpha, QString());
    if (!alphaLeftAside && reader.mustReadPlanesWithDifferentFiles({fctIndexedColor, fctAlpha})
        && QFileInfo::exists(alphaFile))
        read << alphaFile;
    if (sprite_sheet_side_file::Exists(file))
        read << sprite_sheet_side_file::FileRead(file);
    FilesLeftByProjects().rememberOpened(project, read);
}

// The side files a reader left aside, told once the picture is open.
void TellSideFilesLeftAside(const QStringList& notices)
{
    for (const QString& notice : notices)
        ExecuteMessage(notice, mtInformation, {mbOK});
}

// The file's transparent colour becomes the project's, and the background shows it.
void TakeTransparencyFromFile(TProject& project, int32_t transparentColor)
{
    // The index is set even when it lies outside 0 to 255, as with -1 for a file without a
    // transparent colour. The background is left alone then, because there is no palette entry to
    // look up.
    project.setTransparentColorIndex(transparentColor);
    const TFrame* colorFrame = project.getSelectedFramePlane(fctIndexedColor);
    if (transparentColor < 0 || transparentColor > 255 || colorFrame == nullptr)
        return;
    const TRGBTableEntry entry = colorFrame->getRgbTableEntry(transparentColor);
    TProjectLayerStack* stack = project.layerStack();
    // Packed as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000. Colour and index are set
    // together so that both name the same palette entry.
    stack->backgroundColor = (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue;
    stack->backgroundColorIndex = transparentColor;
}

// Zero-alpha pixels of a reduced true-colour file get an added white as
// the transparent colour.
void TakeWhiteForZeroAlpha(TProject& project)
{
    if (TFramePlanes* planes = project.getCurrentLayerPlanes())
        project.setTransparentColorIndex(TFramePlanesCompositing(*planes).insertWhiteForZeroAlpha());
}

// Settles the transparent colour of a project just made from an image. Without an alpha plane the
// file's own index counts. With one, the index comes from the pixels of zero alpha, after a
// reduced true-colour picture has been given its white for them.
void FinishNewImageProject(TProject& project, const TImageFileAccessor& reader)
{
    if (!project.isAlphaEnabled()) {
        TakeTransparencyFromFile(project, reader.transparentColor());
        return;
    }
    if (reader.getColorBitDepth() > 8)
        TakeWhiteForZeroAlpha(project);
    if (TFramePlanes* planes = project.getCurrentLayerPlanes())
        project.setTransparentColorIndex(TFramePlanesCompositing(*planes).findTransparentColorByZeroAlpha());
    // Must stay last: the steps above find their pixels through the alpha plane, which may go once
    // the transparent index is known.
    if (!AppPresets.colorQuantizationPresets.importAlphaData)
        project.disableAlpha();
}

// Unlike the image case, alpha decides only for files of more than 8 bits. An indexed animation
// keeps the file's transparent index even when the project has an alpha plane.
void FinishNewAnimationProject(TProject& project, TAnimationFileAccessor& reader)
{
    if (project.isAlphaEnabled() && reader.getColorBitDepth() > 8) {
        TakeWhiteForZeroAlpha(project);
        if (!AppPresets.colorQuantizationPresets.importAlphaData)
            project.disableAlpha();
        return;
    }
    TakeTransparencyFromFile(project, reader.transparentColor());
}

// Warns once when the layer's frames stopped sharing one palette.
void CheckSharedLayerPalette(TProject& project, TProjectLayer& layer, bool sharedBefore)
{
    // The flag is scanned afresh and stored on every call, while the message needs a change from
    // shared to not shared. Callers therefore have to note the old flag before they read anything
    // into the layer.
    const bool sharedNow = layer.scanIfIndexedColorTablesEqual();
    layer.setIndexedColorTablesEqual(sharedNow);
    if (sharedBefore && !sharedNow) {
        project.layerStack()->setLayerColorPalettesEqual(false);
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.general.warning.globalColorLayerPaletteDeactivated")),
                       mtWarning, {mbOK});
    }
}

// The event is queued and handled later, and the queue takes ownership of it; compare
// SendFrameModified.
void PostFileNamingChanged(TProject& project)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peProjectFileNamingChanged}, &project));
}

// Handled at once instead of queued, so listeners have run by the time this returns. The event
// stays owned here and is destroyed on return.
void SendFrameModified(TProject& project)
{
    if (TAppEventQueue* queue = AppEventQueue()) {
        std::unique_ptr<TFrameModificationEvent> event =
            TFrameModificationEvent::createForFrame(&project, QString(), project.getActiveFrameIndex());
        queue->process(event.get(), false);
    }
}

// Scratch planes of the file's size for the project's planes.
std::unique_ptr<TFramePlanes> ScratchPlanes(const TProject& project, int32_t width, int32_t height, int32_t frames)
{
    // The planes follow the project and not the file: alpha is there exactly when the project has
    // it, so a copy into the project finds matching planes. Null means that the dimensions could
    // not be set, which callers report as an error.
    auto planes = std::make_unique<TFramePlanes>(frames == 1);
    TPlaneTypeSet types{fctIndexedColor};
    if (project.isAlphaEnabled())
        types.include(fctAlpha);
    if (!planes->setDimensions(types, width, height, frames))
        return nullptr;
    return planes;
}

// Reads an image into one scratch frame of the file's size, its alpha opaque
// where the file gives none; null with the error set when it fails.
std::unique_ptr<TFramePlanes> ReadImageIntoScratch(TImageFileAccessor& reader, const TProject& project, QString& error)
{
    // Null comes back only when the planes cannot be made. When loadImage fails, the frame is
    // still returned with whatever was read, so callers have to look at the error as well as the
    // pointer.
    std::unique_ptr<TFramePlanes> scratch = ScratchPlanes(project, reader.getWidth(), reader.getHeight(), 1);
    if (scratch == nullptr) {
        error = GetText(QStringLiteral("STRING_CONST.000D"));
        return nullptr;
    }
    // Filled before the read, so that a reader with alpha of its own writes over it.
    if (scratch->contains(fctAlpha))
        scratch->getFrame(fctAlpha, 1)->fill(OpaqueAlphaLevel(&project));
    error = reader.loadImage(scratch->getFrame(fctIndexedColor, 1), scratch->getFrame(fctAlpha, 1));
    return scratch;
}

// Copies scratch frame `from` over frame `to` of the layer at (0, 0), clipped.
void CopyScratchFrame(const TFramePlanes& scratch, int32_t from, TFramePlanes& target, int32_t to)
{
    // A plane that either side lacks is skipped, so a project without alpha needs no case of its
    // own.
    for (TFrameContainerType plane : {fctIndexedColor, fctAlpha}) {
        const TFrame* source = scratch.getFrame(plane, from);
        TFrame* dest = target.getFrame(plane, to);
        if (source != nullptr && dest != nullptr)
            source->copyTo(dest, 0, 0);
    }
}

// The undo record of frames added after the last one: the insertion, and the
// new frames of the layer as they are before the files fill them (what an
// undo of the pixels goes back to). Made before the files are read, so that
// frames no step could take away again are never kept.
class TAppendedFramesRecord
{
public:
    // Null (the step told why) when the pixels cannot be stored.
    static std::unique_ptr<TAppendedFramesRecord> take(TProject& project, const TProjectLayer& layer, int32_t first,
                                                       int32_t count, const TRectangle& area)
    {
        // The frames must already exist in the project and be cleared, because their present
        // pixels are what gets stored. A null result leaves those frames in place; the caller has
        // to shorten the project again.
        TOperationHistory* history = TOperationHistory::of(project);
        if (history == nullptr)
            return nullptr;
        auto record = std::make_unique<TAppendedFramesRecord>();
        record->FInsert = std::make_unique<TMultiLayerOperation>(history, QString(), first, count, mlotInsertFrame);
        if (!record->FInsert->store())
            return nullptr;
        record->FPixels = std::make_unique<TMultiFrameOperation>(history, QString(), mfotCompleteBackup, true);
        record->FPixels->setSkipGlobalPaletteRecognition(true);
        record->FPixels->beginStorage();
        // Frames count from 1 and the range includes its first: first 11 with count 3 stores
        // frames 11, 12 and 13. One failure drops the whole record, since a partial one could not
        // undo the step.
        for (int32_t frame = first; frame < first + count; ++frame)
            if (!record->FPixels->store(layer.id(), frame, area, project.layerStack()->enabledPlanes()))
                return nullptr;
        record->FPixels->endStorage();
        return record;
    }

    // One combined step in the project's history.
    void commit(TProject& project)
    {
        // The history is not tested again, because take() gives no record without one. Both
        // operations are moved out, so a record can be committed only once.
        TOperationHistory* history = TOperationHistory::of(project);
        history->openCombinedOperation();
        // Closes the combined operation when the scope ends, after both appends. The insertion
        // goes in before the pixels, the order in which the project changed.
        const TCombinedStepGuard closeStep(project);
        history->append(std::move(FInsert));
        history->append(std::move(FPixels));
    }

private:
    // Both are owned here until commit() hands them to the history. A record dropped before that
    // leaves no step behind.
    std::unique_ptr<TMultiLayerOperation> FInsert;
    std::unique_ptr<TMultiFrameOperation> FPixels;
};

// Reads the file's frames after the project's last one, with their delays:
// a file of the project's size straight into the new frames, any other into
// scratch frames of its size whose part that fits is copied in at (0, 0).
// One combined step undoes it; when its data cannot be stored the frames go
// again and nothing is read. An error of the reader leaves the frames read
// so far (and the step).
QString AppendAnimationFrames(TProject& project, TProjectLayer& layer, TAnimationFileAccessor& reader)
{
    // The order is: lengthen the project, clear, take the undo record, read, sort out the delays,
    // commit. An empty result stands both for success and for a record that could not be taken;
    // appendAnimationCommand tells them apart by the history's count.
    const int32_t oldCount = project.getFrameCount();
    // A reader that reports no frames still gets one to fill.
    const int32_t added = std::max(1, reader.numberOfFrames());
    const bool direct = reader.getWidth() == project.getWidth() && reader.getHeight() == project.getHeight();
    std::unique_ptr<TFramePlanes> scratch =
        direct ? nullptr : ScratchPlanes(project, reader.getWidth(), reader.getHeight(), added);
    // The scratch frames are made first and the test stops there if that fails, so running out of
    // memory for them leaves the project at its old length.
    if ((!direct && scratch == nullptr) || !project.setFrameCount(oldCount + added))
        return GetText(QStringLiteral("STRING_CONST.000D"));
    // Copied after the lengthening, so that it also holds the starting delays of the new frames,
    // which are read from it further down.
    const TDelays delaysBefore = project.delays;
    // Lengthening gave every layer's new frames its transparent colour; the
    // one shared picture of a single-image layer is cleared as well.
    for (TProjectLayer* each : project.layerStack()->layers())
        if (each->hasFrames() && each->layerType() == TProjectLayer::ltSingleFrame)
            each->framePlanes()->clearFrame(oldCount + 1, each->transparentColor());
    // The stored area has the file's size, as no pixel outside it is written by the read or the
    // copy.
    std::unique_ptr<TAppendedFramesRecord> record = TAppendedFramesRecord::take(
        project, layer, oldCount + 1, added, TRectangle::fromValues(0, 0, reader.getWidth(), reader.getHeight()));
    // Shortening and restoring the delays puts the project back as it was. The empty string keeps
    // the caller from showing an error on top of what the step has already told.
    if (record == nullptr) {
        project.setFrameCount(oldCount);
        project.delays = delaysBefore;
        return QString();
    }
    // From here on the read is the same for both ways; only the target and the start differ. With
    // 10 old frames and 3 added, a direct read fills layer frames 11 to 13, any other scratch
    // frames 1 to 3.
    TFramePlanes& target = direct ? *layer.framePlanes() : *scratch;
    const int32_t first = direct ? oldCount + 1 : 1;
    // Pixels the reader leaves unset then come out in the layer's transparent colour instead of as
    // leftover memory.
    if (!direct)
        scratch->clearFrames(layer.transparentColor());
    // A file without alpha shows opaque in a project with it.
    if (target.contains(fctAlpha) && !reader.isAlphaEnabled())
        for (int32_t frame = first; frame < first + added; ++frame)
            target.getFrame(fctAlpha, frame)->fill(OpaqueAlphaLevel(&project));

    // Read into scratch frames, the reader writes the file's delays to frames
    // 1 .. added; they belong to the new frames, and frames 1 .. added keep theirs.
    if (!direct)
        for (int32_t k = 1; k <= added; ++k)
            project.delays[static_cast<size_t>(k)] = delaysBefore[static_cast<size_t>(oldCount + k)];
    // The reader counts the frames to skip, not the frame to start at: 10 for a start at frame 11,
    // 0 for scratch frames.
    reader.setFirstFrame(first - 1);
    reader.setFramesToProcess(added);
    reader.setProject(&project);
    QString error;
    {
        const TBusyCursorScope hourglass;
        error = reader.loadAnimation(target);
    }
    if (!direct) {
        // The delays as read are set aside, the old ones restored whole, and only the entries of
        // the new frames replaced. With 10 old frames and 3 added, entries 1 to 3 go to 11 to 13.
        // The pixels take the same way, also after a reader's error.
        const TDelays fileDelays = project.delays;
        project.delays = delaysBefore;
        for (int32_t k = 1; k <= added; ++k) {
            project.delays[static_cast<size_t>(oldCount + k)] = fileDelays[static_cast<size_t>(k)];
            CopyScratchFrame(*scratch, k, *layer.framePlanes(), oldCount + k);
        }
    }
    // Committed even when the reader failed, because the frames stay in the project and the user
    // must be able to undo them.
    record->commit(project);
    project.setUnsavedChanges(true);
    return error;
}

} // namespace

void TMainForm::connectImportExportCommands()
{
    // Each handler is tied to the form as context object, so Qt drops the connection when the form
    // is destroyed.
    const auto command = [this](const char* name, auto handler) {
        QObject::connect(enableCommand(name), &QAction::triggered, this, handler);
    };
    command("miLoadImage", [this] { LoadImage(true, true); });
    command("miLoadAnimation", [this] { LoadAnimation(true); });
    command("miImportImage", [this] { importImageCommand(); });
    command("miAppedAnimationFile", [this] { appendAnimationCommand(); });
    command("miLoadAnimationAsSingleImages", [this] {
        TProject* project = CurrentProject;
        if (project == nullptr)
            return;
        // Pattern drawing is refused with a message before the layer is looked at; a layer without
        // frames just does nothing.
        if (project->isPatternDrawingEnabled()) {
            ShowErrorMessageOf("STRING_CONST.general.error.disablePatternDrawingBeforeUsingThisFunction");
            return;
        }
        const TProjectLayer* layer = project->layerStack()->activeLayer();
        if (layer != nullptr && layer->hasFrames())
            loadAsSingleImages(true);
    });
    command("miSaveImage", [this] {
        if (TProject* project = CurrentProject) {
            const TFrameSettings* frame = project->getActiveFrameSettings();
            // Only a name with a folder counts as a file to write back to: "/art/walk.png" is
            // saved as it stands, while "walk.png" or missing frame settings take the same way as
            // Save Image As.
            const bool hasFolder = frame != nullptr && frame->imageFileName.contains(u'/');
            saveFrameImage(*project, !hasFolder);
        }
    });
    command("miSaveImageAs", [this] {
        if (TProject* project = CurrentProject) {
            saveFrameImage(*project, true);
            if (TDrawingFramework* framework = DrawingFramework())
                framework->cursorRefresh(false);
        }
    });
    command("miSaveAnimation", [this] {
        // The same test as for images: an animation name without a folder is treated like Save
        // Animation As.
        if (TProject* project = CurrentProject)
            saveAnimationFile(*project, !project->animationFileName.contains(u'/'));
    });
    command("miSaveAnimationAs", [this] {
        if (TProject* project = CurrentProject) {
            saveAnimationFile(*project, true);
            PostFileNamingChanged(*project);
            if (TDrawingFramework* framework = DrawingFramework())
                framework->cursorRefresh(false);
        }
    });
    command("miSaveAnimationAsSingleImages", [this] { saveAsSingleImagesCommand(); });
    // The submenu's own action gets no handler here, so the property is set on it directly.
    QAction* submenu = menuAction(QStringLiteral("miAnimationImportExport"));
    submenu->setProperty(HasCommandProperty, true);
}

// Loads one image, either as a new project or into the active frame of the current one, and
// returns true only when the picture was read and is shown. The file is examined first, so that a
// refusal or an unreadable header ends it before a project is made or a pixel changed. A new
// project is read into directly, an existing one by way of a scratch frame.
bool TMainForm::LoadImage(bool prompt, bool newProject, const QString& fileName)
{
    TFileAccessorManager* manager = FileAccessorManager();
    TProject* current = CurrentProject;
    if (manager == nullptr || (!newProject && current == nullptr))
        return false;
    QString file = fileName;
    if (prompt) {
        const std::optional<QString> chosen =
            AskForFileToOpen(this, "Open Image", &AppPresets.imageLoadFolder, manager->imageReadFileFilter());
        if (!chosen) {
            // A cancelled import ends with the same backup and display update as a finished one.
            if (!newProject) {
                current->backupActiveFrameData();
                PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueColorPalettes});
            }
            return false;
        }
        file = *chosen;
    }
    // Tools are stopped only once a file is chosen, so cancelling the dialog does not interrupt
    // them.
    TProcessingUtil::cancelAnyTooling(current, false, false, false);
    QString error;
    TImageFileAccessor* reader = manager->getMatchingImageFileAccessor(file, error);
    if (reader == nullptr) {
        ShowErrorMessage(error.isEmpty() ? GetText(QStringLiteral("STRING_CONST.102b")) : error);
        return false;
    }
    // The manager keeps the reader, so it may still carry the state of an earlier file. The
    // project is detached and the reader reset before it gets the new name; size, depth and
    // transparency are asked for only after getFileInfo.
    reader->setProject(nullptr);
    reader->reset();
    reader->setFilename(file);
    error = reader->getFileInfo();
    // Up to 8 bits the file has a palette, and a separate palette file also makes the reduction
    // needless. Otherwise the user can call off the reduction, and nothing has been created or
    // changed by then.
    if (error.isEmpty() && reader->getColorBitDepth() > 8 && !reader->separatePaletteFileExists()
        && !PrepareTrueColorReduction(*reader, FDialogs, false, newProject))
        return false;

    // Both pointers also tell how far the load got: project stays null when a new one was never
    // made, layer when there is nothing loaded to keep. The closing steps test them.
    TProject* project = newProject ? nullptr : current;
    TProjectLayer* layer = nullptr;
    bool sharedPaletteBefore = false;
    if (error.isEmpty()) {
        if (newProject) {
            TProjectManager* projects = ProjectManager();
            project = projects != nullptr ? projects->createNewProject(reader->getWidth(), reader->getHeight(), 1,
                                                                       reader->isAlphaEnabled(), false)
                                          : nullptr;
            if (project == nullptr)
                return false;
            project->setFileName(project->untitledName());
        }
        layer = project->layerStack()->activeLayerWithFrames();
        if (layer == nullptr)
            return false;
        // Noted before the read, which may give the frame a palette of its own.
        sharedPaletteBefore = layer->isIndexedColorTablesEqual();
        const int32_t frame = project->getActiveFrameIndex();
        reader->setProject(project);
        reader->setCurrentLayerId(layer->id());
        if (newProject) {
            // The new canvas has the file's size, so the reader can write straight into its frame.
            project->clearFrame(layer, frame, 0, 255);
            const TBusyCursorScope hourglass;
            error = reader->loadImage(layer->framePlanes()->getFrame(fctIndexedColor, frame),
                                      layer->framePlanes()->getFrame(fctAlpha, frame));
        } else {
            // Taken while the frame is still untouched: this is the state that the undo step and
            // the restore below go back to.
            project->backupActiveFrameData();
            std::unique_ptr<TFramePlanes> scratch;
            {
                const TBusyCursorScope hourglass;
                scratch = ReadImageIntoScratch(*reader, *project, error);
            }
            if (scratch != nullptr) {
                // Cleared only after the scratch frame exists, so a lack of memory leaves the
                // picture alone. Without the clearing, a 32x32 image on a 64x48 canvas would keep
                // the old pixels around it.
                project->clearFrame(layer, frame, 0, 255);
                CopyScratchFrame(*scratch, 1, *layer->framePlanes(), frame);
                if (!TOperationUtil::saveFrameData(*project, QString(), frame, true)) {
                    // Nothing could undo it: the frame stays as it was.
                    project->restoreFramePlanes(project->getSizeAsRectangle());
                    error.clear();
                    // A null layer with an empty error skips both the success steps and the
                    // palette check, so the function returns false without a second message.
                    layer = nullptr;
                }
            }
        }
        if (newProject)
            FinishNewImageProject(*project, *reader);
    }
    bool loaded = false;
    if (newProject && project != nullptr && !error.isEmpty())
        // The project stays listed, not current.
        updateProjectList();
    // A failed undo step and an unreadable file both end here: neither may tie the file to the
    // frame, enter it in the recent files or report success.
    if (error.isEmpty() && project != nullptr && layer != nullptr) {
        if (TFrameSettings* settings = project->getActiveFrameSettings()) {
            settings->imageFileName = file;
            settings->imageFileType = reader->getFileTypeId();
            RecordOpenedFile(*project, file, *reader, reader->alphaSideFileLeftAside());
        }
        // The backup has to follow the new pixels, or the next edit would start from the picture
        // before the load.
        project->backupActiveFrameData();
        if (!newProject)
            project->setUnsavedChanges(true);
        if (newProject)
            openImportedProject(project);
        else
            switchProject(project, false);
        AddRecentFile(file);
        rebuildRecentFilesMenu();
        loaded = true;
        TellSideFilesLeftAside(reader->sideFileNotices());
    }
    if (!error.isEmpty())
        ShowErrorMessage(ReaderErrorText(error, file));
    // Only an import can break up a palette shared with other frames; a new project has a single
    // frame.
    if (!newProject && layer != nullptr)
        CheckSharedLayerPalette(*project, *layer, sharedPaletteBefore);
    // Also done after a failed read, because the frame may already have changed. The project is
    // null only when a new one was never made.
    if (project != nullptr) {
        project->layerStack()->setLayerColorPalettesEqual(project->layerStack()->scanIfLayerColorPalettesEqual());
        SendFrameModified(*project);
    }
    if (!newProject && current != nullptr) {
        current->backupActiveFrameData();
        PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueColorPalettes});
    }
    return loaded;
}

// Checks what LoadImage does not: a locked layer and pattern drawing are refused here with a
// message. Any other way to import into an existing project has to make these tests itself.
void TMainForm::importImageCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    const TProjectLayer* layer = project->layerStack()->activeLayer();
    if (layer == nullptr || !layer->hasFrames())
        return;
    if (layer->isEffectivelyLocked()) {
        ShowErrorMessageOf("STRING_CONST.layers.error.functionSkippedBecauseLayerIsLocked");
        return;
    }
    if (project->isPatternDrawingEnabled()) {
        ShowErrorMessageOf("STRING_CONST.general.error.disablePatternDrawingBeforeUsingThisFunction");
        return;
    }
    LoadImage(true, false);
}

// Opens an animation as a new project; the current one is only relieved of its running tool.
// Errors up to the header leave no project behind, and one while lengthening deletes it again. An
// error during the read keeps the project in the list with the frames read so far.
bool TMainForm::LoadAnimation(bool prompt, const QString& fileName)
{
    TFileAccessorManager* manager = FileAccessorManager();
    TProjectManager* projects = ProjectManager();
    if (manager == nullptr || projects == nullptr)
        return false;
    QString file = fileName;
    if (prompt) {
        const std::optional<QString> chosen = AskForFileToOpen(this, "Open Animation", &AppPresets.animationLoadFolder,
                                                               manager->animationReadFileFilter());
        if (!chosen)
            return false;
        file = *chosen;
    }
    TProcessingUtil::cancelAnyTooling(CurrentProject, false, false, false);
    QString error;
    TAnimationFileAccessor* reader = manager->getMatchingAnimationFileAccessor(file, false, error);
    if (reader == nullptr) {
        ShowNoReaderMessage(error, "STRING_CONST.018D");
        return false;
    }
    reader->reset();
    reader->setFilename(file);
    error = reader->getFileInfo();
    if (!error.isEmpty()) {
        ShowErrorMessage(ReaderErrorText(error, file));
        return false;
    }
    if (reader->getColorBitDepth() > 8 && !PrepareTrueColorReduction(*reader, FDialogs, true, true))
        return false;
    // Made with one frame, then lengthened. A reader that sets every pixel of
    // the frames after the first gets them uncleared; only those it leaves
    // are cleared after the read.
    TProject* project =
        projects->createNewProject(reader->getWidth(), reader->getHeight(), 1, reader->isAlphaEnabled(), false);
    if (project == nullptr)
        return false;
    const int32_t frames = std::max(1, reader->numberOfFrames());
    // All three conditions are needed: the reader fills just one layer, and its promise is not
    // relied on for an alpha plane. In every other case the new frames have to be cleared at once.
    const bool readerSetsFrames = project->layerStack()->count() == 1 && !project->isAlphaEnabled()
                               && reader->setsFramesAfterFirstInFull();
    if (!project->setFrameCount(frames, readerSetsFrames ? TNewFramePixels::Unset : TNewFramePixels::Cleared)) {
        // Nothing has been read yet, so the project is removed again instead of being left in the
        // list with too few frames.
        projects->deleteProject(project);
        ShowErrorMessageOf("STRING_CONST.000D");
        return false;
    }
    project->timeLine()->setPlaybackEndFrame(frames);
    reader->setFirstFrame(0);
    reader->setFramesToProcess(0);
    reader->setProject(project);
    {
        // Also when the read throws: no frame is left with stale memory.
        const auto clearUnreachedFrames = qScopeGuard([&] {
            if (readerSetsFrames)
                for (int32_t frame = std::max(2, reader->lastFrameSetInFull() + 1); frame <= frames; ++frame)
                    project->layerStack()->clearFrame(frame, true);
        });
        const TBusyCursorScope hourglass;
        error = reader->loadAnimation(*project->getCurrentLayerPlanes());
    }
    // Done before the error is looked at, so that a partly read project which stays in the list
    // also has its transparent colour, name and backup.
    FinishNewAnimationProject(*project, *reader);
    project->setFileName(project->untitledName());
    project->backupActiveFrameData();
    project->layerStack()->setLayerColorPalettesEqual(project->layerStack()->scanIfLayerColorPalettesEqual());
    if (!error.isEmpty()) {
        // The project stays listed, not current.
        ShowErrorMessage(ReaderErrorText(error, file));
        updateProjectList();
        return false;
    }
    // Set only after a complete read: a project with missing frames must not be tied to the file,
    // where a save could replace it.
    project->animationFileName = file;
    project->animationFileType = reader->getFileTypeId();
    RecordOpenedFile(*project, file, *reader);
    openImportedProject(project);
    AddRecentFile(file);
    rebuildRecentFilesMenu();
    PostFileNamingChanged(*project);
    TellSideFilesLeftAside(reader->sideFileNotices());
    return true;
}

// Checks the state, asks for a file, lets AppendAnimationFrames do the work and then brings
// palettes and display up to date. The new frames go after the last one, whichever frame is
// active.
void TMainForm::appendAnimationCommand()
{
    TProject* project = CurrentProject;
    TFileAccessorManager* manager = FileAccessorManager();
    if (project == nullptr || manager == nullptr)
        return;
    TProjectLayer* layer = project->layerStack()->activeLayer();
    if (layer == nullptr || !layer->hasFrames())
        return;
    if (project->isPatternDrawingEnabled()) {
        ShowErrorMessageOf("STRING_CONST.general.error.disablePatternDrawingBeforeUsingThisFunction");
        return;
    }
    // Shared by the ways out after the dialog: the palettes of the layers are compared afresh, and
    // the layer display is updated along with the structure.
    const auto refresh = [project] {
        project->layerStack()->setLayerColorPalettesEqual(project->layerStack()->scanIfLayerColorPalettesEqual());
        PostUiUpdate(TUiUpdateElementsSet(StructureRefresh).include(ueLayers));
    };
    const std::optional<QString> chosen =
        AskForFileToOpen(this, "Append Animation", nullptr, manager->animationAppendFileFilter());
    if (!chosen) {
        refresh();
        return;
    }
    TProcessingUtil::cancelAnyTooling(project, false, false, false);
    // Has to be noted before frames with palettes of their own join the layer;
    // CheckSharedLayerPalette compares against it at the end.
    const bool sharedPaletteBefore = layer->isIndexedColorTablesEqual();
    QString error;
    TAnimationFileAccessor* reader = manager->getMatchingAnimationFileAccessor(*chosen, false, error);
    if (reader == nullptr) {
        ShowNoReaderMessage(error, "STRING_CONST.018D");
        refresh();
        return;
    }
    reader->reset();
    reader->setFilename(*chosen);
    error = reader->getFileInfo();
    AppPresets.defaultAnimationFileType = reader->getFileTypeId();
    if (error.isEmpty()) {
        if (reader->getColorBitDepth() > 8 && !PrepareTrueColorReduction(*reader, FDialogs, true, false))
            return;
        // An empty error does not prove that frames were added, since an undo record that could
        // not be taken returns one too. A count going from 5 to 6 steps shows that the append took
        // place.
        const int32_t stepsBefore = TOperationHistory::of(*project) != nullptr
                                        ? TOperationHistory::of(*project)->getCount()
                                        : 0;
        error = AppendAnimationFrames(*project, *layer, *reader);
        const bool appended =
            TOperationHistory::of(*project) != nullptr && TOperationHistory::of(*project)->getCount() > stepsBefore;
        // After a reader's error the frames and their step stay, but the file is not entered in
        // the recent files; the message below tells of the error.
        if (appended && error.isEmpty()) {
            project->backupActiveFrameData();
            PostUiUpdate(FrameChangeRefresh);
            AddRecentFile(*chosen);
            rebuildRecentFilesMenu();
        }
    }
    if (!error.isEmpty())
        ShowErrorMessage(ReaderErrorText(error, *chosen));
    CheckSharedLayerPalette(*project, *layer, sharedPaletteBefore);
    refresh();
}

namespace {

// The alpha side file of an image: ".alpha" directly before a four-character extension.
bool IsAlphaSideFile(const QString& path)
{
    // The extension's four characters include the dot. "hero.alpha.png" has 14 characters: the one
    // at 10 is the dot and the six from 4 on are ".alpha". Something must stand before it, so
    // ".alpha.png" with exactly 10 is no match, nor is "hero.alpha.webp" with its longer
    // extension.
    const QString name = QFileInfo(path).fileName();
    return name.size() > 10 && name.at(name.size() - 4) == u'.'
           && name.mid(name.size() - 10, 6).compare(QStringLiteral(".alpha"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Works in two passes over the chosen files. The first asks each header for size and transparency,
// because the project must be made or lengthened before any pixel is read. The second reads every
// remaining file into a frame of its own. Appended frames become one undo step at the end.
void TMainForm::loadAsSingleImages(bool append)
{
    TFileAccessorManager* manager = FileAccessorManager();
    TProjectManager* projects = ProjectManager();
    TProject* current = CurrentProject;
    if (manager == nullptr || projects == nullptr || !FDialogs.loadSingleImages || (append && current == nullptr))
        return;
    const std::optional<TSingleImagesAnswer> answer = FDialogs.loadSingleImages(append ? current : nullptr);
    if (!answer)
        return;
    TProcessingUtil::cancelAnyTooling(current, false, false, false);
    const TBusyCursorScope hourglass;

    // The files a reader takes, and the size and planes they need.
    QStringList paths;
    int32_t width = 1;
    int32_t height = 1;
    bool anyAlpha = false;
    bool anyTransparent = false;
    const QString folder = answer->folder.endsWith(u'/') ? answer->folder : answer->folder + u'/';
    for (const QString& name : answer->fileNames) {
        const QString path = folder + name;
        const QString withPath = QStringLiteral(" (") + path + u')';
        QString error;
        TImageFileAccessor* reader = manager->getMatchingImageFileAccessor(path, error);
        // A file that fails in this pass is told of and left out of the list, so it takes up no
        // frame.
        if (!error.isEmpty()) {
            // The reading error names the file itself.
            ShowErrorMessage(error);
            continue;
        }
        if (reader == nullptr) {
            ExecuteMessage(GetText(QStringLiteral("STRING_CONST.018E")) + QStringLiteral("\n\n") + withPath, mtWarning,
                           {mbOK});
            continue;
        }
        reader->setProject(nullptr);
        reader->reset();
        reader->setFilename(path);
        error = reader->getFileInfo();
        if (!error.isEmpty()) {
            ShowErrorMessage(ReaderErrorText(error, path));
            continue;
        }
        paths << path;
        // The offset moves the picture right and down, so a new canvas must have room for it: a 64
        // pixel wide image with alignX 8 needs 72. When appending, the canvas keeps its size and
        // the picture is clipped.
        width = std::max(width, reader->getWidth() + (append ? 0 : answer->alignX));
        height = std::max(height, reader->getHeight() + (append ? 0 : answer->alignY));
        anyAlpha = anyAlpha || reader->isAlphaEnabled();
        anyTransparent = anyTransparent || reader->transparentColor() != -1;
    }
    width = std::clamp(width, 1, 32000);
    // The user may have chosen them along with their pictures; without this each would become a
    // frame of its own.
    paths.removeIf(IsAlphaSideFile);
    if (paths.isEmpty())
        return;
    // With an alpha plane the transparency comes from there, so no file's transparent index is
    // taken over further down.
    if (anyAlpha)
        anyTransparent = false;

    TProject* project = current;
    int32_t first = 1;
    std::unique_ptr<TAppendedFramesRecord> record;
    if (append) {
        const int32_t oldCount = project->getFrameCount();
        const auto count = static_cast<int32_t>(paths.size());
        first = oldCount + 1;
        if (!project->setFrameCount(oldCount + count))
            return;
        // Both clearings must come before the record is taken, because it stores these pixels as
        // the state an undo returns to.
        for (int32_t frame = first; frame <= project->getFrameCount(); ++frame)
            project->layerStack()->clearFrame(frame, false);
        const TProjectLayer* target = project->layerStack()->activeLayerWithFrames();
        if (target != nullptr)
            target->framePlanes()->clearFrames(first, oldCount + count, target->transparentColor());
        record = target != nullptr
                     ? TAppendedFramesRecord::take(*project, *target, first, count, project->getSizeAsRectangle())
                     : nullptr;
        // Without an undo record nothing is read: the added frames go again and the project has
        // its old length.
        if (record == nullptr) {
            project->setFrameCount(oldCount);
            return;
        }
    } else {
        project = projects->createNewProject(width, height, static_cast<int32_t>(paths.size()), anyAlpha, true);
        if (project == nullptr)
            return;
        project->setFileName(project->untitledName());
    }
    TProjectLayer* layer = project->layerStack()->activeLayerWithFrames();
    const bool aligned = answer->alignX != 0 || answer->alignY != 0;
    // Appending 3 files to 10 frames starts at 11, a new project at 1.
    int32_t frame = first;
    for (const QString& path : std::as_const(paths)) {
        QString error;
        TImageFileAccessor* reader = manager->getMatchingImageFileAccessor(path, error);
        if (reader != nullptr && layer != nullptr) {
            reader->setProject(project);
            reader->reset();
            reader->setFilename(path);
            error = reader->getFileInfo();
            // Empty dialog slots are passed, so that the user is not asked again for every
            // picture.
            if (error.isEmpty() && reader->getColorBitDepth() > 8 && !reader->separatePaletteFileExists())
                PrepareTrueColorReduction(*reader, TMainFormDialogSlots{}, true, true);
        }
        if (error.isEmpty() && reader != nullptr && layer != nullptr) {
            TFramePlanes& planes = *layer->framePlanes();
            // Appended frames were cleared before their undo record was taken; those of a new
            // project get it here, so the border around a smaller picture is transparent.
            if (!append)
                planes.clearFrame(frame, layer->transparentColor());
            if (std::unique_ptr<TFramePlanes> scratch = ReadImageIntoScratch(*reader, *project, error)) {
                for (TFrameContainerType plane : {fctIndexedColor, fctAlpha})
                    if (const TFrame* source = scratch->getFrame(plane, 1))
                        source->copyTo(planes.getFrame(plane, frame), answer->alignX, answer->alignY);
            }
            // A layer without a transparent colour gives a negative index, which would wrap around
            // in eight bits; it becomes 0.
            const auto transparent = static_cast<uint8_t>(std::max(0, layer->transparentColor()));
            const bool withAlpha = project->isAlphaEnabled() && reader->isAlphaEnabled();
            // A shifted picture leaves a border that no file pixel covers, so the colour under
            // zero alpha is set to the transparent index for the whole frame. Unshifted, only a
            // reduced true-colour picture that was read without error needs its white.
            if (withAlpha && aligned)
                TFramePlanesCompositing(planes).setColorForZeroAlpha(frame, transparent);
            else if (withAlpha && error.isEmpty() && reader->getColorBitDepth() > 8)
                TFramePlanesCompositing(planes).insertWhiteForZeroAlpha(frame, transparent);
            // Each file with a transparent colour sets it again, so in a new project the last such
            // file decides. An existing project keeps its own.
            if (!append && anyTransparent && error.isEmpty() && reader->transparentColor() != -1)
                project->setTransparentColorIndex(reader->transparentColor());
            if (TFrameSettings* settings = project->timeLine()->getFrameSettings(frame)) {
                settings->imageFileName = path;
                settings->imageFileType = reader->getFileTypeId();
                RecordOpenedFile(*project, path, *reader);
            }
        }
        if (!error.isEmpty())
            ShowErrorMessage(ReaderErrorText(error, path));
        // Counted on after a failure too, so the files keep their places: if the second of three
        // cannot be read, the third still goes to the third frame.
        ++frame;
    }
    // Compared once after the last file, as each frame may have brought its own palette.
    project->layerStack()->setLayerColorPalettesEqual(project->layerStack()->scanIfLayerColorPalettesEqual());
    if (layer != nullptr)
        layer->setIndexedColorTablesEqual(layer->scanIfIndexedColorTablesEqual());
    // There is a record only when appending. It is committed even if some files failed, since
    // their frames were added as well.
    if (record != nullptr) {
        record->commit(*project);
        project->setUnsavedChanges(true);
    }
    project->backupActiveFrameData();
    if (append)
        switchProject(project, true);
    else
        openImportedProject(project);
}
