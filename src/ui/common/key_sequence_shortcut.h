#pragma once

#include <QKeyCombination>
#include <QKeySequence>

class QKeyEvent;

#include <cstdint>

// The 16-bit shortcut values of the shortcut table (base/shortcut_text.h) for
// Qt's key combinations, and back. Shift, Ctrl and Alt carry over; Meta and
// the keypad flag do not.

// A virtual-key code with the Shift, Ctrl and Alt bits of the modifiers; a
// key of 0 gives the modifier bits alone.
uint16_t ShortCutWithModifiers(uint16_t key, Qt::KeyboardModifiers modifiers);
// 0 for a key without a virtual-key code.
uint16_t ShortCutFromKeyCombination(QKeyCombination combination);
// A pressed key: shifted symbols count as their key with Shift ("!" is
// Shift+1), as platform/gui/virtual_keys.h tells them by the key's place.
uint16_t ShortCutFromKeyEvent(const QKeyEvent& event);
// The first key of the sequence; 0 for an empty sequence.
uint16_t ShortCutFromKeySequence(const QKeySequence& sequence);
// The empty sequence for 0 and for a key Qt has no name for.
QKeySequence KeySequenceFromShortCut(uint16_t shortCut);
