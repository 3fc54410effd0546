// Writes small valid files made by our own writers as seeds, one folder per
// fuzz target below the folder given: make_seeds <folder>.

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>
#include <vector>

#include "base/boolean_map.h"
#include "base/string_map.h"
#include "core/ini_file.h"
#include "fileformats/animation_file_accessor_ani.h"
#include "fileformats/animation_file_accessor_avi.h"
#include "fileformats/animation_file_accessor_spr.h"
#include "fileformats/animation_file_accessor_sprite_sheet.h"
#include "fileformats/flc_codec.h"
#include "fileformats/gba_tile_map_file_accessor.h"
#include "fileformats/gif_writer.h"
#include "fileformats/image_file_accessor_bmp.h"
#include "fileformats/image_file_accessor_cut.h"
#include "fileformats/image_file_accessor_ico.h"
#include "fileformats/image_file_accessor_jpg.h"
#include "fileformats/image_file_accessor_lbm.h"
#include "fileformats/image_file_accessor_pcx.h"
#include "fileformats/palette_files.h"
#include "fileformats/simple_map_file_accessor.h"
#include "fileformats/tga_codec.h"
#include "format_fuzzing.h"
#include "fuzz_support.h"
#include "libs/pngio/pngio.h"
#include "model/history/undo_block_file.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/imaging/bitmap_conversion.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_effect_stack.h"
#include "model/tilemap/tile_map.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "projectio/brush_container.h"
#include "projectio/chunk_file_creator.h"
#include "projectio/frame_chunks.h"
#include "projectio/project_file_formats.h"
#include "projectio/project_manager.h"
#include "projectio/selection_file_accessor.h"
#include "projectio/zip_tools.h"

namespace {

// Builds small pictures, palettes, animations, tile maps, brushes and projects in memory, and
// turns them into seed files. Some writers save straight to a path from SeedPath; others write
// into the scratch folder first, from where StoreSeed copies the bytes, joined with a side file
// where there is one. A few seeds are put together byte by byte. Root is the output folder and
// must be set before a seed function runs. Failures is raised by Expect and decides the exit code,
// so a failed seed does not stop those after it.
QString Root;
int Failures = 0;

// The result of mkpath is not looked at: it also succeeds for a folder that exists, and a folder
// that could not be made shows up as a failed write in the caller.
QString SeedPath(const char* target, const char* name)
{
    const QString folder = Root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(name);
}

// Callers do the writing inside the argument, so this must stay a real function: a macro that
// drops its argument, as assert can, would drop the seeds as well.
void Expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "seed not written: %s\n", what);
        ++Failures;
    }
}

// The file is opened before anything is written, since && stops at a failed open. A short write
// counts as a failure too, and a seed of the same name from an earlier run is replaced.
void WriteBytes(const char* target, const char* name, const QByteArray& bytes)
{
    QFile file(SeedPath(target, name));
    Expect(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(), name);
}

// The sums wrap to 8 bits and the seed shifts the table, so different seeds give different
// palettes. Entry 100 with seed 5 gets 305 - 256 = 49, then 155, then 100 ^ 5 = 97.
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
    // Frames count from 1, and the palette seed is the frame number or 0. Pixels with (x + y + f)
    // % 5 == 0 get the value f, so the diagonal moves one pixel left per frame: in row 0 it passes
    // x = 4 in frame 1 and x = 3 in frame 2.
    for (int32_t f = 1; f <= count; ++f) {
        TFrame& frame = *frames->getFrame(f);
        frame.setPalette(Palette(ownPalettes ? f : 0), fpsOverrideBackup);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                frame.setPixel(x, y, uint8_t((x + y + f) % 5 == 0 ? f : (x / 3 + y) % 4));
    }
    return frames;
}

// Slot 0 holds a null pointer so that array[f] is frame f, in step with the container's numbering
// from 1.
TFrameArray ArrayOf(const TFrameContainer& frames)
{
    TFrameArray array{nullptr};
    for (int32_t f = 1; f <= frames.frameCount(); ++f)
        array.push_back(frames.getFrame(f));
    return array;
}

// The same three frames are saved twice with one palette, then two frames that each have their
// own. The frame range passed to save has to match the count given to Animation: 1 to 3 for the
// first two files, 1 to 2 for the last.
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
        // Only the 8-bit picture gets a palette; the other formats hold the colour in the pixel.
        if (s.format == pf8bit) {
            const TRGBTable8 table = Palette(5);
            graphic.setPalette(std::vector<TRGBTableEntry>(table.begin(), table.end()));
        }
        // Each row is a run of six equal pixels followed by five different ones, so the run-length
        // files hold repeated as well as literal pixels. At x = 6, y = 0 the value is 0xFF000000 |
        // 6 * 0x030507 = 0xFF121E2A.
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

// The last four arguments of SaveFrames fit a rectangle with an inclusive far corner: a 7 by 5
// picture ends at 6, 4 and an 8 by 3 one at 7, 2. They must change together with the sizes given
// to Animation.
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

// Returns a view into the string's own buffer, valid only while that string lives unchanged. The
// temporaries passed below live until the end of the full expression, which is after the PNG call
// has returned.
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
    // Only the values 0 and 1 occur, so the same pixels fit each of the bit depths below, down to
    // 1.
    std::vector<uint8_t> indexes(9 * 5);
    for (size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = uint8_t(i % 7 == 0 ? 1 : 0);
    // The 8-bit file names index 1 as transparent; the others pass -1 for none.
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
    // Three bytes per pixel without padding, which is why the row length passed below is 27 for a
    // width of 9.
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
    // Long stretches of one letter broken by a changing byte at each seventh place, so the data
    // repeats without being uniform. The cast wraps: position 259 gets 3.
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
    // The left 30 columns are one flat colour and the rest is x * y cut to 8 bits, which gives
    // long runs beside busy data. The last pixel is 60 * 16 = 960, stored as 192.
    for (int32_t y = 0; y < 17; ++y)
        for (int32_t x = 0; x < 61; ++x)
            frame.setPixel(x, y, uint8_t(x < 30 ? 4 : x * y));
    TTileMap map;
    map.resize(13, 7);
    // Tile numbers go up to 12 * 300 + 6 = 3606, so both bytes of the 16-bit value are used, and
    // the two orientation flags change with different periods to give all four combinations.
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x)
            map.setTile(x, y, uint16_t(x * 300 + y), TTileOrientation{x % 2 == 0, y % 3 == 0});
    TChunkFileCreator creator;
    // Chunks can be added only between openFile and closeFile. The close is checked as well,
    // because an error may first show there.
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
    // The name carries both the extension and the type id, so two formats that share an extension
    // do not overwrite each other's seed.
    for (TPaletteFileAccessor* accessor : std::initializer_list<TPaletteFileAccessor*>{&rgb, &rgb555, &ms, &gimp, &jasc}) {
        const QByteArray name = "ours." + accessor->getFileExtension().toLatin1() + "-" +
                                accessor->getFileTypeId().toLatin1();
        Expect(accessor->saveToFile(SeedPath("palette", name.constData()), palette), name.constData());
    }
}

void IniLanguageSeeds()
{
    const QString path = SeedPath("ini_language", "ours.ini");
    // Starts without the file of an earlier run, so that old content cannot find its way into the
    // new seed.
    QFile::remove(path);
    TMemIniFile ini(path);
    ini.WriteString(QStringLiteral("Preferences"), QStringLiteral("undoLevels"), QStringLiteral("50"));
    ini.WriteString(QStringLiteral("Preferences"), QStringLiteral("gridColor"), QStringLiteral("$00FF8040"));
    ini.WriteString(QStringLiteral("Layers"), QStringLiteral("Count"), QStringLiteral("3"));
    Expect(ini.UpdateFile().isEmpty(), "ini");
    // The values include a letter outside ASCII, a line break and an equals sign, which a
    // line-based text format has to keep apart from its own syntax.
    TStringMap map;
    map.put(QStringLiteral("tessary.languagename^"), QStringLiteral("Deutsch"));
    map.put(QStringLiteral("STRING_CONST.001A"), QStringLiteral("Fehler beim \u00d6ffnen der Datei!"));
    map.put(QStringLiteral("form.title"), QStringLiteral("zwei\r\nZeilen = eins"));
    Expect(map.save(SeedPath("ini_language", "ours.lang")).isEmpty(), "language file");
}

void UndoBlockSeeds()
{
    // The first half is a constant and the second half changes from byte to byte, so the writer
    // meets data that packs well and data that packs badly. Byte 1500 is 19500 cut to 8 bits,
    // which is 44.
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i < 1500 ? 7 : i * 13);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    {
        // The writer lives in its own block and is gone before bytes is used below. The explicit
        // flush lets Expect see a failure in writing out the remaining data.
        TCompressedFileWriter writer(TileMapUndoBlockSize);
        writer.attachStream(&buffer);
        Expect(writer.write(data.data(), int32_t(data.size())), "undo block");
        Expect(writer.flush(), "undo block flush");
    }
    // Two control bytes first: block size choice and read piece size.
    WriteBytes("undo_block", "ours.blk", QByteArray("\x00\x10", 2) + bytes);
}

// The lengths are passed explicitly where the data contains zero bytes. In the stored seed the 11
// bytes are the limit byte, one block header byte, the length 5, its complement 0xFFFA and the
// five letters; changing the text means changing both length fields and the count.
void Deflate64Seeds()
{
    // Stored blocks and fixed-code blocks, led by the output-limit byte.
    WriteBytes("deflate64", "stored.raw", QByteArray("\x10\x01\x05\x00\xFA\xFFhello", 11));
    // "abcabcabcabc hello hello hello" with fixed-code back references.
    WriteBytes("deflate64", "fixed.raw", QByteArray::fromHex("104b4c4a4e8421858cd49c9c7c641200"));
}

// --- Readers landed after the first targets ---------------------------------------------

// A frame of a few colour blocks and a diagonal, with its own palette.
std::unique_ptr<TFrame> Picture(int32_t width, int32_t height, int32_t colors, int32_t seed)
{
    auto frame = std::make_unique<TFrame>();
    frame->resize(width, height);
    frame->setPalette(Palette(seed), fpsOverrideBackup);
    // Indexes stay below colors, which lets callers choose pictures that fit a low bit depth. With
    // 12 colours and seed 1, pixel (2, 2) lies on the diagonal and gets 11, while (6, 2) gets 2 +
    // 1 + 1 = 4.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            frame->setPixel(x, y, uint8_t(x == y ? colors - 1 : (x / 3 + y / 2 + seed) % colors));
    return frame;
}

std::unique_ptr<TFrame> AlphaRamp(int32_t width, int32_t height)
{
    auto frame = std::make_unique<TFrame>();
    frame->resize(width, height);
    frame->setGrayPalette(8);
    // Column 0 is 0 throughout, including the corner, and the rest of row 0 is 255, so both
    // extremes occur. Elsewhere the ramp wraps at 256: (3, 2) gives 138 and (7, 1) gives 289 - 256
    // = 33.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            frame->setPixel(x, y, uint8_t(x == 0 ? 0 : (x * 40 + y * 9) | (y == 0 ? 255 : 0)));
    return frame;
}

// The bytes of a file in the scratch folder; with a side file, joined after
// the side mark as the targets that read side files split them.
void StoreSeed(const char* target, const char* name, const QString& written, const QString& side = QString())
{
    QByteArray bytes = FuzzReadFile(written);
    // An empty file is a failure even when the writer reported success.
    Expect(!bytes.isEmpty(), name);
    if (!side.isEmpty())
        bytes = FuzzJoin(bytes, FuzzReadFile(side));
    WriteBytes(target, name, bytes);
}

QString Scratch(const char* name)
{
    return FuzzFolder() + QLatin1Char('/') + QLatin1String(name);
}

// Empties the scratch folder first, so files of an earlier seed are gone after this call. One
// accessor serves several seeds, therefore reset comes before the colour depth and file name are
// set. Without alpha a null pointer goes to writeImage.
void ImageSeed(TImageFileAccessor& accessor, const char* target, const char* name, TFrame& color,
               TFrame* alpha = nullptr, bool leastColors = false)
{
    FuzzClearFolder();
    const QString file = Scratch(name);
    accessor.reset();
    accessor.setMinimizeColorDepth(leastColors);
    accessor.setFilename(file);
    Expect(accessor.writeImage(&color, alpha, QString()).isEmpty(), name);
    StoreSeed(target, name, file);
}

void ImageSeeds()
{
    // The colour counts are chosen for the reduced depths below: 12 colours fit 4 bits and 2
    // colours fit 1 bit. The odd widths make BMP rows need padding, for example 13 bytes to 16 at
    // 8 bits. The alpha frame has to match the picture's size.
    const auto picture = Picture(13, 7, 12, 1);
    const auto two = Picture(9, 5, 2, 2);
    const auto alpha = AlphaRamp(13, 7);
    TImageFileAccessorBmp bmp;
    TImageFileAccessorBmp24 bmp24;
    ImageSeed(bmp, "bmp", "ours-8.bmp", *picture);
    ImageSeed(bmp, "bmp", "ours-4.bmp", *picture, nullptr, true);
    ImageSeed(bmp, "bmp", "ours-1.bmp", *two, nullptr, true);
    ImageSeed(bmp24, "bmp", "ours-24.bmp", *picture);
    ImageSeed(bmp24, "bmp", "ours-32-alpha.bmp", *picture, alpha.get());
    TImageFileAccessorPcx pcx;
    ImageSeed(pcx, "pcx", "ours.pcx", *picture);
    TImageFileAccessorJpg jpg;
    ImageSeed(jpg, "jpeg", "ours.jpg", *picture);
    TImageFileAccessorIco ico;
    ImageSeed(ico, "ico", "ours-8.ico", *picture);
    ImageSeed(ico, "ico", "ours-4.ico", *two, nullptr, true);
    ImageSeed(ico, "ico", "ours-32-alpha.ico", *picture, alpha.get());
    ico.hotX = 3;
    ico.hotY = 2;
    ImageSeed(ico, "ico", "ours.cur", *picture);
    TImageFileAccessorLbm lbm;
    TImageFileAccessorIff iff;
    ImageSeed(lbm, "lbm", "ours.lbm", *picture);
    ImageSeed(iff, "lbm", "ours.iff", *picture);

    // Formats with a palette side file: the file and its palette in one seed.
    FuzzClearFolder();
    TImageFileAccessorCut cut;
    cut.setFilename(Scratch("ours.cut"));
    Expect(cut.writeImage(picture.get(), nullptr, QString()).isEmpty(), "cut");
    // The same picture is stored with and without its palette, so the reader also meets a missing
    // side file. Both copies must be taken before the CEL is written, because its palette uses the
    // name ours.pal too.
    StoreSeed("cut", "ours-with-palette.cut", Scratch("ours.cut"), Scratch("ours.pal"));
    StoreSeed("cut", "ours.cut", Scratch("ours.cut"));
    const auto tiles = Picture(24, 8, 4, 3);
    TImageFileAccessorCel cel;
    cel.setFilename(Scratch("ours.cel"));
    Expect(cel.writeImage(tiles.get(), nullptr, QString()).isEmpty(), "cel");
    StoreSeed("cel", "ours-with-palette.cel", Scratch("ours.cel"), Scratch("ours.pal"));
    StoreSeed("cel", "ours.cel", Scratch("ours.cel"));
}

// A font file of three glyphs, one of them missing its neighbour's code.
void BmfSeeds()
{
    QByteArray font = QByteArray::fromHex("e1e6d51a11");
    for (int v : {6, 5, 1, 1, 5, 3, 3})
        font.append(char(v));
    font += QByteArray(4, '\0');
    // The count comes before the entries it announces: 3 for three colours of three bytes, and
    // below it 4 for the four letters of the text. Count and data have to be changed together.
    font.append(char(3));
    font += QByteArray::fromHex("3f0000" "003f00" "00003f");
    font.append(char(4));
    font += "seed";
    // Must equal the number of glyph records in the loop below.
    font.append(char(3));
    font.append('\0');
    struct Glyph
    {
        int code, width, height, xOffset, yOffset, advance;
    };
    // Each record is six single bytes followed by width * height pixels, so glyph 33 takes 6 + 15
    // = 21 bytes. The offset of -1 becomes the byte 0xFF, and the codes jump from 34 to 40 to
    // leave the gap.
    for (const Glyph& g : {Glyph{33, 3, 5, 0, 0, 4}, Glyph{34, 2, 2, 1, 0, 4}, Glyph{40, 4, 6, 0, -1, 5}}) {
        for (int v : {g.code, g.width, g.height, g.xOffset, g.yOffset, g.advance})
            font.append(char(v));
        for (int i = 0; i < g.width * g.height; ++i)
            font.append(char(1 + (i % 2)));
    }
    WriteBytes("bmf", "ours.bmf", font);
}

std::unique_ptr<TFramePlanes> Frames(int32_t width, int32_t height, int32_t count, bool alpha, bool sharedPalette)
{
    auto planes = std::make_unique<TFramePlanes>(false);
    TPlaneTypeSet types{fctIndexedColor};
    if (alpha)
        types.include(fctAlpha);
    planes->setDimensions(types, width, height, count);
    // The colour count grows with the frame number, so frames differ even with a shared palette:
    // the diagonal is index 6 in frame 1 and 7 in frame 2.
    for (int32_t f = 1; f <= count; ++f) {
        planes->getFrame(fctIndexedColor, f)->assign(*Picture(width, height, 6 + f, sharedPalette ? 4 : f));
        if (alpha)
            planes->getFrame(fctAlpha, f)->assign(*AlphaRamp(width, height));
    }
    return planes;
}

// Sets the delays in the caller's project, 60, 80, 100 and so on from frame 1, and they stay there
// for later calls. The scratch folder is emptied at the start but not at the end, so the caller
// can still read the written files.
void AnimationSeed(TAnimationFileAccessor& accessor, TProject& project, const char* target, const char* name,
                   TFramePlanes& planes, const char* sideName = nullptr)
{
    FuzzClearFolder();
    for (int32_t f = 1; f <= planes.frameCount(); ++f)
        project.delays[size_t(f)] = uint16_t(20 * f + 40);
    accessor.setProject(&project);
    accessor.setFilename(Scratch(name));
    Expect(accessor.writeAnimation(planes, QString()).isEmpty(), name);
    StoreSeed(target, name, Scratch(name), sideName != nullptr ? Scratch(sideName) : QString());
}

void AnimationSeeds()
{
    TProject project(true);
    TAnimationFileAccessorAni ani;
    AnimationSeed(ani, project, "ani", "ours.ani", *Frames(32, 32, 3, false, false));
    AnimationSeed(ani, project, "ani", "ours-alpha.ani", *Frames(32, 32, 2, true, false));
    TAnimationFileAccessorSpr spr;
    AnimationSeed(spr, project, "spr", "ours.spr", *Frames(9, 5, 3, false, false));
    TAnimationFileAccessorAvi avi;
    AnimationSeed(avi, project, "avi", "ours-dib.avi", *Frames(10, 6, 3, false, false));
    // These options stay in the project, so the AVI without them has to be written first.
    project.AviCompressOptions.fccHandler = AviHandlerMjpeg;
    project.AviCompressOptions.dwQuality = 8000;
    project.AviCompressOptionsDefined = true;
    AnimationSeed(avi, project, "avi", "ours-mjpeg.avi", *Frames(16, 8, 2, false, false));

    // Sheets of one palette with their JSON side file, key frames and delays.
    TProject sheetProject(true);
    // Size and frame count must agree with the planes passed below. Four frames in two rows make
    // two columns, the numbers the fixed form repeats.
    sheetProject.setSize(6, 4, 4);
    sheetProject.spriteSheetRows = 2;
    TTimeLineKeyFrame* keyFrame = sheetProject.timeLine()->getKeyFrame(2, true);
    keyFrame->title = QStringLiteral("jump");
    keyFrame->color = 0x204060;
    TAnimationFileAccessorBmp sheet;
    AnimationSeed(sheet, sheetProject, "sprite_sheet", "ours.bmp", *Frames(6, 4, 4, false, true), "ours.asd.json");
    // The fixed form: "ASDE", 16-bit columns and rows.
    StoreSeed("sprite_sheet", "ours-fixed.bmp", Scratch("ours.bmp"));
    // Reads the sheet that the AnimationSeed call above left in the scratch folder. The eight
    // bytes are the mark and two little-endian words of value 2; the length is given because of
    // the zero bytes.
    WriteBytes("sprite_sheet", "ours-fixed.bmp",
               FuzzJoin(FuzzReadFile(Scratch("ours.bmp")), QByteArray("ASDE\x02\x00\x02\x00", 8)));
}

// An ANIM of our planar picture and one delta frame that changes the first
// row of every column of the first bitplane.
void IffAnimSeeds()
{
    FuzzClearFolder();
    TImageFileAccessorIff iff;
    const auto picture = Picture(16, 4, 8, 5);
    iff.setFilename(Scratch("first.iff"));
    Expect(iff.writeImage(picture.get(), nullptr, QString()).isEmpty(), "anim first frame");
    const QByteArray ilbm = FuzzReadFile(Scratch("first.iff"));
    // Builds an IFF chunk: four letters, the payload size as a big-endian 32-bit number, the
    // payload, and a zero byte if the size is odd. The padding is not counted in the size. The 70
    // bytes of the DLTA chunk give 00 00 00 46.
    const auto chunk = [](const char* id, const QByteArray& payload) {
        QByteArray out(id, 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((payload.size() >> shift) & 0xFF));
        out += payload;
        if (payload.size() % 2 != 0)
            out.append('\0');
        return out;
    };
    QByteArray anhd(40, '\0');
    anhd[0] = 5;                // byte vertical delta
    anhd[3] = 16;               // width
    anhd[5] = 4;                // height
    // Sixteen pointers of four bytes, big-endian, hence the value in byte 3. The other pointers
    // stay zero, which marks their planes as unchanged.
    QByteArray dlta(64, '\0');
    dlta[3] = 64;               // plane 0 right after the pointers
    // A row of 16 pixels takes two bytes in one bitplane, so there are two columns to describe.
    for (int column = 0; column < 2; ++column)
        dlta += QByteArray::fromHex("018155");
    const QByteArray delta = chunk("FORM", "ILBM" + chunk("ANHD", anhd) + chunk("DLTA", dlta));
    const QByteArray anim = chunk("FORM", "ANIM" + ilbm + delta + delta + delta);
    WriteBytes("iff_anim", "ours.anim", anim);
}

void TileMapSeeds()
{
    FuzzClearFolder();
    TTileMap map;
    map.resize(5, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            map.setTile(x, y, uint16_t(x * 7 + y), TTileOrientation{x % 2 == 1, y == 2});
    TSimpleMapFileAccessor stm;
    Expect(stm.saveToFile(Scratch("ours.stm"), map), "stm");
    StoreSeed("stm", "ours.stm", Scratch("ours.stm"));
    TGBATileMapFileAccessor gba;
    Expect(gba.saveToFile(Scratch("ours.map"), map), "gba");
    StoreSeed("gba", "ours.map", Scratch("ours.map"));

    // Map descriptions for the export-only formats (see FuzzTileMaps).
    QByteArray maps("\x04\x03\x02\x64\x32", 5);
    // The 24 records match 4 * 3 * 2, the first three bytes above. Each holds the index low byte
    // first and a value from 0 to 3; record 23 has index 851, stored as 0x53 0x03. Each fifth
    // index is 0.
    for (int32_t i = 0; i < 24; ++i) {
        const int32_t index = i % 5 == 0 ? 0 : i * 37;
        maps.append(char(index & 0xFF));
        maps.append(char(index >> 8));
        maps.append(char(i % 4));
    }
    static const char names[] = "ground\0sky & \"clouds\" <1>";
    // Taken by size because the text holds a zero byte between the two names; building it from the
    // pointer alone would stop after "ground". Only the closing terminator is left off.
    maps += QByteArray(names, sizeof(names) - 1);
    for (const char* target : {"text_map", "tmx", "construct"})
        WriteBytes(target, "ours.bytes", maps);
}

void SelectionAndClipboardSeeds()
{
    FuzzClearFolder();
    TBooleanMap mask;
    mask.resize(19, 6, false);
    // Each row starts one pixel further right and sets each third pixel: row 0 has 0, 3, 6 up to
    // 18, row 1 has 1, 4, 7 up to 16.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = y; x < 19; x += 3)
            mask.setValue(x, y);
    TSelectionFileAccessor selection;
    Expect(selection.setSelection(mask) && selection.saveToFile(Scratch("ours.sel")), "selection");
    StoreSeed("selection", "ours.sel", Scratch("ours.sel"));

    const auto picture = Picture(7, 5, 9, 6);
    WriteBytes("clipboard_dib", "ours-8.dib", TBitmapUtils::createDib(*picture, nullptr, 3));
    TBaseBitmap bitmap;
    bitmap.resize(6, 3, true);
    // Alpha rises with x from 0 to 200 in the top byte, and the colour part stays within the lower
    // 24 bits. Pixel (5, 2) is 0xC8406085.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
            bitmap.setPixel(x, y, TPixel::fromDword(uint32_t(x * 40) << 24 | uint32_t(y * 0x203040 + x)));
    WriteBytes("clipboard_dib", "ours-32.dib", TBitmapUtils::createDib(bitmap));
}

void BrushAndProjectSeeds()
{
    FuzzClearFolder();
    SetProjectFilePngLibraryFolder(QStringLiteral(TESSARY_FUZZ_PNGIO_DIR));
    InstallLayerEffectStacks();
    InstallProjectBrushContainers();
    TBrushContainer brushes;
    TBitmapBrush brush;
    brush.createRectangle(5, 3);
    brushes.addEntry(brush);
    // The second brush has two frames with colour and alpha planes, so the container holds a
    // simple entry and a layered one.
    brush.resize(4, 4, 2, TPlaneTypeSet{fctIndexedColor, fctAlpha});
    brush.getFrame(fctIndexedColor, 2)->setPixel(1, 1, 9);
    brush.getFrame(fctAlpha, 1)->fill(200);
    brushes.addEntry(brush);
    Expect(brushes.saveToFile(Scratch("ours.brc")).isEmpty(), "brush container");
    StoreSeed("brush_container", "ours.brc", Scratch("ours.brc"));

    // The broker is given the manager's address, so it is torn down at the end of this function,
    // before the local manager is destroyed. Backups go to the scratch folder.
    TProjectManager manager;
    manager.setEmergencyBackupFolder(FuzzFolder());
    InitializeTileMapOperationBroker(&manager);
    TProject& project = *manager.createNewProject(12, 8, 2, true, false);
    TProjectLayer* second = project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    second->setCaption(QStringLiteral("second"));
    // Frames count from 1 but layers from 0. The pictures have the 12 by 8 size and the two frames
    // the project was created with.
    for (int32_t f = 1; f <= 2; ++f) {
        project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, f)->assign(*Picture(12, 8, 5, f));
        second->framePlanes()->getFrame(fctIndexedColor, f)->fill(uint8_t(f));
    }
    Expect(manager.save(project, Scratch("ours.tsr"), false).isEmpty(), "project");
    StoreSeed("project", "ours.tsr", Scratch("ours.tsr"));
    TearDownTileMapOperationBroker();
}

} // namespace

// Returns 2 for wrong arguments, 1 if a seed failed and 0 otherwise, so a build step can stop on a
// missing seed.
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
    ImageSeeds();
    BmfSeeds();
    AnimationSeeds();
    IffAnimSeeds();
    TileMapSeeds();
    SelectionAndClipboardSeeds();
    BrushAndProjectSeeds();
    return Failures == 0 ? 0 : 1;
}
