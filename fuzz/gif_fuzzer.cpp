// GIF reader; a file read whole is written by the GIF writer and must read
// back to the same colours.

#include <memory>
#include <vector>

#include "fileformats/gif_reader.h"
#include "fileformats/gif_writer.h"
#include "fuzz_support.h"
#include "model/image/frame.h"

namespace {

// Frames of the screen size, element 0 empty as the accessors pass them.
struct TFrames
{
    // Frame n sits at array[n], from 1 to count. The array holds plain pointers into owned, which
    // stay good while owned grows because each frame has its own allocation, but not after this
    // object is gone.
    TFrames(int32_t count, int32_t width, int32_t height)
    {
        array.push_back(nullptr);
        for (int32_t i = 0; i < count; ++i) {
            owned.push_back(std::make_unique<TFrame>());
            owned.back()->resize(width, height);
            array.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<TFrame>> owned;
    TFrameArray array;
};

// When error is set, frames may be null. A transparent index below 0 means the file has none.
struct TDecoded
{
    QString error;
    uint16_t count = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int32_t transparent = -1;
    std::unique_ptr<TFrames> frames;
    TDelays delays{};
};

// Keeps each run small: at most this many frame pixels in all.
constexpr int64_t MaxPixels = int64_t{1} << 20;

TDecoded Decode(const QString& path)
{
    TDecoded d;
    TGIF gif;
    d.error = gif.getInfo(path, d.count, d.width, d.height, d.transparent);
    if (!d.error.isEmpty())
        return d;
    // A file that reports no images is still decoded into one frame. Its count stays 0, which
    // makes the caller skip the round trip.
    const int32_t images = std::max<int32_t>(d.count, 1);
    // Frames are at most MaxRunLength wide and high; the accessors refuse larger screens.
    if (int64_t{d.width} * d.height * images > MaxPixels || d.width == 0 || d.height == 0
        || d.width > TFrame::MaxRunLength || d.height > TFrame::MaxRunLength) {
        d.error = QStringLiteral("too large for a fuzz run");
        return d;
    }
    d.frames = std::make_unique<TFrames>(images, d.width, d.height);
    d.error = gif.processFrames(path, 1, images, d.frames->array, d.delays);
    return d;
}

uint32_t Rgb(const TFrame& frame, int32_t x, int32_t y)
{
    const TRGBTableEntry e = frame.getRgbTableEntry(frame.getPixel(x, y));
    return (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    const TDecoded first = Decode(FuzzFile(QStringLiteral("in.gif"), data, size));
    // A refused input is no failure. From here on, every error is one, because the frames come
    // from a successful read.
    if (!first.error.isEmpty() || first.count == 0)
        return 0;

    const QString written = FuzzFolder() + QStringLiteral("/out.gif");
    TGIFAnimExport writer;
    const bool transparent = first.transparent >= 0;
    const QString error = writer.save(written, first.frames->array, first.delays, 1, first.count, transparent,
                                      first.transparent, 0, false, false, false);
    FUZZ_CHECK(error.isEmpty());
    const TDecoded second = Decode(written);
    FUZZ_CHECK(second.error.isEmpty());
    // The equal counts and sizes let the loops below use the first file's limits for both.
    FUZZ_CHECK(second.count == first.count && second.width == first.width && second.height == first.height);
    for (int32_t f = 1; f <= first.count; ++f) {
        const TFrame& a = *first.frames->array[size_t(f)];
        const TFrame& b = *second.frames->array[size_t(f)];
        for (int32_t y = 0; y < first.height; ++y)
            for (int32_t x = 0; x < first.width; ++x) {
                // Each pixel is tested against its own file's transparent index, as the two may
                // differ: index 5 in one and 0 in the other still match. If the copy has lost
                // transparency its index is -1, no pixel equals it, and the next check fails at
                // the first clear pixel.
                const bool clearA = transparent && a.getPixel(x, y) == first.transparent;
                const bool clearB = transparent && b.getPixel(x, y) == second.transparent;
                FUZZ_CHECK(clearA == clearB);
                // Where both are clear the colour under the pixel does not matter. Elsewhere
                // colours are compared, not indexes, so the palette may be reordered.
                FUZZ_CHECK(clearA || Rgb(a, x, y) == Rgb(b, x, y));
            }
    }
    return 0;
}
