#pragma once

// The geometry of the time-line strip: a row of numbered frame boxes that
// share their borders, sized from the strip's height (28 pixels is the base
// size; taller strips scale every size up, truncating).

#include <QRect>

#include <cstdint>

class TTimeLineLayout
{
public:
    static constexpr int32_t BaseHeight = 28;
    static constexpr int32_t BorderThickness = 2;
    static constexpr int32_t PersistentSelectionHeight = 5;
    static constexpr int32_t ActiveFrameBorderThickness = 6;
    static constexpr int32_t LeftPadding = 4;

    // The strip's image size, the project's frame count and the first frame shown.
    void calculate(int32_t imageWidth, int32_t imageHeight, int32_t frameCount, int32_t firstShownFrame);

    int32_t overallHeight = BaseHeight;
    int32_t topPadding = 3;
    int32_t frameBoxHeight = 22;
    int32_t frameBoxWidth = 32;
    // Boxes that fit, and boxes drawn (no more than the frames from the first shown).
    int32_t maxFrameCount = 0;
    int32_t numFrameBoxes = 0;
    int32_t frameCount = 0;
    int32_t firstShownFrame = 1;

    // The distance from one box to the next.
    int32_t boxAdvance() const { return frameBoxWidth - BorderThickness; }
    QRect frameBoxRect(int32_t frame) const;
    // The frame under x: at least 1, at most the frame count, or one past it
    // when a position after the last frame is allowed.
    int32_t frameAtPosition(int32_t x, bool afterLastAllowed) const;
    int32_t lastShownFrame() const;
    bool isShown(int32_t frame) const { return frame >= firstShownFrame && frame < firstShownFrame + maxFrameCount; }
};
