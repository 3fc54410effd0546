#pragma once

// A selection mask as a 1-bit-per-pixel bitmap and back: the form of the
// pixel-selection files and of the mask stored in project files. Bit value 1
// is a selected pixel; the pixels of a row run from the most significant bit
// of its first byte, exactly as the mask keeps them.

#include <memory>

class TBitmap;
class TBooleanMap;

// A pf1bit bitmap of the mask's size holding its bits, with the palette
// black (0) and white (1); none when the memory cannot be had.
std::unique_ptr<TBitmap> SelectionTo1BppBitmap(const TBooleanMap& mask);

// Copies the rows and columns that mask and bitmap share into the mask. The
// palette is ignored. False, mask untouched, when the bitmap is not pf1bit.
bool FillSelectionFrom1BppBitmap(TBooleanMap& mask, const TBitmap& bitmap);
