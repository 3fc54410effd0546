#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

// Takes decoded bytes in pieces; false stops the decoding (the sink's own error).
using TInflateSink = std::function<bool(const uint8_t* data, size_t length)>;

// Decodes a raw Deflate64 stream (deflate with a 64 KiB window, length code
// 285 carrying 16 extra bits and the distance codes 30 and 31). Decoding
// stops with an error as soon as the output would exceed maxOutput, so a
// damaged stream can neither run on nor grow without bound.
// Empty on success, otherwise the reason.
QString InflateDeflate64(const uint8_t* data, size_t size, uint64_t maxOutput, const TInflateSink& sink);
