/*
 * Converts between doubles and settings text so that writing never depends on the locale, while
 * reading tolerates a decimal comma.
 */
#include "projectio/project_settings_keys.h"

#include <cmath>

QString FormatSettingsFloat(double value)
{
    QString text = QString::number(value, 'f', 15);
    // Keep 15 significant digits, then drop trailing zeros and a bare point.
    const int32_t integerDigits = static_cast<int32_t>(text.indexOf(u'.')) - (value < 0 ? 1 : 0);
    // For -12.5 the point is at index 3, less one for the sign gives 2 integer digits, hence 13
    // decimals.
    const int32_t decimals = std::max(0, 15 - std::max(integerDigits, 1));
    text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // Tiny negative values round to zero but keep their sign.
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

double ParseSettingsFloat(const QString& text, double defaultValue)
{
    QString normalized = text.trimmed();
    normalized.replace(u',', u'.');
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    return ok && std::isfinite(value) ? value : defaultValue;
}
