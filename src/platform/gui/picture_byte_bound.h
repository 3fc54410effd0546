#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>

// How many bytes a picture another program sends may take before it is
// known to be larger than the program can take, or longer than its own
// header allows, told from its type and the head of its data: a bitmap's or
// PNG's header announces its size, and the transfer may then bring no more
// than such a picture needs plus what a valid file carries beside its pixels.
// Before the head has come, the largest picture of the type counts.

// No picture a paste takes is wider or higher (nor is one Load Image reads).
inline constexpr int32_t MaxReceivedPictureSide = 32000;
// Nor has one more pixels (the paste's own limit: 1 GiB as a 32-bit bitmap).
inline constexpr int64_t MaxReceivedPicturePixels = int64_t{1} << 28;
// What a valid file may carry beside its pixels (text, a colour profile, a
// thumbnail, a program's private chunks), generously: only a transfer that
// brings more than this beyond its picture is taken for a damaged one.
inline constexpr int64_t MetadataAllowanceBytes = int64_t{64} << 20;
// Any other type, and data of a type whose head is not a picture of it,
// whose pixels are not told before it is decoded: as many bytes as a plain
// 32-bit picture of 64 Mi pixels, more than a compressed picture a paste
// takes needs in practice.
inline constexpr int64_t MaxOtherPictureBytes = (int64_t{256} << 20) + MetadataAllowanceBytes;

// Whether a paste takes a picture of the size.
bool ReceivedPictureSizeTaken(int64_t width, int64_t height);
inline bool ReceivedPictureSizeTaken(const QSize& size)
{
    return ReceivedPictureSizeTaken(size.width(), size.height());
}

// The most bytes a picture of any declared size may take: 16 per pixel (four
// channels of 32-bit floating point, the widest sample any reader takes) and
// the allowance. More data than that does not match the size.
int64_t MostBytesOfPicture(const QSize& size);

struct TPictureByteBound
{
    int64_t bytes = 0;
    // Told by the size the header declares (a bitmap's or a PNG's), so that
    // more data than this does not match that header; otherwise the largest
    // picture of the type counts.
    bool toldByHeader = false;
};

// `type` is the clipboard's name of the form: the program's own bitmap
// format, "image/bmp", "image/png" or any other picture type.
TPictureByteBound PictureByteBound(const QString& type, const QByteArray& head);
inline int64_t MostPictureBytes(const QString& type, const QByteArray& head)
{
    return PictureByteBound(type, head).bytes;
}
