/*
 * Turns a list of tile maps and the tile library set beforehand into a TMX document and saves it.
 * toXml lets the XML writer build everything except the layer data, for which it leaves one entity
 * reference per map. InsertLayerTexts then copies that document, putting base64 text in place of
 * the references. Both walk the list from the last map to the first and must keep the same order,
 * because marks and maps are matched by position alone. WriteGids produces the cell bytes for the
 * export and for encodeLayer alike.
 */
#include "fileformats/tmx_file_accessor.h"

#include <QFileInfo>
#include <QXmlStreamWriter>

#include <algorithm>
#include <exception>

#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map.h"

namespace {

// The flags share the 32-bit id with the tile number: index 4 mirrored both ways becomes
// 0xC0000005.
constexpr uint32_t MirrorXFlag = 0x80000000u;
constexpr uint32_t MirrorYFlag = 0x40000000u;

// The entity reference that stands in for a layer's base64 text while the
// XML writer builds the document. The writer turns every "&" of user text
// into "&amp;", so the reference cannot appear anywhere else.
constexpr char LayerTextEntity[] = "tessary-layer-data";

// Percent as a fraction with "." and no trailing zeros: 100 -> "1", 50 -> "0.5".
QString OpacityText(int32_t percent)
{
    // Two decimals hold every whole percent exactly, so 75 gives "0.75".
    QString text = QString::number(double(percent) / 100.0, 'f', 2);
    // The test for the point stops the trimming in time: "0.00" shrinks to "0" and "10.00" to
    // "10", not to "1".
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text;
}

// The cells of a row as little-endian global tile ids; answers the end.
char* WriteGids(const TTileReference* cells, int32_t count, char* out)
{
    for (int32_t x = 0; x < count; ++x) {
        const TTileReference cell = cells[x];
        // Index 5 becomes id 6 because the tile set starts at id 1. Index 0 is the empty cell, so
        // id 1 is never written.
        uint32_t gid = cell.tileIndex == 0 ? 0u : uint32_t{cell.tileIndex} + 1u;
        gid |= cell.orientation.mirrorX ? MirrorXFlag : 0u;
        gid |= cell.orientation.mirrorY ? MirrorYFlag : 0u;
        // Shifting puts the low byte first on any host: 0x80000006 is written as 06 00 00 80.
        for (int i = 0; i < 4; ++i)
            *out++ = static_cast<char>((gid >> (8 * i)) & 0xFF);
    }
    return out;
}

// The base64 text of the layer bytes, encoded piece by piece: every piece but
// the last holds whole 3-byte groups, so the pieces join without padding,
// and the layer bytes never have to exist whole.
void AppendLayerText(QByteArray& xml, const TTileMap& map)
{
    // The count must stay a multiple of 3: 3072 cells are 12288 bytes, which encode to 16384
    // characters without padding.
    constexpr int32_t PieceCells = 3 * 1024;
    char piece[PieceCells * 4];
    int32_t used = 0;
    for (int32_t y = 0; y < map.height() && map.width() > 0; ++y) {
        // One pointer serves the whole row, so the cells of a row must lie next to each other in
        // memory.
        const TTileReference* row = map.getTile(0, y);
        for (int32_t x = 0; x < map.width();) {
            // A row may be split over pieces. With a width of 5000 the first row fills one piece
            // with 3072 cells and leaves 1928 in the next, which then takes 1144 cells of the
            // second row.
            const int32_t count = std::min(map.width() - x, PieceCells - used);
            WriteGids(row + x, count, piece + qsizetype(used) * 4);
            used += count;
            x += count;
            if (used == PieceCells) {
                // fromRawData only wraps the buffer; toBase64 has made its own copy before the
                // buffer is filled again.
                xml.append(QByteArray::fromRawData(piece, sizeof(piece)).toBase64());
                used = 0;
            }
        }
    }
    // Only this last, partly filled piece may end in padding.
    if (used > 0)
        xml.append(QByteArray::fromRawData(piece, qsizetype(used) * 4).toBase64());
}

qsizetype Base64Size(const TTileMap& map)
{
    // Four characters for each started group of 3 bytes: a 10 x 10 map has 400 bytes and needs 536
    // characters. Widening the first factor keeps large maps from overflowing 32 bits.
    return (qsizetype(map.width()) * map.height() * 4 + 2) / 3 * 4;
}

// The document with each layer mark replaced by the base64 text of its layer
// (the marks come in the order of the layers, from the last map). Base64
// needs no escaping, and pushing megabytes of it through the XML writer's
// escaping costs many times more than the rest of the export.
QByteArray InsertLayerTexts(const QByteArray& document, const QList<TTileMap*>& maps)
{
    const QByteArray mark = '&' + QByteArray(LayerTextEntity) + ';';
    // The marks are still counted in this size, so the reserve is slightly generous and the
    // appends need not reallocate.
    qsizetype size = document.size();
    for (const TTileMap* map : maps)
        size += Base64Size(*map);
    QByteArray xml;
    xml.reserve(size);
    qsizetype from = 0;
    for (qsizetype i = maps.size() - 1; i >= 0; --i) {
        // The search resumes behind the previous mark and looks only at the source document, never
        // at inserted base64.
        const qsizetype at = document.indexOf(mark, from);
        if (at < 0)
            break;
        xml.append(document.constData() + from, at - from);
        AppendLayerText(xml, *maps[i]);
        from = at + mark.size();
    }
    xml.append(document.constData() + from, document.size() - from);
    return xml;
}

} // namespace

TTmxFileAccessor::TTmxFileAccessor()
{
    // Tells the exporter to set the library first and to pass all maps of a frame in one call.
    FOptions = TAccessorOptionsSet{tmfaRequiresLibrary, tmfaSupportsLayers};
}

bool TTmxFileAccessor::getInfo(const QString&)
{
    return true;
}

QString TTmxFileAccessor::getFileExtension() const
{
    return QStringLiteral("tmx");
}

QString TTmxFileAccessor::getFileBoxDescription() const
{
    return GetText(QStringLiteral("STRING_CONST.fileBoxDescription.tmxmap"));
}

QString TTmxFileAccessor::getFileTypeId() const
{
    return QStringLiteral("tmxmap");
}

bool TTmxFileAccessor::loadFromFile(const QString&, TTileMap&)
{
    return false;
}

bool TTmxFileAccessor::saveToFile(const QString& fileName, const TTileMap& map)
{
    // The list type wants non-const pointers, but the export only reads the maps, so dropping
    // const changes nothing.
    return saveToFile(fileName, QList<TTileMap*>{const_cast<TTileMap*>(&map)});
}

bool TTmxFileAccessor::loadFromFile(const QString&, const QList<TTileMap*>&)
{
    return false;
}

QByteArray TTmxFileAccessor::encodeLayer(const TTileMap& map)
{
    // The bytes can start uninitialized because the loop fills exactly width x height x 4 of them.
    QByteArray bytes(qsizetype(map.width()) * map.height() * 4, Qt::Uninitialized);
    char* out = bytes.data();
    for (int32_t y = 0; y < map.height() && map.width() > 0; ++y)
        out = WriteGids(map.getTile(0, y), map.width(), out);
    return bytes;
}

QByteArray TTmxFileAccessor::toXml(const QList<TTileMap*>& maps) const
{
    // The library and maps.first() are used unchecked here; saveToFile tests both before it calls.
    const ITileLibrary& library = *FTileLibrary;
    const QString tileWidth = QString::number(library.getTileWidth());
    const QString tileHeight = QString::number(library.getTileHeight());
    const int32_t tileCount = library.getTileCount();
    // Without a line length all tiles count as one row. The minimum of 1 keeps the division below
    // valid for an empty library.
    const int32_t perLine = library.getTilesPerLine() > 0 ? library.getTilesPerLine() : std::max(tileCount, 1);
    // Rounded up, so 10 tiles at 4 per line give 3 rows.
    const int32_t imageRows = (tileCount + perLine - 1) / perLine;
    // The directory is dropped, so the document refers to an image lying beside it.
    const QString imageName = QFileInfo(library.getImageFileName()).fileName();

    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("map"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writer.writeAttribute(QStringLiteral("orientation"), QStringLiteral("orthogonal"));
    writer.writeAttribute(QStringLiteral("renderorder"), QStringLiteral("right-down"));
    // The map takes its size from the first map of the list, while each layer states its own.
    writer.writeAttribute(QStringLiteral("width"), QString::number(maps.first()->width()));
    writer.writeAttribute(QStringLiteral("height"), QString::number(maps.first()->height()));
    writer.writeAttribute(QStringLiteral("tilewidth"), tileWidth);
    writer.writeAttribute(QStringLiteral("tileheight"), tileHeight);

    writer.writeStartElement(QStringLiteral("tileset"));
    writer.writeAttribute(QStringLiteral("firstgid"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("name"), imageName);
    writer.writeAttribute(QStringLiteral("tilewidth"), tileWidth);
    writer.writeAttribute(QStringLiteral("tileheight"), tileHeight);
    writer.writeStartElement(QStringLiteral("image"));
    writer.writeAttribute(QStringLiteral("source"), imageName);
    writer.writeAttribute(QStringLiteral("width"), QString::number(int64_t{perLine} * library.getTileWidth()));
    writer.writeAttribute(QStringLiteral("height"), QString::number(int64_t{imageRows} * library.getTileHeight()));
    writer.writeEndElement();
    for (int32_t i = 0; i < tileCount; ++i) {
        const TTile* tile = library.getTile(i);
        // Skipped tiles do not shift the others: the id is the library index, counted from 0 and
        // independent of firstgid.
        if (tile == nullptr || tile->code() == 0)
            continue;
        writer.writeStartElement(QStringLiteral("tile"));
        writer.writeAttribute(QStringLiteral("id"), QString::number(i));
        writer.writeStartElement(QStringLiteral("properties"));
        writer.writeStartElement(QStringLiteral("property"));
        writer.writeAttribute(QStringLiteral("name"), QStringLiteral("code"));
        writer.writeAttribute(QStringLiteral("value"), QString::number(tile->code()));
        writer.writeEndElement();
        writer.writeEndElement();
        writer.writeEndElement();
    }
    writer.writeEndElement();

    // TMX readers draw later layers over earlier ones, so the first map of the list ends up on
    // top.
    for (qsizetype i = maps.size() - 1; i >= 0; --i) {
        const TTileMap& map = *maps[i];
        writer.writeStartElement(QStringLiteral("layer"));
        writer.writeAttribute(QStringLiteral("name"), map.name());
        writer.writeAttribute(QStringLiteral("width"), QString::number(map.width()));
        writer.writeAttribute(QStringLiteral("height"), QString::number(map.height()));
        writer.writeAttribute(QStringLiteral("opacity"), OpacityText(map.opacity()));
        writer.writeAttribute(QStringLiteral("tilewidth"), tileWidth);
        writer.writeAttribute(QStringLiteral("tileheight"), tileHeight);
        writer.writeStartElement(QStringLiteral("data"));
        writer.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
        // Comes out as "&tessary-layer-data;", exactly the mark InsertLayerTexts looks for. Write
        // it once per layer, or the maps after it get the wrong data.
        writer.writeEntityReference(QString::fromLatin1(LayerTextEntity));
        // The CR as a character reference, so that parsers keep it.
        writer.writeEntityReference(QStringLiteral("#13"));
        writer.writeCharacters(QStringLiteral("\n"));
        writer.writeEndElement();
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    // Up to here the document still holds the marks and is not usable as TMX.
    return InsertLayerTexts(xml, maps);
}

bool TTmxFileAccessor::saveToFile(const QString& fileName, const QList<TTileMap*>& maps)
{
    FLastError.clear();
    if (maps.isEmpty() || maps.contains(nullptr) || !FTileLibrary) {
        setError(QStringLiteral("STRING_CONST.001F"), fileName);
        return false;
    }
    try {
        // The document is complete in memory before the writing starts, so an exception from toXml
        // leaves an existing file untouched.
        const QString error = WriteFileReplacing(fileName, toXml(maps));
        if (!error.isEmpty()) {
            FLastError = error;
            return false;
        }
    } catch (const std::exception& exception) {
        FLastError = QString::fromLocal8Bit(exception.what());
        return false;
    }
    return true;
}
