/*
 * Checks the GBA, text, TMX and Construct JSON exporters by building small tile maps in memory,
 * saving them and comparing the resulting bytes with expected ones. MapOf supplies the maps and
 * Library the tile sets; TMX and Construct need a library from setTileLibrary before a save, GBA
 * and text do not. GBA files are also loaded back, while loads of TMX and text are expected to
 * fail. Where a list of maps is saved, the last map becomes the first layer. Some tests then pass
 * the files to outside programs, so that a second reader judges them.
 */
#include "fileformats/construct_json_map_file_accessor.h"
#include "fileformats/gba_tile_map_file_accessor.h"
#include "fileformats/text_map_file_accessor.h"
#include "fileformats/tmx_file_accessor.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

#include "fileformats/image_file_accessor_bmp.h"
#include "format_test_support.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map.h"

using namespace formats_test;

namespace {

// The first flag mirrors in x, the second in y. The formats below store them as separate bits or
// as the letters h and v; the text format drops them.
constexpr TTileOrientation Plain{false, false};
constexpr TTileOrientation MirrorX{true, false};
constexpr TTileOrientation MirrorY{false, true};
constexpr TTileOrientation MirrorXY{true, true};

// Cells are given row by row: with width 3 the fifth cell (i = 4) lands at x 1, y 1. The list may
// be shorter than the map; the other cells stay as resize left them, which the tests expect to be
// tile 0 without flips. It must not be longer than width * height, and a width of 0 needs an empty
// list, because i % width would divide by zero.
std::unique_ptr<TTileMap> MapOf(int32_t width, int32_t height, std::initializer_list<TTileReference> cells)
{
    auto map = std::make_unique<TTileMap>();
    map->resize(width, height);
    int32_t i = 0;
    for (const TTileReference& cell : cells) {
        map->setTile(i % width, i / width, cell);
        ++i;
    }
    return map;
}

// A library of `count` tiles (tile 0 the empty one), each filled with its own colour index.
std::shared_ptr<TTileLibrary> Library(int32_t tileWidth, int32_t tileHeight, int32_t count)
{
    auto library = std::make_shared<TTileLibrary>();
    library->initialize(tileWidth, tileHeight, false);
    // Starts at 1 because initialize already provides tile 0. Tile 3, for example, is filled with
    // 60 and carries the marks 61 and 62. The values fit a byte up to tile 12 (240 to 242); a
    // larger count would wrap around.
    for (int32_t i = 1; i < count; ++i) {
        auto tile = std::make_unique<TTile>(tileWidth, tileHeight, false);
        tile->colorFrame()->setPalette(TestPalette(3), fpsOverrideBackup);
        tile->colorFrame()->fill(uint8_t(i * 20));
        tile->colorFrame()->setPixel(0, 0, uint8_t(i * 20 + 1)); // shows every flip
        // This mark sits in the second row, so tiles must be at least two pixels high.
        tile->colorFrame()->setPixel(tileWidth - 1, 1, uint8_t(i * 20 + 2));
        library->addTile(std::move(tile));
    }
    // Tile 0 does not pass through the loop, so it gets its palette here; its pixels are left
    // alone.
    library->getTile(0)->colorFrame()->setPalette(TestPalette(3), fpsOverrideBackup);
    return library;
}

class TileMapExportTest : public FormatTest
{
};

// --- GBA ---------------------------------------------------------------------------------------------

TEST_F(TileMapExportTest, GbaEntriesHoldIndexAndMirrorBits)
{
    TGBATileMapFileAccessor gba;
    const auto map = MapOf(3, 2, {{7, MirrorXY}, {1023, MirrorX}, {0, MirrorY}, {5, Plain}, {6, Plain}, {8, Plain}});
    const QString file = path(QStringLiteral("m.map"));
    ASSERT_TRUE(gba.saveToFile(file, *map));
    // Width and height come first as 32-bit little-endian numbers, then one 16-bit entry per cell:
    // the index in the low ten bits, the x mirror in 0x400, the y mirror in 0x800. Tile 7 with
    // both mirrors is 0x0c07, stored as 07 0c; tile 1023 with the x mirror is 0x07ff, stored as ff
    // 07.
    EXPECT_EQ(ReadAll(file), QByteArray::fromHex("0300000002000000070cff07000805000600" "0800"));

    TTileMap back;
    // The target gets the size stored in the file before the load, so the test does not rely on
    // loadFromFile to resize it.
    back.resize(3, 2);
    ASSERT_TRUE(gba.loadFromFile(file, back));
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(*back.getTile(i % 3, i / 3), *map->getTile(i % 3, i / 3)) << i;

    // Palette-bank bits are dropped.
    ASSERT_TRUE(WriteAll(file, QByteArray::fromHex("01000000010000" "0003f4")));
    TTileMap one;
    one.resize(1, 1);
    ASSERT_TRUE(gba.loadFromFile(file, one));
    // The stored bytes 03 f4 form 0xf403: the low ten bits give tile 3, 0x400 gives the x mirror,
    // and the four set bits at the top must not reach the index.
    EXPECT_EQ(*one.getTile(0, 0), (TTileReference{3, MirrorX}));
}

// 1025 is 0x401 and needs eleven bits. Its top bit would land on the x mirror bit, and the cell
// would read back as tile 1 mirrored, so the save has to fail and leave the existing file as it
// was.
TEST_F(TileMapExportTest, GbaRefusesIndexesAboveTheEntryAndKeepsTheOldFile)
{
    TGBATileMapFileAccessor gba;
    const QString file = path(QStringLiteral("old.map"));
    ASSERT_TRUE(WriteAll(file, "old content"));
    const auto map = MapOf(2, 1, {{1, Plain}, {1025, Plain}});
    EXPECT_FALSE(gba.saveToFile(file, *map));
    EXPECT_EQ(gba.lastError(),
              GetText(QStringLiteral("STRING_CONST.saving.error.gbaTileIndexTooLarge")) + QStringLiteral("\r\n") + file);
    EXPECT_NE(gba.lastError(), QStringLiteral("** Could not get Text **"));
    EXPECT_EQ(ReadAll(file), QByteArray("old content"));
    // Here the map is fine but the folder does not exist, so a different message is expected than
    // for the index.
    EXPECT_FALSE(gba.saveToFile(path(QStringLiteral("no/such/folder/x.map")), *MapOf(1, 1, {})));
    EXPECT_TRUE(gba.lastError().startsWith(GetText(QStringLiteral("STRING_CONST.001A"))));
}

// A row of 20000 two-byte entries takes 40000 bytes, and the cells compared at the end lie past
// the first 32768 of them: cell 16385 starts at byte 32770. Only row 1 is filled, so data shifted
// by a row would show.
TEST_F(TileMapExportTest, GbaRowsWiderThanTheOldBufferRoundTrip)
{
    TGBATileMapFileAccessor gba;
    TTileMap wide;
    ASSERT_TRUE(wide.resize(20000, 2));
    for (int32_t x = 0; x < 20000; ++x)
        wide.setTile(x, 1, uint16_t(x % 1024), TTileOrientation{x % 3 == 0, x % 5 == 0});
    const QString file = path(QStringLiteral("wide.map"));
    ASSERT_TRUE(gba.saveToFile(file, wide));
    EXPECT_EQ(QFileInfo(file).size(), 8 + 20000 * 2 * 2);
    TTileMap back;
    ASSERT_TRUE(back.resize(20000, 2));
    ASSERT_TRUE(gba.loadFromFile(file, back));
    // The last cell is tile 543 without mirrors, as 19999 divides by neither 3 nor 5. Cell 16385
    // is tile 1 with the y mirror, as 16385 divides by 5 but not by 3.
    EXPECT_EQ(*back.getTile(19999, 1), *wide.getTile(19999, 1));
    EXPECT_EQ(*back.getTile(16385, 1), *wide.getTile(16385, 1));
}

TEST_F(TileMapExportTest, GbaShortOrDamagedFilesEndInAnErrorText)
{
    TGBATileMapFileAccessor gba;
    const QString file = path(QStringLiteral("t.map"));
    ASSERT_TRUE(gba.saveToFile(file, *MapOf(3, 2, {{1, Plain}, {2, MirrorX}, {3, MirrorY}})));
    const QByteArray good = ReadAll(file);
    const QString readError = QStringLiteral("Error reading File!\r\n") + file + QStringLiteral("\r\nUnexpected End of File.");
    // The undamaged file has 20 bytes: 8 of header and six entries of 2. A load must fail exactly
    // when fewer bytes are present, whatever values the bytes hold.
    ForEveryDamage(good, 5, 300, [&](const QByteArray& bytes) {
        WriteAll(file, bytes);
        TTileMap target;
        target.resize(3, 2);
        const bool read = gba.loadFromFile(file, target);
        EXPECT_EQ(read, bytes.size() >= good.size());
        if (!read) {
            EXPECT_EQ(gba.lastError(), readError);
        }
        // Checked after failed loads too: an index taken from ten bits cannot exceed 1023, so even
        // a partly read map has to stay within range.
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_LE(target.getTile(i % 3, i / 3)->tileIndex, 1023);
    });
    TTileMap target;
    // A file that cannot be opened gives the 001A text, not the read error that a short file
    // gives.
    EXPECT_FALSE(gba.loadFromFile(path(QStringLiteral("missing.map")), target));
    EXPECT_TRUE(gba.lastError().startsWith(GetText(QStringLiteral("STRING_CONST.001A"))));
}

// --- Text ------------------------------------------------------------------------------------------

TEST_F(TileMapExportTest, TextMapLinesEndInCrLfWithoutTrailingComma)
{
    TTextMapFileAccessor text;
    const QString file = path(QStringLiteral("m.txm"));
    // Only the index is written, so the mirrors of tiles 1 and 2 leave no trace. 65535 is the
    // largest index that 16 bits hold.
    ASSERT_TRUE(text.saveToFile(file, *MapOf(3, 2, {{0, Plain}, {1, MirrorX}, {2, MirrorXY}, {3, Plain}, {0, Plain},
                                                    {65535, Plain}})));
    EXPECT_EQ(ReadAll(file), QByteArray("0,1,2\r\n3,0,65535\r\n"));
    // Two rows without cells still write two line ends, whereas a map without rows writes an empty
    // file.
    ASSERT_TRUE(text.saveToFile(file, *MapOf(0, 2, {})));
    EXPECT_EQ(ReadAll(file), QByteArray("\r\n\r\n"));
    ASSERT_TRUE(text.saveToFile(file, *MapOf(4, 0, {})));
    EXPECT_EQ(ReadAll(file), QByteArray());
    EXPECT_FALSE(text.saveToFile(path(QStringLiteral("no/folder/m.txm")), *MapOf(1, 1, {})));
    EXPECT_FALSE(text.lastError().isEmpty());
    TTileMap map;
    // The format is write-only: getInfo answers true for a file that loadFromFile refuses.
    EXPECT_FALSE(text.loadFromFile(file, map));
    EXPECT_TRUE(text.getInfo(file));
}

// --- TMX --------------------------------------------------------------------------------------------

class TmxTest : public TileMapExportTest
{
protected:
    // Counts data elements from 0 in document order, so layer 0 is the last map of the saved list.
    // `at` starts at -1 to make the first search begin at 0; later searches begin just behind the
    // previous hit. The layer must exist, because a failed search gives -1 and `start` would then
    // point at unrelated text. The result still includes the line end before the closing tag.
    QByteArray layerBytesOf(const QByteArray& xml, int layer)
    {
        qsizetype at = -1;
        for (int i = 0; i <= layer; ++i)
            at = xml.indexOf("encoding=\"base64\">", at + 1);
        const qsizetype start = at + qsizetype(strlen("encoding=\"base64\">"));
        return xml.mid(start, xml.indexOf("</data>", start) - start);
    }
    QByteArray layerOf(const QByteArray& xml, int layer)
    {
        // The character reference has to go before decoding, because its digits 1 and 3 are base64
        // characters themselves and would add bits to the result.
        return QByteArray::fromBase64(layerBytesOf(xml, layer).replace("&#13;", "").trimmed());
    }
};

TEST_F(TmxTest, WritesGidsWithFlipBitsAsBase64LayersFromTheLastMap)
{
    TTmxFileAccessor tmx;
    auto library = Library(16, 8, 10);
    library->setTilesPerLine(4);
    library->setImageFileName(QStringLiteral("/art/tiles.png"));
    library->getTile(3)->setCode(7);
    tmx.setTileLibrary(library);
    auto a = MapOf(2, 1, {{1, Plain}, {0, Plain}});
    a->setName(QStringLiteral("A & <first>"));
    a->setOpacity(50);
    auto b = MapOf(1, 1, {{4, MirrorXY}});
    b->setName(QStringLiteral("B"));
    b->setOpacity(100);
    auto c = MapOf(3, 1, {{0, MirrorX}, {2, MirrorY}, {2, MirrorX}});
    c->setName(QStringLiteral("C"));
    const QString file = path(QStringLiteral("map.tmx"));
    ASSERT_TRUE(tmx.saveToFile(file, QList<TTileMap*>{a.get(), b.get(), c.get()}));

    const QByteArray xml = ReadAll(file);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The map size is that of the first map in the list, 2 by 1, even though C is three cells
    // wide.
    EXPECT_TRUE(xml.contains("<map version=\"1.0\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"2\" "
                             "height=\"1\" tilewidth=\"16\" tileheight=\"8\">"));
    EXPECT_TRUE(xml.contains("<tileset firstgid=\"1\" name=\"tiles.png\" tilewidth=\"16\" tileheight=\"8\">"));
    // Ten tiles at four per line need three rows, so the image is 4 * 16 = 64 wide and 3 * 8 = 24
    // high. The folder of the image name is left out.
    EXPECT_TRUE(xml.contains("<image source=\"tiles.png\" width=\"64\" height=\"24\"/>"));
    EXPECT_TRUE(xml.contains("<tile id=\"3\">"));
    EXPECT_TRUE(xml.contains("<property name=\"code\" value=\"7\"/>"));
    // Tile 3 is the one tile given a code, so one element is expected. The space in the search
    // text keeps the tileset element from being counted.
    EXPECT_EQ(xml.count("<tile "), 1);
    EXPECT_LT(xml.indexOf("name=\"C\""), xml.indexOf("name=\"B\""));
    EXPECT_LT(xml.indexOf("name=\"B\""), xml.indexOf("name=\"A &amp; &lt;first&gt;\""));
    EXPECT_TRUE(xml.contains("name=\"A &amp; &lt;first&gt;\" width=\"2\" height=\"1\" opacity=\"0.5\""));
    EXPECT_TRUE(xml.contains("name=\"B\" width=\"1\" height=\"1\" opacity=\"1\""));

    // A is the first map and therefore the third layer. Numbers are the index plus the firstgid of
    // 1, so tile 1 becomes 2, while the empty tile becomes 0 and not 1: 02 00 00 00, then four
    // zero bytes.
    const QByteArray layerA = layerBytesOf(xml, 2);
    EXPECT_TRUE(layerA == "AgAAAAAAAAA=\r\n" || layerA == "AgAAAAAAAAA=&#13;\n") << layerA.constData();
    // Tile 4 becomes 5, with 0x80000000 for the x mirror and 0x40000000 for the y mirror, stored
    // low byte first. In C, checked next, the empty tile keeps its x flag although its number is
    // 0.
    EXPECT_EQ(layerOf(xml, 1), QByteArray::fromHex("050000c0"));
    EXPECT_EQ(layerOf(xml, 0),
              QByteArray::fromHex("00000080" "03000040" "03000080"));

    // Outside programs come last, so the checks above run whether or not the tools are installed.
    const QString xmllint = Tool(QStringLiteral("xmllint"));
    REQUIRE_TOOL(xmllint);
    EXPECT_TRUE(RunProgram(xmllint, {QStringLiteral("--noout"), file}));
    const QString python = PythonWithPillow();
    REQUIRE_TOOL(python);
    QByteArray parsed;
    ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"),
                                    QStringLiteral("import sys,xml.etree.ElementTree as E\n"
                                                   "r=E.parse(sys.argv[1]).getroot()\n"
                                                   "print([l.get('name') for l in r.findall('layer')])\n"
                                                   "print(repr(r.find('layer/data').text[-2:]))"),
                                    file},
                           &parsed));
    // An XML parser turns a raw CR LF into a single LF. Reading both characters back shows that
    // the carriage return was written as a character reference.
    EXPECT_EQ(parsed, QByteArray("['C', 'B', 'A & <first>']\n'\\r\\n'\n"));
}

// The three saves fail for different reasons: no library, no map in the list, no such folder. Each
// must leave an error text. The first two aim at old.tmx, whose content is compared afterwards.
TEST_F(TmxTest, FailuresAnswerFalseWithATextAndKeepTheOldFile)
{
    TTmxFileAccessor tmx;
    const QString file = path(QStringLiteral("old.tmx"));
    ASSERT_TRUE(WriteAll(file, "old"));
    auto map = MapOf(1, 1, {});
    EXPECT_FALSE(tmx.saveToFile(file, *map)) << "no library";
    EXPECT_FALSE(tmx.lastError().isEmpty());
    tmx.setTileLibrary(Library(8, 8, 2));
    EXPECT_FALSE(tmx.saveToFile(file, QList<TTileMap*>{}));
    EXPECT_FALSE(tmx.lastError().isEmpty());
    EXPECT_FALSE(tmx.saveToFile(path(QStringLiteral("no/folder/x.tmx")), *map));
    EXPECT_FALSE(tmx.lastError().isEmpty());
    EXPECT_EQ(ReadAll(file), QByteArray("old"));
    TTileMap target;
    EXPECT_FALSE(tmx.loadFromFile(file, target));
    EXPECT_FALSE(tmx.loadFromFile(file, QList<TTileMap*>{&target}));
    EXPECT_TRUE(tmx.options().contains(TTileMapFileAccessor::tmfaSupportsLayers));
}

// Large layers are encoded in pieces; the text must be the base64 of the
// whole layer, wherever the piece ends fall (row ends, mid-row, map end).
TEST_F(TmxTest, LargeLayersAreTheBase64OfTheWholeLayer)
{
    TTmxFileAccessor tmx;
    tmx.setTileLibrary(Library(8, 8, 2));
    std::mt19937 random(3);
    // The sizes cover the base64 endings at four bytes per cell: 64 * 48 gives 12288 bytes, a
    // multiple of three without padding; 97 * 70 gives 27160, one byte over; 2 * 1 gives 8, two
    // bytes over. The fixed seed makes the generator deliver the same sequence in each run.
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{97, 70}, std::pair{1, 3073}, std::pair{2, 1}}) {
        TTileMap map;
        ASSERT_TRUE(map.resize(width, height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                map.setTile(x, y, uint16_t(random() % 1024), TTileOrientation{random() % 3 == 0, random() % 4 == 0});
        const QByteArray xml = tmx.toXml({&map});
        // Base64 turns three bytes into four characters, so a piece cut at any other length would
        // put padding in the middle of the text. Encoding the raw layer in a single call gives the
        // text to match.
        EXPECT_EQ(layerBytesOf(xml, 0), TTmxFileAccessor::encodeLayer(map).toBase64() + "&#13;\n") << width;
    }
}

// Tiled renders our document and tile set as our own map rendering does.
TEST_F(TmxTest, TiledRendersTheMapLikeOurRenderingForEveryFlip)
{
    const QString rasterizer = Tool(QStringLiteral("tmxrasterizer"));
    const QString tiled = Tool(QStringLiteral("tiled"));
    const QString compare = Tool(QStringLiteral("compare"));
    REQUIRE_TOOL(rasterizer);
    REQUIRE_TOOL(tiled);
    REQUIRE_TOOL(compare);
    auto library = Library(4, 3, 5);
    library->setTilesPerLine(3);
    // The document names the image without its folder, so the bitmap has to lie beside r.tmx for
    // Tiled to find it.
    library->setImageFileName(path(QStringLiteral("set.bmp")));
    library->getTile(2)->setCode(42);
    // The tile-set image: tile i in cell i.
    TFrame set;
    // Three tiles of width 4 per line and two lines of height 3 make 12 by 6. Tile 4 goes to x 4,
    // y 3; the sixth cell stays unused.
    ASSERT_TRUE(set.resize(12, 6));
    set.setPalette(TestPalette(3), fpsOverrideBackup);
    for (int32_t i = 0; i < 5; ++i)
        library->getTile(i)->placeData(set, nullptr, TPoint{(i % 3) * 4, (i / 3) * 3});
    TImageFileAccessorBmp bmp;
    bmp.setFilename(path(QStringLiteral("set.bmp")));
    ASSERT_EQ(bmp.writeImage(&set, nullptr, QString()), QString());

    const TTileOrientation flips[] = {Plain, MirrorX, MirrorY, MirrorXY};
    auto map = std::make_unique<TTileMap>();
    map->resize(4, 4);
    // Full opacity is needed for the exact pixel comparison; a lower value would blend the layer's
    // colours.
    map->setOpacity(100);
    TFrame ours;
    ASSERT_TRUE(ours.resize(16, 12));
    ours.setPalette(TestPalette(3), fpsOverrideBackup);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // The column picks the flip and the tile changes with the row, so the 16 cells show
            // tiles 1 to 4 in each of the four flips. Cell x 1, y 2 holds tile 4 mirrored in x and
            // is drawn at pixel 4, 6.
            const TTileReference cell{uint16_t(1 + (x + y) % 4), flips[x]};
            map->setTile(x, y, cell);
            library->getTile(cell.tileIndex)->placeData(ours, nullptr, TPoint{x * 4, y * 3}, cell.orientation,
                                                         nullptr);
        }
    bmp.setFilename(path(QStringLiteral("ours.bmp")));
    ASSERT_EQ(bmp.writeImage(&ours, nullptr, QString()), QString());

    TTmxFileAccessor tmx;
    tmx.setTileLibrary(library);
    ASSERT_TRUE(tmx.saveToFile(path(QStringLiteral("r.tmx")), *map));
    ASSERT_TRUE(RunProgram(rasterizer, {path(QStringLiteral("r.tmx")), path(QStringLiteral("tiled.png"))}));
    QByteArray difference;
    // The AE metric counts differing pixels and null: discards the difference image. The printed
    // count decides the result; the return value of RunProgram is not looked at.
    RunProgram(compare, {QStringLiteral("-metric"), QStringLiteral("AE"), path(QStringLiteral("ours.bmp")),
                         path(QStringLiteral("tiled.png")), QStringLiteral("null:")},
               &difference);
    EXPECT_EQ(difference.trimmed(), QByteArray("0"));

    ASSERT_TRUE(RunProgram(tiled, {QStringLiteral("--export-map"), QStringLiteral("json"), path(QStringLiteral("r.tmx")),
                                   path(QStringLiteral("r.json"))}));
    const QByteArray json = ReadAll(path(QStringLiteral("r.json")));
    // Accepts the property with or without a space after the colon, and its value as a string or a
    // number, so the check does not depend on how Tiled lays out its JSON.
    EXPECT_TRUE(json.contains("\"name\":\"code\"") || json.contains("\"name\": \"code\"")) << json.constData();
    EXPECT_TRUE(json.contains("\"value\":\"42\"") || json.contains("\"value\": \"42\"")
                || json.contains("\"value\":42") || json.contains("\"value\": 42"));
}

// --- Construct ------------------------------------------------------------------------------------------

TEST(ConstructJsonCells, RunsCrossRowsAndTheEmptyTileIsMinusOne)
{
    // Equal neighbours in row order collapse to count, x and tile; a single cell has no count. A
    // change of flip ends a run: 5 and 5h stay apart. In the fourth map tile 4 ends row 0 and
    // begins row 1, giving 2x4v. The fifth map shows that flags on the empty tile still split the
    // run although the text does not show them, hence -1,-1 and not 2x-1.
    const struct
    {
        std::unique_ptr<TTileMap> map;
        QByteArray text;
    } cases[] = {
        {MapOf(6, 1, {{0, Plain}, {0, Plain}, {0, Plain}, {5, Plain}, {5, MirrorX}, {7, Plain}}), "3x-1,5,5h,7"},
        {MapOf(3, 1, {{2, MirrorXY}, {2, MirrorXY}, {2, Plain}}), "2x2hv,2"},
        {MapOf(3, 2, {}), "6x-1"},
        {MapOf(2, 2, {{1, Plain}, {4, MirrorY}, {4, MirrorY}, {3, Plain}}), "1,2x4v,3"},
        {MapOf(2, 1, {{0, MirrorX}, {0, Plain}}), "-1,-1"},
        {MapOf(0, 3, {}), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TConstructJsonMapFileAccessor::encodeMapData(*c.map), c.text);
}

class ConstructTest : public TileMapExportTest
{
};

TEST_F(ConstructTest, SingleMapTextsByteForByte)
{
    auto map = MapOf(2, 1, {{3, Plain}, {3, Plain}});
    TConstruct2JsonMapFileAccessor c2;
    c2.setTileLibrary(Library(16, 16, 4));
    const QString file = path(QStringLiteral("c2.json"));
    ASSERT_TRUE(c2.saveToFile(file, *map));
    // The outer w and h are in pixels, 2 * 16 = 32 by 16, while those under data count cells. The
    // Construct 3 text below also carries the tile size, so it uses tiles of 16 by 8 to tell width
    // from height.
    EXPECT_EQ(ReadAll(file), QByteArray("{\"c2\":true,\"w\":{\"x\":0,\"y\":0,\"w\":32,\"h\":16,\"zi\":0,\"hX\":0,\"hY\":0},"
                                        "\"data\":{\"w\":2,\"h\":1,\"d\":\"2x3\"}}"));
    TConstruct3JsonMapFileAccessor c3;
    c3.setTileLibrary(Library(16, 8, 4));
    ASSERT_TRUE(c3.saveToFile(path(QStringLiteral("c3.json")), *map));
    EXPECT_EQ(ReadAll(path(QStringLiteral("c3.json"))),
              QByteArray("{\"c3\":true,\"w\":{\"x\":0,\"y\":0,\"w\":32,\"h\":8,\"zi\":0,\"oX\":0,\"oY\":0,\"fx\":[]},"
                         "\"data\":{\"tw\":16,\"th\":8,\"tox\":0,\"toy\":0,\"tsx\":0,\"tsy\":0,\"w\":2,\"h\":1,"
                         "\"d\":\"2x3\"}}"));
    // A single-map format refuses the list form even when the list holds one map.
    EXPECT_FALSE(c3.saveToFile(file, QList<TTileMap*>{map.get()}));
    TTileMap target;
    EXPECT_FALSE(c3.loadFromFile(file, target));
    EXPECT_FALSE(c3.loadFromFile(file, QList<TTileMap*>{&target}));

    TConstruct2JsonMapFileAccessor noLibrary;
    EXPECT_FALSE(noLibrary.saveToFile(path(QStringLiteral("x.json")), *map));
    EXPECT_FALSE(noLibrary.lastError().isEmpty());
    EXPECT_FALSE(c2.saveToFile(path(QStringLiteral("no/folder/x.json")), *map));
    EXPECT_FALSE(c2.lastError().isEmpty());
}

// The third map becomes Layer_0 and the first Layer_2. Each member is a string containing a
// complete JSON text, so a reader has to parse twice: once for the dictionary and once for the
// map.
TEST_F(ConstructTest, DictionariesHoldTheMapsFromTheLastAsEscapedTexts)
{
    auto first = MapOf(2, 1, {{1, Plain}, {1, Plain}});
    auto second = MapOf(2, 1, {{2, MirrorX}, {0, Plain}});
    auto third = MapOf(2, 1, {{3, Plain}, {3, MirrorXY}});
    const QList<TTileMap*> maps{first.get(), second.get(), third.get()};
    const QString jq = Tool(QStringLiteral("jq"));
    const QString python = PythonWithPillow();
    REQUIRE_TOOL(jq);
    REQUIRE_TOOL(python);
    TConstruct2JsonMapLayerDictionaryFileAccessor c2;
    TConstruct3JsonMapLayerDictionaryFileAccessor c3;
    for (TConstructJsonMapFileAccessor* accessor :
         std::initializer_list<TConstructJsonMapFileAccessor*>{&c2, &c3}) {
        accessor->setTileLibrary(Library(8, 8, 4));
        const QString file = path(accessor->getFileTypeId() + QStringLiteral(".json"));
        // The dictionary formats take the list form and refuse a single map.
        EXPECT_FALSE(accessor->saveToFile(file, *first));
        ASSERT_TRUE(accessor->saveToFile(file, maps));
        QByteArray out;
        // The pairs hook makes Python hand over the members as a list in file order, so the
        // printed names prove the order as well as the content.
        ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"),
                                        QStringLiteral("import json,sys\n"
                                                       "d=json.load(open(sys.argv[1]),object_pairs_hook=lambda p:p)\n"
                                                       "print([k for k,v in d])\n"
                                                       "for k,v in dict(d)['data']:\n"
                                                       "  print(k,json.loads(v)['data']['d'])"),
                                        file},
                               &out));
        // The marker key is c2dictionary for both accessors; the texts inside tell them apart, as
        // the first key there is c2 or c3.
        EXPECT_EQ(out, QByteArray("['c2dictionary', 'data']\nLayer_0 3,3hv\nLayer_1 2h,-1\nLayer_2 2x1\n"));
        ASSERT_TRUE(RunProgram(jq, {QStringLiteral("-r"), QStringLiteral(".data.Layer_2 | fromjson | keys_unsorted[0]"),
                                    file},
                               &out));
        EXPECT_EQ(out.trimmed(), accessor == &c2 ? QByteArray("c2") : QByteArray("c3"));
        const QJsonObject dictionary = QJsonDocument::fromJson(ReadAll(file)).object();
        // Once Qt has undone the escaping, the member must equal the single-map text of the last
        // map.
        EXPECT_EQ(dictionary.value(QStringLiteral("data")).toObject().value(QStringLiteral("Layer_0")).toString(),
                  QString::fromUtf8(accessor->writeMapJson(*third)));
    }
    // Unlike a TMX save, a dictionary save accepts an empty list and writes an empty data object.
    ASSERT_TRUE(c3.saveToFile(path(QStringLiteral("empty.json")), QList<TTileMap*>{}));
    EXPECT_TRUE(QJsonDocument::fromJson(ReadAll(path(QStringLiteral("empty.json"))))
                    .object()
                    .value(QStringLiteral("data"))
                    .toObject()
                    .isEmpty());
}

// --- Exact bytes -----------------------------------------------------------------------------------

// Maps whose layer bytes end in each base64 padding, with long runs, flags on
// the empty tile, the largest index and names that need escaping.
struct TExactFixture
{
    std::shared_ptr<TTileLibrary> library = Library(8, 4, 12);
    std::vector<std::unique_ptr<TTileMap>> maps;
    // Holds plain pointers to the maps owned by `maps`. They stay valid when the vector grows,
    // because only the owning pointers move.
    QList<TTileMap*> list;

    TExactFixture()
    {
        library->setTilesPerLine(5);
        library->setImageFileName(QStringLiteral("/some dir/tiles & <sprites> \"1\".png"));
        library->getTile(3)->setCode(7);
        library->getTile(11)->setCode(65535);
        // At four bytes per cell, 7 * 2 gives 56 bytes and one padding sign, 3 * 3 gives 36 and
        // none, 2 * 5 gives 40 and two.
        const struct
        {
            int32_t width, height, opacity;
            const char16_t* name;
        } shapes[] = {{7, 2, 33, u"Sky \"high\" & <low> 'é' 🌙"}, {3, 3, 100, u"tab\there\r\nline"}, {2, 5, 0, u""}};
        for (const auto& shape : shapes) {
            auto map = std::make_unique<TTileMap>();
            map->resize(shape.width, shape.height);
            map->setOpacity(shape.opacity);
            map->setName(QString::fromUtf16(shape.name));
            // The map's position shifts the pattern. Tiles change every three cells, flips after
            // every four or six, so flips also change inside a run of one tile. In the third map
            // (k = 2), cell 6 gives 8 / 3 * 5 = 10 with the x mirror: 10h.
            const int32_t k = int32_t(maps.size());
            for (int32_t i = 0; i < shape.width * shape.height; ++i)
                map->setTile(i % shape.width, i / shape.width,
                             TTileReference{uint16_t(((i + k) / 3 * 5) % 12),
                                            TTileOrientation{(i / 6) % 2 == 1, (i / 4) % 3 == 0}});
            // The pointer must be taken before the move, which leaves `map` empty.
            list.append(map.get());
            maps.push_back(std::move(map));
        }
        // Twelve equal cells in rows of seven make a run that crosses the row end, 12x11h; the
        // last two cells keep the pattern's 8v.
        for (int32_t i = 0; i < 12; ++i)
            maps[0]->setTile(i % 7, i / 7, TTileReference{11, MirrorX});
        // Plus the firstgid of 1 this is 65536, which no longer fits 16 bits; the layer stores it
        // as 00 00 01 c0 with both flags.
        maps[1]->setTile(2, 2, TTileReference{65535, MirrorXY});
    }
};

// The documents as the exporters have always written them, byte for byte.
TEST(TileMapExactBytes, TmxAndConstructDictionaryDocuments)
{
    TExactFixture fixture;
    TTmxFileAccessor tmx;
    tmx.setTileLibrary(fixture.library);
    // Opacity is written as a fraction: 33 becomes 0.33. Tab and line ends in names are written as
    // character references, because an XML parser would turn raw ones in an attribute into spaces.
    // The apostrophe and the non-ASCII characters stay as they are.
    EXPECT_EQ(tmx.toXml(fixture.list),
              QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.0\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"7\" height=\"2\" tilewidth=\"8\" tileheight=\"4\">\n"
        "    <tileset firstgid=\"1\" name=\"tiles &amp; &lt;sprites&gt; &quot;1&quot;.png\" tilewidth=\"8\" tileheight=\"4\">\n"
        "        <image source=\"tiles &amp; &lt;sprites&gt; &quot;1&quot;.png\" width=\"40\" height=\"12\"/>\n"
        "        <tile id=\"3\">\n"
        "            <properties>\n"
        "                <property name=\"code\" value=\"7\"/>\n"
        "            </properties>\n"
        "        </tile>\n"
        "        <tile id=\"11\">\n"
        "            <properties>\n"
        "                <property name=\"code\" value=\"65535\"/>\n"
        "            </properties>\n"
        "        </tile>\n"
        "    </tileset>\n"
        "    <layer name=\"\" width=\"2\" height=\"5\" opacity=\"0\" tilewidth=\"8\" tileheight=\"4\">\n"
        "        <data encoding=\"base64\">AAAAQAYAAEAGAABABgAAQAsAAAALAAAACwAAgAQAAIAEAACABAAAgA==&#13;\n"
        "</data>\n"
        "    </layer>\n"
        "    <layer name=\"tab&#9;here&#13;&#10;line\" width=\"3\" height=\"3\" opacity=\"1\" tilewidth=\"8\" tileheight=\"4\">\n"
        "        <data encoding=\"base64\">AAAAQAAAAEAGAABABgAAQAYAAAALAAAACwAAgAsAAIAAAAHA&#13;\n"
        "</data>\n"
        "    </layer>\n"
        "    <layer name=\"Sky &quot;high&quot; &amp; &lt;low&gt; 'é' 🌙\" width=\"7\" height=\"2\" opacity=\"0.33\" tilewidth=\"8\" tileheight=\"4\">\n"
        "        <data encoding=\"base64\">DAAAgAwAAIAMAACADAAAgAwAAIAMAACADAAAgAwAAIAMAACADAAAgAwAAIAMAACACQAAQAkAAEA=&#13;\n"
        "</data>\n"
        "    </layer>\n"
        "</map>\n"));
    TConstruct3JsonMapLayerDictionaryFileAccessor c3;
    c3.setTileLibrary(fixture.library);
    // The outer document is indented and uses CR LF, while the map texts are compact with their
    // quotes escaped. Layer_0 is the 2 by 5 map with tiles of 8 by 4, so its pixel size is 16 by
    // 20.
    EXPECT_EQ(c3.writeDictionaryJson(fixture.list),
              QByteArray(
        "{\r\n"
        "    \"c2dictionary\": true,\r\n"
        "    \"data\": {\r\n"
        "        \"Layer_0\": \"{\\\"c3\\\":true,\\\"w\\\":{\\\"x\\\":0,\\\"y\\\":0,\\\"w\\\":16,\\\"h\\\":20,\\\"zi\\\":0,\\\"oX\\\":0,\\\"oY\\\":0,\\\"fx\\\":[]},\\\"data\\\":{\\\"tw\\\":8,\\\"th\\\":4,\\\"tox\\\":0,\\\"toy\\\":0,\\\"tsx\\\":0,\\\"tsy\\\":0,\\\"w\\\":2,\\\"h\\\":5,\\\"d\\\":\\\"-1,3x5v,2x10,10h,3x3h\\\"}}\",\r\n"
        "        \"Layer_1\": \"{\\\"c3\\\":true,\\\"w\\\":{\\\"x\\\":0,\\\"y\\\":0,\\\"w\\\":24,\\\"h\\\":12,\\\"zi\\\":0,\\\"oX\\\":0,\\\"oY\\\":0,\\\"fx\\\":[]},\\\"data\\\":{\\\"tw\\\":8,\\\"th\\\":4,\\\"tox\\\":0,\\\"toy\\\":0,\\\"tsx\\\":0,\\\"tsy\\\":0,\\\"w\\\":3,\\\"h\\\":3,\\\"d\\\":\\\"2x-1,2x5v,5,10,2x10h,65535hv\\\"}}\",\r\n"
        "        \"Layer_2\": \"{\\\"c3\\\":true,\\\"w\\\":{\\\"x\\\":0,\\\"y\\\":0,\\\"w\\\":56,\\\"h\\\":8,\\\"zi\\\":0,\\\"oX\\\":0,\\\"oY\\\":0,\\\"fx\\\":[]},\\\"data\\\":{\\\"tw\\\":8,\\\"th\\\":4,\\\"tox\\\":0,\\\"toy\\\":0,\\\"tsx\\\":0,\\\"tsy\\\":0,\\\"w\\\":7,\\\"h\\\":2,\\\"d\\\":\\\"12x11h,2x8v\\\"}}\"\r\n"
        "    }\r\n"
        "}"));
}

// A member holds whatever a format's single-map text is, escaped as Qt's JSON
// writer escapes it.
TEST(TileMapExactBytes, DictionaryMembersAreEscapedLikeQtJson)
{
    // Replaces the map text with a fixed one, so the dictionary writer can be fed characters that
    // a real map text would not contain.
    class TFixedText : public TConstruct3JsonMapLayerDictionaryFileAccessor
    {
    public:
        QByteArray text;
        QByteArray writeMapJson(const TTileMap&) const override { return text; }
    };
    QByteArray printable;
    // Covers the printable ASCII characters, space to tilde, including the quote, the backslash
    // and the slash.
    for (char c = 0x20; c < 0x7F; ++c)
        printable += c;
    TFixedText accessor;
    TTileMap map;
    for (const QByteArray& text : {printable, QByteArray("tab\there \x01 \"\xc3\xa9\" \\ \x7f/"), QByteArray()}) {
        accessor.text = text;
        // Qt writes an array of one string as the quoted string between brackets. Cutting off the
        // first and last character leaves the escaped text with its quotes, which is why the
        // expected document adds none.
        const QByteArray array = QJsonDocument(QJsonArray{QString::fromUtf8(text)}).toJson(QJsonDocument::Compact);
        EXPECT_EQ(accessor.writeDictionaryJson({&map}),
                  "{\r\n    \"c2dictionary\": true,\r\n    \"data\": {\r\n        \"Layer_0\": "
                      + array.mid(1, array.size() - 2) + "\r\n    }\r\n}")
            << text.constData();
    }
}

} // namespace
