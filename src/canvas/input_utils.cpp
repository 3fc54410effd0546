/*
 * Answers questions about held keys and mouse buttons, translates Qt's input values into the
 * program's own, and owns the one pen-tablet back-end. InitializeInputUtils creates that back-end,
 * applyTabletType may replace it, and TearDownInputUtils frees it, so pointers from
 * getDrawingTablet must not be kept across these calls. The key queries keep no state here: each
 * asks IsKeyHeld at the moment of the call.
 */
#include "canvas/input_utils.h"

#include <memory>

#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "platform/gui/cursor_table.h"
#include "platform/gui/drawing_tablet.h"
#include "platform/gui/key_state.h"
#include "platform/gui/virtual_keys.h"

namespace {

// Held in a function-local static, so it is constructed on first use and does not depend on the
// initialization order of other files.
std::unique_ptr<TAbstractDrawingTablet>& CurrentTablet()
{
    static std::unique_ptr<TAbstractDrawingTablet> tablet;
    return tablet;
}

// The preference value at the last renewal, kept for applyTabletType to compare with. The initial
// value has no effect, as that comparison is reached only once a back-end exists.
TTabletType& CreatedTabletType()
{
    static TTabletType type = ttWinTab;
    return type;
}

// The pen stopped working: the user is told to choose the other pen API.
void NotifyTabletFailure()
{
    // Without an event queue the failure passes silently.
    if (TAppEventQueue* queue = AppEventQueue()) {
        TNotificationDisplayEvent notification(nkError, GetText(QStringLiteral("STRING_CONST.error.penApiError")),
                                               TInputUtils::TabletFailureNotificationMs);
        queue->process(&notification, false);
    }
}

} // namespace

TAbstractDrawingTablet* TInputUtils::getDrawingTablet(bool renew)
{
    auto& tablet = CurrentTablet();
    if (renew) {
        // The old back-end is destroyed before the new one is constructed, so the two never exist
        // together.
        tablet.reset();
        CreatedTabletType() = Preferences.tabletType;
        // Linux has one pen path: both tablet types of the preferences use it.
        auto qtTablet = std::make_unique<TQtDrawingTablet>();
        qtTablet->FOnFailure = NotifyTabletFailure;
        tablet = std::move(qtTablet);
        tablet->FOnPressureChange = [](double pressure) {
            // Tested at every pressure change, not once at creation, since the shared drawing
            // state may come or go while the back-end lives.
            if (SharedGlobalUIValues)
                SharedGlobalUIValues->penPressureChange(pressure);
        };
    }
    return tablet.get();
}

void TInputUtils::applyTabletType()
{
    // The null test keeps a preference change from creating a back-end before start-up or after
    // shut-down.
    if (CurrentTablet() != nullptr && CreatedTabletType() != Preferences.tabletType)
        getDrawingTablet(true);
}

void TInputUtils::sendShortcut(uint16_t shortCut)
{
    PostShortcutKeyStroke(shortCut);
}

void InitializeInputUtils()
{
    TInputUtils::getDrawingTablet(true);
}

void TearDownInputUtils()
{
    CurrentTablet().reset();
}

bool IsShiftKeyDown()
{
    return IsKeyHeld(VirtualKeyShift);
}

bool IsAltKeyDown()
{
    return IsKeyHeld(VirtualKeyAlt);
}

bool IsKeyDown(uint16_t virtualKey)
{
    return IsKeyHeld(virtualKey);
}

bool IsOtherModifierKeyDown(uint16_t virtualKey)
{
    const bool shift = IsKeyHeld(VirtualKeyShift);
    const bool ctrl = IsKeyHeld(VirtualKeyControl);
    const bool alt = IsKeyHeld(VirtualKeyAlt);
    switch (virtualKey) {
    case VirtualKeyShift: return ctrl || alt;
    case VirtualKeyControl: return shift || alt;
    case VirtualKeyAlt: return shift || ctrl;
    default: return false;
    }
}

// One named key is enough: with Shift and Ctrl named and only Ctrl held this is true, while
// IsExactModifierState gives false.
bool IsAnyModifierKeyDown(uint8_t modifierFlags)
{
    return ((modifierFlags & KeyFlagShift) && IsKeyHeld(VirtualKeyShift))
           || ((modifierFlags & KeyFlagCtrl) && IsKeyHeld(VirtualKeyControl))
           || ((modifierFlags & KeyFlagAlt) && IsKeyHeld(VirtualKeyAlt));
}

bool IsExactModifierState(uint8_t modifierFlags)
{
    if ((modifierFlags & (KeyFlagShift | KeyFlagAlt | KeyFlagCtrl)) == 0)
        return true;
    // Each comparison fails both for a named key that is up and for an unnamed one that is down:
    // Shift named with Shift and Ctrl held gives false.
    return IsKeyHeld(VirtualKeyShift) == ((modifierFlags & KeyFlagShift) != 0)
           && IsKeyHeld(VirtualKeyControl) == ((modifierFlags & KeyFlagCtrl) != 0)
           && IsKeyHeld(VirtualKeyAlt) == ((modifierFlags & KeyFlagAlt) != 0);
}

bool IsShortCutKeyDown(uint16_t shortCut)
{
    if (shortCut == 0)
        return false;
    // The low byte is the virtual key and the high bits are the modifiers: 0x4053 is Ctrl with key
    // 0x53, the S key.
    const auto key = static_cast<uint16_t>(shortCut & 0xFF);
    uint8_t flags = 0;
    if (shortCut & 0x2000)
        flags |= KeyFlagShift;
    if (shortCut & 0x4000)
        flags |= KeyFlagCtrl;
    if (shortCut & 0x8000)
        flags |= KeyFlagAlt;
    if (!IsKeyHeld(key))
        return false;
    if (flags != 0)
        return IsExactModifierState(flags);
    // A plain key needs its own test, because IsExactModifierState answers true for empty flags
    // whatever is held, and Ctrl+S would then also count as S.
    return !IsKeyHeld(VirtualKeyShift) && !IsKeyHeld(VirtualKeyControl) && !IsKeyHeld(VirtualKeyAlt);
}

bool IsAnyMouseButtonDown()
{
    for (uint16_t button : {VirtualKeyLeftButton, VirtualKeyRightButton, VirtualKeyMiddleButton,
                            VirtualKeyExtraButton1, VirtualKeyExtraButton2})
        if (IsKeyHeld(button))
            return true;
    return false;
}

bool IsMiddleMouseButtonDown()
{
    return IsKeyHeld(VirtualKeyMiddleButton);
}

TExtendedMouseButton MouseButtonToExtendedMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return embLeft;
    case Qt::RightButton: return embRight;
    case Qt::MiddleButton: return embMiddle;
    default: return embNone;
    }
}

TExtendedMouseButton ExtraMouseButtonToExtendedMouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::BackButton: return embExtra1;
    case Qt::ForwardButton: return embExtra2;
    default: return embNone;
    }
}

// Collects the modifiers and the held buttons into one set. Qt's flags carry no double click, so
// the caller passes it separately; the extra mouse buttons are not recorded.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick)
{
    TShiftState state;
    if (modifiers.testFlag(Qt::ShiftModifier))
        state.include(ssShift);
    if (modifiers.testFlag(Qt::AltModifier))
        state.include(ssAlt);
    if (modifiers.testFlag(Qt::ControlModifier))
        state.include(ssCtrl);
    if (buttons.testFlag(Qt::LeftButton))
        state.include(ssLeft);
    if (buttons.testFlag(Qt::RightButton))
        state.include(ssRight);
    if (buttons.testFlag(Qt::MiddleButton))
        state.include(ssMiddle);
    if (doubleClick)
        state.include(ssDouble);
    return state;
}

uint8_t KeyFlagsOf(TShiftState shiftState)
{
    uint8_t flags = 0;
    if (shiftState.contains(ssShift))
        flags |= KeyFlagShift;
    if (shiftState.contains(ssAlt))
        flags |= KeyFlagAlt;
    if (shiftState.contains(ssCtrl))
        flags |= KeyFlagCtrl;
    return flags;
}

QCursor CursorOfNumber(int32_t cursorNumber)
{
    if (cursorNumber == -18)
        return QCursor(Qt::ForbiddenCursor);
    // Only this range is looked up among the program's cursors; 0 and unknown numbers fall through
    // to the arrow.
    if (cursorNumber >= 1 && cursorNumber <= 59)
        return ProgramCursor(cursorNumber).value_or(QCursor(Qt::CrossCursor));
    return QCursor(Qt::ArrowCursor);
}
