#pragma once

#include "base/pixel_types.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

// The colour strips of the colour editor (range bars, harmonies, scales,
// shade ramps): Format_RGB32 images one pixel high and as wide as their
// control, which stretches them to its height.
class TColorStripRenderer
{
public:
    TColorStripRenderer() = delete;

    // Pixel x of a strip `width` wide shows colour number trunc(x / width x K)
    // of the K colours (0x00RRGGBB), reduced to the bit depths. No colours
    // leave a black strip.
    static void renderColorList(QImage& strip, int32_t width, const std::vector<uint32_t>& colors,
                                const TChannelBitDepthSettings& channelBits);
    // Pixel x shows colorAt(x) (0x00RRGGBB), reduced to the bit depths.
    static void renderColorFunction(QImage& strip, int32_t width, const std::function<uint32_t(int32_t)>& colorAt,
                                    const TChannelBitDepthSettings& channelBits);

    // The colours of a strip's row from left to right, one per run of equal
    // neighbouring pixels (a colour that comes back after another is listed
    // again), at most `maxColors` of them.
    static std::vector<uint32_t> collectColorRuns(const QImage& strip, int32_t maxColors = 255);
};
