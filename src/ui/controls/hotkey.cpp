#include "ui/controls/hotkey.h"

#include <QEvent>
#include <QKeyEvent>

#include "core/text_table.h"
#include "ui/common/key_sequence_shortcut.h"

namespace {

bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Keys that keep their meaning in the window rather than becoming the hot key.
bool IsWindowKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return modifiers == Qt::NoModifier;
    default:
        return false;
    }
}

bool IsClearKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return modifiers == Qt::NoModifier && (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete);
}

} // namespace

THotkey::THotkey(QWidget* parent) : QLineEdit(parent)
{
    // Typing must not edit the text, and no input method may turn keys into text.
    setReadOnly(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::StrongFocus);
}

void THotkey::setHotKey(uint16_t hotKey)
{
    FHotKey = hotKey;
    setText(hotKey == 0 ? QString() : ShortCutToTextLocalized(hotKey));
}

bool THotkey::takesKey(const QKeyEvent& event) const
{
    return !IsWindowKey(event) && !IsModifierKey(event.key());
}

bool THotkey::event(QEvent* event)
{
    // Keep the window's and the program's shortcuts from taking a key meant for the field.
    if (event->type() == QEvent::ShortcutOverride && takesKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void THotkey::keyPressEvent(QKeyEvent* event)
{
    if (IsWindowKey(*event)) {
        event->ignore();
        return;
    }
    event->accept();
    if (IsModifierKey(event->key()))
        return;
    const uint16_t hotKey = IsClearKey(*event) ? uint16_t(0) : ShortCutFromKeyEvent(*event);
    // A key without a code of its own cannot be a hot key.
    if (hotKey == 0 && !IsClearKey(*event))
        return;
    const bool changedKey = hotKey != FHotKey;
    setHotKey(hotKey);
    if (changedKey)
        emit changed();
}
