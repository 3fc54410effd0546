/*
 * Builds an oval from one quarter of its outline. calculateQuarter traces that quarter once into
 * FFourthQuadrant, calculateDots mirrors it into the four quarters of FDots, and
 * calculateScanlines takes the leftmost and rightmost dot of each row from there as the filled
 * span. The quarter doubles as a cache: it is rebuilt only while empty, so a new size has to come
 * in through setSize, which drops it first. OvalScanlines runs the whole sequence for callers that
 * need just the rows.
 */
#include "model/image/oval_calculator.h"

#include <algorithm>
#include <limits>
#include <vector>

void TOvalCalculator::setSize(int32_t width, int32_t height)
{
    reset();
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
}

void TOvalCalculator::reset()
{
    TPrimitiveShapeCalculator::reset();
    FFourthQuadrant.clear();
}

void TOvalCalculator::calculateQuarter()
{
    FFourthQuadrant.clear();
    const int32_t w = FWidth;
    const int32_t h = FHeight;
    if (w == 0 || h == 0)
        return;
    if (w == 1 && h == 1) {
        FFourthQuadrant.push_back({0, 0});
        return;
    }
    if (w < 3) {
        for (int32_t y = 0; y < (h + 1) / 2; ++y)
            FFourthQuadrant.push_back({0, y});
        return;
    }
    if (h < 3) {
        // Runs from the right end towards the middle, because calculateDots relies on the quarter
        // being ordered from the right end of the middle row to the top.
        for (int32_t x = (w + 1) / 2 - 1; x >= 0; --x)
            FFourthQuadrant.push_back({x, 0});
        return;
    }
    // Integer midpoint rasterisation of the ellipse inscribed in the box.
    const int64_t a = w - 1;
    const int64_t b = h - 1;
    const int64_t b1 = b % 2;
    // These terms grow with the cube of the size, hence 64 bits: a 1001 x 1001 box already starts
    // with dx = -3,996,000,000.
    int64_t dx = 4 * (1 - a) * b * b;
    int64_t dy = 4 * (b1 + 1) * a * a;
    int64_t err = dx + dy + b1 * a * a;
    int64_t x0 = 0;
    int64_t x1 = a;
    int64_t y = (b + 1) / 2;
    do {
        FFourthQuadrant.push_back({static_cast<int32_t>(x1 - w / 2), static_cast<int32_t>(y - h / 2)});
        // The row test uses the error from before this step, while the second half of the column
        // test sees err and dy as the row step left them; swapping the two blocks changes the
        // outline.
        const int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y;
            dy += 8 * a * a;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += 8 * b * b;
            err += dx;
        }
    } while (x0 <= x1);
    // Very flat ovals: complete the tips.
    while (FFourthQuadrant.back().y < (h + 1) / 2 - 1)
        FFourthQuadrant.push_back({0, FFourthQuadrant.back().y + 1});
}

void TOvalCalculator::calculateDots()
{
    if (FFourthQuadrant.empty())
        calculateQuarter();
    const auto n = static_cast<int32_t>(FFourthQuadrant.size());
    if (n == 0) {
        FDots.clear();
        FDotCount = 0;
        updateAreas();
        return;
    }
    const int32_t wo = FWidth % 2;
    const int32_t ho = FHeight % 2;
    // An odd width shares the top and bottom dots between two quarters, an odd height the left and
    // right ones. For 5 x 5 the quarter has 4 dots, giving 16 - 2 - 2 = 12. A 1 x 1 oval would
    // give 0, so the minimum of 1 also protects the modulo below.
    const int32_t count = std::max(4 * n - 2 * wo - 2 * ho, 1);
    FDots.assign(static_cast<size_t>(count), TPoint{});
    FDotCount = count;
    // With an odd height the last quarter's bottom-right dot is the first dot again.
    auto place = [&](int32_t index, int32_t x, int32_t y) {
        FDots[static_cast<size_t>(((index % count) + count) % count)] = TPoint{x, y};
    };
    for (int32_t i = 0; i < n; ++i) {
        const TPoint q = FFourthQuadrant[static_cast<size_t>(i)];
        const int32_t right = FWidth / 2 + q.x;
        const int32_t left = FWidth / 2 - q.x - (1 - wo);
        const int32_t upper = FHeight / 2 - q.y - (1 - ho);
        const int32_t lower = FHeight / 2 + q.y;
        place(i, right, upper);
        place(2 * n - wo - i - 1, left, upper);
        place(2 * n + i - wo - ho, left, lower);
        place(4 * n - 2 * wo - ho - i - 1, right, lower);
    }
    updateAreas();
}

void TOvalCalculator::calculateScanlines()
{
    calculateDots();
    // A row without dots keeps these start values, so its span width comes out negative and the
    // row is left unset below.
    std::vector<int64_t> minimum(static_cast<size_t>(FHeight), std::numeric_limits<int32_t>::max());
    std::vector<int64_t> maximum(static_cast<size_t>(FHeight), 0);
    for (int32_t i = 0; i < FDotCount; ++i) {
        const TPoint dot = FDots[static_cast<size_t>(i)];
        if (dot.y < 0 || dot.y >= FHeight)
            continue;
        const auto row = static_cast<size_t>(dot.y);
        minimum[row] = std::min<int64_t>(minimum[row], dot.x);
        maximum[row] = std::max<int64_t>(maximum[row], dot.x);
    }
    initScanlineAreas(FHeight);
    for (size_t row = 0; row < FScanlineAreas.size(); ++row) {
        const int64_t spanWidth = maximum[row] - minimum[row] + 1;
        if (spanWidth > 0)
            FScanlineAreas[row] = TScanlineArea{static_cast<int32_t>(minimum[row]), static_cast<int32_t>(spanWidth)};
    }
    removeEmptyScanlines();
    updateAreas();
}

TScanlineAreaArray OvalScanlines(int32_t width, int32_t height)
{
    TOvalCalculator oval;
    oval.setSize(width, height);
    oval.calculateScanlines();
    return oval.scanlineAreas();
}
