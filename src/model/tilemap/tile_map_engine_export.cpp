// Tile-map export: the tile set as one sheet or one image per tile, the maps
// of this or all connected projects, the file list and an optional program
// run afterwards, all in one folder.

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "base/string_utils.h"
#include "core/app_event_queue.h"
#include "core/external_program.h"
#include "core/file_gate.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/tilemap/tile_export_accessors.h"
#include "model/tilemap/tile_map_engine.h"

namespace
{

// Returns a reference to the pointer, so that the setter below can assign through it. It is null
// until accessors are installed.
ITileExportAccessors*& InstalledAccessors()
{
    static ITileExportAccessors* accessors = nullptr;
    return accessors;
}

// A part of a file name as given by a caption or a setting: separators and
// characters no file name may hold become "_", so that every file stays in
// the export folder.
QString SafeNamePart(const QString& text)
{
    QString safe = text;
    // A caption "Sky: day/night" becomes "Sky_ day_night"; dots and spaces stay.
    for (QChar& c : safe)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|' || c.unicode() < 32)
            c = u'_';
    return safe;
}

// Pads to three digits, so frame 7 gives "007" and files sort in frame order.
QString FrameNumberText(int32_t frame)
{
    return IntToStrZeroPadded(frame, 3);
}

// The project's file name without folder and extension.
QString ProjectBaseName(const TProject& project)
{
    // Only the last extension goes: "level.v2.map" gives "level.v2".
    return SafeNamePart(QFileInfo(project.fileName()).completeBaseName());
}

// Where the tile set goes: one file per tile (i from 0) or one sheet, named
// after the target file.
QString TileFileName(const QFileInfo& target, int32_t tile, const QString& extension)
{
    // For the target "set.tiles", tile 12 and extension "png" this gives "set0012.png" in the
    // target's folder.
    return target.dir().filePath(target.completeBaseName() + IntToStrZeroPadded(tile, 4) + QStringLiteral(".") +
                                 extension);
}

QString SheetFileName(const QFileInfo& target, const QString& extension)
{
    return target.dir().filePath(target.completeBaseName() + QStringLiteral(".") + extension);
}

// The map file of a frame holding all layers, without folder.
QString LayersMapFileName(const QString& base, const QString& projectName, int32_t frame, const QString& extension)
{
    // Base "game", project "level1", frame 2 and extension "tmx" give "game.level1.map002.tmx".
    return base + QStringLiteral(".") + projectName + QStringLiteral(".map") + FrameNumberText(frame) +
           QStringLiteral(".") + extension;
}

// The map of one layer and frame, without folder and extension.
QString LayerMapName(const QString& base, const QString& projectName, const QString& caption, int32_t frame)
{
    // The same values with the caption "Sky" give "game.level1.layer-Sky.map002". The caption is
    // typed by the user and needs cleaning; base and projectName arrive cleaned.
    return base + QStringLiteral(".") + projectName + QStringLiteral(".layer-") + SafeNamePart(caption) +
           QStringLiteral(".map") + FrameNumberText(frame);
}

// Named after the project and placed in the export folder, whatever target file the tile set
// itself was given.
QString TileCodesFileName(const TExportSettings& settings, const TProject& project)
{
    return QDir(settings.destinationDirectory).filePath(ProjectBaseName(project) + QStringLiteral(".tlc"));
}

} // namespace

// Only the pointer is kept, so the object must live as long as exports can run. With null
// installed, exports end with the message about an invalid file type.
void SetTileExportAccessors(ITileExportAccessors* accessors)
{
    InstalledAccessors() = accessors;
}

ITileExportAccessors* TileExportAccessors()
{
    return InstalledAccessors();
}

// Writes the tile set, then the maps, then the file list, and commits them together. Returns an
// empty string on success and a message for the user otherwise. The file records and the optional
// program come after the commit, so they only ever deal with a finished export.
QString TTileMapEngine::exportAll()
{
    const QString folder = FExportSettings.destinationDirectory;
    bool created = false;
    try {
        // An empty destination is refused before mkpath is tried, and an exception counts as a
        // failure like any other.
        created = !folder.isEmpty() && QDir().mkpath(folder);
    } catch (...) {
        created = false;
    }
    if (!created)
        return GetText(QStringLiteral("STRING_CONST.general.error.couldNotCreateFolder")) + QStringLiteral("\r\n\"") +
               folder + QStringLiteral("\"");
    const QString base = SafeNamePart(FExportSettings.baseFileName);
    const QString library = QDir(folder).filePath(base + QStringLiteral(".tiles"));
    QStringList createdFiles;
    // The tile set, every map and the list of files, or none of them: a map
    // that fails leaves the folder as it was.
    TFileTransaction transaction;
    QString result = exportTileLibrary(library, &createdFiles);
    if (result.isEmpty())
        result = exportMaps(createdFiles);
    if (result.isEmpty()) {
        QString list;
        for (const QString& name : createdFiles)
            list += name + u'\n';
        result = WriteFileReplacing(QDir(folder).filePath(base + QStringLiteral(".filelist.txt")), list.toUtf8());
    }
    // Every earlier failure skips the commit, and the transaction ends without it.
    if (result.isEmpty())
        result = transaction.commit();
    if (!result.isEmpty())
        return result;
    // The tile set's files, as a save of the tile set alone records them.
    const TFilesToWrite libraryFiles = exportTileLibraryFilesWritten(library);
    QStringList libraryWritten;
    for (const QString& file : transaction.filesWritten())
        if (libraryFiles.named.contains(file)
            || std::any_of(libraryFiles.beside.begin(), libraryFiles.beside.end(),
                           [&file](const TFilesToWrite::TSideFile& side) { return side.fileName == file; }))
            libraryWritten << file;
    if (!libraryWritten.isEmpty())
        RecordSavedFiles(library, libraryWritten);
    if (!FExportSettings.executePostProcessor)
        return QString();
    // A program named by a project file runs only when the user agrees to it.
    TMessagePopupEvent question(GetTextFormatted(QStringLiteral("STRING_CONST.tileMapping.confirmation.runPostProcessor"),
                                                 {FExportSettings.postProcessorFile}),
                                mtConfirmation, {mbYes, mbNo});
    // Without a bus nobody can answer, the result is not mrYes, and the program does not start.
    if (TAppEventQueue* bus = AppEventQueue())
        bus->process(&question, false);
    // Declining is no error: the export itself is already complete.
    if (question.msgDlgResult() != mrYes)
        return QString();
    // The program gets the folder and the base name as its arguments, and a message from starting
    // it becomes the result of the export.
    return ExecuteExternalProgram(FExportSettings.postProcessorFile, {folder, FExportSettings.baseFileName}, false);
}

// Saves rearranged copies of the maps, never the maps themselves. A writer that supports layers
// gets one file per frame with all layers in it; any other gets one file per layer and frame. The
// names are added to createdFiles for the file list.
QString TTileMapEngine::exportMaps(QStringList& createdFiles)
{
    ITileExportAccessors* accessors = TileExportAccessors();
    ITileExportMapWriter* writer =
        accessors != nullptr ? accessors->getTileMapFileAccessor(FExportSettings.tileMapFileType) : nullptr;
    if (writer == nullptr)
        return GetText(QStringLiteral("STRING_CONST.tileMapping.error.export.invalidTileMapFileType"));

    // Declared out here because table points to it until the last map is written. A null table
    // means that no sheet project rearranges the tiles.
    TTileIndexRemapTable arranged;
    const TTileIndexRemapTable* table = nullptr;
    // An id that no connected project has is treated like an empty one.
    if (TProject* sheet = FExportSettings.tileLibraryProjectUid.isEmpty()
                              ? nullptr
                              : findConnectedProject(FExportSettings.tileLibraryProjectUid)) {
        if (const TFrame* color = sheet->getFramePlane(1, fctIndexedColor)) {
            // The tile numbers follow the places of the tiles in the sheet project's first frame,
            // the same picture writeTileLibrary exports as the sheet.
            arranged = FTileLibrary->getArrangedTileIndices(
                *color, sheet->isAlphaEnabled() ? sheet->getFramePlane(1, fctAlpha) : nullptr);
            table = &arranged;
        }
    }
    // Has to happen before the first saveToFile, for writers that describe the tile set inside the
    // map file.
    if (writer->requiresLibrary())
        writer->setTileLibrary(FTileLibrary);

    const QDir folder(FExportSettings.destinationDirectory);
    const QString base = SafeNamePart(FExportSettings.baseFileName);
    const QList<TProject*> projects =
        FExportSettings.exportConnectedProjectMaps ? getConnectedProjects() : QList<TProject*>{&FProject};
    QString result;
    for (TProject* project : projects) {
        TTileMapEngine* engine = engineOf(project);
        if (engine == nullptr)
            continue;
        const QString projectName = ProjectBaseName(*project);
        if (writer->supportsLayers()) {
            for (int32_t j = 1; j <= project->getFrameCount(); ++j) {
                // copies owns the maps while the second list only points to them in layer order;
                // both must last until saveToFile returns.
                std::vector<std::unique_ptr<TTileMap>> copies;
                QList<TTileMap*> maps;
                for (TProjectLayer* layer : engine->layersWithFrames()) {
                    std::unique_ptr<TTileMap> copy = engine->createRearrangedTileMap(layer->id(), j, table);
                    // A layer without a map for this frame is left out, and the file is written
                    // with the remaining ones.
                    if (copy == nullptr)
                        continue;
                    copy->setName(layer->caption());
                    copy->setOpacity(layer->opacity);
                    maps.append(copy.get());
                    copies.push_back(std::move(copy));
                }
                const QString name = LayersMapFileName(base, projectName, j, writer->getFileExtension());
                // The first failure ends the export of all maps.
                if (!writer->saveToFile(folder.filePath(name), maps))
                    return writer->lastError();
                createdFiles.append(name);
            }
        } else {
            for (TProjectLayer* layer : engine->layersWithFrames()) {
                for (int32_t j = 1; j <= project->getFrameCount(); ++j) {
                    std::unique_ptr<TTileMap> copy = engine->createRearrangedTileMap(layer->id(), j, table);
                    if (copy == nullptr)
                        continue;
                    const QString name = LayerMapName(base, projectName, layer->caption(), j);
                    copy->setName(name);
                    const QString path = folder.filePath(name + QStringLiteral(".") + writer->getFileExtension());
                    if (!writer->saveToFile(path, *copy)) {
                        // The first message is kept. The break gives up the remaining frames of
                        // this layer only, the project's other layers are still tried, and the
                        // check after the loops stops before the next project.
                        if (result.isEmpty())
                            result = writer->lastError();
                        break;
                    }
                    createdFiles.append(path);
                }
            }
            if (!result.isEmpty())
                return result;
        }
    }
    return result;
}

QString TTileMapEngine::exportTileLibrary(const QString& fileName, QStringList* createdFiles)
{
    // Every file of the set or none: a tile that fails leaves the set on
    // disk as it was.
    TFileTransaction transaction;
    // The files count only once the commit below succeeds; a failure on the way returns with the
    // transaction uncommitted.
    QString result = writeTileLibrary(fileName, createdFiles);
    if (result.isEmpty())
        result = transaction.commit();
    // What a later save of the project with its tile set may replace untold.
    if (result.isEmpty() && !transaction.filesWritten().isEmpty())
        RecordSavedFiles(fileName, transaction.filesWritten());
    return result;
}

// Does the writing for exportTileLibrary, which supplies the transaction around it. The set goes
// out as one image per tile or as a single sheet, followed by the tile codes if there are any.
// createdFiles may be null when no list is wanted.
QString TTileMapEngine::writeTileLibrary(const QString& fileName, QStringList* createdFiles)
{
    ITileExportAccessors* accessors = TileExportAccessors();
    ITileExportImageWriter* writer =
        accessors != nullptr ? accessors->getImageFileAccessor(FExportSettings.tileLibraryFileType) : nullptr;
    if (writer == nullptr)
        return GetText(QStringLiteral("STRING_CONST.tileMapping.error.export.invalidTileLibraryFileType"));

    const TFrame* paletteFrame = FProject.getFramePlane(1, fctIndexedColor);
    // The palette of this project's first frame is used for all tiles; without such a plane the
    // table stays zeroed.
    const TRGBTable8 colorTable = paletteFrame != nullptr ? *paletteFrame->getRgbTablePtr() : TRGBTable8{};
    TRGBTable8 grayTable{};
    const bool alpha = FProject.isAlphaEnabled();
    if (alpha) {
        if (const TFrame* alphaFrame = FProject.getFramePlane(1, fctAlpha))
            grayTable = *alphaFrame->getRgbTablePtr();
        // With alpha, the alpha plane carries the transparency, so -1 switches the transparent
        // colour off. Without alpha, the colour index is set only if the main layer is
        // transparent.
        writer->setTransparentColor(-1);
    } else {
        writer->setTransparentColor(FProject.isMainLayerTransparent() ? FProject.transparentColorIndex() : -1);
    }

    QString result;
    const QFileInfo target(fileName);
    if (FExportSettings.oneImageFilePerTile) {
        bool failed = false;
        for (int32_t i = 0; i < FTileLibrary->getTileCount(); ++i) {
            const TTile* tile = FTileLibrary->getTile(i);
            // Works on a copy, because setPalette would otherwise change the tile in the shared
            // library.
            TFrame color(*tile->colorFrame());
            color.setPalette(colorTable, fpsOverrideBackup);
            std::unique_ptr<TFrame> gray;
            if (tile->alphaFrame() != nullptr) {
                gray = std::make_unique<TFrame>(*tile->alphaFrame());
                gray->setPalette(grayTable, fpsOverrideBackup);
            }
            const QString path = TileFileName(target, i, writer->getFileExtension());
            writer->setFilename(path);
            const QString error = writer->writeImage(color, gray.get());
            // Every tile is tried; the first failure is the one reported.
            if (!error.isEmpty() && !failed) {
                failed = true;
                result = error;
            }
            if (createdFiles != nullptr)
                createdFiles->append(path);
        }
    } else {
        std::unique_ptr<TFrame> color;
        std::unique_ptr<TFrame> gray;
        TProject* sheet = FExportSettings.tileLibraryProjectUid.isEmpty()
                              ? nullptr
                              : findConnectedProject(FExportSettings.tileLibraryProjectUid);
        // If a connected project is named as the sheet, its first frame is exported as drawn.
        // Otherwise the sheet is laid out from the library's tiles.
        if (sheet != nullptr && sheet->getFramePlane(1, fctIndexedColor) != nullptr) {
            color = std::make_unique<TFrame>(*sheet->getFramePlane(1, fctIndexedColor));
            if (sheet->isAlphaEnabled() && sheet->getFramePlane(1, fctAlpha) != nullptr)
                gray = std::make_unique<TFrame>(*sheet->getFramePlane(1, fctAlpha));
        } else {
            // A limit of zero or less is raised to 1, so that each line holds at least one tile.
            FTileLibrary->createTileFrames(colorTable, grayTable, color, gray,
                                           std::max(FExportSettings.limitTilesPerLineInLibrary, 1));
        }
        const QString path = SheetFileName(target, writer->getFileExtension());
        // color is still null if createTileFrames produced no picture, and there is nothing to
        // write.
        if (color == nullptr)
            return GetText(QStringLiteral("STRING_CONST.0011"));
        writer->setFilename(path);
        result = writer->writeImage(*color, gray.get());
        // exportAll writes the maps after this, so a map writer that is given the library finds
        // the image's name, type and tiles per line already set.
        FTileLibrary->setImageFileName(path);
        FTileLibrary->setImageFileType(writer->getFileTypeId());
        // Guards the division. A sheet 256 pixels wide with tiles 16 wide gives 16 tiles per line.
        if (FTileWidth > 0)
            FTileLibrary->setTilesPerLine(color->width() / FTileWidth);
        if (createdFiles != nullptr)
            createdFiles->append(QFileInfo(path).fileName());
    }
    // accessors cannot be null here, since the writer was obtained from it. Codes are written only
    // after the images succeeded.
    if (result.isEmpty() && FTileLibrary->getTilesHaveCodes()) {
        const QString codes = TileCodesFileName(FExportSettings, FProject);
        result = accessors->saveTileCodes(codes, *FTileLibrary);
        if (createdFiles != nullptr)
            createdFiles->append(QFileInfo(codes).fileName());
    }
    return result;
}

// Tells which files exportAll would write, without writing any. It must take the same branches and
// use the same name helpers as exportAll and exportMaps, or the answer drifts from what lands on
// disk. It may name more files than are written, as layers without a map for a frame are not left
// out here.
TFilesToWrite TTileMapEngine::exportAllFilesWritten()
{
    const QDir folder(FExportSettings.destinationDirectory);
    const QString base = SafeNamePart(FExportSettings.baseFileName);
    TFilesToWrite files = exportTileLibraryFilesWritten(folder.filePath(base + QStringLiteral(".tiles")));
    ITileExportAccessors* accessors = TileExportAccessors();
    if (ITileExportMapWriter* writer =
            accessors != nullptr ? accessors->getTileMapFileAccessor(FExportSettings.tileMapFileType) : nullptr) {
        const QList<TProject*> projects =
            FExportSettings.exportConnectedProjectMaps ? getConnectedProjects() : QList<TProject*>{&FProject};
        const QString extension = writer->getFileExtension();
        for (TProject* project : projects) {
            TTileMapEngine* engine = engineOf(project);
            if (engine == nullptr)
                continue;
            const QString projectName = ProjectBaseName(*project);
            if (writer->supportsLayers()) {
                // One name per frame, since a writer with layers puts them all into one file.
                for (int32_t j = 1; j <= project->getFrameCount(); ++j)
                    files.named << folder.filePath(LayersMapFileName(base, projectName, j, extension));
                continue;
            }
            for (TProjectLayer* layer : engine->layersWithFrames())
                for (int32_t j = 1; j <= project->getFrameCount(); ++j)
                    files.named << folder.filePath(LayerMapName(base, projectName, layer->caption(), j) +
                                                   QStringLiteral(".") + extension);
        }
    }
    const QString list = folder.filePath(base + QStringLiteral(".filelist.txt"));
    // The file list is a side file and comes with its own question for the case that it already
    // exists.
    files.beside.append(
        {list, GetTextFormatted(QStringLiteral("STRING_CONST.general.confirmation.sideFileExists.fileList"), {list})});
    return files;
}

// The same forecast for the tile set alone. exportAll also calls it after its commit to tell the
// set's files from the rest. Without a writer for the chosen type it is empty.
TFilesToWrite TTileMapEngine::exportTileLibraryFilesWritten(const QString& fileName)
{
    ITileExportAccessors* accessors = TileExportAccessors();
    ITileExportImageWriter* writer =
        accessors != nullptr ? accessors->getImageFileAccessor(FExportSettings.tileLibraryFileType) : nullptr;
    if (writer == nullptr)
        return {};
    TFilesToWrite files;
    const auto add = [&files, writer](const QString& path, bool withAlpha) {
        // The file name has to be set first, because sideFilesWritten takes no path and answers
        // for the writer's current file.
        writer->setFilename(path);
        files.named << path;
        files.add(writer->sideFilesWritten(withAlpha));
    };
    const QFileInfo target(fileName);
    if (FExportSettings.oneImageFilePerTile) {
        // Alpha is decided tile by tile, as writeTileLibrary passes an alpha image only for tiles
        // that have one.
        for (int32_t i = 0; i < FTileLibrary->getTileCount(); ++i)
            add(TileFileName(target, i, writer->getFileExtension()), FTileLibrary->getTile(i)->alphaFrame() != nullptr);
    } else {
        const TProject* sheet = FExportSettings.tileLibraryProjectUid.isEmpty()
                                    ? nullptr
                                    : findConnectedProject(FExportSettings.tileLibraryProjectUid);
        // The alpha setting comes from the sheet project if there is one, because its picture is
        // then the one exported.
        add(SheetFileName(target, writer->getFileExtension()),
            sheet != nullptr ? sheet->isAlphaEnabled() : FProject.isAlphaEnabled());
    }
    // Matches the condition in writeTileLibrary, so the codes file is announced only when there
    // are codes to save.
    if (FTileLibrary->getTilesHaveCodes()) {
        const QString codes = TileCodesFileName(FExportSettings, FProject);
        files.beside.append(
            {codes, GetTextFormatted(QStringLiteral("STRING_CONST.general.confirmation.sideFileExists.tileCodes"),
                                     {codes})});
    }
    return files;
}
