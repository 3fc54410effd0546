#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// How many bytes a picture another program sends may take before it is
// known to be larger than the program can take, told from its type and the
// head of its data: a bitmap's or PNG's header announces its size, and the
// transfer may then bring no more than such a picture needs. Before the
// head has come, the largest picture of the type counts.

// Another program's picture is converted only up to this many pixels (256 MB
// as a 32-bit image, the size Qt's image readers refuse beyond by default);
// a larger one is never decoded.
inline constexpr int64_t MaxConvertedPicturePixels = int64_t{64} * 1024 * 1024;
// No picture the program takes is wider or higher.
inline constexpr int32_t MaxReceivedPictureSide = 32000;
// A bitmap is taken as it is up to this many pixels (the paste's own limit).
inline constexpr int64_t MaxReceivedBitmapPixels = int64_t{1} << 28;

// `type` is the clipboard's name of the form: the program's own bitmap
// format, "image/bmp", "image/png" or any other picture type.
int64_t MostPictureBytes(const QString& type, const QByteArray& head);
