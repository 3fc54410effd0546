/*
 * Runs the two dialogs that change the stored window layouts and the choice of layout for a
 * project and for the project types. The adding dialog writes straight to the manager it was
 * given, but not before its OK handler has passed the questions and errors. The managing dialog
 * edits a copy of the manager and a copy of the project's layout name, and hands both over on OK,
 * so Cancel has nothing to undo. In it, each rename, deletion or move changes the copy first and
 * then rebuilds the controls from it, with FFilling holding back their change handlers meanwhile.
 */
#include "ui/dialogs/dlg_window_layouts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "ui/common/dialog_presenters.h"

namespace {

// The object name lets a button be found by name through Qt; the caption is free to change without
// affecting that.
QPushButton* Button(QWidget* owner, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, owner);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The stretch pushes both buttons to the right edge, and the default flag lets Enter press OK. The
// row has no parent until the caller adds it to its layout, which then takes it over.
QHBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// Takes a text key, not a message, and looks the text up before showing it.
void ShowLayoutError(const char* key)
{
    ExecuteMessage(GetText(QString::fromLatin1(key)), mtError, {mbOK});
}

} // namespace

// --- Add Workspace ---

TDlgAddWindowLayout::TDlgAddWindowLayout(TWindowLayoutManager& manager, const TAppWindowPositions& newPositions,
                                         const QString& currentLayout, TProject* currentProject, QWidget* parent)
    : TBaseDialog(parent), FManager(manager), FNewPositions(newPositions), FCurrentLayout(currentLayout),
      FCurrentProject(currentProject)
{
    setObjectName(QStringLiteral("DlgAddWindowLayout"));
    setWindowTitle(QStringLiteral("Add Workspace"));
    auto* layout = new QVBoxLayout(this);
    labelInfo = new QLabel(QStringLiteral("Enter a new Name or select an existing one to replace."), this);
    labelInfo->setObjectName(QStringLiteral("labelInfo"));
    layout->addWidget(labelInfo);
    comboBoxLayouts = new QComboBox(this);
    comboBoxLayouts->setObjectName(QStringLiteral("comboBoxLayouts"));
    comboBoxLayouts->setEditable(true);
    // A typed name is the text; it never becomes an entry of the list.
    comboBoxLayouts->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(comboBoxLayouts);
    // Captures by reference, which is fine because it is called only inside this constructor. The
    // boxes appear in the order of the calls.
    const auto check = [&](const char* name, const QString& caption, const QString& hint) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(hint);
        layout->addWidget(box);
        return box;
    };
    checkBoxAssignToCurrentProject = check("checkBoxAssignToCurrentProject", QStringLiteral("Assign to current Project"),
                                           QStringLiteral("Always use this Layout for the current Project"));
    checkBoxAssignToTileMapProjects =
        check("checkBoxAssignToTileMapProjects", QStringLiteral("Assign to Tile Map Projects"),
              QStringLiteral("Always use this Layout for any Tile Map Project"));
    checkBoxAssignToFontProjects =
        check("checkBoxAssignToFontProjects", QStringLiteral("Assign to Bitmap Font Projects"),
              QStringLiteral("Always use this Layout for any Bitmap Font Project"));
    btnOK = Button(this, "btnOK", QStringLiteral("Ok"));
    btnCancel = Button(this, "btnCancel", QStringLiteral("Cancel"));
    layout->addLayout(OkCancelRow(btnOK, btnCancel));
    // At least 360 pixels wide and as high as the layout asks: a hint of 300 by 200 becomes 360 by
    // 200.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));

    for (const TWindowLayout& stored : FManager.layouts())
        comboBoxLayouts->addItem(stored.name);
    // addItem makes the first entry current in a list that was empty, so the index is set in any
    // case. A current layout that is not stored gives -1, and the edit field is then emptied.
    comboBoxLayouts->setCurrentIndex(comboBoxLayouts->findText(FCurrentLayout, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (comboBoxLayouts->currentIndex() < 0)
        comboBoxLayouts->setEditText(QString());
    checkBoxAssignToCurrentProject->setEnabled(FCurrentProject != nullptr);
    comboBoxLayouts->setFocus();
    // The signal is connected only on the next line, so the first state of the check boxes has to
    // be set by this call.
    nameChanged(comboBoxLayouts->currentText());
    connect(comboBoxLayouts, &QComboBox::editTextChanged, this, [this](const QString& text) { nameChanged(text); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

// Returns false without showing anything when the program has no layout manager. The result
// depends on btnOKClick closing with mrOk.
bool TDlgAddWindowLayout::process(const TAppWindowPositions& newPositions, const QString& currentLayout,
                                  TProject* currentProject, QWidget* parent)
{
    TWindowLayoutManager* manager = WindowLayoutManager();
    if (manager == nullptr)
        return false;
    TDlgAddWindowLayout dialog(*manager, newPositions, currentLayout, currentProject, parent);
    return dialog.exec() == mrOk;
}

// The ticks show which assignments already point to the name in the field. They are set anew at
// each change of the text, so a tick made by hand lasts until the name is edited again.
void TDlgAddWindowLayout::nameChanged(const QString& text)
{
    // Exact and untrimmed: a name with blanks around it is another name here.
    checkBoxAssignToCurrentProject->setChecked(FCurrentProject != nullptr &&
                                               FCurrentProject->windowLayoutName() == text);
    checkBoxAssignToTileMapProjects->setChecked(FManager.tileMapProjectLayoutName() == text);
    checkBoxAssignToFontProjects->setChecked(FManager.fontProjectLayoutName() == text);
}

void TDlgAddWindowLayout::btnOKClick()
{
    const QString name = comboBoxLayouts->currentText().trimmed();
    // A workspace without a name would be dropped by the next start.
    if (name.isEmpty())
        return;
    // Replacing a stored layout other than the current one needs a Yes. Nothing has been changed
    // up to here, so returning leaves the manager and the project as they were.
    if (name != FCurrentLayout && FManager.exists(name)) {
        const QString question = GetText(QStringLiteral("STRING_CONST.dlgAddWindowLayout.confirm.overwrite")).arg(name);
        if (ExecuteMessage(question, mtConfirmation, {mbYes, mbNo}) != mrYes)
            return;
    } else if (FManager.layouts().size() >= 10) {
        ShowLayoutError("STRING_CONST.dlgAddWindowLayout.error.tooManyEntries");
        return;
    }
    if (FCurrentProject != nullptr && checkBoxAssignToCurrentProject->isChecked()) {
        FCurrentProject->setWindowLayoutName(name);
        FCurrentProject->setUnsavedChanges(true);
    }
    // The layout is stored before its name is selected or assigned, so those names refer to an
    // entry that exists, and saving comes last to include them.
    FManager.add(name, FNewPositions);
    FManager.setSelectedLayoutName(name);
    if (checkBoxAssignToTileMapProjects->isChecked())
        FManager.setTileMapProjectLayoutName(name);
    if (checkBoxAssignToFontProjects->isChecked())
        FManager.setFontProjectLayoutName(name);
    FManager.save(name);
    done(mrOk);
}

// --- Manage Workspaces ---

TDlgWindowLayoutSettings::TDlgWindowLayoutSettings(TWindowLayoutManager& global, TProject* project, QWidget* parent)
    : TBaseDialog(parent), FGlobal(global), FProject(project)
{
    // From here on the controls work on this copy; the manager passed in is not written before OK.
    FWindowLayoutManager.assign(global);
    if (project != nullptr)
        FProjectWindowLayout = project->windowLayoutName();

    setObjectName(QStringLiteral("DlgWindowLayoutSettings"));
    setWindowTitle(QStringLiteral("Manage Workspaces"));
    auto* layout = new QGridLayout(this);
    auto* listCaption = new QLabel(QStringLiteral("All Workspaces"), this);
    listCaption->setObjectName(QStringLiteral("labelAllLayouts"));
    layout->addWidget(listCaption, 0, 0, 1, 2);
    listBoxLayouts = new QListWidget(this);
    listBoxLayouts->setObjectName(QStringLiteral("listBoxLayouts"));
    listBoxLayouts->setSelectionMode(QAbstractItemView::SingleSelection);
    listBoxLayouts->setDragDropMode(QAbstractItemView::InternalMove);
    // Mouse and drop events of an item view arrive at its viewport, so a filter on the list itself
    // would miss them.
    listBoxLayouts->viewport()->installEventFilter(this);
    layout->addWidget(listBoxLayouts, 1, 0, 1, 2);
    editName = new QLineEdit(this);
    editName->setObjectName(QStringLiteral("editName"));
    btnRename = Button(this, "btnRename", QStringLiteral("Rename"));
    btnDelete = Button(this, "btnDelete", QStringLiteral("Delete"));
    layout->addWidget(editName, 2, 0);
    layout->addWidget(btnRename, 2, 1);
    layout->addWidget(btnDelete, 3, 1);
    int32_t row = 4;
    // Adds a label and the box below it, using up two rows: the first pair takes rows 4 and 5, the
    // last 8 and 9, which leaves row 10 for the buttons. The connected handler captures the box
    // pointer by value because it outlives this constructor.
    const auto choice = [&](const char* labelName, const char* boxName, const QString& caption, QLabel*& label) {
        label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(boxName));
        layout->addWidget(label, row++, 0, 1, 2);
        layout->addWidget(box, row++, 0, 1, 2);
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
            if (!FFilling)
                comboBoxChanged(box);
        });
        return box;
    };
    comboBoxLayoutOfCurrentProject = choice("labelCurrentProject", "comboBoxLayoutOfCurrentProject",
                                            QStringLiteral("Workspace for current Project"), labelCurrentProject);
    comboBoxLayoutForTileMapProjects =
        choice("labelLayoutForTileMapProjects", "comboBoxLayoutForTileMapProjects",
               QStringLiteral("Workspace for Tile Map Projects"), labelLayoutForTileMapProjects);
    comboBoxLayoutForFontProjects = choice("labelLayoutForFontProjects", "comboBoxLayoutForFontProjects",
                                           QStringLiteral("Workspace for Bitmap Font Projects"),
                                           labelLayoutForFontProjects);
    btnOK = Button(this, "btnOK", QStringLiteral("Ok"));
    btnCancel = Button(this, "btnCancel", QStringLiteral("Cancel"));
    layout->addLayout(OkCancelRow(btnOK, btnCancel), row, 0, 1, 2);
    // The list gives up rows where the screen is short.
    const QSize wanted = sizeHint().expandedTo(QSize(360, 420));
    // Only the width is fixed; the height remains adjustable, unlike in the adding dialog.
    setFixedWidth(wanted.width());
    resize(wanted);

    labelCurrentProject->setEnabled(FProject != nullptr);
    comboBoxLayoutOfCurrentProject->setEnabled(FProject != nullptr);
    // Filled before the list and the name field are connected; fillLayoutList calls
    // selectionChanged itself, so the buttons start in the right state all the same.
    fillLayoutList();
    fillComboBoxes();
    connect(listBoxLayouts, &QListWidget::itemSelectionChanged, this, [this] {
        if (!FFilling)
            selectionChanged();
    });
    connect(editName, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString selected = selectedName();
        // A blank name would make a workspace the next start drops.
        btnRename->setEnabled(listBoxLayouts->currentRow() >= 0 && text != selected && !text.trimmed().isEmpty());
    });
    connect(btnRename, &QPushButton::clicked, this, [this] { btnRenameClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

// Returns false without a dialog when there is no manager. The project may be null; its choice box
// is then disabled.
bool TDlgWindowLayoutSettings::start(TProject* project, QWidget* parent)
{
    TWindowLayoutManager* manager = WindowLayoutManager();
    if (manager == nullptr)
        return false;
    TDlgWindowLayoutSettings dialog(*manager, project, parent);
    return dialog.exec() == mrOk;
}

// A row can be current without being selected, so both are required. An empty result therefore
// stands for no selection.
QString TDlgWindowLayoutSettings::selectedName() const
{
    const QListWidgetItem* item = listBoxLayouts->currentItem();
    return item != nullptr && item->isSelected() ? item->text() : QString();
}

// Rebuilds the list from the working copy and selects the row of the selected layout. If two
// entries had that name the first would win; if none has it, row -1 clears the selection. The
// handler is held back during the rebuild and called once at the end.
void TDlgWindowLayoutSettings::fillLayoutList()
{
    FFilling = true;
    listBoxLayouts->clear();
    int32_t selected = -1;
    for (const TWindowLayout& stored : FWindowLayoutManager.layouts()) {
        if (stored.name == FWindowLayoutManager.selectedLayoutName() && selected < 0)
            selected = listBoxLayouts->count();
        listBoxLayouts->addItem(stored.name);
    }
    listBoxLayouts->setCurrentRow(selected);
    FFilling = false;
    selectionChanged();
}

void TDlgWindowLayoutSettings::selectionChanged()
{
    const bool anySelected = listBoxLayouts->currentRow() >= 0;
    const QString name = selectedName();
    btnDelete->setEnabled(anySelected);
    editName->setText(name);
    // setText emits textChanged only if the text differs, so the handler that updates this button
    // may not run. The field now equals the selected name, and there is nothing to rename.
    btnRename->setEnabled(false);
    // The default layout keeps its name: its entry can be selected, but the name field is locked.
    editName->setEnabled(anySelected && !TWindowLayoutManager::matchesDefault(name));
}

void TDlgWindowLayoutSettings::fillComboBoxes()
{
    fillComboBox(comboBoxLayoutOfCurrentProject, FProjectWindowLayout);
    fillComboBox(comboBoxLayoutForTileMapProjects, FWindowLayoutManager.tileMapProjectLayoutName());
    fillComboBox(comboBoxLayoutForFontProjects, FWindowLayoutManager.fontProjectLayoutName());
}

// Entry 0 is blank and means no layout; the stored names follow from 1. The wanted text may be a
// reference to FProjectWindowLayout, which comboBoxChanged overwrites, so FFilling must be set
// before clear() changes the index.
void TDlgWindowLayoutSettings::fillComboBox(QComboBox* box, const QString& wanted)
{
    FFilling = true;
    box->clear();
    box->addItem(QString());
    for (const TWindowLayout& stored : FWindowLayoutManager.layouts())
        box->addItem(stored.name);
    int32_t index = 0;
    if (!wanted.isEmpty()) {
        index = box->findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A workspace that is gone is shown, and taken, as the default one.
        if (index <= 0)
            index = box->findText(TWindowLayoutManager::getDefaultLayoutName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    // If the default layout is not listed either, findText gives -1, and the blank entry at 0 is
    // chosen.
    box->setCurrentIndex(std::max(index, 0));
    FFilling = false;
    // The handler was held back, so it is called here to write the shown choice into the working
    // copy. This is how a fallback to the default replaces the name of a deleted layout.
    comboBoxChanged(box);
}

// Index 0, the blank entry, and -1 both give an empty name. The box itself tells which of the
// three settings is meant.
void TDlgWindowLayoutSettings::comboBoxChanged(QComboBox* box)
{
    const QString name = box->currentIndex() > 0 ? box->currentText() : QString();
    if (box == comboBoxLayoutOfCurrentProject)
        FProjectWindowLayout = name;
    else if (box == comboBoxLayoutForTileMapProjects)
        FWindowLayoutManager.setTileMapProjectLayoutName(name);
    else if (box == comboBoxLayoutForFontProjects)
        FWindowLayoutManager.setFontProjectLayoutName(name);
}

void TDlgWindowLayoutSettings::btnRenameClick()
{
    const QString oldName = selectedName();
    const QString newName = editName->text();
    // Repeats the conditions of the button, since this method is public and can be called without
    // a click.
    if (oldName.isEmpty() || newName.trimmed().isEmpty() || newName == oldName)
        return;
    if (FWindowLayoutManager.exists(newName)) {
        ShowLayoutError("STRING_CONST.dlgWindowLayoutSettings.error.rename.alreadyExists");
        return;
    }
    FWindowLayoutManager.update(oldName, newName);
    // The project's choice is held outside the working copy and has to follow the rename here.
    // Otherwise fillComboBoxes would not find the old name and would fall back to the default
    // layout.
    if (FProjectWindowLayout == oldName)
        FProjectWindowLayout = newName;
    fillLayoutList();
    fillComboBoxes();
}

void TDlgWindowLayoutSettings::btnDeleteClick()
{
    if (listBoxLayouts->currentRow() < 0)
        return;
    const QString name = selectedName();
    // The delete button is enabled for the default layout too; the refusal comes here, with a
    // message.
    if (TWindowLayoutManager::matchesDefault(name)) {
        ShowLayoutError("STRING_CONST.dlgWindowLayoutSettings.error.delete.default");
        return;
    }
    FWindowLayoutManager.remove(name);
    fillLayoutList();
    // Choices that named the deleted layout are replaced while the boxes are refilled.
    fillComboBoxes();
}

void TDlgWindowLayoutSettings::moveEntry(int32_t from, int32_t to)
{
    const int32_t count = listBoxLayouts->count();
    if (count == 0 || from < 0 || from >= count)
        return;
    // A target outside the list means the end. With four entries, moving 1 to -1 becomes 1 to 3,
    // while moving 3 to -1 ends at the next test, as the entry is already last.
    if (to < 0 || to >= count)
        to = count - 1;
    if (to == from)
        return;
    FFilling = true;
    // takeItem runs before insertItem, so the target counts in the list without the moved entry.
    // Moving 0 to 2 in A B C D leaves B C D and then gives B C A D, with A in row 2. The working
    // copy must be moved by the same two indexes to stay in step with the rows.
    listBoxLayouts->insertItem(to, listBoxLayouts->takeItem(from));
    FWindowLayoutManager.move(from, to);
    listBoxLayouts->setCurrentRow(to);
    FFilling = false;
    selectionChanged();
    // The boxes list the layouts in the same order, so they are rebuilt after a move.
    fillComboBoxes();
}

bool TDlgWindowLayoutSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == listBoxLayouts->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Remembers where a drag may begin, because the drop event tells only where it ends.
            // The press is passed on, so the list still selects the row.
            FDragStartPoint = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // The list reorders itself only through moveEntry, which moves the workspace too.
            if (drop->source() == listBoxLayouts) {
                // Both points are in viewport coordinates, as itemAt expects. A point below the
                // last row has no item and gives row -1: as a start it makes moveEntry return, as
                // a target it means the end.
                const int32_t from = listBoxLayouts->row(listBoxLayouts->itemAt(FDragStartPoint));
                const int32_t to = listBoxLayouts->row(listBoxLayouts->itemAt(drop->position().toPoint()));
                // After a move action the list would remove the dragged row itself, although
                // moveEntry has already put it in its new place.
                drop->setDropAction(Qt::IgnoreAction);
                drop->accept();
                moveEntry(from, to);
            } else {
                drop->ignore();
            }
            // Stops the drop here, so that the list's own drop handling does not run as well.
            return true;
        }
    }
    return TBaseDialog::eventFilter(watched, event);
}

void TDlgWindowLayoutSettings::btnOKClick()
{
    // The whole working copy replaces the manager's content before saving, so what is saved
    // includes the order, names and type choices made here.
    FGlobal.assign(FWindowLayoutManager);
    FGlobal.saveAll();
    if (FProject != nullptr) {
        FProject->setWindowLayoutName(FProjectWindowLayout);
        FProject->setUnsavedChanges(true);
    }
    done(mrOk);
}
