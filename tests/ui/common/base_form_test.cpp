/*
 * Exercises the placing, snapping, redraw locking and closing that dialogs, main windows and tool
 * windows share through TBaseForm. The fixture registers a main form at a known place and keeps
 * settings in a temporary folder, so centred and stored positions come out as fixed numbers.
 * Snapping tests set up a target window, hand a proposed rectangle to another form and compare the
 * rectangle it returns. Rectangles are given as left, top, width and height, so the last column is
 * left + width - 1. Closing tests send key events directly or post a close and then run the event
 * loop.
 */
#include "ui/common/base_dialog.h"
#include "ui/common/base_form.h"
#include "ui/common/base_main_window.h"
#include "ui/common/base_window.h"

#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using Side = TBaseForm::TFormSide;

// Bounding rectangle of all screens together. Its origin need not be 0,0, because a screen left of
// or above the primary one has negative coordinates; the cases below therefore count from its
// corners.
QRect Desktop()
{
    QRect area;
    for (const QScreen* screen : QGuiApplication::screens())
        area = area.united(screen->geometry());
    return area;
}

class BaseFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
        mainForm.setObjectName("MainForm");
        mainForm.setGeometry(100, 100, 400, 300);
        // Registered as a plain pointer to a fixture member, so TearDown sets it back to null
        // before the member is destroyed. Dialogs without a stored position are centred on this
        // form.
        TBaseForm::setMainForm(&mainForm);
    }
    void TearDown() override
    {
        TBaseForm::setMainForm(nullptr);
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    // Positions are kept as separate values named dlg, object name and field, joined by dots. A
    // value that is not there reads as <missing>, which sets it apart from a stored 0.
    static QString stored(const QString& name)
    {
        return TRegIniFile(GetRegistryRootKey() + "\\Dialogs").ReadString(QString(), name, "<missing>");
    }

    // A shown snap target at the given place.
    static void place(TBaseForm& form, int left, int top, int width, int height)
    {
        form.setSnapTarget(true);
        // Shown first: the outer size includes the frame only from then on.
        form.formWidget().show();
        form.setPosition(TRectangle::fromValues(left, top, width, height));
    }

    QTemporaryDir folder;
    TBaseMainWindow mainForm;
};

TEST_F(BaseFormTest, DialogOpensCentredThenWhereItWasLeft)
{
    TBaseDialog dialog;
    dialog.setObjectName("DlgResize");
    dialog.resize(100, 60);
    dialog.loadPosition();
    // Centred on the main form: left is 100 + (400 - 100) / 2 = 250 and top is 100 + (300 - 60) /
    // 2 = 220.
    EXPECT_EQ(dialog.getPosition(), TRectangle::fromValues(250, 220, 100, 60));

    dialog.setPosition(TRectangle::fromValues(30, 40, 150, 90));
    dialog.savePosition();
    EXPECT_EQ(stored("dlg.DlgResize.left"), "30");
    EXPECT_EQ(stored("dlg.DlgResize.height"), "90");

    // A second dialog finds the values through the equal object name. It starts at 100 x 60 again,
    // so the 150 x 90 below can only come from the store.
    TBaseDialog reopened;
    reopened.setObjectName("DlgResize");
    reopened.resize(100, 60);
    reopened.loadPosition();
    EXPECT_EQ(reopened.getPosition(), TRectangle::fromValues(30, 40, 150, 90));
}

TEST_F(BaseFormTest, FixedSizeDialogNeverStoresOrReadsItsSize)
{
    // A width planted in the store beforehand, so that reading it by mistake would show up as 500
    // instead of the fixed 120.
    TRegIniFile(GetRegistryRootKey() + "\\Dialogs").WriteInteger(QString(), "dlg.DlgAbout.width", 500);
    TBaseDialog dialog;
    dialog.setObjectName("DlgAbout");
    dialog.setFixedSize(120, 80);
    dialog.loadPosition();
    EXPECT_EQ(dialog.getPosition().width, 120);
    dialog.savePosition();
    // The place of a fixed-size dialog is still saved; just its size is left out.
    EXPECT_EQ(stored("dlg.DlgAbout.left"), QString::number(dialog.getPosition().left));
    EXPECT_EQ(stored("dlg.DlgAbout.height"), "<missing>");
}

struct ScreenRangeCase
{
    const char* name;
    int left, top;        // relative to the desktop's corners as marked below
    bool fromRight, fromBottom;
    int expectedLeft, expectedTop;
    bool expectedFromRight, expectedFromBottom;
};

TEST_F(BaseFormTest, EnsureScreenRangeKeepsEnoughOfTheWindowOnTheDesktop)
{
    const QRect desktop = Desktop();
    // Computed from x and width because QRect::right() gives the last column inside, one less than
    // the edge needed here. The same goes for bottom.
    const int right = desktop.x() + desktop.width();
    const int bottom = desktop.y() + desktop.height();
    struct Case
    {
        const char* name;
        TPoint stored;
        TPoint expected;
    };
    // The window is 200 x 100. At least 64 of its columns stay on the desktop to the left and
    // right, and 32 rows at the bottom; the top may not go above the desktop at all, which keeps
    // the title bar in reach. Far left gives x - 200 + 64, so the window's last 64 columns remain.
    const Case cases[] = {
        {"beyond right", {right + 500, desktop.y() + 10}, {right - 64, desktop.y() + 10}},
        {"far left", {desktop.x() - 5000, desktop.y() + 10}, {desktop.x() - 200 + 64, desktop.y() + 10}},
        {"below", {desktop.x() + 10, bottom + 100}, {desktop.x() + 10, bottom - 32}},
        {"above", {desktop.x() + 10, desktop.y() - 50}, {desktop.x() + 10, desktop.y()}},
        {"inside", {desktop.x() + 10, desktop.y() + 20}, {desktop.x() + 10, desktop.y() + 20}},
    };
    for (const Case& c : cases) {
        TBaseDialog form;
        form.setPosition(TRectangle::fromValues(c.stored.x, c.stored.y, 200, 100));
        form.ensureScreenRange();
        const TRectangle position = form.getPosition();
        EXPECT_EQ(position.left, c.expected.x) << c.name;
        EXPECT_EQ(position.top, c.expected.y) << c.name;
    }

    // The main window is exempt: ensureScreenRange leaves it where it is, even wholly off the
    // desktop.
    mainForm.move(right + 500, bottom + 500);
    mainForm.ensureScreenRange();
    EXPECT_EQ(mainForm.getPosition().left, right + 500);
}

TEST_F(BaseFormTest, EmptyPositionIsIgnored)
{
    TBaseDialog form;
    form.setPosition(TRectangle::fromValues(10, 20, 100, 50));
    // A width of 0 makes the rectangle empty, and then the new left and top are dropped as well,
    // not just the size.
    form.setPosition(TRectangle::fromValues(50, 50, 0, 10));
    EXPECT_EQ(form.getPosition(), TRectangle::fromValues(10, 20, 100, 50));
}

TEST_F(BaseFormTest, NestedUpdatesNeedMatchingEnds)
{
    TBaseDialog form;
    form.show();
    form.beginUpdate();
    form.beginUpdate();
    // The two beginUpdate calls count up to 2, and redrawing returns only when the count is back
    // at 0, so the first endUpdate changes nothing visible.
    EXPECT_FALSE(form.updatesEnabled());
    form.endUpdate();
    EXPECT_FALSE(form.updatesEnabled());
    form.endUpdate();
    EXPECT_TRUE(form.updatesEnabled());
    // One end too many must not take the count below 0, or the next beginUpdate would bring it
    // just to 0 and fail to lock.
    form.endUpdate();
    EXPECT_EQ(form.lockRefreshCount(), 0);

    // Hidden in between: redrawing comes back all the same.
    form.beginUpdate();
    form.hide();
    form.endUpdate();
    EXPECT_TRUE(form.updatesEnabled());
}

TEST_F(BaseFormTest, EscapeClosesOnlyModalWindowsWithCancel)
{
    int closes = 0;
    QObject* sender = nullptr;
    TBaseDialog modal;
    modal.setCloseEventHandler([&](QObject* s) {
        ++closes;
        sender = s;
    });
    modal.setModal(true);
    modal.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&modal, &press);
    EXPECT_TRUE(modal.isVisible()); // acts on release
    QApplication::sendEvent(&modal, &release);
    EXPECT_FALSE(modal.isVisible());
    EXPECT_EQ(modal.result(), mrCancel);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(sender, &modal);

    // The same press and release on a window that is not modal must leave it open.
    TBaseWindow tool(nullptr, Qt::Tool);
    tool.show();
    QKeyEvent press2(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release2(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&tool, &press2);
    QApplication::sendEvent(&tool, &release2);
    EXPECT_TRUE(tool.isVisible());
}

// A file dialog over the dialog closes on the press of Escape; its release
// then reaches the dialog, which stays.
TEST_F(BaseFormTest, EscapePressedInAWindowAboveLeavesTheDialogOpen)
{
    TBaseDialog modal;
    modal.setModal(true);
    modal.show();
    // A release without a press seen before it does nothing. Only the pair sent further down, both
    // parts to this dialog, closes it.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&modal, &release);
    EXPECT_TRUE(modal.isVisible());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent ownRelease(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&modal, &press);
    QApplication::sendEvent(&modal, &ownRelease);
    EXPECT_FALSE(modal.isVisible());
}

TEST_F(BaseFormTest, EscapeInASpinBoxCancelsTheModalDialog)
{
    // The spin box lets the press through but keeps the release to itself.
    TBaseDialog modal;
    auto* spin = new QSpinBox(&modal);
    modal.setModal(true);
    modal.show();
    spin->setFocus();
    // keyClick sends press and release to the spin box, not to the dialog. Waiting for the release
    // in the dialog's own key handler would not be enough, since it does not arrive there.
    QTest::keyClick(spin, Qt::Key_Escape);
    EXPECT_FALSE(modal.isVisible());
    EXPECT_EQ(modal.result(), mrCancel);
}

TEST_F(BaseFormTest, MainAndToolWindowsCloseAndNotifyLikeDialogs)
{
    TBaseDialog dialog;
    TBaseMainWindow mainWindow;
    TBaseWindow toolWindow(nullptr, Qt::Tool);
    // The three classes have different Qt base classes, so they are handled through TBaseForm, and
    // formWidget() gives the QWidget behind each. The trace adds the class name to a failure
    // message.
    for (TBaseForm* form : std::initializer_list<TBaseForm*>{&dialog, &mainWindow, &toolWindow}) {
        QWidget& widget = form->formWidget();
        SCOPED_TRACE(widget.metaObject()->className());
        std::vector<QObject*> senders;
        form->setCloseEventHandler([&](QObject* sender) { senders.push_back(sender); });
        widget.show();
        widget.close();
        EXPECT_FALSE(widget.isVisible());
        // One close gives exactly one notification, and the sender is the window itself.
        EXPECT_EQ(senders, std::vector<QObject*>{&widget});

        // Escape released while modal closes any kind of window.
        widget.setWindowModality(Qt::ApplicationModal);
        // The modality was changed while the window was hidden, because Qt does not apply the
        // change to a visible one; it takes effect with this show().
        widget.show();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
        QApplication::sendEvent(&widget, &release);
        EXPECT_FALSE(widget.isVisible());
        EXPECT_EQ(senders.size(), 2u);
        widget.setWindowModality(Qt::NonModal);

        widget.show();
        // The close is posted, not carried out at once, so the window goes away only when
        // processEvents delivers it.
        TBaseForm::postAutomaticClose(form);
        QApplication::processEvents();
        EXPECT_FALSE(widget.isVisible());
        EXPECT_TRUE(form->lastCloseWasAutomatic());
    }
}

TEST_F(BaseFormTest, ToolWindowsSnapToTheMainWindowAndToDialogs)
{
    TBaseMainWindow mainWindow;
    place(mainWindow, 300, 100, 200, 150);
    TBaseWindow tool(nullptr, Qt::Tool);
    // The right side ends at 195 + 100 = 295, five short of the main window's left at 300, so the
    // rectangle moves to 200 and touches it.
    const TRectangle nearMain = TRectangle::fromValues(195, 120, 100, 50);
    EXPECT_EQ(tool.getSnapPosOnMove(nearMain, TBaseForm::AllSides), TRectangle::fromValues(200, 120, 100, 50));

    mainWindow.setSnapTarget(false);
    TBaseWindow otherTool(nullptr, Qt::Tool);
    place(otherTool, 300, 400, 200, 150);
    TBaseDialog dialog;
    const TRectangle nearTool = TRectangle::fromValues(505, 420, 100, 50);
    EXPECT_EQ(dialog.getSnapPosOnMove(nearTool, TBaseForm::AllSides), TRectangle::fromValues(500, 420, 100, 50));
    // The main window is still visible at its old place but no longer a snap target, so the
    // rectangle that snapped to it before now comes back unchanged.
    EXPECT_EQ(dialog.getSnapPosOnMove(nearMain, TBaseForm::AllSides), nearMain);
}

TEST_F(BaseFormTest, AutomaticCloseMarksTheWindow)
{
    TBaseDialog form;
    form.show();
    EXPECT_FALSE(form.lastCloseWasAutomatic());
    TBaseForm::postAutomaticClose(&form);
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.lastCloseWasAutomatic());
}

TEST_F(BaseFormTest, SnapStripsLieJustOutsideAVisibleWindow)
{
    TBaseDialog target;
    target.setPosition(TRectangle::fromValues(300, 100, 200, 150));
    // A window that is not shown has no strips, so nothing can snap to it.
    EXPECT_TRUE(target.getSnapToArea(TBaseForm::fsTop).isEmpty());
    target.show();
    target.setPosition(TRectangle::fromValues(300, 100, 200, 150));
    // Each strip is one pixel thick and lies outside the window: the top one is row 99 above row
    // 100, the bottom one row 100 + 150 = 250, and the right one column 300 + 200 = 500.
    EXPECT_EQ(target.getSnapToArea(TBaseForm::fsTop), TRectangle::fromValues(300, 99, 200, 1));
    EXPECT_EQ(target.getSnapToArea(TBaseForm::fsLeft), TRectangle::fromValues(299, 100, 1, 150));
    EXPECT_EQ(target.getSnapToArea(TBaseForm::fsBottom), TRectangle::fromValues(300, 250, 200, 1));
    EXPECT_EQ(target.getSnapToArea(TBaseForm::fsRight), TRectangle::fromValues(500, 100, 1, 150));
}

TEST_F(BaseFormTest, MovingNearAnotherWindowMakesItAdjacent)
{
    TBaseDialog target;
    place(target, 300, 100, 200, 150);
    TBaseDialog moved;
    // Right edge (inclusive) 10 pixels left of the target's left column.
    const TRectangle near = TRectangle::fromValues(300 - 1 - 10 - 99, 120, 100, 50);
    // With left at 190 the last column is 289, and it has to reach 299 to touch the target. That
    // is 10 pixels, the farthest distance that still snaps; the 11 pixels of the next case do not.
    EXPECT_EQ(moved.getSnapPosOnMove(near, TBaseForm::AllSides), TRectangle::fromValues(200, 120, 100, 50));
    const TRectangle far = TRectangle::fromValues(300 - 1 - 11 - 99, 120, 100, 50);
    EXPECT_EQ(moved.getSnapPosOnMove(far, TBaseForm::AllSides), far);
    // Without vertical overlap nothing happens.
    const TRectangle apart = TRectangle::fromValues(195, 400, 100, 50);
    EXPECT_EQ(moved.getSnapPosOnMove(apart, TBaseForm::AllSides), apart);
    // Below the target and left edges nearly aligned: directly below, edges aligned.
    const TRectangle below = TRectangle::fromValues(305, 256, 100, 50);
    // Both directions are corrected in one call: 6 pixels up to meet the row after the target's
    // last, and 5 to the left to align the edges.
    EXPECT_EQ(moved.getSnapPosOnMove(below, TBaseForm::AllSides), TRectangle::fromValues(300, 250, 100, 50));
    // Only the sides asked for.
    EXPECT_EQ(moved.getSnapPosOnMove(near, TBaseForm::sideBit(TBaseForm::fsRight)), near);
}

TEST_F(BaseFormTest, OnlyVisibleSnapTargetsOtherThanItselfAttract)
{
    TBaseDialog target;
    target.setPosition(TRectangle::fromValues(300, 100, 200, 150));
    target.setSnapTarget(true);
    TBaseDialog moved;
    const TRectangle near = TRectangle::fromValues(195, 120, 100, 50);
    EXPECT_EQ(moved.getSnapPosOnMove(near, TBaseForm::AllSides), near); // hidden
    target.show();
    target.setSnapTarget(false);
    EXPECT_EQ(moved.getSnapPosOnMove(near, TBaseForm::AllSides), near);
    // Naming the target directly does not get round its flag.
    EXPECT_EQ(moved.getSnapPosOnMove(near, &target, TBaseForm::AllSides), near);
    target.setSnapTarget(true);
    // The form passed as its own target is skipped, otherwise a window would be drawn to the place
    // it is just leaving.
    EXPECT_EQ(target.getSnapPosOnMove(near, &target, TBaseForm::AllSides), near);
}

TEST_F(BaseFormTest, ResizingTheBottomEdgeStopsAboveAnotherWindow)
{
    TBaseDialog target;
    place(target, 300, 200, 200, 150);
    TBaseDialog sized;
    // Only the height may change here: the bottom row goes from 204 to 199, which takes 5 off 155,
    // while the top stays at 50.
    const TRectangle dragged = TRectangle::fromValues(320, 50, 100, 155); // bottom row 204
    const TRectangle snapped =
        sized.getSnapPosOnSizing(dragged, TBaseForm::sideBit(TBaseForm::fsBottom));
    EXPECT_EQ(snapped, TRectangle::fromValues(320, 50, 100, 150));
    EXPECT_EQ(snapped.getBottom(), 199); // the row just above the target's top row
    // A dragged left edge meets the target's right side; the right edge stays.
    const TRectangle leftDragged = TRectangle::fromValues(505, 220, 100, 50);
    // The left edge moves from 505 to 500 and the width grows by the same 5, so left + width stays
    // at 605.
    EXPECT_EQ(sized.getSnapPosOnSizing(leftDragged, TBaseForm::sideBit(TBaseForm::fsLeft)),
              TRectangle::fromValues(500, 220, 105, 50));
    // An edge that is not dragged never snaps.
    EXPECT_EQ(sized.getSnapPosOnSizing(dragged, TBaseForm::sideBit(TBaseForm::fsTop)), dragged);
}

TEST_F(BaseFormTest, SizingRespectsTheMaximumHeight)
{
    TBaseDialog sized;
    sized.setAllowSnapping(true);
    sized.setMaximumHeight(120);
    sized.setPosition(TRectangle::fromValues(10, 10, 100, 100));
    sized.enterSizeMove(QPoint(50, 110));
    TRectangle proposed;
    // The cursor went down by 90 since enterSizeMove, which asks for a height of 190; the maximum
    // cuts it to 120.
    sized.sizing(QPoint(50, 200), TBaseForm::sideBit(TBaseForm::fsBottom), proposed);
    EXPECT_EQ(proposed.height, 120);
    // Measured from the start of the drag and not from the last proposal: 105 - 110 = -5, so 100
    // becomes 95. Working on from the clamped 120 would give 25.
    sized.sizing(QPoint(50, 105), TBaseForm::sideBit(TBaseForm::fsBottom), proposed);
    EXPECT_EQ(proposed.height, 95);
}

TEST_F(BaseFormTest, MovingSnapsOnlyWhenAllowed)
{
    TBaseDialog target;
    place(target, 300, 100, 200, 150);
    TBaseDialog moved;
    moved.setPosition(TRectangle::fromValues(0, 120, 100, 50));
    moved.enterSizeMove(QPoint(0, 0));
    TRectangle proposed = TRectangle::fromValues(195, 120, 100, 50);
    // The start left of 0 plus the cursor's 195 gives 195. That is in snapping range of the
    // target, yet it stays because snapping is off until setAllowSnapping(true).
    moved.moving(QPoint(195, 0), proposed);
    EXPECT_EQ(proposed.left, 195);
    moved.setAllowSnapping(true);
    moved.moving(QPoint(195, 0), proposed);
    EXPECT_EQ(proposed, TRectangle::fromValues(200, 120, 100, 50));
}

TEST_F(BaseFormTest, AdjustClientHeightFitsTheVisibleControls)
{
    TBaseDialog form;
    form.resize(200, 300);
    auto* combo = new QComboBox(&form);
    combo->setGeometry(5, 40, 100, 25);
    form.adjustClientHeight();
    // The lowest edge of the combo box is 40 + 25 = 65. The form is never shown, so the control
    // counts although it is not on screen yet.
    EXPECT_EQ(form.height(), 65);
}

} // namespace
