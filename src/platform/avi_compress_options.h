#pragma once

// The compression choice of an AVI export: which coder ("DIB " uncompressed
// or "MJPG"), its quality (0-10000) and the key-frame interval. Projects keep
// it so that later exports reuse it without asking again.

#include <cstdint>

struct TAviCompressOptions
{
    uint32_t fccType = 0;    // "vids" once used for a video stream
    uint32_t fccHandler = 0; // the coder's four-character code
    uint32_t dwKeyFrameEvery = 0;
    uint32_t dwQuality = 0; // 0-10000
    uint32_t dwBytesPerSecond = 0;
    uint32_t dwFlags = 0;
    uint32_t dwInterleaveEvery = 0;

    friend bool operator==(const TAviCompressOptions&, const TAviCompressOptions&) = default;
};

// "abcd" as the little-endian number RIFF files store.
constexpr uint32_t AviFourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) | (uint32_t(uint8_t(text[2])) << 16)
           | (uint32_t(uint8_t(text[3])) << 24);
}

constexpr uint32_t AviHandlerUncompressed = AviFourCC("DIB ");
constexpr uint32_t AviHandlerMjpeg = AviFourCC("MJPG");
