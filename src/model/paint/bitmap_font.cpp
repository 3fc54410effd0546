/*
 * Cuts one font image into a colour frame per character, with a parallel alpha frame when a
 * matching alpha image is given, and answers lookups and widths from them. setData fills both
 * vectors in the order of the character codes, and getChar turns a code into one index that serves
 * both. The two table pointers are taken from the first frames, so setData resets them whenever it
 * drops the frames.
 */
#include "model/paint/bitmap_font.h"

#include <algorithm>
#include <limits>

TBitmapFont::TBitmapFont() = default;

TBitmapFont::TBitmapFont(const QString& name, const TFrame& colorFrame, const TFrame* alphaFrame) : FName(name)
{
    setData(colorFrame, alphaFrame);
}

TBitmapFont::~TBitmapFont() = default;

int32_t SaturateToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

namespace
{
// The columns from..to (inclusive) of rows 1 onward as a frame with the image's tables.
std::unique_ptr<TFrame> CutCharacter(const TFrame& image, int32_t from, int32_t width, int32_t height)
{
    auto character = std::make_unique<TFrame>();
    if (!character->resize(width, height))
        return nullptr;
    // Row 0 is left out because it holds the separators. From 5 with a width of 3 copies columns 5
    // to 7.
    image.copyTo(character.get(), from, 1, from + width - 1, image.height() - 1, 0, 0);
    character->setPalettes(image);
    return character;
}
} // namespace

void TBitmapFont::setData(const TFrame& colorFrame, const TFrame* alphaFrame)
{
    FCharacterColorBitmaps.clear();
    FCharacterAlphaBitmaps.clear();
    FHeight = colorFrame.height() - 1;
    FTransparentColor = -1;
    FRGBTable = nullptr;
    FAlphaTable = nullptr;
    if (colorFrame.height() < 2)
        return;

    const int32_t imageWidth = colorFrame.width();
    const uint8_t separator = colorFrame.getPixel(0, 0);
    FTransparentColor = colorFrame.getPixel(1, 0);
    // Both images are cut at the same columns, so an alpha image of another size is ignored as a
    // whole.
    const bool withAlpha = alphaFrame != nullptr && alphaFrame->width() == imageWidth &&
                           alphaFrame->height() == colorFrame.height();

    int32_t start = 1;
    while (start < imageWidth) {
        // Two separators side by side hold a character of no columns (a font
        // file's glyph that only moves the pen, or not even that).
        int32_t position = start;
        // With separators at columns 0, 4 and 5, the first run goes from 1 to 4 and gives a width
        // of 3; the next starts at 5 and stops at once with a width of 0. The last character may
        // also end at the image edge without a separator.
        while (position < imageWidth && colorFrame.getPixel(position, 0) != separator)
            ++position;
        const int32_t width = position - start;

        std::unique_ptr<TFrame> character = CutCharacter(colorFrame, start, width, FHeight);
        if (!character)
            break;
        std::unique_ptr<TFrame> alphaCharacter;
        if (withAlpha) {
            alphaCharacter = CutCharacter(*alphaFrame, start, width, FHeight);
            if (!alphaCharacter)
                break;
        }
        // Nothing is pushed until both cuts have succeeded, which keeps the vectors equally long
        // when the loop breaks.
        FCharacterColorBitmaps.push_back(std::move(character));
        if (alphaCharacter)
            FCharacterAlphaBitmaps.push_back(std::move(alphaCharacter));
        start = position + 1;
    }

    if (!FCharacterColorBitmaps.empty())
        FRGBTable = FCharacterColorBitmaps.front()->getRgbTablePtr();
    if (!FCharacterAlphaBitmaps.empty())
        FAlphaTable = &FCharacterAlphaBitmaps.front()->getGrayScalePalette();
}

bool TBitmapFont::getChar(uint8_t asciiCode, const TFrame*& colorFrame, const TFrame*& alphaFrame) const
{
    colorFrame = nullptr;
    alphaFrame = nullptr;
    const int32_t count = getCharCount();
    int32_t index = asciiCode - FirstCharacterCode;
    // Only a code past the last character is retried. In a font of 64 characters, 'a' (97) gives
    // index 64, so it is looked up as 'A' (65) at index 32.
    if (index >= count) {
        const int32_t upper = (asciiCode >= 'a' && asciiCode <= 'z') ? asciiCode - ('a' - 'A') : asciiCode;
        index = upper - FirstCharacterCode;
    }
    if (index < 0 || index >= count)
        return false;
    colorFrame = FCharacterColorBitmaps[static_cast<size_t>(index)].get();
    if (!FCharacterAlphaBitmaps.empty())
        alphaFrame = FCharacterAlphaBitmaps[static_cast<size_t>(index)].get();
    return true;
}

int32_t TBitmapFont::getTextWidth(const QString& text) const
{
    int64_t width = 0;
    for (QChar character : text) {
        const uint8_t code = characterCode(character);
        const TFrame* colorFrame = nullptr;
        const TFrame* alphaFrame = nullptr;
        if (code == SpaceCode)
            width += FSpaceWidth;
        else if (getChar(code, colorFrame, alphaFrame))
            width += int64_t{colorFrame->width()} + FKerning;
    }
    return SaturateToInt32(width);
}
