/*
 * Pins small text helpers: splitting, colour descriptions, hex and zero-padded numbers, byte and
 * hex conversion, and shortcuts in captions. Most cases sit on an edge such as an empty input, a
 * negative number or an odd digit count.
 */
#include "base/string_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

TEST(SplitToStringList, OnlyTheDelimiterSeparates)
{
    // Blanks and empty items in the middle are kept.
    EXPECT_EQ(SplitToStringList(QStringLiteral("a, b,,c"), QLatin1Char(',')),
              (QStringList{"a", " b", "", "c"}));
    EXPECT_EQ(SplitToStringList(QStringLiteral("a;b"), QLatin1Char(',')), QStringList{"a;b"});
    // An empty text gives no items, where QString::split would give one empty item.
    EXPECT_TRUE(SplitToStringList(QString(), QLatin1Char(',')).isEmpty());
}

TEST(FormatColorInfo, ColourSingleChannelAndAlphaForms)
{
    // An alpha of -1 leaves out the alpha part. With the single-channel flag set, as in the next
    // check, only the first channel is shown.
    EXPECT_EQ(FormatColorInfo(12, 255, 128, 0, false, -1), QStringLiteral("12/255,128,0 #FF8000"));
    EXPECT_EQ(FormatColorInfo(5, 200, 0, 0, true, -1), QStringLiteral("5/200 #C8"));
    // The alpha comes as a percentage and in hex: 128 * 100 / 255 is 50.2, shown as 50, and 128 is
    // $80.
    EXPECT_EQ(FormatColorInfo(12, 255, 128, 0, false, 128), QStringLiteral("12/255,128,0 #FF8000, 50 $80"));
    EXPECT_EQ(FormatColorInfo(0, 1, 2, 3, false, 255), QStringLiteral("0/1,2,3 #010203, 100 $FF"));
    EXPECT_EQ(FormatColorInfo(7, 10, 0, 0, true, 0), QStringLiteral("7/10 #0A, 0 $00"));
}

TEST(IntToHexBytes, KeepsOnlyTheLowBytes)
{
    EXPECT_EQ(IntToHexBytes(0x1234, 1), QStringLiteral("34"));
    EXPECT_EQ(IntToHexBytes(255, 2), QStringLiteral("00FF"));
    EXPECT_EQ(IntToHexBytes(0xABCDEF, 4), QStringLiteral("00ABCDEF"));
    // Two digits per byte are taken from the two's complement, so -1 fills them with F.
    EXPECT_EQ(IntToHexBytes(-1, 2), QStringLiteral("FFFF"));
    EXPECT_EQ(IntToHexBytes(5, 0), QString());
    EXPECT_EQ(IntToHexBytes(5, -3), QString());
}

TEST(IntToStrZeroPadded, ZerosGoInFrontOfEverything)
{
    EXPECT_EQ(IntToStrZeroPadded(7, 3), QStringLiteral("007"));
    EXPECT_EQ(IntToStrZeroPadded(1234, 2), QStringLiteral("1234"));
    // The minus sign counts towards the width, so "-5" gets two zeros.
    EXPECT_EQ(IntToStrZeroPadded(-5, 4), QStringLiteral("00-5"));
    EXPECT_EQ(IntToStrZeroPadded(0, 0), QStringLiteral("0"));
}

TEST(HexBytes, RoundTripAndUnpairedDigit)
{
    const std::array<uint8_t, 5> bytes{0x00, 0x7F, 0x80, 0xAB, 0xFF};
    const QString hex = BytesToHex(bytes.data(), bytes.size());
    EXPECT_EQ(hex, QStringLiteral("007F80ABFF"));

    std::array<uint8_t, 5> back{};
    // No length is passed: the buffer must have room for one byte per pair of digits.
    HexToBytes(hex, back.data());
    EXPECT_EQ(back, bytes);

    std::array<uint8_t, 2> lower{0x11, 0x22};
    HexToBytes(QStringLiteral("ff0"), lower.data());
    EXPECT_EQ(lower[0], 0xFF);
    EXPECT_EQ(lower[1], 0x22) << "the unpaired last digit writes nothing";
    EXPECT_EQ(BytesToHex(bytes.data(), 0), QString());
}

TEST(SetShortCutInCaption, ReplacesTheLastBracketedPart)
{
    const uint16_t ctrlS = 0x4000 | 'S';
    // Shortcut 0 drops the brackets but leaves the blank before them.
    EXPECT_EQ(SetShortCutInCaption(QStringLiteral("Save (old)"), 0), QStringLiteral("Save "));
    EXPECT_EQ(SetShortCutInCaption(QStringLiteral("Save (old)"), ctrlS), QStringLiteral("Save (Ctrl+S)"));
    // Text behind the last brackets stays, and earlier brackets are not touched.
    EXPECT_EQ(SetShortCutInCaption(QStringLiteral("A (x) B (y) C"), ctrlS), QStringLiteral("A (x) B (Ctrl+S) C"));
    EXPECT_EQ(SetShortCutInCaption(QStringLiteral("Save"), ctrlS), QStringLiteral("Save (Ctrl+S)"));
    EXPECT_EQ(SetShortCutInCaption(QStringLiteral("Save"), 0), QStringLiteral("Save "));
}
