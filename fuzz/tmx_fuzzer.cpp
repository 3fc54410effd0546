// TMX export (no reader): maps made from the input are written as one
// document, which must parse as XML and give back, layer by layer from the
// last map, each map's name, size and cells.

#include <QXmlStreamReader>

#include <cstdio>

#include "fileformats/tmx_file_accessor.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map.h"

namespace {

// The text without the characters XML 1.0 cannot hold (most control
// characters, U+FFFE and U+FFFF): the writer leaves them out.
QString XmlText(const QString& text)
{
    QString kept;
    // The text is walked by code point, not by UTF-16 unit. The pair D83D DE00 arrives as 0x1F600
    // and passes the last test; as single units, both halves would fall in the gap between 0xD7FF
    // and 0xE000 and be dropped.
    for (const char32_t c : text.toUcs4())
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
            || c >= 0x10000)
            kept += QString::fromUcs4(&c, 1);
    return kept;
}

void CheckLayer(const TTileMap& map, const QXmlStreamAttributes& attributes, const QByteArray& base64)
{
    const QString name = XmlText(map.name());
    // Both names are printed ahead of the check, in hex so that control characters stay visible.
    if (attributes.value(QStringLiteral("name")) != name)
        std::fprintf(stderr, "layer name %s written as %s\n", name.toUtf8().toHex().constData(),
                     attributes.value(QStringLiteral("name")).toUtf8().toHex().constData());
    FUZZ_CHECK(attributes.value(QStringLiteral("name")) == name);
    FUZZ_CHECK(attributes.value(QStringLiteral("width")).toInt() == map.width());
    FUZZ_CHECK(attributes.value(QStringLiteral("height")).toInt() == map.height());
    const QByteArray gids = QByteArray::fromBase64(base64.trimmed());
    // Four bytes per cell, so a 3 x 2 map needs exactly 24. This check also keeps p inside the
    // buffer in the loops below.
    FUZZ_CHECK(gids.size() == qsizetype(map.width()) * map.height() * 4);
    const auto* p = reinterpret_cast<const uint8_t*>(gids.constData());
    for (int32_t y = 0; y < map.height(); ++y)
        for (int32_t x = 0; x < map.width(); ++x, p += 4) {
            // Low byte first. The top byte is widened before its shift, since 0x80 or more shifted
            // by 24 would not fit a signed int.
            const uint32_t gid = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
            const TTileReference& cell = *map.getTile(x, y);
            const uint32_t id = gid & 0x3FFFFFFFu;
            // Index 0 is stored as 0 and any other index as itself plus one. With the two mirror
            // bits masked off, 0x80000006 gives id 6: tile index 5, mirrored in X only.
            FUZZ_CHECK(id == (cell.tileIndex == 0 ? 0u : cell.tileIndex + 1u));
            FUZZ_CHECK(((gid & 0x80000000u) != 0) == cell.orientation.mirrorX);
            FUZZ_CHECK(((gid & 0x40000000u) != 0) == cell.orientation.mirrorY);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    FuzzClearFolder();
    const auto maps = FuzzTileMaps(data, size);
    if (maps.empty())
        return 0;
    // The list borrows its pointers from maps, which must outlive both the save and the
    // comparison.
    QList<TTileMap*> list;
    for (const auto& map : maps)
        list.append(map.get());
    TTmxFileAccessor accessor;
    accessor.setTileLibrary(FuzzTileLibrary(8, 4, 7));
    const QString path = FuzzFolder() + QStringLiteral("/out.tmx");
    FUZZ_CHECK(accessor.saveToFile(path, list));

    QXmlStreamReader xml(FuzzReadFile(path));
    // Counts down, as layers are expected from the last map to the first: with three maps, the
    // first layer found is checked against list[2].
    qsizetype layer = list.size();
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QStringLiteral("layer"))
            continue;
        // Taken before the reader moves on to the data element, whose own attributes would replace
        // these.
        const QXmlStreamAttributes attributes = xml.attributes();
        // A surplus layer stops here, before the index could go below zero; a shortfall shows
        // after the loop as a count above zero.
        FUZZ_CHECK(layer > 0);
        FUZZ_CHECK(xml.readNextStartElement() && xml.name() == QStringLiteral("data"));
        CheckLayer(*list[--layer], attributes, xml.readElementText().toLatin1());
    }
    // atEnd() is also true after a parse error, so leaving the loop does not yet prove the
    // document well formed.
    if (xml.hasError())
        std::fprintf(stderr, "XML: %s\n", qPrintable(xml.errorString()));
    FUZZ_CHECK(!xml.hasError());
    FUZZ_CHECK(layer == 0);
    return 0;
}
