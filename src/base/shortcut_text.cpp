/*
 * Converts between 16-bit shortcut values and their display text. Both directions share the
 * modifier table and KeyName: ShortCutToText joins the matching prefixes and the key's name, while
 * TextToShortCut strips the prefixes and then tries the name of each key code until one matches. A
 * change to a name therefore changes what is shown and what is understood together.
 */
#include "base/shortcut_text.h"

#include <array>

namespace {

struct TModifierName
{
    uint16_t bit;
    const char* prefix;
};

// The table order is the order of display, so Shift comes before Ctrl and Ctrl before Alt. Parsing
// does not depend on it.
const std::array<TModifierName, 3> ModifierNames{{
    {ShortCutShiftBit, "Shift+"},
    {ShortCutCtrlBit, "Ctrl+"},
    {ShortCutAltBit, "Alt+"},
}};

// Names of keys that are not a letter, a digit or a function key.
struct TKeyName
{
    uint8_t code;
    const char* name;
};

// Names must stay distinct even when case is ignored, also from the names KeyName computes,
// because TextToShortCut returns the lowest code that matches.
const TKeyName NamedKeys[] = {
    {0x08, "BkSp"},   {0x09, "Tab"},    {0x0D, "Enter"},  {0x10, "Shift"},  {0x11, "Ctrl"},
    {0x12, "Alt"},    {0x13, "Pause"},  {0x14, "CapsLock"}, {0x1B, "Esc"},  {0x20, "Space"},
    {0x21, "PgUp"},   {0x22, "PgDn"},   {0x23, "End"},    {0x24, "Home"},   {0x25, "Left"},
    {0x26, "Up"},     {0x27, "Right"},  {0x28, "Down"},   {0x2C, "PrtSc"},  {0x2D, "Ins"},
    {0x2E, "Del"},    {0x5B, "LWin"},   {0x5C, "RWin"},   {0x5D, "Apps"},   {0x6A, "Num *"},  {0x6B, "Num +"},  {0x6D, "Num -"},  {0x6E, "Num ."},
    {0x6F, "Num /"},  {0x90, "NumLock"}, {0x91, "ScrollLock"}, {0xBA, ";"}, {0xBB, "="},
    {0xBC, ","},      {0xBD, "-"},      {0xBE, "."},      {0xBF, "/"},      {0xC0, "`"},
    {0xDB, "["},      {0xDC, "\\"},     {0xDD, "]"},      {0xDE, "'"},
};

QString KeyName(uint8_t code)
{
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return QString(QChar(code));
    if (code >= 0x60 && code <= 0x69)
        return QStringLiteral("Num %1").arg(code - 0x60);
    // Code 0x7B gives 0x7B - 0x70 + 1 = 12, hence "F12".
    if (code >= 0x70 && code <= 0x87)
        return QStringLiteral("F%1").arg(code - 0x70 + 1);
    for (const TKeyName& key : NamedKeys) {
        if (key.code == code)
            return QString::fromLatin1(key.name);
    }
    return QStringLiteral("#%1").arg(code, 2, 16, QChar('0')).toUpper();
}

} // namespace

QString ShortCutToText(uint16_t shortCut)
{
    if (shortCut == 0)
        return {};
    QString text;
    for (const TModifierName& modifier : ModifierNames) {
        if (shortCut & modifier.bit)
            text += QString::fromLatin1(modifier.prefix);
    }
    return text + KeyName(static_cast<uint8_t>(shortCut & 0xFF));
}

uint16_t TextToShortCut(const QString& text)
{
    QString rest = text;
    uint16_t modifiers = 0;
    // Modifier prefixes in any order; a key name may itself hold "+" ("Num +").
    for (bool stripped = true; stripped;) {
        // Another pass follows whenever a prefix was removed. In "Alt+Shift+A" the first pass
        // removes only "Alt+", as Shift was already tried; the second finds "Shift+".
        stripped = false;
        for (const TModifierName& modifier : ModifierNames) {
            const QString prefix = QString::fromLatin1(modifier.prefix);
            // Something must remain after the prefix, so a bare "Ctrl+" is left whole and matches
            // no key. "Shift+Shift" loses one prefix and keeps the key name "Shift", giving
            // 0x2010.
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                modifiers |= modifier.bit;
                rest = rest.mid(prefix.size());
                stripped = true;
            }
        }
    }
    if (rest.isEmpty())
        return 0;
    for (int code = 1; code <= 0xFF; ++code) {
        // For "Ctrl+S" the rest "S" matches at code 0x53, and with the Ctrl bit the result is
        // 0x4053.
        if (KeyName(static_cast<uint8_t>(code)).compare(rest, Qt::CaseInsensitive) == 0)
            return static_cast<uint16_t>(modifiers | code);
    }
    return 0;
}
