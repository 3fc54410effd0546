// Video and picture formats beside outside programs on the same files: an
// AVI export of 300 frames of 320 x 240 beside ffmpeg writing the same
// pictures, the import of a 300-frame 8-bit AVI beside ffmpeg decoding it,
// and reads of 1920 x 1080 PCX and TGA files beside ImageMagick converting
// them.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <random>

#include "core/preferences.h"
#include "fileformats/animation_file_accessor_avi.h"
#include "fileformats/image_file_accessor_pcx.h"
#include "fileformats/image_file_accessor_tga.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"

namespace
{

// Benchmarks take their input from one shared fixture, which is built on the first call of Files()
// and keeps painted frames in memory and encoded files in a temporary directory. The program's own
// accessors run inside this process, while the outside programs are started through Run or
// MagickConvert, so their times include starting a process and waiting for its end. Inputs are
// fetched before the timed loops, which leaves building the fixture out of the results. Wall-clock
// time is measured because the work of a child process does not show in this process's CPU time.
constexpr int32_t VideoWidth = 320;
constexpr int32_t VideoHeight = 240;
// The raw video has no header, so the ffmpeg calls repeat the picture size as the text 320x240. A
// change of width or height has to be made there too.
constexpr int32_t VideoFrames = 300;

// The first argument is the program to look up in PATH, the rest are passed on without a shell, so
// paths need no quoting. The list must not be empty. The result is true only if the program ends
// within 300000 ms, five minutes, with exit code 0; a program that cannot be started gives false.
bool Run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(arguments.front()), arguments.mid(1));
    return process.waitForFinished(300000) && process.exitCode() == 0;
}

TRGBTable8 Palette()
{
    // The second component wraps at 256: entry 40 gets 40 * 7 = 280, stored as 24, and the third
    // is 255 - 40 = 215.
    TRGBTable8 table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = TRGBTableEntry{uint8_t(i), uint8_t(i * 7), uint8_t(255 - i), 0};
    return table;
}

// Moving bands over noise: frames that change like a small animation.
void Paint(TFrame& frame, int32_t seed)
{
    // Seeding with the frame number makes a frame come out the same in every run. The bands stay
    // within 0 to 199 and about one pixel in eight gets 50 more, so the highest index is 249 and
    // never overflows a byte. A step of one in the seed shifts the bands by three pixels.
    std::mt19937 noise{uint32_t(seed)};
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, uint8_t(((x + seed * 3) / 8 + y / 8) % 200 + (noise() % 8 == 0 ? 50 : 0)));
}

struct Fixture
{
    Fixture()
    {
        planes = std::make_unique<TFramePlanes>(false);
        planes->setDimensions({fctIndexedColor}, VideoWidth, VideoHeight, VideoFrames);
        QByteArray raw;
        // This is 320 * 240 * 3 * 300 = 69,120,000 bytes, reserved at once so that the appends
        // below do not reallocate again and again.
        raw.reserve(qsizetype(VideoWidth) * VideoHeight * 3 * VideoFrames);
        // Frame numbers start at 1, so the last frame is VideoFrames itself.
        for (int32_t f = 1; f <= VideoFrames; ++f) {
            TFrame* frame = planes->getFrame(fctIndexedColor, f);
            // The palette has to be in place before the colour lookup below, which reads it back
            // from the frame.
            frame->setPalette(Palette(), fpsOverrideBackup);
            Paint(*frame, f);
            for (int32_t y = 0; y < VideoHeight; ++y)
                for (int32_t x = 0; x < VideoWidth; ++x) {
                    // Indexes are expanded to red, green and blue bytes in this order, which is
                    // what the rgb24 input format of ffmpeg expects.
                    const TRGBTableEntry e = frame->getRgbTableEntry(frame->getPixel(x, y));
                    raw.append(char(e.red));
                    raw.append(char(e.green));
                    raw.append(char(e.blue));
                }
        }
        rawVideo = dir.filePath(QStringLiteral("video.rgb"));
        QFile file(rawVideo);
        file.open(QIODevice::WriteOnly);
        file.write(raw);
        // Closing flushes the data, so that ffmpeg, a separate process, finds the whole file.
        file.close();
        paletteVideo = dir.filePath(QStringLiteral("pal8.avi"));
        Run({QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
             QStringLiteral("-s"), QStringLiteral("320x240"), QStringLiteral("-i"), rawVideo, QStringLiteral("-c:v"),
             QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("pal8"), paletteVideo});

        TFrame picture;
        picture.resize(1920, 1080);
        picture.setPalette(Palette(), fpsOverrideBackup);
        Paint(picture, 7);
        TFramePlanes one(&picture, nullptr);
        TImageFileAccessorPcx pcx;
        pcxFile = dir.filePath(QStringLiteral("big.pcx"));
        pcx.writePlanes(pcxFile, one, {fctIndexedColor});
        // This is a global setting: it must be made before the TGA is written, and it stays on for
        // whatever runs later in the process.
        Preferences.TgaCompressed = true;
        TImageFileAccessorTga tga;
        tgaFile = dir.filePath(QStringLiteral("big.tga"));
        tga.writePlanes(tgaFile, one, {fctIndexedColor});
    }

    // The directory is removed with the fixture, so the paths below are valid just as long as the
    // fixture lives.
    QTemporaryDir dir;
    // Kept after construction because the export benchmark writes these frames straight from
    // memory.
    std::unique_ptr<TFramePlanes> planes;
    QString rawVideo;
    QString paletteVideo;
    QString pcxFile;
    QString tgaFile;
};

Fixture& Files()
{
    // A function-local static is built once, on first use, and then shared by the benchmarks that
    // ask for it.
    static Fixture fixture;
    return fixture;
}

void BM_AviExport300Frames(benchmark::State& state)
{
    Fixture& f = Files();
    const QString out = f.dir.filePath(QStringLiteral("ours.avi"));
    for (auto _ : state) {
        TAnimationFileAccessorAvi avi;
        const QString error = avi.writePlanes(out, *f.planes, {fctIndexedColor});
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
}
// A fixed count of three iterations replaces the library's own search for a suitable number, which
// keeps these slow runs short.
BENCHMARK(BM_AviExport300Frames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AviExport300FramesFfmpeg(benchmark::State& state)
{
    Fixture& f = Files();
    const QString out = f.dir.filePath(QStringLiteral("ffmpeg.avi"));
    for (auto _ : state)
        Run({QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
             QStringLiteral("-s"), QStringLiteral("320x240"), QStringLiteral("-i"), f.rawVideo, QStringLiteral("-c:v"),
             QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("bgr24"), out});
}
BENCHMARK(BM_AviExport300FramesFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AviImport300Frames8Bit(benchmark::State& state)
{
    Fixture& f = Files();
    for (auto _ : state) {
        TAnimationFileAccessorAvi avi;
        avi.setFilename(f.paletteVideo);
        // The header must be read first: the planes are sized from the width, height and frame
        // count it yields. Allocating them is part of the measured time.
        avi.getFileInfo();
        TFramePlanes planes(false);
        planes.setDimensions({fctIndexedColor}, avi.getWidth(), avi.getHeight(), avi.numberOfFrames());
        const QString error = avi.loadAnimation(planes);
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
}
BENCHMARK(BM_AviImport300Frames8Bit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_AviImport300Frames8BitFfmpeg(benchmark::State& state)
{
    Fixture& f = Files();
    // Output to /dev/null keeps disk writes out of the time. The format is named explicitly
    // because that path has no extension to derive it from.
    for (auto _ : state)
        Run({QStringLiteral("ffmpeg"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
             f.paletteVideo, QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
             QStringLiteral("pal8"), QStringLiteral("-y"), QStringLiteral("/dev/null")});
}
BENCHMARK(BM_AviImport300Frames8BitFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Works for an accessor that can be default-constructed and offers the calls below. The accessor
// and the frame are made anew in each iteration, so the time covers opening, header, allocation
// and decoding.
template <typename TAccessor>
void ReadPicture(benchmark::State& state, const QString& file)
{
    for (auto _ : state) {
        TAccessor accessor;
        accessor.setFilename(file);
        accessor.getFileInfo();
        TFrame frame;
        frame.resize(accessor.getWidth(), accessor.getHeight());
        const QString error = accessor.loadImage(&frame, nullptr);
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
}

void MagickConvert(benchmark::State& state, const QString& file)
{
    // The rgb: prefix selects raw output and the depth sets 8 bits per channel, so hardly any
    // encoding work is added to the decoding.
    for (auto _ : state)
        Run({QStringLiteral("convert"), file, QStringLiteral("-depth"), QStringLiteral("8"),
             QStringLiteral("rgb:/dev/null")});
}

// Files() is evaluated as an argument, before ReadPicture starts its timed loop.
void BM_PcxRead1080p(benchmark::State& state) { ReadPicture<TImageFileAccessorPcx>(state, Files().pcxFile); }
BENCHMARK(BM_PcxRead1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
void BM_PcxRead1080pImageMagick(benchmark::State& state) { MagickConvert(state, Files().pcxFile); }
BENCHMARK(BM_PcxRead1080pImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
void BM_TgaRead1080p(benchmark::State& state) { ReadPicture<TImageFileAccessorTga>(state, Files().tgaFile); }
BENCHMARK(BM_TgaRead1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
void BM_TgaRead1080pImageMagick(benchmark::State& state) { MagickConvert(state, Files().tgaFile); }
BENCHMARK(BM_TgaRead1080pImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
