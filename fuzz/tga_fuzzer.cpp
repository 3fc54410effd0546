// TGA reader; a picture read whole is written packed and unpacked and must
// read back to the same pixels.

#include <QBuffer>

#include "fileformats/tga_codec.h"
#include "fuzz_support.h"

namespace {

// Keeps each run small: larger pictures are legal but slow to fuzz.
constexpr int64_t MaxPixels = int64_t{1} << 20;

bool Load(TTargaGraphic& graphic, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        graphic.LoadFromStream(buffer);
    } catch (const EGraphicExError&) {
        return false;
    }
    return true;
}

QByteArray Save(TTargaGraphic& graphic, bool compressed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    graphic.SaveToStream(buffer, compressed);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    if (size >= TTargaGraphic::HeaderSize) {
        const int64_t width = data[12] | (data[13] << 8);
        const int64_t height = data[14] | (data[15] << 8);
        if (width * height > MaxPixels)
            return 0;
    }
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TTargaGraphic first;
    if (!Load(first, input) || first.isEmpty())
        return 0;
    for (bool compressed : {true, false}) {
        TTargaGraphic second;
        FUZZ_CHECK(Load(second, Save(first, compressed)));
        FUZZ_CHECK(second.width() == first.width() && second.height() == first.height());
        for (int32_t y = 0; y < first.height(); ++y)
            for (int32_t x = 0; x < first.width(); ++x)
                FUZZ_CHECK(second.getPixel(x, y) == first.getPixel(x, y));
    }
    return 0;
}
