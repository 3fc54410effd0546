/*
 * Checks the input helpers that turn key, mouse and pen input into the program's own terms. Held
 * keys come from Qt key events sent to the application object while a key state tracker is alive,
 * so the shortcut and modifier queries are asked against a known keyboard. The tablet tests work
 * on process-wide state, namely the current tablet, the shared UI values, the preferences and the
 * event queue. They therefore set up what they need first and undo it at the end.
 */
#include "canvas/input_utils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QTabletEvent>

#include <memory>
#include <stdexcept>

#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "platform/gui/drawing_tablet.h"
#include "platform/gui/key_state.h"

namespace {

// Holds exactly the given Qt keys (releasing the others first).
void Hold(TKeyStateTracker& tracker, std::initializer_list<int> qtKeys)
{
    // Keys pressed for the previous case never get a release event; without this a held Ctrl would
    // leak into the next case.
    tracker.clear();
    Qt::KeyboardModifiers held; // as the window system reports them with each key
    for (int key : qtKeys) {
        // Each press carries only the modifiers listed before it: for {Ctrl, Z} the Ctrl press has
        // none and the Z press has Ctrl. Modifiers therefore have to come first in the list.
        QKeyEvent press(QEvent::KeyPress, key, held);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &press);
        if (key == Qt::Key_Control)
            held |= Qt::ControlModifier;
        else if (key == Qt::Key_Shift)
            held |= Qt::ShiftModifier;
        else if (key == Qt::Key_Alt)
            held |= Qt::AltModifier;
    }
}

TEST(InputUtils, ShortcutsNeedExactlyTheirModifiers)
{
    TKeyStateTracker tracker;
    // The 0x4000 bit asks for Ctrl and the low bits hold the key, so this is 0x405A.
    constexpr uint16_t CtrlZ = 0x4000 | 'Z';
    constexpr uint16_t Z = 'Z';
    struct Case
    {
        // The keys live in a backing array whose lifetime is tied to the table below; copying a
        // Case would not copy them.
        std::initializer_list<int> held;
        uint16_t shortCut;
        bool down;
    };
    const Case cases[] = {
        {{Qt::Key_Control, Qt::Key_Z}, CtrlZ, true},
        {{Qt::Key_Control, Qt::Key_Shift, Qt::Key_Z}, CtrlZ, false},
        {{Qt::Key_Z}, CtrlZ, false},
        {{Qt::Key_Z}, Z, true},
        {{Qt::Key_Control, Qt::Key_Z}, Z, false},
        {{Qt::Key_Control}, CtrlZ, false},
        {{Qt::Key_Z}, 0, false},
    };
    for (const Case& c : cases) {
        Hold(tracker, c.held);
        EXPECT_EQ(IsShortCutKeyDown(c.shortCut), c.down) << std::hex << c.shortCut << " " << c.held.size();
    }

    // These two keys stay held for all the checks down to the end of the test.
    Hold(tracker, {Qt::Key_Shift, Qt::Key_Alt});
    EXPECT_TRUE(IsOtherModifierKeyDown(16));  // Alt besides Shift
    EXPECT_TRUE(IsOtherModifierKeyDown(18)); // Shift besides Alt
    // Ctrl itself is not held, so both Shift and Alt count as other modifiers.
    EXPECT_TRUE(IsOtherModifierKeyDown(17));
    EXPECT_FALSE(IsOtherModifierKeyDown('A'));
    // From here the arguments are bit masks, not key codes: 1 is Shift, 2 is Alt, 4 is Ctrl.
    EXPECT_TRUE(IsAnyModifierKeyDown(2));
    EXPECT_FALSE(IsAnyModifierKeyDown(4));
    EXPECT_FALSE(IsAnyModifierKeyDown(0));
    EXPECT_TRUE(IsExactModifierState(1 | 2));
    EXPECT_FALSE(IsExactModifierState(1));
    // Zero passes even with two modifiers held, so it makes no demand; it does not mean "no
    // modifier down".
    EXPECT_TRUE(IsExactModifierState(0));
    EXPECT_TRUE(IsShiftKeyDown());
    EXPECT_TRUE(IsAltKeyDown());
    EXPECT_FALSE(IsAnyMouseButtonDown());
}

TEST(InputUtils, ButtonsShiftStatesAndCursors)
{
    EXPECT_EQ(MouseButtonToExtendedMouseButton(Qt::LeftButton), embLeft);
    EXPECT_EQ(MouseButtonToExtendedMouseButton(Qt::RightButton), embRight);
    EXPECT_EQ(MouseButtonToExtendedMouseButton(Qt::MiddleButton), embMiddle);
    // The two converters split the buttons between them, and each answers embNone for a button
    // that belongs to the other.
    EXPECT_EQ(MouseButtonToExtendedMouseButton(Qt::BackButton), embNone);
    EXPECT_EQ(ExtraMouseButtonToExtendedMouseButton(Qt::BackButton), embExtra1);
    EXPECT_EQ(ExtraMouseButtonToExtendedMouseButton(Qt::ForwardButton), embExtra2);
    EXPECT_EQ(ExtraMouseButtonToExtendedMouseButton(Qt::LeftButton), embNone);

    const TShiftState state = ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier, Qt::RightButton, true);
    EXPECT_EQ(state, (TShiftState{ssShift, ssCtrl, ssRight, ssDouble}));
    // Only the modifiers have flag bits; ssRight and ssDouble add nothing, leaving 1 + 4 = 5.
    EXPECT_EQ(KeyFlagsOf(state), 1 | 4);

    EXPECT_EQ(CursorOfNumber(-18).shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(CursorOfNumber(0).shape(), Qt::ArrowCursor);
    // The numbers 1 to 59 give a cross as long as no program cursor is registered under them.
    EXPECT_EQ(CursorOfNumber(1).shape(), Qt::CrossCursor);
    EXPECT_EQ(CursorOfNumber(59).shape(), Qt::CrossCursor);
    EXPECT_EQ(CursorOfNumber(60).shape(), Qt::ArrowCursor);
}

TEST(InputUtils, RenewingTheTabletReplacesItAndItsPressureHandler)
{
    EXPECT_EQ(TInputUtils::getDrawingTablet(false), nullptr); // never created by asking
    TSharedGlobalUIValues shared;
    // Has to be in place before the pressure handler runs, because the handler stores into it. It
    // points at a local, so it is reset before the test returns.
    SharedGlobalUIValues = &shared;
    TAbstractDrawingTablet* first = TInputUtils::getDrawingTablet(true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TInputUtils::getDrawingTablet(false), first);
    ASSERT_TRUE(first->FOnPressureChange);
    first->FOnPressureChange(0.25);
    EXPECT_DOUBLE_EQ(shared.getPressure(), 0.25);
    TInputUtils::getDrawingTablet(true);
    // Only checked for existence: a new tablet may be allocated at the old address, so comparing
    // it with the first pointer would prove nothing.
    EXPECT_NE(TInputUtils::getDrawingTablet(false), nullptr);
    TearDownInputUtils();
    EXPECT_EQ(TInputUtils::getDrawingTablet(false), nullptr);
    SharedGlobalUIValues = nullptr;
}

// A pen API that failed stays off, with one error notification, until the
// preferences choose the tablet type anew.
TEST(InputUtils, AFailedTabletIsNotifiedAndOnlyAChangedTabletTypeRenewsIt)
{
    InitializeAppEventQueue();
    QStringList notifications;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // Accepting only notification events is what makes the static_cast in the process callback
    // valid.
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TNotificationDisplayEvent*>(&event) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [&](TAppEvent& event) {
        const auto& notification = static_cast<const TNotificationDisplayEvent&>(event);
        EXPECT_EQ(notification.kind(), nkError);
        EXPECT_EQ(notification.closeTime(), 10000);
        notifications << notification.text();
    };
    AppEventQueue()->addHandler(std::move(handler));
    Preferences.tabletType = ttWinTab;
    auto* tablet = dynamic_cast<TQtDrawingTablet*>(TInputUtils::getDrawingTablet(true));
    ASSERT_NE(tablet, nullptr);
    // An exception out of a tablet callback plays the part of a failing pen driver.
    tablet->FOnSurfaceEnter = [](int32_t, int32_t, uint8_t) { throw std::runtime_error("driver"); };
    QTabletEvent enter(QEvent::TabletEnterProximity, QPointingDevice::primaryPointingDevice(), QPointF(), QPointF(), 0,
                       0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &enter);
    QCoreApplication::processEvents();
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_EQ(notifications[0], GetText(QStringLiteral("STRING_CONST.error.penApiError")));

    TInputUtils::applyTabletType(); // unchanged: the failed back-end stays
    EXPECT_TRUE(tablet->failed());
    EXPECT_EQ(TInputUtils::getDrawingTablet(false), tablet);
    Preferences.tabletType = ttWinApi;
    TInputUtils::applyTabletType();
    auto* renewed = dynamic_cast<TQtDrawingTablet*>(TInputUtils::getDrawingTablet(false));
    ASSERT_NE(renewed, nullptr);
    EXPECT_FALSE(renewed->failed());
    // The throwing callback was set on the old tablet by hand, so an empty one shows that a new
    // object took its place.
    EXPECT_FALSE(renewed->FOnSurfaceEnter);

    Preferences.tabletType = ttWinTab;
    TearDownInputUtils();
    TearDownAppEventQueue();
}

} // namespace
