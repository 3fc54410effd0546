// The tile-map export through the registry's real image and tile-map
// accessors, checked with outside readers where there are some.

#include "fileformats/tile_export_file_accessors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "format_test_support.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map.h"
#include "support/tile_map_test_support.h"

using namespace formats_test;

namespace {

// Gives each test a registry, the export accessors built on it and a temporary output folder. The
// accessors are installed through SetTileExportAccessors, where the engine's exportAll picks them
// up, so they must be removed again before they are destroyed.
class TileExportFileAccessorsTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        TileMapTestBase::SetUp();
        ASSERT_TRUE(out.isValid());
        // The registry comes first because the accessors are constructed with a reference to it.
        registry = std::make_unique<TFileAccessorManager>();
        accessors = std::make_unique<TTileExportFileAccessors>(
            *registry, [this](const QString& fileName, const ITileLibrary& tiles) {
                // Writes one byte per tile, in index order, so byte n of the .tlc file is the code
                // of tile n. An empty string reports success and any other text is the error.
                QByteArray codes;
                for (int32_t i = 0; i < tiles.getTileCount(); ++i)
                    codes.append(char(tiles.getTile(i)->code()));
                return WriteAll(fileName, codes) ? QString() : QStringLiteral("codes not written");
            });
        SetTileExportAccessors(accessors.get());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: first the installed pointer is cleared so that it cannot
        // dangle, then the accessors go, then the registry they refer to, and the base class last.
        SetTileExportAccessors(nullptr);
        accessors.reset();
        registry.reset();
        TileMapTestBase::TearDown();
    }

    // A 24 x 16 project of 8 x 8 tiles, two frames, named level2: frame 1
    // holds a tile of colour 3 and one of colour 4, frame 2 the colour-4 tile
    // only, elsewhere the empty tile.
    TTileMapEngine& paintedProject(const QString& tileLibraryType, const QString& mapType)
    {
        // The file name supplies the "level2" part of the exported names. The project is 3 x 2
        // tiles, so the second rectangle below, at 16, 8, covers the last tile of the second row.
        TProject& project = makeProject(24, 16, 2, 8, 8, out.filePath(QStringLiteral("level2.tsr")));
        stroke(project, {{TRectangle::fromValues(0, 0, 8, 8), 3}, {TRectangle::fromValues(16, 8, 8, 8), 4}}, 1);
        stroke(project, {{TRectangle::fromValues(8, 0, 8, 8), 4}}, 2);
        TTileMapEngine& engine = engineOf(project);
        // This is a copy, so the changes take effect only through setExportSettings.
        TExportSettings settings = engine.exportSettings();
        settings.destinationDirectory = out.path();
        settings.baseFileName = QStringLiteral("world");
        settings.tileLibraryFileType = tileLibraryType;
        settings.tileMapFileType = mapType;
        engine.setExportSettings(settings);
        return engine;
    }
    // The global tile ids a TMX layer must hold for the map.
    static QByteArray expectedLayerBytes(const TTileMap& map)
    {
        QByteArray bytes;
        for (int32_t y = 0; y < map.height(); ++y)
            for (int32_t x = 0; x < map.width(); ++x) {
                const uint16_t index = map.getTile(x, y)->tileIndex;
                // TMX reserves 0 for an empty cell, and the tile set's numbers start at 1, so
                // index 2 becomes 3. It is then stored as four bytes, low byte first: 03 00 00 00.
                const uint32_t gid = index == 0 ? 0 : uint32_t{index} + 1;
                for (int i = 0; i < 4; ++i)
                    bytes.append(char((gid >> (8 * i)) & 0xFF));
            }
        return bytes;
    }
    // A failed call gives a marker text instead of an empty string, so it cannot be taken for a
    // missing attribute. The result is trimmed because xmllint ends its output with a line break.
    static QString xpath(const QString& file, const QString& expression)
    {
        QByteArray text;
        return RunProgram(Tool(QStringLiteral("xmllint")), {QStringLiteral("--xpath"), expression, file}, &text)
                   ? QString::fromUtf8(text).trimmed()
                   : QStringLiteral("<xmllint failed>");
    }
    QStringList files() const { return QDir(out.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir out;
    std::unique_ptr<TFileAccessorManager> registry;
    std::unique_ptr<TTileExportFileAccessors> accessors;
};

TEST_F(TileExportFileAccessorsTest, TmxMapsAndTheTileSheetAreWrittenByTheRegisteredFormats)
{
    REQUIRE_TOOL(Tool(QStringLiteral("xmllint")));
    REQUIRE_TOOL(Tool(QStringLiteral("identify")));
    TTileMapEngine& engine = paintedProject(QStringLiteral("bmp"), QStringLiteral("tmxmap"));
    // The code has to turn up twice after the export: as byte 2 of level2.tlc and as a property of
    // tile 2 in each map.
    engine.tileLibrary()->getTile(2)->setCode(7);
    {
        // The shared accessor was last used for a project that is gone.
        TProject gone(true);
        // The project is destroyed at the end of this block, so an export that relied on the
        // project set last would work with a dead object.
        registry->getImageFileAccessor(QStringLiteral("bmp"), false, true)->setProject(&gone);
    }
    ASSERT_EQ(engine.exportAll(), QString());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("level2.tlc"), QStringLiteral("world.bmp"),
                                    QStringLiteral("world.filelist.txt"), QStringLiteral("world.level2.map001.tmx"),
                                    QStringLiteral("world.level2.map002.tmx")}));

    const int32_t tiles = engine.tileLibrary()->getTileCount();
    // The empty tile and the two painted ones make at least three, and index 2 is used below.
    ASSERT_GE(tiles, 3);
    ASSERT_LE(tiles, 20); // one row of the sheet
    QByteArray size;
    ASSERT_TRUE(RunProgram(Tool(QStringLiteral("identify")),
                           {QStringLiteral("-format"), QStringLiteral("%w %h"),
                            out.filePath(QStringLiteral("world.bmp"))},
                           &size));
    // Each tile is 8 pixels wide and the sheet one tile high, so three tiles give "24 8".
    EXPECT_EQ(size, QByteArray::number(tiles * 8) + " 8");
    QByteArray codes(tiles, '\0');
    codes[2] = 7;
    EXPECT_EQ(ReadAll(out.filePath(QStringLiteral("level2.tlc"))), codes);

    for (int32_t frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE(frame);
        const QString tmx = out.filePath(QStringLiteral("world.level2.map00%1.tmx").arg(frame));
        EXPECT_TRUE(RunProgram(Tool(QStringLiteral("xmllint")), {QStringLiteral("--noout"), tmx}));
        EXPECT_EQ(xpath(tmx, QStringLiteral("string(/map/tileset/image/@source)")), QStringLiteral("world.bmp"));
        EXPECT_EQ(xpath(tmx, QStringLiteral("string(/map/tileset/image/@width)")), QString::number(tiles * 8));
        // The id here counts from 0 within the tile set, unlike the layer data, where the same
        // tile is stored as 3.
        EXPECT_EQ(xpath(tmx, QStringLiteral("string(/map/tileset/tile[@id=2]/properties/property/@value)")),
                  QStringLiteral("7"));
        EXPECT_EQ(xpath(tmx, QStringLiteral("string(/map/layer/@name)")), QStringLiteral("Main"));
        const QByteArray data = xpath(tmx, QStringLiteral("string(/map/layer/data)")).trimmed().toLatin1();
        // The layer text is base64 without compression: 3 x 2 cells of 4 bytes decode to 24 bytes.
        EXPECT_EQ(QByteArray::fromBase64(data), expectedLayerBytes(mapOf(*projects.back(), frame)));
    }
}

// Formats of one map per file get a file per layer and frame, listed with
// the full path; their content is the format's own.
TEST_F(TileExportFileAccessorsTest, SingleMapFormatsWriteOneFilePerLayerAndFrame)
{
    struct Case
    {
        const char* typeId;
        const char* extension;
    };
    TTileMapEngine& engine = paintedProject(QStringLiteral("bmp"), QString());
    // The last two formats share the extension json, so the later export overwrites the files of
    // the earlier one. The JSON check after the loop therefore reads c3jsonTileMap output and
    // depends on this order.
    for (const Case& c : {Case{"txtmap", "txm"}, Case{"gbamap", "map"}, Case{"c2jsonTileMap", "json"},
                          Case{"c3jsonTileMap", "json"}}) {
        SCOPED_TRACE(c.typeId);
        TExportSettings settings = engine.exportSettings();
        settings.tileMapFileType = QString::fromLatin1(c.typeId);
        engine.setExportSettings(settings);
        ASSERT_EQ(engine.exportAll(), QString());
        // Read inside the loop because each export writes the list anew for its own map type.
        const QString list = QString::fromUtf8(ReadAll(out.filePath(QStringLiteral("world.filelist.txt"))));
        for (int32_t frame = 1; frame <= 2; ++frame) {
            const QString name =
                out.filePath(QStringLiteral("world.level2.layer-Main.map00%1.%2").arg(frame).arg(c.extension));
            EXPECT_FALSE(ReadAll(name).isEmpty()) << name.toStdString();
            EXPECT_TRUE(list.contains(name)) << name.toStdString();
        }
    }
    const TTileMap& first = mapOf(*projects.back(), 1);
    QByteArray firstRow;
    for (int32_t x = 0; x < first.width(); ++x)
        firstRow += (x == 0 ? "" : ",") + QByteArray::number(first.getTile(x, 0)->tileIndex);
    // The first line holds the three tile indexes of the top row, separated by commas and ended by
    // CR LF.
    EXPECT_TRUE(ReadAll(out.filePath(QStringLiteral("world.level2.layer-Main.map001.txm")))
                    .startsWith(firstRow + "\r\n"));
    const QJsonObject c3 =
        QJsonDocument::fromJson(ReadAll(out.filePath(QStringLiteral("world.level2.layer-Main.map001.json")))).object();
    EXPECT_EQ(c3.value(QStringLiteral("data")).toObject().value(QStringLiteral("tw")).toInt(), 8);
    // After 8 leading bytes come 3 x 2 tiles of two bytes each, 20 bytes in all.
    EXPECT_EQ(ReadAll(out.filePath(QStringLiteral("world.level2.layer-Main.map002.map"))).size(), 8 + 3 * 2 * 2);
}

TEST_F(TileExportFileAccessorsTest, UnknownTypesAndFailedWritesEndInTheirTexts)
{
    TTileMapEngine& engine = paintedProject(QStringLiteral("nosuch"), QStringLiteral("tmxmap"));
    EXPECT_EQ(engine.exportAll(),
              GetText(QStringLiteral("STRING_CONST.tileMapping.error.export.invalidTileLibraryFileType")));

    // The tile library type is now valid, so the export gets as far as looking up the map type.
    TExportSettings settings = engine.exportSettings();
    settings.tileLibraryFileType = QStringLiteral("bmp");
    settings.tileMapFileType = QStringLiteral("nosuch");
    engine.setExportSettings(settings);
    EXPECT_EQ(engine.exportAll(),
              GetText(QStringLiteral("STRING_CONST.tileMapping.error.export.invalidTileMapFileType")));

    // A folder where the second map file belongs: a text that names it, and
    // no file of the export at all (not the tile set, not the first map, no
    // file list).
    for (const char* type : {"tmxmap", "txtmap"}) {
        SCOPED_TRACE(type);
        // Clears the files and the blocking folder of the round before. removeRecursively also
        // deletes the folder itself, so it has to be created again.
        QDir(out.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(out.path()));
        settings.tileMapFileType = QString::fromLatin1(type);
        engine.setExportSettings(settings);
        ITileExportMapWriter* writer = accessors->getTileMapFileAccessor(settings.tileMapFileType);
        ASSERT_NE(writer, nullptr);
        // A writer that supports layers puts them all in one file per frame, so its name has no
        // layer part; the other kind names the layer.
        const QString blocked = writer->supportsLayers()
                                    ? QStringLiteral("world.level2.map002.tmx")
                                    : QStringLiteral("world.level2.layer-Main.map002.txm");
        // A folder cannot be opened as a file, so the export fails at frame 2, when the map of
        // frame 1 has had its turn.
        ASSERT_TRUE(QDir(out.path()).mkdir(blocked));
        const QString result = engine.exportAll();
        EXPECT_TRUE(result.contains(out.filePath(blocked))) << result.toStdString();
        // The filter passes over the blocking folder, so an empty list means that no exported file
        // was left behind.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList());
    }
}

} // namespace
