#pragma once

#include <QPoint>

#include <cstdint>

// Colours of the screen and of the system's colour scheme, as colour values
// with red in the low byte. A value from 0xFF000000 up names a colour of the
// scheme by its index in the low byte (15 = button face, 5 = window, ...).

inline constexpr uint32_t SystemColorFlag = 0xFF000000u;

// The colour of the screen pixel at the global point; 0 off every screen.
uint32_t GetScreenPixelColor(const QPoint& point);
// A scheme colour replaced by the application palette's current colour for
// it (0 for an index the scheme does not have); any other value unchanged.
uint32_t ResolveSystemColor(uint32_t color);
