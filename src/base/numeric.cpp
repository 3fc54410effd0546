/*
 * Stateless helpers for numbers, hex text and growable arrays; a call uses its arguments alone, so
 * no order of calls matters. Integer results that outgrow 32 bits wrap rather than saturate. Both
 * array moves run through one template, which leaves the array untouched when an index is
 * unusable.
 */
#include "base/numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/rounding.h"

// ---------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------

int32_t ClampToByte(int32_t value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

int32_t ByteToPercent(uint8_t value)
{
    // Integer division truncates, so 254 gives 25400 / 255 = 99 and 255 alone reaches 100.
    return value * 100 / 255;
}

uint32_t HexToInt(const QString& text)
{
    uint32_t result = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // A character that is no hex digit keeps digit 0 but still shifts the result: "1x2" gives
        // 0x102. Empty text gives 0.
        uint32_t digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        result = result * 16u + digit; // modulo 2^32
    }
    return result;
}

void SwapIntegers(int32_t& a, int32_t& b, bool onlyIfGreater)
{
    if (onlyIfGreater && !(a > b))
        return;
    std::swap(a, b);
}

void SwapSingles(float& a, float& b)
{
    std::swap(a, b);
}

void SortIntegerPair(int32_t& a, int32_t& b)
{
    if (b < a)
        std::swap(a, b);
}

QString ConcatIfNotEmpty(const QString& text, const QString& suffix)
{
    if (text.isEmpty())
        return QString();
    return text + suffix;
}

// Euclid's algorithm. Signs follow the remainders, so (4, -6) ends at -2; (0, 0) gives 0.
int32_t GreatestCommonDivisor(int32_t a, int32_t b)
{
    while (b != 0) {
        // The remainder takes the sign of the dividend (C++ %). x mod -1 is 0; computing it
        // directly would overflow for x = -2^31.
        const int32_t remainder = (b == -1) ? 0 : a % b;
        a = b;
        b = remainder;
    }
    return a;
}

int32_t GreatestCommonDivisorByTrial(int32_t a, int32_t b)
{
    const int32_t smaller = std::min(a, b);
    // Nothing is tried when the smaller value is below 1, so (0, 5) gives 1, where
    // GreatestCommonDivisor gives 5.
    for (int32_t candidate = smaller; candidate >= 1; --candidate)
        if (a % candidate == 0 && b % candidate == 0)
            return candidate;
    return 1;
}

int32_t LeastCommonMultiple(int32_t a, int32_t b)
{
    if (a == b)
        return a;
    const int64_t larger = std::max(a, b);
    const int64_t smaller = std::min(a, b);
    // Zero cannot be a divisor in the loop below, so (0, 5) gives 5.
    if (smaller == 0)
        return static_cast<int32_t>(larger);
    // Stepping through multiples of the larger value in 64 bits: a multiple divisible by
    // the smaller is reached after at most |smaller| steps; the 32-bit result wraps like the
    // original's would when it does not fit.
    int64_t multiple = larger;
    // For (4, 6): 6 % 4 is 2, then 12 % 4 is 0, giving 12.
    while (multiple % smaller != 0)
        multiple += larger;
    return static_cast<int32_t>(multiple);
}

double RoundToHalf(double value)
{
    const double whole = std::trunc(value);
    const double fraction = value - whole;
    // From zero upwards the lower bounds are inclusive: 2.2 gives 2, 2.25 gives 2.5 and 2.75 gives
    // 3.
    if (fraction >= 0.25 && fraction < 0.75)
        return whole + 0.5;
    if (fraction < 0.25)
        return whole;
    return whole + 1;
}

TIntegerArray CreateIntegerRange(int32_t start, int32_t count)
{
    TIntegerArray result;
    if (count <= 0)
        return result;
    result.reserve(static_cast<size_t>(count));
    // Values wrap past 2^31 - 1 to -2^31 instead of overflowing.
    for (int32_t i = 0; i < count; ++i)
        result.push_back(WrapAdd32(start, i));
    return result;
}

namespace {

template <typename Array>
void MoveArrayItemImpl(Array& array, int32_t fromIndex, int32_t toIndex)
{
    const int64_t length = static_cast<int64_t>(array.size());
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= length || toIndex >= length
        || fromIndex == toIndex)
        return;
    const typename Array::value_type item = array[static_cast<size_t>(fromIndex)]; // a value, not a proxy
    // The walk runs from the vacated slot towards the target, so each neighbour is read before it
    // is overwritten. Moving 0 to 2 in a, b, c, d gives b, c, a, d.
    if (fromIndex < toIndex) {
        for (int32_t i = fromIndex; i < toIndex; ++i)
            array[static_cast<size_t>(i)] = array[static_cast<size_t>(i) + 1];
    } else {
        for (int32_t i = fromIndex; i > toIndex; --i)
            array[static_cast<size_t>(i)] = array[static_cast<size_t>(i) - 1];
    }
    array[static_cast<size_t>(toIndex)] = item;
}

} // namespace

void MoveArrayItem(TWordArray& array, int32_t fromIndex, int32_t toIndex)
{
    MoveArrayItemImpl(array, fromIndex, toIndex);
}

void MoveArrayItem(TBoolArray& array, int32_t fromIndex, int32_t toIndex)
{
    MoveArrayItemImpl(array, fromIndex, toIndex);
}

