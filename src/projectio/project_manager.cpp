/*
 * Owns the open projects: it adds, finds, moves and frees them, makes new ones, recognises project
 * files and writes emergency backups. The list holds owning pointers, so a raw pointer it hands
 * out survives reordering and ends when its project is deleted. A new project joins the list first
 * and is set up there; if the set-up fails, it is taken out again. configure applies a preset in
 * steps that build on each other, from size and alpha through colours to cleared frames and the
 * tile map or font content. One global instance is shared with the tile map broker.
 */
#include "projectio/project_manager.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <new>

#include "base/memory.h"
#include "core/app_event_queue.h"
#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/color/color_table.h"
#include "model/color/default_palette.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "projectio/files_left_by_projects.h"
#include "projectio/project_preset.h"

const QString TProjectManager::KindSettings = QStringLiteral("tsr");
const QString TProjectManager::KindContainer = QStringLiteral("tsrzip");
const QString TProjectManager::KindThumbnailPrefixed = QStringLiteral("tsr.zip.thumbnail.prefix");

namespace {

// Null before CreateProjectManager and after FreeProjectManager.
std::unique_ptr<TProjectManager> GlobalProjectManager;

// Shows a box and waits for its answer. Without an event queue nothing is shown and the answer is
// mrNone, which a yes/no question must treat as not confirmed.
int32_t ShowMessage(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    TAppEventQueue* queue = AppEventQueue();
    if (queue == nullptr)
        return mrNone;
    TMessagePopupEvent event(text, type, buttons);
    // The event lives on the stack and its result is read on the next line, so it has to be
    // handled within this call and not queued.
    queue->process(&event, false);
    return event.msgDlgResult();
}

// The box grid of that cell size, or none.
TGridEntry* FindBoxGrid(TGridSettings& settings, int32_t width, int32_t height)
{
    // Grids that are switched off match as well; the callers switch the found one on through
    // MakeBoxGrid.
    for (const auto& grid : settings.grids)
        if (grid->mode == grBox && grid->boxWidth == width && grid->boxHeight == height)
            return grid.get();
    return nullptr;
}

// initTileMapProject tests for this same colour and both rules to recognise a tile grid, so a
// change here has to be made there too.
void MakeBoxGrid(TGridEntry& grid, int32_t width, int32_t height)
{
    grid.boxWidth = width;
    grid.boxHeight = height;
    grid.mode = grBox;
    grid.color = 0x808080;
    grid.horizontalRule = true;
    grid.verticalRule = true;
    grid.enabled = true;
}

} // namespace

TProjectManager::TProjectManager()
    : FProgressId(CreateProgressId())
{
}

TProjectManager::~TProjectManager()
{
    // Frees the projects in the order clear keeps, while the manager's members still exist.
    clear();
}

// --- The list ----------------------------------------------------------------------------

int32_t TProjectManager::indexOf(const TProject* project) const
{
    // Compared by address; -1 when the project is not in the list.
    for (size_t i = 0; i < FProjects.size(); ++i)
        if (FProjects[i].get() == project)
            return static_cast<int32_t>(i);
    return -1;
}

TProject* TProjectManager::findById(int32_t id) const
{
    for (const auto& project : FProjects)
        if (project->integerId() == id)
            return project.get();
    return nullptr;
}

TProject* TProjectManager::findByUid(const QString& uid) const
{
    // Projects that have no uid would otherwise all match an empty one.
    if (uid.isEmpty())
        return nullptr;
    for (const auto& project : FProjects)
        if (project->uid() == uid)
            return project.get();
    return nullptr;
}

// Plain text comparison: two spellings of the same path count as different files. The first match
// wins.
TProject* TProjectManager::findByFilename(const QString& fileName) const
{
    for (const auto& project : FProjects)
        if (project->fileName() == fileName)
            return project.get();
    return nullptr;
}

// The first project in list order that is not the given one, or -1 when there is none.
int32_t TProjectManager::findIdOfAnyOther(const TProject* project) const
{
    for (const auto& other : FProjects)
        if (other.get() != project)
            return other->integerId();
    return -1;
}

void TProjectManager::deleteProject(TProject* project)
{
    // The project is off the list but still alive while its left files are forgotten; it is freed
    // at the end of this function. One that is not in the list is left alone.
    std::unique_ptr<TProject> extracted = extractProject(project);
    if (extracted != nullptr)
        FilesLeftByProjects().forget(*extracted);
}

// Passes ownership to the caller; null when the project is not in the list.
std::unique_ptr<TProject> TProjectManager::extractProject(TProject* project)
{
    const int32_t index = indexOf(project);
    if (index < 0)
        return nullptr;
    // Moved out before the erase, which would otherwise free the project along with its slot.
    std::unique_ptr<TProject> extracted = std::move(FProjects[static_cast<size_t>(index)]);
    FProjects.erase(FProjects.begin() + index);
    return extracted;
}

void TProjectManager::clear()
{
    // One at a time, last first: a project being freed may still ask the list.
    while (!FProjects.empty()) {
        // Taken off the list before it is destroyed, so a lookup made meanwhile finds only the
        // projects that remain.
        std::unique_ptr<TProject> last = std::move(FProjects.back());
        FProjects.pop_back();
        last.reset();
    }
}

// `destination` is the index the project has afterwards. With A B C D, moving 0 to 2 gives B C A
// D, and moving 3 to 1 gives A D B C. An index out of range changes nothing.
void TProjectManager::moveBefore(int32_t indexToMove, int32_t destination)
{
    const int32_t count = getCount();
    if (indexToMove < 0 || indexToMove >= count || destination < 0 || destination >= count)
        return;
    std::unique_ptr<TProject> moved = std::move(FProjects[static_cast<size_t>(indexToMove)]);
    FProjects.erase(FProjects.begin() + indexToMove);
    FProjects.insert(FProjects.begin() + destination, std::move(moved));
}

// The returned address stays good when the vector grows, because growth moves the owning pointers
// and not the projects.
TProject* TProjectManager::addProject(std::unique_ptr<TProject> project)
{
    FProjects.push_back(std::move(project));
    return FProjects.back().get();
}

// --- New projects -----------------------------------------------------------------------

TProject* TProjectManager::createNewProject()
{
    auto project = std::make_unique<TProject>(false);
    project->setColorPalette(QString(), 1, DefaultPalette, fpsOverrideBackup);
    return addProject(std::move(project));
}

// The project is already in the list while `setUp` runs. When `setUp` returns false or memory runs
// out, it is removed and freed, so the caller gets either a finished project or null.
TProject* TProjectManager::createNewProject(const std::function<bool(TProject&)>& setUp)
{
    // Declared outside the try block so that the clean-up can reach it. It is still null when
    // memory ran out before the project was in the list.
    TProject* project = nullptr;
    try {
        project = createNewProject();
        if (setUp(*project))
            return project;
    } catch (const std::bad_alloc&) {
        // Out of memory while the project itself was being built: handled
        // like a set-up that found too little memory.
    }
    if (project != nullptr)
        deleteProject(project);
    return nullptr;
}

// Counts one byte per pixel, one plane more than there are frames, and twice that with alpha. 320
// x 200 with 10 frames needs 11 x 64000 = 704000 bytes, or 1408000 with alpha. The need must stay
// below the available memory; sizes or frame counts of 0 or less are refused.
bool TProjectManager::hasEnoughMemory(int32_t width, int32_t height, int32_t numFrames, bool alpha,
                                      uint64_t availableMemory)
{
    if (width <= 0 || height <= 0 || numFrames <= 0)
        return false;
    int64_t planes = int64_t{numFrames} + 1;
    if (alpha)
        planes *= 2;
    const int64_t needed = int64_t{width} * height * planes;
    return static_cast<uint64_t>(needed) < availableMemory;
}

TProject* TProjectManager::createNewProject(int32_t width, int32_t height, int32_t numFrames, bool alpha, bool ask,
                                           bool cleared)
{
    // Any answer but yes cancels, including the mrNone that comes back when no box could be shown.
    if (ask) {
        const QString question = GetText(QStringLiteral("STRING_CONST.01BC")) + QString::number(width) + u'x'
                               + QString::number(height) + GetText(QStringLiteral("STRING_CONST.01BD"))
                               + QString::number(numFrames) + GetText(QStringLiteral("STRING_CONST.01BE"));
        if (ShowMessage(question, mtConfirmation, {mbYes, mbNo}) != mrYes) {
            ShowMessage(GetText(QStringLiteral("STRING_CONST.01D1")), mtInformation, {mbOK});
            return nullptr;
        }
    }
    TProject* project = createNewProject([&](TProject& made) {
        if (!made.enableAlpha(alpha, made.projectSettings()->channels().alphaBits))
            return false;
        // Asked before setSize, so a picture that is too large is refused before its frames are
        // allocated.
        if (!hasEnoughMemory(width, height, numFrames, alpha, GetAvailableMemory())
            || !made.setSize(width, height, numFrames))
            return false;
        // Frames count from 1, and the delays are indexed by the same number.
        for (int32_t n = 1; n <= made.getFrameCount(); ++n) {
            if (cleared)
                made.clearFrame(n, 0, 255);
            made.delays[static_cast<size_t>(n)] = 40;
        }
        return true;
    });
    // Each way the set-up can fail ends in this one message.
    if (project == nullptr) {
        ShowMessage(GetText(QStringLiteral("STRING_CONST.000D")), mtError, {mbOK});
        return nullptr;
    }
    project->ZoomLevel = static_cast<float>(Preferences.DefaultZoom);
    project->ZoomValueZSP = static_cast<float>(Preferences.DefaultZoom);
    project->ZoomLevelAnimWindow = 1.0f;
    project->timeLine()->setPlaybackStartFrame(1);
    project->timeLine()->setPlaybackEndFrame(project->getFrameCount());
    // Done last, so that the set-up does not count as the user's work; writeEmergencyBackups
    // passes over projects without unsaved changes.
    project->setUnsavedChanges(false);
    return project;
}

// Returns false only from the three checks near the top, and the project may be half set up by
// then, so the caller has to discard it. The preset is changed as well: palette entry 0 and the
// background index can be rewritten for alpha projects.
bool TProjectManager::configure(TProject& project, TProjectPreset& preset, const TProjectSettings& settings)
{
    int32_t width = preset.canvasWidth;
    int32_t height = preset.canvasHeight;
    // A tile map preset gives its canvas in tiles: 20 x 15 tiles of 16 x 16 pixels make 320 x 240.
    // The product is formed in 64 bits and capped, so it cannot wrap when it goes back to 32.
    if (preset.projectType == ptTileMap) {
        width = static_cast<int32_t>(std::min<int64_t>(int64_t{width} * preset.tileWidth, INT32_MAX));
        height = static_cast<int32_t>(std::min<int64_t>(int64_t{height} * preset.tileHeight, INT32_MAX));
    }
    const bool alpha = preset.transparencyPresetMode == tpmAlpha;
    // This also refuses a preset whose canvas size or frame count was left at 0, the "not set"
    // value.
    if (!hasEnoughMemory(width, height, preset.frameCount, alpha, GetAvailableMemory()))
        return false;
    if (!project.setSize(width, height, preset.frameCount))
        return false;
    if (!project.enableAlpha(alpha, preset.channelBitDepthSettings.alphaBits))
        return false;
    for (int32_t i = 0; i < TProjectLayerStack::MaxFrames; ++i)
        project.delays[static_cast<size_t>(i)] = 80;

    TProjectSettings* projectSettings = project.projectSettings();
    // The stored settings go in first and the preset's channel depths after them, so the preset
    // has the last word on the depths.
    projectSettings->assign(settings, false);
    projectSettings->setChannels(preset.channelBitDepthSettings);

    project.timeLine()->setPlaybackStartFrame(1);
    project.timeLine()->setPlaybackEndFrame(preset.frameCount);
    project.ZoomLevel = static_cast<float>(Preferences.DefaultZoom);
    project.ZoomValueZSP = static_cast<float>(Preferences.DefaultZoom);
    project.ZoomLevelAnimWindow = 1.0f;
    project.zoomCenter = TFloatPoint{width / 2.0, height / 2.0};
    project.setUnsavedChanges(false);
    project.setFileName(preset.title);
    if (TFrameSettings* frameSettings = project.getActiveFrameSettings())
        frameSettings->imageFileType = preset.imageFileType;
    project.animationFileType = preset.animationFileType;

    // With alpha, entry 0 becomes white. This has to precede the filling of the colour table, so
    // that the nearest-colour searches below see the same palette the project gets.
    if (preset.transparencyPresetMode == tpmAlpha) {
        preset.paletteData[0].red = preset.paletteData[0].green = preset.paletteData[0].blue = 255;
    }
    TColorTable colorTable;
    colorTable.setPalette(preset.paletteData);
    // Reduces only this lookup table; the project itself receives preset.paletteData further down.
    if (preset.channelBitDepthDefined)
        colorTable.rebitChannels(preset.channelBitDepthSettings.redBits, preset.channelBitDepthSettings.greenBits,
                                 preset.channelBitDepthSettings.blueBits);

    TProjectLayerStack& stack = *project.layerStack();
    const auto nearest = [&](uint32_t rgb) { return colorTable.getNearestColor(rgb, -1); };
    // Backgrounds tied to a palette index are flattened on frame export, while a free colour and
    // the transparency pattern are not.
    switch (preset.backgroundPresetMode) {
    case bpmBlack:
        stack.backGroundMode = lbmPaletteIndex;
        stack.backgroundColor = 0;
        stack.backgroundColorIndex = nearest(0);
        project.frameExportSettings.flattenToBackgroundColor = true;
        break;
    case bpmWhite:
        stack.backGroundMode = lbmPaletteIndex;
        stack.backgroundColor = 0xFFFFFF;
        stack.backgroundColorIndex = nearest(0xFFFFFF);
        project.frameExportSettings.flattenToBackgroundColor = true;
        break;
    case bpmGivenIndex: {
        // The cast keeps the lookup within 0 to 255, whatever number the preset holds.
        const TRGBTableEntry& entry = preset.paletteData[static_cast<uint8_t>(preset.backgroundColorIndex)];
        stack.backGroundMode = lbmPaletteIndex;
        // Red goes into the high byte: an entry of 255, 128, 0 becomes 0xFF8000.
        stack.backgroundColor = (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue;
        stack.backgroundColorIndex = preset.backgroundColorIndex;
        project.frameExportSettings.flattenToBackgroundColor = true;
        break;
    }
    // This colour need not be in the palette, so the mode is lbmColor and the index is only the
    // closest entry.
    case bpmColor:
        stack.backGroundMode = lbmColor;
        stack.backgroundColor = preset.backgroundColor;
        stack.backgroundColorIndex = nearest(preset.backgroundColor);
        project.frameExportSettings.flattenToBackgroundColor = false;
        break;
    default:
        stack.backGroundMode = lbmTransparencyPattern;
        stack.backgroundColor = 0;
        stack.backgroundColorIndex = nearest(0);
        project.frameExportSettings.flattenToBackgroundColor = false;
        break;
    }

    switch (preset.transparencyPresetMode) {
    case tpmGivenIndex:
        project.setTransparentColorIndex(preset.transparencyColorIndex);
        break;
    case tpmAlpha:
        if (preset.backgroundPresetMode == bpmNoBackground) {
            project.setTransparentColorIndex(0);
            // Read back from the project, so that preset and project agree on the index from here
            // on.
            preset.backgroundColorIndex = project.transparentColorIndex();
        } else {
            project.setTransparentColorIndex(preset.backgroundColorIndex);
        }
        break;
    default:
        // With no transparency chosen, a given background index serves as the transparent one too;
        // otherwise it is index 0.
        project.setTransparentColorIndex(preset.backgroundPresetMode == bpmGivenIndex ? preset.backgroundColorIndex
                                                                                    : 0);
        break;
    }

    project.setColorPalette(QString(), 1, preset.paletteData, fpsOverrideBackup);
    // Each layer is filled with its own transparent index, or with 0 when it has none; layers
    // without frame planes are passed over. This has to come before the tile map and font set-up,
    // whose pixels it would wipe out.
    for (TProjectLayer* layer : stack.layers()) {
        if (TFramePlanes* planes = layer->framePlanes()) {
            const int32_t fill = layer->transparentColor() >= 0 ? layer->transparentColor() : 0;
            planes->clearFrames(1, planes->getFrameCount(), fill);
        }
    }

    if (preset.projectType == ptTileMap)
        initTileMapProject(project, preset, false);
    else if (preset.projectType == ptBitmapFont)
        initBitmapFontProject(project, colorTable);

    if (preset.drawingGridSize.x != 0) {
        // A box grid of the same size is taken over instead of adding a second one; a new one goes
        // to the front of the list.
        TGridEntry* grid = FindBoxGrid(project.gridSettings, preset.drawingGridSize.x, preset.drawingGridSize.y);
        if (grid == nullptr) {
            project.gridSettings.grids.insert(project.gridSettings.grids.begin(), std::make_unique<TGridEntry>());
            grid = project.gridSettings.grids.front().get();
        }
        MakeBoxGrid(*grid, preset.drawingGridSize.x, preset.drawingGridSize.y);
        // The preset can only switch the grids on here. Without the flag they stay as the stored
        // settings or the tile map set-up left them.
        if (preset.showDrawingGrid)
            project.gridSettings.enabled = true;
    }
    // Runs after initTileMapProject, which sets the lock grid to the tile size, so a size given in
    // the preset overrides that one.
    if (preset.lockGridSize.x != 0) {
        project.lockGrid()->setWidth(preset.lockGridSize.x);
        project.lockGrid()->setHeight(preset.lockGridSize.y);
        project.lockGrid()->Enabled = preset.enableLockGrid;
    }
    if (preset.pixelSize.x != 0)
        projectSettings->setPixelSize(preset.pixelSize);
    // A preset without gradients leaves the project's own in place.
    if (!preset.gradients.gradients().empty()) {
        project.getGradients()->assign(preset.gradients);
        project.getGradients()->setGradientIndex(0);
    }
    project.colorConstraintSettings()->assign(preset.colorConstraints);
    // Comes last, so that the backup holds the frame as the steps above left it.
    project.backupActiveFrameData();
    return true;
}

// `turnCanvasIntoMaps` decides the direction: true rebuilds the maps, false renders them.
// configure passes false, as it has only just cleared the canvas.
void TProjectManager::initTileMapProject(TProject& project, const TProjectPreset& preset, bool turnCanvasIntoMaps)
{
    project.projectType = ptTileMap;
    if (!project.initTileMappingEnine(preset.tileWidth, preset.tileHeight))
        return;
    TTileMapEngine* engine = TTileMapEngine::of(project);
    if (engine == nullptr)
        return;
    // The project's transparent index takes precedence; -1 means it has none, and then the
    // preset's background index is used.
    const int32_t background =
        project.transparentColorIndex() != -1 ? project.transparentColorIndex() : preset.backgroundColorIndex;
    engine->tileLibrary()->setBackgroundColor(static_cast<uint8_t>(background));
    engine->setMirrorX(preset.tileMirrorX);
    engine->setMirrorY(preset.tileMirrorY);
    if (turnCanvasIntoMaps)
        engine->rebuildMaps(false, nullptr, nullptr);
    else
        engine->renderMaps(false);

    project.lockGrid()->setWidth(preset.tileWidth);
    project.lockGrid()->setHeight(preset.tileHeight);

    TGridSettings& grids = project.gridSettings;
    TGridEntry* grid = FindBoxGrid(grids, preset.tileWidth, preset.tileHeight);
    // Only a grid that already looks like a tile grid is reused. One of the same size in another
    // colour or with a rule missing is kept as it is, and a new grid is added.
    if (grid == nullptr || grid->color != 0x808080 || !grid->horizontalRule || !grid->verticalRule) {
        // The new grid goes right behind the last enabled one: with on, off, on, off it lands at
        // index 3. With none enabled it goes to the front.
        size_t position = 0;
        for (size_t i = 0; i < grids.grids.size(); ++i)
            if (grids.grids[i]->enabled)
                position = i + 1;
        grids.grids.insert(grids.grids.begin() + static_cast<std::ptrdiff_t>(position),
                           std::make_unique<TGridEntry>());
        grid = grids.grids[position].get();
    }
    MakeBoxGrid(*grid, preset.tileWidth, preset.tileHeight);
    grids.enabled = true;
}

void TProjectManager::initBitmapFontProject(TProject& project, TColorTable& colorTable)
{
    // Relies on the frames being cleared already, since it writes just the top left pixel of frame
    // 1: the entry closest to white and, with alpha on, 255 in the alpha plane.
    project.projectType = ptBitmapFont;
    if (TFrame* frame = project.getFramePlane(1, fctIndexedColor))
        frame->setPixel(0, 0, colorTable.getNearestColor(255, 255, 255, -1));
    if (project.isAlphaEnabled())
        if (TFrame* alpha = project.getFramePlane(1, fctAlpha))
            alpha->setPixel(0, 0, 255);
}

// --- File kinds ---------------------------------------------------------------------------

QString TProjectManager::scanType(const QString& name, QString& error)
{
    // An empty answer has two meanings: with an empty `error` the file is not of a known kind,
    // with a text in it the file could not be opened or read.
    error.clear();
    if (GetExtensionWithoutDot(name).toLower() != QStringLiteral("tsr"))
        return {};
    QFile file(name);
    if (const QString refusal = OpenUserFileForReading(file); !refusal.isEmpty()) {
        error = FileErrorText(GetText(QStringLiteral("STRING_CONST.001A")), name, refusal);
        return {};
    }
    // The start of the file is enough. Taking the smaller of size and 4096 keeps a short file from
    // looking like a failed read below.
    const qint64 wanted = std::min<qint64>(file.size(), 4096);
    const QByteArray bytes = file.read(wanted);
    if (bytes.size() < wanted) {
        error = FileErrorText(GetText(QStringLiteral("STRING_CONST.0037")), name, file.errorString());
        return {};
    }
    // Cut at the first zero byte, so that the search for the settings mark does not run on into
    // binary data.
    const qsizetype zero = bytes.indexOf('\0');
    const QByteArray text = zero >= 0 ? bytes.left(zero) : bytes;
    // This mark may stand anywhere in the text that was read, while the other three must be its
    // very first characters.
    if (text.contains("ident_ts_project]"))
        return KindSettings;
    if (text.startsWith("[se"))
        return KindSettings;
    // Zip archives begin with "PK", and Windows bitmaps, tested next, with "BM".
    if (text.startsWith("PK"))
        return KindContainer;
    if (text.startsWith("BM"))
        return KindThumbnailPrefixed;
    return {};
}

// --- Emergency backup ----------------------------------------------------------------------

QString TProjectManager::emergencyBackupFolder() const
{
    return FEmergencyBackupFolder.isEmpty() ? GetUserDataFolder() : FEmergencyBackupFolder;
}

// Only builds the names, without looking for the files: "a.tsr" gives "a.tsd" and "a.tsb".
QStringList LegacyProjectSideFiles(const QString& projectFileName)
{
    return {ReplaceFileExtension(projectFileName, QStringLiteral("tsd")),
            ReplaceFileExtension(projectFileName, QStringLiteral("tsb"))};
}

// Shows no box itself; the outcome is in the result. Each project is handled on its own, so a
// failed save does not keep the next one from being written.
TEmergencyBackupResult TProjectManager::writeEmergencyBackups()
{
    TEmergencyBackupResult result;
    result.folder = emergencyBackupFolder();
    // The backups are the program's own files, wherever its folder lies.
    const TOwnFilesScope ownBackups;
    FWritingEmergencyBackups = true;
    // Resets the flag on every way out of the function, exceptions included.
    const auto endBackups = qScopeGuard([this] { FWritingEmergencyBackups = false; });
    for (int32_t i = 0; i < getCount(); ++i) {
        TProject* project = getProject(i);
        if (!project->unsavedChanges())
            continue;
        QString error;
        // The list index goes into the choice of the name. When no name can be had, `error` tells
        // why and the project ends up among the failed ones.
        const QString fileName = TakeEmergencyBackupName(result.folder, i, error);
        if (!fileName.isEmpty()) {
            error = save(*project, fileName, false);
            // The empty file that held the name goes with a failed save; a
            // save that failed only after its file took the place stays.
            if (!error.isEmpty() && QFileInfo(fileName).size() == 0)
                QFile::remove(fileName);
        }
        const QString name = project->tabName();
        if (error.isEmpty())
            result.written.push_back({fileName, name});
        else
            result.failed.push_back({name, error});
    }
    result.recordError = RecordEmergencyBackups(result.folder, result.written);
    return result;
}

void TProjectManager::emergencyBackup()
{
    // With no unsaved projects both lists are empty and no box appears.
    const TEmergencyBackupResult result = writeEmergencyBackups();
    // The box speaks of backups only when there are some.
    if (!result.written.empty())
        ShowMessage(EmergencyBackupMessage(result.folder, result.written, result.failed), mtError, {mbOK});
    else if (!result.failed.empty())
        ShowMessage(EmergencyBackupFailureMessage(result.failed), mtError, {mbOK});
}

// --- Global instance -------------------------------------------------------------------------

void CreateProjectManager()
{
    GlobalProjectManager = std::make_unique<TProjectManager>();
    // The broker gets a plain pointer and no ownership, which is why FreeProjectManager has to
    // take it back.
    if (TTileMapOperationBroker* broker = TileMapOperationBroker())
        broker->setProjectManager(GlobalProjectManager.get());
}

void FreeProjectManager()
{
    // Taken back before the manager is freed, so the broker is not left with a dead pointer; a
    // different manager set there in the meantime stays.
    if (TTileMapOperationBroker* broker = TileMapOperationBroker())
        if (broker->projectManager() == GlobalProjectManager.get())
            broker->setProjectManager(nullptr);
    // reset empties the pointer before it destroys the manager, so ProjectManager() already
    // answers null while the projects are being freed.
    GlobalProjectManager.reset();
}

TProjectManager* ProjectManager()
{
    return GlobalProjectManager.get();
}
