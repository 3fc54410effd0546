/*
 * Turns numbers, raw bytes and colour values into hex or padded decimal text, reads hex back,
 * splits text, and rewrites the shortcut shown in a caption. The hex writers share one helper that
 * appends two upper-case digits per byte, and the reader undoes this pair by pair.
 */
#include "base/string_utils.h"

#include "base/shortcut_text.h"

#include <QRegularExpression>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

void AppendHexByte(QString& text, uint8_t value)
{
    text += QLatin1Char(HexDigits[value >> 4]);
    text += QLatin1Char(HexDigits[value & 0x0F]);
}

// '0' (48) gives 0 and 'A' (65) gives 10. A lower-case 'a' (97) would give 42, so HexToBytes turns
// its text to upper case first.
uint32_t HexCharValue(QChar c)
{
    const uint32_t code = c.unicode();
    return code <= 64 ? code - 48 : code - 55; // wraps for non-digits, by design
}

} // namespace

QStringList SplitToStringList(const QString& text, QChar delimiter)
{
    // Without this, splitting an empty text would give one empty item. Empty items inside a text
    // stay: "a,,b" gives three.
    if (text.isEmpty())
        return {};
    return text.split(delimiter, Qt::KeepEmptyParts);
}

QString FormatColorInfo(int32_t index, int32_t red, int32_t green, int32_t blue,
                        bool singleChannel, int32_t alpha)
{
    QString text = QString::number(index) + QLatin1Char('/');
    if (singleChannel) {
        text += QString::number(red) + QStringLiteral(" #");
        AppendHexByte(text, static_cast<uint8_t>(red));
    } else {
        text += QString::number(red) + QLatin1Char(',') + QString::number(green) + QLatin1Char(',')
                + QString::number(blue) + QStringLiteral(" #");
        AppendHexByte(text, static_cast<uint8_t>(red));
        AppendHexByte(text, static_cast<uint8_t>(green));
        AppendHexByte(text, static_cast<uint8_t>(blue));
    }
    if (alpha != -1) {
        // Whole percent without the fraction: alpha 128 gives 12800 / 255 = 50, written as ", 50
        // $80".
        text += QStringLiteral(", ") + QString::number(int64_t{alpha} * 100 / 255) + QStringLiteral(" $");
        AppendHexByte(text, static_cast<uint8_t>(alpha));
    }
    return text;
}

QString IntToHexBytes(int64_t value, int32_t byteCount)
{
    QString text;
    if (byteCount < 1)
        return text;
    const uint64_t bits = static_cast<uint64_t>(value);
    text.reserve(byteCount * 2);
    // Highest byte first. From the ninth byte on, the shift would reach 64 bits, which is
    // undefined, so zeros are written there, for negative values too.
    for (int32_t i = byteCount - 1; i >= 0; --i)
        AppendHexByte(text, i < 8 ? static_cast<uint8_t>(bits >> (8 * i)) : 0);
    return text;
}

QString IntToStrZeroPadded(int64_t value, int32_t minLength)
{
    QString text = QString::number(value);
    if (text.size() < minLength)
        text.prepend(QString(minLength - text.size(), QLatin1Char('0')));
    return text;
}

QString BytesToHex(const void* buffer, int64_t byteCount)
{
    QString text;
    if (byteCount < 1)
        return text;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    text.reserve(static_cast<qsizetype>(byteCount * 2));
    for (int64_t i = 0; i < byteCount; ++i)
        AppendHexByte(text, bytes[i]);
    return text;
}

void HexToBytes(const QString& text, void* buffer)
{
    const QString upper = text.toUpper();
    auto* bytes = static_cast<uint8_t*>(buffer);
    const qsizetype pairs = upper.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        const uint32_t high = HexCharValue(upper[2 * i]);
        const uint32_t low = HexCharValue(upper[2 * i + 1]);
        // "7F" gives (7 << 4) + 15 = 127. The buffer must hold half as many bytes as the text has
        // characters.
        bytes[i] = static_cast<uint8_t>((high << 4) + low);
    }
}

QString SetShortCutInCaption(const QString& caption, uint16_t shortCut)
{
    const QString bracketText =
        shortCut != 0 ? QLatin1Char('(') + ShortCutToText(shortCut) + QLatin1Char(')') : QString();

    static const QRegularExpression bracketedPart(QStringLiteral("\\([^\\)]*\\)"));
    if (!caption.contains(bracketedPart))
        return caption + QLatin1Char(' ') + bracketText;

    // The greedy head makes the replaced part the last bracketed one.
    static const QRegularExpression lastBracketedPart(QStringLiteral("(.*)(\\([^\\)]*\\))(.*)"));
    QString result = caption;
    QString replacement = bracketText;
    // A backslash in the replacement text can start a group reference, so those of the shortcut
    // text are doubled to stay literal.
    replacement.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return result.replace(lastBracketedPart, QStringLiteral("\\1") + replacement + QStringLiteral("\\3"));
}
