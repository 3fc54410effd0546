// The Colors menu: the project palette (default palette, the brush's, from
// an image or palette file, saved to a palette file), remapping the brush
// onto the palette or a gradient, and the colour-constraint error marking.
// The items that open dialogs of other windows wait for them.

#include <QAction>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <vector>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "fileformats/palette_file_accessor.h"
#include "model/color/color_processing.h"
#include "model/color/default_palette.h"
#include "model/imaging/bitmap_statistics.h"
#include "model/image/frame_planes.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/color_constraints.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_settings.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/selection/operation_util.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "ui/common/save_file_dialog.h"
#include "ui/mainwindow/combined_step_guard.h"
#include "ui/common/file_type_positions.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_command_support.h"

namespace {

// Wires the Colors menu items to handlers that look up the current project and brush at the moment
// an item fires. The usual path is to return quietly when a needed object or dialog slot is
// missing, end running tooling, ask the dialog, change the project or brush, and then post the set
// of window elements to redraw. The commands that take over a whole palette, from the default, the
// brush or a file, all end in ReplacePalette, which owns the undo record and the unsaved flag.
// File readers fill a local table first, so a failed read never reaches the project's palette.
const TUiUpdateElementsSet PaletteRefresh{ueActiveFramePixelDisplay, ueForegroundColorSelector,
                                          ueBackgroundColorSelector, ueColorPalettes, ueTileLibrary};

// Does nothing while there is no drawing framework, so callers need no check of their own.
void RefreshViewCursor()
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
}

// The layer whose frames carry the palette; null for a group.
TProjectLayer* PaletteLayer(const TProject& project)
{
    return project.layerStack()->activeLayerWithFrames();
}

// Returns a pointer to the frame's own table, not a copy, and null when the project yields no
// indexed-colour plane. Callers take that null as the sign to leave the command.
const TRGBTable8* ActivePalette(const TProject& project)
{
    const TFrame* frame = project.getSelectedFramePlane(fctIndexedColor);
    return frame != nullptr ? frame->getRgbTablePtr() : nullptr;
}

// The palette of the active frame becomes `palette`, as one undo step.
void ReplacePalette(TProject& project, const TProjectLayer& layer, const TRGBTable8& palette)
{
    // Read once, so that the undo record and the palette change below address the same frame.
    const int32_t frame = project.getActiveFrameIndex();
    // Must run before setColorPalette: the undo step needs the palette that is about to be
    // replaced.
    TOperationUtil::savePaletteOperation(project, layer.id(), frame, false);
    project.setColorPalette(layer.id(), frame, palette, fpsBackupCurrent);
    // Set here, so the callers of ReplacePalette do not mark the project themselves.
    project.setUnsavedChanges(true);
}

// Tooling ends first; the combined step it opens closes on every path.
void ReplacePaletteCommand(TProject& project, const TRGBTable8& palette)
{
    // Looked up before the tooling is cancelled: without a layer that has frames the command ends
    // and a running tool is left undisturbed.
    TProjectLayer* layer = PaletteLayer(project);
    if (layer == nullptr)
        return;
    // The second argument goes together with the guard below. In this file the calls that pass
    // true there are followed by a TCombinedStepGuard, and those that pass false have none; change
    // both or neither.
    TProcessingUtil::cancelAnyTooling(&project, true, false, false);
    {
        // The inner block ends the guard's lifetime, and with it the combined step, before the
        // refresh is posted.
        const TCombinedStepGuard closeStep(project);
        ReplacePalette(project, *layer, palette);
    }
    PostUiUpdate(TUiUpdateElementsSet{ueColorPalettes});
}

// Tells listeners about the changed brush first and redraws the view cursor after that. Without an
// event queue only the cursor is refreshed.
void NotifyBrushRemapped(TBitmapBrush& brush)
{
    if (TAppEventQueue* queue = AppEventQueue()) {
        // The event is a local passed by address, so nothing may hold on to it once process
        // returns.
        TBrushModificationEvent event(&brush, true);
        queue->process(&event, false);
    }
    RefreshViewCursor();
}

// A palette file's colours; false with the reader's error shown.
bool ReadPaletteFile(TFileAccessorManager& manager, const QString& fileName, TRGBTable8& palette)
{
    QString error;
    // When no reader matches, the lookup leaves its reason in `error`, which the message below
    // then shows.
    TPaletteFileAccessor* reader = manager.getMatchingPaletteFileAccessor(fileName, error);
    if (reader == nullptr) {
        ShowNoReaderMessage(error, "STRING_CONST.noPaletteData");
        return false;
    }
    // Callers use `palette` only after a true result; after a failure its content must not be
    // relied on.
    if (!reader->loadFromFile(fileName, palette)) {
        ShowErrorMessage(ReaderErrorText(reader->lastError(), fileName));
        return false;
    }
    return true;
}

// The palette of an image that carries one; nothing (and no message) when
// no image format that keeps a palette reads the file.
std::optional<bool> ReadImagePalette(TFileAccessorManager& manager, TProject& project, const QString& fileName,
                                     TRGBTable8& palette)
{
    QString error;
    TImageFileAccessor* reader = manager.getMatchingImageFileAccessor(fileName, error);
    // An empty optional differs from false: false means that a message was already shown and the
    // attempt is over, while empty lets the caller try ReadPaletteFile. An image reader that
    // cannot load palettes counts as empty too, which is why the lookup's error text is dropped
    // here.
    if (reader == nullptr || !reader->canLoadPalette())
        return std::nullopt;
    // Project, reset and file name have to be in place before getFileInfo, which does the reading
    // and returns an empty text on success.
    reader->setProject(&project);
    reader->reset();
    reader->setFilename(fileName);
    error = reader->getFileInfo();
    if (!error.isEmpty()) {
        ShowErrorMessage(ReaderErrorText(error, fileName));
        return false;
    }
    // A file can be read without an error and still bring no palette, so both the flag and the
    // pointer are tested before the pointer is followed.
    if (!reader->isPaletteFilled() || reader->getColorPalette() == nullptr) {
        ShowErrorMessageOf("STRING_CONST.noPaletteData");
        return false;
    }
    // Copied into the caller's table, so the result does not depend on what the reader holds
    // later.
    palette = *reader->getColorPalette();
    return true;
}

// After frames were remapped onto the palette or a gradient.
void AfterFramesRemapped()
{
    PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileLibrary});
    RefreshViewCursor();
}

// Null covers two cases, no gradient collection and no selected gradient, and callers treat them
// alike.
const TGradient* SelectedGradient(const TProject& project)
{
    const TGradientCollection* gradients = project.getGradients();
    return gradients != nullptr ? gradients->selectedGradient() : nullptr;
}

// The brush's colours as the project can hold them, and how often each is used.
TRGBTable8 BrushColorsForProject(const TProject& project, const TFrame& brushFrame)
{
    // The channel conversion below works on this copy, so the brush keeps its own colours even if
    // the import is cancelled.
    TRGBTable8 colors = *brushFrame.getRgbTablePtr();
    const TProjectSettings* settings = project.projectSettings();
    // With default channels, or without settings, the brush's colours pass through unchanged.
    if (settings != nullptr && !settings->channels().isDefault())
        TColorProcessing::rebitTableChannels(colors, settings->channels());
    return colors;
}

// Counts over the brush's indexed-colour plane. The statistics object is given the transparent
// colour when it is built, before update runs.
TBitmapStatistics BrushColorUse(const TBitmapBrush& brush)
{
    TBitmapStatistics usage(brush.transparentColor());
    usage.update(brush.framePlanes().getPlane(fctIndexedColor));
    return usage;
}

} // namespace

// The handlers test the dialog slots when an item fires, not while connecting, so this can run
// before setDialogSlots has filled FDialogs.
void TMainForm::connectColorsCommands()
{
    // With `this` as the context object Qt drops the connection when the form is destroyed, so a
    // handler that captured the form cannot run after it. Qt also lets a handler take fewer
    // arguments than the signal, which is why the lambdas leave out the checked state of
    // `triggered`.
    const auto command = [this](const char* name, auto handler) {
        QObject::connect(enableCommand(name), &QAction::triggered, this, handler);
    };
    command("miResetColorPaletteToDefault", [] {
        if (TProject* project = CurrentProject)
            ReplacePaletteCommand(*project, DefaultPalette);
    });
    command("miGetColorPalettefromBrush", [] {
        TProject* project = CurrentProject;
        const TBitmapBrush* brush = CurrentBitmapBrush;
        // Stays null without a brush, so the test below covers a missing brush and a missing plane
        // at once.
        const TFrame* brushFrame = brush != nullptr ? brush->getCurrentFrame(fctIndexedColor) : nullptr;
        if (project != nullptr && brushFrame != nullptr) {
            // A copy: the brush's table must not change under the undo step.
            const TRGBTable8 palette = *brushFrame->getRgbTablePtr();
            ReplacePaletteCommand(*project, palette);
        }
    });
    command("miRemapColorsOfBrush", [] {
        TProject* project = CurrentProject;
        TBitmapBrush* brush = CurrentBitmapBrush;
        const TRGBTable8* palette = project != nullptr ? ActivePalette(*project) : nullptr;
        if (brush == nullptr || palette == nullptr)
            return;
        // The brush gets a temporary copy of the table, so the remapping does not work on the
        // frame's own palette.
        brush->remapColors(TRGBTable8(*palette));
        NotifyBrushRemapped(*brush);
    });
    command("miRemapColorsOfBrushToGradient", [] {
        TProject* project = CurrentProject;
        TBitmapBrush* brush = CurrentBitmapBrush;
        const TRGBTable8* palette = project != nullptr ? ActivePalette(*project) : nullptr;
        const TGradientCollection* gradients = project != nullptr ? project->gradients(fctIndexedColor) : nullptr;
        const TGradient* gradient = gradients != nullptr ? gradients->selectedGradient() : nullptr;
        // A gradient remap needs the palette as well as the gradient, since both are passed to
        // remapColors; if one is missing the brush stays as it is.
        if (brush == nullptr || palette == nullptr || gradient == nullptr)
            return;
        brush->remapColors(*gradient, TRGBTable8(*palette));
        NotifyBrushRemapped(*brush);
    });
    command("miToggleColorConstraintsIndication", [] {
        TProject* project = CurrentProject;
        if (project == nullptr || PaletteLayer(*project) == nullptr)
            return;
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        // Switching off is tested first, so it works even when the constraint settings have been
        // emptied in the meantime.
        if (project->isColorConstraintsErrorDetectionEnabled()) {
            project->updateColorConstraintsErrorDetection(false, false);
        } else if (project->colorConstraintSettings() == nullptr || project->colorConstraintSettings()->isEmpty()) {
            // Detection stays off in this branch, so it returns before the redraw: nothing on
            // screen has changed.
            ShowErrorMessageOf("STRING_CONST.colorConstraints.warning.noSettings");
            return;
        } else {
            project->updateColorConstraintsErrorDetection(true, true);
        }
        PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay});
    });
    command("miCountColorsUsed", [this] { countColorsCommand(); });
    command("miReplaceSwapColors", [this] {
        TProject* project = CurrentProject;
        if (project == nullptr || !FDialogs.replaceSwapColors)
            return;
        TProcessingUtil::cancelAnyTooling(project, true, false, false);
        // Created before the dialog opens, so the combined step is closed on the cancelled path as
        // well.
        const TCombinedStepGuard closeStep(*project);
        if (!FDialogs.replaceSwapColors(*project))
            return;
        // Reached only after the dialog reported a change; listeners hear of the modified frame
        // before the redraw is posted.
        if (TAppEventQueue* queue = AppEventQueue())
            queue->process(TFrameModificationEvent::createForActiveFrame(project));
        PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileLibrary});
    });
    command("miChangeColorChannelBits", [this] {
        TProject* project = CurrentProject;
        if (project == nullptr || !FDialogs.changeColorChannelBits)
            return;
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        FDialogs.changeColorChannelBits(*project);
        // Whatever the answer, the window takes the project again.
        switchProject(project, true);
    });
    command("miGenerateColorPalette", [this] {
        TProject* project = CurrentProject;
        if (project == nullptr || PaletteLayer(*project) == nullptr || !FDialogs.generateColorPalette)
            return;
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        // A refused dialog leaves nothing to redraw, so the refresh depends on its answer.
        if (FDialogs.generateColorPalette(*project))
            PostUiUpdate(PaletteRefresh);
    });
    command("miColorConstraintSettings", [this] {
        TProject* project = CurrentProject;
        const TRGBTable8* palette = project != nullptr ? ActivePalette(*project) : nullptr;
        if (palette == nullptr || project->colorConstraintSettings() == nullptr || !FDialogs.colorConstraintSettings)
            return;
        // The dialog edits this copy; cancelling it leaves the project's settings untouched.
        TColorConstraintSettings settings;
        settings.assign(*project->colorConstraintSettings());
        if (!FDialogs.colorConstraintSettings(settings, *palette))
            return;
        // Assigned into the project's existing settings object instead of replacing it, so
        // pointers to that object stay good.
        project->colorConstraintSettings()->assign(settings);
        project->setUnsavedChanges(true);
        // Comes after the assignment, so that the engine forwards the accepted settings and not
        // the former ones. A project without an engine skips it.
        if (TTileMapEngine* engine = TTileMapEngine::of(*project))
            engine->forwardColorConstraints();
    });
    command("miLoadColorPaletteFromPaletteFile", [this] { loadPaletteFromLibraryCommand(); });
    command("miImportColorsfromBrush", [this] {
        TProject* project = CurrentProject;
        TBitmapBrush* brush = CurrentBitmapBrush;
        const TFrame* brushFrame = brush != nullptr ? brush->getCurrentFrame(fctIndexedColor) : nullptr;
        if (project == nullptr || brushFrame == nullptr || PaletteLayer(*project) == nullptr || !FDialogs.importColors)
            return;
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        // The dialog receives colours already converted to the project's channel bits, together
        // with their use counts, rather than the brush's raw table.
        const TRGBTable8 colors = BrushColorsForProject(*project, *brushFrame);
        const std::optional<TColorImportAnswer> answer = FDialogs.importColors(*project, colors, BrushColorUse(*brush));
        if (!answer)
            return;
        // The index map and the final table come from the same answer and belong together. The
        // brush's pixels are remapped only if the user asked for it.
        if (answer->remapSource)
            brush->remapColors(answer->importToProjectColorMap, answer->finalRgbTable);
        project->backupActiveFrameData();
        NotifyBrushRemapped(*brush);
        PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueColorPalettes});
    });
    // Resampling and reducing would break the tiles of a tile-map project.
    const auto remapFrames = [this](bool resample, bool toGradient) {
        TProject* project = CurrentProject;
        // Tile mapping blocks the command only when resampling: remapFrames(true, false) stops in
        // such a project, while remapFrames(false, false) and remapFrames(false, true) go on.
        if (project == nullptr || !FDialogs.remapColors || (resample && project->isTileMappingEnabled()))
            return;
        // A null gradient tells the dialog to remap onto the palette. A missing gradient therefore
        // has to end the command below, or a gradient remap would turn into a palette remap.
        const TGradient* gradient = toGradient ? SelectedGradient(*project) : nullptr;
        if (toGradient && gradient == nullptr)
            return;
        FDialogs.remapColors(*project, resample, gradient);
        AfterFramesRemapped();
    };
    // The flags are resample and toGradient, in that order. The handler is captured by value
    // because the local `remapFrames` is gone by the time the menu item fires.
    command("miRemapFrameRangeColors", [remapFrames] { remapFrames(false, false); });
    command("miRemapFramesToGradient", [remapFrames] { remapFrames(false, true); });
    command("miResampleFrameColors", [remapFrames] { remapFrames(true, false); });
    command("miReduceColors", [this] {
        TProject* project = CurrentProject;
        if (project == nullptr || !FDialogs.reduceColors || project->isTileMappingEnabled())
            return;
        FDialogs.reduceColors(*project, TReduceColorsRequest{});
        PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueQuickSigns, ueColorPalettes});
        RefreshViewCursor();
    });
    // One handler serves four items: blacken or compact, each combined with duplicate or unused
    // colours.
    const auto removeColors = [this](TColorRemovalMethod method, TColorRemovalDetection detection) {
        TProject* project = CurrentProject;
        if (project == nullptr || !FDialogs.removeColors)
            return;
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        FDialogs.removeColors(*project, method, detection);
        project->setUnsavedChanges(true);
        PostUiUpdate(PaletteRefresh);
    };
    command("miRemoveDuplicateColorsByBlacken", [removeColors] { removeColors(crmBlacken, crdDuplicates); });
    command("miRemoveDuplicateColorsByCompacting", [removeColors] { removeColors(crmCompact, crdDuplicates); });
    command("miRemoveUnusedColorsByBlacken", [removeColors] { removeColors(crmBlacken, crdUnused); });
    command("miRemoveUnusedColorsByCompact", [removeColors] { removeColors(crmCompact, crdUnused); });
    command("miLoadColorPaletteFromImageFile", [this] { loadPaletteFromImageCommand(); });
    command("miSaveColorPalette", [this] { savePaletteCommand(); });
}

void TMainForm::countColorsCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.frameRange)
        return;
    TFrameRangeRequest request;
    request.registryClassifier = QStringLiteral("countColors");
    request.allowLayerSelectionChange = true;
    // With no layer or one layer selected the dialog starts on the current layer; from two on it
    // starts on the selected ones. So a count of 1 gives flsCurrent and a count of 3 gives
    // flsSelected.
    request.layerSelection = project->layerStack()->selection().getNumSelected() < 2 ? flsCurrent : flsSelected;
    const std::optional<TFrameRangeAnswer> range = FDialogs.frameRange(*project, request);
    if (!range)
        return;
    // Uses the layer choice from the answer, not from the request, because the request allows the
    // user to change it.
    const int32_t count = project->countColors(range->layerSelection, range->firstFrame, range->lastFrame);
    ExecuteMessage(GetText(QStringLiteral("STRING_CONST.01B3")) + QString::number(count), mtInformation, {mbOK});
}

void TMainForm::loadPaletteFromLibraryCommand()
{
    TProject* project = CurrentProject;
    TFileAccessorManager* manager = FileAccessorManager();
    TProjectLayer* layer = project != nullptr ? PaletteLayer(*project) : nullptr;
    if (layer == nullptr || manager == nullptr || !FDialogs.paletteLibrary)
        return;
    if (const std::optional<QString> chosen = FDialogs.paletteLibrary(*project)) {
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        // Starts zeroed and reaches the project only if the read succeeds.
        TRGBTable8 palette{};
        if (ReadPaletteFile(*manager, *chosen, palette))
            ReplacePalette(*project, *layer, palette);
    }
    // Posted on each path that got as far as the dialog, including a cancelled choice and a failed
    // read.
    PostUiUpdate(PaletteRefresh);
}

void TMainForm::loadPaletteFromImageCommand()
{
    TProject* project = CurrentProject;
    TFileAccessorManager* manager = FileAccessorManager();
    TProjectLayer* layer = project != nullptr ? PaletteLayer(*project) : nullptr;
    if (layer == nullptr || manager == nullptr)
        return;
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdOpen;
    request.title = QStringLiteral("Load Color Palette");
    request.folder = AppPresets.userPaletteFolder;
    // The `|` joins the two filter lists into one, image formats first, so a single dialog offers
    // both kinds of file.
    request.filter = manager->imageReadFileFilter() + u'|' + manager->paletteFileFilter();
    const std::optional<QString> chosen = ExecuteFileDialog(this, request);
    if (chosen) {
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        // Stored before the file is read, so the folder is remembered even if the file turns out
        // to be unreadable.
        AppPresets.userPaletteFolder = QFileInfo(*chosen).absolutePath();
        TRGBTable8 palette{};
        // Formats that keep no palette fall back to the palette files.
        std::optional<bool> read = ReadImagePalette(*manager, *project, *chosen, palette);
        // Only an empty result leads to the second attempt; after false the user has already seen
        // a message. From here on `read` holds a value, so it can be dereferenced.
        if (!read)
            read = ReadPaletteFile(*manager, *chosen, palette);
        if (*read)
            ReplacePalette(*project, *layer, palette);
    }
    PostUiUpdate(PaletteRefresh);
}

// Only reads the project, so unlike the loading commands it neither cancels tooling nor sets the
// unsaved flag.
void TMainForm::savePaletteCommand()
{
    TProject* project = CurrentProject;
    TFileAccessorManager* manager = FileAccessorManager();
    const TRGBTable8* palette = project != nullptr ? ActivePalette(*project) : nullptr;
    if (palette == nullptr || manager == nullptr)
        return;
    // The same list serves the preselected position and the dialog's choice of writer, so both
    // count positions in the same order.
    const std::vector<TPaletteFileAccessor*>& writers = manager->paletteFileAccessors();
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdSave;
    request.title = QStringLiteral("Save Color Palette");
    request.folder = AppPresets.userPaletteFolder;
    request.filter = manager->paletteFileFilter();
    request.filterIndex = PreselectedTypePosition(writers, AppPresets.defaultPaletteFileType, QString());
    // No to the overwrite question brings the dialog back.
    const auto check = [](const QString& fileName, TPaletteFileAccessor&) {
        return ConfirmOverwrite(fileName) ? TChosenFile::write : TChosenFile::askAgain;
    };
    const auto chosen = AskForFileAndWriter(this, request, writers, {}, check);
    if (!chosen)
        return;
    const auto& [fileName, writer] = *chosen;
    // Remembered as soon as a file is chosen, before it is known whether a writer was found.
    AppPresets.userPaletteFolder = QFileInfo(fileName).absolutePath();
    if (writer == nullptr)
        return;
    // Stored before saving, so the chosen type is preselected next time even if this save fails.
    AppPresets.defaultPaletteFileType = writer->getFileTypeId();
    if (!writer->saveToFile(fileName, *palette))
        ShowErrorMessage(writer->lastError());
}
