#pragma once

// TDlgNumberEdit ("Enter Value"): one number within limits set by the
// opener. "Ok" (and Enter) closes it only while the number lies within them;
// outside them a line beside "Ok" names the limits.

#include <QPoint>

#include <cstdint>
#include <optional>

#include "ui/common/base_dialog.h"
#include "ui/dialogs/range_hint.h"

class QPushButton;
class QSpinBox;

class TDlgNumberEdit : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgNumberEdit(QWidget* parent = nullptr);

    void setLimits(int32_t minimum, int32_t maximum, int32_t value);
    int32_t value() const;
    // Moves the window so that its bottom-left corner is 20 pixels above the point.
    void placeAbove(const QPoint& screenPoint);

    QSpinBox* SpinEdit;
    QPushButton* OkBtn;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateOkButton();
    void moveToAnchor();

    TRangeHint FRangeHint;
    std::optional<QPoint> FAnchor;
    int32_t FMinimum = 0;
    int32_t FMaximum = 0;
};
