/*
 * Turns palette entries into prefixed text and back. Encoding goes through a table of 256 slots,
 * while decoding splits the text and hands each half of an entry to its own small parser. Decoding
 * is lenient: once the prefix matches, malformed parts are skipped and the call still succeeds.
 */
#include "ui/controls/palette_selection_text.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

std::optional<int32_t> ParseIndex(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    int32_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Stopping past 255 keeps long digit runs from overflowing.
        if (value > 255)
            return std::nullopt;
    }
    return value;
}

uint32_t HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return 0;
}

uint32_t ParseColor(const QString& text)
{
    // The padding goes on the right and longer text is cut, so "F" reads as F00000 and "12345678"
    // as 123456.
    const QString digits = text.leftJustified(6, QLatin1Char('0'), true);
    uint32_t color = 0;
    for (const QChar c : digits)
        color = color << 4 | HexDigit(c);
    return color;
}

} // namespace

const QString& TPaletteSelectionText::prefix()
{
    static const QString text = QStringLiteral("PALETTE-SELECTION:");
    return text;
}

QString TPaletteSelectionText::encode(const std::vector<TPaletteSelectionEntry>& entries)
{
    // Using the index as the slot both sorts the entries and drops duplicates; an empty optional
    // keeps an absent entry apart from black, which is 0.
    std::array<std::optional<uint32_t>, 256> colors;
    for (const TPaletteSelectionEntry& entry : entries)
        if (entry.index >= 0 && entry.index <= 255)
            colors[static_cast<size_t>(entry.index)] = entry.color & 0xFFFFFFu;
    QString text = prefix();
    for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i])
            text += QStringLiteral("%1=#%2;").arg(i).arg(*colors[i], 6, 16, QLatin1Char('0')).toUpper();
    return text;
}

bool TPaletteSelectionText::decode(const QString& text, std::vector<TPaletteSelectionEntry>& entries)
{
    entries.clear();
    if (!text.startsWith(prefix()))
        return false;
    const QStringList parts = text.mid(prefix().size()).split(QLatin1Char(';'));
    for (const QString& part : parts) {
        const QStringList fields = part.split(QStringLiteral("=#"));
        // The ";" that ends an encoded text leaves an empty last part, which has one field and is
        // dropped here.
        if (fields.size() != 2)
            continue;
        const std::optional<int32_t> index = ParseIndex(fields[0]);
        if (!index)
            continue;
        entries.push_back({*index, ParseColor(fields[1])});
    }
    return true;
}
