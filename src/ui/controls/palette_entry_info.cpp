/*
 * Formats a palette entry as one line of text, packing its channels into a single number for the
 * hexadecimal part.
 */
#include "ui/controls/palette_entry_info.h"

QString PaletteEntryInfoText(int32_t index, const TRGBTableEntry& color)
{
    const uint32_t rgb = (uint32_t{color.red} << 16) | (uint32_t{color.green} << 8) | color.blue;
    // The mask keeps the hexadecimal index at two digits, so 256 gives "256/$00".
    return QStringLiteral("%1/$%2=%3,%4,%5 #%6")
        .arg(index)
        .arg(QStringLiteral("%1").arg(index & 0xFF, 2, 16, QLatin1Char('0')).toUpper())
        .arg(color.red)
        .arg(color.green)
        .arg(color.blue)
        .arg(QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper());
}
