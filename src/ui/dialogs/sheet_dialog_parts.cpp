/*
 * Small factories and helpers the dialogs share: they create widgets with an object name, range
 * and hint already set, and read or change label colours. The widgets belong to the parent passed
 * in.
 */
#include "ui/dialogs/sheet_dialog_parts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/ui_services.h"

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QRadioButton* NamedRadioButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setToolTip(hint);
    return radio;
}

QCheckBox* NamedCheckBox(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QString::fromLatin1(name));
    check->setToolTip(hint);
    return check;
}

QSpinBox* NamedSpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int value, const QString& hint)
{
    auto* spinEdit = new QSpinBox(parent);
    spinEdit->setObjectName(QString::fromLatin1(name));
    // The range comes before the value, because a new QSpinBox only accepts 0 to 99 and would
    // clamp a value of 32000 to 99.
    spinEdit->setRange(minimum, maximum);
    spinEdit->setValue(value);
    spinEdit->setToolTip(hint);
    return spinEdit;
}

QSpinBox* SheetSpinEdit(QWidget* parent, const char* name, int maximum)
{
    auto* spinEdit = new QSpinBox(parent);
    spinEdit->setObjectName(QString::fromLatin1(name));
    // Raising the minimum to 1 also moves the initial value from 0 to 1.
    spinEdit->setRange(1, maximum);
    return spinEdit;
}

QFrame* Bevel(QWidget* parent)
{
    auto* bevel = new QFrame(parent);
    // Every line gets the same name, so a lookup by name cannot tell two of them in one dialog
    // apart.
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

QBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel)
{
    // Created without a parent; the caller has to add the row to a layout, which then owns it.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void MakeBold(QLabel* label)
{
    // font() gives the current font, so only the weight changes and family and size are kept.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
}

void SetLabelColor(QLabel* label, uint32_t bgrColor)
{
    QPalette palette = label->palette();
    // Red sits in the lowest byte: 0x0080FF becomes red 255, green 128, blue 0. The top byte is
    // ignored.
    palette.setColor(QPalette::WindowText,
                     QColor(int(bgrColor & 0xFF), int((bgrColor >> 8) & 0xFF), int((bgrColor >> 16) & 0xFF)));
    label->setPalette(palette);
}

uint32_t LabelColor(const QLabel* label)
{
    const QColor color = label->palette().color(QPalette::WindowText);
    // The inverse of SetLabelColor: red 255, green 128, blue 0 gives 0x0080FF again.
    return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

void ShowErrorBox(const QString& text)
{
    // When no services are installed the message is dropped silently.
    if (IUiServices* services = InstalledUiServices())
        services->showMessageDialog(text, mtError, {mbOK});
}
