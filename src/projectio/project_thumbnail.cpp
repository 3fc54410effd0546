/*
 * Renders a project at full size into a work bitmap, scales the result down or up, and serialises
 * it as BMP bytes in memory. The size calculation comes first, because a side that truncates to
 * zero ends the job before any bitmap is allocated. The encoder knows nothing of projects and
 * works on whatever bitmap it is given.
 */
#include "projectio/project_thumbnail.h"

#include <cstring>

#include "model/image/base_bitmap.h"
#include "model/image/bitmap_scaling.h"
#include "model/project/project.h"
#include "model/render/layer_renderer.h"

namespace {

constexpr double ThumbnailSide = 256.0;

void PutLE(QByteArray& bytes, qsizetype offset, uint32_t value, int32_t size)
{
    for (int32_t i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

TPoint CalculateThumbnailSize(int32_t width, int32_t height)
{
    // A 512 x 256 project gets scale 0.5 and becomes 256 x 128. A very flat one, such as 1000 x 2,
    // gives 0.256 and a height of 0, which CreateThumbnailBmp answers with an empty array.
    const double scale = height < width ? ThumbnailSide / width : ThumbnailSide / height;
    return TPoint{static_cast<int32_t>(width * scale), static_cast<int32_t>(height * scale)};
}

QByteArray EncodeBmp32(const TBaseBitmap& bitmap)
{
    constexpr int32_t FileHeaderSize = 14;
    constexpr int32_t InfoHeaderSize = 40;
    const int32_t width = bitmap.getWidth();
    const int32_t height = bitmap.getHeight();
    // Four bytes per pixel already meet the format's four-byte row alignment, so no padding is
    // added.
    const int64_t rowSize = int64_t{width} * 4;
    const int64_t dataOffset = FileHeaderSize + InfoHeaderSize;
    const int64_t fileSize = dataOffset + rowSize * height;
    QByteArray bytes(fileSize, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLE(bytes, 2, static_cast<uint32_t>(fileSize), 4);
    PutLE(bytes, 10, static_cast<uint32_t>(dataOffset), 4);
    PutLE(bytes, 14, InfoHeaderSize, 4);
    PutLE(bytes, 18, static_cast<uint32_t>(width), 4);
    // A positive height declares the rows bottom-up, which the loop below must match.
    PutLE(bytes, 22, static_cast<uint32_t>(height), 4);
    PutLE(bytes, 26, 1, 2);
    PutLE(bytes, 28, 32, 2);
    PutLE(bytes, 34, static_cast<uint32_t>(rowSize * height), 4);
    // 72 dpi in pixels per metre.
    PutLE(bytes, 38, 2835, 4);
    PutLE(bytes, 42, 2835, 4);
    for (int32_t y = 0; y < height; ++y) {
        // With height 3, row y = 0 goes to slot 2, the last in the file. The pixels are written
        // straight into the array, so TPixel's memory layout is the file's layout.
        auto* row = reinterpret_cast<TPixel*>(bytes.data() + dataOffset + rowSize * (height - 1 - y));
        bitmap.getPixels(0, y, width, row);
    }
    return bytes;
}

QByteArray CreateThumbnailBmp(TProject& project)
{
    const int32_t width = project.getWidth();
    const int32_t height = project.getHeight();
    const TPoint size = CalculateThumbnailSize(width, height);
    TBaseBitmap work;
    TBaseBitmap thumbnail;
    if (size.x < 1 || size.y < 1 || !work.resize(width, height, false) || !thumbnail.resize(size.x, size.y, true))
        return {};
    work.fill(TPixel::fromDword(0xFFFFFFFF));
    TLayerRenderer renderer(&project);
    renderer.renderElements = TLayerRenderElements{lrePixels, lreEffects};
    renderer.layerSelection = flsVisible;
    renderer.frameIndex = project.getActiveFrameIndex();
    renderer.additive = true;
    renderer.render(work, project.getSizeAsRectangle(), 0, 0);
    const TRectangle target = TRectangle::fromValues(0, 0, size.x, size.y);
    const TRectangle source = TRectangle::fromValues(0, 0, width, height);
    // Enlarging repeats pixels and keeps their edges hard; shrinking blends them.
    if (size.x >= width)
        StretchNearest(thumbnail, target, work, source);
    else
        StretchWithKernel(thumbnail, target, work, source, rkLinear);
    return EncodeBmp32(thumbnail);
}
