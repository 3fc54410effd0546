/*
 * Tells the user which default shortcuts have changed. process() compares the shortcuts and opens
 * the dialog only if there is something to report. Each change becomes a block of text built from
 * a hidden label that acts as the pattern, and the read-only box collects the blocks for reading
 * or copying.
 */
#include "ui/dialogs/dlg_shortcut_changed_info.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_services.h"
#include "ui/dialogs/sheet_dialog_parts.h"

TDlgShortcutChangedInfo::TDlgShortcutChangedInfo(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgShortcutChangedInfo"));
    setWindowTitle(QStringLiteral("Default Keyboard Shortcuts changed"));
    auto* layout = new QVBoxLayout(this);
    labelInfo = NamedLabel(this, "labelInfo",
                           QStringLiteral("The following Keyboard Shortcuts have been changed.\n\n"
                                          "Copy the Details to your Clipboard if you want to read that Information "
                                          "later again.\n"));
    labelInfo->setWordWrap(true);
    layout->addWidget(labelInfo);
    memoModifiedDefaultShortcuts = new QPlainTextEdit(this);
    memoModifiedDefaultShortcuts->setObjectName(QStringLiteral("memoModifiedDefaultShortcuts"));
    memoModifiedDefaultShortcuts->setReadOnly(true);
    memoModifiedDefaultShortcuts->setTabChangesFocus(true);
    memoModifiedDefaultShortcuts->setMinimumSize(420, 220);
    layout->addWidget(memoModifiedDefaultShortcuts);
    labelSingleModifiedShortCutText = NamedLabel(
        this, "labelSingleModifiedShortCutText",
        QStringLiteral("Operation: <operation>\nBefore: <before>\nNew: <new>\n"));
    // The placeholders look like markup tags; plain text keeps Qt from treating them as such.
    labelSingleModifiedShortCutText->setTextFormat(Qt::PlainText);
    // The label stays hidden because it only supplies the pattern that entryText() fills in.
    labelSingleModifiedShortCutText->hide();
    btnCopyToClipboard = NamedButton(this, "btnCopyToClipboard", QStringLiteral("Copy to Clipboard"));
    // Otherwise the button would become the default while it has the focus, and Enter would copy
    // instead of close.
    btnCopyToClipboard->setAutoDefault(false);
    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("Close"));
    OKBtn->setDefault(true);
    layout->addLayout(ButtonRow(btnCopyToClipboard, OKBtn));
    connect(btnCopyToClipboard, &QPushButton::clicked, this, [this] { btnCopyToClipboardClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
}

std::vector<TModifiedDefaultShortcut> TDlgShortcutChangedInfo::changedDefaults(
    const TKeyboardShortcuts& currentDefaults)
{
    // The set starts as a copy of the current defaults and the user's settings are then applied to
    // it; in the other order assign() would overwrite them.
    TKeyboardShortcuts users;
    users.assign(currentDefaults);
    users.updateFromUserSettings();
    return users.getUnchangedShortcutsHavingNewDefaults(currentDefaults);
}

// Returns whether the dialog was shown. Without changes no window is created; otherwise the call
// blocks until the user closes it.
bool TDlgShortcutChangedInfo::process(const TKeyboardShortcuts& currentDefaults, QWidget* parent)
{
    const std::vector<TModifiedDefaultShortcut> changed = changedDefaults(currentDefaults);
    if (changed.empty())
        return false;
    TDlgShortcutChangedInfo dialog(parent);
    dialog.addEntries(changed);
    dialog.exec();
    return true;
}

QString TDlgShortcutChangedInfo::entryText(const TModifiedDefaultShortcut& shortcut) const
{
    QString text = labelSingleModifiedShortCutText->text();
    // A caption of Undo, for example, turns the first line into "Operation: Undo". The
    // replacements work on a copy, so the label keeps its placeholders for the next entry.
    text.replace(QStringLiteral("<operation>"), shortcut.fullHierarchyCaption);
    text.replace(QStringLiteral("<before>"), ShortCutToTextLocalized(shortcut.previousShortCut));
    text.replace(QStringLiteral("<new>"), ShortCutToTextLocalized(shortcut.newShortCut));
    return text;
}

void TDlgShortcutChangedInfo::addEntries(const std::vector<TModifiedDefaultShortcut>& shortcuts)
{
    for (const TModifiedDefaultShortcut& shortcut : shortcuts) {
        // With the constructor's pattern and one-line captions an entry takes three lines, so two
        // changes give six lines with no blank line between them.
        QString entry = entryText(shortcut);
        // appendPlainText starts a line of its own.
        if (entry.endsWith(u'\n'))
            entry.chop(1);
        memoModifiedDefaultShortcuts->appendPlainText(entry);
    }
}

void TDlgShortcutChangedInfo::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Brings the first entry into view, as a long list may not fit in the box.
    memoModifiedDefaultShortcuts->moveCursor(QTextCursor::Start);
}

void TDlgShortcutChangedInfo::btnCopyToClipboardClick()
{
    // Without installed services the click does nothing.
    if (IUiServices* services = InstalledUiServices())
        services->setClipboardText(memoModifiedDefaultShortcuts->toPlainText());
}
