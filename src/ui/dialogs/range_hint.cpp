/*
 * Words the allowed range of a number field and shows it in a bold red label while a checked field
 * is out of range.
 */
#include "ui/dialogs/range_hint.h"

#include <QLabel>

#include "ui/dialogs/sheet_dialog_parts.h"

QString RangeHintText(const QString& caption, int32_t minimum, int32_t maximum)
{
    // No number fits when the range is empty (no room left for another frame).
    const QString range =
        maximum < minimum ? QStringLiteral("none") : QStringLiteral("%1 to %2").arg(minimum).arg(maximum);
    return caption.isEmpty() ? QStringLiteral("Allowed: ") + range : caption + QStringLiteral(" allowed: ") + range;
}

// The label belongs to the parent widget, so this object must not be used after the parent is
// gone.
TRangeHint::TRangeHint(QWidget* parent) : FLabel(NamedLabel(parent, "labelRangeHint", QString()))
{
    MakeBold(FLabel);
    SetLabelColor(FLabel, ColorRed);
    FLabel->setVisible(false);
}

bool TRangeHint::check(std::initializer_list<TRangeHintField> fields)
{
    // Both limits count as inside. The caller's order decides which field is named: with width and
    // height both wrong, only the first listed shows.
    for (const TRangeHintField& field : fields) {
        if (field.value < field.minimum || field.value > field.maximum) {
            FLabel->setText(RangeHintText(field.caption, field.minimum, field.maximum));
            FLabel->setVisible(true);
            return false;
        }
    }
    FLabel->setVisible(false);
    return true;
}
