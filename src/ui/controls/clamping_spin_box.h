#pragma once

// TClampingSpinBox: a spin box that takes any whole number typed into it
// and keeps it within its range (150 in a 0..100 box becomes 100, -5 becomes
// 0), where a plain spin box refuses the keystroke.

#include <QSpinBox>

class TClampingSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit TClampingSpinBox(QWidget* parent = nullptr);

    // Digits (and a leading minus) past this many are refused.
    void setMaximumDigits(int digits) { FMaximumDigits = digits; }

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;

private:
    int FMaximumDigits = 4;
};
