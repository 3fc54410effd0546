// Saving a project into the container form of the project file.

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "core/scratch_folder.h"
#include "core/settings.h"
#include "core/text_table.h"
#include "fileformats/animation_file_accessor_flc.h"
#include "fileformats/image_file_accessor_bmp.h"
#include "fileformats/image_file_accessor_png.h"
#include "fileformats/one_bit_bmp.h"
#include "fileformats/simple_map_file_accessor.h"
#include "model/image/bitmap.h"
#include "model/image/selection_bitmap.h"
#include "model/project/grid_settings_io.h"
#include "model/project/project.h"
#include "model/render/layer_effect_stack.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/base_tile_settings_file_io.h"
#include "projectio/brush_container.h"
#include "projectio/drawing_aid_settings_io.h"
#include "projectio/files_left_by_projects.h"
#include "projectio/project_file_formats.h"
#include "projectio/project_manager.h"
#include "projectio/project_settings_keys.h"
#include "projectio/project_thumbnail.h"
#include "projectio/zip_tools.h"

namespace {

using namespace ProjectSettingsKeys;

// Only the two named types have a text of their own. Any other value, including one added to the
// enum later, is stored as "unspecified" until it gets a case here.
QString ProjectTypeText(TProjectType type)
{
    switch (type) {
    case ptTileMap: return QStringLiteral("tileMap");
    case ptBitmapFont: return QStringLiteral("bitmapFont");
    default: return QStringLiteral("unspecified");
    }
}

// Everything a save writes, gathered in its private folder.
class TProjectWriter
{
public:
    // `renaming`: the save gives the project the name `fileName`;
    // `withTileSet`: the tile set goes to its own files when its settings say so.
    TProjectWriter(TProject& project, const QString& fileName, bool renaming, bool withTileSet, const QString& folder)
        : FProject(project), FFileName(fileName), FRenaming(renaming), FWithTileSet(withTileSet), FFolder(folder),
          FIni(CombinePath(folder, ProjectEntries::Settings), QStringConverter::Utf8), FFacade(&FIni)
    {
        // The settings file is listed before it exists on disk: its content stays in memory until
        // write() ends with UpdateFile. Being listed here, it is also the first name handed to the
        // archiver.
        FFiles << FIni.fileName();
    }

    // Fills the folder and returns an empty text on success, otherwise the first error. Meant to
    // run once per writer, because files() only grows and a second run would list the entries
    // twice. The list is fit for archiving only after a run that succeeded.
    QString write();
    const QStringList& files() const { return FFiles; }
    // The files of the tile set that the write put in place (its own
    // all-or-nothing commit, made before the project file is written).
    const QStringList& tileSetFiles() const { return FTileSetFiles; }

private:
    // Asking for a path also enters it in the list of files to archive. So call it once per entry,
    // and only for an entry that is really going to be written; a failed write may leave a name
    // without a file, but then saveProject returns before it builds the archive.
    QString path(const QString& entry)
    {
        const QString name = CombinePath(FFolder, entry);
        FFiles << name;
        return name;
    }
    // The number becomes text through FormatSettingsFloat before it reaches the ini file, so the
    // fractional values written through here, such as the version and the zoom levels, share one
    // notation.
    void writeFloat(const QString& section, const QString& key, double value)
    {
        FIni.WriteString(section, key, FormatSettingsFloat(value));
    }
    void writeFirstSettings();
    QString writeTileMapData();
    void writeOptions();
    void writeLayers();
    void writeLightTable();
    void writeTimeLine();
    void writeFiles();
    QString writeLayerAnimations();
    QString writeMask();
    QString writeSpareFrame();
    QString writeBrushes();

    // Held by reference and not owned: the project has to outlive the writer and should not change
    // while write() runs, since the sections and entries are read from it one after another.
    TProject& FProject;
    // The final target of the save. The writer does not write to it; the name serves as the base
    // for relative paths and as the project's own name in the list of connected projects.
    QString FFileName;
    bool FRenaming;
    bool FWithTileSet;
    QString FFolder;
    // Must stay declared before FFacade, which is given its address. Members are built in the
    // order of declaration, not in that of the initializer list.
    TMemIniFile FIni;
    TPropertyContainerFacade FFacade;
    QStringList FFiles;
    QStringList FTileSetFiles;
};

// Fills the identification section and the main part of the settings section. Nothing can fail
// here, as the values only go into FIni. The tile map, mask and spare frame steps add further keys
// to the same settings section later.
void TProjectWriter::writeFirstSettings()
{
    TProject& p = FProject;
    writeFloat(IdentSection, QStringLiteral("version"), CurrentFileVersion);
    const QString s = SettingsSection;
    FIni.WriteString(s, QStringLiteral("projectType"), ProjectTypeText(p.projectType));
    FIni.WriteInteger(s, QStringLiteral("width"), p.getWidth());
    FIni.WriteInteger(s, QStringLiteral("height"), p.getHeight());
    FIni.WriteInteger(s, QStringLiteral("frameCount"), p.getFrameCount());
    writeFloat(s, QStringLiteral("zoomLevel"), p.ZoomLevel);
    writeFloat(s, QStringLiteral("zoomLevelAnimWindow"), p.ZoomLevelAnimWindow);
    writeFloat(s, QStringLiteral("zoomCenter.x"), p.zoomCenter.Fx);
    writeFloat(s, QStringLiteral("zoomCenter.y"), p.zoomCenter.Fy);
    FIni.WriteInteger(s, QStringLiteral("firstFrame"), p.timeLine()->playbackStartFrame());
    FIni.WriteInteger(s, QStringLiteral("lastFrame"), p.timeLine()->playbackEndFrame());
    FIni.WriteInteger(s, QStringLiteral("currentFrame"), p.getActiveFrameIndex());
    FIni.WriteInteger(s, QStringLiteral("timeLineStartPosition"), p.timeLine()->displayStartPosition());
    FIni.WriteInteger(s, QStringLiteral("transparentColor"), p.transparentColorIndex());
    FIni.WriteBool(s, QStringLiteral("enableAlpha"), p.isAlphaEnabled());
    FIni.WriteString(s, QStringLiteral("windowLayoutName"), p.windowLayoutName());
    p.gradients(fctIndexedColor)->save(FIni, s);
    // Without alpha the project's alpha gradients are not written at all, so a file of such a
    // project holds the gradients of the color plane only.
    if (p.isAlphaEnabled())
        p.gradients(fctAlpha)->save(FIni, s);
    FIni.WriteString(s, QStringLiteral("stencil"), p.stencil()->toString());
    WriteSnapGridKeys(FIni, s, *p.lockGrid());
    WriteSymmetryKeys(FIni, s, *p.symmetry());
    WriteGridSettings(FFacade, s, p.gridSettings);
    const TPatternRepeatSettings& pattern = p.getPatternDrawProcessor()->getSettings();
    FIni.WriteInteger(s, QStringLiteral("patternrepeat.repeat.x"), pattern.patternRepeatX);
    FIni.WriteInteger(s, QStringLiteral("patternrepeat.repeat.y"), pattern.patternRepeatY);
    FIni.WriteInteger(s, QStringLiteral("patternrepeat.shiftValue"), pattern.shiftValue);
    FIni.WriteInteger(s, QStringLiteral("patternrepeat.shiftDivider"), pattern.shiftDivider);
    FIni.WriteInteger(s, QStringLiteral("patternrepeat.shiftMode"), pattern.shiftMode);
    WriteStereoDrawingKeys(FIni, s, *p.stereoDrawProcessor());
    const TFrameExportSettings& e = p.frameExportSettings;
    FIni.WriteInteger(s, QStringLiteral("frameExport.firstFrame"), e.firstFrame);
    FIni.WriteInteger(s, QStringLiteral("frameExport.lastFrame"), e.lastFrame);
    FIni.WriteInteger(s, QStringLiteral("frameExport.layerSelection"), e.layerSelection);
    FIni.WriteBool(s, QStringLiteral("frameExport.flattenLayers"), e.flattenLayers);
    FIni.WriteBool(s, QStringLiteral("frameExport.flattenToBackgroundColor"), e.flattenToBackgroundColor);
    FIni.WriteBool(s, QStringLiteral("frameExport.includeEffects"), e.includeEffects);
    FIni.WriteBool(s, QStringLiteral("frameExport.defined"), e.defined);
    FIni.WriteString(s, QStringLiteral("frameExport.imageSeriesFileNamePrefix"), e.imageSeriesFileNamePrefix);
    FIni.WriteString(s, QStringLiteral("frameExport.imageSeriesFileNameStartIndex"), e.imageSeriesFileNameStartIndex);
    FIni.WriteString(s, QStringLiteral("frameExport.imageSeriesExportFolder"), e.imageSeriesExportFolder);
    FIni.WriteString(s, QStringLiteral("frameExport.imageSeriesExportFileType"), e.imageSeriesExportFileType);
    FIni.WriteInteger(s, QStringLiteral("frameExport.zoomValue"), e.zoomValue);
    FIni.WriteBool(s, QStringLiteral("frameExport.scalePixelSize"), e.scalePixelSize);
    // The AVI compression: a handler of 0 means not chosen yet.
    const TAviCompressOptions& avi = p.AviCompressOptions;
    // While no compression has been chosen, the fields of the structure are not read; the fixed
    // values below go into the file instead. All six keys are therefore present in either case.
    const bool aviDefined = p.AviCompressOptionsDefined;
    FIni.WriteInteger(s, QStringLiteral("avi.AVICO_dwFlags"), aviDefined ? int32_t(avi.dwFlags) : 14);
    FIni.WriteInteger(s, QStringLiteral("avi.AVICO_fccHandler"), aviDefined ? int32_t(avi.fccHandler) : 0);
    FIni.WriteInteger(s, QStringLiteral("avi.AVICO_dwQuality"), aviDefined ? int32_t(avi.dwQuality) : -1);
    FIni.WriteInteger(s, QStringLiteral("avi.AVICO_dwKeyFrameEvery"), aviDefined ? int32_t(avi.dwKeyFrameEvery) : -1);
    FIni.WriteInteger(s, QStringLiteral("avi.AVICO_dwBytesPerSecond"), aviDefined ? int32_t(avi.dwBytesPerSecond) : 0);
    FIni.WriteInteger(s, QStringLiteral("avi.AVICO_dwInterleaveEvery"), aviDefined ? int32_t(avi.dwInterleaveEvery) : 1);
    p.colorConstraintSettings()->save(FFacade, s, QStringLiteral("colorConstraints"));
}

// Writes the tile settings, the connected projects, the library images, the tile codes and one map
// per layer and frame, and last of all the tile set outside the folder. From the images on, each
// stage runs only while the result is still empty, so a failure keeps the later stages from
// starting.
QString TProjectWriter::writeTileMapData()
{
    TTileMapEngine* engine = TTileMapEngine::of(FProject);
    // A project without an engine is no error: the empty text lets write() go on, and no tile map
    // keys or entries are made.
    if (engine == nullptr)
        return {};
    const QString s = SettingsSection;
    ITileLibrary& library = *engine->tileLibrary();
    FIni.WriteInteger(s, QStringLiteral("tileMapping.tileWidth"), engine->tileWidth());
    FIni.WriteInteger(s, QStringLiteral("tileMapping.tileHeight"), engine->tileHeight());
    FIni.WriteInteger(s, QStringLiteral("tileMapping.tilesCount"), library.getTileCount());
    FIni.WriteBool(s, QStringLiteral("tileMapping.allowMirrorX"), engine->isAllowMirrorX());
    FIni.WriteBool(s, QStringLiteral("tileMapping.allowMirrorY"), engine->isAllowMirrorY());
    FIni.WriteBool(s, QStringLiteral("tileMapping.syncModeEnabled"), engine->syncModeEnabled());
    FIni.WriteInteger(s, QStringLiteral("tileMapping.showTileIndexesOnCanvas"), engine->showTileIndexesOnCanvas());
    engine->storeExportSettings(FFacade, QStringLiteral("tileMapExport"));
    engine->storeTilesSetDisplaySettings(FFacade, QStringLiteral("tileSetDisplay"));
    // Counts the entries really written, not those visited, so the key numbers have no gaps. With
    // three connected projects of which the second has no file name, the keys carry the numbers 0
    // and 1 and the stored count is 2.
    int32_t written = 0;
    for (const auto& entry : engine->connectedMapProjects().projects()) {
        // The project's own entry names the file being written, also on its first
        // save; another project never saved has no path to point at.
        const QString name = FRenaming && entry->projectId == FProject.uid() ? FFileName : entry->projectFilename;
        if (name.isEmpty() || IsRelativePath(name))
            continue;
        // Stored relative to the project file being saved, not to the place it was loaded from.
        // The links thus stay right when the files are moved together, and a save under another
        // folder calculates them anew.
        FIni.WriteString(s, QStringLiteral("tileMapping.connectedProject.") + QString::number(written) + ".file",
                         GetRelativePath(FFileName, name));
        ++written;
    }
    FIni.WriteInteger(s, QStringLiteral("tileMapping.connectedProjects"), written);

    // Frames count from 1, so this is the first frame. Its palette gives the library images their
    // colors.
    const TFrame* paletteFrame = FProject.getFramePlane(1, fctIndexedColor);
    // Starts zeroed and stays so when the project has no alpha; createTileFrames takes a table in
    // either case.
    TRGBTable8 alphaTable{};
    if (const TFrame* alphaFrame = FProject.isAlphaEnabled() ? FProject.getFramePlane(1, fctAlpha) : nullptr)
        alphaTable = *alphaFrame->getRgbTablePtr();
    std::unique_ptr<TFrame> colorFrame;
    std::unique_ptr<TFrame> alphaFrame;
    library.createTileFrames(*paletteFrame->getRgbTablePtr(), alphaTable, colorFrame, alphaFrame, -1);
    // Whatever the library returned for alpha is dropped when the project has none. The test on
    // alphaFrame below then skips the alpha image, and no such entry gets into the archive.
    if (!FProject.isAlphaEnabled())
        alphaFrame.reset();
    if (!colorFrame)
        return GetText(QStringLiteral("STRING_CONST.000D"));
    TImageFileAccessorBmp bmp;
    bmp.setFilename(path(ProjectEntries::TileLibrary));
    QString result = bmp.writeImage(colorFrame.get(), nullptr, QString());
    // The same accessor serves both images, so it needs the new file name before the second write.
    // The alpha image is tried only once the color image is written.
    if (result.isEmpty() && alphaFrame) {
        bmp.setFilename(path(ProjectEntries::TileLibraryAlpha));
        result = bmp.writeImage(alphaFrame.get(), nullptr, QString());
    }
    if (result.isEmpty())
        result = TBaseTileSettingsFileIo::saveToFile(path(ProjectEntries::TileCodes), library);
    if (result.isEmpty()) {
        TSimpleMapFileAccessor stm;
        const TProjectLayerStack& stack = *FProject.layerStack();
        // The position counts all layers, also those skipped for having no frames, so that the
        // entry name matches the layer number used in the layers section. If layer 0 has no frames
        // and layer 1 has, the first map is named for position 1.
        for (int32_t position = 0; position < stack.count(); ++position) {
            const TProjectLayer* layer = stack.layer(position);
            if (!layer->hasFrames())
                continue;
            for (int32_t frame = 1; frame <= FProject.getFrameCount(); ++frame) {
                const TTileMap* map = engine->getTileMap(layer->id(), frame);
                // The null test comes first on purpose: for a missing map path() is not reached,
                // so no name is listed for a file that cannot be written.
                if (map == nullptr || !stm.saveToFile(path(ProjectEntries::layerTileMap(position, frame)), *map)) {
                    // The break leaves the frame loop only, so the following layers are still
                    // tried. This test keeps the message of the first failure from being replaced
                    // by a later one.
                    if (result.isEmpty())
                        result = map == nullptr ? GetText(QStringLiteral("STRING_CONST.028D")) : stm.lastError();
                    break;
                }
            }
        }
    }
    const TExportSettings& exportSettings = engine->exportSettings();
    // The one step that writes outside the private folder, which is why it comes after the tile
    // entries have succeeded. It needs the caller's consent, the project's own switch and a file
    // name. Later steps of the save can still fail after it.
    if (result.isEmpty() && FWithTileSet && exportSettings.autoSaveTileLibraryOnProjectSave
        && !exportSettings.tileLibraryFileName.isEmpty()) {
        result = engine->exportTileLibrary(exportSettings.tileLibraryFileName, nullptr);
        // Filled only after a successful export, so the message built in saveProject does not name
        // files that were left alone.
        if (result.isEmpty())
            FTileSetFiles = SavedFilesOf(exportSettings.tileLibraryFileName);
    }
    return result;
}

void TProjectWriter::writeOptions()
{
    const TProjectSettings& settings = *FProject.projectSettings();
    const QString o = OptionsSection;
    FIni.WriteInteger(o, QStringLiteral("redBits"), settings.channels().redBits);
    FIni.WriteInteger(o, QStringLiteral("greenBits"), settings.channels().greenBits);
    FIni.WriteInteger(o, QStringLiteral("blueBits"), settings.channels().blueBits);
    FIni.WriteInteger(o, QStringLiteral("alphaBits"), settings.channels().alphaBits);
    FIni.WriteInteger(o, QStringLiteral("cursorHotSpotX"), settings.cursorHotSpotX());
    FIni.WriteInteger(o, QStringLiteral("cursorHotSpotY"), settings.cursorHotSpotY());
    FIni.WriteInteger(o, QStringLiteral("gifLoopCount"), settings.gifLoopCount());
    FIni.WriteBool(o, QStringLiteral("loopGif"), settings.loopGif());
    FIni.WriteBool(o, QStringLiteral("optimizeGifColors"), settings.optimizeGifColors());
    FIni.WriteBool(o, QStringLiteral("useFps"), settings.useFps());
    FIni.WriteBool(o, QStringLiteral("saveImageWithLeastColors"), settings.saveImageWithLeastColors());
    FIni.WriteBool(o, QStringLiteral("saveTrueColorWithPalette"), settings.saveTrueColorWithPalette());
    FIni.WriteBool(o, QStringLiteral("expandDelayForAVI"), settings.expandDelayForAVI());
    FIni.WriteBool(o, QStringLiteral("storeThumbnail"), settings.storeThumbnail());
    FIni.WriteInteger(o, QStringLiteral("autoBackupFiles"), settings.autoBackupFiles());
    FIni.WriteInteger(o, QStringLiteral("autoBackupTime"), settings.autoBackupTime());
    writeFloat(o, QStringLiteral("tileWindowZoomFactor"), settings.tileWindowZoomFactor());
    // The pixel size comes from the same settings object but is stored in the settings section,
    // not among the options, so it has to be looked up there.
    FIni.WriteInteger(SettingsSection, QStringLiteral("pixelWidth"), settings.pixelSize().x);
    FIni.WriteInteger(SettingsSection, QStringLiteral("pixelHeight"), settings.pixelSize().y);
}

// Layers are stored by their position from 0, as "layer0.", "layer1." and so on. The layer
// animations and tile maps use the same position in their entry names, so the numbering here and
// there must stay in step.
void TProjectWriter::writeLayers()
{
    const TProjectLayerStack& stack = *FProject.layerStack();
    const QString l = LayersSection;
    FIni.WriteInteger(l, QStringLiteral("backgroundColor"), static_cast<int32_t>(stack.backgroundColor));
    FIni.WriteInteger(l, QStringLiteral("backgroundColorIndex"), stack.backgroundColorIndex);
    FIni.WriteInteger(l, QStringLiteral("backGroundMode"), stack.backGroundMode);
    for (int32_t i = 0; i < stack.count(); ++i) {
        const TProjectLayer& layer = *stack.layer(i);
        const QString key = QStringLiteral("layer") + QString::number(i);
        FIni.WriteString(l, key + ".id", layer.id());
        FIni.WriteInteger(l, key + ".layerType", layer.layerType());
        FIni.WriteBool(l, key + ".visible", layer.isVisible());
        FIni.WriteInteger(l, key + ".transparentColor", layer.transparentColor());
        FIni.WriteString(l, key + ".caption", layer.caption());
        FIni.WriteInteger(l, key + ".opacity", layer.opacity);
        FIni.WriteBool(l, key + ".enableOnionSkin", layer.enableOnionSkin);
        FIni.WriteBool(l, key + ".locked", layer.isLocked());
        FIni.WriteBool(l, key + ".opened", layer.isOpened());
        FIni.WriteString(l, key + ".blendMode", layer.blendModeId());
        FIni.WriteString(l, key + ".parentId", layer.parentId());
        const TLayerEffectStack* effects = TLayerEffectStack::of(layer);
        // A layer without an effect stack gets no effect keys at all, not even a count of 0.
        if (effects == nullptr)
            continue;
        TEffectOptionMap options;
        // The effects are first collected in a map and not written directly, so that the order of
        // the keys in the file can be chosen below.
        WriteLayerEffects(*effects, i, options);
        // Count, switch and identifiers in order, then the options.
        const QString effectKey = key + QStringLiteral(".effects");
        const int32_t count = static_cast<int32_t>(effects->getEffectRenderers().size());
        // For layer 2 with two effects this gives layer2.effects.count, layer2.effects.enabled,
        // layer2.effects0.identifier and layer2.effects1.identifier, in that order.
        QStringList ordered{effectKey + ".count", effectKey + ".enabled"};
        for (int32_t k = 0; k < count; ++k)
            ordered << effectKey + QString::number(k) + ".identifier";
        for (const QString& name : ordered) {
            FIni.WriteString(l, name, options.getValue(name));
            // Taken out once written, so that the loop over the remaining options does not write
            // the same key again.
            options.erase(name);
        }
        QStringList rest;
        for (const auto& [name, value] : options)
            rest << name;
        // Sorting makes the order independent of how the map iterates, so equal settings give
        // equal lines. It is an order of text, not of numbers: the options of effect 10 come
        // before those of effect 2.
        rest.sort();
        for (const QString& name : rest)
            FIni.WriteString(l, name, options.getValue(name));
    }
    FIni.WriteInteger(l, QStringLiteral("layerCount"), stack.count());
    // Without an active layer the key is still written, with an empty value.
    FIni.WriteString(l, QStringLiteral("activeLayerId"), stack.activeLayer() != nullptr ? stack.activeLayer()->id()
                                                                                        : QString());
}

void TProjectWriter::writeLightTable()
{
    const TLightTableSettings& t = FProject.lightTableSettings;
    const QString s = LightTableSection;
    FIni.WriteInteger(s, QStringLiteral("backwardFramesColor"), static_cast<int32_t>(t.backwardLayerColor));
    FIni.WriteInteger(s, QStringLiteral("forwardFramesColor"), static_cast<int32_t>(t.forwardLayerColor));
    FIni.WriteBool(s, QStringLiteral("backwardFramesColorEnabled"), t.backwardLayerColorEnabled);
    FIni.WriteBool(s, QStringLiteral("forwardFramesColorEnabled"), t.forwardLayerColorEnabled);
    FIni.WriteBool(s, QStringLiteral("keyFramesOnly"), t.keyFramesOnly);
    FIni.WriteBool(s, QStringLiteral("tint"), t.tint);
    FIni.WriteBool(s, QStringLiteral("limit"), t.limit);
    FIni.WriteBool(s, QStringLiteral("activeFrame.show"), t.activeFrame.show);
    FIni.WriteInteger(s, QStringLiteral("activeFrame.opacity"), t.activeFrame.opacity);
    // The number of stored neighbours is fixed, whatever the user has switched on. Both arrays
    // need at least StoredLightTableFrames elements, or the loop reads past their end.
    for (int32_t i = 0; i < StoredLightTableFrames; ++i) {
        const QString n = QString::number(i);
        FIni.WriteBool(s, "forwardFrame" + n + ".show", t.forwardFrames[static_cast<size_t>(i)].show);
        FIni.WriteInteger(s, "forwardFrame" + n + ".opacity", t.forwardFrames[static_cast<size_t>(i)].opacity);
        FIni.WriteBool(s, "backwardFrame" + n + ".show", t.backwardFrames[static_cast<size_t>(i)].show);
        FIni.WriteInteger(s, "backwardFrame" + n + ".opacity", t.backwardFrames[static_cast<size_t>(i)].opacity);
    }
}

void TProjectWriter::writeTimeLine()
{
    TTimeLine& timeLine = *FProject.timeLine();
    const QString s = TimeLineSection;
    // Numbers the key frames without gaps, apart from the frame they sit on. Key frames on frames
    // 1 and 5 become keyFrame0 with frameNumber 1 and keyFrame1 with frameNumber 5, and
    // keyFrameCount is 2.
    int32_t n = 0;
    for (int32_t frame = 1; frame <= timeLine.getFrameCount(); ++frame) {
        const TTimeLineKeyFrame* keyFrame = timeLine.getEntry(frame);
        if (keyFrame == nullptr)
            continue;
        const QString key = QStringLiteral("keyFrame") + QString::number(n);
        FIni.WriteInteger(s, key + ".frameNumber", frame);
        FIni.WriteInteger(s, key + ".color", static_cast<int32_t>(keyFrame->color));
        FIni.WriteBool(s, key + ".isMain", keyFrame->isMain);
        FIni.WriteString(s, key + ".caption", keyFrame->title);
        ++n;
    }
    FIni.WriteInteger(s, QStringLiteral("keyFrameCount"), n);
    FIni.WriteString(s, QStringLiteral("audio.filePath"), timeLine.audio().filePath);
    FIni.WriteInteger(s, QStringLiteral("audio.startFrame"), timeLine.audio().startFrame);
    FIni.WriteBool(s, QStringLiteral("audio.mute"), timeLine.audio().mute);
}

void TProjectWriter::writeFiles()
{
    const QString s = FilesSection;
    if (!FProject.animationFileName.isEmpty()) {
        FIni.WriteString(s, QStringLiteral("animationFile"), FProject.animationFileName);
        FIni.WriteString(s, QStringLiteral("animationFileType"), FProject.animationFileType);
        FIni.WriteInteger(s, QStringLiteral("animationStripRows"), FProject.spriteSheetRows);
    }
    QStringList lines;
    // Takes back the animation keys written just above, so that they and the image lines appended
    // below go out together in the one WriteSectionValues call at the end.
    FIni.ReadSectionValues(s, lines);
    for (int32_t frame = 1; frame <= FProject.timeLine()->getFrameCount(); ++frame) {
        const TFrameSettings* settings = FProject.timeLine()->getFrameSettings(frame);
        if (!settings->hasImageFile())
            continue;
        // Here the key carries the frame number itself, so gaps are normal: if only frame 3 has an
        // image file, the lines are imageFile.3 and imageFileType.3.
        lines << QStringLiteral("imageFile.") + QString::number(frame) + u'=' + settings->imageFileName;
        lines << QStringLiteral("imageFileType.") + QString::number(frame) + u'=' + settings->imageFileType;
    }
    // Written also when empty: the section is part of every settings entry.
    FIni.WriteSectionValues(s, lines);
}

// Writes one animation per layer that has frames and stops at the first failure. One accessor
// serves all layers, so its file name and frame range are set again for each.
QString TProjectWriter::writeLayerAnimations()
{
    TAnimationFileAccessorFlc flc;
    flc.setProject(&FProject);
    const TProjectLayerStack& stack = *FProject.layerStack();
    for (int32_t position = 0; position < stack.count(); ++position) {
        TProjectLayer* layer = stack.layer(position);
        if (!layer->hasFrames())
            continue;
        flc.setFilename(path(ProjectEntries::layerAnimation(position)));
        flc.setFirstFrame(0);
        flc.setFramesToProcess(FProject.getFrameCount());
        // The alpha plane has a file of its own, whose name the accessor derives from the current
        // file name. It must therefore be asked after setFilename; asked earlier, it would give
        // the name belonging to the previous layer.
        if (FProject.isAlphaEnabled())
            FFiles << flc.getPlaneFilename(fctAlpha, QString());
        const QString result = flc.writeAnimation(*layer->framePlanes(), QString());
        if (!result.isEmpty())
            return result;
    }
    return {};
}

QString TProjectWriter::writeMask()
{
    const bool enabled = FProject.isPixelSelectionEnabled();
    // Written in both cases, so the key tells whether a mask entry is to be expected. Without a
    // selection the empty text returned below means success.
    FIni.WriteBool(SettingsSection, QStringLiteral("mask"), enabled);
    if (!enabled)
        return {};
    const std::unique_ptr<TBitmap> bitmap = SelectionTo1BppBitmap(*FProject.pixelSelection()->map());
    if (!bitmap)
        return GetText(QStringLiteral("STRING_CONST.000D"));
    return WriteFileReplacing(path(ProjectEntries::Mask), EncodeOneBitBmp(*bitmap));
}

QString TProjectWriter::writeSpareFrame()
{
    if (!FProject.isSpareFrameEnabled())
        return {};
    // Unlike the mask key, this one is written only when there is a spare frame; a missing key
    // stands for none.
    FIni.WriteBool(SettingsSection, QStringLiteral("hasSpareFrame"), true);
    auto png = CreateProjectFilePngAccessor();
    png->setFilename(path(ProjectEntries::SpareFrame));
    TFrame* alpha = FProject.isAlphaEnabled() ? FProject.getSpareFrame(fctAlpha) : nullptr;
    // Called only to list the alpha entry for the archive; the returned name is not needed. The
    // accessor receives just the main file name, so this entry name has to agree with the one it
    // uses for the alpha image.
    if (alpha != nullptr)
        path(ProjectEntries::SpareFrameAlpha);
    return png->writeImage(FProject.getSpareFrame(fctIndexedColor), alpha, QString());
}

QString TProjectWriter::writeBrushes()
{
    // Null both when the project has no brush container and when it has one of another class. An
    // empty container is saved then, so the brushes entry is part of the archive in each case.
    auto* brushes = dynamic_cast<TBrushContainer*>(FProject.brushContainer());
    const QString file = path(ProjectEntries::Brushes);
    if (brushes != nullptr)
        return brushes->saveToFile(file);
    TBrushContainer empty;
    return empty.saveToFile(file);
}

// The steps that only fill FIni run even after a tile map failure, while the steps that create
// files are skipped once there is an error. The first error is the one returned.
QString TProjectWriter::write()
{
    writeFirstSettings();
    QString result;
    if (FProject.projectType == ptTileMap)
        result = writeTileMapData();
    writeOptions();
    writeLayers();
    writeLightTable();
    writeTimeLine();
    writeFiles();
    if (result.isEmpty())
        result = writeLayerAnimations();
    // After an earlier failure no mask file is made, so the key is set to false to agree with
    // that.
    if (result.isEmpty())
        result = writeMask();
    else
        FIni.WriteBool(SettingsSection, QStringLiteral("mask"), false);
    if (result.isEmpty())
        result = writeSpareFrame();
    if (result.isEmpty())
        result = writeBrushes();
    // Has to come last, because the mask and spare frame steps still add keys, which would
    // otherwise be missing on disk. It also runs after a failure, but its own error is reported
    // only if nothing went wrong before.
    const QString iniError = FIni.UpdateFile();
    return result.isEmpty() ? iniError : result;
}

// Writes the thumbnail (when any) and the archive as the new target in one
// rename; the old target stays whole until then.
QString WriteProjectFile(const QString& fileName, const QByteArray& thumbnail, const QString& archive)
{
    // Opened before the writer, so that an unreadable archive ends the save before any replacement
    // of the target has begun.
    QFile source(archive);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    TSafeFileWriter writer(fileName);
    if (!writer.open())
        return writer.errorString();
    // The thumbnail goes in front and the archive follows directly, with no length or separator
    // between them. Without a thumbnail the file begins with the archive itself.
    if (!thumbnail.isEmpty() && !writer.write(thumbnail))
        return writer.errorString();
    // Copying in blocks of 1,048,576 bytes keeps memory use independent of the archive's size. An
    // archive of 2.5 MiB takes three rounds, the last with half a block.
    constexpr qint64 BlockSize = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray block = source.read(BlockSize);
        // An empty block before the end of the file means that reading failed. The writer then has
        // no error of its own, and the text comes from the source instead. Returning here skips
        // commit, so the target is not replaced.
        if (block.isEmpty() || !writer.write(block))
            return writer.errorString().isEmpty() ? source.errorString() : writer.errorString();
    }
    return writer.commit();
}

} // namespace

// Wraps saveProject with what must be undone afterwards, the progress display and the pattern
// drawing mode, and turns a standard exception into an error text. Callers thus see such a failure
// like any other: a text that is not empty.
QString TProjectManager::save(TProject& project, const QString& fileName, bool updateProjectFileName)
{
    // Remembered because the mode is off while the project is saved. It is switched on again below
    // after success and failure alike, but only if it was on before.
    const bool patternDrawing = project.isPatternDrawingEnabled();
    if (patternDrawing)
        project.enablePatternDrawing(false);
    ReportProgress(FProgressId, 1);
    QString result;
    try {
        result = saveProject(project, fileName, updateProjectFileName);
    } catch (const std::exception& exception) {
        result = QStringLiteral("Error saving project.\r\n") + QString::fromUtf8(exception.what());
    }
    if (patternDrawing)
        project.enablePatternDrawing(true);
    ReportProgress(FProgressId, 0);
    return result;
}

// Gathers the entries in a scratch folder, packs them and replaces the target in one step; the
// project object takes on its new state only after that. With updateProjectFileName false, backups
// are skipped, and the project keeps its name, its file version and its mark for unsaved changes.
QString TProjectManager::saveProject(TProject& project, const QString& fileName, bool updateProjectFileName)
{
    // What an earlier save that was killed left beside the file; not while
    // the program's last resort runs, which does nothing it need not do.
    if (!FWritingEmergencyBackups)
        RemoveAbandonedTemporaryFiles(QFileInfo(fileName).absolutePath());
    // Backups belong to normal saves: a failed copy stops the save before the
    // project file is touched.
    if (updateProjectFileName) {
        QString error = project.rotateBackups();
        if (!error.isEmpty())
            return error;
        const QString oneTimeCopy = RemoveFileExtension(fileName) + QStringLiteral(".backup.tsr");
        // Keeps the file as it was before its first save in the current format: for map.tsr the
        // copy is map.backup.tsr. An existing copy is not overwritten, since it may hold the older
        // original. After a successful save the version set below makes this test false.
        if (QFile::exists(fileName) && project.fileVersion() < CurrentFileVersion && !QFile::exists(oneTimeCopy)) {
            // Needs a name: an unnamed temporary would end with its own statement, before the copy
            // is made.
            const TOwnFilesScope ownCopy;
            error = CopyFileReplacing(fileName, oneTimeCopy);
            if (!error.isEmpty())
                return error;
        }
    }

    // Declared before the writer and in use until the end: the entries lie in it, and so does the
    // archive that WriteProjectFile reads.
    TScratchFolder folder(QStringLiteral("tessary-save"));
    if (!folder.isValid())
        return QStringLiteral("Error saving project.\r\n") + folder.errorString();
    // An emergency backup writes nothing but itself: the user's tile-set files
    // are no part of it.
    TProjectWriter writer(project, fileName, updateProjectFileName, !FWritingEmergencyBackups, folder.path());
    // The tile set is put in place before the project file is written (a
    // failed tile set keeps the project file as it was); should the project
    // file then fail, the user learns which files of the tile set are new.
    const auto withTileSetTold = [&writer](const QString& error) {
        // Reads the list when an error is reported, not when the lambda is created, so it sees
        // what write() has exported since. With nothing exported, the error passes through
        // unchanged.
        if (writer.tileSetFiles().isEmpty())
            return error;
        return error + QStringLiteral("\r\n")
               + GetTextFormatted(QStringLiteral("STRING_CONST.project.error.tileSetWritten"),
                                  {writer.tileSetFiles().join(QStringLiteral("\r\n"))});
    };
    QString result = writer.write();
    if (!result.isEmpty())
        return withTileSetTold(result);

    // Lies beside the entries but is not in writer.files(), so the archive does not try to contain
    // itself.
    const QString archive = CombinePath(folder.path(), QStringLiteral("archive.zip"));
    result = TZipTools::zipFiles(archive, writer.files(), false);
    if (!result.isEmpty())
        return withTileSetTold(result);
    // Stays empty when the option is off, which WriteProjectFile takes as the sign to write no
    // thumbnail.
    QByteArray thumbnail;
    if (project.projectSettings()->storeThumbnail())
        thumbnail = CreateThumbnailBmp(project);
    result = WriteProjectFile(fileName, thumbnail, archive);
    if (!result.isEmpty())
        return withTileSetTold(result);

    // The legacy side files are no longer read. One the command did not
    // confirm stays where it is: the project itself is saved.
    const QStringList legacy = LegacyProjectSideFiles(fileName);
    for (const QString& side : legacy)
        (void)RemoveFileThroughGate(side);
    // What a later save of this project by its key may replace without
    // asking. A backup in the program's own folder is no save of the user's.
    if (!FWritingEmergencyBackups)
        TakeOverSavedFiles(this, &project, {fileName});
    if (updateProjectFileName) {
        // Comes after the target is in place, so a failed save leaves the project with its old
        // name and still marked as changed. The project is renamed before its engine is told to
        // update the name.
        project.setFileName(fileName);
        if (TTileMapEngine* engine = TTileMapEngine::of(project))
            engine->updateProjectFilename();
        project.setUnsavedChanges(false);
        project.setFileVersion(CurrentFileVersion);
    }
    // The cast keeps the low 32 bits of the milliseconds, which start over after 4,294,967,296 ms,
    // about 49.7 days. The value is therefore no date; it suits only unsigned differences over
    // shorter spans. It is also set for saves that leave the project's name alone.
    project.lastSaveTime = static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch());
    return {};
}
