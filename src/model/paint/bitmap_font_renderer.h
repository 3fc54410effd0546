#pragma once

// TBitmapFontRenderer: measures text set in a bitmap font and draws it into
// 32-bit bitmaps or into new indexed frames (for text brushes).

#include <cstdint>
#include <memory>

#include <QString>
#include <QStringList>

class TBaseBitmap;
class TBitmapFont;
class TFrame;

enum TAlignment : int32_t { taLeftJustify, taRightJustify, taCenter };

class TBitmapFontRenderer
{
public:
    // Lines from the top at `padding`, each aligned within the padded width;
    // stops at the first line that starts below the padded height.
    static void renderText(const TBitmapFont& font, TBaseBitmap& destinationBitmap, int32_t padding,
                           const QStringList& text, TAlignment textAlign);
    // One line with its top-left at (x, y).
    static void renderText(const TBitmapFont& font, TBaseBitmap& destinationBitmap, const QString& text, int32_t x,
                           int32_t y);
    // New frames holding the text: the colour frame filled with the font's
    // transparent colour, with an alpha font also an alpha frame. Empty result
    // on success, else the error text (no frames then).
    static QString createTextFrames(const TBitmapFont& font, std::unique_ptr<TFrame>& destinationColorFrame,
                                    std::unique_ptr<TFrame>& destinationAlphaFrame, const QStringList& text,
                                    TAlignment textAlign);
    static int32_t getTextHeight(const TBitmapFont& font, const QStringList& text);
    // The widest line; spaces and unknown characters count the space width,
    // known characters their width without kerning.
    static int32_t getTextWidth(const TBitmapFont& font, const QStringList& text);

    static constexpr int32_t MaxTextWidth = 32000;

private:
    static int32_t lineWidth(const TBitmapFont& font, const QString& line);
};
