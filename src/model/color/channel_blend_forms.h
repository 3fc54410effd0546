#pragma once

// Closed forms of the simplest per-channel blend formulas on 0..255 channels,
// for loops that blend and combine in one pass. A mode uses one only after it
// has matched the mode's formula table on every channel pair.

#include <algorithm>
#include <cstdint>

// Which closed form a mode's rows are blended with.
enum TChannelBlendForm : uint8_t {
    cbfNone,
    cbfMultiply,
    cbfScreen,
    cbfDarken,
    cbfBrighten,
    cbfAdd,
    cbfSubtract,
    cbfDifference
};

namespace channel_blend {

struct Multiply {
    static uint32_t apply(uint32_t a, uint32_t b)
    {
        const uint32_t t = a * b + 128; // round(a * b / 255), exact for 0..255
        return (t + (t >> 8)) >> 8;
    }
};
struct Screen {
    static uint32_t apply(uint32_t a, uint32_t b) { return 255 - Multiply::apply(255 - a, 255 - b); }
};
struct Darken {
    static uint32_t apply(uint32_t a, uint32_t b) { return std::min(a, b); }
};
struct Brighten {
    static uint32_t apply(uint32_t a, uint32_t b) { return std::max(a, b); }
};
struct Add {
    static uint32_t apply(uint32_t a, uint32_t b) { return std::min(a + b, 255u); }
};
struct Subtract {
    static uint32_t apply(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }
};
struct Difference {
    static uint32_t apply(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }
};

// The blended colour (0x00RRGGBB) of base and blend; their bits 24-31 are ignored.
template <typename Op>
inline uint32_t BlendColors(uint32_t base, uint32_t blend)
{
    return Op::apply((base >> 16) & 0xFF, (blend >> 16) & 0xFF) << 16 |
           Op::apply((base >> 8) & 0xFF, (blend >> 8) & 0xFF) << 8 | Op::apply(base & 0xFF, blend & 0xFF);
}

// Calls action(Op{}) with the closed form's operation; false for cbfNone.
template <typename Action>
bool WithForm(TChannelBlendForm form, Action&& action)
{
    switch (form) {
    case cbfMultiply: action(Multiply{}); return true;
    case cbfScreen: action(Screen{}); return true;
    case cbfDarken: action(Darken{}); return true;
    case cbfBrighten: action(Brighten{}); return true;
    case cbfAdd: action(Add{}); return true;
    case cbfSubtract: action(Subtract{}); return true;
    case cbfDifference: action(Difference{}); return true;
    case cbfNone: break;
    }
    return false;
}

} // namespace channel_blend
