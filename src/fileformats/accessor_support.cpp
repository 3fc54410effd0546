/*
 * Works out which files a save touches and what to tell the user before it starts. Side-file names
 * are derived from the main name, and SideFileKind recognizes a side file by deriving them again,
 * so changing a naming function also changes which question FilesToWrite asks. TSaveFiles keeps
 * written and removed names apart: FilesToWrite sorts them for the confirmation, and
 * LayerFilesCollision compares them between layers. The other helpers settle export size, layer
 * choice and the highest alpha level, or try out a single path.
 */
#include "fileformats/accessor_support.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "fileformats/sprite_sheet_side_file.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_settings.h"

namespace {

// Position of the last "." of the file-name part; -1 when it has none.
qsizetype FileNameDotPosition(const QString& fileName)
{
    // Both separators count, so a dot in a folder name is not taken for the extension: "a.b/hero"
    // has its last dot at 1, before the separator at 3, and gives -1.
    const qsizetype separator = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > separator ? dot : -1;
}

int32_t AtLeastOne(int32_t value)
{
    return value < 1 ? 1 : value;
}

} // namespace

QString PlaneSideFileName(const QString& fileName, TFrameContainerType planeType, const QString& layerIdentifier)
{
    const qsizetype dot = FileNameDotPosition(fileName);
    const qsizetype insertAt = dot < 0 ? fileName.size() : dot;
    QString result = fileName;
    if (planeType == fctAlpha)
        result.insert(insertAt, QStringLiteral(".alpha"));
    // Inserted at the same position as ".alpha" and therefore in front of it: "hero.png" becomes
    // "hero.alpha.png", then "hero-Body.alpha.png".
    if (!layerIdentifier.isEmpty())
        result.insert(insertAt, QStringLiteral("-") + layerIdentifier);
    return result;
}

QString PaletteSideFileName(const QString& fileName)
{
    const qsizetype dot = FileNameDotPosition(fileName);
    // The extension is replaced, not kept, so "hero.png" and "hero.bmp" share "hero.pal".
    return (dot < 0 ? fileName : fileName.left(dot)) + QStringLiteral(".pal");
}

namespace {

// What the file is to the owner, as the key of the question's sentence;
// empty when it is none of the side files.
QString SideFileKind(const QString& owner, const QString& file)
{
    // Must come first: a file "hero.pal" is its own palette name and would otherwise count as its
    // own side file.
    if (owner == file)
        return QString();
    if (PaletteSideFileName(owner) == file)
        return QStringLiteral("palette");
    if (PlaneSideFileName(owner, fctAlpha, QString()) == file)
        return QStringLiteral("alpha");
    if (sprite_sheet_side_file::JsonFileName(owner) == file || sprite_sheet_side_file::FixedFileName(owner) == file)
        return QStringLiteral("grid");
    return QString();
}

} // namespace

void TSaveFiles::add(const TSaveFiles& other)
{
    written += other.written;
    removed += other.removed;
}

QStringList TSaveFiles::all() const
{
    // Lists merged by add may hold a name twice or in both lists; here it appears once.
    QStringList files = written + removed;
    files.removeDuplicates();
    return files;
}

TFilesToWrite FilesToWrite(const QStringList& files)
{
    return FilesToWrite(TSaveFiles{files, {}});
}

TFilesToWrite FilesToWrite(const TSaveFiles& files)
{
    // A file both written and removed (two ways of the writer listed
    // together) is told as written.
    QStringList removed;
    for (const QString& file : files.removed)
        if (!files.written.contains(file) && !removed.contains(file))
            removed << file;
    // Only written files can be owners, so a removed file is explained by a file that this save
    // writes.
    const QStringList owners = files.written;
    const auto ownerOf = [&owners](const QString& file) {
        return std::find_if(owners.begin(), owners.end(),
                            [&file](const QString& other) { return !SideFileKind(other, file).isEmpty(); });
    };
    TFilesToWrite sorted;
    for (const QString& file : files.written) {
        const auto owner = ownerOf(file);
        // A file that is no side file of another written one goes to the plain list, without a
        // sentence of its own.
        if (owner == owners.end()) {
            sorted.named << file;
            continue;
        }
        const QString key =
            QStringLiteral("STRING_CONST.general.confirmation.sideFileExists.") + SideFileKind(*owner, file);
        // The sentence takes the owner's name first and the file second; the one for removed files
        // below takes them the other way round.
        sorted.beside.append({file, GetTextFormatted(key, {QFileInfo(*owner).fileName(), file})});
    }
    for (const QString& file : removed) {
        const auto owner = ownerOf(file);
        const QString kind = owner == owners.end() ? QString() : SideFileKind(*owner, file);
        // A removed file without an owner still gets a sentence, from the general "file" key and
        // with an empty owner name.
        const QString key = QStringLiteral("STRING_CONST.general.confirmation.sideFileRemoved.")
                            + (kind.isEmpty() ? QStringLiteral("file") : kind);
        const QString ownerName = owner == owners.end() ? QString() : QFileInfo(*owner).fileName();
        sorted.beside.append({file, GetTextFormatted(key, {file, ownerName}), true});
    }
    return sorted;
}

void ShowAccessorErrorBox(const QString& text)
{
    // Without a bus the message is dropped silently, so callers can't rely on the user having seen
    // it.
    if (AppEventQueue() == nullptr)
        return;
    TMessagePopupEvent event(text, mtError, {mbOK});
    AppEventQueue()->process(&event, false);
}

uint8_t OpaqueAlphaLevel(const TProject* project)
{
    if (project == nullptr)
        return 255;
    // 5 bits give (1 << 5) - 1 = 31. The clamp keeps the result between 1 and 255, so it fits the
    // return type.
    const int32_t bits = std::clamp(project->projectSettings()->channels().alphaBits, 1, 8);
    return static_cast<uint8_t>((1 << bits) - 1);
}

TPoint ExportSize(const TProject* project, const TPoint& size)
{
    if (project == nullptr)
        return size;
    // Being 64 bits wide, the zoom makes the products below 64-bit too, so they can pass the
    // 32-bit range before the limit cuts them. A width of 32 at zoom 3 with pixel width 2 gives
    // 192.
    const int64_t zoom = AtLeastOne(project->frameExportSettings.zoomValue);
    int64_t width = size.x * zoom;
    int64_t height = size.y * zoom;
    if (project->frameExportSettings.scalePixelSize) {
        const TPoint pixelSize = project->projectSettings()->pixelSize();
        width *= AtLeastOne(pixelSize.x);
        height *= AtLeastOne(pixelSize.y);
    }
    // Beyond any frame size: the scaler then refuses and keeps the original.
    const int64_t limit = int64_t{1} << 30;
    return TPoint{static_cast<int32_t>(std::min(width, limit)), static_cast<int32_t>(std::min(height, limit))};
}

QString ExportLayerIdentifier(const TProject& project, const TProjectLayer& layer)
{
    const QString caption = MakeValidFileName(layer.caption());
    if (!caption.isEmpty())
        return caption;
    // A caption that leaves nothing usable as a file name is replaced by the layer's position in
    // the stack. Captions are not made unique: two equal ones give the same identifier, and
    // LayerFilesCollision reports the files that then coincide.
    return QString::number(project.layerStack()->getLayerPosition(&layer));
}

TProjectLayerList ExportLayers(const TProject& project, TFrameLayerSelection layerSelection)
{
    return project.layerStack()->getLayers(layerSelection,
                                           TProjectLayer::TLayerTypes{TProjectLayer::ltMultiFrame,
                                                                      TProjectLayer::ltSingleFrame},
                                           TProjectLayerStack::TFilterOptions{});
}

// Compares each layer with the ones before it, so every pair is checked once, and returns the
// message for the first collision, or an empty string when there is none.
QString LayerFilesCollision(const TProjectLayerList& layers,
                            const std::function<TSaveFiles(const TProjectLayer&)>& filesOf)
{
    // Names that differ only in case are one file on a disk that ignores
    // case (and on every such disk the files are copied to): they collide
    // wherever they are saved.
    const auto sameFile = [](const QString& one, const QString& other) {
        return one.compare(other, Qt::CaseInsensitive) == 0;
    };
    struct TLayerFiles
    {
        const TProjectLayer* layer;
        TSaveFiles files;
    };
    QList<TLayerFiles> seen;
    for (const TProjectLayer* layer : layers) {
        const TSaveFiles files = filesOf(*layer);
        // A file one layer writes must be no other layer's file, written or
        // removed; a stale file that several layers remove is no loss.
        for (const TLayerFiles& other : seen) {
            const auto collide = [&](const QStringList& written, const QStringList& theirs) -> QString {
                for (const QString& file : written)
                    for (const QString& their : theirs)
                        if (sameFile(file, their))
                            return file;
                return QString();
            };
            QString file = collide(files.written, other.files.all());
            // The first check covers what this layer writes. This one catches the reverse case,
            // where an earlier layer writes a file that this one would remove.
            if (file.isEmpty())
                file = collide(other.files.written, files.all());
            if (!file.isEmpty())
                return GetTextFormatted(QStringLiteral("STRING_CONST.general.error.layerFilesCollide"),
                                        {other.layer->caption(), layer->caption(), file});
        }
        // Added only after the checks, so a layer is never compared with its own files.
        seen.append({layer, files});
    }
    return QString();
}

bool IsSingleLayerExport(const TProjectLayerList& layers, bool flattenLayers)
{
    if (layers.size() != 1)
        return false;
    const ILayerEffectStack* effects = layers.front()->effectStack();
    const bool hasEnabledEffect = effects != nullptr && effects->isAnyEffectEnabled();
    // An enabled effect rules out the single-layer way only when layers are flattened; without
    // flattening it makes no difference. A missing effect stack counts as no effect.
    return !(hasEnabledEffect && flattenLayers);
}

bool SideFileExists(const QString& fileName)
{
    // A folder of that name does not count as an existing file.
    return QFileInfo(fileName).isFile();
}

QString RefusalBeforeWriting(const QString& fileName, const QString& failure)
{
    // The safe writer's own opening decides, so that every writer refuses
    // alike; its empty temporary file goes with it.
    TSafeFileWriter probe(fileName);
    // An empty result means the file could be opened just now; the real writer's open can still
    // fail later, so its result needs checking too.
    return probe.open() ? QString() : probe.errorString(failure);
}

QString DeleteSideFile(const QString& fileName)
{
    return RemoveFileThroughGate(fileName);
}
