// File formats: content detection of 1000 files beside reading their first
// 4096 bytes; a full-HD indexed PNG written and read through the accessor
// beside libpng called directly; a 300-frame 512 x 512 FLC layer loaded beside
// ffmpeg decoding the same file.

#include <benchmark/benchmark.h>

#include <png.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "fileformats/animation_file_accessor_flc.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor_png.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"

namespace
{

// The PNG codec library is built beside the program's sources folder.
QString PngioFolder()
{
    // Resolving the /proc link gives the real path of the running binary, so the result does not
    // depend on the current directory. A binary in /build/bench yields /build/bench/../src.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(exe).dir().absoluteFilePath(QStringLiteral("../src"));
}

// 1000 small files of the common kinds, the same mix every run.
struct DetectionFiles
{
    DetectionFiles()
    {
        // Headers with zero bytes are given an explicit length, since a plain C string would end
        // at the first zero. The filler makes each file at least 5000 bytes long, so the 4096-byte
        // reads of the comparison are always full.
        const std::vector<std::pair<QString, QByteArray>> kinds = {
            {QStringLiteral("gif"), QByteArray("GIF89a") + QByteArray(5000, '\1')},
            {QStringLiteral("flc"), QByteArray("\0\0\0\0\x12\xaf", 6) + QByteArray(5000, '\2')},
            {QStringLiteral("bmp"), QByteArray("BM") + QByteArray(5000, '\3')},
            {QStringLiteral("pcx"), QByteArray("\x0a\x05", 2) + QByteArray(5000, '\4')},
            {QStringLiteral("cut"), QByteArray(5000, '\5')},
        };
        for (int32_t i = 0; i < 1000; ++i) {
            // The kinds take turns, 200 files of each: number 7 has 7 % 5 = 2 and becomes f7.bmp.
            const auto& kind = kinds[size_t(i) % kinds.size()];
            const QString name = dir.filePath(QStringLiteral("f%1.%2").arg(i).arg(kind.first));
            // The file object goes out of scope at the end of each pass, which flushes and closes
            // it, so no handles pile up.
            QFile file(name);
            file.open(QIODevice::WriteOnly);
            file.write(kind.second);
            names.push_back(name);
        }
    }
    QTemporaryDir dir;
    std::vector<QString> names;
};

DetectionFiles& Files()
{
    // Built on first use and shared, so detection and plain reading work on the same files.
    static DetectionFiles files;
    return files;
}

void BM_DetectFileTypes1000(benchmark::State& state)
{
    // The manager is created outside the timed loop, so setting it up does not count towards
    // detection.
    TFileAccessorManager manager(TFileAccessorManagerOptions{QString(), PngioFolder()});
    DetectionFiles& files = Files();
    for (auto _ : state) {
        QString error;
        // One iteration covers all 1000 names, so a reported millisecond equals one microsecond
        // per file.
        for (const QString& name : files.names)
            benchmark::DoNotOptimize(manager.detectFileTypeId(name, false, false, error));
    }
}
BENCHMARK(BM_DetectFileTypes1000)->Unit(benchmark::kMillisecond);

void BM_ReadFirst4096Bytes1000(benchmark::State& state)
{
    DetectionFiles& files = Files();
    // One buffer serves all reads, which leaves opening, reading and closing as the measured work.
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        for (const QString& name : files.names) {
            QFile file(name);
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(file.read(buffer.data(), 4096));
        }
    }
}
BENCHMARK(BM_ReadFirst4096Bytes1000)->Unit(benchmark::kMillisecond);

// --- PNG -------------------------------------------------------------------------------------------

constexpr int32_t PngWidth = 1920;
constexpr int32_t PngHeight = 1080;

// Both PNG benchmarks use this picture of 8 x 8 tiles. Its indexes stay between 0 and 63: the last
// pixel has (239 + 134) % 64 = 53. The palette still defines 256 entries, and its second component
// wraps, so entry 100 gets 300 - 256 = 44.
std::unique_ptr<TFrame> PatternFrame()
{
    auto frame = std::make_unique<TFrame>();
    frame->resize(PngWidth, PngHeight);
    TRGBTable8 table{};
    for (size_t i = 0; i < 256; ++i)
        table[i] = TRGBTableEntry{uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 0};
    frame->setPalette(table, fpsOverrideBackup);
    for (int32_t y = 0; y < PngHeight; ++y)
        for (int32_t x = 0; x < PngWidth; ++x)
            frame->setPixel(x, y, uint8_t((x / 8 + y / 8) % 64));
    return frame;
}

void BM_PngIndexedWriteReadAccessor(benchmark::State& state)
{
    QTemporaryDir dir;
    auto frame = PatternFrame();
    TImageFileAccessorPng png(PngioFolder());
    TFrame back;
    const QString name = dir.filePath(QStringLiteral("hd.png"));
    for (auto _ : state) {
        // One accessor serves both halves and all iterations, so it is reset and given the name
        // again before writing and before reading.
        png.reset();
        png.setFilename(name);
        if (!png.writeImage(frame.get(), nullptr, QString()).isEmpty())
            state.SkipWithError("write failed");
        png.reset();
        png.setFilename(name);
        // Width and height are known only after the header has been read, and the frame must have
        // its size before the image is loaded.
        png.getFileInfo();
        back.resize(png.getWidth(), png.getHeight());
        if (!png.loadImage(&back, nullptr).isEmpty())
            state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_PngIndexedWriteReadAccessor)->Unit(benchmark::kMillisecond);

// Returns false if the file cannot be opened or libpng reports an error, true once the picture is
// complete and the file closed.
bool WritePngDirect(const char* name, const TFrame& frame)
{
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's default error handler jumps back to this point with a nonzero value, so the branch
    // is the clean-up path for the calls below. The pointers used in it are not changed after
    // setjmp and therefore keep their values.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, uint32_t(frame.width()), uint32_t(frame.height()), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        const TRGBTableEntry e = frame.getRgbTableEntry(i);
        palette[i] = png_color{e.red, e.green, e.blue};
    }
    png_set_PLTE(png, info, palette, 256);
    // Writes the header and the palette, so both must be set before it, and it must come before
    // the first row.
    png_write_info(png, info);
    // Rows are taken straight from the frame, one byte per pixel without padding: row 2 starts at
    // 2 * 1920 = 3840.
    for (int32_t y = 0; y < frame.height(); ++y)
        png_write_row(png, frame.picture().getPointer(int64_t{y} * frame.width()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // libpng does not close a stream given to png_init_io, so this is done here. It also flushes
    // the data before the file is read back.
    std::fclose(file);
    return true;
}

// Reads rows as stored, with no conversion requested. The buffer has one byte per pixel, which
// fits the 8-bit, non-interlaced palette pictures written by WritePngDirect; other layouts could
// need longer rows or several passes.
bool ReadPngDirect(const char* name, std::vector<uint8_t>& pixels)
{
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    // Later iterations find the vector at this size already, so only the first one allocates.
    pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        png_read_row(png, pixels.data() + size_t(y) * width, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

void BM_PngIndexedWriteReadLibpng(benchmark::State& state)
{
    QTemporaryDir dir;
    auto frame = PatternFrame();
    // Held in a variable because the pointer from constData() must stay valid throughout the loop.
    const QByteArray name = dir.filePath(QStringLiteral("hd.png")).toLocal8Bit();
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        // Reading is not tried when writing has failed.
        if (!WritePngDirect(name.constData(), *frame) || !ReadPngDirect(name.constData(), pixels))
            state.SkipWithError("libpng failed");
    }
}
BENCHMARK(BM_PngIndexedWriteReadLibpng)->Unit(benchmark::kMillisecond);

// --- FLC -------------------------------------------------------------------------------------------

struct FlcLayer
{
    FlcLayer()
    {
        TFramePlanes planes(false);
        planes.setDimensions({fctIndexedColor}, 512, 512, 300);
        TRGBTable8 table{};
        for (size_t i = 0; i < 256; ++i)
            table[i] = TRGBTableEntry{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0};
        planes.setPalette(fctIndexedColor, table);
        // A sprite moving over a fixed background: typical frame-to-frame changes.
        for (int32_t f = 1; f <= 300; ++f) {
            TFrame& frame = *planes.getFrame(fctIndexedColor, f);
            for (int32_t y = 0; y < 512; ++y)
                for (int32_t x = 0; x < 512; ++x)
                    frame.setPixel(x, y, uint8_t((x / 16 + y / 16) % 8));
            // The background uses indexes 0 to 7 and the sprite 100 to 149, so it stands out
            // everywhere. Frame 1 passes 1, 1, 101, 81 and frame 300 passes 300, 300, 400, 380,
            // all below 512.
            frame.fillArea(uint8_t(100 + f % 50), f, f, f + 100, f + 80);
        }
        name = dir.filePath(QStringLiteral("layer.flc"));
        TAnimationFileAccessorFlc flc;
        flc.setFilename(name);
        flc.writeAnimation(planes, QString());
    }
    QTemporaryDir dir;
    QString name;
};

FlcLayer& Layer()
{
    // The 300 frames are painted and encoded once, on the first call, which both FLC benchmarks
    // make before their loops.
    static FlcLayer layer;
    return layer;
}

void BM_FlcLayerLoad300Frames(benchmark::State& state)
{
    FlcLayer& layer = Layer();
    TFramePlanes planes(false);
    // The size must match the one FlcLayer writes. The planes are reused, so allocating them is
    // not measured.
    planes.setDimensions({fctIndexedColor}, 512, 512, 300);
    TAnimationFileAccessorFlc flc;
    for (auto _ : state) {
        flc.reset();
        flc.setFilename(layer.name);
        flc.getFileInfo();
        if (!flc.loadAnimation(planes).isEmpty())
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_FlcLayerLoad300Frames)->Unit(benchmark::kMillisecond);

void BM_FlcLayerDecodeFfmpeg(benchmark::State& state)
{
    FlcLayer& layer = Layer();
    // The lookup is done once, before the loop, and a missing program skips the benchmark instead
    // of timing failed starts.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        state.SkipWithError("ffmpeg missing");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        // A single thread keeps ffmpeg from spreading the decoding over several cores, and the
        // null output discards the pictures.
        process.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-threads"),
                               QStringLiteral("1"), QStringLiteral("-i"), layer.name, QStringLiteral("-f"),
                               QStringLiteral("null"), QStringLiteral("-")});
        process.waitForFinished(120000);
    }
}
BENCHMARK(BM_FlcLayerDecodeFfmpeg)->Unit(benchmark::kMillisecond);

} // namespace
