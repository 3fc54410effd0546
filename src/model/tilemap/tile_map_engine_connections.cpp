// Connected projects: projects that share one tile library while open, take
// each other's settings and coordinate their undo histories.

#include <QDir>
#include <QFileInfo>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/history/operation_history_event.h"
#include "model/project/project.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_engine_event.h"
#include "model/tilemap/tile_map_project_manager.h"

namespace
{
// Shows a message box and answers the pressed button (0 without a bus).
int32_t AskUser(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // The answer is read straight from this local event, so the bus has to handle it before
    // process returns.
    TMessagePopupEvent question(text, type, buttons);
    if (TAppEventQueue* bus = AppEventQueue())
        bus->process(&question, false);
    return question.msgDlgResult();
}
} // namespace

// Passes null through, so callers can hand in a failed lookup and test just the engine.
TTileMapEngine* TTileMapEngine::engineOf(TProject* project) const
{
    return project != nullptr ? TTileMapEngine::of(*project) : nullptr;
}

QList<TProject*> TTileMapEngine::getConnectedProjects()
{
    // This works on a list of its own, so prepending the host project does not alter the stored
    // connections.
    QList<TProject*> projects = FConnectedMapProjects.getProjects();
    // The project itself always takes part, listed or not.
    if (!projects.contains(&FProject))
        projects.prepend(&FProject);
    return projects;
}

// Leaves out this engine, so the forwarding methods below never write to their own source.
// Projects without an engine are dropped as well.
std::vector<TTileMapEngine*> TTileMapEngine::otherConnectedEngines()
{
    std::vector<TTileMapEngine*> engines;
    for (TProject* project : getConnectedProjects())
        if (TTileMapEngine* engine = engineOf(project); engine != nullptr && engine != this)
            engines.push_back(engine);
    return engines;
}

// More than a query: each entry whose project is open gets its current id and file name, and that
// project's engine is made to share this tile library. Callers must expect these changes even when
// the answer is false.
bool TTileMapEngine::isAllConnectedProjectsLoaded(bool sendMissingProjectsErrorEvent)
{
    bool all = true;
    for (const auto& entry : FConnectedMapProjects.projects()) {
        TProject* project = FConnectedMapProjects.findOpenProject(entry->projectId, entry->projectFilename, true);
        if (project == nullptr) {
            all = false;
            // The loop goes on after a gap, so the projects that are open are still brought up to
            // date.
            continue;
        }
        entry->projectId = project->uid();
        entry->projectFilename = project->fileName();
        if (TTileMapEngine* engine = engineOf(project); engine != nullptr && engine != this)
            engine->setTileLibrary(FTileLibrary);
    }
    // One event is sent however many projects are missing, and only for callers that ask for it.
    if (!all && sendMissingProjectsErrorEvent)
        TTileMapEngineEvent::send({tmTileChangeRevertedDueToMissingProjects}, &FProject);
    return all;
}

// Opens the listed projects that are not open yet, asks about moved files and drops entries whose
// file cannot be found. This project is put back on the list at the end if it is not there.
void TTileMapEngine::loadConnectedProjects()
{
    // A single entry connects nothing, so the list starts afresh and ends up holding just this
    // project.
    if (FConnectedMapProjects.count() == 1)
        FConnectedMapProjects.clear();
    ITileMapProjectManager* manager = TileMapProjectManager();
    const auto& entries = FConnectedMapProjects.projects();
    // The size is read anew on each pass because entries can be removed inside the loop.
    for (size_t i = 0; i < entries.size();) {
        TConnectedMapProjectEntry& entry = *entries[i];
        // Looks up by id alone. The stored file name may be outdated, and is refreshed from the
        // open project.
        if (TProject* open = FConnectedMapProjects.findOpenProject(entry.projectId, QString(), false)) {
            entry.projectFilename = open->fileName();
            ++i;
            continue;
        }
        QString toLoad = entry.projectFilename;
        // Candidate for projects that were moved together: the same file name in this project's
        // folder. With this project in /new and an entry /old/b.map, it is /new/b.map.
        const QString besides =
            QFileInfo(FProject.fileName()).dir().filePath(QFileInfo(entry.projectFilename).fileName());
        if (!QFileInfo::exists(toLoad) && QFileInfo::exists(besides)) {
            const QString text = GetText(QStringLiteral("STRING_CONST.tileMapping.confirmation.connectedProjectMoved")) +
                                 QStringLiteral("\r\nOld file: ") + entry.projectFilename +
                                 QStringLiteral("\r\nNew file: ") + besides;
            if (AskUser(text, mtConfirmation, {mbYes, mbNo}) == mrYes) {
                entry.projectFilename = besides;
                toLoad = besides;
            }
        }
        // Also reached when the user declined the new place: toLoad is then still the old path,
        // and the entry is removed.
        if (!QFileInfo::exists(toLoad)) {
            AskUser(GetTextFormatted(QStringLiteral("STRING_CONST.tileMapping.error.connectedProjectMissingAndRemoved"),
                                     {toLoad}),
                    mtWarning, {mbOK});
            FConnectedMapProjects.remove(static_cast<int32_t>(i));
            // The index stays put, as the next entry has just moved into this position.
            continue;
        }
        // The id is stored under entry.projectFilename, which equals toLoad by now. If loading
        // fails, the entry is kept with its old id.
        if (manager != nullptr)
            if (TProject* loaded = manager->load(toLoad, false))
                FConnectedMapProjects.setProjectId(entry.projectFilename, loaded->uid());
        ++i;
    }
    if (FConnectedMapProjects.indexOf(QString(), FProject.fileName()) == -1)
        FConnectedMapProjects.add(FProject.uid(), FProject.fileName());
}

// Replaces the list of connected projects. With processChanges the call also updates the projects
// that leave, join or stay; the nested calls pass false and only take over the list. An empty list
// is ignored, so it cannot be used to disconnect everything.
void TTileMapEngine::setConnectedProjects(const TConnectedMapProjects& newSettings, bool processChanges)
{
    if (newSettings.count() == 0)
        return;
    TConnectedMapProjects copy;
    copy.setHostProject(&FProject);
    copy.apply(newSettings);
    if (processChanges) {
        QList<TProject*> removed;
        QList<TProject*> added;
        // Both comparisons need the old list, so FConnectedMapProjects must not be changed before
        // they are done. With old A, B and new A, C, project B lands in removed and C in added.
        for (const auto& entry : FConnectedMapProjects.projects())
            if (copy.indexOf(entry->projectId, entry->projectFilename) == -1)
                if (TProject* p = FConnectedMapProjects.findOpenProject(entry->projectId, entry->projectFilename, true))
                    removed.append(p);
        for (const auto& entry : copy.projects())
            if (FConnectedMapProjects.indexOf(entry->projectId, entry->projectFilename) == -1)
                if (TProject* p = copy.findOpenProject(entry->projectId, entry->projectFilename, true))
                    added.append(p);
        for (TProject* project : removed) {
            TTileMapEngine* engine = engineOf(project);
            if (engine == nullptr || engine == this)
                continue;
            // A leaving project gets its own copy of the shared library first, so that later tile
            // changes in the group no longer reach it.
            engine->takeTileLibraryOwnership();
            engine->FConnectedMapProjects.reset();
            project->setUnsavedChanges(true);
        }
        for (TProject* project : added) {
            TTileMapEngine* engine = engineOf(project);
            if (engine == nullptr || engine == this)
                continue;
            // A joining project takes the list, the settings and the mirror permissions before it
            // is switched to the shared library. The maps are rendered last, when all of these are
            // in place.
            engine->FConnectedMapProjects.apply(copy);
            engine->takeSettingsFromProject(FProject);
            engine->setMirrorX(isAllowMirrorX());
            engine->setMirrorY(isAllowMirrorY());
            engine->setTileLibrary(FTileLibrary);
            engine->renderMaps(false);
            // The recorded steps were made with the library the project has just given up, so none
            // of them may be undone or redone from here on.
            if (IProjectHistory* history = project->operationHistory())
                history->clear();
            project->setUnsavedChanges(true);
        }
        // This still walks the old list, which includes the leaving projects; the test against
        // copy filters them out. Joined projects already have the list, and passing false keeps
        // the nested calls from spreading the change again.
        for (TTileMapEngine* engine : otherConnectedEngines())
            if (!added.contains(&engine->FProject) && copy.indexOf(engine->FProject.uid(), QString()) != -1)
                engine->setConnectedProjects(copy, false);
    }
    // Applied last, because everything above compares with the old list.
    if (!FConnectedMapProjects.apply(copy))
        FProject.setUnsavedChanges(true);
}

// The new project takes over this project's settings before it is listed, and propagate then
// passes on the list.
void TTileMapEngine::addConnectedProject(TProject& project)
{
    if (TTileMapEngine* engine = engineOf(&project))
        engine->takeSettingsFromProject(FProject);
    FConnectedMapProjects.add(project.uid(), project.fileName());
    FConnectedMapProjects.propagate();
}

// Swaps the shared library for an equal one held by this engine alone. The copy is completed
// before FTileLibrary is replaced, as it is read from there; engines sharing the old library keep
// it through their own pointers.
void TTileMapEngine::takeTileLibraryOwnership()
{
    std::shared_ptr<ITileLibrary> own = TTileLibrary::create();
    own->initialize(FTileLibrary->getTileWidth(), FTileLibrary->getTileHeight(), FTileLibrary->getIsAlphaEnabled());
    own->getEmptyTile()->assign(FTileLibrary->getEmptyTile());
    own->assign(FTileLibrary);
    FTileLibrary = std::move(own);
}

void TTileMapEngine::updateProjectFilename()
{
    // Searches by id alone, since the file name is the very thing that may have changed.
    const int32_t index = FConnectedMapProjects.indexOf(FProject.uid(), QString());
    if (index < 0)
        return;
    TConnectedMapProjectEntry& entry = *FConnectedMapProjects.projects()[static_cast<size_t>(index)];
    // Without a real change the other projects must not be marked as unsaved.
    if (entry.projectFilename == FProject.fileName())
        return;
    entry.projectFilename = FProject.fileName();
    FConnectedMapProjects.propagate();
    setUnsavedChangesToAllProjects();
}

// Finds this project too, because getConnectedProjects always includes it. Null means no connected
// project has that id.
TProject* TTileMapEngine::findConnectedProject(const QString& uid)
{
    for (TProject* project : getConnectedProjects())
        if (project->uid() == uid)
            return project;
    return nullptr;
}

void TTileMapEngine::removeOrphanConnectedProjects()
{
    // Runs backwards, so that a removal only shifts entries already checked.
    for (int32_t i = FConnectedMapProjects.count() - 1; i >= 0; --i) {
        const TConnectedMapProjectEntry& entry = *FConnectedMapProjects.projects()[static_cast<size_t>(i)];
        // An open project keeps its entry even without a file on disk; it may not have been saved
        // yet.
        if (FConnectedMapProjects.findOpenProject(entry.projectId, QString(), false) == nullptr &&
            !QFileInfo::exists(entry.projectFilename))
            FConnectedMapProjects.remove(i);
    }
}

void TTileMapEngine::setUnsavedChangesToAllProjects()
{
    for (TProject* project : getConnectedProjects())
        project->setUnsavedChanges(true);
}

// Makes this project's settings equal to the other's. Each group is compared before it is copied,
// so the project is marked unsaved only if something really differed. A project without an engine,
// or this one itself, changes nothing.
void TTileMapEngine::takeSettingsFromProject(TProject& otherProject)
{
    TTileMapEngine* other = engineOf(&otherProject);
    if (other == nullptr || other == this)
        return;
    bool changed = false;
    if (!FProject.projectSettings()->equals(*otherProject.projectSettings())) {
        FProject.projectSettings()->assign(*otherProject.projectSettings(), true);
        changed = true;
    }
    TProjectLayerStack& own = *FProject.layerStack();
    const TProjectLayerStack& theirs = *otherProject.layerStack();
    if (own.backGroundMode != theirs.backGroundMode || own.backgroundColor != theirs.backgroundColor ||
        own.backgroundColorIndex != theirs.backgroundColorIndex) {
        own.backGroundMode = theirs.backGroundMode;
        own.backgroundColor = theirs.backgroundColor;
        own.backgroundColorIndex = theirs.backgroundColorIndex;
        changed = true;
    }
    if (!FProject.colorConstraintSettings()->equals(*otherProject.colorConstraintSettings())) {
        FProject.colorConstraintSettings()->assign(*otherProject.colorConstraintSettings());
        changed = true;
    }
    if (!FProject.gradients(fctIndexedColor)->equals(*otherProject.gradients(fctIndexedColor))) {
        FProject.gradients(fctIndexedColor)->assign(*otherProject.gradients(fctIndexedColor));
        changed = true;
    }
    // This comparison has to come before the assignments below, which wipe out the differences.
    if (!FExportSettings.equals(other->FExportSettings) ||
        !FTileSetDisplaySettings.equals(other->FTileSetDisplaySettings) ||
        FSyncModeEnabled != other->FSyncModeEnabled || FDuplicateModeEnabled != other->FDuplicateModeEnabled ||
        FExistingTilesEditMode != other->FExistingTilesEditMode || FNewTilesEditMode != other->FNewTilesEditMode ||
        FUpdateMode != other->FUpdateMode)
        changed = true;
    FExportSettings = other->FExportSettings;
    FTileSetDisplaySettings = other->FTileSetDisplaySettings;
    FSyncModeEnabled = other->FSyncModeEnabled;
    FDuplicateModeEnabled = other->FDuplicateModeEnabled;
    FExistingTilesEditMode = other->FExistingTilesEditMode;
    FNewTilesEditMode = other->FNewTilesEditMode;
    FUpdateMode = other->FUpdateMode;
    if (changed)
        FProject.setUnsavedChanges(true);
}

// Switches alpha for the shared library and then for every connected project, this one included,
// so that tiles and frames agree before the maps are rendered.
void TTileMapEngine::enableAlpha(bool enable, int32_t alphaBitDepth)
{
    // Read before the library is converted, then used as the transparent colour of all projects.
    const uint8_t background = FTileLibrary->getBackgroundColor();
    FTileLibrary->enableAlpha(enable, background, alphaBitDepth);
    for (TProject* project : getConnectedProjects()) {
        project->enableAlpha(enable, alphaBitDepth);
        project->layerStack()->setTransparentColor(background);
        project->setTransparentColorIndex(background);
        // Steps recorded before the switch cannot be undone afterwards.
        if (IProjectHistory* history = project->operationHistory())
            history->clear();
    }
    setUnsavedChangesToAllProjects();
    renderMaps(true);
}

// Copies the modes only; the other projects are not marked as unsaved by this.
void TTileMapEngine::forwardEditModeAttributes()
{
    for (TTileMapEngine* other : otherConnectedEngines()) {
        other->FSyncModeEnabled = FSyncModeEnabled;
        other->FDuplicateModeEnabled = FDuplicateModeEnabled;
        other->FExistingTilesEditMode = FExistingTilesEditMode;
        other->FNewTilesEditMode = FNewTilesEditMode;
        other->FUpdateMode = FUpdateMode;
    }
}

// The source is the palette of frame 1 in the active layer, and it goes to frame 1 of all layers
// in the other projects. Without an active layer that has frames there is nothing to forward.
void TTileMapEngine::forwardPaletteChange()
{
    const TProjectLayer* active = FProject.layerStack()->activeLayer();
    if (active == nullptr || !active->hasFrames())
        return;
    const TFrame* frame = active->framePlanes()->getFrame(fctIndexedColor, 1);
    if (frame == nullptr)
        return;
    for (TTileMapEngine* other : otherConnectedEngines()) {
        TProjectLayerStack& stack = *other->FProject.layerStack();
        // The order counts: the backup colours are written as current first, so that the second
        // call can move them to the backup while it sets the real current colours. Both tables
        // then match this project's.
        stack.setColorPalette(TProjectLayerStack::AllLayersId, 1, fctIndexedColor, *frame->getBackupRgbTablePtr(),
                              fpsOnlyWriteCurrent);
        stack.setColorPalette(TProjectLayerStack::AllLayersId, 1, fctIndexedColor, *frame->getRgbTablePtr(),
                              fpsBackupCurrent);
    }
}

// Like the forwarding methods after it, this skips projects that are already equal, so they are
// neither rewritten nor marked as unsaved.
void TTileMapEngine::forwardProjectSettings()
{
    for (TTileMapEngine* other : otherConnectedEngines()) {
        if (other->FProject.projectSettings()->equals(*FProject.projectSettings()))
            continue;
        other->FProject.projectSettings()->assign(*FProject.projectSettings(), true);
        other->FProject.setUnsavedChanges(true);
    }
}

void TTileMapEngine::forwardColorConstraints()
{
    for (TTileMapEngine* other : otherConnectedEngines()) {
        if (other->FProject.colorConstraintSettings()->equals(*FProject.colorConstraintSettings()))
            continue;
        other->FProject.colorConstraintSettings()->assign(*FProject.colorConstraintSettings());
        other->FProject.setUnsavedChanges(true);
    }
}

// Only the gradients for indexed colour are shared.
void TTileMapEngine::forwardGradients()
{
    for (TTileMapEngine* other : otherConnectedEngines()) {
        if (other->FProject.gradients(fctIndexedColor)->equals(*FProject.gradients(fctIndexedColor)))
            continue;
        other->FProject.gradients(fctIndexedColor)->assign(*FProject.gradients(fctIndexedColor));
        other->FProject.setUnsavedChanges(true);
    }
}

void TTileMapEngine::forwardExportSettings()
{
    for (TTileMapEngine* other : otherConnectedEngines()) {
        if (other->FExportSettings.equals(FExportSettings))
            continue;
        other->FExportSettings = FExportSettings;
        other->FProject.setUnsavedChanges(true);
    }
}

// Covers just the display settings of the tile set; export settings and edit modes have their own
// methods.
void TTileMapEngine::forwardSettings()
{
    for (TTileMapEngine* other : otherConnectedEngines()) {
        if (other->FTileSetDisplaySettings.equals(FTileSetDisplaySettings))
            continue;
        other->FTileSetDisplaySettings = FTileSetDisplaySettings;
        other->FProject.setUnsavedChanges(true);
    }
}

// Keeps the separate histories in step around an undo or another history event. Before an undo,
// each other project is asked whether it holds a newer active step; if so, the undo is vetoed.
// Otherwise the other projects lose their redo steps.
void TTileMapEngine::coordinateUndo(TOperationHistoryEvent& event)
{
    const TOperationEventType type = event.operationEventType();
    // An empty combined step (a stroke that recorded nothing, rolled back)
    // changes nothing, so nothing can conflict with it.
    if (const auto* combined = dynamic_cast<const TCombinedOperation*>(event.operation());
        combined != nullptr && combined->isEmpty())
        return;
    // A vetoed step is not applied (the common history handler vetoes while
    // connected projects are missing): there is nothing to coordinate.
    if (event.abortOperation())
        return;
    for (TTileMapEngine* other : otherConnectedEngines()) {
        TOperationHistory* history = TOperationHistory::of(other->FProject);
        if (history == nullptr)
            continue;
        if (type == oetBeforeUndo) {
            // With a step created at 10:00 here and an active one from 10:05 in another project,
            // the later one has to be undone first.
            if (event.operation() != nullptr && history->hasNewerActive(event.operation()->creationTime())) {
                AskUser(GetTextFormatted(QStringLiteral("STRING_CONST.tileMapping.error.otherProjectBlocksUndo"),
                                         {other->FProject.getFilenameShortLabel(fnlmImageAnimIfNoProject)}),
                        mtError, {mbOK});
                event.setAbortOperation(true);
                return;
            }
            history->removeRedoOperations();
        } else {
            // Other event types are not checked for newer steps, so they are never vetoed here.
            history->removeRedoOperations();
        }
    }
}
