/*
 * Drives the slider pop-up that a decorator adds to a spin box, using real widgets and events, and
 * checks when it opens, where it sits, how values pass and who frees it. The fixture makes the
 * decorator list first, then a 400 x 300 window with one box; the tests attach decorators
 * themselves and open the pop-up by a click into the box or by a direct call. Tests look at the
 * state through the decorator, or through lookups by box. Posted events and deferred deletions are
 * run by hand where a result depends on them, as no event loop runs between the steps.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>

#include <memory>

#include "ui/common/dialog_util.h"
#include "ui/controls/spin_edit_track_bar.h"

namespace {

// A window with spin boxes on it and the program's decorator list.
class SpinEditTrackBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list has to exist before a test attaches anything: without it
        // AttachTrackBarDecorator returns null.
        InitializeTrackBarDecorators();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        box = addBox(QPoint(20, 20));
        window->show();
    }

    void TearDown() override
    {
        // Runs while the window and its boxes still live. Tests may have finalized the list or
        // destroyed the window already, so both steps here must bear being repeated.
        FinalizeTrackBarDecorators();
        window.reset();
        // Widgets released with deleteLater are freed here, so none lives on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window owns the box. The explicit show() is needed because a child added to a window
    // that is already visible stays hidden otherwise.
    QSpinBox* addBox(QPoint at)
    {
        auto* spin = new QSpinBox(window.get());
        spin->setRange(0, 100);
        spin->setGeometry(QRect(at, QSize(60, 22)));
        spin->show();
        return spin;
    }

    // The click goes to the line edit inside the spin box, since that child, not the spin box,
    // receives the mouse over the text.
    static void clickInto(QSpinBox* spin)
    {
        QTest::mouseClick(spin->findChild<QLineEdit*>(), Qt::LeftButton);
    }

    // The expected size starts from 154 x 24 and is scaled like the control's own lengths, so the
    // tests also hold on a monitor with another DPI.
    static QSize popupSize(QWidget* root)
    {
        return {ScaleToMonitorDpi(root, 154), ScaleToMonitorDpi(root, 24)};
    }

    // The pop-up's top-left corner in the window's coordinates.
    QPoint placeOf(const QWidget* popup) const { return window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))); }

    std::unique_ptr<QWidget> window;
    // Borrowed from the window. A test that deletes the box has to null this pointer itself.
    QSpinBox* box = nullptr;
};

// Delivers the event straight to the widget and returns when it is handled, so the result does not
// hang on where the real mouse pointer is. A type other than Enter is sent as Leave.
void SendPointer(QWidget* widget, QEvent::Type type)
{
    if (type == QEvent::Enter) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

} // namespace

TEST_F(SpinEditTrackBar, TwoClicksIntoTheBoxOpenAndCloseAPopupJustBelowIt)
{
    box->setValue(30);
    TSpinEditTrackBarDecorator* decorator = AttachTrackBarDecorator(box);
    ASSERT_NE(decorator, nullptr);
    // Attaching twice must not make a second decorator; the first one is handed back.
    EXPECT_EQ(AttachTrackBarDecorator(box), decorator);

    clickInto(box);
    ASSERT_TRUE(IsTrackBarShown(box));
    QWidget* popup = decorator->trackBarForm();
    QSlider* slider = decorator->trackBar();
    EXPECT_EQ(popup->parentWidget(), window.get());
    EXPECT_FALSE(popup->isWindow());
    EXPECT_EQ(popup->size(), popupSize(window.get()));
    // The box starts at y 20 and is 22 high, so the pop-up's top edge is at 20 + 22 = 42, with the
    // left edges in line.
    EXPECT_EQ(popup->pos(), QPoint(20, 42));
    EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
    // The Tab key must not stop at the slider on its way through the window.
    EXPECT_FALSE(slider->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->value(), 30);

    // The decorator drops its pointer to the form as soon as it hides. The QPointer follows the
    // widget itself and turns null only when the form is really freed, which may wait for the
    // deferred deletion below.
    QPointer<QWidget> shownPopup = popup;
    clickInto(box);
    EXPECT_FALSE(IsTrackBarShown(box));
    EXPECT_EQ(decorator->trackBarForm(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shownPopup.isNull());
}

// The thumb is 15 px long whatever the application's style draws by itself.
TEST_F(SpinEditTrackBar, TheSlidersThumbIsFifteenPixelsLongInEveryStyle)
{
    // Only the name is kept: QApplication::setStyle deletes the style it replaces, so the old
    // object cannot be put back and a new one is made from the name at the end.
    const QString applicationStyle = QApplication::style()->name();
    TSpinEditTrackBarDecorator* decorator = AttachTrackBarDecorator(box);
    for (const char* style : {"Windows", "Fusion"}) {
        SCOPED_TRACE(style);
        QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(style)));
        // The pop-up is opened after the style has changed and closed before the next change, so
        // each round measures a slider shown under the style being tested.
        decorator->showTrackBar();
        const QSlider* slider = decorator->trackBar();
        ASSERT_NE(slider, nullptr);
        // QSlider fills its own style option in a protected method, so the test builds the same
        // data from the slider's public values.
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->value();
        option.sliderValue = slider->value();
        const QRect thumb =
            slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        EXPECT_EQ(thumb.width(), ScaleToMonitorDpi(window.get(), 15));
        decorator->hideTrackBar();
    }
    QApplication::setStyle(QStyleFactory::create(applicationStyle));
}

TEST_F(SpinEditTrackBar, ValuesGoBothWaysAndTheBoxReportsEachOnce)
{
    // With keyboard tracking on, typing 40 would report 4 and then 40. With it off the box reports
    // once, when Return is pressed.
    box->setKeyboardTracking(false);
    TSpinEditTrackBarDecorator* decorator = AttachTrackBarDecorator(box);
    clickInto(box);
    QSlider* slider = decorator->trackBar();
    ASSERT_NE(slider, nullptr);

    // Both spies start after the pop-up is open, so the slider taking over the box's range and
    // value is not counted.
    QSignalSpy boxChanged(box, &QSpinBox::valueChanged);
    QSignalSpy sliderChanged(slider, &QSlider::valueChanged);
    // The selection makes the typed digits replace the old text instead of being added to it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("40"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(slider->value(), 40);
    EXPECT_EQ(boxChanged.count(), 1);
    // The slider has moved to 40 but stayed silent. A signal from it here would send the value
    // back to the box it came from.
    EXPECT_EQ(sliderChanged.count(), 0);
    EXPECT_TRUE(IsTrackBarShown(box));

    boxChanged.clear();
    // Moves the slider the way a user's action does, with its signals, so this is the way from
    // slider to box: 100 arrives and is reported once.
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(box->value(), 100);
    ASSERT_EQ(boxChanged.count(), 1);
    EXPECT_EQ(boxChanged.at(0).at(0).toInt(), 100);
}

TEST_F(SpinEditTrackBar, ThePopupStaysWhileThePointerComesBackAndGoesSoonAfterItLeaves)
{
    TSpinEditTrackBarDecorator* decorator = AttachTrackBarDecorator(box);
    clickInto(box);
    QSlider* slider = decorator->trackBar();
    ASSERT_NE(slider, nullptr);
    // The focus leaves the box, the pointer goes onto the slider.
    QFocusEvent focusOut(QEvent::FocusOut);
    // Only the handler for losing the focus is run; the real focus is not moved. From here on the
    // pointer alone has to keep the pop-up open.
    QCoreApplication::sendEvent(box, &focusOut);
    SendPointer(slider, QEvent::Enter);

    // Events between leaving and coming back, but no wait: a slow machine
    // cannot let the hide delay pass meanwhile.
    SendPointer(slider, QEvent::Leave);
    QCoreApplication::processEvents();
    SendPointer(slider, QEvent::Enter);
    // Had coming back not cancelled the hiding begun by the first leave, the pop-up would be gone
    // within this wait.
    QTest::qWait(600); // longer than the hide delay
    EXPECT_TRUE(IsTrackBarShown(box));

    SendPointer(slider, QEvent::Leave);
    QCoreApplication::processEvents();
    // Leaving starts a delay and does not hide at once. Hiding here would close the pop-up while
    // the pointer is merely crossing a gap.
    EXPECT_TRUE(IsTrackBarShown(box));
    // Polls and goes on as soon as the pop-up is hidden; the 5 seconds are only the limit for a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!IsTrackBarShown(box), 5000);
}

TEST_F(SpinEditTrackBar, ResizingTheWindowHidesThePopup)
{
    AttachTrackBarDecorator(box);
    clickInto(box);
    ASSERT_TRUE(IsTrackBarShown(box));
    window->resize(420, 320);
    // The check polls because the resize may reach the decorator only when events are processed.
    QTRY_VERIFY_WITH_TIMEOUT(!IsTrackBarShown(box), 5000);
}

TEST_F(SpinEditTrackBar, ThePopupOpensWhereThereIsRoom)
{
    const QSize size = popupSize(window.get());
    struct Case
    {
        const char* name;
        QPoint at;
        TSpinEditTrackbarPosition position;
        QPoint expected;
    };
    // Boxes are 60 x 22; a pop-up of the box's height is centred on it.
    const int centred = (size.height() - 22) / 2;
    // With an unscaled 154 x 24 pop-up, centred is 1. Below a box at y 270 it would span 292 to
    // 316, past the window's 300, so tpAuto goes right to x 80. From x 330 the right side would
    // end at 390 + 154 = 544, past 400, so it goes left to 330 - 154 = 176. At x 380 there is room
    // below and only x is pulled back, to 246. The fixed positions keep their place even when it
    // lies outside the window.
    const Case cases[] = {
        {"below", {20, 20}, tpAuto, {20, 42}},
        {"below, pulled in from the right edge", {380, 20}, tpAuto, {400 - size.width(), 42}},
        {"near the bottom: to the right", {20, 270}, tpAuto, {80, 270 - centred}},
        {"near the bottom right corner: to the left", {330, 270}, tpAuto, {330 - size.width(), 270 - centred}},
        {"right, without correction", {330, 20}, tpRight, {390, 20 - centred}},
        {"above", {20, 100}, tpTop, {20, 100 - size.height()}},
        {"left", {200, 100}, tpLeft, {200 - size.width(), 100 - centred}},
        {"below, without correction", {20, 270}, tpBottom, {20, 292}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSpinBox* spin = addBox(c.at);
        TSpinEditTrackBarDecorator* decorator = AttachTrackBarDecorator(spin);
        decorator->setPosition(c.position);
        // Opened by a call and not by a click: the box at x 380 reaches to 440, past the window's
        // edge, where a click on its centre would not land in the window.
        decorator->showTrackBar();
        ASSERT_TRUE(decorator->isTrackBarShown());
        EXPECT_EQ(placeOf(decorator->trackBarForm()), c.expected);
        // The decorator goes before its box, and both go before the next round, so no earlier
        // pop-up or box affects the next place.
        DetachTrackBarDecorator(spin);
        delete spin;
    }
}

TEST_F(SpinEditTrackBar, ThePositionIsCountedInTheWindowNotInTheBoxesParent)
{
    auto* panel = new QWidget(window.get());
    panel->setGeometry(50, 40, 200, 100);
    auto* spin = new QSpinBox(panel);
    spin->setGeometry(10, 10, 60, 22);
    // Showing the panel shows the spin box too, as it was added while the panel was still hidden.
    panel->show();
    AttachTrackBarDecorator(spin)->showTrackBar();
    ASSERT_TRUE(IsTrackBarShown(spin));
    // The offsets of panel and box add up: x is 50 + 10 = 60 and y is 40 + 10 + 22 = 72. Counting
    // in the panel alone would give 10, 32.
    EXPECT_EQ(placeOf(FindTrackBarDecorator(spin)->trackBarForm()), QPoint(60, 72));
}

TEST_F(SpinEditTrackBar, ThePopupShowsAboveTheWindowsOtherControls)
{
    // A control made after the box, over the place below it.
    auto* cover = new QWidget(window.get());
    // Covers y 40 to 139 over the full width, and so the whole place of a pop-up opening at y 42.
    cover->setGeometry(0, 40, 400, 100);
    cover->show();
    AttachTrackBarDecorator(box);
    clickInto(box);
    QWidget* popup = FindTrackBarDecorator(box)->trackBarForm();
    ASSERT_NE(popup, nullptr);
    const QPoint centre = popup->geometry().center();
    // childAt returns the innermost child at the point, which may be the slider inside the pop-up,
    // so a descendant counts as well.
    QWidget* top = window->childAt(centre);
    EXPECT_TRUE(top == popup || popup->isAncestorOf(top));
}

TEST_F(SpinEditTrackBar, OverAWindowWithToolWindowsThePopupIsAWindowOfItsOwnInTheSamePlace)
{
    // Tool windows float above their window and would cover a child of it.
    auto* tool = new QWidget(window.get(), Qt::Tool | Qt::FramelessWindowHint);
    // A tool window is placed in screen coordinates, hence the mapping. It starts at y 40 of the
    // window and so lies over the place where the pop-up opens.
    tool->setGeometry(QRect(window->mapToGlobal(QPoint(0, 40)), QSize(200, 200)));
    tool->show();
    TSpinEditTrackBarDecorator* decorator = AttachTrackBarDecorator(box);
    clickInto(box);
    QWidget* popup = decorator->trackBarForm();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isWindow());
    EXPECT_EQ(popup->windowType(), Qt::ToolTip);
    // The pop-up's own position is now a screen position; placeOf maps it back, so the same 20, 42
    // must come out as for a child pop-up.
    EXPECT_EQ(placeOf(popup), QPoint(20, 42));

    // Without shown tool windows the next pop-up is a child again.
    clickInto(box);
    // The click before this closed the pop-up and the one after it opens a new one: whether it is
    // a child or a window is settled at each opening.
    tool->hide();
    clickInto(box);
    ASSERT_TRUE(decorator->isTrackBarShown());
    EXPECT_FALSE(decorator->trackBarForm()->isWindow());
}

TEST_F(SpinEditTrackBar, OnlyOnePopupShowsAtATime)
{
    QSpinBox* other = addBox(QPoint(200, 20));
    AttachTrackBarDecorator(box);
    AttachTrackBarDecorator(other);
    clickInto(box);
    // Opening the second box's pop-up has to close the first one's, although each box has its own
    // decorator.
    clickInto(other);
    EXPECT_FALSE(IsTrackBarShown(box));
    EXPECT_TRUE(IsTrackBarShown(other));

    // Clearing closes an open pop-up and removes the decorators, while the boxes themselves stay.
    ClearTrackBarDecorators();
    EXPECT_FALSE(IsTrackBarShown(other));
    EXPECT_EQ(FindTrackBarDecorator(other), nullptr);
}

TEST_F(SpinEditTrackBar, BoxesWithoutWindowListOrDecoratorGetNothing)
{
    // This box has no parent and is a window itself, so there is no window around it to hold a
    // pop-up. It still gets a decorator, which simply shows nothing.
    QSpinBox alone;
    alone.show();
    AttachTrackBarDecorator(&alone);
    clickInto(&alone);
    EXPECT_FALSE(IsTrackBarShown(&alone));

    QSpinBox undecorated;
    // Detaching a box that has no decorator, or a null box, does nothing and leaves other
    // decorators alone.
    DetachTrackBarDecorator(&undecorated);
    DetachTrackBarDecorator(nullptr);
    EXPECT_NE(FindTrackBarDecorator(&alone), nullptr);

    // With the list gone, attaching yields null and the box works as an ordinary spin box.
    // TearDown finalizes once more after this.
    FinalizeTrackBarDecorators();
    EXPECT_EQ(AttachTrackBarDecorator(box), nullptr);
    clickInto(box);
    EXPECT_FALSE(IsTrackBarShown(box));
}

TEST_F(SpinEditTrackBar, DestroyingAShownBoxOrItsWindowTakesDecoratorAndPopupAlong)
{
    TSpinEditTrackBarDecorator* decorator = AttachTrackBarDecorator(box);
    clickInto(box);
    QPointer<QWidget> popup = decorator->trackBarForm();
    ASSERT_FALSE(popup.isNull());
    // Kept only as a key for the lookup below; it is never dereferenced once the box is deleted.
    QSpinBox* destroyed = box;
    delete box;
    box = nullptr;
    // The pop-up is a child of the window, not of the box, so deleting the box does not free it by
    // itself. The decorator has to release it, possibly by a deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(FindTrackBarDecorator(destroyed), nullptr);
    // The window no longer passes its events to a freed decorator.
    window->resize(410, 310);
    QCoreApplication::processEvents();

    QSpinBox* other = addBox(QPoint(200, 20));
    AttachTrackBarDecorator(other);
    clickInto(other);
    popup = FindTrackBarDecorator(other)->trackBarForm();
    // Destroys the box and its open pop-up in one go. No deferred deletions are run before the
    // check, so the pop-up must be gone by the time this returns.
    window.reset();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(FindTrackBarDecorator(other), nullptr);
    // Clearing after the boxes are destroyed must not touch a decorator that went with them.
    ClearTrackBarDecorators();
}
