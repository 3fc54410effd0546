/*
 * Edits one shortcut held as a 16-bit code, with the virtual key in the low byte and the modifier
 * bits combined with it. A key press runs through event() and captureKey(), which write the code
 * and redraw the controls from it. A click on a check box goes the other way: extraKeyClick()
 * rebuilds the code from the controls. Both paths end by refreshing the "Used for:" label and the
 * OK button. The table itself changes only in EditKeyboardShortcut(), after OK.
 */
#include "ui/dialogs/dlg_edit_keyboard_shortcut.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/shortcut_text.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "platform/gui/virtual_keys.h"
#include "ui/common/dialog_util.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Tells a bare modifier stored as the main key from an ordinary key; showShortcut() leaves the key
// field empty for it, as the check boxes already show it.
bool IsModifierKey(uint16_t virtualKey)
{
    return virtualKey == VirtualKeyShift || virtualKey == VirtualKeyControl || virtualKey == VirtualKeyAlt;
}

QCheckBox* ExtraKeyBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

TDlgEditKeyboardShortcut::TDlgEditKeyboardShortcut(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgEditKeyboardShortcut"));
    setWindowTitle(QStringLiteral("Edit Keyboard Shortcut"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(NamedLabel(this, "LabelMainKey", QStringLiteral("Main Key:")), 0, 0);
    editMainKey = new QLineEdit(this);
    editMainKey->setObjectName(QStringLiteral("editMainKey"));
    // extraKeyClick() parses the main key back out of this field, so its text must remain what
    // showShortcut() wrote.
    editMainKey->setReadOnly(true);
    layout->addWidget(editMainKey, 0, 1);
    btnReset = NamedButton(this, "btnReset", QStringLiteral("Reset"));
    layout->addWidget(btnReset, 0, 2);
    layout->addWidget(NamedLabel(this, "LabelExtraKeys", QStringLiteral("Extra Keys:")), 1, 0);
    checkBoxShift = ExtraKeyBox(this, "checkBoxShift", QStringLiteral("Shift"));
    checkBoxCtrl = ExtraKeyBox(this, "checkBoxCtrl", QStringLiteral("Ctrl"));
    checkBoxAlt = ExtraKeyBox(this, "checkBoxAlt", QStringLiteral("Alt"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(checkBoxShift);
    boxes->addWidget(checkBoxCtrl);
    boxes->addWidget(checkBoxAlt);
    layout->addLayout(boxes, 1, 1, 1, 2);
    layout->addWidget(NamedLabel(this, "LabelUsedForCaption", QStringLiteral("Used for:")), 2, 0);
    labelUsedFor = NamedLabel(this, "labelUsedFor", QStringLiteral("-"));
    labelUsedFor->setTextFormat(Qt::PlainText);
    labelUsedFor->setWordWrap(true);
    // Room for the two lines updateUsedFor() writes, so the window keeps its height whether or not
    // a command is found.
    labelUsedFor->setMinimumHeight(2 * labelUsedFor->fontMetrics().height());
    layout->addWidget(labelUsedFor, 2, 1, 1, 2);
    layout->addWidget(Bevel(this), 3, 0, 1, 3);
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    CancelBtn = NamedButton(this, "CancelBtn", QStringLiteral(" Cancel"));
    layout->addLayout(ButtonRow(OkBtn, CancelBtn), 4, 0, 1, 3);

    // Keys belong to the capture: no control takes the focus.
    for (QWidget* control : findChildren<QWidget*>())
        control->setFocusPolicy(Qt::NoFocus);
    // The dialog itself must hold the focus, because event() reads the keys. The loop above
    // reaches only the children that exist by now; a control created later needs its own NoFocus.
    setFocusPolicy(Qt::StrongFocus);

    // clicked follows the user and not setChecked(), so showShortcut() can set the boxes without
    // running extraKeyClick().
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    for (QCheckBox* box : {checkBoxShift, checkBoxCtrl, checkBoxAlt})
        connect(box, &QCheckBox::clicked, this, [this] { extraKeyClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgEditKeyboardShortcut::setShortcutToEdit(const TKeyboardShortcut& record)
{
    // Copies the whole record: index and allowExtraKeyOnly are needed later, while the editing
    // changes shortCut alone.
    FShortcutToEdit = record;
    showShortcut();
}

bool TDlgEditKeyboardShortcut::event(QEvent* event)
{
    switch (event->type()) {
    // Accepting ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
    // triggering a shortcut with it.
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
        // Nothing else may act on a key: no shortcut, no Escape closing.
        event->accept();
        return true;
    // Taken here and not in keyPressEvent(), because QWidget::event() would use Tab to move the
    // focus first, and QDialog would treat Enter and Escape as closing keys.
    case QEvent::KeyPress:
        captureKey(*static_cast<QKeyEvent*>(event));
        event->accept();
        return true;
    default:
        return TBaseDialog::event(event);
    }
}

void TDlgEditKeyboardShortcut::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    showShortcut();
    setFocus();
}

// Each press replaces the whole code, so the last one counts: holding Ctrl and pressing S first
// stores Ctrl alone, then Ctrl+S. A press without a code keeps the previous shortcut.
void TDlgEditKeyboardShortcut::captureKey(const QKeyEvent& event)
{
    uint16_t shortCut = ShortCutFromKeyEvent(event);
    if (shortCut == 0)
        return; // a key without a code
    // A modifier pressed alone does not always report itself as held.
    switch (shortCut & 0xFF) {
    // Shift alone becomes VirtualKeyShift with ShortCutShiftBit, the same code extraKeyClick()
    // builds when only that box is ticked.
    case VirtualKeyShift:
        shortCut |= ShortCutShiftBit;
        break;
    case VirtualKeyControl:
        shortCut |= ShortCutCtrlBit;
        break;
    case VirtualKeyAlt:
        shortCut |= ShortCutAltBit;
        break;
    default:
        break;
    }
    FShortcutToEdit.shortCut = shortCut;
    showShortcut();
}

void TDlgEditKeyboardShortcut::extraKeyClick()
{
    // The mask keeps the key alone; the modifiers come from the boxes below.
    uint16_t key = TextToShortCutLocalized(editMainKey->text()) & 0xFF;
    uint16_t modifiers = 0;
    if (checkBoxShift->isChecked())
        modifiers |= ShortCutShiftBit;
    if (checkBoxCtrl->isChecked())
        modifiers |= ShortCutCtrlBit;
    if (checkBoxAlt->isChecked())
        modifiers |= ShortCutAltBit;
    // Without a main key the first ticked box in the order Ctrl, Shift, Alt supplies it: Shift and
    // Alt ticked give VirtualKeyShift with both bits set.
    if (key == 0) {
        if (checkBoxCtrl->isChecked())
            key = VirtualKeyControl;
        else if (checkBoxShift->isChecked())
            key = VirtualKeyShift;
        else if (checkBoxAlt->isChecked())
            key = VirtualKeyAlt;
    }
    // No key and no ticked box gives 0, which stands for no shortcut.
    FShortcutToEdit.shortCut = key == 0 ? 0 : static_cast<uint16_t>(key | modifiers);
    updateUsedFor();
    updateOkButton();
}

void TDlgEditKeyboardShortcut::btnResetClick()
{
    FShortcutToEdit.shortCut = 0;
    showShortcut();
}

// Redraws every control from the code. The key field and the boxes must be written before
// updateOkButton(), which reads them and not the code.
void TDlgEditKeyboardShortcut::showShortcut()
{
    const uint16_t shortCut = FShortcutToEdit.shortCut;
    const uint16_t key = shortCut & 0xFF;
    SetEditTextWithoutEvent(editMainKey, key == 0 || IsModifierKey(key) ? QString() : ShortCutToTextLocalized(key));
    SetCheckedWithoutEvent(checkBoxShift, (shortCut & ShortCutShiftBit) != 0);
    SetCheckedWithoutEvent(checkBoxCtrl, (shortCut & ShortCutCtrlBit) != 0);
    SetCheckedWithoutEvent(checkBoxAlt, (shortCut & ShortCutAltBit) != 0);
    updateUsedFor();
    updateOkButton();
}

// Only informs: a shortcut already in use does not disable OK.
void TDlgEditKeyboardShortcut::updateUsedFor()
{
    const uint16_t shortCut = FShortcutToEdit.shortCut;
    if (shortCut == 0 || FCurrentShortCuts == nullptr) {
        labelUsedFor->clear();
        return;
    }
    const TKeyboardShortcut user = FCurrentShortCuts->findByShortcut(shortCut, -1);
    labelUsedFor->setText(user.found() ? user.parentHierarchyCaption + u'\n' + user.caption : QString());
}

// A main key is enough for OK. With an empty key field the record must allow modifiers alone, and
// at most one box may be ticked, so Ctrl passes but Ctrl with Shift does not.
void TDlgEditKeyboardShortcut::updateOkButton()
{
    if (!editMainKey->text().isEmpty()) {
        OkBtn->setEnabled(true);
        return;
    }
    int checked = 0;
    for (const QCheckBox* box : {checkBoxShift, checkBoxCtrl, checkBoxAlt})
        checked += box->isChecked() ? 1 : 0;
    OkBtn->setEnabled(checked <= 1 && FShortcutToEdit.allowExtraKeyOnly);
}

bool EditKeyboardShortcut(TKeyboardShortcuts& table, const TKeyboardShortcut& record, QWidget* parent)
{
    TDlgEditKeyboardShortcut dialog(parent);
    // Set before the record, since setShortcutToEdit() already looks the shortcut up. The dialog
    // keeps only a pointer to the table.
    dialog.setCurrentShortCuts(&table);
    dialog.setShortcutToEdit(record);
    if (dialog.exec() != mrOk)
        return false;
    table.redefine(dialog.shortcutToEdit().index, dialog.shortcutToEdit().shortCut);
    return true;
}
