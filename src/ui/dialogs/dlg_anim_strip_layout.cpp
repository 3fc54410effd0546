/*
 * Lets the user split a known number of frames into rows and shows the resulting grid at once.
 * Showing the window restores its placement and loads frameRows; each change of the row count
 * recomputes the label. OK tests the division again and stores the rows, and both buttons close
 * through done, which keeps the placement.
 */
#include "ui/dialogs/dlg_anim_strip_layout.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "ui/dialogs/sheet_dialog_parts.h"
#include "ui/dialogs/spin_edit_value.h"

TDlgAnimStripLayout::TDlgAnimStripLayout(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgAnimStripLayout"));
    setWindowTitle(QStringLiteral("Sprite Sheet Layout"));
    auto* layout = new QGridLayout(this);
    auto* intro =
        NamedLabel(this, "Label1", QStringLiteral("Please define the Number of Frame Rows within the Sprite Sheet Image."));
    intro->setWordWrap(true);
    layout->addWidget(intro, 0, 0, 1, 2);
    layout->addWidget(NamedLabel(this, "Label2", QStringLiteral("Rows")), 1, 0);
    SpinEditRows = SheetSpinEdit(this, "SpinEditRows", MaxRows);
    layout->addWidget(SpinEditRows, 1, 1);
    layout->addWidget(NamedLabel(this, "Label4", QStringLiteral("Frame Layout:")), 2, 0);
    LabelAnimStripLayout = NamedLabel(this, "LabelAnimStripLayout", QStringLiteral("..."));
    MakeBold(LabelAnimStripLayout);
    layout->addWidget(LabelAnimStripLayout, 2, 1);
    layout->addWidget(Bevel(this), 3, 0, 1, 2);
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    OkBtn->setDefault(true);
    Button2 = NamedButton(this, "Button2", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OkBtn, Button2), 4, 0, 1, 2);
    resize(273, 161);
    // The window is fixed at its layout's preferred size, but never smaller than 273 x 161.
    setFixedSize(sizeHint().expandedTo(QSize(273, 161)));

    connect(SpinEditRows, &QSpinBox::valueChanged, this, [this] { SpinEditRowsChange(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    SpinEditRows->setFocus();
    FormCreate();
}

void TDlgAnimStripLayout::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    loadPosition();
    FormShow();
}

void TDlgAnimStripLayout::done(int result)
{
    // Only a shown window has a placement worth keeping.
    if (isVisible())
        savePosition();
    TBaseDialog::done(result);
}

// The label is refreshed by a direct call, so it is right even if the stored row count equals the
// value already shown.
void TDlgAnimStripLayout::FormShow()
{
    SetSpinValueWithoutEvent(SpinEditRows, frameRows >= 1 ? frameRows : 1);
    SpinEditRowsChange();
}

void TDlgAnimStripLayout::SpinEditRowsChange()
{
    const int rows = SpinEditRows->value();
    // Rounds up, so a partly filled column counts: 10 frames in 4 rows give 13 / 4 = 3, shown as
    // "3 x 4" in red because 2 frames are left over. With 5 rows it is "2 x 5" in green. The row
    // count must be at least 1, or this divides by zero.
    const int columns = (frameCount + rows - 1) / rows;
    LabelAnimStripLayout->setText(QString::number(columns) + QStringLiteral(" x ") + QString::number(rows));
    SetLabelColor(LabelAnimStripLayout, frameCount % rows == 0 ? ColorGreen : ColorRed);
}

void TDlgAnimStripLayout::OkBtnClick()
{
    const int rows = SpinEditRows->value();
    // A refused value keeps the window open and leaves frameRows as it was.
    if (frameCount % rows != 0) {
        ShowErrorBox(GetText(QStringLiteral("STRING_CONST.general.error.animStripRowsDontMatch")));
        return;
    }
    frameRows = rows;
    done(mrOk);
}
