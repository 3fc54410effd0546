#include "canvas/tile_index_font.h"

#include <array>
#include <memory>

#include "model/image/frame.h"
#include "model/paint/bitmap_font.h"

namespace {

constexpr int32_t GlyphWidth = 3;
constexpr int32_t GlyphHeight = 5;
constexpr uint8_t Separator = 0;
constexpr uint8_t Transparent = 1;
constexpr uint8_t Ink = 2;

// Rows of "0" to "9", three bits each, the leftmost pixel in the high bit.
constexpr std::array<std::array<uint8_t, GlyphHeight>, 10> Digits{{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

// Codes 33 ("!") to 47 ("/") come before the digits: "!" is one blank
// column (the image's second pixel must hold the transparent colour), the
// others have no columns.
std::unique_ptr<TBitmapFont> BuildFont()
{
    constexpr int32_t blanks = 47 - 33; // "\"" .. "/"
    const int32_t width = 1 + (1 + 1) + blanks + static_cast<int32_t>(Digits.size()) * (GlyphWidth + 1);
    TFrame image;
    image.resize(width, 1 + GlyphHeight);
    image.fill(Transparent);
    int32_t x = 0;
    image.setPixel(x++, 0, Separator);
    image.setPixel(x++, 0, Transparent); // "!": one blank column
    image.setPixel(x++, 0, Separator);
    for (int32_t i = 0; i < blanks; ++i)
        image.setPixel(x++, 0, Separator);
    for (const auto& glyph : Digits)
    {
        for (int32_t row = 0; row < GlyphHeight; ++row)
            for (int32_t column = 0; column < GlyphWidth; ++column)
                if ((glyph[static_cast<size_t>(row)] >> (GlyphWidth - 1 - column)) & 1)
                    image.setPixel(x + column, 1 + row, Ink);
        x += GlyphWidth;
        image.setPixel(x++, 0, Separator);
    }
    TRGBTable8 table{};
    table[Ink] = TRGBTableEntry{255, 255, 255, 0};
    image.setPalette(table, fpsOverrideBackup);
    auto font = std::make_unique<TBitmapFont>(QStringLiteral("tile indices"), image, nullptr);
    font->setSpaceWidth(GlyphWidth);
    return font;
}

} // namespace

TBitmapFont& TileIndexFont()
{
    static const std::unique_ptr<TBitmapFont> font = BuildFont();
    return *font;
}
