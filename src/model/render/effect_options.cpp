/*
 * Turns effect settings into text for an option map and back. The boolean, integer and float
 * readers trim the text and return the caller's default when it can't be parsed, while readColor
 * uses its default just for an absent key.
 */
#include "model/render/effect_options.h"

#include <cmath>
#include <limits>

namespace EffectOptions
{

QString flagText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// A second spelling of booleans beside flagText; readBoolean understands both.
QString booleanText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString integerText(int64_t value)
{
    return QString::number(value);
}

QString colorText(uint32_t value)
{
    // Hexadecimal with at least four digits: 0xFF becomes 00FF, while 0x808080 keeps its six.
    return QString::number(value, 16).toUpper().rightJustified(4, u'0');
}

QString floatText(double value)
{
    // QString::number never uses the regional settings.
    return QString::number(value, 'g', 15);
}

bool readBoolean(const TEffectOptionMap& options, const QString& key, bool defaultValue)
{
    const QString text = options.getValue(key).trimmed();
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    // Any non-zero number is true, including the -1 from booleanText.
    return ok ? number != 0 : defaultValue;
}

int32_t readInteger(const TEffectOptionMap& options, const QString& key, int32_t defaultValue)
{
    bool ok = false;
    const qlonglong number = options.getValue(key).trimmed().toLongLong(&ok);
    // Parsing in 64 bits exposes values that don't fit: 3000000000 gives the default instead of a
    // wrapped number.
    if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return defaultValue;
    return static_cast<int32_t>(number);
}

double readFloat(const TEffectOptionMap& options, const QString& key, double defaultValue)
{
    QString text = options.getValue(key).trimmed();
    // Accepts a decimal comma, so 1,5 reads as 1.5.
    text.replace(u',', u'.');
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && std::isfinite(number) ? number : defaultValue;
}

uint32_t readColor(const TEffectOptionMap& options, const QString& key, uint32_t defaultValue)
{
    const auto found = options.find(key);
    if (found == options.end())
        return defaultValue;
    uint32_t value = 0;
    for (QChar c : found->second) {
        // An unknown character counts as digit 0 and still shifts the value: 1G reads as 0x10.
        const int digit = c.isDigit() ? c.digitValue()
                          : (c >= u'a' && c <= u'f') ? c.unicode() - u'a' + 10
                          : (c >= u'A' && c <= u'F') ? c.unicode() - u'A' + 10
                                                     : 0;
        value = value * 16u + uint32_t(digit); // wraps like the 32-bit original
    }
    return value;
}

QString readString(const TEffectOptionMap& options, const QString& key)
{
    return options.getValue(key);
}

} // namespace EffectOptions
