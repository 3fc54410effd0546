#pragma once

// JPEG coding through libjpeg-turbo over plain pixel rows of blue, green, red
// bytes (the layout of 24-bit bitmaps and of bottom-up video frames alike).
// Codec failures never escape as exceptions or jumps: they come back as a
// false result with the codec's message.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jpegcodec {

// The error of a decode whose data ended before the image did (the codec
// would otherwise fill the rest grey and call it a success).
inline constexpr const char* DataEndsEarly = "data ends early";

// Reads the header of the bytes, asks for a destination of the announced
// size and decodes into it. sizeAccepted may refuse the size (the result is
// then false with the error "size refused"); rowTarget gives the place of row
// y (from the top) for width x 3 bytes.
bool Decode(const uint8_t* data, size_t size, const std::function<bool(int32_t width, int32_t height)>& sizeAccepted,
            const std::function<uint8_t*(int32_t y)>& rowTarget, std::string& error);

// Encodes height rows of width x 3 bytes; rowSource gives row y from the top.
// quality 1-100.
bool Encode(int32_t width, int32_t height, const std::function<const uint8_t*(int32_t y)>& rowSource, int32_t quality,
            bool progressive, std::vector<uint8_t>& out, std::string& error);

} // namespace jpegcodec
