#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Small stateless text helpers shared across the program.

// Splits at every delimiter; spaces stay part of the items. An empty text gives
// no items.
QStringList SplitToStringList(const QString& text, QChar delimiter);

// "index/r,g,b #RRGGBB" (or "index/v #VV" for a single channel), followed by
// ", percent $AA" when alpha is not -1.
QString FormatColorInfo(int32_t index, int32_t red, int32_t green, int32_t blue,
                        bool singleChannel, int32_t alpha);

// Exactly 2 * byteCount upper-case hex digits of value's low bytes; empty for
// byteCount below 1.
QString IntToHexBytes(int64_t value, int32_t byteCount);

// Zeros go in front of everything, a minus sign included: (-5, 4) -> "00-5".
QString IntToStrZeroPadded(int64_t value, int32_t minLength);

QString BytesToHex(const void* buffer, int64_t byteCount);

// Writes length(text) div 2 bytes, high nibble first; a last unpaired digit is
// dropped. Characters are not validated.
void HexToBytes(const QString& text, void* buffer);

// Puts "(shortcut text)" in place of the caption's last bracketed part, or
// appends it after a blank; for shortcut 0 that text is empty.
QString SetShortCutInCaption(const QString& caption, uint16_t shortCut);
