#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One palette entry of a copied selection: its index and its colour
// (0x00RRGGBB).
struct TPaletteSelectionEntry
{
    int32_t index = 0;
    uint32_t color = 0;

    friend bool operator==(const TPaletteSelectionEntry&, const TPaletteSelectionEntry&) = default;
};

// Palette selections on the clipboard, keyed by palette index:
// "PALETTE-SELECTION:1=#FF0000;2=#FFFFFF;".
class TPaletteSelectionText
{
public:
    TPaletteSelectionText() = delete;

    static const QString& prefix();

    // The entries in ascending index order, each index once (the last entry
    // given for an index wins); indexes outside 0..255 are left out.
    static QString encode(const std::vector<TPaletteSelectionEntry>& entries);

    // False for a text that does not begin with the prefix. Otherwise the
    // text after it is split at ";" and an entry is used only when it splits
    // at "=#" into exactly two parts: a decimal index 0..255 (digits only) and
    // a colour, padded with "0" to six characters, whose first six characters
    // are read as hexadecimal digits (any other character counts as 0).
    // Entries come back in text order; `entries` may end up empty.
    static bool decode(const QString& text, std::vector<TPaletteSelectionEntry>& entries);
};
