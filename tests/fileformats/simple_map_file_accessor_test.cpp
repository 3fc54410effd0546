/*
 * Checks a map format of an 8-byte header followed by four bytes per cell: a little-endian 16-bit
 * tile index, a mirror X byte and a mirror Y byte. The tests write or save a file, read it into
 * maps sized beforehand, and compare bytes, cells and error texts. Loading goes by the size of the
 * target map, so each test must resize its map first.
 */
#include "fileformats/simple_map_file_accessor.h"

#include <gtest/gtest.h>

#include "fileformats/tmx_file_accessor.h"
#include "format_test_support.h"
#include "model/tilemap/tile_map.h"

using namespace formats_test;

namespace {

class StmTest : public FormatTest
{
protected:
    TSimpleMapFileAccessor stm;
};

TEST_F(StmTest, WritesTheCellsBehindTheHeaderByteForByte)
{
    TTileMap map;
    map.resize(2, 1);
    map.setTile(0, 0, 5);
    map.setTile(1, 0, 300, TTileOrientation{true, false});
    const QString file = path(QStringLiteral("m.stm"));
    ASSERT_TRUE(stm.saveToFile(file, map));
    // Width 2 and height 1 follow the four mark bytes. Tile 300 is 0x012C and is stored as 2c 01,
    // then mirror X 01 and mirror Y 00.
    EXPECT_EQ(ReadAll(file), QByteArray::fromHex("53544d5002000100050000002c010100"));
    EXPECT_TRUE(stm.getInfo(file));

    TTileMap one;
    one.resize(1, 1);
    // The target map decides how many cells are read, so a 1 x 1 map loads from the 2 x 1 file.
    EXPECT_TRUE(stm.loadFromFile(file, one));
    EXPECT_EQ(one.getTile(0, 0)->tileIndex, 5);

    TTileMap three;
    three.resize(3, 1);
    // Three cells need 8 + 12 = 20 bytes and the file has 16. The load fails, but the two cells
    // read before the end stay in the map.
    EXPECT_FALSE(stm.loadFromFile(file, three));
    EXPECT_EQ(stm.lastError(), QStringLiteral("Error reading File!\r\n") + file + QStringLiteral("\r\nUnexpected End of File."));
    EXPECT_EQ(three.getTile(1, 0)->tileIndex, 300);
    EXPECT_TRUE(three.getTile(1, 0)->orientation.mirrorX);
}

TEST_F(StmTest, MirrorBytesOfAnyValueLoadAsFlagsAndExportAsSingleBits)
{
    // Cell i: index i, mirror X byte i, mirror Y byte 255 - i.
    QByteArray bytes = QByteArray::fromHex("53544d5000010100");
    for (int i = 0; i < 256; ++i) {
        bytes.append(char(i));
        bytes.append('\0');
        bytes.append(char(i));
        bytes.append(char(255 - i));
    }
    const QString file = path(QStringLiteral("mirrors.stm"));
    ASSERT_TRUE(WriteAll(file, bytes));
    TTileMap map;
    ASSERT_TRUE(map.resize(256, 1));
    ASSERT_TRUE(stm.loadFromFile(file, map));

    const QByteArray gids = TTmxFileAccessor::encodeLayer(map);
    ASSERT_EQ(gids.size(), 256 * 4);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const TTileReference cell = *map.getTile(i, 0);
        EXPECT_EQ(cell.tileIndex, i);
        EXPECT_EQ(cell.orientation, (TTileOrientation{i != 0, i != 255}));
        // Each cell takes four bytes with the flags in the last: 0x80 for mirror X, 0x40 for
        // mirror Y.
        const uint8_t flags = uint8_t(gids[i * 4 + 3]);
        EXPECT_EQ(flags, (i != 0 ? 0x80 : 0) | (i != 255 ? 0x40 : 0));
    }

    // Saved again, every mirror byte is 0 or 1.
    ASSERT_TRUE(stm.saveToFile(file, map));
    const QByteArray saved = ReadAll(file);
    ASSERT_EQ(saved.size(), bytes.size());
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(saved.mid(8 + i * 4 + 2, 2), QByteArray::fromHex(i == 0 ? "0001" : i == 255 ? "0100" : "0101")) << i;
}

TEST_F(StmTest, StoredWidthIsItsLowSixteenBits)
{
    TTileMap map;
    ASSERT_TRUE(map.resize(70000, 1));
    const QString file = path(QStringLiteral("wide.stm"));
    ASSERT_TRUE(stm.saveToFile(file, map));
    const QByteArray bytes = ReadAll(file);
    // 70000 - 65536 = 4464 is what the header holds, while all 70000 cells are still written.
    EXPECT_EQ(uint8_t(bytes[4]) | (uint8_t(bytes[5]) << 8), 70000 % 65536);
    EXPECT_EQ(bytes.size(), 8 + 70000 * 4);
}

TEST_F(StmTest, InfoAndFailures)
{
    ASSERT_TRUE(WriteAll(path(QStringLiteral("short.stm")), "STM"));
    EXPECT_FALSE(stm.getInfo(path(QStringLiteral("short.stm"))));
    // A file too short for the header is merely not this format, so no error text is set; a
    // missing file does set one.
    EXPECT_TRUE(stm.lastError().isEmpty());
    ASSERT_TRUE(WriteAll(path(QStringLiteral("other.stm")), "STMX0000"));
    EXPECT_FALSE(stm.getInfo(path(QStringLiteral("other.stm"))));
    EXPECT_FALSE(stm.getInfo(path(QStringLiteral("missing.stm"))));
    EXPECT_TRUE(stm.lastError().startsWith(GetText(QStringLiteral("STRING_CONST.0037"))));
    TTileMap map;
    EXPECT_FALSE(stm.loadFromFile(path(QStringLiteral("missing.stm")), map));
    EXPECT_TRUE(stm.lastError().startsWith(GetText(QStringLiteral("STRING_CONST.001A"))));
    EXPECT_FALSE(stm.loadFromFile(path(QStringLiteral("m.stm")), QList<TTileMap*>{}));
    EXPECT_FALSE(stm.saveToFile(path(QStringLiteral("m.stm")), QList<TTileMap*>{}));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("m.stm"))));
}

TEST_F(StmTest, EveryTruncationEndsInAFailureOrARead)
{
    TTileMap map;
    map.resize(4, 3);
    map.setTile(2, 1, 77);
    const QString file = path(QStringLiteral("t.stm"));
    ASSERT_TRUE(stm.saveToFile(file, map));
    ForEveryDamage(ReadAll(file), 41, 300, [&](const QByteArray& bytes) {
        WriteAll(file, bytes);
        TTileMap target;
        target.resize(4, 3);
        const bool read = stm.loadFromFile(file, target);
        // Success depends on the length alone, 8 + 4 * 3 * 4 = 56 bytes: damage that keeps the
        // length must still load.
        EXPECT_EQ(read, bytes.size() >= 8 + 48);
    });
}

} // namespace
