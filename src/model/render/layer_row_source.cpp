#include "model/render/layer_row_source.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "base/cpu_dispatch.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/indexed_bitmap.h"
#include "model/image/pixel_laying.h"

namespace
{
constexpr int32_t ChunkPixels = 2048;
// combineRow looks at the plane this many bytes at a time and combines runs
// of at most SpanPixels through a buffer that stays in the first-level cache.
constexpr int32_t BlockPixels = 32;
constexpr int32_t SpanPixels = 512;
constexpr uint64_t EveryByte = 0x0101010101010101ull;

bool HasZeroByte(uint64_t word)
{
    return ((word - EveryByte) & ~word & (EveryByte << 7)) != 0;
}

uint32_t PackRgb(const TRGBTableEntry& entry)
{
    return uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue;
}
} // namespace

TLayerRowSource TLayerRowSource::simple(const TFrame& colorFrame, const TRGBTable8& table, int32_t transparentColor)
{
    TLayerRowSource source;
    source.FColors = colorFrame.picture().getPointer();
    source.FWidth = colorFrame.width();
    source.FHeight = colorFrame.height();
    for (int32_t i = 0; i < 256; ++i)
        source.FColorBits[i] = 0xFF000000u | PackRgb(table[i]);
    if (transparentColor >= 0 && transparentColor <= 255) {
        source.FColorBits[transparentColor] &= 0x00FFFFFFu;
        source.FSkipByte = transparentColor;
    }
    source.fillByteTables();
    return source;
}

TLayerRowSource TLayerRowSource::withAlpha(const TFrame& colorFrame, const TFrame& alphaFrame,
                                           const TRGBTable8& table)
{
    TLayerRowSource source;
    if (alphaFrame.width() != colorFrame.width() || alphaFrame.height() != colorFrame.height())
        return source;
    source.FColors = colorFrame.picture().getPointer();
    source.FAlpha = alphaFrame.picture().getPointer();
    source.FWidth = colorFrame.width();
    source.FHeight = colorFrame.height();
    const TByteArray8 levels = AlphaLevelsOf(alphaFrame);
    source.FAlphaIsLevel = true;
    for (int32_t i = 0; i < 256; ++i) {
        source.FAlphaIsLevel = source.FAlphaIsLevel && levels[i] == i;
        source.FColorBits[i] = PackRgb(table[i]);
        source.FAlphaBits[i] = uint32_t(levels[i]) << 24;
        if (levels[i] == 0 && source.FSkipByte < 0)
            source.FSkipByte = i;
    }
    source.fillByteTables();
    return source;
}

void TLayerRowSource::fillByteTables()
{
    for (int32_t i = 0; i < 256; ++i) {
        const uint32_t color = FColorBits[size_t(i)];
        FByteTables[btBlue][size_t(i)] = uint8_t(color);
        FByteTables[btGreen][size_t(i)] = uint8_t(color >> 8);
        FByteTables[btRed][size_t(i)] = uint8_t(color >> 16);
        FByteTables[btColorAlpha][size_t(i)] = uint8_t(color >> 24);
        FByteTables[btAlphaLevel][size_t(i)] = uint8_t(FAlphaBits[size_t(i)] >> 24);
    }
}

TLayerRowSource TLayerRowSource::forLayerFrame(const TFrame* colorFrame, const TFrame* alphaFrame,
                                               const TRGBTable8& table, bool alphaEnabled,
                                               TPlaneTypeSet visiblePlanes, int32_t transparentColor)
{
    if (colorFrame == nullptr)
        return TLayerRowSource();
    if (!alphaEnabled)
        return simple(*colorFrame, table, transparentColor);
    if (!visiblePlanes.contains(fctIndexedColor)) {
        // The alpha plane alone: its gray levels, opaque.
        if (alphaFrame == nullptr)
            return TLayerRowSource();
        return simple(*alphaFrame, *alphaFrame->getRgbTablePtr(), -1);
    }
    if (!visiblePlanes.contains(fctAlpha))
        return simple(*colorFrame, table, -1);
    if (alphaFrame == nullptr)
        return simple(*colorFrame, table, transparentColor);
    return withAlpha(*colorFrame, *alphaFrame, table);
}

namespace
{
// Reading is most of the time of composing indexed layers. Where the
// processor has AVX-512 byte permutes, 64 pixels are looked up at a time;
// where it has AVX2, reads gather eight table entries at a time and laying
// works on eight pixels at a time (compilers do neither for such loops by
// themselves); the plain loops are the rest of each row and the way on other
// processors. Laying rows without a blend mode looks up and lays in one pass
// on each of these paths: no pixel passes through more than a block's buffer.
#if defined(__x86_64__) && defined(__GNUC__)
#define TESSARY_VECTOR_READS 1
#endif

enum TReadKind { rkTable, rkAlphaTable, rkAlphaLevels };

using TReadTables = TLayerRowSource::TReadTablesRef;

// How far ahead the planes are asked for from memory, in bytes.
constexpr int32_t PrefetchBytes = 1024;

enum TBlockKind : uint8_t { bkTransparent, bkOpaque, bkMixed };

// What BlockPixels bytes of the plane that decides visibility show (the
// alpha plane, or the colour plane without one). Inlined: it runs once per
// block of every row.
[[gnu::always_inline]] inline TBlockKind ClassifyBlock(const uint8_t* bytes, TReadKind kind, int32_t skipByte)
{
    uint64_t words[BlockPixels / 8];
    __builtin_memcpy(words, bytes, sizeof words);
    if (skipByte >= 0) {
        const uint64_t skip = EveryByte * uint64_t(skipByte);
        uint64_t differs = 0;
        for (uint64_t word : words)
            differs |= word ^ skip;
        if (differs == 0)
            return bkTransparent;
    }
    if (kind == rkTable) {
        // Every colour is opaque but the transparent one.
        if (skipByte < 0)
            return bkOpaque;
        const uint64_t skip = EveryByte * uint64_t(skipByte);
        bool anySkip = false;
        for (uint64_t word : words)
            anySkip = anySkip || HasZeroByte(word ^ skip);
        return anySkip ? bkMixed : bkOpaque;
    }
    if (kind == rkAlphaTable)
        return bkMixed;
    uint64_t all = ~uint64_t{0};
    for (uint64_t word : words)
        all &= word;
    return all == ~uint64_t{0} ? bkOpaque : bkMixed;
}

// Pixel i of a row. The alpha plane is not touched without one (it is null).
template <TReadKind Kind>
[[gnu::always_inline]] inline uint32_t LookUpPixel(const uint8_t* colors, const uint8_t* alpha,
                                                   const TReadTables& tables, int32_t i)
{
    if constexpr (Kind == rkTable)
        return tables.colorBits[colors[i]];
    else if constexpr (Kind == rkAlphaTable)
        return tables.colorBits[colors[i]] | tables.alphaBits[alpha[i]];
    else
        return tables.colorBits[colors[i]] | uint32_t(alpha[i]) << 24;
}

template <TReadKind Kind>
void ReadPlain(const uint8_t* colors, const uint8_t* alpha, const TReadTables& tables, int32_t from, int32_t to,
               uint32_t* out)
{
    for (int32_t i = from; i < to; ++i)
        out[i] = LookUpPixel<Kind>(colors, alpha, tables, i);
}

// The overlay pixels laid over the destination pixels with the rule of
// TBaseBitmap::combinePixelRun, the overlay's alpha scaled by the opacity
// first where Scaled.
template <bool Scaled>
[[gnu::always_inline]] inline void LayPixels(uint32_t* destination, const uint32_t* overlay, int32_t count,
                                             uint32_t opacity)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t alpha = Scaled ? pixel_laying::ScaleAlpha(overlay[i] >> 24, opacity) : overlay[i] >> 24;
        destination[i] = pixel_laying::LayOver(destination[i], overlay[i], alpha);
    }
}

// LayPixels over a block, built for each instruction set and chosen when the
// program loads.
template <bool Scaled>
TESSARY_CPU_CLONES void LayBlock(uint32_t* destination, const uint32_t* overlay, uint32_t opacity)
{
    LayPixels<Scaled>(destination, overlay, BlockPixels, opacity);
}

// Looking up and laying over in one pass without vector instructions of
// its own (the compiler's lay the blocks), a block at a time: blocks whose pixels are all transparent are
// skipped unread, at full opacity those all opaque are looked up straight
// into the destination, and the others are looked up into a block that
// stays in the first-level cache and laid from there.
template <TReadKind Kind, bool Scaled>
void CombinePlain(const uint8_t* colors, const uint8_t* alpha, const TReadTables& tables, int32_t count,
                  uint32_t* destination, uint32_t opacity)
{
    const uint8_t* plane = Kind == rkTable ? colors : alpha;
    uint32_t looked[BlockPixels];
    int32_t i = 0;
    for (; i + BlockPixels <= count; i += BlockPixels) {
        __builtin_prefetch(colors + i + PrefetchBytes);
        if constexpr (Kind != rkTable)
            __builtin_prefetch(alpha + i + PrefetchBytes);
        const TBlockKind block = ClassifyBlock(plane + i, Kind, tables.skipByte);
        if (block == bkTransparent)
            continue;
        if (!Scaled && block == bkOpaque) {
            ReadPlain<Kind>(colors, alpha, tables, i, i + BlockPixels, destination);
            continue;
        }
        for (int32_t p = 0; p < BlockPixels; ++p)
            looked[p] = LookUpPixel<Kind>(colors, alpha, tables, i + p);
        LayBlock<Scaled>(destination + i, looked, opacity);
    }
    for (int32_t p = 0; p < count - i; ++p)
        looked[p] = LookUpPixel<Kind>(colors, alpha, tables, i + p);
    LayPixels<Scaled>(destination + i, looked, count - i, opacity);
}

#ifdef TESSARY_VECTOR_READS
// Eight bytes widened to eight 32-bit indexes.
__attribute__((target("avx2"), always_inline)) inline __m256i Indexes(const uint8_t* bytes)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
}

// Pixels i .. i + 7 of a row, their table entries gathered.
template <TReadKind Kind>
__attribute__((target("avx2"), always_inline)) inline __m256i Gathered(const uint8_t* colors, const uint8_t* alpha,
                                                                       const TReadTables& tables, int32_t i)
{
    __m256i pixels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(tables.colorBits), Indexes(colors + i), 4);
    if constexpr (Kind == rkAlphaTable)
        pixels = _mm256_or_si256(
            pixels, _mm256_i32gather_epi32(reinterpret_cast<const int*>(tables.alphaBits), Indexes(alpha + i), 4));
    else if constexpr (Kind == rkAlphaLevels)
        pixels = _mm256_or_si256(pixels, _mm256_slli_epi32(Indexes(alpha + i), 24));
    return pixels;
}

template <TReadKind Kind>
__attribute__((target("avx2"))) void ReadGathered(const uint8_t* colors, const uint8_t* alpha,
                                                  const TReadTables& tables, int32_t count, uint32_t* out)
{
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), Gathered<Kind>(colors, alpha, tables, i));
    ReadPlain<Kind>(colors, alpha, tables, i, count, out);
}

__attribute__((target("avx2"), always_inline)) inline __m256i DivideBy255Rounded8(__m256i x)
{
    const __m256i t = _mm256_add_epi32(x, _mm256_set1_epi32(128));
    return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_srli_epi32(t, 8)), 8);
}

// Eight overlay pixels laid over eight base pixels: pixel_laying::LayOver
// lane by lane in 32 bits, the overlay's alpha scaled by the opacity first
// where Scaled.
template <bool Scaled>
__attribute__((target("avx2"), always_inline)) inline __m256i LayOver8(__m256i base, __m256i overlay,
                                                                       __m256i opacity)
{
    const __m256i redBlueMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i greenMask = _mm256_set1_epi32(0x0000FF00);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i overlayAlpha = _mm256_srli_epi32(overlay, 24);
    __m256i alpha = overlayAlpha;
    if constexpr (Scaled)
        alpha = DivideBy255Rounded8(_mm256_mullo_epi32(alpha, opacity));
    const __m256i baseAlpha = _mm256_srli_epi32(base, 24);
    const __m256i baseRedBlue = _mm256_and_si256(base, redBlueMask);
    const __m256i baseGreen = _mm256_and_si256(base, greenMask);
    const __m256i overlayRedBlue = _mm256_and_si256(overlay, redBlueMask);
    const __m256i overlayGreen = _mm256_and_si256(overlay, greenMask);
    const __m256i redBlueStep =
        _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(overlayRedBlue, baseRedBlue), alpha), 8);
    const __m256i greenStep = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(overlayGreen, baseGreen), alpha), 8);
    const __m256i redBlue = _mm256_and_si256(_mm256_add_epi32(baseRedBlue, redBlueStep), redBlueMask);
    const __m256i green = _mm256_and_si256(_mm256_add_epi32(baseGreen, greenStep), greenMask);
    const __m256i coverage = _mm256_sub_epi32(_mm256_add_epi32(baseAlpha, alpha),
                                              DivideBy255Rounded8(_mm256_mullo_epi32(baseAlpha, alpha)));
    const __m256i mixed = _mm256_or_si256(_mm256_slli_epi32(coverage, 24), _mm256_or_si256(redBlue, green));
    __m256i fresh = overlay;
    if constexpr (Scaled)
        fresh = _mm256_or_si256(_mm256_slli_epi32(alpha, 24), _mm256_and_si256(overlay, _mm256_set1_epi32(0x00FFFFFF)));
    const __m256i takeFresh =
        _mm256_or_si256(_mm256_cmpeq_epi32(baseAlpha, zero), _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255)));
    const __m256i laid = _mm256_blendv_epi8(mixed, fresh, takeFresh);
    return _mm256_blendv_epi8(laid, base, _mm256_cmpeq_epi32(overlayAlpha, zero));
}

// CombinePlain laying eight pixels at a time. The look-ups stay scalar loads
// (AVX2 gathers were slower), in the same function as the vector reads of
// them (apart, the reads wait for the writes).
template <TReadKind Kind, bool Scaled>
__attribute__((target("avx2"))) void CombineAvx2(const uint8_t* colors, const uint8_t* alpha,
                                                 const TReadTables& tables, int32_t count, uint32_t* destination,
                                                 uint32_t opacity)
{
    const uint8_t* plane = Kind == rkTable ? colors : alpha;
    const __m256i opacities = _mm256_set1_epi32(int32_t(opacity));
    alignas(32) uint32_t looked[BlockPixels];
    int32_t i = 0;
    for (; i + BlockPixels <= count; i += BlockPixels) {
        _mm_prefetch(reinterpret_cast<const char*>(colors + i + PrefetchBytes), _MM_HINT_T0);
        if constexpr (Kind != rkTable)
            _mm_prefetch(reinterpret_cast<const char*>(alpha + i + PrefetchBytes), _MM_HINT_T0);
        const TBlockKind block = ClassifyBlock(plane + i, Kind, tables.skipByte);
        if (block == bkTransparent)
            continue;
        for (int32_t p = 0; p < BlockPixels; ++p)
            looked[p] = LookUpPixel<Kind>(colors, alpha, tables, i + p);
        for (int32_t p = 0; p < BlockPixels; p += 8) {
            auto* out = reinterpret_cast<__m256i*>(destination + i + p);
            const __m256i overlay = _mm256_load_si256(reinterpret_cast<const __m256i*>(looked + p));
            if (!Scaled && block == bkOpaque)
                _mm256_storeu_si256(out, overlay);
            else
                _mm256_storeu_si256(out, LayOver8<Scaled>(_mm256_loadu_si256(out), overlay, opacities));
        }
    }
    for (int32_t p = 0; p < count - i; ++p)
        looked[p] = LookUpPixel<Kind>(colors, alpha, tables, i + p);
    LayPixels<Scaled>(destination + i, looked, count - i, opacity);
}

// 64 pixels at a time: each channel is a byte looked up in a 256-byte table
// held in four registers (two two-register permutes, bit 7 picks one), and
// the four channel vectors are interleaved into pixels. The index bytes are
// first reordered so that the interleaving, which works within 128-bit
// lanes, lays the pixels out in order.
#define TESSARY_PERMUTE_TARGET "avx512f,avx512bw,avx512vbmi"

// A 256-byte table in four registers, kept as plain values so that the
// compiler holds them in registers across the loop.
struct TByteTableRegisters
{
    __m512i q0, q1, q2, q3;
};

__attribute__((target(TESSARY_PERMUTE_TARGET), always_inline)) inline TByteTableRegisters LoadTable(const uint8_t* table)
{
    return {_mm512_loadu_si512(table), _mm512_loadu_si512(table + 64), _mm512_loadu_si512(table + 128),
            _mm512_loadu_si512(table + 192)};
}

__attribute__((target(TESSARY_PERMUTE_TARGET), always_inline)) inline __m512i LookUp(__m512i indexes,
                                                                                     TByteTableRegisters table)
{
    const __m512i low = _mm512_permutex2var_epi8(table.q0, indexes, table.q1);
    const __m512i high = _mm512_permutex2var_epi8(table.q2, indexes, table.q3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(indexes), low, high);
}

// The colours of 64 reordered indexes with their alphas as BGRA pixels,
// sixteen to a vector in pixel order.
__attribute__((target(TESSARY_PERMUTE_TARGET), always_inline)) inline void LookUpPixels(
    __m512i indexes, __m512i alphas, TByteTableRegisters blue, TByteTableRegisters green, TByteTableRegisters red,
    __m512i (&quarters)[4])
{
    const __m512i blues = LookUp(indexes, blue);
    const __m512i greens = LookUp(indexes, green);
    const __m512i reds = LookUp(indexes, red);
    const __m512i blueGreenLow = _mm512_unpacklo_epi8(blues, greens);
    const __m512i blueGreenHigh = _mm512_unpackhi_epi8(blues, greens);
    const __m512i redAlphaLow = _mm512_unpacklo_epi8(reds, alphas);
    const __m512i redAlphaHigh = _mm512_unpackhi_epi8(reds, alphas);
    quarters[0] = _mm512_unpacklo_epi16(blueGreenLow, redAlphaLow);
    quarters[1] = _mm512_unpackhi_epi16(blueGreenLow, redAlphaLow);
    quarters[2] = _mm512_unpacklo_epi16(blueGreenHigh, redAlphaHigh);
    quarters[3] = _mm512_unpackhi_epi16(blueGreenHigh, redAlphaHigh);
}

// The zeroing form: the plain one trips a maybe-uninitialized warning in
// GCC 12's header.
__attribute__((target(TESSARY_PERMUTE_TARGET), always_inline)) inline __m512i Reorder(__m512i order, __m512i bytes)
{
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, bytes);
}

// Byte 16k + 4q + d takes pixel 16q + 4k + d: after the byte and word
// interleaves, vector q holds pixels 16q .. 16q + 15.
constexpr std::array<uint8_t, 64> InterleaveOrder = [] {
    std::array<uint8_t, 64> order{};
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t q = 0; q < 4; ++q)
            for (int32_t d = 0; d < 4; ++d)
                order[size_t(16 * k + 4 * q + d)] = uint8_t(16 * q + 4 * k + d);
    return order;
}();

template <TReadKind Kind>
__attribute__((target(TESSARY_PERMUTE_TARGET))) void ReadPermuted(const uint8_t* colors, const uint8_t* alpha,
                                                                  const TReadTables& tables, int32_t count,
                                                                  uint32_t* out)
{
    const TByteTableRegisters blue = LoadTable(tables.blue);
    const TByteTableRegisters green = LoadTable(tables.green);
    const TByteTableRegisters red = LoadTable(tables.red);
    const TByteTableRegisters alphaTable = LoadTable(tables.alpha);
    const __m512i order = _mm512_loadu_si512(InterleaveOrder.data());
    for (int32_t i = 0; i < count; i += 64) {
        const int32_t pixels = std::min(64, count - i);
        const __mmask64 present = pixels == 64 ? ~__mmask64{0} : (__mmask64{1} << pixels) - 1;
        const __m512i indexes = Reorder(order, _mm512_maskz_loadu_epi8(present, colors + i));
        __m512i alphas;
        if constexpr (Kind == rkTable) {
            alphas = LookUp(indexes, alphaTable);
        } else {
            alphas = Reorder(order, _mm512_maskz_loadu_epi8(present, alpha + i));
            if constexpr (Kind == rkAlphaTable)
                alphas = LookUp(alphas, alphaTable);
        }
        __m512i quarters[4];
        LookUpPixels(indexes, alphas, blue, green, red, quarters);
        for (int32_t q = 0; q < 4; ++q) {
            const int32_t left = pixels - 16 * q;
            if (left <= 0)
                break;
            const __mmask16 lanes = left >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1);
            _mm512_mask_storeu_epi32(out + i + 16 * q, lanes, quarters[q]);
        }
    }
}

// Shifts of each 32-bit lane in the zeroing form, for the same reason as Reorder.
template <int Bits>
__attribute__((target(TESSARY_PERMUTE_TARGET), always_inline)) inline __m512i ShiftRight(__m512i x)
{
    return _mm512_maskz_srli_epi32(__mmask16(0xFFFF), x, Bits);
}

template <int Bits>
__attribute__((target(TESSARY_PERMUTE_TARGET), always_inline)) inline __m512i ShiftLeft(__m512i x)
{
    return _mm512_maskz_slli_epi32(__mmask16(0xFFFF), x, Bits);
}

__attribute__((target(TESSARY_PERMUTE_TARGET), always_inline)) inline __m512i DivideBy255Rounded(__m512i x)
{
    const __m512i t = _mm512_add_epi32(x, _mm512_set1_epi32(128));
    return ShiftRight<8>(_mm512_add_epi32(t, ShiftRight<8>(t)));
}

// Sixteen overlay pixels laid over sixteen base pixels; visible gets the
// lanes whose overlay alpha is not 0 (the others keep the base).
template <bool Scaled>
__attribute__((target(TESSARY_PERMUTE_TARGET), always_inline)) inline __m512i LayOver(__m512i base, __m512i overlay,
                                                                                      __m512i opacity,
                                                                                      __mmask16& visible)
{
    const __m512i redBlueMask = _mm512_set1_epi32(0x00FF00FF);
    const __m512i greenMask = _mm512_set1_epi32(0x0000FF00);
    visible = _mm512_test_epi32_mask(overlay, _mm512_set1_epi32(int32_t(0xFF000000u)));
    __m512i alpha = ShiftRight<24>(overlay);
    if constexpr (Scaled)
        alpha = DivideBy255Rounded(_mm512_mullo_epi32(alpha, opacity));
    const __m512i baseAlpha = ShiftRight<24>(base);
    const __m512i baseRedBlue = _mm512_and_si512(base, redBlueMask);
    const __m512i baseGreen = _mm512_and_si512(base, greenMask);
    const __m512i overlayRedBlue = _mm512_and_si512(overlay, redBlueMask);
    const __m512i overlayGreen = _mm512_and_si512(overlay, greenMask);
    const __m512i redBlueStep =
        ShiftRight<8>(_mm512_mullo_epi32(_mm512_sub_epi32(overlayRedBlue, baseRedBlue), alpha));
    const __m512i greenStep = ShiftRight<8>(_mm512_mullo_epi32(_mm512_sub_epi32(overlayGreen, baseGreen), alpha));
    const __m512i redBlue = _mm512_and_si512(_mm512_add_epi32(baseRedBlue, redBlueStep), redBlueMask);
    const __m512i green = _mm512_and_si512(_mm512_add_epi32(baseGreen, greenStep), greenMask);
    const __m512i coverage =
        _mm512_sub_epi32(_mm512_add_epi32(baseAlpha, alpha), DivideBy255Rounded(_mm512_mullo_epi32(baseAlpha, alpha)));
    const __m512i mixed = _mm512_or_si512(ShiftLeft<24>(coverage), _mm512_or_si512(redBlue, green));
    // Over a transparent base, or with alpha 255, the overlay colour with its (scaled) alpha.
    __m512i fresh = overlay;
    if constexpr (Scaled)
        fresh = _mm512_or_si512(ShiftLeft<24>(alpha), _mm512_and_si512(overlay, _mm512_set1_epi32(0x00FFFFFF)));
    const __mmask16 takeFresh = _mm512_cmpeq_epi32_mask(baseAlpha, _mm512_setzero_si512()) |
                                _mm512_cmpeq_epi32_mask(alpha, _mm512_set1_epi32(255));
    return _mm512_mask_blend_epi32(takeFresh, mixed, fresh);
}

// Looking up and laying over in one pass, 64 pixels at a time, for layers
// without a blend mode: the pixels are looked up as in ReadPermuted and laid
// over the destination 16 at a time with the packed rule of
// TBaseBitmap::combinePixelRun done lane by lane in 32 bits, so that the
// results are the same bytes. Steps whose pixels are all transparent are
// skipped before any look-up, and at full opacity steps whose pixels are all
// opaque are stored as they are.
template <TReadKind Kind, bool Scaled>
__attribute__((target(TESSARY_PERMUTE_TARGET))) void CombinePermuted(const uint8_t* colors, const uint8_t* alpha,
                                                                     const TReadTables& tables, int32_t count,
                                                                     uint32_t* destination, uint32_t opacity)
{
    const TByteTableRegisters blue = LoadTable(tables.blue);
    const TByteTableRegisters green = LoadTable(tables.green);
    const TByteTableRegisters red = LoadTable(tables.red);
    const TByteTableRegisters alphaTable = LoadTable(tables.alpha);
    const __m512i order = _mm512_loadu_si512(InterleaveOrder.data());
    const __m512i opacities = _mm512_set1_epi32(int32_t(opacity));
    for (int32_t i = 0; i < count; i += 64) {
        const int32_t pixels = std::min(64, count - i);
        const __mmask64 present = pixels == 64 ? ~__mmask64{0} : (__mmask64{1} << pixels) - 1;
        // The planes come from memory: asked for well ahead.
        _mm_prefetch(reinterpret_cast<const char*>(colors + i + PrefetchBytes), _MM_HINT_T0);
        if constexpr (Kind != rkTable)
            _mm_prefetch(reinterpret_cast<const char*>(alpha + i + PrefetchBytes), _MM_HINT_T0);
        const __m512i colorBytes = _mm512_maskz_loadu_epi8(present, colors + i);
        // The alpha of each pixel, in pixel order.
        __m512i alphas;
        if constexpr (Kind == rkTable)
            alphas = LookUp(colorBytes, alphaTable);
        else if constexpr (Kind == rkAlphaTable)
            alphas = LookUp(_mm512_maskz_loadu_epi8(present, alpha + i), alphaTable);
        else
            alphas = _mm512_maskz_loadu_epi8(present, alpha + i);
        const __mmask64 visible = _mm512_test_epi8_mask(alphas, alphas) & present;
        if (visible == 0)
            continue;
        const bool opaque = !Scaled && (_mm512_cmpeq_epi8_mask(alphas, _mm512_set1_epi8(-1)) & present) == present;
        const __m512i indexes = Reorder(order, colorBytes);
        alphas = Reorder(order, alphas);
        __m512i quarters[4];
        LookUpPixels(indexes, alphas, blue, green, red, quarters);
        for (int32_t q = 0; q < 4; ++q) {
            const __mmask16 lanes = __mmask16(present >> (16 * q));
            if (lanes == 0)
                break;
            uint32_t* out = destination + i + 16 * q;
            if (opaque) {
                _mm512_mask_storeu_epi32(out, lanes, quarters[q]);
                continue;
            }
            __mmask16 laid;
            const __m512i result = LayOver<Scaled>(_mm512_maskz_loadu_epi32(lanes, out), quarters[q], opacities, laid);
            _mm512_mask_storeu_epi32(out, lanes & laid, result);
        }
    }
}
#endif

using TReadPath = TLayerRowSource::TReadPath;

bool ProcessorHas(TReadPath path)
{
#ifdef TESSARY_VECTOR_READS
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool permutes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                 __builtin_cpu_supports("avx512vbmi");
    return path == TLayerRowSource::rpPlain || (path == TLayerRowSource::rpGathered && avx2) ||
           (path == TLayerRowSource::rpPermuted && permutes);
#else
    return path == TLayerRowSource::rpPlain;
#endif
}

TReadPath FastestReadPath()
{
    for (TReadPath path : {TLayerRowSource::rpPermuted, TLayerRowSource::rpGathered})
        if (ProcessorHas(path))
            return path;
    return TLayerRowSource::rpPlain;
}

std::atomic<TReadPath> ChosenReadPath{FastestReadPath()};

template <TReadKind Kind>
void ReadRow(const uint8_t* colors, const uint8_t* alpha, const TReadTables& tables, int32_t count, uint32_t* out)
{
#ifdef TESSARY_VECTOR_READS
    switch (ChosenReadPath.load(std::memory_order_relaxed)) {
    case TLayerRowSource::rpPermuted:
        ReadPermuted<Kind>(colors, alpha, tables, count, out);
        return;
    case TLayerRowSource::rpGathered:
        ReadGathered<Kind>(colors, alpha, tables, count, out);
        return;
    case TLayerRowSource::rpPlain:
        break;
    }
#endif
    ReadPlain<Kind>(colors, alpha, tables, 0, count, out);
}

template <TReadKind Kind, bool Scaled>
void CombineRowOnPath(TReadPath path, const uint8_t* colors, const uint8_t* alpha, const TReadTables& tables,
                      int32_t count, uint32_t* destination, uint32_t opacity)
{
#ifdef TESSARY_VECTOR_READS
    switch (path) {
    case TLayerRowSource::rpPermuted:
        CombinePermuted<Kind, Scaled>(colors, alpha, tables, count, destination, opacity);
        return;
    case TLayerRowSource::rpGathered:
        CombineAvx2<Kind, Scaled>(colors, alpha, tables, count, destination, opacity);
        return;
    case TLayerRowSource::rpPlain:
        break;
    }
#else
    (void)path;
#endif
    CombinePlain<Kind, Scaled>(colors, alpha, tables, count, destination, opacity);
}

// Lays a row over the destination in one pass, without a blend mode, on the
// chosen read path.
template <TReadKind Kind>
void CombineRowInOnePass(const uint8_t* colors, const uint8_t* alpha, const TReadTables& tables, int32_t count,
                         uint32_t* destination, int32_t opacity)
{
    const TReadPath path = ChosenReadPath.load(std::memory_order_relaxed);
    if (opacity >= 255)
        CombineRowOnPath<Kind, false>(path, colors, alpha, tables, count, destination, 255);
    else
        CombineRowOnPath<Kind, true>(path, colors, alpha, tables, count, destination, uint32_t(opacity));
}
} // namespace

TLayerRowSource::TReadTablesRef TLayerRowSource::readTables() const
{
    return {FColorBits.data(),
            FAlphaBits.data(),
            FByteTables[btBlue].data(),
            FByteTables[btGreen].data(),
            FByteTables[btRed].data(),
            FByteTables[FAlpha == nullptr ? btColorAlpha : btAlphaLevel].data(),
            FSkipByte};
}

void TLayerRowSource::read(int32_t x, int32_t y, int32_t count, TPixel* pixels) const
{
    if (count <= 0)
        return;
    const int64_t offset = int64_t(y) * FWidth + x;
    const uint8_t* colors = FColors + offset;
    uint32_t* out = &pixels[0].data;
    const TReadTables tables = readTables();
    if (FAlpha == nullptr)
        ReadRow<rkTable>(colors, nullptr, tables, count, out);
    else if (FAlphaIsLevel)
        ReadRow<rkAlphaLevels>(colors, FAlpha + offset, tables, count, out);
    else
        ReadRow<rkAlphaTable>(colors, FAlpha + offset, tables, count, out);
}

void TLayerRowSource::combineRowInOnePass(int32_t x, int32_t y, int32_t count, TPixel* destination,
                                          int32_t opacity) const
{
    const int64_t offset = int64_t(y) * FWidth + x;
    const uint8_t* colors = FColors + offset;
    uint32_t* out = &destination[0].data;
    const TReadTables tables = readTables();
    if (FAlpha == nullptr)
        CombineRowInOnePass<rkTable>(colors, nullptr, tables, count, out, opacity);
    else if (FAlphaIsLevel)
        CombineRowInOnePass<rkAlphaLevels>(colors, FAlpha + offset, tables, count, out, opacity);
    else
        CombineRowInOnePass<rkAlphaTable>(colors, FAlpha + offset, tables, count, out, opacity);
}

bool TLayerRowSource::canUseReadPath(TReadPath path)
{
    return ProcessorHas(path);
}

TLayerRowSource::TReadPath TLayerRowSource::selectReadPath(TReadPath path)
{
    return ChosenReadPath.exchange(ProcessorHas(path) ? path : rpPlain);
}

void TLayerRowSource::combineRow(int32_t x, int32_t y, int32_t count, TPixel* destination, int32_t opacity,
                                 const TColorBlend* blendMode) const
{
    if (opacity <= 0 || count <= 0)
        return;
    if (blendMode == nullptr) {
        combineRowInOnePass(x, y, count, destination, opacity);
        return;
    }
    const uint8_t* plane = (FAlpha != nullptr ? FAlpha : FColors) + int64_t(y) * FWidth + x;
    const TReadKind readKind = FAlpha == nullptr ? rkTable : FAlphaIsLevel ? rkAlphaLevels : rkAlphaTable;
    const bool fullOpacity = opacity >= 255;
    // Runs of opaque blocks (kept apart from the rest at full opacity, where
    // laying them needs less arithmetic) and of mixed blocks pass through a
    // buffer that stays in the first-level cache.
    TPixel buffer[SpanPixels];
    int32_t spanStart = 0;
    int32_t spanEnd = 0;
    TBlockKind spanKind = bkMixed;
    auto combineSpan = [&] {
        const int32_t length = spanEnd - spanStart;
        if (length <= 0)
            return;
        read(x + spanStart, y, length, buffer);
        if (spanKind == bkOpaque)
            TBaseBitmap::combineOpaquePixelRun(length, destination + spanStart, buffer, blendMode);
        else
            TBaseBitmap::combinePixelRun(length, destination + spanStart, buffer, opacity, blendMode);
    };
    for (int32_t p = 0; p < count; p += BlockPixels) {
        const int32_t length = std::min(BlockPixels, count - p);
        TBlockKind kind = length == BlockPixels ? ClassifyBlock(plane + p, readKind, FSkipByte) : bkMixed;
        if (kind == bkOpaque && !fullOpacity)
            kind = bkMixed;
        if (kind == bkTransparent) {
            combineSpan();
            spanStart = spanEnd = p + length;
            continue;
        }
        if (spanEnd != p || kind != spanKind || spanEnd - spanStart + length > SpanPixels) {
            combineSpan();
            spanStart = p;
            spanKind = kind;
        }
        spanEnd = p + length;
    }
    combineSpan();
}

void TLayerRowSource::combineInto(TBaseBitmap& target, const TRectangle& sourceArea, int32_t destX, int32_t destY,
                                  int32_t opacity) const
{
    if (!isValid())
        return;
    TRectangle source = sourceArea;
    TRectangle dest = TRectangle::fromValues(destX, destY, sourceArea.width, sourceArea.height);
    source.clipAndDelta(dest, TRectangle::fromValues(0, 0, FWidth, FHeight));
    dest.clipAndDelta(source, TRectangle::fromValues(0, 0, target.getWidth(), target.getHeight()));
    if (source.isEmpty() || dest.isEmpty())
        return;
    TPixel buffer[ChunkPixels];
    for (int32_t row = 0; row < source.height; ++row)
        forEachVisibleRun(source.left, source.top + row, source.width, [&](int32_t offset, int32_t length) {
            for (int32_t done = 0; done < length; done += ChunkPixels) {
                const int32_t count = std::min(ChunkPixels, length - done);
                read(source.left + offset + done, source.top + row, count, buffer);
                target.combinePixels(dest.left + offset + done, dest.top + row, count, buffer, opacity);
            }
        });
}
