/*
 * Accepts typed whole numbers whatever the range and clamps them on conversion; text that is no
 * number yields the minimum.
 */
#include "ui/controls/clamping_spin_box.h"

#include <QString>

#include <algorithm>

TClampingSpinBox::TClampingSpinBox(QWidget* parent) : QSpinBox(parent)
{
    setKeyboardTracking(true);
}

QValidator::State TClampingSpinBox::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    const QString text = input.trimmed();
    if (text.isEmpty() || text == QStringLiteral("-"))
        return QValidator::Intermediate;
    // The minus sign counts: with a limit of 4, "-123" passes and "-1234" is refused.
    if (text.size() > FMaximumDigits)
        return QValidator::Invalid;
    bool ok = false;
    text.toInt(&ok);
    return ok ? QValidator::Acceptable : QValidator::Invalid;
}

int TClampingSpinBox::valueFromText(const QString& text) const
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::clamp(value, minimum(), maximum()) : minimum();
}
