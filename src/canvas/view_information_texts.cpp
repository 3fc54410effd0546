/*
 * Turns positions, sizes, angles and tile or brush data into short display texts, and finds the
 * character code at a column of a font image. The functions keep no state; each result depends on
 * the arguments alone. The tile mode decides whether a position is written as a pixel, a tile cell
 * or both, and the one-based offset is added after any division into tiles. Tile sizes must not be
 * zero, as they are used as divisors.
 */
#include "canvas/view_information_texts.h"

#include <cmath>

#include "model/image/frame.h"

namespace {

QString CoordinateText(double value, bool withFraction)
{
    // Up to 15 significant digits without trailing zeros: 12.50 reads "12.5" and 3.0 reads "3".
    if (withFraction)
        return QString::number(value, 'g', 15);
    // Floored, not cut off, so -0.5 belongs to pixel -1 and not to pixel 0.
    return QString::number(static_cast<int64_t>(std::floor(value)));
}

QString IntegerPointText(int64_t x, int64_t y, bool startWithOne)
{
    const int64_t offset = startWithOne ? 1 : 0;
    return QString::number(x + offset) + QLatin1Char(':') + QString::number(y + offset);
}

int64_t Truncated(double value)
{
    return static_cast<int64_t>(std::trunc(value));
}

QString TileCellText(const TFloatPoint& position, const TTileGeometry& tiles, bool startWithOne)
{
    // The fraction goes before the integer division: x = 47.9 becomes 47, and with tiles 8 wide
    // that is cell 5.
    return IntegerPointText(Truncated(position.Fx) / tiles.tileWidth, Truncated(position.Fy) / tiles.tileHeight,
                            startWithOne);
}

} // namespace

QString PointText(const TFloatPoint& point, bool withFraction, bool startWithOne)
{
    if (point.isEmpty())
        return {};
    const double offset = startWithOne ? 1 : 0;
    return CoordinateText(point.Fx + offset, withFraction) + QLatin1Char(':')
           + CoordinateText(point.Fy + offset, withFraction);
}

QString CursorPositionText(const TFloatPoint& position, bool showFraction, const TTileGeometry& tiles,
                           bool startWithOne)
{
    if (position.isEmpty())
        return {};
    switch (tiles.mode) {
    case tdmTileModification:
        // With 8 x 8 tiles, 40:17 lies in cell 40 / 8 = 5, 17 / 8 = 2 at place 40 % 8 = 0, 17 % 8
        // = 1. Counting from one raises all three pairs: "41:18 (6:3, 1:2)". The fraction is left
        // out here whatever showFraction says.
        return PointText(position, false, startWithOne) + QStringLiteral(" (")
               + TileCellText(position, tiles, startWithOne) + QStringLiteral(", ")
               + IntegerPointText(Truncated(position.Fx) % tiles.tileWidth,
                                  Truncated(position.Fy) % tiles.tileHeight, startWithOne)
               + QLatin1Char(')');
    case tdmTilePlacement:
        return TileCellText(position, tiles, startWithOne);
    case tdmNoTiles:
        break;
    }
    return PointText(position, showFraction, startWithOne);
}

QString StartEndText(const TFloatPoint& position, const TTileGeometry& tiles, bool startWithOne)
{
    if (position.isEmpty())
        return {};
    // Tile modification gets the plain pixel here, without the cell that CursorPositionText adds.
    if (tiles.mode == tdmTilePlacement)
        return TileCellText(position, tiles, startWithOne);
    return PointText(position, false, startWithOne);
}

QString ObjectSizeText(int32_t width, int32_t height, const TTileGeometry& tiles)
{
    if (tiles.mode == tdmTilePlacement) {
        // Only whole tiles count: 20 pixels with tiles 8 wide give 2.
        width /= tiles.tileWidth;
        height /= tiles.tileHeight;
    }
    return QString::number(width) + QLatin1Char('x') + QString::number(height);
}

QString AngleText(double angle)
{
    return QString::number(angle, 'f', 2) + QChar(0x00B0);
}

QString BrushDetailsText(int32_t width, int32_t height, int32_t currentFrame, int32_t frameCount, bool generated,
                         bool alpha)
{
    QString text = QString::number(width) + QLatin1Char('x') + QString::number(height);
    if (frameCount > 1)
        text += QStringLiteral(" [%1/%2]").arg(currentFrame).arg(frameCount);
    // One blank stands before the letters, so it is added once even when both follow.
    if (generated || alpha) {
        text += QLatin1Char(' ');
        if (generated)
            text += QLatin1Char('S');
        if (alpha)
            text += QLatin1Char('A');
    }
    return text;
}

QString ProjectSizeText(int32_t width, int32_t height, int32_t frameCount)
{
    return QStringLiteral("%1x%2 [%3]").arg(width).arg(height).arg(frameCount);
}

QString TileInfoText(int32_t tileIndex, bool mirrorX, bool mirrorY)
{
    QString text = QString::number(tileIndex);
    if (mirrorX || mirrorY) {
        text += QStringLiteral(" M");
        if (mirrorX)
            text += QLatin1Char('x');
        if (mirrorY)
            text += QLatin1Char('y');
    }
    return text;
}

int32_t FontCharacterCode(const TFrame& frame, int32_t x)
{
    const int32_t width = frame.width();
    // The two pixels compared below must exist before they are read.
    if (width < 2 || frame.height() < 1)
        return -1;
    const uint8_t marker = frame.getPixel(0, 0);
    if (frame.getPixel(1, 0) == marker)
        return -1;
    if (x < 0 || x >= width)
        return 32;
    // Column 0 is itself a marker, so columns inside the frame start at 33. With markers in
    // columns 0, 2 and 6, column 1 gives 33, columns 2 to 5 give 34 and column 6 gives 35.
    int32_t code = 32;
    for (int32_t column = 0; column <= x; ++column)
        if (frame.getPixel(column, 0) == marker)
            ++code;
    return code;
}
