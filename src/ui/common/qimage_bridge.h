#pragma once

#include <QImage>

class TBaseBitmap;
class TBitmap;

// Where the program's own bitmaps meet Qt's images: for showing them on
// screen, the clipboard and Qt's image readers and writers.

// A QImage over the bitmap's own pixels (no copy): the pixel layout of
// TBaseBitmap is Qt's ARGB32. Valid while the bitmap keeps its size; null
// for an empty bitmap or a view without pixels of its own.
QImage WrapBaseBitmap(const TBaseBitmap& bitmap);

// A copy of the bitmap as a QImage: the indexed formats become Indexed8 with
// the palette, 15 and 16 bits RGB555 and RGB16, 24 bits RGB888 and 32 bits
// ARGB32. Null for an empty bitmap.
QImage BitmapToQImage(const TBitmap& bitmap);

// Fills the bitmap from a QImage: indexed images (up to 8 bits) become pf8bit
// with the image's colour table, images with alpha pf32bit, all others
// pf24bit. False, with the bitmap left empty, for a null image or when the
// pixels cannot be had.
bool QImageToBitmap(const QImage& image, TBitmap& bitmap);

// Reads one of the program's own PNG pictures (icon strips, logos). With the
// format named and detection off, Qt goes straight to its PNG reader instead
// of loading every image format plug-in to ask whether it reads PNG. Null
// when the file is missing or unreadable.
QImage ReadPngFile(const QString& fileName);
