/*
 * Manages a gradient collection, either a project's or a bare one with its own colour table; both
 * constructors store their source and meet in createControls. The selection lives in the borrowed
 * list widget, and gradientSelected brings the buttons and the speed controls into line with it.
 * Adding and duplicating run as a begin call on the list actions, then the editor, then finishAdd
 * with the editor's answer. A null FProject marks the bare collection and switches off whatever
 * needs a project. The list must be released before another dialog uses it, which execute does as
 * soon as the modal loop ends.
 */
#include "ui/dialogs/dlg_gradients.h"

#include "canvas/project_playback.h"
#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "ui/common/dialog_presenters.h"
#include "ui/dialogs/dlg_edit_gradient.h"
#include "ui/dialogs/frame_gradient_list.h"
#include "ui/dialogs/gradient_list_actions.h"
#include "ui/dialogs/gradient_slot_row.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

void ShowError(const char* key)
{
    ExecuteMessage(GetText(QString::fromLatin1(key)), mtError, {mbOK});
}

// Without an application event queue the update is dropped silently, so callers need no check of
// their own.
void SendUiUpdate(TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(elements));
}

} // namespace

TDlgGradients::TDlgGradients(QWidget* parent, TProject& project)
    : TBaseDialog(parent), FProject(&project), FGradients(*project.getGradients()),
      FOperationHistory(TOperationHistory::of(project))
{
    createControls();
}

// FProject keeps its null default here. That hides the Select and play buttons in showEvent and
// makes runEditor build the editor from FRGBTable instead.
TDlgGradients::TDlgGradients(QWidget* parent, TGradientCollection& gradients, const TRGBTable8& rgbTable,
                             TOperationHistory* history)
    : TBaseDialog(parent), FGradients(gradients), FOperationHistory(history), FRGBTable(rgbTable)
{
    createControls();
}

TDlgGradients::~TDlgGradients()
{
    releaseList();
}

void TDlgGradients::createControls()
{
    setObjectName(QStringLiteral("DlgGradients"));
    setWindowTitle(QStringLiteral("Gradient"));
    // Built before any signal is connected, because the add, duplicate and remove handlers use
    // FActions without a null check.
    FActions = std::make_unique<TGradientListActions>(FGradients, FOperationHistory, FProject);
    auto* layout = new QHBoxLayout(this);
    panelGradientList = new QWidget(this);
    panelGradientList->setMinimumSize(380, 360);
    layout->addWidget(panelGradientList, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Color Cycling Speed:"), this));
    auto* speedRow = new QHBoxLayout;
    speedScrollbar = new QScrollBar(Qt::Horizontal, this);
    // The bar's range also bounds what this dialog writes to a gradient's speed, since
    // speedChanged stores the value as it comes.
    speedScrollbar->setRange(0, 100);
    labelCycleSpeed = new QLabel(this);
    GradPlayBtn = new QToolButton(this);
    GradPlayBtn->setText(QStringLiteral(">"));
    GradPlayBtn->setToolTip(QStringLiteral("Hold down to cycle Gradients within Image View"));
    speedRow->addWidget(speedScrollbar, 1);
    speedRow->addWidget(labelCycleSpeed);
    speedRow->addWidget(GradPlayBtn);
    side->addLayout(speedRow);
    btnAddGradient = new QPushButton(QStringLiteral("&Add..."), this);
    btnDuplicate = new QPushButton(QStringLiteral("&Duplicate"), this);
    btnEdit = new QPushButton(QStringLiteral("&Edit..."), this);
    btnRemove = new QPushButton(QStringLiteral("&Remove"), this);
    for (QPushButton* button : {btnAddGradient, btnDuplicate, btnEdit, btnRemove})
        side->addWidget(button);
    side->addStretch();
    OKBtn = new QPushButton(QStringLiteral("&Select"), this);
    OKBtn->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    side->addWidget(OKBtn);
    side->addWidget(BitBtn2);
    layout->addLayout(side);

    // The list is a shared instance. Both of its callbacks capture this dialog, so they must be
    // cleared in releaseList before the dialog goes away.
    frameGradientList = TFrameGradientList::getInstance();
    auto* listLayout = new QVBoxLayout(panelGradientList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    frameGradientList->setParent(panelGradientList);
    listLayout->addWidget(frameGradientList);
    frameGradientList->show();
    frameGradientList->onGradientDoubleClick = [this](TGradient* gradient) { editGradient(gradient); };
    frameGradientList->onGradientSelect = [this](TGradient* gradient) { gradientSelected(gradient); };
    frameGradientList->initialize(&FGradients);

    connect(btnAddGradient, &QPushButton::clicked, this, [this] { addGradient(); });
    connect(btnDuplicate, &QPushButton::clicked, this, [this] { duplicateGradient(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { editGradient(getSelectedGradient()); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { removeGradient(); });
    connect(speedScrollbar, &QScrollBar::valueChanged, this, [this](int value) { speedChanged(value); });
    // The preview lasts as long as the button is held, hence the pressed and released pair in
    // place of clicked.
    connect(GradPlayBtn, &QToolButton::pressed, this, [this] { startCycling(); });
    connect(GradPlayBtn, &QToolButton::released, this, [this] { stopCycling(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Gives the list back right after the modal loop, so it is free for another dialog even while this
// object still exists.
int TDlgGradients::execute()
{
    const int result = exec();
    releaseList();
    return result;
}

void TDlgGradients::releaseList()
{
    // Both execute and the destructor come here; the second call must not touch a list that may
    // already sit in another dialog.
    if (FListReleased)
        return;
    FListReleased = true;
    frameGradientList->release();
    frameGradientList->hide();
    // Takes the list out of the panel's Qt ownership, otherwise destroying the panel would delete
    // the shared widget.
    frameGradientList->setParent(nullptr);
    frameGradientList->onGradientSelect = nullptr;
    frameGradientList->onGradientDoubleClick = nullptr;
}

void TDlgGradients::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    frameGradientList->redrawList();
    frameGradientList->setSelectedGradient(FGradients.selectedGradient());
    // Called directly, so the buttons and the speed controls match the selection on opening
    // without relying on the list to report it.
    gradientSelected(FGradients.selectedGradient());
    frameGradientList->updateEntryVisualizations();
    frameGradientList->scrollToActiveGradient();
    // Selecting for use and previewing the cycling both need a project, so a bare collection
    // offers neither.
    OKBtn->setVisible(FProject != nullptr);
    GradPlayBtn->setVisible(FProject != nullptr);
}

TGradient* TDlgGradients::getSelectedGradient() const
{
    return frameGradientList->selectedGradient();
}

// Brings the side controls into line with the selection. With null they are disabled and the last
// speed stays on display.
void TDlgGradients::gradientSelected(TGradient* gradient)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{btnEdit, btnDuplicate, btnRemove, speedScrollbar,
                                                           labelCycleSpeed})
        widget->setEnabled(gradient != nullptr);
    if (!gradient)
        return;
    // Without the blocker, setValue would emit valueChanged and run speedChanged as if the user
    // had moved the bar. Going from a gradient with speed 10 to one with speed 30 would then call
    // speedChanged(30), which switches cycling on for the second gradient, or shows the range
    // error, merely because it was selected. The block ends with this method.
    const QSignalBlocker blocker(speedScrollbar);
    speedScrollbar->setValue(gradient->speed);
    labelCycleSpeed->setText(QString::number(gradient->speed));
}

bool TDlgGradients::runEditor(TGradient* gradient, bool storeUndoData)
{
    // storeUndoData reaches only the editor built on a project; the one built on the colour table
    // takes no such argument.
    std::unique_ptr<TDlgEditGradient> editor = FProject
        ? std::make_unique<TDlgEditGradient>(this, FProject, storeUndoData)
        : std::make_unique<TDlgEditGradient>(this, FRGBTable);
    editor->setGradient(gradient);
    return editor->execute() == mrOk;
}

// Second half of adding and duplicating. The gradient comes from a begin call on FActions, and
// finishAdd has to follow whichever way the editor ends, so that a cancelled gradient is settled
// too. The editor runs without undo data of its own, because the addition as a whole is one step.
// The list selects the new gradient in either case; selectIt only decides whether the side
// controls are refreshed for it.
void TDlgGradients::finishAdding(TGradient* added, bool selectIt)
{
    const bool accepted = runEditor(added, false);
    FActions->finishAdd(added, accepted);
    if (!accepted)
        return;
    frameGradientList->redrawList();
    frameGradientList->setSelectedGradient(added);
    frameGradientList->updateEntryVisualizations();
    frameGradientList->scrollToActiveGradient();
    if (selectIt)
        gradientSelected(added);
}

void TDlgGradients::addGradient()
{
    TGradient* added = FActions->beginAdd();
    if (!added) {
        ShowError("STRING_CONST.gradient.maxReached");
        return;
    }
    finishAdding(added, true);
}

void TDlgGradients::duplicateGradient()
{
    // Tested up front because the result of beginDuplicate goes straight to finishAdding, which
    // does not expect null.
    if (!FActions->canAdd()) {
        ShowError("STRING_CONST.gradient.maxReached");
        return;
    }
    const TGradient* source = getSelectedGradient();
    if (!source)
        return;
    finishAdding(FActions->beginDuplicate(*source), false);
}

// Serves both the Edit button and a double click in the list; null is ignored. No begin and finish
// pair surrounds an edit, so the editor is told to store the undo data itself. After a cancel the
// list is not redrawn.
void TDlgGradients::editGradient(TGradient* gradient)
{
    if (gradient && runEditor(gradient, true))
        frameGradientList->redrawList();
}

void TDlgGradients::removeGradient()
{
    // The last gradient stays: with two in the collection one can go, with one left the request
    // ends in the error message.
    if (FGradients.getCount() <= 1) {
        ShowError("STRING_CONST.gradient.atLeastOneGradientRequired");
        return;
    }
    TFrameGradientListEntry* entry = frameGradientList->getSelectedGradientEntry();
    if (!entry || !FActions->remove(entry->gradient()))
        return;
    frameGradientList->redrawList();
    // The removed gradient can no longer be the selection, so the list and the side controls take
    // over the one the collection names now.
    frameGradientList->setSelectedGradient(FGradients.selectedGradient());
    frameGradientList->updateEntryVisualizations();
    frameGradientList->scrollToActiveGradient();
    gradientSelected(FGradients.selectedGradient());
}

// Runs when the user moves the bar; gradientSelected blocks the signal for its own updates. The
// list entry is fetched rather than just the gradient, because its picture may need a refresh.
void TDlgGradients::speedChanged(int value)
{
    TFrameGradientListEntry* entry = frameGradientList->getSelectedGradientEntry();
    if (!entry || !entry->gradient())
        return;
    TGradient& gradient = *entry->gradient();
    // A gradient that may not cycle keeps its speed and its cycling flag; only the message
    // appears.
    if (!GradientRules::cyclingAllowed(gradient)) {
        ShowError("STRING_CONST.gradient.colorCyclingRequiresRangeGradient");
        return;
    }
    gradient.speed = value;
    labelCycleSpeed->setText(QString::number(value));
    // Setting a speed also turns cycling on. Further steps of the same drag find the flag set and
    // skip the entry's redraw.
    if (!gradient.cycleEnabled) {
        gradient.cycleEnabled = true;
        entry->updateVisualization();
    }
}

void TDlgGradients::startCycling()
{
    TGradient* gradient = getSelectedGradient();
    // The playback is looked up through the project, so without one there is nothing to run.
    if (!FProject || !gradient)
        return;
    gradient->cycleEnabled = true;
    if (TFrameGradientListEntry* entry = frameGradientList->getSelectedGradientEntry())
        entry->updateVisualization();
    // Runs on the playback's timer until the button comes up again.
    if (TProjectPlayback* playback = TProjectPlayback::of(FProject))
        playback->playColorCycling();
}

// Ends the preview begun by startCycling. The update goes out after the playback has stopped, so
// the active frame and the palettes are refreshed once the colours no longer move. It is sent even
// when there is no playback object.
void TDlgGradients::stopCycling()
{
    if (!FProject)
        return;
    if (TProjectPlayback* playback = TProjectPlayback::of(FProject))
        playback->stopPlayBack(false);
    SendUiUpdate({ueActiveFramePixelDisplay, ueColorPalettes});
}

void TDlgGradients::wheelEvent(QWheelEvent* event)
{
    // Whole notches only: a delta of -360 gives -3 and scrolls by 3, a delta of 90 gives 0.
    const int notches = event->angleDelta().y() / 120;
    if (notches < 0)
        frameGradientList->scrollUpGradients(-notches);
    else if (notches > 0)
        frameGradientList->scrollDownGradients(notches);
    // Accepted even when nothing scrolled, so the event does not travel on to a parent widget.
    event->accept();
}
