#pragma once

// Input helpers that the canvas and the tools share: the pen-tablet back-end,
// live key and mouse-button queries (from the key tracker of platform/gui;
// Escape and Ctrl alone are asked through IsEscapeKeyDown and IsControlKeyDown
// of core/ui_services.h), the mapping of Qt's mouse buttons, modifiers and
// cursors to the program's own values, and synthetic key strokes.

#include <QCursor>

#include <cstdint>

#include "base/enumerations.h"
#include "model/project/item_selection.h"
#include "platform/gui/key_stroke.h" // SendKeyStrokeToWindow

class TAbstractDrawingTablet;

class TInputUtils
{
public:
    // The current back-end; with renew, first replaces it by a new one, whose
    // pressure changes go to the shared drawing state. Both tablet types of
    // the preferences give the Qt back-end. Null until first renewed.
    static TAbstractDrawingTablet* getDrawingTablet(bool renew);
    // Made anew when the preference `tabletType` differs from the one the
    // back-end was made for (the preferences dialog's OK); this also brings
    // back a back-end that failed.
    static void applyTabletType();
    // A failed back-end tells the user for so long.
    static constexpr int32_t TabletFailureNotificationMs = 10000;
    // Posts the shortcut's key press and release to the focused window; nothing for 0.
    static void sendShortcut(uint16_t shortCut);
};

// Creates the tablet back-end (start-up) and frees it (shut-down).
void InitializeInputUtils();
void TearDownInputUtils();

bool IsShiftKeyDown();
bool IsAltKeyDown();
// Any key or mouse button by virtual-key code.
bool IsKeyDown(uint16_t virtualKey);
// For Shift (16): Ctrl or Alt is down; Ctrl (17): Shift or Alt; Alt (18):
// Shift or Ctrl; any other key: false.
bool IsOtherModifierKeyDown(uint16_t virtualKey);
// Modifier flags: Shift 1, Alt 2, Ctrl 4. False for none; else whether any named one is down.
bool IsAnyModifierKeyDown(uint8_t modifierFlags);
// True for none; else whether Shift, Ctrl and Alt are each down exactly when named.
bool IsExactModifierState(uint8_t modifierFlags);
// The shortcut's key is down with exactly its modifiers (none for a plain key); false for 0.
bool IsShortCutKeyDown(uint16_t shortCut);
// Left, right, middle or either extra button.
bool IsAnyMouseButtonDown();
bool IsMiddleMouseButtonDown();

// Left, right and middle; any other button gives embNone.
TExtendedMouseButton MouseButtonToExtendedMouseButton(Qt::MouseButton button);
// The back and forward buttons give embExtra1 and embExtra2, any other embNone.
TExtendedMouseButton ExtraMouseButtonToExtendedMouseButton(Qt::MouseButton button);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick = false);
// The modifier bits of a shift state as key-stroke flags (Shift 1, Alt 2, Ctrl 4).
uint8_t KeyFlagsOf(TShiftState shiftState);

// The mouse cursor of a tool's cursor number: 0 the arrow, -18 "not
// allowed", 1..59 the program's tool cursors (platform/gui/cursor_table.h;
// a cross until they are registered), anything else the arrow.
QCursor CursorOfNumber(int32_t cursorNumber);
