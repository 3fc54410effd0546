/*
 * Measures and draws bitmap-font text by moving a pen along each line. WalkLine keeps the pen and
 * hands each known character to a callback, which either presents it through a TCharacterView for
 * a 32-bit bitmap or copies its raw indices into a new frame. Drawing into bitmaps uses the font's
 * kerning, while the frames are measured and filled without it, so lineWidth and the pen must keep
 * to the same advances there. Lines follow each other at the font height plus the line distance.
 */
#include "model/paint/bitmap_font_renderer.h"

#include <algorithm>
#include <limits>

#include "core/text_table.h"
#include "model/image/base_bitmap.h"
#include "model/paint/bitmap_font.h"
#include "model/image/frame.h"
#include "model/image/indexed_bitmap.h"

namespace
{
// The alignment offset of a line of lineWidth within width.
int32_t AlignedX(TAlignment textAlign, int32_t width, int32_t lineWidth)
{
    // For a line of 40 in a width of 100 this gives 60 at the right, 30 in the centre and 0 at the
    // left.
    switch (textAlign) {
    case taRightJustify:
        return width - lineWidth;
    case taCenter:
        return (width - lineWidth) / 2;
    case taLeftJustify:
        break;
    }
    return 0;
}

// Presents one character as 32-bit pixels.
class TCharacterView
{
public:
    // The two bitmaps are reused for each character, so a returned reference shows the latest
    // character only and must be drawn before the next call. The font is held by reference and has
    // to outlive the view.
    explicit TCharacterView(const TBitmapFont& font) : FFont(font) {}

    // With the character's own tables (several-line rendering).
    const TBaseBitmap& withOwnTables(const TFrame& colorFrame, const TFrame* alphaFrame)
    {
        // A character with an alpha frame is presented through that frame; the font's transparent
        // colour matters only for characters without one.
        if (alphaFrame != nullptr) {
            FAlpha.setDataSource(colorFrame, *alphaFrame, *colorFrame.getRgbTablePtr());
            return FAlpha;
        }
        FSimple.setDataSource(colorFrame, *colorFrame.getRgbTablePtr(), FFont.transparentColor());
        return FSimple;
    }

    // With the font's tables (one-line rendering).
    const TBaseBitmap& withFontTables(const TFrame& colorFrame, const TFrame* alphaFrame)
    {
        // The font's table is that of its first character, so a whole line shares one palette; the
        // character's own table serves only when the font has none.
        const TRGBTable8& rgbTable = FFont.RGBTable() != nullptr ? *FFont.RGBTable() : *colorFrame.getRgbTablePtr();
        if (alphaFrame != nullptr && FFont.AlphaTable() != nullptr) {
            FAlpha.setDataSource(colorFrame.picture().getPointer(0), alphaFrame->picture().getPointer(0),
                                 colorFrame.width(), colorFrame.height(), rgbTable, *FFont.AlphaTable());
            return FAlpha;
        }
        FSimple.setDataSource(colorFrame, rgbTable, FFont.transparentColor());
        return FSimple;
    }

private:
    const TBitmapFont& FFont;
    TIndexedBitmapSimpleTransparency FSimple;
    TIndexedBitmapAlphaTransparency FAlpha;
};

// Walks the characters of a line: calls draw(colorFrame, alphaFrame, penX)
// for every known character and returns nothing; the pen advances by the
// space width for spaces and unknown characters and by the character width
// plus `kerning` for known ones.
template <typename Draw>
void WalkLine(const TBitmapFont& font, const QString& line, int32_t startX, int32_t kerning, Draw draw)
{
    // The pen is 64 bits wide so that long lines cannot wrap it; it is narrowed only after the
    // range check below. Starting at 10, a character of width 5 with kerning 1 moves it to 16.
    int64_t penX = startX;
    for (QChar character : line) {
        const uint8_t code = TBitmapFont::characterCode(character);
        const TFrame* colorFrame = nullptr;
        const TFrame* alphaFrame = nullptr;
        if (code != TBitmapFont::SpaceCode && font.getChar(code, colorFrame, alphaFrame)) {
            // Past the 32-bit range nothing more can land in a bitmap.
            if (penX > std::numeric_limits<int32_t>::max() || penX < std::numeric_limits<int32_t>::min())
                return;
            draw(*colorFrame, alphaFrame, static_cast<int32_t>(penX));
            penX += int64_t{colorFrame->width()} + kerning;
        } else {
            penX += font.spaceWidth();
        }
    }
}
// Copies the pixels (not the tables) of source into dest at (x, y), clipped.
void CopyPixelsClipped(const TFrame& source, TFrame& dest, int32_t x, int32_t y)
{
    for (int32_t row = 0; row < source.height(); ++row) {
        // Widened before adding, so a y near the 32-bit limit cannot overflow. Rows above or below
        // the destination are skipped one by one, which lets a partly visible character keep its
        // other rows.
        const int64_t destY = int64_t{y} + row;
        if (destY < 0 || destY >= dest.height())
            continue;
        // setPixels skips what falls left of the frame and cuts at its right edge.
        dest.setPixels(x, static_cast<int32_t>(destY), source.picture().getPointer(int64_t{row} * source.width()),
                       source.width());
    }
}
} // namespace

int32_t TBitmapFontRenderer::lineWidth(const TBitmapFont& font, const QString& line)
{
    int64_t width = 0;
    for (QChar character : line) {
        const TFrame* colorFrame = nullptr;
        const TFrame* alphaFrame = nullptr;
        const uint8_t code = TBitmapFont::characterCode(character);
        // These are the advances of WalkLine with a kerning of 0. Changing one without the other
        // would make createTextFrames misalign or cut its lines.
        if (code != TBitmapFont::SpaceCode && font.getChar(code, colorFrame, alphaFrame))
            width += colorFrame->width();
        else
            width += font.spaceWidth();
    }
    return SaturateToInt32(width);
}

int32_t TBitmapFontRenderer::getTextWidth(const TBitmapFont& font, const QStringList& text)
{
    int32_t width = 0;
    for (const QString& line : text)
        width = std::max(width, lineWidth(font, line));
    return width;
}

int32_t TBitmapFontRenderer::getTextHeight(const TBitmapFont& font, const QStringList& text)
{
    const int64_t lines = text.size();
    // There is one gap fewer than there are lines: 3 lines of height 10 at distance 2 take 34
    // rows. An empty list gives minus one line distance, which createTextFrames raises to 0.
    return SaturateToInt32(lines * font.height() + (lines - 1) * font.lineDistance());
}

void TBitmapFontRenderer::renderText(const TBitmapFont& font, TBaseBitmap& destinationBitmap, int32_t padding,
                                     const QStringList& text, TAlignment textAlign)
{
    TCharacterView view(font);
    TBaseBitmap lineBitmap;
    int64_t y = padding;
    for (const QString& line : text) {
        // Only the start of a line is tested. In a bitmap of height 100 with padding 10, a line
        // starting at 89 is still drawn and may reach into the padding, while one starting at 90
        // ends the loop.
        if (y >= int64_t{destinationBitmap.getHeight()} - padding)
            break;
        const int32_t width = font.getTextWidth(line);
        // A line that is empty, has no width or cannot get its bitmap is left out, but y still
        // advances below, so the following lines keep their places.
        if (!line.isEmpty() && width > 0 && lineBitmap.resize(width, font.height(), true)) {
            // The same bitmap serves every line, so it must be emptied before the characters of
            // the next one are set.
            lineBitmap.clear();
            WalkLine(font, line, 0, font.kerning(), [&](const TFrame& colorFrame, const TFrame* alphaFrame, int32_t x) {
                lineBitmap.setPixels(x, 0, colorFrame.width(), colorFrame.height(),
                                     view.withOwnTables(colorFrame, alphaFrame), 0, 0);
            });
            const int64_t x = textAlign == taLeftJustify ? padding
                              : textAlign == taRightJustify
                                  ? int64_t{destinationBitmap.getWidth()} - width - padding
                                  : (int64_t{destinationBitmap.getWidth()} - width - 2 * int64_t{padding}) / 2;
            destinationBitmap.combinePixels(SaturateToInt32(x), static_cast<int32_t>(y), width, font.height(),
                                            lineBitmap, 0, 0, 255);
        }
        y += int64_t{font.lineDistance()} + font.height();
    }
}

void TBitmapFontRenderer::renderText(const TBitmapFont& font, TBaseBitmap& destinationBitmap, const QString& text,
                                     int32_t x, int32_t y)
{
    // Text that measures nothing, such as characters unknown to the font, needs no walk.
    if (text.isEmpty() || font.getTextWidth(text) <= 0)
        return;
    TCharacterView view(font);
    // Here each character is combined directly with the destination at the pen position, without a
    // bitmap for the line in between.
    WalkLine(font, text, x, font.kerning(), [&](const TFrame& colorFrame, const TFrame* alphaFrame, int32_t penX) {
        destinationBitmap.combinePixels(penX, y, colorFrame.width(), colorFrame.height(),
                                        view.withFontTables(colorFrame, alphaFrame), 0, 0, 255);
    });
}

QString TBitmapFontRenderer::createTextFrames(const TBitmapFont& font, std::unique_ptr<TFrame>& destinationColorFrame,
                                              std::unique_ptr<TFrame>& destinationAlphaFrame, const QStringList& text,
                                              TAlignment textAlign)
{
    // Both results are dropped first, so the error returns leave the caller without frames, even
    // if it passed in old ones.
    destinationColorFrame.reset();
    destinationAlphaFrame.reset();
    const int32_t width = getTextWidth(font, text);
    // No lines make no rows.
    const int32_t height = std::max(getTextHeight(font, text), 0);
    // The limit is checked before any frame is allocated; a width of exactly MaxTextWidth is still
    // accepted.
    if (width > MaxTextWidth)
        return GetText(QStringLiteral("STRING_CONST.0230"));

    auto colorFrame = std::make_unique<TFrame>();
    std::unique_ptr<TFrame> alphaFrame;
    bool sized = colorFrame->resize(width, height);
    if (sized && font.isAlphaEnabled()) {
        alphaFrame = std::make_unique<TFrame>();
        sized = alphaFrame->resize(width, height);
    }
    if (!sized)
        return GetText(QStringLiteral("STRING_CONST.022E"));

    // A font without characters reports -1 as its transparent colour, which would become 255 in a
    // byte; index 0 is used instead.
    colorFrame->fill(static_cast<uint8_t>(std::max(font.transparentColor(), 0)));
    if (font.RGBTable() != nullptr)
        colorFrame->setPalette(*font.RGBTable(), fpsOverrideBackup);
    if (alphaFrame) {
        // Alpha starts at 0 so that places no character covers stay unpainted.
        alphaFrame->fill(0);
        if (font.AlphaTable() != nullptr) {
            // The alpha table holds grey levels, while setPalette takes RGB entries, so it is
            // converted first.
            TRGBTable8 grays{};
            GrayLevelsToRgbTable(*font.AlphaTable(), grays);
            alphaFrame->setPalette(grays, fpsOverrideBackup);
        }
    }

    int64_t y = 0;
    for (const QString& line : text) {
        if (!line.isEmpty()) {
            // Aligned by the width the pen really covers, so that no line is cut.
            const int32_t startX = AlignedX(textAlign, width, lineWidth(font, line));
            // The kerning is 0 because the frame width was measured without it; a positive kerning
            // here could push the last characters past the right edge.
            WalkLine(font, line, startX, 0, [&](const TFrame& character, const TFrame* alphaCharacter, int32_t x) {
                const int32_t top = static_cast<int32_t>(y);
                CopyPixelsClipped(character, *colorFrame, x, top);
                if (alphaFrame && alphaCharacter != nullptr)
                    CopyPixelsClipped(*alphaCharacter, *alphaFrame, x, top);
            });
        }
        y += int64_t{font.lineDistance()} + font.height();
        // Any line starting at or beyond the last row would be clipped away completely.
        if (y >= height)
            break;
    }
    // The frames are handed over only when finished. The alpha result stays null for a font
    // without alpha.
    destinationColorFrame = std::move(colorFrame);
    destinationAlphaFrame = std::move(alphaFrame);
    return QString();
}
