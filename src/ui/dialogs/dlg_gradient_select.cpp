/*
 * Runs a popup gradient picker on a local event loop. The constructor borrows the shared gradient
 * list widget and fills it from the project, then showModal sets the current selection and blocks
 * in the loop. A pick, an added gradient, the manager button and the Enter and Escape keys all end
 * in closeWith, which stores the result and quits the loop. The list is handed back once, by
 * showModal or else by the destructor, so an object serves a single showModal call.
 */
#include "ui/dialogs/dlg_gradient_select.h"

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

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

TDlgGradientSelect::TDlgGradientSelect(TProject& project, QWidget* parent) : TToolingForm(parent), FProject(project)
{
    setObjectName(QStringLiteral("DlgGradientSelect"));
    setCaption(QStringLiteral("Select Gradient"));
    setWindowTitle(QStringLiteral("Select Gradient"));
    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(2, 2, 2, 2);
    panelGradients = new QWidget(contentArea());
    panelGradients->setMinimumSize(380, 300);
    layout->addWidget(panelGradients, 1);
    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Add..."), contentArea());
    btnGradientManager = new QPushButton(QStringLiteral("Gradient Manager..."), contentArea());
    buttons->addWidget(btnAdd);
    buttons->addStretch();
    buttons->addWidget(btnGradientManager);
    layout->addLayout(buttons);
    setInitialBorderStyle(bsSizeable);

    // The list widget is shared with the gradient manager dialog, so it is only lent to this
    // window: reparented here and detached again in releaseList.
    frameGradientList = TFrameGradientList::getInstance();
    auto* listLayout = new QVBoxLayout(panelGradients);
    listLayout->setContentsMargins(0, 0, 0, 0);
    frameGradientList->setParent(panelGradients);
    listLayout->addWidget(frameGradientList);
    frameGradientList->show();
    // The manager dialog puts an editing handler here; this window has no double click, since a
    // single pick already closes it.
    frameGradientList->onGradientDoubleClick = nullptr;
    frameGradientList->initialize(project.getGradients());

    connect(btnAdd, &QPushButton::clicked, this, [this] { addGradient(); });
    connect(btnGradientManager, &QPushButton::clicked, this, [this] {
        // The result is mrCancel, so a caller has to look at this flag to tell a request for the
        // manager from a plain cancel.
        gotoGradientEditor = true;
        closeWith(mrCancel);
    });
    FormCreate();
}

TDlgGradientSelect::~TDlgGradientSelect()
{
    releaseList();
}

void TDlgGradientSelect::releaseList()
{
    if (FListReleased)
        return;
    // Set before the work, so the destructor's call after showModal does nothing and cannot detach
    // a list that another dialog has taken over meanwhile.
    FListReleased = true;
    frameGradientList->release();
    frameGradientList->hide();
    // Without this the panel would still own the list as a Qt child and delete the shared widget
    // along with itself.
    frameGradientList->setParent(nullptr);
    frameGradientList->onGradientSelect = nullptr;
}

int TDlgGradientSelect::showModal(const QPoint& topLeft)
{
    loadPosition();
    move(topLeft);
    setWindowModality(Qt::ApplicationModal);
    show();
    frameGradientList->redrawList();
    frameGradientList->setSelectedGradient(FProject.getGradients()->selectedGradient());
    frameGradientList->updateEntryVisualizations();
    // Installed only after the current gradient is selected, so that step cannot reach
    // gradientPicked and count as a pick.
    frameGradientList->onGradientSelect = [this](TGradient* gradient) { gradientPicked(gradient); };
    frameGradientList->scrollToActiveGradient();
    activateWindow();
    QEventLoop loop;
    FLoop = &loop;
    // Closing the window through closeEvent quits the loop without storing a result, so this
    // preset makes it a cancel.
    FResult = mrCancel;
    loop.exec();
    // The loop is a local variable; once the pointer is null, a late closeWith or closeEvent
    // leaves it alone.
    FLoop = nullptr;
    savePosition();
    releaseList();
    hide();
    return FResult;
}

void TDlgGradientSelect::closeWith(int result)
{
    FResult = result;
    if (FLoop)
        FLoop->quit();
}

void TDlgGradientSelect::closeEvent(QCloseEvent* event)
{
    TToolingForm::closeEvent(event);
    if (FLoop)
        FLoop->quit();
}

void TDlgGradientSelect::gradientPicked(TGradient* gradient)
{
    selectedGradient = gradient;
    closeWith(mrOk);
}

void TDlgGradientSelect::addGradient()
{
    TGradientCollection& gradients = *FProject.getGradients();
    TGradientListActions actions(gradients, TOperationHistory::of(FProject), &FProject);
    TGradient* added = actions.beginAdd();
    if (!added) {
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.gradient.maxReached")), mtError, {mbOK});
        return;
    }
    // The inner scope destroys the editor before finishAdd settles what becomes of the new
    // gradient. finishAdd is called on cancel too, as the closing half of beginAdd.
    bool accepted = false;
    {
        TDlgEditGradient editor(this, &FProject, false);
        editor.setGradient(added);
        accepted = editor.execute() == mrOk;
    }
    actions.finishAdd(added, accepted);
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueColorPalettes}));
    if (accepted) {
        selectedGradient = added;
        closeWith(mrOk);
    }
}

void TDlgGradientSelect::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        closeWith(mrOk);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        closeWith(mrCancel);
        return;
    }
    TToolingForm::keyPressEvent(event);
}

void TDlgGradientSelect::wheelEvent(QWheelEvent* event)
{
    // A usual wheel notch is 120 units and the division truncates: 240 gives 2 notches, while 60
    // gives 0 and scrolls nothing.
    const int notches = event->angleDelta().y() / 120;
    if (notches < 0)
        frameGradientList->scrollUpGradients(-notches);
    else if (notches > 0)
        frameGradientList->scrollDownGradients(notches);
    event->accept();
}
