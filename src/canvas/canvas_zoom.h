#pragma once

// The zoom bar of a canvas view: positions 0 .. 127, the middle (63) is 1:1.
// Above the middle position p gives the factor p - 62 (64 is 2x); at or
// below it 1 / (64 - p) (62 is 1/2, 0 is 1/64).

#include <QString>

#include <cstdint>

inline constexpr int32_t ZoomPositionMaximum = 127;
inline constexpr int32_t ZoomPositionMiddle = ZoomPositionMaximum / 2;
// Factors above this are shown and applied as this.
inline constexpr double MaximumZoomFactor = 64;

double ZoomFactorOfPosition(int32_t position);
// 0 counts as 1; truncated.
int32_t ZoomPositionOfFactor(double factor);
// Single steps up to 6x, then the stops 8x, 12x, 16x, 24x, 32x, 48x and the bar's end.
int32_t NextZoomInPosition(int32_t position, int32_t delta);
// The same stops downwards; single steps from 6x down.
int32_t PreviousZoomOutPosition(int32_t position, int32_t delta);
// "3x" from 1 up, the percentage below: whole from 10 % ("50%"), else two
// significant digits ("1.6%").
QString ZoomFactorText(double factor);
