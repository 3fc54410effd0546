#pragma once

// The first and second drawing colours as the upper control panel changes
// them: each choice lands in the shared drawing values, the brush follows the
// first colour, and the bus hears of the change.

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class TProject;

class TDrawingColorSelection
{
public:
    // The colour of the plane being edited; transparent marks it as drawn
    // transparent. Tells the bus (TDrawingColorChangedEvent).
    static void selectFirstColor(int32_t index, bool transparent);
    static void selectSecondColor(int32_t index, bool transparent);
    // The brush takes the first colour of the plane being edited, keeping its transparent colour.
    static void colorBrushWithFirstColor();

    // Swaps the pair; both lose their forced transparency.
    static void flipColors();
    // White first, black second: the nearest entries of the active palette.
    static void resetColors();
    // The colour that stands for transparency: the active layer's transparent
    // colour, else the layer stack's background colour. Nothing without a project.
    static std::optional<int32_t> transparencyColor(const TProject& project);
    // As first (left button) or second colour, forced transparent.
    static void selectTransparency(const TProject& project, bool asFirst);

    // Whether a colour marked transparent is drawn as such in the project:
    // it edits colour and alpha (or alpha only) with an alpha plane, or its
    // active layer has a transparent colour.
    static bool transparencyPossible(const TProject* project);
};

// A colour box: the colour, or 8 x 8 squares of the two pattern colours
// (pattern1 where the row and column block parities are equal), framed black
// with a white line inside.
QImage PaintColorBox(int32_t width, int32_t height, const QColor& color, bool checkerboard, const QColor& pattern1,
                     const QColor& pattern2);
