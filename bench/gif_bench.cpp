// Writing an animated GIF with our own LZW encoder, beside giflib writing the
// same frames (giflib serves only as the yardstick here). Both write the same
// file layout: a global colour table, a comment and per frame a graphic
// control extension and a whole 8-bit image, so the sizes compare directly.

#include "fileformats/gif_writer.h"
#include "model/image/frame.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gif_lib.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t FrameCount = 100;
constexpr int32_t FrameWidth = 320;
constexpr int32_t FrameHeight = 240;
constexpr int32_t DelayMs = 80;
const char* const Comment = "Created with Tessary";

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
    static const TAnimation made = [] {
        TAnimation a;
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
                    auto c = static_cast<uint8_t>(((x + 3 * f) / 6 + (y / 5) * 9) & 127);
                    for (int32_t d = 0; d < 4; ++d) {
                        const int32_t cx = (40 + 70 * d + 4 * f) % FrameWidth;
                        const int32_t cy = (30 + 50 * d + 2 * f * (d + 1)) % FrameHeight;
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < 24 * 24)
                            c = static_cast<uint8_t>(128 + 32 * d + ((x - cx + y - cy) & 15));
                    }
                    if (random() % 10 == 0)
                        c = static_cast<uint8_t>(random());
                    row[x] = c;
                }
                frame->setPixels(0, y, row.data(), FrameWidth);
            }
            a.delays[f + 1] = DelayMs;
            a.frames.push_back(frame.get());
            a.owned.push_back(std::move(frame));
        }
        return a;
    }();
    return made;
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
    state.counters["bytes"] = static_cast<double>(QFileInfo(name).size());
    state.counters["pixels/s"] = benchmark::Counter(double{FrameCount} * FrameWidth * FrameHeight,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GifWriteOurs)->Unit(benchmark::kMillisecond);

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
    EGifSetGifVersion(gif, true);
    bool ok = map != nullptr && EGifPutScreenDesc(gif, FrameWidth, FrameHeight, 8, 255, map) == GIF_OK
              && EGifPutComment(gif, Comment) == GIF_OK;
    std::vector<GifPixelType> row(FrameWidth);
    for (int32_t f = 1; ok && f <= FrameCount; ++f) {
        const int32_t delay = a.delays[f] / 10;
        const GifByteType control[4] = {2, static_cast<GifByteType>(delay & 0xFF), static_cast<GifByteType>(delay >> 8),
                                        255};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK
             && EGifPutImageDesc(gif, 0, 0, FrameWidth, FrameHeight, false, nullptr) == GIF_OK;
        for (int32_t y = 0; ok && y < FrameHeight; ++y) {
            a.frames[f]->getPixels(0, y, row.data(), FrameWidth);
            ok = EGifPutLine(gif, row.data(), FrameWidth) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

void BM_GifWriteGiflib(benchmark::State& state)
{
    const TAnimation& a = animation();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("giflib.gif"));
    for (auto _ : state) {
        if (!writeWithGiflib(name.toLocal8Bit(), a))
            state.SkipWithError("giflib failed");
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(name).size());
    state.counters["pixels/s"] = benchmark::Counter(double{FrameCount} * FrameWidth * FrameHeight,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_GifWriteGiflib)->Unit(benchmark::kMillisecond);

} // namespace
