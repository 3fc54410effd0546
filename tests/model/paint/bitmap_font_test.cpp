/*
 * Checks how a font image is cut into characters, how characters are looked up, and how text is
 * measured and drawn with them. Most tests build a small image with FontImage, hand it to a
 * TBitmapFont, set the spacing that matters and then query the font or pass it to
 * TBitmapFontRenderer. Characters get consecutive codes from '!' (33) on, and FontImage fills them
 * with indices from 10 on, so a pixel value tells which character was drawn. Text resources are
 * set up once for the suite because one test compares an exact message.
 */
#include "model/paint/bitmap_font.h"

#include <gtest/gtest.h>

#include <QDir>

#include "core/text_table.h"
#include "support/frame_test_support.h"
#include "model/image/base_bitmap.h"
#include "model/paint/bitmap_font_renderer.h"

namespace {

constexpr uint8_t Separator = 250;
constexpr uint8_t Transparent = 3;

// A font image: separator in row 0 between characters; character i filled
// with index 10 + i in every row below row 0.
std::unique_ptr<TFrame> FontImage(const std::vector<int32_t>& widths, int32_t fontHeight)
{
    // The leading separator takes one column and each character its width plus a closing
    // separator: widths {2, 1} give 1 + 3 + 2 = 6 columns.
    int32_t imageWidth = 1;
    for (int32_t w : widths)
        imageWidth += w + 1;
    auto image = std::make_unique<TFrame>();
    image->resize(imageWidth, fontHeight + 1);
    image->fill(Transparent);
    image->setPixel(0, 0, Separator);
    int32_t x = 1;
    for (size_t i = 0; i < widths.size(); ++i) {
        // The corners are inclusive, hence the - 1. Rows start at 1 because row 0 holds the
        // separators. Widths {2, 1} fill columns 1 to 2 and then column 4.
        image->fillArea(static_cast<uint8_t>(10 + i), x, 1, x + widths[i] - 1, fontHeight);
        x += widths[i];
        image->setPixel(x, 0, Separator);
        ++x;
    }
    return image;
}

class BitmapFontTest : public ::testing::Test
{
protected:
    // CreateTextFramesRefusesTooWideText compares the exact English message, so it depends on the
    // language directory chosen here.
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/w5-no-language/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }
};

TEST_F(BitmapFontTest, CutsCharactersAtSeparatorPixels)
{
    // Row 0: separator, transparent, transparent, separator, transparent, separator; 9 rows.
    TFrame image;
    FillFrame(image, 6, 9, {Separator, Transparent, Transparent, Separator, Transparent, Separator});
    image.fillArea(7, 1, 1, 2, 8);
    // The recognisable colour of entry 7 must turn up both in the cut character and in the font's
    // own table.
    image.setPalette(TableWithEntry(7, 1, 2, 3), fpsOverrideBackup);
    TBitmapFont font(QStringLiteral("tiny"), image, nullptr);
    // Separators in columns 0, 3 and 5 leave columns 1 to 2 for '!' and column 4 for the quote.
    // Row 0 belongs to no character, so 9 image rows give a height of 8.
    EXPECT_EQ(font.getCharCount(), 2);
    EXPECT_EQ(font.height(), 8);
    EXPECT_EQ(font.transparentColor(), Transparent);
    const TFrame* exclamation = nullptr;
    const TFrame* alpha = nullptr;
    ASSERT_TRUE(font.getChar('!', exclamation, alpha));
    EXPECT_EQ(exclamation->width(), 2);
    EXPECT_EQ(exclamation->height(), 8);
    EXPECT_EQ(CountOf(*exclamation, 7), 16);
    EXPECT_EQ(exclamation->getRgbTableEntry(7), (TRGBTableEntry{1, 2, 3, 0}));
    EXPECT_EQ(alpha, nullptr);
    const TFrame* quote = nullptr;
    ASSERT_TRUE(font.getChar('"', quote, alpha));
    EXPECT_EQ(quote->width(), 1);
    EXPECT_EQ((*font.RGBTable())[7], (TRGBTableEntry{1, 2, 3, 0}));
}

TEST_F(BitmapFontTest, TwoSeparatorsSideBySideHoldACharacterOfNoColumns)
{
    // Row 0: separator, transparent, separator, separator, transparent, separator, separator.
    TFrame image;
    FillFrame(image, 7, 3, {Separator, Transparent, Separator, Separator, Transparent, Separator, Separator});
    image.fillArea(7, 4, 1, 4, 2);
    TBitmapFont font(QStringLiteral("gaps"), image, nullptr);
    // Separators in columns 0, 2, 3, 5 and 6 enclose 1, 0, 1 and 0 columns. An empty gap uses up a
    // character code too; dropping it would shift the codes of the characters behind it.
    ASSERT_EQ(font.getCharCount(), 4);
    const int32_t widths[] = {1, 0, 1, 0};
    for (int32_t i = 0; i < 4; ++i) {
        const TFrame* character = nullptr;
        const TFrame* alpha = nullptr;
        ASSERT_TRUE(font.getChar(uint8_t(33 + i), character, alpha));
        EXPECT_EQ(character->width(), widths[i]) << i;
        EXPECT_EQ(character->height(), 2);
    }
    const TFrame* third = nullptr;
    const TFrame* alpha = nullptr;
    ASSERT_TRUE(font.getChar(35, third, alpha));
    EXPECT_EQ(CountOf(*third, 7), 2); // the column after the empty character
}

TEST_F(BitmapFontTest, ImageOfOneRowHoldsNoCharacters)
{
    TFrame image;
    FillFrame(image, 5, 1, {Separator, 0, Separator});
    TBitmapFont font(QStringLiteral("flat"), image, nullptr);
    // With no row below the separators there is nothing to cut. The colour is then -1 and the
    // table null, so a caller has to check before using either.
    EXPECT_EQ(font.getCharCount(), 0);
    EXPECT_EQ(font.transparentColor(), -1);
    EXPECT_EQ(font.RGBTable(), nullptr);
}

TEST_F(BitmapFontTest, LowerCaseFallsBackToUpperCaseOnlyWhenItExists)
{
    // The image is a temporary that dies with this statement, so the font must not refer to it
    // later. 26 characters cover codes 33 to 58, which ends before 'A' (65) and leaves 'a' without
    // a fallback.
    TBitmapFont shortFont(QStringLiteral("26"), *FontImage(std::vector<int32_t>(26, 1), 2), nullptr);
    const TFrame* color = nullptr;
    const TFrame* alpha = nullptr;
    EXPECT_FALSE(shortFont.getChar('a', color, alpha));
    EXPECT_EQ(color, nullptr);

    // 58 characters cover codes 33 to 90, '!' to 'Z'. 'a' (97) is missing, so 'A' at position 65 -
    // 33 = 32 is returned, filled with index 42.
    TBitmapFont upperFont(QStringLiteral("58"), *FontImage(std::vector<int32_t>(58, 1), 2), nullptr);
    ASSERT_TRUE(upperFont.getChar('a', color, alpha));
    EXPECT_EQ(color->getPixel(0, 0), 10 + ('A' - 33));
    // Codes below 33 have no character, and that includes the space, which counts through its own
    // width instead.
    EXPECT_FALSE(upperFont.getChar(' ', color, alpha));
    EXPECT_FALSE(upperFont.getChar(10, color, alpha));
}

TEST_F(BitmapFontTest, WidthsCountSpacesKerningAndUnknownCharactersDifferently)
{
    TBitmapFont font(QStringLiteral("f"), *FontImage({5, 5, 5}, 8), nullptr);
    font.setKerning(2);
    font.setSpaceWidth(4);
    font.setLineDistance(2);
    // Kerning is added after the last character too: 3 * (5 + 2) = 21.
    EXPECT_EQ(font.getTextWidth(QStringLiteral("!\"#")), 21);
    // The space adds its 4 without kerning, and the unknown '~' adds nothing.
    EXPECT_EQ(font.getTextWidth(QStringLiteral("! ~")), 7 + 4 + 0);
    // The renderer counts no kerning and the space width for unknown characters.
    EXPECT_EQ(TBitmapFontRenderer::getTextWidth(font, {QStringLiteral("! ~"), QStringLiteral("!")}), 13);
    // An empty line keeps its full height, and the distance goes between lines but not after the
    // last: 3 * 8 + 2 * 2 = 28. The width above is that of the widest line, 5 + 4 + 4 = 13.
    EXPECT_EQ(TBitmapFontRenderer::getTextHeight(font, {QStringLiteral("a"), QString(), QStringLiteral("b")}), 28);
}

TEST_F(BitmapFontTest, CreateTextFramesPlacesAlignedLines)
{
    TBitmapFont font(QStringLiteral("f"), *FontImage({2, 1}, 2), nullptr);
    font.setSpaceWidth(1);
    font.setLineDistance(1);
    font.setKerning(5); // frames ignore kerning, also in the alignment
    for (TAlignment align : {taLeftJustify, taRightJustify, taCenter}) {
        std::unique_ptr<TFrame> color;
        std::unique_ptr<TFrame> alpha;
        ASSERT_TRUE(TBitmapFontRenderer::createTextFrames(font, color, alpha,
                                                          {QStringLiteral("! \""), QStringLiteral("\"")}, align)
                        .isEmpty());
        ASSERT_TRUE(color);
        EXPECT_FALSE(alpha);
        // The wider line needs 2 + 1 + 1 = 4 columns; two lines of 2 rows and one distance row
        // make 5 rows.
        ASSERT_EQ(color->width(), 4);
        ASSERT_EQ(color->height(), 5);
        // Line 1: "!" (index 10) twice wide, a space, '"' (index 11).
        EXPECT_EQ(PixelsOf(*color).at(0), 10);
        EXPECT_EQ(color->getPixel(3, 1), 11);
        EXPECT_EQ(color->getPixel(2, 0), Transparent);
        // The line distance row stays transparent.
        EXPECT_EQ(CountOf(*color, Transparent), 4 * 5 - 6 - 2);
        // The second line is 1 wide in a frame of 4, so right alignment starts it at 4 - 1 = 3 and
        // centring at 3 / 2 = 1, rounded down. It begins in row 3, after 2 character rows and the
        // distance row.
        const int32_t secondLineX = align == taLeftJustify ? 0 : align == taRightJustify ? 3 : 1;
        EXPECT_EQ(color->getPixel(secondLineX, 3), 11) << align;
        EXPECT_EQ(color->getPixel(secondLineX, 4), 11) << align;
    }
}

TEST_F(BitmapFontTest, CreateTextFramesRefusesTooWideText)
{
    TBitmapFont font(QStringLiteral("f"), *FontImage({100}, 1), nullptr);
    std::unique_ptr<TFrame> color;
    std::unique_ptr<TFrame> alpha;
    // 321 characters of width 100 need 32100 columns and are refused without creating a frame; 320
    // need 32000 and still pass.
    const QString wide(321, QLatin1Char('!'));
    EXPECT_EQ(TBitmapFontRenderer::createTextFrames(font, color, alpha, {wide}, taLeftJustify),
              QStringLiteral("Text too wide!"));
    EXPECT_FALSE(color);
    EXPECT_FALSE(alpha);
    EXPECT_TRUE(TBitmapFontRenderer::createTextFrames(font, color, alpha, {wide.left(320)}, taLeftJustify).isEmpty());
    EXPECT_EQ(color->width(), 32000);
}

TEST_F(BitmapFontTest, AlphaFontCutsAndRendersAlphaFrames)
{
    std::unique_ptr<TFrame> image = FontImage({1, 2}, 1);
    TFrame alphaImage;
    // The image is 6 x 2. In row 1, column 1 ('!') gets alpha 90 and columns 3 to 4 (the quote)
    // get 200.
    FillFrame(alphaImage, image->width(), image->height(), {0, 0, 0, 0, 0, 0, 0, 90, 0, 200, 200, 0});
    alphaImage.setGrayPalette(8);
    TBitmapFont font(QStringLiteral("a"), *image, &alphaImage);
    ASSERT_TRUE(font.isAlphaEnabled());
    ASSERT_NE(font.AlphaTable(), nullptr);
    EXPECT_EQ((*font.AlphaTable())[90], 90);

    std::unique_ptr<TFrame> color;
    std::unique_ptr<TFrame> alpha;
    ASSERT_TRUE(TBitmapFontRenderer::createTextFrames(font, color, alpha, {QStringLiteral("\"!")}, taLeftJustify)
                    .isEmpty());
    ASSERT_TRUE(alpha);
    // The quote comes first in the text, so its two columns precede the single one of '!' in both
    // planes.
    EXPECT_EQ(PixelsOf(*alpha), (std::vector<uint8_t>{200, 200, 90}));
    EXPECT_EQ(PixelsOf(*color), (std::vector<uint8_t>{11, 11, 10}));
    EXPECT_EQ(alpha->getRgbTableEntry(90).red, 90);
}

TEST_F(BitmapFontTest, RenderTextDrawsOpaqueCharactersAndSkipsTransparentOnes)
{
    std::unique_ptr<TFrame> image = FontImage({1, 1}, 1);
    TRGBTable8 table = TableWithEntry(10, 255, 0, 0);
    table[11] = TRGBTableEntry{0, 0, 255, 0};
    image->setPalette(table, fpsOverrideBackup);
    TBitmapFont font(QStringLiteral("f"), *image, nullptr);
    font.setSpaceWidth(1);
    font.setKerning(1);

    TBaseBitmap bitmap;
    bitmap.resize(6, 2, true);
    bitmap.fill(TPixel::fromDword(0xFF00FF00));
    TBitmapFontRenderer::renderText(font, bitmap, QStringLiteral("! \""), 1, 1);
    TPixel pixel;
    bitmap.getPixel(1, 1, pixel);
    EXPECT_EQ(pixel.data, 0xFFFF0000u);
    bitmap.getPixel(4, 1, pixel); // 1 + (1 + kerning 1) + space 1
    EXPECT_EQ(pixel.data, 0xFF0000FFu);
    // Kerning only moves the next character; its column is not painted and keeps the green
    // background.
    bitmap.getPixel(2, 1, pixel);
    EXPECT_EQ(pixel.data, 0xFF00FF00u);

    TBaseBitmap lines;
    lines.resize(5, 3, true);
    lines.fill(TPixel::fromDword(0xFF00FF00));
    // Aligning several lines in a bitmap counts kerning in the line width, unlike
    // createTextFrames.
    TBitmapFontRenderer::renderText(font, lines, 0, {QStringLiteral("!"), QStringLiteral("\"")}, taRightJustify);
    lines.getPixel(3, 0, pixel); // width with kerning is 2: the character sits at 5 - 2
    EXPECT_EQ(pixel.data, 0xFFFF0000u);
    lines.getPixel(3, 1, pixel);
    EXPECT_EQ(pixel.data, 0xFF0000FFu);
}

} // namespace
