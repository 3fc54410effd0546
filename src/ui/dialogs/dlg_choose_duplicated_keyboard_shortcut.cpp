/*
 * Resolves a shortcut that several operations share by letting the user pick one of them. The
 * caller sets the shortcut and the table first; on show the matching records are collected, and
 * the texts and one radio button with a hint per record are built from them. FChoices,
 * FChoiceButtons and FChoiceHints run in parallel, so the position of the checked button
 * identifies its record. OK redefines that record in the caller's table and saves the user
 * settings; Cancel leaves the table as it is.
 */
#include "ui/dialogs/dlg_choose_duplicated_keyboard_shortcut.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <iterator>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

const QString NoDescription = QStringLiteral("No further description available.");

// "two operations", "three operations", ...; digits past twelve.
QString ExplanationText(size_t commands)
{
    static const char* const Words[] = {"two", "three", "four", "five", "six", "seven",
                                        "eight", "nine", "ten", "eleven", "twelve"};
    // Three commands use Words[1], twelve use Words[10], and 13 is written in digits, as are 0 and
    // 1. The test for at least 2 has to come first, because the unsigned subtraction would wrap
    // around for smaller counts.
    const QString count = commands >= 2 && commands - 2 < std::size(Words) ? QString::fromLatin1(Words[commands - 2])
                                                                           : QString::number(commands);
    return QStringLiteral("The selected shortcut is used for ") + count
           + QStringLiteral(" operations. Please select the operation you wish to execute with this shortcut.");
}

} // namespace

TDlgChooseDuplicatedKeyboardShortcut::TDlgChooseDuplicatedKeyboardShortcut(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgChooseDuplicatedKeyboardShortcut"));
    setWindowTitle(QStringLiteral("Choose Shortcut Operation"));
    auto* layout = new QVBoxLayout(this);
    // The window takes the size its texts need, whatever the font.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    labelShortCut = NamedLabel(this, "labelShortCut", QString());
    MakeBold(labelShortCut);
    layout->addWidget(labelShortCut);
    labelExplanation = NamedLabel(this, "LabelExplanation", ExplanationText(2));
    labelExplanation->setWordWrap(true);
    layout->addWidget(labelExplanation);
    // An empty slot between the explanation and the separator, filled by showChoices once the
    // records are known.
    FChoiceLayout = new QVBoxLayout;
    layout->addLayout(FChoiceLayout);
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
    // Has to come first: the heading, the count in the explanation and the radio buttons are all
    // taken from FChoices.
    findChoices();
    labelShortCut->setText(FChoices.empty() ? QString() : ShortCutToTextLocalized(FChoices.front().shortCut));
    labelExplanation->setText(ExplanationText(FChoices.size()));
    // Wide enough for the explanation in two or three lines in the font shown.
    labelExplanation->setMinimumWidth(labelExplanation->fontMetrics().averageCharWidth() * 50);
    showChoices();
    // The texts arrive after Qt sized the window for the empty ones: size it
    // again before it appears.
    layout()->activate();
}

// Without a table, or when the shortcut is not found among the duplicated ones, the list stays
// empty and the dialog offers no choices.
void TDlgChooseDuplicatedKeyboardShortcut::findChoices()
{
    FChoices.clear();
    if (FCurrentShortCuts == nullptr)
        return;
    const TKeyboardShortcut first = FCurrentShortCuts->findInDuplicated(FMainShortcut);
    if (!first.found())
        return;
    // The record found supplies the key and the group; records with the same key in another group
    // are not offered. The choices keep the order of the table.
    for (const TKeyboardShortcut& record : FCurrentShortCuts->records())
        if (record.shortCut == first.shortCut && record.groupId == first.groupId)
            FChoices.push_back(record);
}

void TDlgChooseDuplicatedKeyboardShortcut::showChoices()
{
    // Deleting a widget also takes it out of its layout, so showing the dialog again replaces the
    // rows and does not add to them. The lists are cleared afterwards because they still hold the
    // deleted pointers.
    for (QWidget* old : FChoiceButtons)
        delete old;
    for (QWidget* old : FChoiceHints)
        delete old;
    FChoiceButtons.clear();
    FChoiceHints.clear();
    for (size_t i = 0; i < FChoices.size(); ++i) {
        // Object names count from 1, while the lists count from 0.
        const QString number = QString::number(i + 1);
        auto* radio = new QRadioButton(FChoices[i].fullHierarchyCaption, this);
        radio->setObjectName(QStringLiteral("radioShortcut") + number);
        auto* hint = new QLabel(FChoices[i].hint.isEmpty() ? NoDescription : FChoices[i].hint, this);
        hint->setObjectName(QStringLiteral("labelHint") + number);
        hint->setWordWrap(true);
        // Indents the hint so that it reads as belonging to the radio button above it.
        hint->setContentsMargins(20, 0, 0, 0);
        FChoiceLayout->addWidget(radio);
        FChoiceLayout->addWidget(hint);
        FChoiceButtons.push_back(radio);
        FChoiceHints.push_back(hint);
    }
    // The first operation is preselected, so OK has a record to work with whenever there are
    // choices.
    if (!FChoiceButtons.empty())
        FChoiceButtons.front()->setChecked(true);
}

const TKeyboardShortcut& TDlgChooseDuplicatedKeyboardShortcut::chosenShortcut() const
{
    // Static because a reference is returned: the empty record has to outlive the call.
    static const TKeyboardShortcut None;
    for (size_t i = 0; i < FChoiceButtons.size(); ++i)
        if (FChoiceButtons[i]->isChecked())
            return FChoices[i];
    return None;
}

void TDlgChooseDuplicatedKeyboardShortcut::OkBtnClick()
{
    const TKeyboardShortcut& chosen = chosenShortcut();
    // With no valid choice the table is neither changed nor saved, though the dialog still closes
    // with mrOk.
    if (FCurrentShortCuts != nullptr && chosen.found()) {
        FCurrentShortCuts->redefine(chosen.index, chosen.shortCut);
        FCurrentShortCuts->saveAsUserSettings();
    }
    done(mrOk);
}

// The dialog works on the caller's table directly, so a change is in place when this returns true.
// Both setters must run before exec, since the records are looked up during the show.
bool ChooseDuplicatedKeyboardShortcut(TKeyboardShortcuts& table, TShortCut shortCut, QWidget* parent)
{
    TDlgChooseDuplicatedKeyboardShortcut dialog(parent);
    dialog.setMainShortcut(shortCut);
    dialog.setCurrentShortCuts(&table);
    return dialog.exec() == mrOk;
}
