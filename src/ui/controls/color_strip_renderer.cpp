/*
 * Both painters first bring the strip to one opaque black row, then write it pixel by pixel,
 * passing each colour through the channel bit depths on the way. The collector goes the other way:
 * it reads a row back and lists its colours run by run, with the alpha byte masked off.
 */
#include "ui/controls/color_strip_renderer.h"

#include "model/color/color_processing.h"

#include <algorithm>
#include <cmath>

namespace {

QRgb ReducedPixel(uint32_t color, const TChannelBitDepthSettings& channelBits)
{
    int32_t r, g, b;
    TColorProcessing::colorRGBToRGB(color, r, g, b);
    TColorProcessing::rebit(channelBits, r, g, b);
    return 0xFF000000u | TColorProcessing::RGBToColorRGB(r, g, b);
}

void PrepareStrip(QImage& strip, int32_t width)
{
    // At least one pixel, so that scanLine(0) has a row to return even for a control of width 0.
    const QSize wanted(std::max(width, 1), 1);
    if (strip.size() != wanted || strip.format() != QImage::Format_RGB32)
        strip = QImage(wanted, QImage::Format_RGB32);
    strip.fill(0xFF000000u);
}

} // namespace

void TColorStripRenderer::renderColorList(QImage& strip, int32_t width, const std::vector<uint32_t>& colors,
                                          const TChannelBitDepthSettings& channelBits)
{
    PrepareStrip(strip, width);
    if (colors.empty())
        return;
    const auto count = static_cast<int64_t>(colors.size());
    auto* row = reinterpret_cast<QRgb*>(strip.scanLine(0));
    for (int32_t x = 0; x < strip.width(); ++x) {
        // With 4 colours on 10 pixels, x = 2 gives 0.8 and so colour 0, x = 3 gives 1.2 and so
        // colour 1. The min below keeps the index inside the list should the product round up to
        // the count.
        const auto number = static_cast<int64_t>(std::trunc(static_cast<double>(x) / strip.width() * count));
        row[x] = ReducedPixel(colors[static_cast<size_t>(std::min(number, count - 1))], channelBits);
    }
}

void TColorStripRenderer::renderColorFunction(QImage& strip, int32_t width,
                                              const std::function<uint32_t(int32_t)>& colorAt,
                                              const TChannelBitDepthSettings& channelBits)
{
    PrepareStrip(strip, width);
    auto* row = reinterpret_cast<QRgb*>(strip.scanLine(0));
    for (int32_t x = 0; x < strip.width(); ++x)
        row[x] = ReducedPixel(colorAt(x), channelBits);
}

std::vector<uint32_t> TColorStripRenderer::collectColorRuns(const QImage& strip, int32_t maxColors)
{
    std::vector<uint32_t> colors;
    if (strip.isNull() || maxColors <= 0)
        return colors;
    const QImage row = strip.format() == QImage::Format_RGB32 ? strip : strip.convertToFormat(QImage::Format_RGB32);
    const auto* pixels = reinterpret_cast<const QRgb*>(row.constScanLine(0));
    for (int32_t x = 0; x < row.width(); ++x) {
        const uint32_t color = pixels[x] & 0xFFFFFFu;
        if (!colors.empty() && colors.back() == color)
            continue;
        // Tested after the run check, so the limit counts runs and not pixels.
        if (static_cast<int32_t>(colors.size()) == maxColors)
            break;
        colors.push_back(color);
    }
    return colors;
}
