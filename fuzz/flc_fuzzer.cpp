// FLI/FLC reader; an animation read whole is written as FLC and must read
// back to the same pixels, colours and delays.

#include "fileformats/flc_codec.h"
#include "fileformats/flc_reader.h"
#include "fuzz_support.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"

#include <memory>

namespace {

// Keeps each run small: at most this many frame pixels in all.
constexpr int64_t MaxPixels = int64_t{1} << 20;

// An empty error means the frames were loaded. After a failed header or size test frames is still
// null, so error has to be tested before frames is used.
struct TDecoded
{
    QString error;
    std::unique_ptr<TFrameContainer> frames;
    TDelays delays{};
};

// Opens the file twice: the header read gives the size and frame count, and readFlcFrames then
// takes the path again once the container fits them.
TDecoded Decode(const QString& path)
{
    TDecoded d;
    TFlcReader reader;
    d.error = reader.readFlcHeader(path);
    reader.close();
    if (!d.error.isEmpty())
        return d;
    const int32_t count = reader.frameCount();
    // The product is taken in 64 bits so that large header values cannot wrap past the limit. At
    // 320x200 a frame has 64000 pixels, so 16 frames (1024000) pass and 17 (1088000) are refused.
    if (count < 1 || reader.width() < 1 || reader.height() < 1 || reader.width() > TFrame::MaxRunLength
        || int64_t{reader.width()} * reader.height() * count > MaxPixels) {
        d.error = QStringLiteral("not for a fuzz run");
        return d;
    }
    d.frames = std::make_unique<TFrameContainer>(false);
    if (!d.frames->setDimensions(reader.width(), reader.height(), count)) {
        d.error = QStringLiteral("no memory");
        return d;
    }
    d.error = reader.readFlcFrames(path, 1, count, *d.frames, d.delays, 0, 0);
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    const TDecoded first = Decode(FuzzFile(QStringLiteral("in.flc"), data, size));
    if (!first.error.isEmpty())
        return 0;
    const TFrameContainer& frames = *first.frames;
    const QString written = FuzzFolder() + QStringLiteral("/out.flc");
    TFLIC writer;
    // Frames run from 1 to the count and the rectangle's last column and row are inclusive, hence
    // the - 1. A refused input ends the run quietly, but a failed write of accepted frames is a
    // failure.
    FUZZ_CHECK(writer.SaveFrames(written, frames, first.delays, 1, frames.frameCount(), 0, 0, frames.width() - 1,
                                 frames.height() - 1)
                   .isEmpty());
    const TDecoded second = Decode(written);
    FUZZ_CHECK(second.error.isEmpty());
    FUZZ_CHECK(second.frames->frameCount() == frames.frameCount());
    for (int32_t f = 1; f <= frames.frameCount(); ++f) {
        const TFrame& a = *frames.getFrame(f);
        const TFrame& b = *second.frames->getFrame(f);
        FUZZ_CHECK(first.delays[size_t(f)] == second.delays[size_t(f)]);
        // The whole palette is compared, including entries that no pixel uses.
        for (int32_t i = 0; i < 256; ++i)
            FUZZ_CHECK(ColorsEqualRgb(a.getRgbTableEntry(uint8_t(i)), b.getRgbTableEntry(uint8_t(i))));
        for (int32_t y = 0; y < a.height(); ++y)
            for (int32_t x = 0; x < a.width(); ++x)
                FUZZ_CHECK(a.getPixel(x, y) == b.getPixel(x, y));
    }
    return 0;
}
