#pragma once

#include <cstdint>
#include <memory>

// The byte-oriented run-length scheme of the undo block files. Packed bytes are
// tokens: 0x80 + n followed by one byte is a run of n (2..127) copies of it;
// n (1..127) followed by n bytes is a literal. Neither 0x80 nor 0x00 is ever
// written as a token byte.

// Packs `count` bytes greedily. Hands over a new buffer holding the packed
// bytes and answers their number; answers 0 and leaves `packed` empty when
// there is nothing to pack or memory runs out (never a partial result).
int32_t RleCompress(const uint8_t* source, int32_t count, std::unique_ptr<uint8_t[]>& packed);

// Unpacks into `target`, never writing more than `targetSize` bytes nor reading
// past `packedCount` input bytes; a lone byte at the end of the input is
// ignored. Answers the number of bytes unpacked; target bytes behind them may
// have been overwritten too.
int32_t RleDecompress(const uint8_t* packed, int32_t packedCount, uint8_t* target, int32_t targetSize);
