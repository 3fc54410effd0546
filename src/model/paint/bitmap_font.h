#pragma once

// TBitmapFont: character images cut out of one font image. Row 0 of the image
// separates the characters: pixel (0, 0) holds the separator colour, pixel
// (1, 0) the font's transparent colour, and from column 1 on every character
// runs up to the next separator pixel (none between two side by side). Rows 1 onward hold the characters,
// which stand for the codes 33 ("!") onward; the space is not in the image.

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "base/types.h"
#include "model/image/frame.h"

class TBitmapFont
{
public:
    static constexpr int32_t FirstCharacterCode = 33;
    static constexpr int32_t SpaceCode = 32;

    // No characters: setData must follow before any other use.
    TBitmapFont();
    TBitmapFont(const QString& name, const TFrame& colorFrame, const TFrame* alphaFrame);
    TBitmapFont(const TBitmapFont&) = delete;
    TBitmapFont& operator=(const TBitmapFont&) = delete;
    ~TBitmapFont();

    // Replaces the characters by those cut from the image (and the alpha
    // image of the same size, when given).
    void setData(const TFrame& colorFrame, const TFrame* alphaFrame);

    // The frames of a character code (one byte); a lower-case letter missing
    // from the font falls back to its upper-case one. False, both none, when
    // the font has no image for the code (never for codes below 33).
    bool getChar(uint8_t asciiCode, const TFrame*& colorFrame, const TFrame*& alphaFrame) const;
    bool isAlphaEnabled() const { return !FCharacterAlphaBitmaps.empty(); }
    int32_t getCharCount() const { return static_cast<int32_t>(FCharacterColorBitmaps.size()); }
    // Spaces count the space width, known characters their width plus the
    // kerning, unknown ones nothing.
    int32_t getTextWidth(const QString& text) const;

    const QString& name() const { return FName; }
    void setName(const QString& value) { FName = value; }
    int32_t spaceWidth() const { return FSpaceWidth; }
    void setSpaceWidth(int32_t value) { FSpaceWidth = value; }
    int32_t lineDistance() const { return FLineDistance; }
    void setLineDistance(int32_t value) { FLineDistance = value; }
    int32_t kerning() const { return FKerning; }
    void setKerning(int32_t value) { FKerning = value; }
    int32_t height() const { return FHeight; }
    // -1 before the first setData.
    int32_t transparentColor() const { return FTransparentColor; }
    // The tables of the first character; none before characters are cut.
    const TRGBTable8* RGBTable() const { return FRGBTable; }
    const TByteArray8* AlphaTable() const { return FAlphaTable; }

    // The one-byte code by which a text character is looked up.
    static uint8_t characterCode(QChar character) { return static_cast<uint8_t>(character.unicode() & 0xFFu); }

private:
    std::vector<std::unique_ptr<TFrame>> FCharacterColorBitmaps;
    std::vector<std::unique_ptr<TFrame>> FCharacterAlphaBitmaps;
    int32_t FSpaceWidth = 0;
    int32_t FLineDistance = 0;
    int32_t FKerning = 0;
    QString FName;
    int32_t FHeight = 0;
    int32_t FTransparentColor = -1;
    const TRGBTable8* FRGBTable = nullptr;
    const TByteArray8* FAlphaTable = nullptr;
};

// Sums of widths saturate instead of overflowing.
int32_t SaturateToInt32(int64_t value);
