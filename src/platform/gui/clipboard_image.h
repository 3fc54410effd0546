#pragma once

#include <QByteArray>
#include <QString>

// The system clipboard's pictures as device-independent bitmaps (a 40-byte
// or longer header, optional table or masks, rows). Without a GUI application
// object nothing is read or written.

// The private format under which the program keeps its own bitmap bytes.
inline constexpr char ClipboardDibMimeType[] = "application/x-tessary-dib";

// Replaces the content by the bitmap, offered as the private format, as
// "image/bmp" (with the 14-byte file header) and as "image/png", plus the
// text. Empty bitmap and text clear the clipboard.
void PlatformSetClipboardImage(const QByteArray& dib, const QString& text);
// The private format's bytes as they are; else a BMP's bitmap part; else any
// other picture as a 32-bit bitmap with alpha; empty when there is none.
QByteArray PlatformClipboardDib();

// The same conversions on their own, for tests and for the clipboard above.
QByteArray BmpFileFromDib(const QByteArray& dib);
QByteArray PngFromDib(const QByteArray& dib);
QByteArray DibFromImageData(const QByteArray& encodedImage);
