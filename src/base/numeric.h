#pragma once

// Numeric helpers and the fixed and growable arrays shared by every layer:
// clamping, swapping, divisors, 32-bit wrap-around arithmetic and array moves.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <QString>

// ---------------------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------------------

// Fixed.
using TBoolArray8 = std::array<bool, 256>;
using TIntArray8 = std::array<int32_t, 256>;
using TByteArray8 = std::array<uint8_t, 256>;
using PByteArray8 = TByteArray8*;
using TByteArray16 = std::array<uint8_t, 65536>;
using PByteArray16 = TByteArray16*;
using TConvolutionMatrix = std::array<double, 11>;
using TDelays = std::array<uint16_t, 10000>; // 20000 bytes of frame delays

// Growable.
using TFloatArray = std::vector<double>;
using TWordArray = std::vector<uint16_t>;
using TBoolArray = std::vector<bool>;
using TIntegerArray = std::vector<int32_t>; // growable array of signed 32-bit values
// Unbounded views of raw memory owned elsewhere (typed pointers into buffers).
using TCardinals = uint32_t[];
using TDwords = uint32_t[];
using TBytes = uint8_t[];
using PCardinals = uint32_t*;
using PDWords = uint32_t*;
using PDWord = uint32_t*;
using PBytes = uint8_t*;

// ---------------------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------------------

// Numbers.
int32_t ClampToByte(int32_t value);
int32_t ByteToPercent(uint8_t value);
uint32_t HexToInt(const QString& text);
void SwapIntegers(int32_t& a, int32_t& b, bool onlyIfGreater = false);
void SwapSingles(float& a, float& b);
void SortIntegerPair(int32_t& a, int32_t& b);
QString ConcatIfNotEmpty(const QString& text, const QString& suffix);
int32_t GreatestCommonDivisor(int32_t a, int32_t b);
int32_t GreatestCommonDivisorByTrial(int32_t a, int32_t b);
int32_t LeastCommonMultiple(int32_t a, int32_t b);
double RoundToHalf(double value);
TIntegerArray CreateIntegerRange(int32_t start, int32_t count);

// Truncation toward zero of value + 1e-13 for non-negative values (a value a
// rounding error below a whole number gives that number); NaN gives 0 and
// values beyond the 64-bit range saturate. Inline: geometry calls it per pixel.
inline int64_t TruncateWithTolerance(double value)
{
    if (std::isnan(value))
        return 0;
    const double shifted = value >= 0 ? value + 1e-13 : value;
    // Saturate outside the 64-bit range instead of an undefined conversion.
    if (shifted >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (shifted <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(shifted); // truncation toward zero
}

// 32-bit two's-complement arithmetic with wrap-around, for the places whose results
// depend on it; computed in unsigned arithmetic, so there is no signed overflow.
constexpr int32_t WrapAdd32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t WrapNeg32(int32_t a)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
constexpr int32_t WrapAbs32(int32_t a)
{
    return a < 0 ? WrapNeg32(a) : a;
}
// Array moves.
void MoveArrayItem(TWordArray& array, int32_t fromIndex, int32_t toIndex);
void MoveArrayItem(TBoolArray& array, int32_t fromIndex, int32_t toIndex);
