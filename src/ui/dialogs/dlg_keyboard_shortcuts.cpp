/*
 * Lets the user edit a private copy of the shortcut table through a filtered list. Key presses in
 * the list pass through eventFilter to assignKey, which checks for a clash and changes the copy;
 * the buttons and menu entries change the same copy by other ways. After a change fillList
 * rebuilds the rows and selectionChanged brings the buttons and description in step. The table in
 * effect is written in OkBtnClick alone, so leaving by another way drops the edits.
 */
#include "ui/dialogs/dlg_keyboard_shortcuts.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/save_file_dialog.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/dialogs/dlg_edit_keyboard_shortcut.h"
#include "ui/dialogs/keyboard_shortcut_list.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// The filter serves both saving and loading; its pattern must match the extension below, which is
// put on saved names.
const QString ShortcutFileFilter = QStringLiteral("Short cut configuragtion (.scc)|*.scc");
const QString ShortcutFileExtension = QStringLiteral("scc");

// Keys the list leaves alone: Enter, Escape and a modifier pressed by itself.
bool IsAssignableKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        // Refused keys go on to the list and the dialog, so Escape can still close the window.
        return false;
    default:
        return true;
    }
}

} // namespace

// Starts from the table in effect; if there is none, the copy stays as its constructor made it.
TDlgKeyboardShortCuts::TDlgKeyboardShortCuts(QWidget* parent)
    : TBaseDialog(parent), FKeyboardShortcuts(std::make_unique<TKeyboardShortcuts>())
{
    if (const TKeyboardShortcuts* current = KeyboardShortcuts())
        FKeyboardShortcuts->assign(*current);

    setObjectName(QStringLiteral("DlgKeyboardShortCuts"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(NamedLabel(this, "LabelFilter", QStringLiteral("Filter:")), 0, 0);
    editShortcutFilter = new QLineEdit(this);
    editShortcutFilter->setObjectName(QStringLiteral("editShortcutFilter"));
    editShortcutFilter->setMaxLength(32);
    layout->addWidget(editShortcutFilter, 0, 1, 1, 4);
    ListViewShortCuts = CreateKeyboardShortcutList(this);
    ListViewShortCuts->setMinimumSize(240 + 260 + 110 + 24, 300);
    // With this policy the list's own actions form its context menu, so adding miModify and
    // miRemove to the list is enough.
    ListViewShortCuts->setContextMenuPolicy(Qt::ActionsContextMenu);
    miModify = new QAction(QStringLiteral("Modify..."), ListViewShortCuts);
    miModify->setObjectName(QStringLiteral("miModify"));
    miRemove = new QAction(QStringLiteral("Remove"), ListViewShortCuts);
    miRemove->setObjectName(QStringLiteral("miRemove"));
    ListViewShortCuts->addActions({miModify, miRemove});
    layout->addWidget(ListViewShortCuts, 1, 0, 1, 5);
    btnModify = NamedButton(this, "btnModify", QStringLiteral("Modify..."));
    btnRemove = NamedButton(this, "btnRemove", QStringLiteral("Remove"));
    layout->addWidget(btnModify, 2, 3);
    layout->addWidget(btnRemove, 2, 4);
    LabelShortcutDescription = NamedLabel(this, "LabelShortcutDescription", QString());
    LabelShortcutDescription->setWordWrap(true);
    LabelShortcutDescription->setMinimumHeight(2 * LabelShortcutDescription->fontMetrics().height());
    layout->addWidget(LabelShortcutDescription, 3, 0, 1, 5);
    layout->addWidget(Bevel(this), 4, 0, 1, 5);
    btnResetToDefault = NamedButton(this, "btnResetToDefault", QStringLiteral("Reset to default"));
    btnLoadFromFile = NamedButton(this, "btnLoadFromFile", QStringLiteral("Load from File"));
    btnSaveToFile = NamedButton(this, "btnSaveToFile", QStringLiteral("Save to File"));
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    CancelBtn = NamedButton(this, "CancelBtn", QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {btnResetToDefault, btnLoadFromFile, btnSaveToFile})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons, 5, 0, 1, 5);
    // Enter in the list must not end the window.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    connect(editShortcutFilter, &QLineEdit::textChanged, this, [this] { fillList(); });
    connect(ListViewShortCuts, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(ListViewShortCuts, &QTreeWidget::itemDoubleClicked, this, [this] { btnModifyClick(); });
    connect(miModify, &QAction::triggered, this, [this] { btnModifyClick(); });
    connect(miRemove, &QAction::triggered, this, [this] { btnRemoveClick(); });
    connect(btnModify, &QPushButton::clicked, this, [this] { btnModifyClick(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { btnRemoveClick(); });
    connect(btnResetToDefault, &QPushButton::clicked, this, [this] { btnResetToDefaultClick(); });
    connect(btnLoadFromFile, &QPushButton::clicked, this, [this] { btnLoadFromFileClick(); });
    connect(btnSaveToFile, &QPushButton::clicked, this, [this] { btnSaveToFileClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The list would otherwise handle key presses itself; the filter sees them first.
    ListViewShortCuts->installEventFilter(this);
    FormCreate();
    // The rows are filled in showEvent; this sets the buttons and the description for the time
    // before.
    selectionChanged();
}

TDlgKeyboardShortCuts::~TDlgKeyboardShortCuts() = default;

void TDlgKeyboardShortCuts::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    loadPosition();
    fillList();
    editShortcutFilter->setFocus();
}

// QDialog's accept and reject end here too, so the position is saved however the window is left.
void TDlgKeyboardShortCuts::done(int result)
{
    savePosition();
    TBaseDialog::done(result);
}

// Remembers the row position, not the command. After a shortcut change at row 4, row 4 is selected
// again; after a filter change the same position may hold another command. With no selection it
// starts at row 0. The last call does not rely on the refill having emitted a selection signal.
void TDlgKeyboardShortCuts::fillList()
{
    QTreeWidgetItem* selected = SelectedShortcutRow(ListViewShortCuts);
    const int position = selected == nullptr ? 0 : ListViewShortCuts->indexOfTopLevelItem(selected);
    FillKeyboardShortcutList(ListViewShortCuts, *FKeyboardShortcuts, editShortcutFilter->text());
    SelectShortcutRow(ListViewShortCuts, position);
    selectionChanged();
}

// Rows are mapped back to table indexes, because with a filter the row number and the index
// differ. With no row selected the callers depend on found() being false and shortCut being 0.
TKeyboardShortcut TDlgKeyboardShortCuts::selectedCommand() const
{
    return FKeyboardShortcuts->at(ShortcutIndexOfRow(SelectedShortcutRow(ListViewShortCuts)));
}

// Modifying needs a command, while removing needs one that has a shortcut; 0 stands for none.
void TDlgKeyboardShortCuts::selectionChanged()
{
    const TKeyboardShortcut command = selectedCommand();
    btnModify->setEnabled(command.found());
    miModify->setEnabled(command.found());
    btnRemove->setEnabled(command.shortCut != 0);
    miRemove->setEnabled(command.shortCut != 0);
    LabelShortcutDescription->setText(command.hint);
}

// A key can come twice. Qt first sends ShortcutOverride; accepting it stops a matching window
// shortcut from firing and makes Qt deliver an ordinary KeyPress, which is then assigned. Nothing
// is changed in the first pass, otherwise the key would be handled twice.
bool TDlgKeyboardShortCuts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListViewShortCuts) {
        const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
        if (isKey) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Claim the key before any window shortcut; it arrives again as a press.
            if (event->type() == QEvent::ShortcutOverride) {
                if (IsAssignableKey(key->key()) && selectedCommand().found())
                    key->accept();
                return false;
            }
            return assignKey(*key);
        }
    }
    return TBaseDialog::eventFilter(watched, event);
}

// True means the key is used up, also when it equals the present shortcut or the user declines the
// takeover, so that the list does not act on it as well. False lets the list handle it.
bool TDlgKeyboardShortCuts::assignKey(const QKeyEvent& event)
{
    if (!IsAssignableKey(event.key()))
        return false;
    const TKeyboardShortcut command = selectedCommand();
    const TShortCut shortCut = ShortCutFromKeyEvent(event);
    if (!command.found() || shortCut == 0)
        return false;
    if (shortCut != command.shortCut && confirmTakeOver(command, shortCut)) {
        // The table index is used here, so the change hits the right command whatever the filter
        // shows.
        FKeyboardShortcuts->redefine(command.index, shortCut);
        fillList();
    }
    return true;
}

bool TDlgKeyboardShortCuts::confirmTakeOver(const TKeyboardShortcut& command, TShortCut shortCut) const
{
    const TKeyboardShortcut other = FKeyboardShortcuts->findByShortcut(shortCut, command.groupId);
    // Commands of one cycle may share a shortcut without a question. With cycleId 3 on both sides
    // this returns true; with 0 on both sides it does not, as 0 does not count as a common cycle.
    if (!other.found() || (other.cycleId == command.cycleId && command.cycleId != 0))
        return true;
    const QString question = GetText(QStringLiteral("STRING_CONST.026F")) + ShortCutToTextLocalized(shortCut)
                             + GetText(QStringLiteral("STRING_CONST.0270")) + other.parentHierarchyCaption
                             + QStringLiteral(": ") + other.caption + QStringLiteral("\"!\n")
                             + GetText(QStringLiteral("STRING_CONST.0271"));
    // Any answer other than Yes keeps the shortcuts as they are.
    return ExecuteMessage(question, mtConfirmation, {mbYes, mbNo}) == mrYes;
}

// Reached from the button, the menu and a double click. The disabled button does not cover the
// double click, so the command is tested again.
void TDlgKeyboardShortCuts::btnModifyClick()
{
    const TKeyboardShortcut command = selectedCommand();
    if (command.found() && EditKeyboardShortcut(*FKeyboardShortcuts, command, this))
        fillList();
}

// Works on the whole selection, not just on selectedCommand. The refill waits until the loop is
// over, because the loop still reads the rows.
void TDlgKeyboardShortCuts::btnRemoveClick()
{
    for (const QTreeWidgetItem* row : ListViewShortCuts->selectedItems())
        FKeyboardShortcuts->redefine(ShortcutIndexOfRow(row), 0);
    fillList();
}

// Replaces the whole working copy, including edits made since opening; the table in effect changes
// with OK. Without a default table the copy stays unchanged.
void TDlgKeyboardShortCuts::btnResetToDefaultClick()
{
    if (const TKeyboardShortcuts* defaults = DefaultKeyboardShortcuts())
        FKeyboardShortcuts->assign(*defaults);
    fillList();
}

// Writes the working copy, so the file includes edits not yet confirmed with OK.
void TDlgKeyboardShortCuts::btnSaveToFileClick()
{
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdSave;
    request.title = QStringLiteral("Save short cut configuration file");
    request.filter = ShortcutFileFilter;
    request.defaultSuffix = ShortcutFileExtension;
    const std::optional<TFileDialogAnswer> chosen =
        AskForFileToSave(this, request, [](const TFileDialogAnswer& answer) {
            return ReplaceFileExtension(answer.fileName, ShortcutFileExtension);
        },
        QString(), {}, AskToReplaceChosenFile);
    if (!chosen)
        return;
    const QString fileName = chosen->fileName;
    if (const QString error = FKeyboardShortcuts->exportToFile(fileName); !error.isEmpty())
        ShowErrorBox(error);
}

// Reads into the working copy; the shortcuts take effect with OK. After an error the list is not
// refilled.
void TDlgKeyboardShortCuts::btnLoadFromFileClick()
{
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdOpen;
    request.title = QStringLiteral("Load short cut configuration file");
    request.filter = ShortcutFileFilter;
    const std::optional<QString> chosen = ExecuteFileDialog(this, request);
    if (!chosen)
        return;
    if (const QString error = FKeyboardShortcuts->importFromFile(*chosen); !error.isEmpty()) {
        ShowErrorBox(error);
        return;
    }
    fillList();
}

void TDlgKeyboardShortCuts::OkBtnClick()
{
    if (TKeyboardShortcuts* current = KeyboardShortcuts()) {
        // The copy has to be assigned first, since the save is called on the table in effect. With
        // no such table the window still closes with mrOk.
        current->assign(*FKeyboardShortcuts);
        current->saveAsUserSettings();
    }
    done(mrOk);
}

// exec returns the value given to done, so the edits live exactly as long as this local dialog
// unless OK has copied them.
bool ExecuteKeyboardShortcutsDialog(QWidget* parent)
{
    TDlgKeyboardShortCuts dialog(parent);
    return dialog.exec() == mrOk;
}
