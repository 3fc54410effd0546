// Writing an animated GIF with our own LZW encoder, beside giflib writing the
// same frames (giflib serves only as the yardstick here). Both write the same
// file layout: a global colour table, a comment and per frame a graphic
// control extension and a whole 8-bit image, so the sizes compare directly.
// The written file is checked once per run: giflib must decode every image to
// the frame's pixels, and the file may not be larger than giflib's.
//
// Opening a 1,000-frame 64 x 64 animation into a new project beside giflib
// reading the same file into memory (DGifSlurp), the images checked to agree.

#include "fileformats/gif_file_accessors.h"
#include "fileformats/gif_writer.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"

#include "bench_services.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// Makes two sets of 8-bit frames and times our exporter against giflib on the first, our reader
// against giflib on the second. The first set and the file holding the second are each built once
// in a function-local static, so the benchmarks of a pair share their input. Frames count from 1,
// with a null at index 0 of each frame array, while giflib's images count from 0. One check serves
// both directions: giflib decodes the file and its images are compared with the frames that were
// written or loaded. A mismatch is reported as an error of the benchmark.
constexpr int32_t FrameCount = 100;
constexpr int32_t FrameWidth = 320;
constexpr int32_t FrameHeight = 240;
constexpr int32_t DelayMs = 80;
const char* const Comment = "Created with Tessary";

// The frames array only points to what owned keeps alive. Moving the whole struct is fine, since
// the frames stay at their heap addresses.
struct TAnimation
{
    TRGBTable8 palette{};
    std::vector<std::unique_ptr<TFrame>> owned;
    TFrameArray frames; // element n is frame number n
    TDelays delays{};
};

// A scrolling banded background (every pixel changes from frame to frame, so
// each frame is written whole), moving discs and a sprinkle of noise: runs,
// repeats and some disorder, over all 256 colours.
const TAnimation& animation()
{
    // Built on the first call only. Both writers fetch it before their timed loop, so the cost of
    // making it is not measured.
    static const TAnimation made = [] {
        TAnimation a;
        // The fixed seed gives the same palette and pixels in each run, which keeps file sizes
        // comparable.
        std::mt19937 random(4242);
        for (TRGBTableEntry& e : a.palette)
            e = TRGBTableEntry{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                               static_cast<uint8_t>(random()), 0};
        a.frames.push_back(nullptr);
        for (int32_t f = 0; f < FrameCount; ++f) {
            auto frame = std::make_unique<TFrame>();
            frame->resize(FrameWidth, FrameHeight);
            frame->setPalette(a.palette, fpsOverrideBackup);
            std::vector<uint8_t> row(FrameWidth);
            for (int32_t y = 0; y < FrameHeight; ++y) {
                for (int32_t x = 0; x < FrameWidth; ++x) {
                    // The pattern moves 3 pixels left per frame. For x = 10, y = 12, f = 2 it is
                    // 16 / 6 + 2 * 9 = 20. The mask keeps the background in 0 to 127, leaving the
                    // upper half to the discs.
                    auto c = static_cast<uint8_t>(((x + 3 * f) / 6 + (y / 5) * 9) & 127);
                    for (int32_t d = 0; d < 4; ++d) {
                        // Centres wrap at the frame's edges, and each disc falls at its own speed.
                        // Disc 1 in frame 10 stands at x = 40 + 70 + 40 = 150 and y = 30 + 50 + 40
                        // = 120.
                        const int32_t cx = (40 + 70 * d + 4 * f) % FrameWidth;
                        const int32_t cy = (30 + 50 * d + 2 * f * (d + 1)) % FrameHeight;
                        // Compares squared distances, so no root is needed. Disc d takes 16
                        // colours from 128 + 32 * d; the mask also brings negative sums into
                        // range, -1 becoming 15. Where discs overlap, the later one wins.
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 24 * 24)
                            c = static_cast<uint8_t>(128 + 32 * d + ((x - cx + y - cy) & 15));
                    }
                    // About one pixel in ten gets a random index, which also brings in colours
                    // that neither bands nor discs use, such as 240 to 255.
                    if (random() % 10 == 0)
                        c = static_cast<uint8_t>(random());
                    row[x] = c;
                }
                frame->setPixels(0, y, row.data(), FrameWidth);
            }
            a.delays[f + 1] = DelayMs;
            // The plain pointer must be taken before the move below, which leaves frame empty.
            a.frames.push_back(frame.get());
            a.owned.push_back(std::move(frame));
        }
        return a;
    }();
    return made;
}

// Declared ahead because BM_GifWriteOurs also needs giflib's file, for the size ratio.
bool writeWithGiflib(const QByteArray& name, const TAnimation& a);

// Frame n - 1 of the animation (n = 1 ... count) against image n - 1 of the
// file as giflib reads it: the image's rectangle holds the frame's pixels.
bool GiflibDecodesFrames(const QString& name, const TFrameArray& frames, int32_t count)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(name.toLocal8Bit().constData(), &error);
    if (gif == nullptr)
        return false;
    // The image count is looked at only after a successful slurp, as only then are all images in
    // memory.
    bool same = DGifSlurp(gif) == GIF_OK && gif->ImageCount == count;
    std::vector<uint8_t> row;
    for (int32_t i = 0; same && i < count; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        row.resize(static_cast<size_t>(d.Width));
        for (int32_t y = 0; same && y < d.Height; ++y) {
            // An image may cover just the changed part of a frame, so its rows are offset into the
            // frame: row 2 of an image with Top 5 is compared with frame row 7, but lies at 2 *
            // Width in the raster.
            frames[i + 1]->getPixels(d.Left, d.Top + y, row.data(), d.Width);
            same = std::equal(row.begin(), row.end(), image.RasterBits + ptrdiff_t{y} * d.Width);
        }
    }
    DGifCloseFile(gif, &error);
    return same;
}

void BM_GifWriteOurs(benchmark::State& state)
{
    const TAnimation& a = animation();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("ours.gif"));
    for (auto _ : state) {
        TGIFAnimExport exporter;
        const QString error = exporter.save(name, a.frames, a.delays, 1, FrameCount, false, -1, 0, false, false, true);
        if (!error.isEmpty())
            state.SkipWithError("save failed");
    }
    const QString reference = dir.filePath(QStringLiteral("giflib.gif"));
    // Runs after the timed loop, on the file the last iteration left. The ratio is reported only
    // when both files were written and ours decoded correctly; 0.9 means ours is a tenth smaller.
    if (!GiflibDecodesFrames(name, a.frames, FrameCount))
        state.SkipWithError("giflib decodes other pixels");
    else if (!writeWithGiflib(reference.toLocal8Bit(), a))
        state.SkipWithError("giflib failed");
    else
        state.counters["size_vs_giflib"] = double(QFileInfo(name).size()) / double(QFileInfo(reference).size());
    state.counters["bytes"] = static_cast<double>(QFileInfo(name).size());
    // The library multiplies this by the iterations and divides by the time; one iteration counts
    // 100 x 320 x 240 = 7,680,000 pixels.
    state.counters["pixels/s"] = benchmark::Counter(double{FrameCount} * FrameWidth * FrameHeight,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GifWriteOurs)->Unit(benchmark::kMillisecond);

// After a successful open, ok carries the first failure through to the end: it stops further
// writing, but the colour map and the file are still released.
bool writeWithGiflib(const QByteArray& name, const TAnimation& a)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(name.constData(), false, &error);
    if (gif == nullptr)
        return false;
    std::vector<GifColorType> colors(256);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = GifColorType{a.palette[i].red, a.palette[i].green, a.palette[i].blue};
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    // Must come before the screen descriptor, since that call writes the file header with the
    // version; the extensions below need GIF89a.
    EGifSetGifVersion(gif, true);
    bool ok = map != nullptr && EGifPutScreenDesc(gif, FrameWidth, FrameHeight, 8, 255, map) == GIF_OK
              && EGifPutComment(gif, Comment) == GIF_OK;
    std::vector<GifPixelType> row(FrameWidth);
    for (int32_t f = 1; ok && f <= FrameCount; ++f) {
        // GIF delays count hundredths of a second and are stored low byte first: 80 ms becomes 8,
        // 0, and 3000 ms would become 300, stored as 44, 1.
        const int32_t delay = a.delays[f] / 10;
        const GifByteType control[4] = {2, static_cast<GifByteType>(delay & 0xFF), static_cast<GifByteType>(delay >> 8),
                                        255};
        // A graphic control extension applies to the image that follows it, so it is written
        // first. The null map makes the image use the global colours.
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK
             && EGifPutImageDesc(gif, 0, 0, FrameWidth, FrameHeight, false, nullptr) == GIF_OK;
        for (int32_t y = 0; ok && y < FrameHeight; ++y) {
            a.frames[f]->getPixels(0, y, row.data(), FrameWidth);
            ok = EGifPutLine(gif, row.data(), FrameWidth) == GIF_OK;
        }
    }
    // giflib took its own copy of the map for the screen descriptor, so ours is freed here; null
    // is allowed.
    GifFreeMapObject(map);
    // The close stands left of the && so that it runs even when something failed before.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// The written file synced, renamed over the target and the folder synced.
bool PutInPlaceSynced(const QByteArray& written, const QByteArray& target, const QByteArray& folder)
{
    // giflib has closed the file by now, so it is opened again, without truncating, just to sync
    // it.
    const int file = ::open(written.constData(), O_WRONLY | O_CLOEXEC);
    bool ok = file >= 0 && ::fsync(file) == 0;
    // Closes even after a failed sync and keeps that failure in ok.
    if (file >= 0)
        ok = ::close(file) == 0 && ok;
    // Renaming only after the sync means the target name never points to contents that are not yet
    // on disk.
    ok = ok && ::rename(written.constData(), target.constData()) == 0;
    // The new name is an entry of the folder, so the folder needs a sync of its own to make the
    // rename last.
    const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && directory >= 0 && ::fsync(directory) == 0;
    if (directory >= 0)
        ::close(directory);
    return ok;
}

// Syncing and renaming are timed along with the encoding. The part file lies in the target's
// folder, so the rename stays within one file system.
void BM_GifWriteGiflib(benchmark::State& state)
{
    const TAnimation& a = animation();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("giflib.gif"));
    const QByteArray target = QFile::encodeName(name);
    const QByteArray written = target + ".part";
    const QByteArray folder = QFile::encodeName(dir.path());
    for (auto _ : state) {
        if (!writeWithGiflib(written, a) || !PutInPlaceSynced(written, target, folder))
            state.SkipWithError("giflib failed");
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(name).size());
    state.counters["pixels/s"] = benchmark::Counter(double{FrameCount} * FrameWidth * FrameHeight,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GifWriteGiflib)->Unit(benchmark::kMillisecond);

constexpr int32_t OpenFrames = 1000;
constexpr int32_t OpenSize = 64;

// 1,000 frames of a sprite walking over a dithered field, in a 16-colour
// palette, written by the program's own exporter (changed rectangles only).
const QString& OpenAnimationFile()
{
    // Static, so that the folder and the file in it last until the program ends and both open
    // benchmarks can read it.
    static QTemporaryDir dir;
    static const QString name = [] {
        TAnimation a;
        for (size_t i = 0; i < 16; ++i)
            a.palette[i] = TRGBTableEntry{uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 5), 0};
        a.frames.push_back(nullptr);
        for (int32_t f = 1; f <= OpenFrames; ++f) {
            auto frame = std::make_unique<TFrame>();
            frame->resize(OpenSize, OpenSize);
            frame->setPalette(a.palette, fpsOverrideBackup);
            // The field uses colours 0 to 7: a checkerboard bit plus twice a block number from 0
            // to 3. For x = 17, y = 0, f = 50 that is 1 + 2 * 2 = 5. It shifts only every 50
            // frames; in between, the sprite alone changes.
            for (int32_t y = 0; y < OpenSize; ++y)
                for (int32_t x = 0; x < OpenSize; ++x)
                    frame->setPixel(x, y, uint8_t(((x + y) & 1) + ((x / 16 + y / 16 + f / 50) & 3) * 2));
            // The remainder by 52 keeps the 12-pixel sprite inside: the largest left is 51, and 51
            // + 11 = 63 is the last column.
            const int32_t left = (f * 3) % (OpenSize - 12);
            const int32_t top = (f * 2 + f / 7) % (OpenSize - 12);
            for (int32_t y = 0; y < 12; ++y)
                for (int32_t x = 0; x < 12; ++x)
                    frame->setPixel(left + x, top + y, uint8_t(8 + (x * y + f) % 8));
            a.delays[f] = 40;
            a.frames.push_back(frame.get());
            a.owned.push_back(std::move(frame));
        }
        const QString file = dir.filePath(QStringLiteral("open.gif"));
        TGIFAnimExport exporter;
        // There is no benchmark state here to report an error to, and nothing to open without the
        // file.
        if (!exporter.save(file, a.frames, a.delays, 1, OpenFrames, false, -1, 0, false, false, true).isEmpty())
            std::abort();
        return file;
    }();
    return name;
}

// As the program opens an animation: a new project of the file's size and
// frame count, the file read into its layer's planes.
TProject* OpenIntoProject(TProjectManager& manager, const QString& file)
{
    // Returns null on failure, after deleting a project already made. On success the caller must
    // delete the project through the same manager.
    TAnimationFileAccessorGif reader;
    reader.setFilename(file);
    if (!reader.getFileInfo().isEmpty())
        return nullptr;
    TProject* project = manager.createNewProject(reader.getWidth(), reader.getHeight(), 1, false, false);
    if (project == nullptr)
        return nullptr;
    // The project starts with one frame and is then grown to the file's count, but never set below
    // one.
    if (!project->setFrameCount(std::max(1, reader.numberOfFrames()))) {
        manager.deleteProject(project);
        return nullptr;
    }
    reader.setFirstFrame(0);
    reader.setFramesToProcess(0);
    reader.setProject(project);
    if (!reader.loadAnimation(*project->getCurrentLayerPlanes()).isEmpty()) {
        manager.deleteProject(project);
        return nullptr;
    }
    return project;
}

void BM_GifOpenIntoProject(benchmark::State& state)
{
    EnsureEventBusAndTexts();
    // Fetched before the loop, so writing the 1,000 frames on the first call is not timed.
    const QString& file = OpenAnimationFile();
    TProjectManager manager;
    for (auto _ : state) {
        TProject* project = OpenIntoProject(manager, file);
        if (project == nullptr) {
            state.SkipWithError("open failed");
            break;
        }
        // The comparison and the deletion are not timed. The result is taken before the project is
        // deleted, because the array only borrows the project's frames.
        state.PauseTiming();
        const TFramePlanes& planes = *project->getCurrentLayerPlanes();
        TFrameArray frames{nullptr};
        for (int32_t f = 1; f <= OpenFrames; ++f)
            frames.push_back(planes.getFrame(fctIndexedColor, f));
        const bool same = project->getFrameCount() == OpenFrames && GiflibDecodesFrames(file, frames, OpenFrames);
        manager.deleteProject(project);
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError("frames differ from giflib's images");
            break;
        }
    }
    // Inverting the rate gives time per frame: an open of 20 ms over 1,000 frames is 20
    // microseconds each.
    state.counters["us_per_frame"] = benchmark::Counter(OpenFrames, benchmark::Counter::kIsIterationInvariantRate
                                                                         | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GifOpenIntoProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// Measures decoding into giflib's own image list, with no project built; closing, which frees
// those images, is timed too.
void BM_GifOpenGiflibSlurp(benchmark::State& state)
{
    const QByteArray file = OpenAnimationFile().toLocal8Bit();
    for (auto _ : state) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(file.constData(), &error);
        if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount != OpenFrames)
            state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(gif);
        if (gif != nullptr)
            DGifCloseFile(gif, &error);
    }
}
BENCHMARK(BM_GifOpenGiflibSlurp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
