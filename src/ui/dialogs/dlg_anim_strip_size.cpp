/*
 * Works out the frame size of a sprite sheet from either a grid or a frame size. Editing columns
 * or rows recomputes both frame sizes, and editing a frame size recomputes both grid values; check
 * then judges the four numbers together. Its verdict is kept in the visibility of labelError,
 * which OK reads before it stores the result. Values derived by the dialog are written without
 * events, so that one pair does not set off the recalculation of the other.
 */
#include "ui/dialogs/dlg_anim_strip_size.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "ui/dialogs/sheet_dialog_parts.h"
#include "ui/dialogs/spin_edit_value.h"

TDlgAnimStripSize::TDlgAnimStripSize(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgAnimStripSize"));
    setWindowTitle(QStringLiteral("Sprite Sheet Settings"));
    auto* layout = new QGridLayout(this);
    auto* intro = NamedLabel(this, "Label1",
                             QStringLiteral("Sprite Sheet Details could not be detected. Please define the Number of "
                                            "Frame Rows and Columns or enter Frame Sizes."));
    intro->setWordWrap(true);
    layout->addWidget(intro, 0, 0, 1, 2);
    layout->addWidget(NamedLabel(this, "Label4", QStringLiteral("Sprite Sheet Image Size:")), 1, 0);
    LabelAnimStripSize = NamedLabel(this, "LabelAnimStripSize", QString());
    MakeBold(LabelAnimStripSize);
    layout->addWidget(LabelAnimStripSize, 1, 1);
    // Adds a caption and its number field in one grid row and returns the field, so that the four
    // inputs share the same upper limit.
    const auto addSpin = [&](int row, const char* labelName, const QString& text, const char* name) {
        layout->addWidget(NamedLabel(this, labelName, text), row, 0);
        QSpinBox* spinEdit = SheetSpinEdit(this, name, MaxValue);
        layout->addWidget(spinEdit, row, 1);
        return spinEdit;
    };
    SpinEditColumns = addSpin(2, "Label2", QStringLiteral("Colums"), "SpinEditColumns");
    SpinEditRows = addSpin(3, "Label3", QStringLiteral("Rows"), "SpinEditRows");
    SpinEditFrameWidth = addSpin(4, "Label7", QStringLiteral("Frame Width"), "SpinEditFrameWidth");
    SpinEditFrameHeight = addSpin(5, "Label8", QStringLiteral("Frame Height"), "SpinEditFrameHeight");
    layout->addWidget(NamedLabel(this, "Label5", QStringLiteral("Number of Frames:")), 6, 0);
    lblNumFrames = NamedLabel(this, "lblNumFrames", QString());
    MakeBold(lblNumFrames);
    layout->addWidget(lblNumFrames, 6, 1);
    labelError = NamedLabel(this, "labelError", QStringLiteral("Can't use the given Defintions."));
    MakeBold(labelError);
    SetLabelColor(labelError, ColorRed);
    // Hidden explicitly because this state means "values fit" until check runs.
    labelError->setVisible(false);
    layout->addWidget(labelError, 7, 0, 1, 2);
    layout->addWidget(Bevel(this), 8, 0, 1, 2);
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    OkBtn->setDefault(true);
    Button2 = NamedButton(this, "Button2", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OkBtn, Button2), 9, 0, 1, 2);
    resize(345, 236);
    setFixedSize(sizeHint().expandedTo(QSize(345, 236)));

    connect(SpinEditColumns, &QSpinBox::valueChanged, this, [this] { SpinEditColumnsChange(); });
    connect(SpinEditRows, &QSpinBox::valueChanged, this, [this] { SpinEditRowsChange(); });
    connect(SpinEditFrameWidth, &QSpinBox::valueChanged, this, [this] { SpinEditFrameWidthChange(); });
    connect(SpinEditFrameHeight, &QSpinBox::valueChanged, this, [this] { SpinEditFrameHeightChange(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgAnimStripSize::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    loadPosition();
    FormShow();
}

void TDlgAnimStripSize::done(int result)
{
    // Only a shown window has a placement worth keeping.
    if (isVisible())
        savePosition();
    TBaseDialog::done(result);
}

// Each show starts from one column and one row, which makes the whole image a single frame;
// earlier input is dropped.
void TDlgAnimStripSize::FormShow()
{
    LabelAnimStripSize->setText(QString::number(animStripWidth) + QStringLiteral("x")
                                + QString::number(animStripHeight));
    SetSpinValueWithoutEvent(SpinEditColumns, 1);
    SetSpinValueWithoutEvent(SpinEditRows, 1);
    gridToFrameSize();
    check();
}

// Integer division drops the remainder: a width of 100 in 3 columns gives 33. The loss is not
// handled here but found by check, which has to run afterwards.
void TDlgAnimStripSize::gridToFrameSize()
{
    SetSpinValueWithoutEvent(SpinEditFrameWidth, animStripWidth / SpinEditColumns->value());
    SetSpinValueWithoutEvent(SpinEditFrameHeight, animStripHeight / SpinEditRows->value());
}

// The opposite direction, again rounding down: a width of 100 with frames of 30 gives 3 columns.
// The frame sizes themselves stay as typed.
void TDlgAnimStripSize::frameSizeToGrid()
{
    SetSpinValueWithoutEvent(SpinEditColumns, animStripWidth / SpinEditFrameWidth->value());
    SetSpinValueWithoutEvent(SpinEditRows, animStripHeight / SpinEditFrameHeight->value());
}

void TDlgAnimStripSize::check()
{
    const int columns = SpinEditColumns->value();
    const int rows = SpinEditRows->value();
    // Divisibility alone is not enough. For a width of 100 and a typed frame width of 40 the grid
    // becomes 2 columns, and 100 % 2 is 0, yet 2 x 40 covers only 80. The products catch this
    // case.
    const bool fits = animStripWidth % columns == 0 && animStripHeight % rows == 0
                      && SpinEditFrameWidth->value() * columns == animStripWidth
                      && SpinEditFrameHeight->value() * rows == animStripHeight;
    // A fitting grid of 4 columns and 2 rows shows 8; otherwise a text from the table takes the
    // place of the number.
    lblNumFrames->setText(fits ? QString::number(columns * rows) : GetText(QStringLiteral("STRING_CONST.102d")));
    labelError->setVisible(!fits);
}

void TDlgAnimStripSize::SpinEditColumnsChange()
{
    // Both frame sizes are derived again, so a height typed earlier is replaced by the one that
    // follows from the rows.
    gridToFrameSize();
    check();
}

void TDlgAnimStripSize::SpinEditRowsChange()
{
    gridToFrameSize();
    check();
}

void TDlgAnimStripSize::SpinEditFrameWidthChange()
{
    // The derived columns must be in place before check, which would otherwise compare the new
    // width with the old grid.
    frameSizeToGrid();
    check();
}

void TDlgAnimStripSize::SpinEditFrameHeightChange()
{
    frameSizeToGrid();
    check();
}

void TDlgAnimStripSize::OkBtnClick()
{
    // isHidden reports whether the label itself was hidden, independent of its parent window;
    // isVisible would also depend on the window being shown.
    if (!labelError->isHidden()) {
        ShowErrorBox(GetText(QStringLiteral("STRING_CONST.DlgAnimStripSize.error.sizeMismatch")));
        return;
    }
    // Only the frame size is handed back. As it divides the image exactly, the caller can get
    // columns and rows from the image size.
    frameWidth = SpinEditFrameWidth->value();
    frameHeight = SpinEditFrameHeight->value();
    done(mrOk);
}
