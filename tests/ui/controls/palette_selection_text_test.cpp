/*
 * Checks the text form of a palette selection in both directions, and the info line for a single
 * entry. Encoding sorts by index and drops what is out of range; decoding insists on the exact
 * header but skips single bad entries and keeps the order of the text.
 */
#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <vector>

#include "base/pixel_types.h"
#include "ui/controls/palette_entry_info.h"
#include "ui/controls/palette_selection_text.h"

using Entries = std::vector<TPaletteSelectionEntry>;

TEST(PaletteSelectionText, EncodesSelectedEntriesByIndex)
{
    // Only the low 24 bits of a colour are written, so 0x1000000 comes out as #000000.
    EXPECT_EQ(TPaletteSelectionText::encode({{2, 0xFFFFFF}, {1, 0xFF0000}}),
              QStringLiteral("PALETTE-SELECTION:1=#FF0000;2=#FFFFFF;"));
    // Out-of-range indexes are left out; a repeated index keeps its last colour.
    EXPECT_EQ(TPaletteSelectionText::encode({{256, 1}, {-1, 2}, {0, 0xABCDEF}, {0, 0x0A0B0C}, {255, 0x1000000}}),
              QStringLiteral("PALETTE-SELECTION:0=#0A0B0C;255=#000000;"));
    EXPECT_EQ(TPaletteSelectionText::encode({}), QStringLiteral("PALETTE-SELECTION:"));
}

TEST(PaletteSelectionText, RoundTrip)
{
    Entries entries;
    // Indexes rise from 0 to 252, because encoding sorts them and the lists are compared in order.
    for (int32_t i = 0; i < 256; i += 7)
        entries.push_back({i, static_cast<uint32_t>(i) * 0x010305u & 0xFFFFFFu});
    Entries decoded;
    ASSERT_TRUE(TPaletteSelectionText::decode(TPaletteSelectionText::encode(entries), decoded));
    EXPECT_EQ(decoded, entries);
}

TEST(PaletteSelectionText, MalformedInputIsRefused)
{
    // Starts with an entry in it to show that a refused text empties the list too.
    Entries decoded{{1, 1}};
    for (const char* text : {"", "PALETTE-SELECTION", "palette-selection:1=#FF0000;", " PALETTE-SELECTION:1=#FF0000;",
                             "1=#FF0000;"}) {
        EXPECT_FALSE(TPaletteSelectionText::decode(QString::fromLatin1(text), decoded)) << text;
        EXPECT_TRUE(decoded.empty()) << text;
    }

    // Bad entries are skipped, good ones among them kept.
    ASSERT_TRUE(TPaletteSelectionText::decode(
        QStringLiteral("PALETTE-SELECTION:x=#FF0000;256=#FF0000;-1=#FF0000;+5=#FF0000; 5=#FF0000;"
                       "99999999999=#FF0000;0005=#FF0000;1:FF0000;1=#FF=#00;=#FF0000;3=#00ff00;;7=12;9=#12;4=#zz0000"),
        decoded));
    // Lower-case digits read; "12" pads to 120000; anything else counts as 0.
    EXPECT_EQ(decoded, (Entries{{5, 0xFF0000}, {3, 0x00FF00}, {9, 0x120000}, {4, 0x000000}}));

    // The header alone is a valid, empty selection, just what encoding an empty list gives.
    ASSERT_TRUE(TPaletteSelectionText::decode(QStringLiteral("PALETTE-SELECTION:"), decoded));
    EXPECT_TRUE(decoded.empty());
}

TEST(PaletteEntryInfo, IndexInDecimalAndHexThenChannels)
{
    // The hex index is padded to two digits, as the channels are after the #.
    EXPECT_EQ(PaletteEntryInfoText(0, TRGBTableEntry{0, 0, 0, 0}), QStringLiteral("0/$00=0,0,0 #000000"));
    EXPECT_EQ(PaletteEntryInfoText(10, TRGBTableEntry{255, 128, 0, 0}), QStringLiteral("10/$0A=255,128,0 #FF8000"));
    EXPECT_EQ(PaletteEntryInfoText(255, TRGBTableEntry{1, 2, 171, 0}), QStringLiteral("255/$FF=1,2,171 #0102AB"));
}
