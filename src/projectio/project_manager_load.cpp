// Loading a project file in any of its three forms.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/app_event_queue.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/recent_files.h"
#include "core/safe_file_writer.h"
#include "core/scratch_folder.h"
#include "core/settings.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "fileformats/animation_file_accessor_flc.h"
#include "fileformats/flc_reader.h"
#include "fileformats/image_file_accessor_bmp.h"
#include "fileformats/image_file_accessor_png.h"
#include "fileformats/one_bit_bmp.h"
#include "fileformats/simple_map_file_accessor.h"
#include "model/image/bitmap.h"
#include "model/image/selection_bitmap.h"
#include "model/project/grid_settings_io.h"
#include "model/project/pattern_draw_processor.h"
#include "model/project/project.h"
#include "model/render/layer_effect_stack.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/base_tile_settings_file_io.h"
#include "projectio/brush_container.h"
#include "projectio/drawing_aid_settings_io.h"
#include "projectio/files_left_by_projects.h"
#include "projectio/project_entry_limits.h"
#include "projectio/project_file_formats.h"
#include "projectio/project_manager.h"
#include "projectio/project_settings_keys.h"
#include "projectio/zip_tools.h"

namespace {

using namespace ProjectSettingsKeys;

// readLayers() accepts a canvas side from 1 up to and including this value and refuses 32001 as an
// invalid project. readTileMaps() allows the picture of the tile library four times as much per
// side, that is 128000.
constexpr int32_t MaxSide = 32000;
// A stored tile count above this is not an error: readTileMaps() then passes -1, the same value it
// uses when the count is missing.
constexpr int32_t MaxTiles = 65536;

// An empty text means there is nothing to tell, so a caller may pass on a result without testing
// it first. Without an event queue the text is dropped.
void ShowError(const QString& text)
{
    if (text.isEmpty())
        return;
    if (TAppEventQueue* queue = AppEventQueue()) {
        TMessagePopupEvent event(text, mtError, {mbOK});
        queue->process(&event, false);
    }
}

QString InvalidProjectText()
{
    return GetText(QStringLiteral("STRING_CONST.general.error.invalidProject"));
}

// Copies the archive behind a thumbnail into the folder; the copy has the
// project file's name.
QString ExtractZipPart(const QString& fileName, const QString& folder, QString& error)
{
    error.clear();
    QFile source(fileName);
    if (const QString refusal = OpenUserFileForReading(source); !refusal.isEmpty()) {
        error = FileErrorText(GetText(QStringLiteral("STRING_CONST.001A")), fileName, refusal);
        return {};
    }
    // The prefix is six bytes long: bytes 0 and 1 are not looked at here, bytes 2 to 5 give the
    // position where the archive starts. A shorter file cannot hold that position and is refused.
    const QByteArray header = source.read(6);
    if (header.size() < 6) {
        error = GetText(QStringLiteral("STRING_CONST.0037")) + QStringLiteral(" [") + fileName + u']';
        return {};
    }
    // The position is stored with its lowest byte first: the bytes 06 01 00 00 give 0x106 = 262.
    // Each byte goes through uint8_t because a plain char may be signed and 0x80 would otherwise
    // spread its sign over the higher bits. The last byte is widened to uint32_t first, since
    // shifting it as an int by 24 could reach the sign bit.
    const uint32_t offset = static_cast<uint8_t>(header[2]) | (static_cast<uint8_t>(header[3]) << 8)
                          | (static_cast<uint8_t>(header[4]) << 16) | (uint32_t{static_cast<uint8_t>(header[5])} << 24);
    // A position below 6 would lie inside the prefix itself, and one at or past the end would
    // leave nothing to copy. The seek stands last so that it runs with a checked position.
    if (offset < 6 || offset >= static_cast<uint64_t>(source.size()) || !source.seek(offset)) {
        error = InvalidProjectText() + QStringLiteral("\r\n\r\n") + fileName;
        return {};
    }
    // The copy must keep the file name with its extension, because load() runs scanType() on it
    // again and that gives no kind for a name that does not end in ".tsr".
    const QString result = CombinePath(folder, QFileInfo(fileName).fileName());
    QFile target(result);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = target.errorString();
        return {};
    }
    // Copying in blocks of 1 MiB keeps the memory use independent of the size of the archive. An
    // empty block before the end of the source counts as a read failure, and a short write as a
    // write failure; the error text is taken from the file that failed.
    constexpr qint64 BlockSize = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray block = source.read(BlockSize);
        if (block.isEmpty() || target.write(block) != block.size()) {
            error = block.isEmpty() ? source.errorString() : target.errorString();
            return {};
        }
    }
    return result;
}

// The comparison is exact and case-sensitive. A missing or unknown word gives ptUnspecified
// instead of an error, so such a project still loads, but read() does not run the tile-map stage
// for it.
TProjectType ProjectTypeFromText(const QString& text)
{
    if (text == QStringLiteral("tileMap"))
        return ptTileMap;
    if (text == QStringLiteral("bitmapFont"))
        return ptBitmapFont;
    return ptUnspecified;
}

// Fills the project from the settings and the entries beside it.
class TProjectReader
{
public:
    // The reader keeps references to the manager, the project and the settings, so these must
    // outlive read(). The facade wraps the same settings object for the helpers that take a
    // property container instead of an ini file.
    TProjectReader(TProjectManager& manager, TProject& project, TMemIniFile& ini, const QString& projectFileName,
                   const QString& entryFolder, float version)
        : FManager(manager), FProject(project), FIni(ini), FFacade(&ini), FProjectFileName(projectFileName),
          FFolder(entryFolder), FVersion(version)
    {
    }

    // Shows the errors of each stage; false when a stage that needs a clean
    // state was skipped.
    void read();
    bool hadError() const { return FHadError; }
    // The user stopped the load in the progress display.
    bool cancelled() const { return FCancelled; }

private:
    // The folder is the scratch folder for an archive, and the folder of the project file itself
    // when that file is a plain settings file with its entries beside it.
    QString entry(const QString& name) const { return CombinePath(FFolder, name); }
    // The number is fetched as text and converted by ParseSettingsFloat(); a missing key arrives
    // there as an empty text together with the default.
    double readFloat(const QString& section, const QString& key, double defaultValue) const
    {
        return ParseSettingsFloat(FIni.ReadString(section, key, QString()), defaultValue);
    }
    // Clears the text after showing it, so that read() can use the same variable for the next
    // stage. FHadError stays set from the first error on; read() skips the stages that need a
    // clean state by it, and load() leaves the projects this one depends on unopened.
    void show(QString& error)
    {
        if (error.isEmpty())
            return;
        FHadError = true;
        ShowError(error);
        error.clear();
    }
    void readViewSettings();
    void readOptions();
    QString readLegacyLayers();
    QString readLayers();
    // `onFrameRead` (may be empty) is told of each frame read and stops the
    // reading by answering false.
    QString readLayerAnimation(TProjectLayer& layer, const QString& file, bool withSpareFrame,
                               const TFrameReadObserver& onFrameRead = {});
    void readTimeLine();
    QString readMask();
    QString readSpareFrame();
    QString readBrushes();
    QString readTileMaps();
    void readGradients();
    void finish();

    TProjectManager& FManager;
    TProject& FProject;
    TMemIniFile& FIni;
    TPropertyContainerFacade FFacade;
    QString FProjectFileName;
    QString FFolder;
    // Below FirstLayeredFileVersion the legacy layout is read: one animation for the canvas, tile
    // maps named by frame alone, and numbered gradient keys.
    float FVersion;
    // True when the first picture of the main layer's animation is the spare frame and not frame 1
    // of the canvas. read() must set it before the layers are read, because it shifts the frames
    // by one.
    bool FSpareFrame = false;
    // -1 means that the options store no such colour. readLayers() then puts the background colour
    // index of the layer stack in its place and uses the result as the transparent colour of
    // layers in alpha projects that name none.
    int32_t FLegacyBackgroundColor = -1;
    bool FHadError = false;
    bool FCancelled = false;
};

// Most keys fall back to the value the new project already has, so a file without a key leaves
// that setting as it was made. Numbers that select an enum value are clamped before the cast, so
// that a damaged file cannot produce a value outside the enum.
void TProjectReader::readViewSettings()
{
    TProject& p = FProject;
    const QString s = SettingsSection;
    p.projectType = ProjectTypeFromText(FIni.ReadString(s, QStringLiteral("projectType"), QString()));
    p.ZoomLevel = static_cast<float>(readFloat(s, QStringLiteral("zoomLevel"), Preferences.DefaultZoom));
    p.ZoomValueZSP = p.ZoomLevel;
    p.ZoomLevelAnimWindow = static_cast<float>(readFloat(s, QStringLiteral("zoomLevelAnimWindow"), 1.0));
    p.setWindowLayoutName(FIni.ReadString(s, QStringLiteral("windowLayoutName"), p.windowLayoutName()));
    p.stencil()->fromString(FIni.ReadString(s, QStringLiteral("stencil"), p.stencil()->toString()));
    ReadSnapGridKeys(FIni, s, *p.lockGrid());
    ReadSymmetryKeys(FIni, s, *p.symmetry());
    ReadGridSettings(FFacade, s, p.gridSettings);
    // The grid lines are derived from the grid settings, so this has to follow ReadGridSettings().
    p.calculateGridLineDefinitions();
    // The processor's settings are changed in a copy and handed back in one call to
    // updateSettings() once the values have been limited.
    TPatternRepeatSettings pattern = p.getPatternDrawProcessor()->getSettings();
    pattern.patternRepeatX = FIni.ReadInteger(s, QStringLiteral("patternrepeat.repeat.x"), 5);
    pattern.patternRepeatY = FIni.ReadInteger(s, QStringLiteral("patternrepeat.repeat.y"), 5);
    pattern.shiftValue = FIni.ReadInteger(s, QStringLiteral("patternrepeat.shiftValue"), 0);
    pattern.shiftDivider = FIni.ReadInteger(s, QStringLiteral("patternrepeat.shiftDivider"), 0);
    pattern.shiftMode = static_cast<TPatternRepeatShiftMode>(
        std::clamp(FIni.ReadInteger(s, QStringLiteral("patternrepeat.shiftMode"), 0), 0, 2));
    // Keeps at least one repeat in each direction: a stored 0 or -3 becomes 1, and a value above
    // MaxPatternRepeats becomes that maximum.
    pattern.patternRepeatX = std::clamp(pattern.patternRepeatX, 1, MaxPatternRepeats);
    pattern.patternRepeatY = std::clamp(pattern.patternRepeatY, 1, MaxPatternRepeats);
    p.getPatternDrawProcessor()->updateSettings(pattern, p);
    TFrameExportSettings& e = p.frameExportSettings;
    e.firstFrame = FIni.ReadInteger(s, QStringLiteral("frameExport.firstFrame"), e.firstFrame);
    e.lastFrame = FIni.ReadInteger(s, QStringLiteral("frameExport.lastFrame"), e.lastFrame);
    e.layerSelection = static_cast<TFrameLayerSelection>(std::clamp(
        FIni.ReadInteger(s, QStringLiteral("frameExport.layerSelection"), e.layerSelection), 0,
        static_cast<int32_t>(flsPredefined)));
    e.flattenLayers = FIni.ReadBool(s, QStringLiteral("frameExport.flattenLayers"), e.flattenLayers);
    e.flattenToBackgroundColor =
        FIni.ReadBool(s, QStringLiteral("frameExport.flattenToBackgroundColor"), e.flattenToBackgroundColor);
    e.includeEffects = FIni.ReadBool(s, QStringLiteral("frameExport.includeEffects"), e.includeEffects);
    e.defined = FIni.ReadBool(s, QStringLiteral("frameExport.defined"), false);
    e.imageSeriesFileNamePrefix =
        FIni.ReadString(s, QStringLiteral("frameExport.imageSeriesFileNamePrefix"), e.imageSeriesFileNamePrefix);
    e.imageSeriesFileNameStartIndex = FIni.ReadString(s, QStringLiteral("frameExport.imageSeriesFileNameStartIndex"),
                                                      e.imageSeriesFileNameStartIndex);
    e.imageSeriesExportFolder =
        FIni.ReadString(s, QStringLiteral("frameExport.imageSeriesExportFolder"), e.imageSeriesExportFolder);
    e.imageSeriesExportFileType =
        FIni.ReadString(s, QStringLiteral("frameExport.imageSeriesExportFileType"), e.imageSeriesExportFileType);
    e.zoomValue = FIni.ReadInteger(s, QStringLiteral("frameExport.zoomValue"), e.zoomValue);
    e.scalePixelSize = FIni.ReadBool(s, QStringLiteral("frameExport.scalePixelSize"), e.scalePixelSize);
    // The AVI compression counts as chosen once a handler is stored.
    TAviCompressOptions& avi = p.AviCompressOptions;
    // The ini file yields a signed 32-bit number; the cast brings back the same bits as an
    // unsigned value, so that -1 becomes 4294967295. With a handler of 0 the other compression
    // keys are not read at all.
    avi.fccHandler = uint32_t(FIni.ReadInteger(s, QStringLiteral("avi.AVICO_fccHandler"), 0));
    p.AviCompressOptionsDefined = avi.fccHandler != 0;
    if (p.AviCompressOptionsDefined) {
        avi.dwFlags = uint32_t(FIni.ReadInteger(s, QStringLiteral("avi.AVICO_dwFlags"), 0));
        avi.dwQuality = uint32_t(std::clamp(FIni.ReadInteger(s, QStringLiteral("avi.AVICO_dwQuality"), 0), 0, 10000));
        avi.dwKeyFrameEvery = uint32_t(FIni.ReadInteger(s, QStringLiteral("avi.AVICO_dwKeyFrameEvery"), 0));
        avi.dwBytesPerSecond = uint32_t(FIni.ReadInteger(s, QStringLiteral("avi.AVICO_dwBytesPerSecond"), 0));
        avi.dwInterleaveEvery = uint32_t(FIni.ReadInteger(s, QStringLiteral("avi.AVICO_dwInterleaveEvery"), 0));
    }
    ReadStereoDrawingKeys(FIni, s, *p.stereoDrawProcessor());
}

void TProjectReader::readOptions()
{
    TProjectSettings& settings = *FProject.projectSettings();
    const QString o = OptionsSection;
    // Limits a channel to 2 to 8 bits, where anything below 2 is taken as a full channel: 1 gives
    // 8, 5 stays 5 and 16 gives 8. A missing key sends the current value through the same rule.
    const auto bits = [&](const QString& key, int32_t current) {
        const int32_t value = FIni.ReadInteger(o, key, current);
        return value < 2 ? 8 : std::min(value, 8);
    };
    TChannelBitDepthSettings channels = settings.channels();
    channels.redBits = bits(QStringLiteral("redBits"), channels.redBits);
    channels.greenBits = bits(QStringLiteral("greenBits"), channels.greenBits);
    channels.blueBits = bits(QStringLiteral("blueBits"), channels.blueBits);
    channels.alphaBits = bits(QStringLiteral("alphaBits"), channels.alphaBits);
    settings.setChannels(channels);
    settings.setCursorHotSpotX(FIni.ReadInteger(o, QStringLiteral("cursorHotSpotX"), settings.cursorHotSpotX()));
    settings.setCursorHotSpotY(FIni.ReadInteger(o, QStringLiteral("cursorHotSpotY"), settings.cursorHotSpotY()));
    settings.setGifLoopCount(FIni.ReadInteger(o, QStringLiteral("gifLoopCount"), settings.gifLoopCount()));
    settings.setLoopGif(FIni.ReadBool(o, QStringLiteral("loopGif"), settings.loopGif()));
    settings.setOptimizeGifColors(FIni.ReadBool(o, QStringLiteral("optimizeGifColors"), settings.optimizeGifColors()));
    settings.setUseFps(FIni.ReadBool(o, QStringLiteral("useFps"), settings.useFps()));
    // Three keys feed this one setting, and one of them being true is enough. A stored false under
    // the first key therefore does not switch it off while one of the other two says true.
    settings.setSaveImageWithLeastColors(
        FIni.ReadBool(o, QStringLiteral("saveImageWithLeastColors"), settings.saveImageWithLeastColors())
        || FIni.ReadBool(o, QStringLiteral("saveBmpWidthLeastColors"), false)
        || FIni.ReadBool(o, QStringLiteral("savePngWidthLeastColors"), false));
    settings.setSaveTrueColorWithPalette(
        FIni.ReadBool(o, QStringLiteral("saveTrueColorWithPalette"), settings.saveTrueColorWithPalette()));
    FLegacyBackgroundColor = FIni.ReadInteger(o, QStringLiteral("backgroundColor"), -1);
    settings.setExpandDelayForAVI(FIni.ReadBool(o, QStringLiteral("expandDelayForAVI"), settings.expandDelayForAVI()));
    settings.setStoreThumbnail(FIni.ReadBool(o, QStringLiteral("storeThumbnail"), settings.storeThumbnail()));
    settings.setAutoBackupFiles(FIni.ReadInteger(o, QStringLiteral("autoBackupFiles"), settings.autoBackupFiles()));
    settings.setAutoBackupTime(FIni.ReadInteger(o, QStringLiteral("autoBackupTime"), settings.autoBackupTime()));
    // Without the key the current factor stays untouched; 2.0 is the fallback for a key whose text
    // is not a usable number.
    if (FIni.ValueExists(o, QStringLiteral("tileWindowZoomFactor")))
        settings.setTileWindowZoomFactor(
            static_cast<float>(ParseSettingsFloat(FIni.ReadString(o, QStringLiteral("tileWindowZoomFactor"), {}), 2.0)));
    // The pixel size belongs to the project settings object but is stored in the settings section,
    // not in the options section that the lines above read.
    settings.setPixelSize(TPoint{FIni.ReadInteger(SettingsSection, QStringLiteral("pixelWidth"), 1),
                                 FIni.ReadInteger(SettingsSection, QStringLiteral("pixelHeight"), 1)});
}

// Reads one animation file into the frames of a layer that already has its final size. Without a
// spare frame the pictures go straight into the layer. With one, they go through temporary planes
// that hold one frame more, because the file's first picture belongs to the project's spare frame
// and the others have to move down by one.
QString TProjectReader::readLayerAnimation(TProjectLayer& layer, const QString& file, bool withSpareFrame,
                                          const TFrameReadObserver& onFrameRead)
{
    TAnimationFileAccessorFlc flc;
    flc.setProject(&FProject);
    flc.setOnFrameRead(onFrameRead);
    flc.setFilename(file);
    QString error = flc.getFileInfo(file);
    if (!error.isEmpty())
        return error;
    TFramePlanes& planes = *layer.framePlanes();
    const int32_t frames = FProject.getFrameCount();
    // The planes were sized from the project before this call, so an animation of another size has
    // no place to go and is refused before a frame is decoded.
    if (flc.getWidth() != planes.width() || flc.getHeight() != planes.height())
        return GetText(QStringLiteral("STRING_CONST.0186"));
    flc.setFirstFrame(0);
    if (!withSpareFrame) {
        // The smaller of both counts is used, so that a file with more pictures than the project
        // has frames cannot write past the last one.
        flc.setFramesToProcess(std::min(frames, flc.numberOfFrames()));
        return flc.loadAnimation(planes);
    }
    // For the time of the read this needs memory for a second set of the layer's frames plus one.
    // When it is not available, the memory text is returned and the layer's frames are not
    // touched.
    TFramePlanes temporary(false);
    if (!temporary.setDimensions(planes.enabledPlaneTypes(), planes.width(), planes.height(), frames + 1))
        return GetText(QStringLiteral("STRING_CONST.000D"));
    flc.setFramesToProcess(std::min(frames + 1, flc.numberOfFrames()));
    error = flc.loadAnimation(temporary);
    if (!error.isEmpty())
        return error;
    if (!FProject.createSpareFrame())
        return GetText(QStringLiteral("STRING_CONST.000D"));
    // For a project of 3 frames, temporary frame 1 becomes the spare frame and temporary frames 2,
    // 3 and 4 become frames 1, 2 and 3. Plane types the layer does not hold are passed over, and a
    // type without a spare frame still gets its ordinary frames.
    for (TFrameContainerType type : AllFrameContainerTypes) {
        if (!planes.contains(type))
            continue;
        if (TFrame* spare = FProject.getSpareFrame(type))
            spare->assign(*temporary.getFrame(type, 1));
        for (int32_t frame = 1; frame <= frames; ++frame)
            planes.getFrame(type, frame)->assign(*temporary.getFrame(type, frame + 1));
    }
    return {};
}

// Builds the one canvas layer of a legacy project. Its size and frame count come from the
// animation file and not from the settings. The light-table section then describes further layers:
// an entry without a project file names the canvas itself, an entry with one becomes an effect on
// the canvas layer that shows that other project.
QString TProjectReader::readLegacyLayers()
{
    TProject& p = FProject;
    TProjectLayerStack& stack = *p.layerStack();
    const QString lt = LegacyLightTableSection;
    const int32_t red = std::clamp(FIni.ReadInteger(lt, QStringLiteral("backgroundColorRed"), 0), 0, 255);
    const int32_t green = std::clamp(FIni.ReadInteger(lt, QStringLiteral("backgroundColorGreen"), 0), 0, 255);
    const int32_t blue = std::clamp(FIni.ReadInteger(lt, QStringLiteral("backgroundColorBlue"), 0), 0, 255);
    // Packed as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000. The clamping above keeps
    // one component from running into the bits of its neighbour.
    stack.backgroundColor = static_cast<uint32_t>((red << 16) | (green << 8) | blue);
    stack.backGroundMode =
        FIni.ReadBool(lt, QStringLiteral("useBackgroundColor"), false) ? lbmColor : lbmTransparencyPattern;
    if (FIni.ReadBool(SettingsSection, QStringLiteral("enableTransparency"), false))
        p.setTransparentColorIndex(
            std::clamp(FIni.ReadInteger(SettingsSection, QStringLiteral("transparentColor"), 0), -1, 255));

    // The name is derived from the settings file that was read. For an archive that is the copy in
    // the scratch folder, for a plain settings file the animation lies beside the project.
    const QString animation = ReplaceFileExtension(FIni.fileName(), QStringLiteral("tsd"));
    TAnimationFileAccessorFlc flc;
    QString error = flc.getFileInfo(animation);
    if (!error.isEmpty())
        return error;
    // The spare frame is one of the pictures in the file but not a frame of the project: 5
    // pictures with a spare frame make 4 frames. A file that holds nothing but the spare frame
    // gives 0 and is refused.
    const int32_t frames = flc.numberOfFrames() - (FSpareFrame ? 1 : 0);
    if (frames < 1 || !p.setSize(flc.getWidth(), flc.getHeight(), frames))
        return GetText(QStringLiteral("STRING_CONST.0186"));
    TProjectLayer* layer = stack.getFirstAnimationLayer();
    // An error here does not end the method. The captions and the effects for other projects are
    // still read, and the error is returned at the end.
    error = readLayerAnimation(*layer, animation, FSpareFrame);
    if (error.isEmpty())
        stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());

    const int32_t layerCount = std::clamp(FIni.ReadInteger(lt, QStringLiteral("layerCount"), 0), 0,
                                          TProjectLayerStack::MaxLayers);
    TLayerEffectStack* effects = TLayerEffectStack::of(*layer);
    for (int32_t i = 0; i < layerCount; ++i) {
        const QString key = QStringLiteral("layer") + QString::number(i);
        const QString projectFile = FIni.ReadString(lt, key + QStringLiteral("_projectFilename"), QString());
        if (projectFile.isEmpty()) {
            layer->setCaption(FIni.ReadString(lt, key + QStringLiteral("_name"), layer->caption()));
            // This applies when the project has no alpha, no transparent colour is set yet and
            // there is more than one entry. The first entry that stores a colour therefore wins,
            // and a colour already taken from the settings section is not replaced.
            if (!p.isAlphaEnabled() && p.transparentColorIndex() == -1 && layerCount > 1)
                p.setTransparentColorIndex(
                    std::clamp(FIni.ReadInteger(lt, key + QStringLiteral("_transparentColor"), -1), -1, 255));
            continue;
        }
        if (effects == nullptr)
            continue;
        // Relative names count from the folder of the project file, not from the scratch folder
        // the settings may lie in. With the project /work/art/hero.tsr, "..\bg\sky.tsr" becomes
        // /work/bg/sky.tsr. The backslashes are turned first so that the path can be joined and
        // collapsed.
        QString file = projectFile;
        file.replace(u'\\', u'/');
        if (IsRelativePath(file))
            file = CollapseParentReferences(CombinePath(QFileInfo(FProjectFileName).path(), file));
        // The effect takes its values in its own serialized form, as texts, so the switch is
        // written as "1" or "0" and not as a bool.
        TEffectOptionMap options;
        options.putValue(QStringLiteral("projectFile"), file);
        options.putValue(QStringLiteral("enabled"),
                         FIni.ReadBool(lt, key + QStringLiteral("_enabled"), true) ? QStringLiteral("1")
                                                                                  : QStringLiteral("0"));
        if (TLayerEffectRenderer* renderer =
                effects->addEffectRenderer(TLayerEffectStack::ExternalProjectEffectId, &p, layer))
            renderer->readSerializedOptions(options, QString());
    }
    // The layered reader reaches the same 90 % after its last layer with frames, so the rest of
    // read() continues from one common point.
    ReportProgress(FManager.progressId(), 90);
    return error;
}

// Sets the background, gives the canvas its size and then makes the layers in stored order,
// stopping at the first one whose animation fails; the layers made until then stay. After a cancel
// it returns an empty text, so the caller must look at FCancelled and not take an empty text for
// success.
QString TProjectReader::readLayers()
{
    TProject& p = FProject;
    TProjectLayerStack& stack = *p.layerStack();
    const QString l = LayersSection;
    stack.backgroundColor = static_cast<uint32_t>(FIni.ReadInteger(l, QStringLiteral("backgroundColor"),
                                                                   static_cast<int32_t>(stack.backgroundColor)));
    // The mask keeps the index within one byte: 256 becomes 0 and -1 becomes 255.
    stack.backgroundColorIndex = FIni.ReadInteger(l, QStringLiteral("backgroundColorIndex"),
                                                  stack.backgroundColorIndex) & 0xFF;
    stack.backGroundMode = static_cast<TLayerBackgroundMode>(
        std::clamp(FIni.ReadInteger(l, QStringLiteral("backGroundMode"), 0), 0, 2));
    if (FLegacyBackgroundColor == -1)
        FLegacyBackgroundColor = stack.backgroundColorIndex;

    // The three numbers come straight from the file and are checked before setSize(), so that a
    // damaged value is reported as an invalid project instead of being tried as an allocation.
    const int32_t frames = FIni.ReadInteger(SettingsSection, QStringLiteral("frameCount"), 1);
    const int32_t width = FIni.ReadInteger(SettingsSection, QStringLiteral("width"), 16);
    const int32_t height = FIni.ReadInteger(SettingsSection, QStringLiteral("height"), 16);
    if (frames < 1 || frames > TProjectLayerStack::MaxFrames || width < 1 || width > MaxSide || height < 1
        || height > MaxSide)
        return InvalidProjectText() + QStringLiteral("\r\n\r\n") + FProjectFileName;
    if (!p.setSize(width, height, frames))
        return GetText(QStringLiteral("STRING_CONST.000D"));

    const int32_t layerCount = FIni.ReadInteger(l, QStringLiteral("layerCount"), 0);
    if (layerCount < 0 || layerCount > TProjectLayerStack::MaxLayers)
        return InvalidProjectText() + QStringLiteral("\r\n\r\n") + FProjectFileName;
    // The section is collected once and then serves ReadLayerEffects() for each layer. A line is
    // split at its first equals sign, so a value may contain more of them: "layer0.caption=a=b"
    // gives the key "layer0.caption" and the value "a=b". Lines without a key in front of the sign
    // are dropped.
    QStringList lines;
    FIni.ReadSectionValues(l, lines);
    TEffectOptionMap section;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            section.putValue(line.left(equals), line.mid(equals + 1));
    }
    const int32_t mainLayer = FIni.ReadInteger(l, QStringLiteral("mainLayer"), 0);
    QString error;
    for (int32_t j = 0; j < layerCount && error.isEmpty(); ++j) {
        const QString key = QStringLiteral("layer") + QString::number(j);
        // A true singleFrame key decides the type by itself, and layerType is then not consulted.
        const auto type = FIni.ReadBool(l, key + ".singleFrame", false)
                              ? TProjectLayer::ltSingleFrame
                              : static_cast<TProjectLayer::TLayerType>(
                                    std::clamp(FIni.ReadInteger(l, key + ".layerType", 0), 0, 2));
        TProjectLayer* layer = nullptr;
        if (j == 0) {
            // load() made the project with a layer already in it, so the first stored layer takes
            // that one over. Appending here as well would leave an extra empty layer at the
            // bottom.
            layer = stack.layer(0);
            layer->changeLayerType(type);
        } else {
            // Its animation fills the frames: they are not cleared first.
            layer = stack.appendLayer(type, TNewFramePixels::Unset);
        }
        if (layer == nullptr)
            return GetText(QStringLiteral("STRING_CONST.000D"));
        // The stored id has to be put back because other parts of the file refer to it: the
        // parentId of other layers and activeLayerId in read(). readTileMaps() also asks the
        // engine for maps by this id.
        layer->setId(FIni.ReadString(l, key + ".id", layer->id()));
        layer->opacity = std::clamp(FIni.ReadInteger(l, key + ".opacity", layer->opacity), 0, 100);
        layer->setVisible(FIni.ReadBool(l, key + ".visible", true));
        layer->enableOnionSkin = FIni.ReadBool(l, key + ".enableOnionSkin", layer->enableOnionSkin);
        layer->setLocked(FIni.ReadBool(l, key + ".locked", layer->isLocked()));
        layer->setOpened(FIni.ReadBool(l, key + ".opened", layer->isOpened()));
        // In an alpha project, -1 or a missing key is replaced by FLegacyBackgroundColor. If that
        // was -1 too, it already holds the stack's background index: with an index of 7 and no
        // colour stored anywhere, the layer gets 7. Without alpha, -1 stays and means no
        // transparent colour.
        int32_t transparent = FIni.ReadInteger(l, key + ".transparentColor",
                                               p.isAlphaEnabled() ? -1 : layer->transparentColor());
        if (p.isAlphaEnabled() && transparent == -1)
            transparent = FLegacyBackgroundColor;
        layer->setTransparentColor(std::clamp(transparent, -1, 255));
        layer->setCaption(FIni.ReadString(l, key + ".caption", layer->caption()));
        layer->setBlendModeId(FIni.ReadString(l, key + ".blendMode", layer->blendModeId()));
        layer->setParentId(FIni.ReadString(l, key + ".parentId", layer->parentId()));
        if (TLayerEffectStack* effects = TLayerEffectStack::of(*layer); effects != nullptr && layer->supportsEffects())
            ReadLayerEffects(*effects, &p, j, section);
        // A layer without frames has no animation entry to read; what the settings say about it is
        // complete at this point.
        if (!layer->hasFrames())
            continue;
        // The spare frame sits in the animation of the main layer. The other layers' files start
        // with frame 1.
        const bool withSpare = FSpareFrame && mainLayer == j;
        // Layers share 10..90 % by their number; a large layer reports its
        // frames within its share, so that its long read shows and can stop.
        int32_t reported = -1;
        // With 4 layers, layer 1 covers 30 to 50 %. After 5 of its 10 frames, done is 1 * 80 * 10
        // + 80 * 5 = 1200, divided by 10 * 4 gives 30, and with the 10 in front the display shows
        // 40 %. The products are formed in 64 bits so that many frames cannot overflow them, and
        // std::max keeps the divisor above zero.
        const auto onFrameRead = [&](int32_t read, int32_t count) {
            const int64_t done = int64_t{j} * 80 * std::max(1, count) + int64_t{80} * read;
            const auto percent = static_cast<int32_t>(10 + done / (int64_t{std::max(1, count)} * std::max(1, layerCount)));
            // Frames that do not move the percentage are not reported. A request to cancel is
            // therefore noticed at the next change of the number, or at the report after the
            // layer.
            if (percent == reported)
                return true;
            reported = percent;
            FCancelled = ReportProgress(FManager.progressId(), percent) == ProgressCancelRequested;
            return !FCancelled;
        };
        error = readLayerAnimation(*layer, entry(ProjectEntries::layerAnimation(j)), withSpare, onFrameRead);
        // A cancel is not an error: whatever text the interrupted read returned is dropped, so
        // that read() shows no message for it.
        if (FCancelled)
            return {};
        layer->setIndexedColorTablesEqual(layer->scanIfIndexedColorTablesEqual());
        // Also gives layers with few frames a point where the load can stop. With 4 layers, the
        // end of layer 0 reports 1 * 80 / 4 + 10 = 30 %.
        if (ReportProgress(FManager.progressId(), (j + 1) * 80 / std::max(1, layerCount) + 10) == ProgressCancelRequested) {
            FCancelled = true;
            return {};
        }
    }
    return error;
}

// Has to run after the layers, since the number of key frames is limited by the project's frame
// count, which is known from setSize() on. Missing keys keep the light-table values the project
// was made with.
void TProjectReader::readTimeLine()
{
    TLightTableSettings& t = FProject.lightTableSettings;
    const QString s = LightTableSection;
    t.backwardLayerColor = static_cast<uint32_t>(
        FIni.ReadInteger(s, QStringLiteral("backwardFramesColor"), static_cast<int32_t>(t.backwardLayerColor)));
    t.forwardLayerColor = static_cast<uint32_t>(
        FIni.ReadInteger(s, QStringLiteral("forwardFramesColor"), static_cast<int32_t>(t.forwardLayerColor)));
    t.backwardLayerColorEnabled =
        FIni.ReadBool(s, QStringLiteral("backwardFramesColorEnabled"), t.backwardLayerColorEnabled);
    t.forwardLayerColorEnabled = FIni.ReadBool(s, QStringLiteral("forwardFramesColorEnabled"), t.forwardLayerColorEnabled);
    t.keyFramesOnly = FIni.ReadBool(s, QStringLiteral("keyFramesOnly"), t.keyFramesOnly);
    t.tint = FIni.ReadBool(s, QStringLiteral("tint"), t.tint);
    t.limit = FIni.ReadBool(s, QStringLiteral("limit"), t.limit);
    t.activeFrame.show = FIni.ReadBool(s, QStringLiteral("activeFrame.show"), t.activeFrame.show);
    t.activeFrame.opacity = FIni.ReadInteger(s, QStringLiteral("activeFrame.opacity"), t.activeFrame.opacity);
    for (int32_t i = 0; i < StoredLightTableFrames; ++i) {
        const QString n = QString::number(i);
        auto& forward = t.forwardFrames[static_cast<size_t>(i)];
        auto& backward = t.backwardFrames[static_cast<size_t>(i)];
        forward.show = FIni.ReadBool(s, "forwardFrame" + n + ".show", forward.show);
        forward.opacity = FIni.ReadInteger(s, "forwardFrame" + n + ".opacity", forward.opacity);
        backward.show = FIni.ReadBool(s, "backwardFrame" + n + ".show", backward.show);
        backward.opacity = FIni.ReadInteger(s, "backwardFrame" + n + ".opacity", backward.opacity);
    }

    TTimeLine& timeLine = *FProject.timeLine();
    const QString tl = TimeLineSection;
    // No more key frames than frames.
    const int32_t count = std::clamp(FIni.ReadInteger(tl, QStringLiteral("keyFrameCount"), 0), 0,
                                     FProject.getFrameCount());
    for (int32_t n = 0; n < count; ++n) {
        const QString key = QStringLiteral("keyFrame") + QString::number(n);
        // An entry without a frame number takes its own position in the list. When the time line
        // gives no key frame for the number, the entry is skipped and the rest is still read.
        TTimeLineKeyFrame* keyFrame = timeLine.getKeyFrame(FIni.ReadInteger(tl, key + ".frameNumber", n), true);
        if (keyFrame == nullptr)
            continue;
        keyFrame->color = static_cast<uint32_t>(FIni.ReadInteger(tl, key + ".color", static_cast<int32_t>(keyFrame->color)));
        keyFrame->isMain = FIni.ReadBool(tl, key + ".isMain", keyFrame->isMain);
        keyFrame->title = FIni.ReadString(tl, key + ".caption", keyFrame->title);
    }
    timeLine.audio().filePath = FIni.ReadString(tl, QStringLiteral("audio.filePath"), QString());
    timeLine.audio().startFrame = FIni.ReadInteger(tl, QStringLiteral("audio.startFrame"), 1);
    timeLine.audio().mute = FIni.ReadBool(tl, QStringLiteral("audio.mute"), false);
}

// The mask needs both its entry and the flag in the settings. For a plain settings file the entry
// folder is an ordinary folder, so a picture lying there without the flag must not become a
// selection.
QString TProjectReader::readMask()
{
    const QString file = entry(ProjectEntries::Mask);
    if (!QFile::exists(file) || !FIni.ReadBool(SettingsSection, QStringLiteral("mask"), false))
        return {};
    if (!FProject.enablePixelSelection(true))
        return {};
    QFile input(file);
    if (const QString refusal = OpenUserFileForReading(input); !refusal.isEmpty())
        return refusal;
    TBitmap bitmap;
    const QString error = DecodeOneBitBmp(input.readAll(), bitmap);
    // A picture that cannot be decoded, or that does not fill the selection map, turns the
    // selection off again, so that no half-filled mask stays active. In the second case the
    // returned text is empty and nothing is shown.
    if (!error.isEmpty() || !FillSelectionFrom1BppBitmap(*FProject.pixelSelection()->map(), bitmap))
        FProject.enablePixelSelection(false);
    FProject.pixelSelection()->backup();
    return error;
}

// Handles a spare frame stored as a picture of its own, under the key hasSpareFrame. The key
// spareFrame, read into FSpareFrame, stands for the other form, where it is the first picture of
// an animation.
QString TProjectReader::readSpareFrame()
{
    const QString file = entry(ProjectEntries::SpareFrame);
    if (!QFile::exists(file) || !FIni.ReadBool(SettingsSection, QStringLiteral("hasSpareFrame"), false))
        return {};
    if (!FProject.createSpareFrame())
        return {};
    auto png = CreateProjectFilePngAccessor();
    png->setFilename(file);
    QString error = png->getFileInfo(file);
    if (!error.isEmpty())
        return error;
    TFrame* color = FProject.getSpareFrame(fctIndexedColor);
    TFrame* alpha = FProject.isAlphaEnabled() ? FProject.getSpareFrame(fctAlpha) : nullptr;
    // The spare frame was created in the size of the project, so the picture is compared with it
    // before its pixels are loaded.
    if (png->getWidth() != color->width() || png->getHeight() != color->height())
        return GetText(QStringLiteral("STRING_CONST.0186"));
    error = png->loadImage(color, alpha);
    // Files without the alpha side file keep an opaque spare frame.
    if (error.isEmpty() && alpha != nullptr && !QFile::exists(entry(ProjectEntries::SpareFrameAlpha)))
        alpha->fill(255);
    return error;
}

QString TProjectReader::readBrushes()
{
    const QString file = entry(ProjectEntries::Brushes);
    if (!QFile::exists(file))
        return {};
    // The project hands out its brushes through a more general type, and loading from a file
    // belongs to TBrushContainer. When the cast gives null, the entry is ignored without an error.
    if (auto* brushes = dynamic_cast<TBrushContainer*>(FProject.brushContainer()))
        return brushes->loadFromFile(file);
    return {};
}

// Works in the order in which the parts need each other: the engine with its tile size, its
// options, the tile library from its picture, the tile codes and last the maps of each layer and
// frame. It relies on the canvas size and the layer ids from readLayers(), which is why read()
// calls it when no earlier stage failed.
QString TProjectReader::readTileMaps()
{
    TProject& p = FProject;
    const QString s = SettingsSection;
    const int32_t tileWidth = FIni.ReadInteger(s, QStringLiteral("tileMapping.tileWidth"), 16);
    const int32_t tileHeight = FIni.ReadInteger(s, QStringLiteral("tileMapping.tileHeight"), 16);
    // A tile must be at least one pixel and no larger than the canvas. The engine is set up in the
    // last part of the condition, so it receives sizes that passed the checks.
    if (tileWidth < 1 || tileHeight < 1 || tileWidth > p.getWidth() || tileHeight > p.getHeight()
        || !p.initTileMappingEnine(tileWidth, tileHeight))
        return InvalidProjectText() + QStringLiteral("\r\n\r\n") + FProjectFileName;
    TTileMapEngine* engine = TTileMapEngine::of(p);
    if (engine == nullptr)
        return {};
    engine->setMirrorX(FIni.ReadBool(s, QStringLiteral("tileMapping.allowMirrorX"), false));
    engine->setMirrorY(FIni.ReadBool(s, QStringLiteral("tileMapping.allowMirrorY"), false));
    engine->setSyncModeEnabled(FIni.ReadBool(s, QStringLiteral("tileMapping.syncModeEnabled"), true));
    engine->setShowTileIndexesOnCanvas(static_cast<TTileIndexDisplayMode>(std::clamp(
        FIni.ReadInteger(s, QStringLiteral("tileMapping.showTileIndexesOnCanvas"), engine->showTileIndexesOnCanvas()),
        0, static_cast<int32_t>(tidmMirrored))));
    ITileLibrary& library = *engine->tileLibrary();
    // Tile 0 is filled with the transparent colour, so that the empty tile does not show as colour
    // 0 in a project that treats another index as transparent.
    if (p.transparentColorIndex() != -1)
        if (TTile* empty = library.getTile(0))
            if (TFrame* frame = empty->colorFrame())
                frame->fill(static_cast<uint8_t>(p.transparentColorIndex()));
    engine->loadExportSettings(FFacade, QStringLiteral("tileMapExport"));
    engine->loadTileSetDisplaySettings(FFacade, QStringLiteral("tileSetDisplay"));

    TConnectedMapProjects connected;
    const int32_t count = std::clamp(FIni.ReadInteger(s, QStringLiteral("tileMapping.connectedProjects"), 0), 0, 1024);
    for (int32_t n = 0; n < count; ++n) {
        const QString key = QStringLiteral("tileMapping.connectedProject.") + QString::number(n);
        // The file name may stand under the key with ".file" or, when that is empty, under the
        // bare key. Both forms then go through the same slash and folder handling.
        QString name = FIni.ReadString(s, key + ".file", QString());
        if (name.isEmpty())
            name = FIni.ReadString(s, key, QString());
        name.replace(u'\\', u'/');
        if (IsRelativePath(name))
            name = CollapseParentReferences(CombinePath(QFileInfo(FProjectFileName).path(), name));
        connected.add(QString(), name);
    }
    // This records which projects belong to the map. load() asks the engine afterwards whether
    // they are open and has the absent ones loaded if its caller wants that.
    engine->setConnectedProjects(connected, false);

    const QString libraryFile = ReplaceFileExtension(FIni.fileName(), QStringLiteral("tlc"));
    TImageFileAccessorBmp bmp;
    QString error = bmp.getFileInfo(libraryFile);
    // The size is known from the file information alone, so an oversized library is refused before
    // the frames for it are allocated.
    if (error.isEmpty() && (bmp.getWidth() > MaxSide * 4 || bmp.getHeight() > MaxSide * 4))
        error = GetText(QStringLiteral("STRING_CONST.0186"));
    if (error.isEmpty()) {
        TFrame colorFrame;
        TFrame alphaFrame;
        const bool alpha = p.isAlphaEnabled();
        if (!colorFrame.resize(bmp.getWidth(), bmp.getHeight())
            || (alpha && !alphaFrame.resize(bmp.getWidth(), bmp.getHeight())))
            return GetText(QStringLiteral("STRING_CONST.000D"));
        bmp.setFilename(libraryFile);
        error = bmp.loadImage(&colorFrame, nullptr);
        if (error.isEmpty() && alpha) {
            const QString alphaFile = ReplaceFileExtension(FIni.fileName(), QStringLiteral("tla"));
            // The same accessor is used for the second file, so from here on its width and height
            // are those of the alpha picture and are compared with the colour frame. An alpha
            // picture that is absent, unreadable or of another size leaves the tiles opaque.
            if (bmp.getFileInfo(alphaFile).isEmpty() && bmp.getWidth() == colorFrame.width()
                && bmp.getHeight() == colorFrame.height()) {
                bmp.setFilename(alphaFile);
                error = bmp.loadImage(&alphaFrame, nullptr);
            } else {
                alphaFrame.fill(255);
            }
        }
        if (error.isEmpty()) {
            // Counts from 0 to MaxTiles are passed on as stored. A missing count, one below -1 and
            // one above the limit are passed as -1.
            const int32_t tiles = FIni.ReadInteger(s, QStringLiteral("tileMapping.tilesCount"), -1);
            library.createTilesFromFrames(colorFrame, alpha ? &alphaFrame : nullptr,
                                          tiles < -1 || tiles > MaxTiles ? -1 : tiles);
            library.markAmbiguousTiles();
        }
    }
    // The maps refer to tiles of the library, so they are not read when the library could not be
    // built.
    if (!error.isEmpty())
        return error;
    const QString codes = ReplaceFileExtension(FIni.fileName(), QStringLiteral("tls"));
    // The tile codes are optional: a missing file is no error, but a file that exists and cannot
    // be read ends the stage.
    if (QFile::exists(codes)) {
        error = TBaseTileSettingsFileIo::loadFromToFile(codes, library);
        if (!error.isEmpty())
            return error;
    }
    TSimpleMapFileAccessor stm;
    const TProjectLayerStack& stack = *p.layerStack();
    for (int32_t position = 0; position < stack.count(); ++position) {
        const TProjectLayer* layer = stack.layer(position);
        if (!layer->hasFrames())
            continue;
        for (int32_t frame = 1; frame <= p.getFrameCount(); ++frame) {
            // Legacy projects have one canvas layer, so their map files are named by the frame
            // alone. Layered ones need the position of the layer as well.
            const QString file = entry(FVersion < FirstLayeredFileVersion ? ProjectEntries::legacyTileMap(frame)
                                                                          : ProjectEntries::layerTileMap(position, frame));
            TTileMap* map = engine->getTileMap(layer->id(), frame);
            // The first failure is the one reported. The break leaves the frames of this layer,
            // while the loop over the layers goes on, so that maps of other layers are still
            // loaded.
            if (map == nullptr || !stm.loadFromFile(file, *map)) {
                if (error.isEmpty())
                    error = map == nullptr ? GetText(QStringLiteral("STRING_CONST.028D")) : stm.lastError();
                break;
            }
        }
    }
    // Runs also after a failed map, so that the maps that were read appear on the canvas.
    engine->renderMaps(false);
    return error;
}

// Legacy files hold a numbered list of colour gradients and no alpha gradients; later files load
// both collections by themselves. The colour constraints are read for both.
void TProjectReader::readGradients()
{
    TProject& p = FProject;
    const QString s = SettingsSection;
    if (FVersion < FirstLayeredFileVersion) {
        TGradientCollection& gradients = *p.gradients(fctIndexedColor);
        gradients.clear();
        int32_t previousStart = -1;
        int32_t previousEnd = -1;
        // At most 64 entries are read, and the first one whose start is missing or outside 0 to
        // 255 ends the list.
        for (int32_t i = 1; i <= 64; ++i) {
            const QString key = QStringLiteral("gradient_") + QString::number(i);
            const int32_t start = FIni.ReadInteger(s, key + ".start", -1);
            if (start < 0 || start > 255)
                break;
            const int32_t end = std::clamp(FIni.ReadInteger(s, key + ".end", 16), 0, 255);
            // Two full-range entries in a row mark the end of the used list, and neither is kept:
            // 16-31, 0-255, 0-255 leaves 16-31. When the list begins with two of them nothing
            // remains, and initColorGradients() fills the collection. A single full-range entry
            // followed by another range is an ordinary gradient.
            if (gradients.gradients().size() >= 1 && start == 0 && end == 255 && previousStart == 0
                && previousEnd == 255) {
                gradients.removeGradient(gradients.gradients().back().get());
                break;
            }
            if (TGradient* gradient = gradients.addGradient()) {
                gradient->setRange(static_cast<uint8_t>(start), static_cast<uint8_t>(end));
                gradient->speed = FIni.ReadInteger(s, key + ".speed", 25);
                gradient->cycleEnabled = FIni.ReadBool(s, key + ".enabled", false);
            }
            previousStart = start;
            previousEnd = end;
        }
        if (gradients.gradients().empty())
            p.initColorGradients();
        // The selected index is set when the list is final, because the loop above can still
        // remove an entry and an empty list is refilled.
        gradients.setGradientIndex(FIni.ReadInteger(s, QStringLiteral("gradient.selected"), 0));
    } else {
        p.gradients(fctIndexedColor)->load(FIni, s);
        p.gradients(fctAlpha)->load(FIni, s);
    }
    p.colorConstraintSettings()->load(FFacade, s, QStringLiteral("colorConstraints"));
    // Covers legacy files, for which nothing was loaded into this collection, as well as later
    // files that store no alpha gradients.
    if (p.gradients(fctAlpha)->gradients().empty())
        p.initAlphaGradients();
}

// The order matters: the options supply the fallback colour for the layers, and the layers give
// the canvas its size, on which the mask, the spare frame, the tile maps and the time-line limits
// rest. After an error the mask, the brushes and the gradients are still read, while the spare
// frame, the tile maps and the choice of the active layer are left out.
void TProjectReader::read()
{
    TProject& p = FProject;
    readViewSettings();
    readOptions();
    // Needed before the layers, whose frame count or frame positions depend on it.
    FSpareFrame = FIni.ReadBool(SettingsSection, QStringLiteral("spareFrame"), false);
    p.setFileName(FProjectFileName);
    p.animationFileName = FIni.ReadString(FilesSection, QStringLiteral("animationFile"), p.animationFileName);
    p.animationFileType = FIni.ReadString(FilesSection, QStringLiteral("animationFileType"), p.animationFileType);
    p.spriteSheetRows = FIni.ReadInteger(FilesSection, QStringLiteral("animationStripRows"), p.spriteSheetRows);
    ReportProgress(FManager.progressId(), 10);

    QString error = FVersion < FirstLayeredFileVersion ? readLegacyLayers() : readLayers();
    // Leaves the project half read, without time line or gradients. load() must not hand it out
    // and deletes it.
    if (FCancelled)
        return;
    readTimeLine();
    if (error.isEmpty())
        p.layerStack()->setLayerColorPalettesEqual(p.layerStack()->scanIfLayerColorPalettesEqual());
    show(error);

    // Frame numbers make sense from here on, since the layers have set the frame count. A missing
    // key selects frame 1.
    p.setActiveFrameIndex(FIni.ReadInteger(SettingsSection, QStringLiteral("currentFrame"), 1));
    p.timeLine()->setDisplayStartPosition(
        std::clamp(FIni.ReadInteger(SettingsSection, QStringLiteral("timeLineStartPosition"), 1), 1,
                   std::max(1, p.getFrameCount())));
    p.timeLine()->setPlaybackStartFrame(FIni.ReadInteger(SettingsSection, QStringLiteral("firstFrame"), 1));
    p.timeLine()->setPlaybackEndFrame(FIni.ReadInteger(SettingsSection, QStringLiteral("lastFrame"), p.getFrameCount()));
    for (int32_t n = 1; n <= p.timeLine()->getFrameCount(); ++n) {
        TFrameSettings* settings = p.timeLine()->getFrameSettings(n);
        settings->imageFileName = FIni.ReadString(FilesSection, QStringLiteral("imageFile.") + QString::number(n), {});
        settings->imageFileType =
            FIni.ReadString(FilesSection, QStringLiteral("imageFileType.") + QString::number(n), {});
    }
    // Resizing put the symmetry centre in the middle of the canvas; a stored one wins.
    if (FIni.ValueExists(SettingsSection, QStringLiteral("symmetry.centerX"))
        || FIni.ValueExists(SettingsSection, QStringLiteral("symmetry.centerY")))
        p.symmetry()->setCenter(ReadSymmetryCenter(FIni, SettingsSection));
    const double centerX = p.getWidth() / 2.0;
    const double centerY = p.getHeight() / 2.0;
    // Files with a viewPortLeft key are shown centred, whatever zoom centre they may hold. In the
    // others each missing coordinate falls back to the middle of the canvas; the division is done
    // in double, so a width of 15 gives 7.5.
    if (FIni.ValueExists(SettingsSection, QStringLiteral("viewPortLeft")))
        p.zoomCenter = TFloatPoint{centerX, centerY};
    else
        p.zoomCenter = TFloatPoint{readFloat(SettingsSection, QStringLiteral("zoomCenter.x"), centerX),
                                   readFloat(SettingsSection, QStringLiteral("zoomCenter.y"), centerY)};

    error = readMask();
    show(error);
    // By now FHadError can stand for a failed layer or a failed mask.
    if (!FHadError) {
        error = readSpareFrame();
        show(error);
    }
    error = readBrushes();
    show(error);
    if (!FHadError && p.projectType == ptTileMap) {
        error = readTileMaps();
        show(error);
    }
    readGradients();
    if (!FHadError) {
        TProjectLayerStack& stack = *p.layerStack();
        // When no layer has the stored id, the stack keeps the active layer it has.
        if (TProjectLayer* active =
                stack.getLayerById(FIni.ReadString(LayersSection, QStringLiteral("activeLayerId"), QString())))
            stack.setActiveLayer(active, true);
    }
}

// Every colour pixel without alpha takes its layer's transparent colour.
void ApplyTransparentColorForZeroAlpha(TProject& project)
{
    // The colour below a fully transparent pixel cannot be seen, but it is still in the frame.
    // This gives it one fixed value per layer. Layers without frames or without a transparent
    // colour are left alone, and so are projects without alpha.
    if (!project.isAlphaEnabled())
        return;
    for (TProjectLayer* layer : project.layerStack()->layers()) {
        TFramePlanes* planes = layer->framePlanes();
        if (planes == nullptr || layer->transparentColor() < 0)
            continue;
        for (int32_t index = 1; index <= planes->frameCount(); ++index) {
            TFrame* color = planes->getFrame(fctIndexedColor, index);
            const TFrame* alpha = planes->getFrame(fctAlpha, index);
            if (color != nullptr && alpha != nullptr)
                color->setColorForZeroAlpha(*alpha, static_cast<uint8_t>(layer->transparentColor()));
        }
    }
}

// A load error as the user is told it: it names the project file, never the
// copy behind a thumbnail that was read in its place.
QString ProjectFileErrorText(QString error, const QString& fileRead, const QString& projectFileName)
{
    // The read file differs from the project file when the archive was first copied from behind a
    // thumbnail. A text naming that copy in the scratch folder would point to a file that is gone
    // once load() returns.
    if (fileRead != projectFileName)
        error.replace(fileRead, projectFileName);
    // A text that names the project file already is not given the name a second time.
    if (error.contains(projectFileName))
        return error;
    return FileErrorText(error, projectFileName, QString());
}

} // namespace

// Finds out the kind of file, unpacks what is packed, checks the version, makes a small project
// and lets TProjectReader fill it; then come the steps that need a complete project and the
// opening of the projects it uses. Failures before the project exists give null. An error while
// reading does not: the user is told, and the project is returned with what could be read.
TProject* TProjectManager::load(const QString& projectFileName, bool processTileMapDependencies)
{
    // One job from the first byte read, so the progress display sees the
    // unpacking and the reading as one load; it ends on every way out.
    // A load stops when the user cancels it.
    SetProgressCancellable(FProgressId, true);
    // Cleared at the start, so that lastLoadCancelled() does not repeat the answer of an earlier
    // load when this one fails for another reason.
    FLoadCancelled = false;
    ReportProgress(FProgressId, 1);
    const auto endProgress = qScopeGuard([this] {
        ReportProgress(FProgressId, 0);
        SetProgressCancellable(FProgressId, false);
    });
    // What a killed save of this or a neighbouring project left beside it.
    RemoveAbandonedTemporaryFiles(QFileInfo(projectFileName).absolutePath());
    // The folder exists for the length of this call, so the entries must be read into the project
    // before it returns.
    TScratchFolder folder(QStringLiteral("tessary-load"));
    if (!folder.isValid()) {
        ShowError(folder.errorString());
        return nullptr;
    }
    QString error;
    QString fileToRead = projectFileName;
    QString kind = scanType(projectFileName, error);
    // A file that cannot be read (a pipe, a folder) is refused with its reason.
    if (!error.isEmpty()) {
        ShowError(error);
        return nullptr;
    }
    // The copy from behind the thumbnail is examined afresh and then treated like a file opened
    // directly. If it has yet another thumbnail in front, it matches neither kind below and is
    // refused as invalid.
    if (kind == KindThumbnailPrefixed) {
        fileToRead = ExtractZipPart(projectFileName, folder.path(), error);
        if (!error.isEmpty()) {
            ShowError(error);
            return nullptr;
        }
        kind = scanType(fileToRead, error);
    }
    QString settingsFile;
    QString entryFolder = folder.path();
    if (kind == KindContainer) {
        settingsFile = CombinePath(folder.path(), ProjectEntries::Settings);
        // The settings are unpacked alone and under a fixed size limit, because the limits for the
        // other entries are worked out from them.
        error = TZipTools::unzipFiles(fileToRead, folder.path(), QStringList{ProjectEntries::Settings},
                                      TProjectEntryLimits::SettingsLimit);
        if (error.isEmpty()) {
            QString scanError;
            // Having the right entry name is not enough: the unpacked file must also be recognised
            // as settings by its content.
            if (scanType(settingsFile, scanError) != KindSettings)
                error = InvalidProjectText() + QStringLiteral("\r\n\r\n") + settingsFile + QStringLiteral("\r\n\r\n(")
                        + scanError + u')';
        }
    } else if (kind == KindSettings) {
        settingsFile = fileToRead;
        entryFolder = QFileInfo(fileToRead).path();
    } else {
        error = InvalidProjectText() + QStringLiteral("\r\n\r\n") + fileToRead;
    }

    std::unique_ptr<TMemIniFile> ini;
    float version = 2.0f;
    if (error.isEmpty()) {
        ini = std::make_unique<TMemIniFile>(settingsFile, QStringConverter::Utf8);
        // A file without a version, or with one that cannot be read as a number, counts as version
        // 2.0.
        version = static_cast<float>(
            ParseSettingsFloat(ini->ReadString(ProjectSettingsKeys::IdentSection, QStringLiteral("version"), {}), 2.0));
        // Refused before the other entries are unpacked, since TProjectEntryLimits and the reader
        // interpret the settings by the rules of the versions known here.
        if (version > ProjectSettingsKeys::CurrentFileVersion)
            error = GetTextFormatted(QStringLiteral("STRING_CONST.general.error.projectOfNewerSoftwareVersion"),
                                     {FormatSettingsFloat(version)})
                    + QStringLiteral("\r\n\r\n") + fileToRead;
    }
    // Only the entries the settings describe, each no larger than its pictures can be.
    bool cancelled = false;
    if (error.isEmpty() && kind == KindContainer) {
        const TProjectEntryLimits limits(*ini, version);
        error = TZipTools::unzipEntries(
            fileToRead, folder.path(), [&limits](const QString& name) { return limits.limitOf(name); }, &cancelled);
    }
    if (!error.isEmpty()) {
        // When the unpacking was cancelled, the caller learns it from lastLoadCancelled() and the
        // text is not shown.
        FLoadCancelled = cancelled;
        if (!cancelled)
            ShowError(ProjectFileErrorText(error, fileToRead, projectFileName));
        return nullptr;
    }

    // Whether there is alpha is decided when the project is made, so this one key is read ahead of
    // the reader. The size of 16 x 16 with one frame is provisional: the layer stage sets the real
    // one. createNewProject() reports its own failure, so none is shown here.
    const bool alpha = ini->ReadBool(ProjectSettingsKeys::SettingsSection, QStringLiteral("enableAlpha"), false);
    TProject* project = createNewProject(16, 16, 1, alpha, false);
    if (project == nullptr)
        return nullptr;
    ReportProgress(FProgressId, 1);
    project->setFileVersion(version);
    TProjectReader reader(*this, *project, *ini, projectFileName, entryFolder, version);
    reader.read();
    // The reader still refers to this object, so after this line it may be asked for its flags and
    // nothing else.
    ini.reset();
    ReportProgress(FProgressId, 100);
    // The project has been in the list since createNewProject() and has to be taken out again.
    if (reader.cancelled()) {
        deleteProject(project);
        FLoadCancelled = true;
        return nullptr;
    }

    // Changes pixels and therefore comes before backupActiveFrameData(), so that the backup of the
    // active frame matches what is on the canvas.
    ApplyTransparentColorForZeroAlpha(*project);
    project->layerStack()->updateLoadedLayerProjects();
    project->backupActiveFrameData();
    // Stands after the steps that alter the project, so that a freshly opened file does not count
    // as changed.
    project->setUnsavedChanges(false);
    if (project->isPixelSelectionEnabled())
        AppPresets.showMaskSelection = true;
    AddRecentFile(projectFileName);
    // Saving it again by its name replaces what was opened; a legacy project
    // also loses the side files read with it.
    FilesLeftByProjects().rememberOpened(*project, kind == KindSettings ? QStringList{projectFileName}
                                                                          + LegacyProjectSideFiles(projectFileName)
                                                                    : QStringList{projectFileName});
    // The project is listed under its file name by now, so a project it uses that refers back to
    // it finds it open, and the chain of loads ends.
    if (!reader.hadError()) {
        if (!project->layerStack()->isAllLayerProjectsLoaded())
            loadAdditionalLayerProjects(*project);
        TTileMapEngine* engine = TTileMapEngine::of(*project);
        // loadAdditionalLayerProjects() passes false for this, so projects opened for a layer
        // effect do not bring in their connected tile maps.
        if (processTileMapDependencies && engine != nullptr && !engine->isAllConnectedProjectsLoaded(false))
            engine->loadConnectedProjects();
    }
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueRecentFilesChanged}));
    // The loads of the projects it uses set it too.
    FLoadCancelled = false;
    return project;
}

void TProjectManager::loadAdditionalLayerProjects(TProject& project)
{
    const QString ownFolder = QFileInfo(project.fileName()).path();
    for (TProjectLayer* layer : project.layerStack()->layers()) {
        TLayerEffectStack* effects = layer->hasFrames() ? TLayerEffectStack::of(*layer) : nullptr;
        if (effects == nullptr)
            continue;
        QStringList files;
        effects->getDependentProjects(files);
        // Collects the old and new names and applies them after the loop, so that the effects
        // refer to the files that were found in place of the missing ones.
        THashMap<QString, QString> renamed;
        for (QString name : files) {
            if (!QFile::exists(name)) {
                // A file that is not where the effect says is looked for beside the project: for a
                // project in /art, a missing "C:\work\sky.tsr" is tried as /art/sky.tsr. The
                // backslashes are turned first because QFileInfo would otherwise not split off the
                // last part on every platform.
                const QString moved = CombinePath(ownFolder, QFileInfo(QString(name).replace(u'\\', u'/')).fileName());
                if (QFile::exists(moved)) {
                    renamed.putValue(name, moved);
                    name = moved;
                }
            }
            // Projects that are open already are not loaded twice, and a file found in neither
            // place is skipped without a message. When a load fails, load() has told the user
            // itself and the loop goes on with the next file.
            if (findByFilename(name) == nullptr && QFile::exists(name))
                load(name, false);
        }
        if (!renamed.isEmpty())
            effects->updateDependentProjectFiles(renamed);
    }
}
