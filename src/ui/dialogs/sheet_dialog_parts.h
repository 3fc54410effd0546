#pragma once

// Small pieces the dialogs share: named controls, the label colours and the
// error message box.

#include <QString>

#include <cstdint>

class QBoxLayout;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

// Colour values in the 0x00BBGGRR form of the stored dialogs.
inline constexpr uint32_t ColorGreen = 0x8000;
inline constexpr uint32_t ColorRed = 255;

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text);
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& text);
QRadioButton* NamedRadioButton(QWidget* parent, const char* name, const QString& text, const QString& hint);
QCheckBox* NamedCheckBox(QWidget* parent, const char* name, const QString& text, const QString& hint = {});
QSpinBox* NamedSpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int value,
                        const QString& hint = {});
// 1 .. maximum, at most 5 digits.
QSpinBox* SheetSpinEdit(QWidget* parent, const char* name, int maximum);
QFrame* Bevel(QWidget* parent);
QBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel);
void MakeBold(QLabel* label);
void SetLabelColor(QLabel* label, uint32_t bgrColor);
// The label's text colour as 0x00BBGGRR.
uint32_t LabelColor(const QLabel* label);
// An error message box with OK, through the window-system services.
void ShowErrorBox(const QString& text);
