#pragma once

// Windows bitmaps of 1 bit per pixel for pf1bit bitmaps (model/image/bitmap.h):
// the pixel-selection files and the selection mask inside project files.
// Written bottom-up with rows padded to 4 bytes and a two-entry colour table
// taken from the bitmap (black and white when it has none).

#include <QByteArray>
#include <QString>

class TBitmap;

// The complete file of a pf1bit bitmap; empty for any other format.
QByteArray EncodeOneBitBmp(const TBitmap& bitmap);

// Reads a BMP file. An uncompressed 1-bit file becomes a pf1bit bitmap with
// its colour table, the right way up. Any other valid BMP leaves the bitmap
// empty in the device format (so callers asking for 1 bit refuse it).
// Errors: those of the BMP header reader, and "Error reading File!" when the
// rows run past the end of the bytes.
QString DecodeOneBitBmp(const QByteArray& bytes, TBitmap& bitmap);
