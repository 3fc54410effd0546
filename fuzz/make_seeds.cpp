// Writes small valid files made by our own writers as seeds, one folder per
// fuzz target below the folder given: make_seeds <folder>.

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <vector>

#include "base/string_map.h"
#include "core/ini_file.h"
#include "fileformats/flc_codec.h"
#include "fileformats/gif_writer.h"
#include "fileformats/palette_files.h"
#include "fileformats/tga_codec.h"
#include "fuzz_support.h"
#include "libs/pngio/pngio.h"
#include "model/history/undo_block_file.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/tilemap/tile_map.h"
#include "projectio/chunk_file_creator.h"
#include "projectio/frame_chunks.h"
#include "projectio/zip_tools.h"

namespace {

QString Root;
int Failures = 0;

QString SeedPath(const char* target, const char* name)
{
    const QString folder = Root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(name);
}

void Expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "seed not written: %s\n", what);
        ++Failures;
    }
}

void WriteBytes(const char* target, const char* name, const QByteArray& bytes)
{
    QFile file(SeedPath(target, name));
    Expect(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(), name);
}

TRGBTable8 Palette(int32_t seed)
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[size_t(i)] = TRGBTableEntry{uint8_t(i * 3 + seed), uint8_t(255 - i), uint8_t(i ^ seed), 0};
    return table;
}

// Frames 1..count of a small animation: a diagonal pattern that moves.
std::unique_ptr<TFrameContainer> Animation(int32_t width, int32_t height, int32_t count, bool ownPalettes)
{
    auto frames = std::make_unique<TFrameContainer>(false);
    frames->setDimensions(width, height, count);
    for (int32_t f = 1; f <= count; ++f) {
        TFrame& frame = *frames->getFrame(f);
        frame.setPalette(Palette(ownPalettes ? f : 0), fpsOverrideBackup);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                frame.setPixel(x, y, uint8_t((x + y + f) % 5 == 0 ? f : (x / 3 + y) % 4));
    }
    return frames;
}

TFrameArray ArrayOf(const TFrameContainer& frames)
{
    TFrameArray array{nullptr};
    for (int32_t f = 1; f <= frames.frameCount(); ++f)
        array.push_back(frames.getFrame(f));
    return array;
}

void GifSeeds()
{
    TDelays delays{};
    delays.fill(70);
    const auto shared = Animation(13, 7, 3, false);
    const auto own = Animation(9, 5, 2, true);
    TGIFAnimExport writer;
    Expect(writer.save(SeedPath("gif", "ours-shared.gif"), ArrayOf(*shared), delays, 1, 3, false, 0, 0, false, false,
                       true)
               .isEmpty(),
           "gif shared");
    Expect(writer.save(SeedPath("gif", "ours-transparent.gif"), ArrayOf(*shared), delays, 1, 3, true, 2, 1, true,
                       false, true)
               .isEmpty(),
           "gif transparent");
    Expect(writer.save(SeedPath("gif", "ours-local.gif"), ArrayOf(*own), delays, 1, 2, false, 0, 0, false, true,
                       false)
               .isEmpty(),
           "gif local tables");
}

void TgaSeeds()
{
    struct Seed
    {
        TPixelFormat format;
        bool compressed;
        const char* name;
    };
    const Seed seeds[] = {{pf8bit, true, "ours-8-rle.tga"},   {pf8bit, false, "ours-8.tga"},
                          {pf15bit, true, "ours-15-rle.tga"}, {pf24bit, false, "ours-24.tga"},
                          {pf32bit, true, "ours-32-rle.tga"}};
    for (const Seed& s : seeds) {
        TTargaGraphic graphic;
        graphic.setPixelFormat(s.format);
        graphic.setSize(11, 4);
        if (s.format == pf8bit) {
            const TRGBTable8 table = Palette(5);
            graphic.setPalette(std::vector<TRGBTableEntry>(table.begin(), table.end()));
        }
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 11; ++x)
                graphic.setPixel(x, y, TPixel::fromDword(x < 6 ? 0x80FF2010u : 0xFF000000u | uint32_t(x * 0x030507 + y)));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        graphic.SaveToStream(buffer, s.compressed);
        WriteBytes("tga", s.name, bytes);
    }
}

void FlcSeeds()
{
    TDelays delays{};
    delays.fill(40);
    TFLIC writer;
    const auto odd = Animation(7, 5, 3, true);
    Expect(writer.SaveFrames(SeedPath("flc", "ours-odd.flc"), *odd, delays, 1, 3, 0, 0, 6, 4).isEmpty(), "flc odd");
    const auto single = Animation(8, 3, 1, false);
    Expect(writer.SaveFrames(SeedPath("flc", "ours-single.flc"), *single, delays, 1, 1, 0, 0, 7, 2).isEmpty(),
           "flc single");
}

const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

void PngSeeds()
{
    uint8_t palette[768];
    for (int32_t i = 0; i < 256; ++i) {
        palette[i * 3] = uint8_t(i);
        palette[i * 3 + 1] = uint8_t(255 - i);
        palette[i * 3 + 2] = uint8_t(i * 7);
    }
    std::vector<uint8_t> indexes(9 * 5);
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = uint8_t(i % 7 == 0 ? 1 : 0);
    for (int32_t depth : {1, 2, 4, 8}) {
        const QByteArray name = "ours-indexed-" + QByteArray::number(depth) + ".png";
        Expect(std::string(PNGWriteImage(Utf16(SeedPath("png", name.constData())), palette, indexes.data(), 9, 9, 5,
                                         depth, depth == 8 ? 1 : -1, nullptr))
                   .empty(),
               "png indexed");
    }
    std::vector<uint8_t> alpha(9 * 5, 128);
    Expect(std::string(PNGWriteImage24(Utf16(SeedPath("png", "ours-24-alpha.png")), palette, indexes.data(),
                                       alpha.data(), 9, 9, 5, -1, nullptr))
               .empty(),
           "png 24 alpha");
    std::vector<uint8_t> bgr(9 * 5 * 3);
    for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = uint8_t(i * 11);
    Expect(std::string(PNGWriteImageTrueColor(Utf16(SeedPath("png", "ours-24-key.png")), bgr.data(), 24, 27, 9, 5,
                                              0x0B1621, nullptr))
               .empty(),
           "png true colour");
}

void ZipSeeds()
{
    const QString a = FuzzFile(QStringLiteral("project.ini"), QByteArray("[Project]\r\nName=seed\r\n"));
    QByteArray layer(3000, 'x');
    for (qsizetype i = 0; i < layer.size(); i += 7)
        layer[i] = char(i);
    const QString b = FuzzFile(QStringLiteral("layer1.flc"), layer);
    Expect(TZipTools::zipFiles(SeedPath("zip", "ours.zip"), {a, b}, false).isEmpty(), "zip");
}

void ChunkFileSeeds()
{
    TFrame frame;
    frame.resize(61, 17);
    frame.setPalette(Palette(9), fpsOverrideBackup);
    for (int32_t y = 0; y < 17; ++y)
        for (int32_t x = 0; x < 61; ++x)
            frame.setPixel(x, y, uint8_t(x < 30 ? 4 : x * y));
    TTileMap map;
    map.resize(13, 7);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x)
            map.setTile(x, y, uint16_t(x * 300 + y), TTileOrientation{x % 2 == 0, y % 3 == 0});
    TChunkFileCreator creator;
    Expect(!creator.openFile(SeedPath("chunk_file", "ours-swap.chk")).failed(), "chunk file");
    Expect(WriteFrameChunk(creator, QByteArrayLiteral("CFRM"), frame).isEmpty(), "colour frame chunk");
    Expect(WriteFrameChunk(creator, QByteArrayLiteral("AFRM"), frame).isEmpty(), "alpha frame chunk");
    Expect(WriteTileMapChunk(creator, QByteArrayLiteral("TMAP"), map).isEmpty(), "tile-map chunk");
    Expect(!creator.closeFile().failed(), "chunk file close");
}

void PaletteSeeds()
{
    TRGBTable8 palette = Palette(3);
    for (size_t i = 200; i < 256; ++i)
        palette[i] = TRGBTableEntry{0, 0, 0, 0}; // a black tail the text formats leave out
    TRGBPaletteFileAccessor rgb;
    TRGB555PaletteFileAccessor rgb555;
    TMSPaletteFileAccessor ms;
    TGimpPaletteFileAccessor gimp;
    TJascPaletteFileAccessor jasc;
    for (TPaletteFileAccessor* accessor : std::initializer_list<TPaletteFileAccessor*>{&rgb, &rgb555, &ms, &gimp, &jasc}) {
        const QByteArray name = "ours." + accessor->getFileExtension().toLatin1() + "-" +
                                accessor->getFileTypeId().toLatin1();
        Expect(accessor->saveToFile(SeedPath("palette", name.constData()), palette), name.constData());
    }
}

void IniLanguageSeeds()
{
    const QString path = SeedPath("ini_language", "ours.ini");
    QFile::remove(path);
    TMemIniFile ini(path);
    ini.WriteString(QStringLiteral("Preferences"), QStringLiteral("undoLevels"), QStringLiteral("50"));
    ini.WriteString(QStringLiteral("Preferences"), QStringLiteral("gridColor"), QStringLiteral("$00FF8040"));
    ini.WriteString(QStringLiteral("Layers"), QStringLiteral("Count"), QStringLiteral("3"));
    Expect(ini.UpdateFile().isEmpty(), "ini");
    TStringMap map;
    map.put(QStringLiteral("tessary.languagename^"), QStringLiteral("Deutsch"));
    map.put(QStringLiteral("STRING_CONST.001A"), QStringLiteral("Fehler beim \u00d6ffnen der Datei!"));
    map.put(QStringLiteral("form.title"), QStringLiteral("zwei\r\nZeilen = eins"));
    Expect(map.save(SeedPath("ini_language", "ours.lang")).isEmpty(), "language file");
}

void UndoBlockSeeds()
{
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i < 1500 ? 7 : i * 13);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    {
        TCompressedFileWriter writer(TileMapUndoBlockSize);
        writer.attachStream(&buffer);
        Expect(writer.write(data.data(), int32_t(data.size())), "undo block");
        Expect(writer.flush(), "undo block flush");
    }
    // Two control bytes first: block size choice and read piece size.
    WriteBytes("undo_block", "ours.blk", QByteArray("\x00\x10", 2) + bytes);
}

void Deflate64Seeds()
{
    // Stored blocks and fixed-code blocks, led by the output-limit byte.
    WriteBytes("deflate64", "stored.raw", QByteArray("\x10\x01\x05\x00\xFA\xFFhello", 11));
    // "abcabcabcabc hello hello hello" with fixed-code back references.
    WriteBytes("deflate64", "fixed.raw", QByteArray::fromHex("104b4c4a4e8421858cd49c9c7c641200"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    FuzzStartUp();
    Root = QString::fromLocal8Bit(argv[1]);
    GifSeeds();
    TgaSeeds();
    FlcSeeds();
    PngSeeds();
    ZipSeeds();
    ChunkFileSeeds();
    PaletteSeeds();
    IniLanguageSeeds();
    UndoBlockSeeds();
    Deflate64Seeds();
    return Failures == 0 ? 0 : 1;
}
