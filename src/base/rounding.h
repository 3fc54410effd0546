#pragma once

#include <cmath>
#include <cstdint>

// The two rounding rules the program uses. Never round by casting.

// Half away from zero: 2.5 -> 3, -2.5 -> -3. No tolerance is applied.
inline int64_t RoundHalfAwayFromZero(double value)
{
    const double whole = std::trunc(value);
    const double fraction = value - whole;
    if (value >= 0)
        return static_cast<int64_t>(fraction >= 0.5 ? whole + 1 : whole);
    return static_cast<int64_t>(fraction <= -0.5 ? whole - 1 : whole);
}

// Half to even (banker's rounding): 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
inline int64_t RoundHalfToEven(double value)
{
    return static_cast<int64_t>(std::nearbyint(value)); // default FE_TONEAREST mode
}
