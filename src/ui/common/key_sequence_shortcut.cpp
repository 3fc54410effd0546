/*
 * Translates between Qt key combinations and 16-bit shortcut values that hold a virtual-key code
 * in the low byte and Shift, Ctrl and Alt as separate bits. Key events and key combinations find
 * their virtual key by different lookups, then meet in ShortCutOfKey, which refuses keys that do
 * not fit; sequences go through the combination path.
 */
#include "ui/common/key_sequence_shortcut.h"

#include <QKeyEvent>

#include "base/shortcut_text.h"
#include "platform/gui/virtual_keys.h"

namespace {

uint16_t ShortCutOfKey(uint16_t key, Qt::KeyboardModifiers modifiers)
{
    // The way back reads the key with a 0xFF mask, so a larger code would spill out of the key's
    // byte.
    if (key == 0 || key > 0xFF)
        return 0;
    return ShortCutWithModifiers(key, modifiers);
}

} // namespace

uint16_t ShortCutWithModifiers(uint16_t key, Qt::KeyboardModifiers modifiers)
{
    uint16_t shortCut = key;
    if (modifiers.testFlag(Qt::ShiftModifier))
        shortCut |= ShortCutShiftBit;
    if (modifiers.testFlag(Qt::ControlModifier))
        shortCut |= ShortCutCtrlBit;
    if (modifiers.testFlag(Qt::AltModifier))
        shortCut |= ShortCutAltBit;
    return shortCut;
}

uint16_t ShortCutFromKeyCombination(QKeyCombination combination)
{
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    return ShortCutOfKey(VirtualKeyFromQtKey(combination.key(), modifiers), modifiers);
}

uint16_t ShortCutFromKeyEvent(const QKeyEvent& event)
{
    return ShortCutOfKey(VirtualKeyFromKeyEvent(event.key(), event.modifiers(), event.nativeScanCode()),
                         event.modifiers());
}

uint16_t ShortCutFromKeySequence(const QKeySequence& sequence)
{
    return sequence.isEmpty() ? 0 : ShortCutFromKeyCombination(sequence[0]);
}

QKeySequence KeySequenceFromShortCut(uint16_t shortCut)
{
    if (shortCut == 0)
        return {};
    bool keypad = false;
    // The lookup also sets keypad, which the 16-bit value has no bit for; it returns as a modifier
    // below.
    const int key = QtKeyFromVirtualKey(shortCut & 0xFF, keypad);
    if (key == Qt::Key_unknown)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (shortCut & ShortCutShiftBit)
        modifiers |= Qt::ShiftModifier;
    if (shortCut & ShortCutCtrlBit)
        modifiers |= Qt::ControlModifier;
    if (shortCut & ShortCutAltBit)
        modifiers |= Qt::AltModifier;
    if (keypad)
        modifiers |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}
