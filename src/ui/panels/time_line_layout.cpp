/*
 * Computes the box sizes and counts of the strip once in calculate(); the other methods convert
 * between frames and positions from those stored values, so it must run again after a resize or
 * scroll.
 */
#include "ui/panels/time_line_layout.h"

#include <algorithm>

void TTimeLineLayout::calculate(int32_t imageWidth, int32_t imageHeight, int32_t count, int32_t firstShown)
{
    const double scale = imageHeight <= BaseHeight ? 1.0 : static_cast<double>(imageHeight) / BaseHeight;
    const auto scaled = [scale](int32_t size) { return static_cast<int32_t>(size * scale); };
    overallHeight = scaled(BaseHeight);
    topPadding = scaled(3);
    frameBoxHeight = scaled(22);
    frameBoxWidth = scaled(32);
    frameCount = count;
    firstShownFrame = firstShown;
    // Needs frameBoxWidth set first, as boxAdvance() reads it. At base size a width of 308 gives
    // (308 - 8) / 30 = 10 boxes.
    maxFrameCount = std::max(0, (imageWidth - 2 * LeftPadding) / boxAdvance());
    // With 12 frames and frame 5 shown first, only 8 boxes are left to draw.
    numFrameBoxes = std::max(0, std::min(maxFrameCount, frameCount - firstShownFrame + 1));
}

QRect TTimeLineLayout::frameBoxRect(int32_t frame) const
{
    return {(frame - firstShownFrame) * boxAdvance() + LeftPadding, topPadding, frameBoxWidth, frameBoxHeight};
}

int32_t TTimeLineLayout::frameAtPosition(int32_t x, bool afterLastAllowed) const
{
    // C++ division truncates toward zero, also for positions left of the padding.
    const int32_t frame = std::max(1, (x - LeftPadding) / boxAdvance() + firstShownFrame);
    return std::min(frame, afterLastAllowed ? frameCount + 1 : frameCount);
}

int32_t TTimeLineLayout::lastShownFrame() const
{
    return std::min(frameCount, firstShownFrame + maxFrameCount - 1);
}
