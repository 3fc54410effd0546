/*
 * Owns the accessors for images, animations, tile maps and palettes, finds the right one for a
 * type id, extension or file, and builds the file dialog filters. The constructor registers
 * built-in accessors and plugins, sorts them by description, and derives raw-pointer lists and
 * filters that later lookups share. Detection reads the start of a file, asks the readers, then
 * falls back to signatures, endings and plugins; the type id it finds is looked up again to get an
 * accessor. One global instance is created and freed by the functions at the end, and the
 * accessors handed out live only as long as it does.
 */
#include "fileformats/file_accessor_manager.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <stdexcept>

#include "core/app_event_queue.h"
#include "core/file_utils.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "fileformats/animation_file_accessor.h"
#include "fileformats/animation_file_accessor_ani.h"
#include "fileformats/animation_file_accessor_iff.h"
#include "fileformats/animation_file_accessor_spr.h"
#include "fileformats/animation_file_accessor_avi.h"
#include "fileformats/animation_file_accessor_flc.h"
#include "fileformats/animation_file_accessor_sprite_sheet.h"
#include "fileformats/construct_json_map_file_accessor.h"
#include "fileformats/file_io_plugin_adapters.h"
#include "fileformats/gba_tile_map_file_accessor.h"
#include "fileformats/gif_file_accessors.h"
#include "fileformats/graphics_file_io_plugin.h"
#include "fileformats/image_file_accessor_bmf.h"
#include "fileformats/image_file_accessor_bmp.h"
#include "fileformats/image_file_accessor_cut.h"
#include "fileformats/image_file_accessor_ico.h"
#include "fileformats/image_file_accessor_jpg.h"
#include "fileformats/image_file_accessor_lbm.h"
#include "fileformats/image_file_accessor_pcx.h"
#include "fileformats/image_file_accessor_png.h"
#include "fileformats/image_file_accessor_tga.h"
#include "fileformats/palette_files.h"
#include "fileformats/simple_map_file_accessor.h"
#include "fileformats/text_map_file_accessor.h"
#include "fileformats/tmx_file_accessor.h"
#include "model/image/frame.h"

namespace {

// All fixed offsets tested during detection lie well inside this size, so short files need no
// length checks: the bytes they lack read as zero.
constexpr qint64 ProbeSize = 4096;
constexpr int32_t PluginErrorCloseTime = 20000;

// Each entry ends with a separator, so entries can be joined by plain appending: "Text|*.bmp|".
QString FilterEntry(const QString& description, const QString& extension)
{
    return description + QStringLiteral("|*.") + extension + QStringLiteral("|");
}

void AppendExtensionPattern(QString& patterns, const QString& extension)
{
    if (!patterns.isEmpty())
        patterns += QStringLiteral(";");
    patterns += QStringLiteral("*.") + extension;
}

template <typename TList>
QString BuildFilter(const TList& accessors, bool withAllSupported)
{
    // For accessors A (*.a) and B (*.b) the entries are "A|*.a|B|*.b|". With the leading entry for
    // all types, "*.a;*.b" comes first and every accessor sits one place further down than in its
    // list.
    QString entries;
    QString patterns;
    for (auto* accessor : accessors) {
        entries += FilterEntry(accessor->getFileBoxDescription(), accessor->getFileExtension());
        AppendExtensionPattern(patterns, accessor->getFileExtension());
    }
    if (!withAllSupported)
        return entries;
    return GetText(QStringLiteral("STRING_CONST.102a")) + QStringLiteral("|") + patterns + QStringLiteral("|")
           + entries;
}

// The exchange sort by description, ordinal comparison.
template <typename TOwned>
void SortByDescription(std::vector<TOwned>& list)
{
    // Swapping moves the owning pointers, not the accessors, so raw pointers taken before the sort
    // stay valid. Compared by character code, upper-case letters come before lower-case ones.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (QString::compare(list[i]->getFileBoxDescription(), list[j]->getFileBoxDescription(),
                                 Qt::CaseSensitive)
                > 0)
                std::swap(list[i], list[j]);
}

// Fills a list of borrowed pointers in the order of the owning one. It has to be run after
// registration and sorting, or the list would be incomplete or in another order.
template <typename TOwned, typename TRef>
void CollectRefs(const std::vector<std::unique_ptr<TOwned>>& owned, std::vector<TRef*>& refs)
{
    refs.clear();
    for (const auto& accessor : owned)
        refs.push_back(accessor.get());
}

// The first min(size, 4096) bytes in a zero-filled 4096-byte buffer. Only a
// regular file is opened: a pipe or a device given as a picture would keep
// the program waiting in open() or read().
QString ReadProbe(const QString& fileName, QByteArray& buffer, qint64& fileSize)
{
    const QString text = GetText(QStringLiteral("STRING_CONST.001A"));
    QFile file(fileName);
    const QString refusal = OpenUserFileForReading(file);
    if (!refusal.isEmpty())
        return FileErrorText(text, fileName, refusal);
    fileSize = file.size();
    // A file of 100 bytes is read whole and leaves 3996 zeros behind it. An empty file asks for 0
    // bytes and passes as an all-zero probe.
    const qint64 wanted = std::min(fileSize, ProbeSize);
    buffer = QByteArray(ProbeSize, '\0');
    // Getting fewer bytes than the size promised counts as a read error, so that detection does
    // not judge a partly filled buffer.
    if (file.read(buffer.data(), wanted) != wanted)
        return FileErrorText(text, fileName, file.errorString());
    return QString();
}

// Compares without the text's terminator. The caller must keep the offset plus the text length
// inside the probe buffer.
bool Matches(const uint8_t* b, qint64 at, const char* text)
{
    return std::memcmp(b + at, text, std::strlen(text)) == 0;
}

// "Photo.PNG" gives ".png", a name ending in a bare dot gives ".", and a name without a dot gives
// an empty string. Only the part after the last dot counts.
QString LowerExtensionWithDot(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() && !fileName.endsWith(u'.') ? QString() : QStringLiteral(".") + suffix.toLower();
}

// A PNG whose header announces palette or gray pixels of 8 bits or less is
// read as indexed; every other one as true colour.
bool IsTrueColorPng(const uint8_t* b)
{
    // The first chunk's type stands at 12, after the 8-byte signature and the 4-byte chunk length.
    // If it is not the header chunk, the depth and colour type below mean nothing and the file
    // counts as indexed.
    if (!Matches(b, 12, "IHDR"))
        return false;
    // Width and height take bytes 16 to 23, so depth and colour type follow at 24 and 25. Gray at
    // 16 bits is true colour; gray at 8 bits is not.
    const uint8_t depth = b[24];
    const uint8_t colorType = b[25];
    return !((colorType == 3 || colorType == 0) && depth <= 8);
}

// A TGA of true-colour or gray pixels wider than 8 bits.
bool IsTrueColorTga(const uint8_t* b)
{
    // Types 1 and 9 are the colour-mapped ones, plain and run-length packed; byte 16 is the pixel
    // depth. Type 2 at 24 bits passes, type 3 at 8 bits does not.
    const uint8_t imageType = b[2];
    return imageType != 1 && imageType != 9 && b[16] > 8;
}

// Owned here and managed by the create and free functions below; null while no manager exists.
TFileAccessorManager* GlobalManager = nullptr;

// The first accessor of the list whose key matches and that reads and writes as required.
template <typename Accessor, typename Key>
Accessor* FindAccessor(const std::vector<Accessor*>& accessors, Key key, const QString& value, bool readRequired,
                       bool writeRequired)
{
    // The key is a pointer to a getter, so one search serves both type ids and extensions.
    // Comparison is case-sensitive, and where several accessors share an extension the first in
    // description order wins.
    for (Accessor* accessor : accessors)
        if ((accessor->*key)() == value && (!readRequired || accessor->isReadSupported())
            && (!writeRequired || accessor->isWriteSupported()))
            return accessor;
    return nullptr;
}

template <typename Accessor>
Accessor* AccessorAt(const std::vector<Accessor*>& accessors, int32_t index)
{
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= static_cast<int32_t>(accessors.size()))
        throw std::out_of_range("List index out of bounds");
    return accessors[static_cast<size_t>(index)];
}

} // namespace

// The order matters. Plugins are told from built-in accessors by their position behind them,
// sorting needs the complete lists, and the derived lists and filters copy the sorted order.
TFileAccessorManager::TFileAccessorManager(const TFileAccessorManagerOptions& options) : FOptions(options)
{
    registerImageAccessors();
    registerAnimationAccessors();
    registerPluginAccessors();
    registerTileMapAccessors();
    registerPaletteAccessors();
    sortAccessors();
    buildAccessorLists();
}

TFileAccessorManager::~TFileAccessorManager() = default;

void TFileAccessorManager::registerImageAccessors()
{
    // The order of these calls does not last, because sortAccessors rearranges the list. A new
    // format only has to be added here to appear in the lists and filters that fit its abilities.
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorPng>(FOptions.pngioFolder));
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorPng24>(FOptions.pngioFolder));
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorBmp>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorBmp24>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorGif>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorTga>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorTga24>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorPcx>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorJpg>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorIco>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorLbm>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorIff>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorCut>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorCel>());
    FImageFileAccessors.push_back(std::make_unique<TImageFileAccessorBmf>());
}

void TFileAccessorManager::registerAnimationAccessors()
{
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorFli>());
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorFlc>());
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorGif>());
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorBmp>());
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorBmp24>());
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorPng>(FOptions.pngioFolder));
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorPng24>(FOptions.pngioFolder));
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorAvi>());
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorAni>());
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorSpr>());
    FAnimationFileAccessors.push_back(std::make_unique<TAnimationFileAccessorIff>());
}

void TFileAccessorManager::registerPluginAccessors()
{
    // The counts before loading mark where the plugins begin. The casts below rely on the loader
    // appending nothing but plugin adapters after these positions.
    const size_t firstImage = FImageFileAccessors.size();
    const size_t firstAnimation = FAnimationFileAccessors.size();
    FPluginErrors = LoadFileIoPlugins(FOptions.pluginFolder, FImageFileAccessors, FAnimationFileAccessors);
    // This has to happen before the sort, which mixes plugins with built-in accessors. The
    // pointers kept here survive it, and detection uses them to ask the plugins separately.
    for (size_t i = firstImage; i < FImageFileAccessors.size(); ++i)
        FImagePlugins.push_back(static_cast<TImageFileIoPlugin*>(FImageFileAccessors[i].get()));
    for (size_t i = firstAnimation; i < FAnimationFileAccessors.size(); ++i)
        FAnimationPlugins.push_back(static_cast<TAnimationFileIoPlugin*>(FAnimationFileAccessors[i].get()));
    // Without an event queue no notification is shown, but the text stays in FPluginErrors.
    if (!FPluginErrors.isEmpty() && AppEventQueue() != nullptr)
        AppEventQueue()->process(std::make_unique<TNotificationDisplayEvent>(nkError, FPluginErrors,
                                                                             PluginErrorCloseTime));
}

void TFileAccessorManager::registerTileMapAccessors()
{
    FTileMapFileAccessors.push_back(std::make_unique<TSimpleMapFileAccessor>());
    FTileMapFileAccessors.push_back(std::make_unique<TGBATileMapFileAccessor>());
    FTileMapFileAccessors.push_back(std::make_unique<TTextMapFileAccessor>());
    FTileMapFileAccessors.push_back(std::make_unique<TTmxFileAccessor>());
    FTileMapFileAccessors.push_back(std::make_unique<TConstruct2JsonMapFileAccessor>());
    FTileMapFileAccessors.push_back(std::make_unique<TConstruct2JsonMapLayerDictionaryFileAccessor>());
    FTileMapFileAccessors.push_back(std::make_unique<TConstruct3JsonMapFileAccessor>());
    FTileMapFileAccessors.push_back(std::make_unique<TConstruct3JsonMapLayerDictionaryFileAccessor>());
}

void TFileAccessorManager::registerPaletteAccessors()
{
    FPaletteFileAccessors.push_back(std::make_unique<TRGBPaletteFileAccessor>());
    FPaletteFileAccessors.push_back(std::make_unique<TRGB555PaletteFileAccessor>());
    FPaletteFileAccessors.push_back(std::make_unique<TMSPaletteFileAccessor>());
    FPaletteFileAccessors.push_back(std::make_unique<TGimpPaletteFileAccessor>());
    FPaletteFileAccessors.push_back(std::make_unique<TJascPaletteFileAccessor>());
}

// The resulting order is visible outside: it sets the indexes of the accessor getters, the order
// of the filter entries and the order in which readers are asked about a file.
void TFileAccessorManager::sortAccessors()
{
    SortByDescription(FImageFileAccessors);
    SortByDescription(FAnimationFileAccessors);
    SortByDescription(FTileMapFileAccessors);
    SortByDescription(FPaletteFileAccessors);
}

void TFileAccessorManager::buildAccessorLists()
{
    CollectRefs(FImageFileAccessors, FImageFileAccessorRefs);
    CollectRefs(FAnimationFileAccessors, FAnimationFileAccessorRefs);
    CollectRefs(FTileMapFileAccessors, FTileMapFileAccessorRefs);
    CollectRefs(FPaletteFileAccessors, FPaletteFileAccessorRefs);

    // An accessor that both reads and writes enters both lists, and one meant for tile libraries
    // enters the matching tile library lists as well. These lists are appended to without being
    // cleared, which fits the single call from the constructor.
    for (TImageFileAccessor* accessor : FImageFileAccessorRefs) {
        const bool tiles = accessor->getImageFileUsage().contains(ifuTileLibrary);
        if (accessor->isReadSupported()) {
            FImageReadFileAccessors.push_back(accessor);
            if (tiles)
                FTileLibraryReadFileAccessors.push_back(accessor);
        }
        if (accessor->isWriteSupported()) {
            FImageWriteFileAccessors.push_back(accessor);
            if (tiles)
                FTileLibraryWriteFileAccessors.push_back(accessor);
        }
    }
    // Appending is a separate ability, tested apart from writing, so an accessor can be in any
    // combination of the three lists.
    for (TAnimationFileAccessor* accessor : FAnimationFileAccessorRefs) {
        if (accessor->isReadSupported())
            FAnimationReadFileAccessors.push_back(accessor);
        if (accessor->isAppendingSupported())
            FAnimationAppendFileAccessors.push_back(accessor);
        if (accessor->isWriteSupported())
            FAnimationWriteFileAccessors.push_back(accessor);
    }
    // The read and append filters open with the entry for all supported types. The image and
    // animation write filters do not, so entry n there belongs to accessor n of the write list,
    // the position the write accessor index methods return.
    FImageReadFileFilter = BuildFilter(FImageReadFileAccessors, true);
    FImageWriteFileFilter = BuildFilter(FImageWriteFileAccessors, false);
    FTileLibraryReadFileFilter = BuildFilter(FTileLibraryReadFileAccessors, true);
    FTileLibraryWriteFileFilter = BuildFilter(FTileLibraryWriteFileAccessors, false);
    FAnimationReadFileFilter = BuildFilter(FAnimationReadFileAccessors, true);
    FAnimationAppendFileFilter = BuildFilter(FAnimationAppendFileAccessors, true);
    FAnimationWriteFileFilter = BuildFilter(FAnimationWriteFileAccessors, false);
    FTileMapFileFilter = BuildFilter(FTileMapFileAccessorRefs, false);
    FPaletteFileFilter = BuildFilter(FPaletteFileAccessorRefs, false);
}

// --- Images ---------------------------------------------------------------------------------------

TImageFileAccessor* TFileAccessorManager::getImageFileAccessor(const QString& typeId, bool readRequired,
                                                               bool writeRequired) const
{
    return FindAccessor(FImageFileAccessorRefs, &TImageFileAccessor::getFileTypeId, typeId, readRequired, writeRequired);
}

TImageFileAccessor* TFileAccessorManager::getImageFileAccessor(int32_t index) const
{
    return AccessorAt(FImageFileAccessorRefs, index);
}

int32_t TFileAccessorManager::getImageFileAccessorCount() const
{
    return static_cast<int32_t>(FImageFileAccessorRefs.size());
}

TImageFileAccessor* TFileAccessorManager::getImageFileAccessorByExtension(const QString& extension,
                                                                          bool readRequired,
                                                                          bool writeRequired) const
{
    // The extension is given as the accessors report it, without a dot: "png" can match, ".png"
    // cannot.
    return FindAccessor(FImageFileAccessorRefs, &TImageFileAccessor::getFileExtension, extension, readRequired, writeRequired);
}

int32_t TFileAccessorManager::getImageFileWriteAccessorIndex(const QString& typeId) const
{
    // The position is zero-based and counts writing accessors only, so it is not an index for
    // getImageFileAccessor; -1 means that no writing accessor has this id.
    return getImageFilterIndex(FImageWriteFileAccessors, typeId);
}

// Asks the reading accessors in turn and returns the first that accepts the file. A null result
// has two meanings: with an error a reader failed and the search stopped there, without one nobody
// recognised the file.
TImageFileAccessor* TFileAccessorManager::getImageFileReadAccessor(const QString& fileName, QString& error) const
{
    error.clear();
    for (TImageFileAccessor* accessor : FImageReadFileAccessors) {
        if (accessor->canHandle(fileName, error))
            return accessor;
        if (!error.isEmpty())
            return nullptr;
    }
    return nullptr;
}

bool TFileAccessorManager::isImageFile(const QString& typeId) const
{
    return getImageFileAccessor(typeId, false, false) != nullptr;
}

TImageFileAccessor* TFileAccessorManager::getMatchingImageFileAccessor(const QString& fileName, QString& error)
{
    // The animation readers are skipped, yet the signature checks can still return an id that no
    // image accessor has. The lookup then gives null while error stays empty.
    const QString typeId = detectFileTypeId(fileName, true, false, error);
    return typeId.isEmpty() ? nullptr : getImageFileAccessor(typeId, true, false);
}

// --- Animations ---------------------------------------------------------------------------------------

TAnimationFileAccessor* TFileAccessorManager::getAnimationFileAccessor(const QString& typeId, bool readRequired,
                                                                       bool writeRequired) const
{
    return FindAccessor(FAnimationFileAccessorRefs, &TAnimationFileAccessor::getFileTypeId, typeId, readRequired, writeRequired);
}

TAnimationFileAccessor* TFileAccessorManager::getAnimationFileAccessor(int32_t index) const
{
    return AccessorAt(FAnimationFileAccessorRefs, index);
}

int32_t TFileAccessorManager::getAnimationFileAccessorCount() const
{
    return static_cast<int32_t>(FAnimationFileAccessorRefs.size());
}

TAnimationFileAccessor* TFileAccessorManager::getAnimationFileAccessorByExtension(const QString& extension,
                                                                                  bool readRequired,
                                                                                  bool writeRequired) const
{
    return FindAccessor(FAnimationFileAccessorRefs, &TAnimationFileAccessor::getFileExtension, extension, readRequired, writeRequired);
}

int32_t TFileAccessorManager::getAnimationFileWriteAccessorIndex(const QString& typeId) const
{
    return getAnimationFilterIndex(FAnimationWriteFileAccessors, typeId);
}

// Works like the image search but goes through the full animation list, not just the reading
// accessors. Reading support is demanded afterwards, when getMatchingAnimationFileAccessor looks
// up the id.
TAnimationFileAccessor* TFileAccessorManager::getAnimationFileReadAccessor(const QString& fileName,
                                                                           bool allowImageToAnimConversion,
                                                                           QString& error) const
{
    error.clear();
    for (TAnimationFileAccessor* accessor : FAnimationFileAccessorRefs) {
        if (accessor->canHandle(fileName, allowImageToAnimConversion, error))
            return accessor;
        if (!error.isEmpty())
            return nullptr;
    }
    return nullptr;
}

bool TFileAccessorManager::isAnimationFile(const QString& typeId) const
{
    return getAnimationFileAccessor(typeId, false, false) != nullptr;
}

TAnimationFileAccessor* TFileAccessorManager::getMatchingAnimationFileAccessor(const QString& fileName,
                                                                               bool forceAnimationFile,
                                                                               QString& error)
{
    // Forcing an animation does two things in detection: it forbids the readers the conversion
    // from images, and it leaves out the image readers.
    const QString typeId = detectFileTypeId(fileName, false, forceAnimationFile, error);
    return typeId.isEmpty() ? nullptr : getAnimationFileAccessor(typeId, true, false);
}

// --- Detection ----------------------------------------------------------------------------------------

QString TFileAccessorManager::detectFileTypeId(const QString& fileName, bool skipAnimationProbe,
                                               bool forceAnimationFile, QString& error)
{
    // The file is read before any reader looks at it, so that what cannot be
    // read (a folder, a pipe, a file without permission) is reported as such
    // and never taken by a reader that goes by the name alone.
    QByteArray buffer;
    qint64 fileSize = 0;
    // The assignment also clears an error left over from an earlier call, so the tests below see
    // only what happened in this one.
    error = ReadProbe(fileName, buffer, fileSize);
    if (!error.isEmpty())
        return QString();
    // Animation readers go first, so a file that both kinds would accept gets the animation's id.
    // An error from a reader ends detection instead of letting a later check guess.
    if (!skipAnimationProbe) {
        if (TAnimationFileAccessor* accessor = getAnimationFileReadAccessor(fileName, !forceAnimationFile, error))
            return accessor->getFileTypeId();
        if (!error.isEmpty())
            return QString();
    }
    // Only the image readers are skipped when an animation is forced; the signature checks below
    // still run and may give the id of an image format.
    if (!forceAnimationFile) {
        if (TImageFileAccessor* accessor = getImageFileReadAccessor(fileName, error))
            return accessor->getFileTypeId();
        if (!error.isEmpty())
            return QString();
    }

    const auto* b = reinterpret_cast<const uint8_t*>(buffer.constData());
    const QString ext = LowerExtensionWithDot(fileName);

    // Signatures of three bytes or more first.
    if (b[0] == 0xE1 && b[1] == 0xE6 && b[2] == 0xD5 && b[3] == 0x1A)
        return QStringLiteral("bmf");
    // This must stay ahead of the plain RIFF test further down, which would call an animated
    // cursor "avi". The form type at 8 follows the 4-byte tag and the 4-byte size.
    if (Matches(b, 0, "RIFF") && b[8] == 'A' && b[9] == 'C')
        return QStringLiteral("ani");
    if (Matches(b, 0, "GIF"))
        return QStringLiteral("gif");
    // The JFIF tag stands at 6, behind the start marker, the segment marker and the segment
    // length, two bytes each. The start marker alone is weak evidence and needs the file ending as
    // well.
    if (Matches(b, 6, "JFIF") || (b[0] == 0xFF && b[1] == 0xD8 && ext == QStringLiteral(".jpg")))
        return QStringLiteral("jpg");
    // Two letters could begin many files, so the ending is required too. Byte 28 is the low byte
    // of the bit count in an info header, 14 bytes into the header after the 14-byte file header:
    // 24 gives "bmp24", 8 gives "bmp".
    if (ext == QStringLiteral(".bmp") && Matches(b, 0, "BM"))
        return b[28] > 8 ? QStringLiteral("bmp24") : QStringLiteral("bmp");
    // In an IFF file the form type follows the FORM tag and the size, hence offset 8 for this and
    // the next two tests.
    if (Matches(b, 8, "ILBM"))
        return QStringLiteral("iff");
    if (Matches(b, 8, "PBM"))
        return QStringLiteral("lbm");
    if (Matches(b, 8, "ANIM"))
        return QStringLiteral("iffani");
    if (Matches(b, 0, "SPR"))
        return QStringLiteral("spr");
    // Any RIFF file not taken as a cursor above ends here, whatever its form type.
    if (Matches(b, 0, "RIFF"))
        return QStringLiteral("avi");
    if (b[0] == 0x89 && Matches(b, 1, "PNG") && b[4] == 0x0D && b[5] == 0x0A)
        return IsTrueColorPng(b) ? QStringLiteral("png24") : QStringLiteral("png");
    // Formats without a signature go by their ending, before the guesses from
    // one or two bytes below: the size at the start of a CUT picture can read
    // as a PCX or an icon header (a picture one pixel high as an icon).
    if (ext == QStringLiteral(".cut"))
        return QStringLiteral("cut");
    // A size such as 6400 passes, 6401 does not, and an empty file passes because 0 divides
    // evenly. A file with this ending but another size goes on to the checks below.
    if (ext == QStringLiteral(".cel") && fileSize % 64 == 0)
        return QStringLiteral("gbcel");
    // The first byte is the PCX maker mark and the second the format version, of which only 5 is
    // accepted.
    if (b[0] == 0x0A && b[1] == 0x05)
        return QStringLiteral("pcx");
    // The magic number is a little-endian word behind the 4-byte file size: 0xAF12 is stored as 12
    // AF, and 0xAF11 in the next test as 11 AF.
    if (b[4] == 0x12 && b[5] == 0xAF)
        return QStringLiteral("flc");
    if (b[4] == 0x11 && b[5] == 0xAF)
        return QStringLiteral("fli");
    // TGA has no signature at its start, so a known image type (1 to 3 plain, 9 to 11 run-length
    // packed) must come with the right ending.
    const uint8_t tgaType = b[2];
    if ((tgaType == 1 || tgaType == 2 || tgaType == 3 || tgaType == 9 || tgaType == 10 || tgaType == 11)
        && ext == QStringLiteral(".tga"))
        return IsTrueColorTga(b) ? QStringLiteral("tga24") : QStringLiteral("tga");
    // A single byte is the weakest evidence here, which is why this test follows the others: 1
    // marks an icon, 2 a cursor. Named TGA files with the same values have already returned above.
    if (tgaType == 1 || tgaType == 2)
        return QStringLiteral("ico");

    // This form of canHandle takes no name, so the file name has to be set first. It stays set on
    // the shared plugin object after detection.
    for (TAnimationFileIoPlugin* plugin : FAnimationPlugins) {
        plugin->setFilename(fileName);
        if (plugin->canHandle())
            return plugin->getFileTypeId();
    }
    for (TImageFileIoPlugin* plugin : FImagePlugins) {
        // Plugins that cannot read are passed over before their file name is changed.
        if (!plugin->isReadSupported())
            continue;
        plugin->setFilename(fileName);
        if (plugin->canHandle())
            return plugin->getFileTypeId();
    }
    // An empty id with an empty error means that the file could be read but its format is unknown.
    return QString();
}

QString TFileAccessorManager::detectPaletteFileTypeId(const QString& fileName, QString& error)
{
    QByteArray buffer;
    qint64 fileSize = 0;
    error = ReadProbe(fileName, buffer, fileSize);
    if (!error.isEmpty())
        return QString();
    const auto* b = reinterpret_cast<const uint8_t*>(buffer.constData());
    const QString ext = LowerExtensionWithDot(fileName);
    // The tag is the form type of a RIFF file and so stands at offset 8.
    if (Matches(b, 8, "PAL"))
        return QStringLiteral("mspal");
    if (Matches(b, 0, "GIMP"))
        return QStringLiteral("gimppal");
    if (Matches(b, 0, "JASC-PAL"))
        return QStringLiteral("jascpal");
    // Raw palettes carry no signature, so the ending and the size must decide, after all
    // signatures have been tried.
    const bool paletteExtension = ext == QStringLiteral(".pal") || ext == QStringLiteral(".rgb");
    // 768 bytes are 256 colours of 3 bytes. The size is no multiple of 512, so the next test
    // cannot claim the same file.
    if (paletteExtension && fileSize == 768)
        return QStringLiteral("rgbpal");
    // 256 colours of 2 bytes take 512 bytes, and files holding several such tables, say 1024
    // bytes, pass too. A size of 0 also divides evenly.
    if (paletteExtension && fileSize % 512 == 0)
        return QStringLiteral("rgb555pal");
    return QString();
}

// --- Tile maps and palettes ---------------------------------------------------------------------------------

int32_t TFileAccessorManager::getTileMapFileAccessorCount() const
{
    return static_cast<int32_t>(FTileMapFileAccessorRefs.size());
}

TTileMapFileAccessor* TFileAccessorManager::getTileMapFileAccessor(int32_t index) const
{
    return AccessorAt(FTileMapFileAccessorRefs, index);
}

TTileMapFileAccessor* TFileAccessorManager::getTileMapFileAccessor(const QString& typeId) const
{
    // Type ids are compared exactly, including case, and an unknown one gives null, whereas the
    // overload taking an index throws when it is out of range.
    for (TTileMapFileAccessor* accessor : FTileMapFileAccessorRefs)
        if (accessor->getFileTypeId() == typeId)
            return accessor;
    return nullptr;
}

int32_t TFileAccessorManager::getPaletteFileAccessorCount() const
{
    return static_cast<int32_t>(FPaletteFileAccessorRefs.size());
}

TPaletteFileAccessor* TFileAccessorManager::getPaletteFileAccessor(int32_t index) const
{
    return AccessorAt(FPaletteFileAccessorRefs, index);
}

TPaletteFileAccessor* TFileAccessorManager::getPaletteFileAccessor(const QString& typeId) const
{
    for (TPaletteFileAccessor* accessor : FPaletteFileAccessorRefs)
        if (accessor->getFileTypeId() == typeId)
            return accessor;
    return nullptr;
}

TPaletteFileAccessor* TFileAccessorManager::getMatchingPaletteFileAccessor(const QString& fileName, QString& error)
{
    // Null comes back both for an unreadable file and for an unknown format; error is filled only
    // in the first case.
    const QString typeId = detectPaletteFileTypeId(fileName, error);
    return typeId.isEmpty() ? nullptr : getPaletteFileAccessor(typeId);
}

// --- Filters ------------------------------------------------------------------------------------------------

int32_t TFileAccessorManager::getImageFilterIndex(const TImageList& accessors, const QString& typeId)
{
    // The result is the zero-based position in the list that was passed in, so it matches a filter
    // built from that same list without a leading entry for all types. If an id occurs twice, the
    // first position counts.
    for (size_t i = 0; i < accessors.size(); ++i)
        if (accessors[i]->getFileTypeId() == typeId)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TFileAccessorManager::getAnimationFilterIndex(const TAnimationList& accessors, const QString& typeId)
{
    for (size_t i = 0; i < accessors.size(); ++i)
        if (accessors[i]->getFileTypeId() == typeId)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TFileAccessorManager::getPaletteFilterIndex(const std::vector<TPaletteFileAccessor*>& accessors,
                                                    const QString& typeId)
{
    for (size_t i = 0; i < accessors.size(); ++i)
        if (accessors[i]->getFileTypeId() == typeId)
            return static_cast<int32_t>(i);
    return -1;
}

// Makes one text from the usages and flags. The usages are visited in enum order, so equal sets
// give equal keys: ifuFont with reading required gives "ifuFontreadRequired".
QString TFileAccessorManager::getUsageCacheKey(TImageFileUsage usages, bool readRequired, bool writeRequired)
{
    // Indexed by the enum value, so the names must follow the order of TImageFileUsageType,
    // starting at ifuIcon; a usage added there needs its name here and wider loop bounds.
    static const char* const names[] = {"ifuIcon", "ifuFont", "ifuTileLibrary", "ifuAnimationFrame"};
    QString key;
    for (int usage = ifuIcon; usage <= ifuAnimationFrame; ++usage)
        if (usages.contains(static_cast<TImageFileUsageType>(usage)))
            key += QLatin1String(names[usage]);
    if (readRequired)
        key += QStringLiteral("readRequired");
    if (writeRequired)
        key += QStringLiteral("writeRequired");
    return key;
}

const TFileAccessorManager::TImageList& TFileAccessorManager::getMatchingImageAccessors(TImageFileUsage usages,
                                                                                       bool readRequired,
                                                                                       bool writeRequired)
{
    const QString key = getUsageCacheKey(usages, readRequired, writeRequired);
    auto cached = FCachedImageFileAccessors.find(key);
    // Cached results are not refreshed, which works because the accessor lists stay as they are
    // after construction. The caller gets a reference into the cache, not a copy.
    if (cached != FCachedImageFileAccessors.end())
        return cached->second;
    TImageList list;
    QString filter;
    for (TImageFileAccessor* accessor : FImageFileAccessorRefs) {
        if (!accessor->isWriteSupported())
            continue;
        // One common usage is enough, and an empty set asks for no particular usage and accepts
        // every accessor in this test. The loop ends at the first match.
        bool sharesUsage = usages.isEmpty();
        for (int usage = ifuIcon; usage <= ifuAnimationFrame && !sharesUsage; ++usage) {
            const auto type = static_cast<TImageFileUsageType>(usage);
            sharesUsage = usages.contains(type) && accessor->getImageFileUsage().contains(type);
        }
        if (!sharesUsage || (readRequired && !accessor->isReadSupported()))
            continue;
        list.push_back(accessor);
        filter += FilterEntry(accessor->getFileBoxDescription(), accessor->getFileExtension());
    }
    // List and filter are stored together under one key, with entry n of the filter describing
    // accessor n of the list. An empty filter is stored too, so a search without matches is not
    // repeated.
    FCachedImageFileAccessorFilters[key] = filter;
    return FCachedImageFileAccessors.emplace(key, std::move(list)).first->second;
}

QString TFileAccessorManager::getMatchingImageAccessorsFilter(TImageFileUsage usages, bool readRequired,
                                                              bool writeRequired)
{
    const QString key = getUsageCacheKey(usages, readRequired, writeRequired);
    // Called for its side effect: it fills both caches, so the lookup below finds the finished
    // filter.
    if (FCachedImageFileAccessorFilters.find(key) == FCachedImageFileAccessorFilters.end())
        getMatchingImageAccessors(usages, readRequired, writeRequired);
    return FCachedImageFileAccessorFilters[key];
}

QString TFileAccessorManager::getImageFilter(const TImageList& accessors, bool addAllKnownTypes)
{
    QString entries;
    QString patterns;
    for (TImageFileAccessor* accessor : accessors) {
        entries += FilterEntry(accessor->getFileBoxDescription(), accessor->getFileExtension());
        AppendExtensionPattern(patterns, accessor->getFileExtension());
    }
    // Here the entry for all types goes last, unlike in BuildFilter, so the positions of the other
    // entries still equal those in the list. No separator is needed before it because each entry
    // ends with one.
    if (addAllKnownTypes)
        entries += GetText(QStringLiteral("STRING_CONST.102a")) + QStringLiteral("|") + patterns;
    return entries;
}

// --- Loading ------------------------------------------------------------------------------------------------

QString TFileAccessorManager::loadImageFile(const QString& fileName, std::unique_ptr<TFrame>& colorFrame,
                                            std::unique_ptr<TFrame>& alphaFrame)
{
    QString error;
    TImageFileAccessor* accessor = getMatchingImageFileAccessor(fileName, error);
    // An unreadable file and an unknown format both end in this one message; the text in error is
    // not passed on.
    if (accessor == nullptr)
        return GetText(QStringLiteral("STRING_CONST.102b"));
    // Accessors are shared and reused between loads, so the project and the state of an earlier
    // file are dropped before the new name is set. getFileInfo must then succeed before the size,
    // alpha and depth below are read.
    accessor->setProject(nullptr);
    accessor->reset();
    accessor->setFilename(fileName);
    error = accessor->getFileInfo();
    if (!error.isEmpty())
        return error;
    const int32_t width = accessor->getWidth();
    const int32_t height = accessor->getHeight();
    // A frame supplied by the caller is reused and resized; a new one is made only when there is
    // none. If a later step fails, the caller keeps the frame in its new size.
    if (!colorFrame)
        colorFrame = std::make_unique<TFrame>();
    if (!colorFrame->resize(width, height))
        return GetText(QStringLiteral("STRING_CONST.0006"));
    // Without alpha in the file, alphaFrame is left untouched, so a frame passed in by the caller
    // keeps its old size and content.
    if (accessor->isAlphaEnabled()) {
        if (!alphaFrame)
            alphaFrame = std::make_unique<TFrame>();
        if (!alphaFrame->resize(width, height))
            return GetText(QStringLiteral("STRING_CONST.0006"));
    }
    // The frame takes indexed pixels, so deeper images are reduced to at most 256 colours, without
    // dithering and without using the colour table. An image with a separate palette file keeps
    // the accessor's own settings.
    if (accessor->getColorBitDepth() > 8 && !accessor->separatePaletteFileExists()) {
        accessor->setQuantizeDither(false);
        accessor->setQuantizeUseColorTable(false);
        accessor->setQuantizeColorCount(256);
    }
    // The loader gets a null alpha frame when alpha is off, even if the caller supplied one.
    return accessor->loadImage(colorFrame.get(), accessor->isAlphaEnabled() ? alphaFrame.get() : nullptr);
}

TFileAccessorManager* FileAccessorManager()
{
    // Null before creation and after freeing, so callers that may run at such times have to test
    // it.
    return GlobalManager;
}

void CreateFileAccessorManager(const TFileAccessorManagerOptions& options)
{
    // Accessor pointers obtained from the previous manager become invalid here.
    delete GlobalManager;
    // Cleared before the new manager is built: if its constructor throws, the global is null
    // instead of pointing at the deleted object.
    GlobalManager = nullptr;
    GlobalManager = new TFileAccessorManager(options);
}

void FreeFileAccessorManager()
{
    // The global is cleared before the deletion, so code run by the destructors finds no manager
    // rather than a half-destroyed one. Calling this without a manager does nothing.
    TFileAccessorManager* manager = GlobalManager;
    GlobalManager = nullptr;
    delete manager;
}
