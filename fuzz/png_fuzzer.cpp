// PNG library through its load entry; a picture read whole is written again
// (indexed or true colour) and must read back to the same pixels.

#include <QString>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "libs/pngio/pngio.h"

namespace {

// Keeps each run small: larger pictures are legal but slow to fuzz.
constexpr int64_t MaxPixels = int64_t{1} << 20;

const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

struct TPicture
{
    std::string error;
    int32_t width = 0, height = 0, bitDepth = 0, colorCount = 0, transparent = -1;
    uint8_t alphaFlag = 0;
    uint8_t palette[768] = {};
    uint8_t alphaTable[256] = {};
    std::vector<uint8_t> pixels;
    int32_t bytesPerPixel() const { return bitDepth <= 8 ? 1 : bitDepth / 8; }
};

TPicture Load(const QString& path)
{
    TPicture p;
    p.error = PNGGetInfo(Utf16(path), &p.width, &p.height, &p.bitDepth, &p.colorCount, p.palette, &p.alphaFlag,
                         &p.transparent);
    if (!p.error.empty())
        return p;
    if (p.width < 1 || p.height < 1 || int64_t{p.width} * p.height > MaxPixels) {
        p.error = "not for a fuzz run";
        return p;
    }
    p.pixels.assign(size_t(p.width) * size_t(p.height) * size_t(p.bytesPerPixel()), 0);
    p.error = PNGLoadImage(Utf16(path), p.palette, p.alphaTable, p.pixels.data(), nullptr,
                           p.width * p.bytesPerPixel(), p.height, nullptr);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    const TPicture first = Load(FuzzFile(QStringLiteral("in.png"), data, size));
    if (!first.error.empty())
        return 0;
    const QString written = FuzzFolder() + QStringLiteral("/out.png");
    if (first.bitDepth <= 8) {
        // Indexes beyond the palette are stored as they are: the 8-bit file has room.
        FUZZ_CHECK(std::string(PNGWriteImage(Utf16(written), first.palette, first.pixels.data(), first.width,
                                             first.width, first.height, 8, first.transparent, nullptr))
                       .empty());
    } else {
        // The library reads red, green, blue and writes blue, green, red.
        std::vector<uint8_t> bgr = first.pixels;
        const size_t step = size_t(first.bytesPerPixel());
        for (size_t i = 0; i + 2 < bgr.size(); i += step)
            std::swap(bgr[i], bgr[i + 2]);
        FUZZ_CHECK(std::string(PNGWriteImageTrueColor(Utf16(written), bgr.data(), first.bitDepth,
                                                      first.width * first.bytesPerPixel(), first.width,
                                                      first.height, -1, nullptr))
                       .empty());
    }
    const TPicture second = Load(written);
    FUZZ_CHECK(second.error.empty());
    FUZZ_CHECK(second.width == first.width && second.height == first.height);
    FUZZ_CHECK(second.pixels == first.pixels);
    if (first.bitDepth <= 8) {
        FUZZ_CHECK(std::memcmp(second.palette, first.palette, size_t(first.colorCount) * 3) == 0);
        FUZZ_CHECK(second.transparent == first.transparent);
    }
    return 0;
}
