// The commands that write a project out through the image and animation
// formats: Save Image (as), Save Animation (as) and Save as single Images.
// The unsaved mark is cleared only when the written file holds the whole
// project, so that nothing is lost when the project is closed afterwards.

#include <QAction>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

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
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_settings.h"
#include "model/project/time_line.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "ui/common/save_file_dialog.h"
#include "ui/mainwindow/busy_cursor.h"
#include "ui/mainwindow/export_frame_range.h"
#include "ui/mainwindow/export_losses.h"
#include "ui/common/file_type_positions.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/menu_command_support.h"
#include "ui/mainwindow/save_file_rules.h"

namespace {

const TPlaneTypeSet ColorAndAlpha{fctIndexedColor, fctAlpha};

void RefreshViewCursor()
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
}

void PostFileNamingChanged(TProject& project)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peProjectFileNamingChanged}, &project));
}

bool HasFolder(const QString& fileName)
{
    return fileName.contains(u'/');
}

int32_t LayersWithPixels(const TProject& project, TFrameLayerSelection selection)
{
    return project.layerStack()->getLayerCount(selection, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
                                               {});
}

// Switches pattern drawing off while the writer runs.
class TPatternDrawingPause
{
public:
    explicit TPatternDrawingPause(TProject& project) : FProject(project), FWasOn(project.isPatternDrawingEnabled())
    {
        if (FWasOn)
            FProject.enablePatternDrawing(false);
    }
    ~TPatternDrawingPause()
    {
        if (FWasOn)
            FProject.enablePatternDrawing(true);
    }
    TPatternDrawingPause(const TPatternDrawingPause&) = delete;
    TPatternDrawingPause& operator=(const TPatternDrawingPause&) = delete;

private:
    TProject& FProject;
    bool FWasOn;
};

bool ConfirmAlphaInSeparateFile()
{
    return ExecuteMessage(GetText(QStringLiteral("STRING_CONST.general.confirmation.alphaNotSupportedByFileType")),
                          mtConfirmation, {mbYes, mbNo})
           == mrYes;
}

// The save dialog with the type at that position preselected.
template <typename TWriter>
std::optional<std::pair<QString, TWriter*>> AskForFileAndWriter(QWidget* parent, const char* title,
                                                                 const QString& folder, const QString& fileName,
                                                                 const QString& filter,
                                                                 const std::vector<TWriter*>& writers,
                                                                 int32_t position,
                                                                 const TWriterRefusal<TWriter>& refusal,
                                                                 const TWriterCheck<TWriter>& check)
{
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdSave;
    request.title = QString::fromLatin1(title);
    request.folder = folder;
    request.fileName = fileName;
    request.filter = filter;
    request.filterIndex = position;
    return AskForFileAndWriter(parent, request, writers, refusal, check);
}

QString FolderOf(const QString& fileName, const QString& fallback)
{
    return HasFolder(fileName) ? QFileInfo(fileName).absolutePath() : fallback;
}

// The export settings a project needs no question for: one layer of plain
// pixels is written as it is. Whether the settings are decided.
bool SettleExportSettings(TProject& project)
{
    TFrameExportSettings& settings = project.frameExportSettings;
    if (project.layerStack()->backGroundMode == lbmTransparencyPattern)
        settings.flattenToBackgroundColor = false;
    if (project.projectSettings()->pixelSize() == TPoint(1, 1) && !project.layerStack()->hasEffectsToBeRendered()
        && project.layerStack()->count() == 1)
        settings.defined = true;
    return settings.defined;
}

// The writer set to write the project under the stored name; the file it
// writes there.
template <typename TWriter>
QString BindToStoredName(TProject& project, TWriter& writer, const QString& storedName)
{
    // The project first: the shared writer may still point to one since closed.
    writer.setProject(&project);
    writer.reset();
    const QString target = ReplaceFileExtension(storedName, writer.getFileExtension());
    writer.setFilename(target);
    return target;
}

} // namespace

bool TMainForm::ensureFrameExportSettings(TProject& project, bool prompt, int32_t frameIndex)
{
    if (SettleExportSettings(project) && !prompt)
        return true;
    // A main window without the settings dialog (tests of the window alone)
    // keeps the stored settings.
    if (FDialogs.frameExportSettings && !FDialogs.frameExportSettings(project, frameIndex))
        return false;
    project.frameExportSettings.defined = true;
    return true;
}

bool TMainForm::saveFrameImage(TProject& project, bool prompt)
{
    TFileAccessorManager* manager = FileAccessorManager();
    TFrameSettings* frame = project.getActiveFrameSettings();
    if (manager == nullptr || frame == nullptr)
        return false;
    RefreshViewCursor();
    const TFileAccessorManager::TImageList& writers = manager->imageWriteFileAccessors();
    const bool hasImageFile = frame->hasImageFile();
    const int32_t storedPosition = hasImageFile ? FileTypePosition(writers, frame->imageFileType) : 0;
    QString file = frame->imageFileName;
    TImageFileAccessor* writer = WriterAtPosition(writers, storedPosition);
    // A save by its key writes the file it names. Where export settings left
    // by another save write the layers apart instead, each to a file of its
    // own, it shows its dialog. Settings yet to be asked are the user's word.
    if (!prompt && writer != nullptr && SettleExportSettings(project)) {
        const QString target = BindToStoredName(project, *writer, file);
        prompt = !writer->getSaveFilesByExport(project.frameExportSettings).written.contains(target);
    }
    const bool withDialog = prompt || !hasImageFile || storedPosition == 0;
    const int32_t frameIndex = project.getActiveFrameIndex();
    const TFrameExportSettings& settings = project.frameExportSettings;
    bool settingsAsked = false;
    QStringList written;
    // The questions once the file and its type are known, the overwrite
    // question last, when the settings have decided which files are written;
    // then the write, all of its files or none. No to a question, or a failed
    // write, brings the save dialog back.
    const auto check = [&](const QString& chosenFile, TImageFileAccessor& candidate) {
        const TChosenFile notWritten = withDialog ? TChosenFile::askAgain : TChosenFile::cancel;
        if (withDialog && project.isAlphaEnabled() && candidate.mustWritePlanesWithDifferentFiles(ColorAndAlpha)
            && !ConfirmAlphaInSeparateFile())
            return TChosenFile::askAgain;
        if (!settingsAsked && !ensureFrameExportSettings(project, prompt, frameIndex))
            return TChosenFile::cancel;
        settingsAsked = true;
        candidate.setProject(&project);
        candidate.reset();
        const QString target = ReplaceFileExtension(chosenFile, candidate.getFileExtension());
        candidate.setFilename(target);
        AppPresets.imageSaveFolder = QFileInfo(chosenFile).absolutePath();
        AppPresets.defaultImageFileType = candidate.getFileTypeId();
        if (const QString collision = candidate.layerFilesCollision(settings); !collision.isEmpty()) {
            ShowErrorMessage(collision);
            return notWritten;
        }
        const TSaveFiles files = candidate.getSaveFilesByExport(settings);
        if (!ConfirmSaveFiles(files, withDialog, project))
            return notWritten;
        candidate.setTransparentColor(
            project.layerStack()->getLowestLayerTransparentColorIndex(settings.layerSelection));
        const QString error = WriteAllOrNothing(
            [&] {
                const TPatternDrawingPause pause(project);
                TProcessingUtil::cancelAnyTooling(&project, false, false, false);
                const TBusyCursorScope hourglass;
                return candidate.writeImage(frameIndex, settings);
            },
            files, written, &project);
        if (error.isEmpty())
            return TChosenFile::write;
        ShowErrorMessage(error);
        return notWritten;
    };
    if (withDialog) {
        const int32_t position = PreselectedTypePosition(writers, hasImageFile ? frame->imageFileType : QString(),
                                                         AppPresets.defaultImageFileType);
        const QString proposed = QFileInfo(hasImageFile ? frame->imageFileName : project.fileName()).completeBaseName();
        // A type that cannot take the frame brings the dialog back.
        const auto refusal = [&project](TImageFileAccessor& candidate) {
            candidate.setProject(&project);
            return candidate.projectFrameRefusal(project.getActiveFrameIndex(), project.frameExportSettings);
        };
        const auto chosen =
            AskForFileAndWriter(this, "Save Image", FolderOf(frame->imageFileName, AppPresets.imageSaveFolder),
                                proposed, manager->imageWriteFileFilter(), writers, position, refusal, check);
        if (!chosen)
            return false;
        std::tie(file, writer) = *chosen;
    }
    if (writer == nullptr || (!withDialog && check(file, *writer) != TChosenFile::write))
        return false;
    file = ReplaceFileExtension(file, writer->getFileExtension());
    const bool alphaInSideFile = writer->mustWritePlanesWithDifferentFiles(ColorAndAlpha);
    // The stored name is a file this save wrote: after the layers were
    // written apart there is none, and the next save asks for a name.
    const bool mainFileWritten = written.contains(file);
    if (mainFileWritten && (settings.flattenLayers || LayersWithPixels(project, settings.layerSelection) == 1))
        AddRecentFile(file);
    rebuildRecentFilesMenu();
    frame->imageFileName = mainFileWritten ? file : QString();
    frame->imageFileType = writer->getFileTypeId();
    PostFileNamingChanged(project);
    FLastExportLosses = ExportLosses(project, 1, alphaInSideFile);
    if (!project.hasProjectFile() && FLastExportLosses.none())
        project.setUnsavedChanges(false);
    return true;
}

bool TMainForm::saveAnimationFile(TProject& project, bool prompt)
{
    TFileAccessorManager* manager = FileAccessorManager();
    if (manager == nullptr)
        return false;
    const TFileAccessorManager::TAnimationList& writers = manager->animationWriteFileAccessors();
    const int32_t storedPosition =
        project.animationFileType.isEmpty() ? 0 : FileTypePosition(writers, project.animationFileType);
    QString file = project.animationFileName;
    TAnimationFileAccessor* writer = WriterAtPosition(writers, storedPosition);
    // As for an image: a save by its key writes the file it names, or shows
    // its dialog.
    if (!prompt && writer != nullptr && !file.isEmpty() && SettleExportSettings(project)) {
        const QString target = BindToStoredName(project, *writer, file);
        prompt = !writer->getSaveFilesByExport().written.contains(target);
    }
    const bool withDialog = prompt || project.animationFileName.isEmpty() || storedPosition == 0;
    bool settingsAsked = false;
    TExportFrameRange range;
    QStringList written;
    // As for an image: the overwrite question last, naming the files the
    // export settings decide on (one per layer, say), then the write, all of
    // its files or none; No, or a failed write, brings the dialog back.
    const auto check = [&](const QString& chosenFile, TAnimationFileAccessor& candidate) {
        const TChosenFile notWritten = withDialog ? TChosenFile::askAgain : TChosenFile::cancel;
        candidate.reset();
        const QString target = ReplaceFileExtension(chosenFile, candidate.getFileExtension());
        candidate.setFilename(target);
        candidate.setProject(&project);
        AppPresets.animationSaveFolder = QFileInfo(chosenFile).absolutePath();
        AppPresets.defaultAnimationFileType = candidate.getFileTypeId();
        if (withDialog && project.isAlphaEnabled() && candidate.mustWritePlanesWithDifferentFiles(ColorAndAlpha)
            && !ConfirmAlphaInSeparateFile())
            return TChosenFile::askAgain;
        if (!settingsAsked && !ensureFrameExportSettings(project, prompt, -1))
            return TChosenFile::cancel;
        settingsAsked = true;
        if (const QString collision = candidate.layerFilesCollision(); !collision.isEmpty()) {
            ShowErrorMessage(collision);
            return notWritten;
        }
        const TSaveFiles files = candidate.getSaveFilesByExport();
        if (!ConfirmSaveFiles(files, withDialog, project))
            return notWritten;
        // A type picked in the dialog asks its own options again.
        if (withDialog) {
            project.AviCompressOptionsDefined = false;
            project.spriteSheetRows = 0;
        }
        const int32_t frameCount = project.getFrameCount();
        if (project.spriteSheetRows != 0 && frameCount % project.spriteSheetRows != 0)
            project.spriteSheetRows = 0;
        const TFrameExportSettings& settings = project.frameExportSettings;
        candidate.setTransparentColor(
            project.layerStack()->getLowestLayerTransparentColorIndex(settings.layerSelection));
        range = ExportFrameRange(settings, frameCount);
        candidate.setFirstFrame(range.firstFrame);
        candidate.setFramesToProcess(range.framesToProcess);
        const QString error = WriteAllOrNothing(
            [&] {
                const TPatternDrawingPause pause(project);
                TProcessingUtil::cancelAnyTooling(&project, false, false, false);
                const TBusyCursorScope hourglass;
                return candidate.writeAnimation();
            },
            files, written, &project);
        if (error.isEmpty())
            return TChosenFile::write;
        ShowErrorMessage(error);
        return notWritten;
    };
    if (withDialog) {
        const int32_t position =
            PreselectedTypePosition(writers, project.animationFileType, AppPresets.defaultAnimationFileType);
        const QString proposed =
            QFileInfo(HasFolder(project.animationFileName) ? project.animationFileName : project.fileName())
                .completeBaseName();
        // A type that cannot take the project brings the dialog back.
        const auto refusal = [&project](TAnimationFileAccessor& candidate) {
            candidate.reset();
            candidate.setProject(&project);
            const TExportFrameRange range = ExportFrameRange(project.frameExportSettings, project.getFrameCount());
            candidate.setFirstFrame(range.firstFrame);
            candidate.setFramesToProcess(range.framesToProcess);
            return candidate.projectRefusal();
        };
        const auto chosen = AskForFileAndWriter(this, "Save Animation",
                                                FolderOf(project.animationFileName, AppPresets.animationSaveFolder),
                                                proposed, manager->animationWriteFileFilter(), writers, position,
                                                refusal, check);
        if (!chosen)
            return false;
        std::tie(file, writer) = *chosen;
    }
    if (writer == nullptr || (!withDialog && check(file, *writer) != TChosenFile::write))
        return false;
    file = ReplaceFileExtension(file, writer->getFileExtension());
    const bool alphaInSideFile = writer->mustWritePlanesWithDifferentFiles(ColorAndAlpha);
    const TFrameExportSettings& settings = project.frameExportSettings;
    const int32_t frameCount = project.getFrameCount();
    // As for an image: the stored name is a file this save wrote.
    const bool mainFileWritten = written.contains(file);
    project.animationFileName = mainFileWritten ? file : QString();
    project.animationFileType = writer->getFileTypeId();
    PostFileNamingChanged(project);
    if (mainFileWritten && (settings.flattenLayers || LayersWithPixels(project, settings.layerSelection) == 1))
        AddRecentFile(file);
    rebuildRecentFilesMenu();
    const int32_t framesWritten = range.framesToProcess == 0 ? frameCount : range.framesToProcess;
    FLastExportLosses = ExportLosses(project, framesWritten, alphaInSideFile);
    // As for an image: a project named with a folder but without its file on
    // disk (a connected map not yet written) has no other file to keep it.
    if (!project.hasProjectFile() && FLastExportLosses.none())
        project.setUnsavedChanges(false);
    return true;
}

namespace {

// The series' file of each frame, numbered as the settings say.
QStringList ImageSeriesFiles(const TFrameExportSettings& settings, int32_t frameCount, const QString& extension)
{
    QStringList files;
    TImageSeriesNumbering number(settings.imageSeriesFileNameStartIndex);
    const TImageSeriesFrames frames = ImageSeriesFrames(settings, frameCount);
    for (int32_t frame = frames.first; frame <= frames.last; ++frame, number.advance())
        files << CombinePath(settings.imageSeriesExportFolder,
                             settings.imageSeriesFileNamePrefix + number.current() + u'.' + extension);
    return files;
}

} // namespace

void TMainForm::saveAsSingleImagesCommand()
{
    TProject* project = CurrentProject;
    TFileAccessorManager* manager = FileAccessorManager();
    if (project == nullptr || manager == nullptr || !FDialogs.saveAsSingleImages)
        return;
    RefreshViewCursor();
    const TFrameExportSettings& settings = project->frameExportSettings;
    // One question names every file of the series that exists; the series is
    // then written whole or not at all. No, or a failed write, brings the
    // dialog back with the user's words, which the settings keep.
    for (;;) {
        const TFrameExportSettings before = project->frameExportSettings;
        const std::optional<QString> typeId = FDialogs.saveAsSingleImages(*project);
        TImageFileAccessor* writer =
            typeId ? WriterAtPosition(manager->imageWriteFileAccessors(),
                                      FileTypePosition(manager->imageWriteFileAccessors(), *typeId))
                   : nullptr;
        if (writer == nullptr)
            break;
        if (!settings.equals(before))
            project->setUnsavedChanges(true);
        const QStringList files = ImageSeriesFiles(settings, project->getFrameCount(), writer->getFileExtension());
        const auto bind = [&](const QString& file) {
            writer->setProject(project);
            writer->reset();
            writer->setFilename(file);
        };
        TSaveFiles seriesFiles;
        QString collision;
        for (const QString& file : files) {
            bind(file);
            seriesFiles.add(writer->getSaveFilesByExport(settings));
            if (collision.isEmpty())
                collision = writer->layerFilesCollision(settings);
        }
        if (!collision.isEmpty()) {
            ShowErrorMessage(collision);
            continue;
        }
        if (!ConfirmOverwrite(FilesToWrite(seriesFiles)))
            continue;
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        const TImageSeriesFrames frames = ImageSeriesFrames(settings, project->getFrameCount());
        QStringList written;
        const QString error = WriteAllOrNothing(
            [&] {
                const TBusyCursorScope hourglass;
                for (int32_t frame = frames.first; frame <= frames.last; ++frame) {
                    bind(files[frame - frames.first]);
                    writer->setTransparentColor(
                        project->layerStack()->getLowestLayerTransparentColorIndex(settings.layerSelection));
                    if (const QString result = writer->writeImage(frame, settings); !result.isEmpty())
                        return result;
                }
                return QString();
            },
            seriesFiles, written, project);
        if (!error.isEmpty()) {
            ShowErrorMessage(error);
            continue;
        }
        // Each frame's stored name is its picture, when the series wrote one.
        for (int32_t frame = frames.first; frame <= frames.last; ++frame) {
            const QString& file = files[frame - frames.first];
            TFrameSettings* frameSettings = project->timeLine()->getFrameSettings(frame);
            if (frameSettings == nullptr)
                continue;
            frameSettings->imageFileName = written.contains(file) ? file : QString();
            frameSettings->imageFileType = writer->getFileTypeId();
        }
        break;
    }
    PostFileNamingChanged(*project);
}
