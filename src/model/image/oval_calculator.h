#pragma once

#include <cstdint>

#include "model/image/primitive_shape_calculator.h"

// The oval inscribed in a width x height box: its outline starts at the right
// end of the middle row, runs over the top to the left and back along the
// bottom; with odd sizes the dots on the axes appear once. Even sizes have
// their centre between pixels.
class TOvalCalculator : public TPrimitiveShapeCalculator
{
public:
    TOvalCalculator() = default;

    // Resets and stores the size; negative sizes count as 0 (no shape).
    void setSize(int32_t width, int32_t height);

    void calculateDots() override;
    // One span per row 0 .. height - 1 of the filled oval.
    void calculateScanlines() override;
    void reset() override;

    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }

private:
    // The upper-right quarter outline as offsets from the centre.
    void calculateQuarter();

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TPointArray FFourthQuadrant;
};

// The rows of a filled oval of width x height: offset = leftmost pixel.
TScanlineAreaArray OvalScanlines(int32_t width, int32_t height);
