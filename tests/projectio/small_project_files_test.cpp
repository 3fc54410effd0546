// The tile-code file and the pixel-selection file ".sel".

#include "project_file_test_support.h"

#include <QRandomGenerator>

#include "base/boolean_map.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_library.h"
#include "core/file_utils.h"
#include "core/ini_file.h"
#include "fileformats/gba_tile_map_file_accessor.h"
#include "fileformats/simple_map_file_accessor.h"
#include "fileformats/stencil_file.h"
#include "model/tilemap/tile_map.h"
#include "projectio/base_tile_settings_file_io.h"
#include "projectio/selection_file_accessor.h"
#include "projectio/zip_reader.h"
#include "support/special_files.h"

class SmallProjectFilesTest : public ProjectFileTestBase
{
protected:
    // A library of `count` tiles (tile 0 included) with codes 0, 1, 2, ...
    static std::unique_ptr<TTileLibrary> library(int32_t count)
    {
        auto tiles = std::make_unique<TTileLibrary>();
        tiles->initialize(4, 4, false);
        // Tops the library up to the wanted size, counting the tiles that initialize has already
        // made, so count is the total and not the number added.
        while (tiles->getTileCount() < count)
            tiles->addTile(tiles->createEmptyTile());
        return tiles;
    }
};

TEST_F(SmallProjectFilesTest, TileCodesAreLittleEndianInLibraryOrder)
{
    auto tiles = library(3);
    tiles->getTile(0)->setCode(0);
    tiles->getTile(1)->setCode(1);
    // Two different bytes make the byte order visible: 0x1234 has to be stored as 34 12.
    tiles->getTile(2)->setCode(0x1234);
    const QString file = path(QStringLiteral("codes.tls"));
    ASSERT_EQ(TBaseTileSettingsFileIo::saveToFile(file, *tiles), QString());
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end. Three tiles at two bytes each make 6.
    EXPECT_EQ(readAll(file), QByteArray("\x00\x00\x01\x00\x34\x12", 6));

    // A new library has code 2 at tile 2, so 0x1234 can only have come from the file.
    auto other = library(3);
    ASSERT_EQ(TBaseTileSettingsFileIo::loadFromToFile(file, *other), QString());
    EXPECT_EQ(other->getTile(2)->code(), 0x1234);
}

TEST_F(SmallProjectFilesTest, ShortTileCodeFileKeepsTheOtherCodes)
{
    const QString file = path(QStringLiteral("short.tls"));
    // The first two bytes are the whole code of tile 0, which is 5. The third is just the low half
    // of the code of tile 1.
    writeAll(file, QByteArray("\x05\x00\x07", 3));
    auto tiles = library(3);
    tiles->getTile(1)->setCode(11);
    tiles->getTile(2)->setCode(22);
    const QString error = TBaseTileSettingsFileIo::loadFromToFile(file, *tiles);
    EXPECT_EQ(error, QStringLiteral("Error reading File! [") + file + QStringLiteral("]\r\nUnexpected End of File."));
    EXPECT_EQ(tiles->getTile(0)->code(), 5);
    // The lone byte 07 must not be applied: the tile keeps 11 and does not become 7.
    EXPECT_EQ(tiles->getTile(1)->code(), 11);
    EXPECT_EQ(tiles->getTile(2)->code(), 22);
    EXPECT_FALSE(TBaseTileSettingsFileIo::loadFromToFile(path(QStringLiteral("none.tls")), *tiles).isEmpty());
}

TEST_F(SmallProjectFilesTest, SelectionFileRoundTripAndOutsideReader)
{
    TBooleanMap mask;
    // 13 is not a multiple of 8, so each row ends in a partly used byte. The points set below
    // include both edge columns, 0 and 12, and columns 7 and 8 on either side of a byte boundary.
    ASSERT_TRUE(mask.resize(13, 5, false));
    for (auto [x, y] : {std::pair{0, 0}, {12, 0}, {7, 2}, {8, 4}})
        mask.setValue(x, y);
    TSelectionFileAccessor writer;
    // A selection must be set before saving. Without one the call fails and leaves its reason in
    // lastError.
    EXPECT_FALSE(writer.saveToFile(path(QStringLiteral("none.sel"))));
    EXPECT_EQ(writer.lastError(), QStringLiteral("Processing Error."));
    ASSERT_TRUE(writer.setSelection(mask));
    const QString file = path(QStringLiteral("mask.sel"));
    ASSERT_TRUE(writer.saveToFile(file)) << writer.lastError().toStdString();

    // A separate accessor reads the file, so the result cannot be the mask still held by the
    // writer.
    TSelectionFileAccessor reader;
    ASSERT_TRUE(reader.loadFromFile(file)) << reader.lastError().toStdString();
    ASSERT_NE(reader.selection(), nullptr);
    EXPECT_EQ(reader.selection()->getWidth(), 13);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 13; ++x)
            EXPECT_EQ(reader.selection()->getValue(x, y), mask.getValue(x, y)) << x << "," << y;

    // ImageMagick reads a 1-bit bitmap whose white pixels are the selected ones.
    QString output;
    ASSERT_EQ(run(QStringLiteral("convert"), {file, QStringLiteral("-depth"), QStringLiteral("8"),
                                              QStringLiteral("gray:") + path(QStringLiteral("mask.gray"))}, &output), 0)
        << output.toStdString();
    const QByteArray gray = readAll(path(QStringLiteral("mask.gray")));
    // "gray:" writes bare samples without a header, one byte per pixel at depth 8, which makes 65
    // bytes. The size must be right before the offsets below are used.
    ASSERT_EQ(gray.size(), 13 * 5);
    // Row 2, column 7 is offset 2 * 13 + 7 = 33. With its unselected neighbour at 32 it fixes both
    // the bit position and which colour means selected.
    EXPECT_EQ(static_cast<uint8_t>(gray[2 * 13 + 7]), 255);
    EXPECT_EQ(static_cast<uint8_t>(gray[2 * 13 + 6]), 0);
    run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%z"), file}, &output);
    EXPECT_EQ(output.trimmed(), QStringLiteral("1"));
}

TEST_F(SmallProjectFilesTest, OtherBitmapsAndDamagedFilesAreRefused)
{
    const QString truecolor = path(QStringLiteral("rgb.bmp"));
    // This is an intact bitmap of another kind, so the refusal concerns the format and not damage.
    ASSERT_EQ(run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("4x4"), QStringLiteral("xc:red"),
                                              QStringLiteral("BMP3:") + truecolor}), 0);
    TSelectionFileAccessor reader;
    EXPECT_FALSE(reader.loadFromFile(truecolor));
    EXPECT_EQ(reader.lastError(), QStringLiteral("This File type can´t be used for this Operation!"));
    EXPECT_EQ(reader.selection(), nullptr);

    TBooleanMap mask;
    ASSERT_TRUE(mask.resize(20, 9, false));
    mask.fill();
    TSelectionFileAccessor writer;
    writer.setSelection(mask);
    const QString file = path(QStringLiteral("good.sel"));
    ASSERT_TRUE(writer.saveToFile(file));
    const QByteArray good = readAll(file);
    const QString damaged = path(QStringLiteral("bad.sel"));
    // The fixed seed gives the same damage on each run, so a failing round number can be repeated.
    QRandomGenerator random(77);
    // Rounds 0 to 39 cut the file short, from empty through half at round 20 to 39/40 of its
    // length. The other 300 each flip a single bit.
    for (int32_t round = 0; round < 340; ++round) {
        // Each round starts from the good bytes, so the damage does not add up.
        QByteArray bytes = good;
        if (round < 40)
            bytes.truncate(good.size() * round / 40);
        else
            bytes[random.bounded(static_cast<int>(bytes.size()))] ^= static_cast<char>(1 << random.bounded(8));
        writeAll(damaged, bytes);
        // Some flips, such as one in the pixel data, may still leave a readable file, so success
        // is accepted. A failure must give a reason and must also drop the selection of an earlier
        // round, since the reader is reused.
        if (!reader.loadFromFile(damaged)) {
            EXPECT_FALSE(reader.lastError().isEmpty()) << round;
            EXPECT_EQ(reader.selection(), nullptr);
        }
    }
}

// A named pipe in the place of any file a project load or a loader reads is
// refused at once with the reason, never waited on.
TEST_F(SmallProjectFilesTest, APipeInThePlaceOfAnyFileIsRefusedWithoutWaiting)
{
    // Opening a pipe for reading normally blocks until somebody opens it for writing. Nobody does
    // so here, so a loader that simply opened it would hang the test.
    const QString pipe = path(QStringLiteral("pipe.tsr"));
    ASSERT_TRUE(special_files::MakeNamedPipe(pipe));
    const QString reason = QStringLiteral("It is a named Pipe, not a File.");

    TZipReader zip;
    EXPECT_EQ(zip.open(pipe), QStringLiteral("Cannot open ") + pipe + QStringLiteral(": ") + reason);
    auto tiles = library(2);
    EXPECT_EQ(TBaseTileSettingsFileIo::loadFromToFile(pipe, *tiles),
              FileErrorText(QStringLiteral("Error opening File!"), pipe, reason));
    TTileMap map;
    TSimpleMapFileAccessor stm;
    EXPECT_FALSE(stm.getInfo(pipe));
    EXPECT_TRUE(stm.lastError().endsWith(reason)) << stm.lastError().toStdString();
    EXPECT_FALSE(stm.loadFromFile(pipe, map));
    EXPECT_EQ(stm.lastError(), QStringLiteral("Error opening File!\r\n") + pipe + QStringLiteral("\r\n") + reason);
    TGBATileMapFileAccessor gba;
    EXPECT_FALSE(gba.loadFromFile(pipe, map));
    EXPECT_EQ(gba.lastError(), QStringLiteral("Error opening File!\r\n") + pipe + QStringLiteral("\r\n") + reason);
    TStencilFileAccessor stencil;
    TBoolArray8 flags{};
    QString error;
    // The outcome is reported through the error argument, and the check asks only that it is not
    // empty.
    stencil.load(flags, pipe, error);
    EXPECT_FALSE(error.isEmpty());
    // A constructor cannot return an error, so the reason is fetched from loadError.
    const TMemIniFile ini(pipe);
    EXPECT_EQ(ini.loadError(), reason);

    // Emptied first, so that the single message expected below must come from this load.
    popups.clear();
    EXPECT_EQ(manager->load(pipe, false), nullptr);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups.front().contains(reason)) << popups.front().toStdString();
}

