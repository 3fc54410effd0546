#include "ui/dialogs/dlg_choose_duplicated_keyboard_shortcut.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

const QString NoDescription = QStringLiteral("No further description available.");

QRadioButton* NamedRadio(QWidget* parent, const char* name)
{
    auto* radio = new QRadioButton(parent);
    radio->setObjectName(QString::fromLatin1(name));
    return radio;
}

QLabel* HintLabel(QWidget* parent, const char* name)
{
    QLabel* label = NamedLabel(parent, name, NoDescription);
    label->setWordWrap(true);
    label->setContentsMargins(20, 0, 0, 0);
    return label;
}

void ShowHint(QLabel* label, const TKeyboardShortcut& record)
{
    label->setText(record.hint.isEmpty() ? NoDescription : record.hint);
}

} // namespace

TDlgChooseDuplicatedKeyboardShortcut::TDlgChooseDuplicatedKeyboardShortcut(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgChooseDuplicatedKeyboardShortcut"));
    setWindowTitle(QStringLiteral("Choose Shortcut Operation"));
    auto* layout = new QVBoxLayout(this);
    labelShortCut = NamedLabel(this, "labelShortCut", QString());
    MakeBold(labelShortCut);
    layout->addWidget(labelShortCut);
    QLabel* explanation = NamedLabel(this, "LabelExplanation",
                                     QStringLiteral("The selected shortcut is used for two operations. Please select "
                                                    "the operation you wish to execute with this shortcut."));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    radioShortcut1 = NamedRadio(this, "radioShortcut1");
    labelHint1 = HintLabel(this, "labelHint1");
    radioShortcut2 = NamedRadio(this, "radioShortcut2");
    labelHint2 = HintLabel(this, "labelHint2");
    for (QWidget* control : {static_cast<QWidget*>(radioShortcut1), static_cast<QWidget*>(labelHint1),
                             static_cast<QWidget*>(radioShortcut2), static_cast<QWidget*>(labelHint2)})
        layout->addWidget(control);
    layout->addWidget(Bevel(this));
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    OkBtn->setDefault(true);
    CancelBtn = NamedButton(this, "CancelBtn", QStringLiteral(" Cancel"));
    layout->addLayout(ButtonRow(OkBtn, CancelBtn));

    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgChooseDuplicatedKeyboardShortcut::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    FormShow();
}

void TDlgChooseDuplicatedKeyboardShortcut::FormShow()
{
    FShortcut1 = FShortcut2 = TKeyboardShortcut{};
    if (FCurrentShortCuts != nullptr) {
        FShortcut1 = FCurrentShortCuts->findInDuplicated(FMainShortcut);
        FShortcut2 = FCurrentShortCuts->getDuplicate(FShortcut1);
    }
    labelShortCut->setText(ShortCutToTextLocalized(FShortcut1.shortCut));
    radioShortcut1->setText(FShortcut1.fullHierarchyCaption);
    radioShortcut2->setText(FShortcut2.fullHierarchyCaption);
    ShowHint(labelHint1, FShortcut1);
    ShowHint(labelHint2, FShortcut2);
    radioShortcut1->setChecked(true);
}

const TKeyboardShortcut& TDlgChooseDuplicatedKeyboardShortcut::chosenShortcut() const
{
    return radioShortcut2->isChecked() ? FShortcut2 : FShortcut1;
}

void TDlgChooseDuplicatedKeyboardShortcut::OkBtnClick()
{
    if (FCurrentShortCuts != nullptr) {
        const TKeyboardShortcut& chosen = chosenShortcut();
        FCurrentShortCuts->redefine(chosen.index, chosen.shortCut);
        FCurrentShortCuts->saveAsUserSettings();
    }
    done(mrOk);
}

bool ChooseDuplicatedKeyboardShortcut(TKeyboardShortcuts& table, TShortCut shortCut, QWidget* parent)
{
    TDlgChooseDuplicatedKeyboardShortcut dialog(parent);
    dialog.setMainShortcut(shortCut);
    dialog.setCurrentShortCuts(&table);
    return dialog.exec() == mrOk;
}
