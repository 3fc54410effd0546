/*
 * Packs a key and its modifiers into one 16-bit value and answers whether such a value belongs to
 * a named command. The comparisons in the base class go through the virtual shortCutOf, so another
 * table has to supply only that lookup. The default table is a map that its constructor fills, and
 * one global pointer holds the table that is currently asked.
 */
#include "tools/framework/named_shortcuts.h"

#include "base/shortcut_text.h"

namespace {

INamedShortcuts* GNamedShortcuts = nullptr;

// Virtual-key codes of the default keys.
constexpr uint16_t VkReturn = 0x0D;
constexpr uint16_t VkEscape = 0x1B;
constexpr uint16_t VkLeft = 0x25;
constexpr uint16_t VkUp = 0x26;
constexpr uint16_t VkRight = 0x27;
constexpr uint16_t VkDown = 0x28;
constexpr uint16_t VkF4 = 0x73;

} // namespace

TShortCut ShortCut(uint16_t key, TShiftState shift)
{
    // A larger key would spill into the modifier bits, so it gives no shortcut rather than a wrong
    // one.
    if (key > 0xFF)
        return 0;
    uint16_t result = key;
    if (shift.contains(ssShift))
        result |= ShortCutShiftBit;
    if (shift.contains(ssCtrl))
        result |= ShortCutCtrlBit;
    if (shift.contains(ssAlt))
        result |= ShortCutAltBit;
    return result;
}

void ShortCutToKey(TShortCut shortCut, uint16_t& key, TShiftState& shift)
{
    key = shortCut & 0xFF;
    shift = {};
    if (shortCut & ShortCutShiftBit)
        shift.include(ssShift);
    if (shortCut & ShortCutCtrlBit)
        shift.include(ssCtrl);
    if (shortCut & ShortCutAltBit)
        shift.include(ssAlt);
}

bool INamedShortcuts::matches(const QString& name, uint16_t key, TShiftState extraKeys) const
{
    // A key above 0xFF becomes 0 here and so matches no command.
    return matches(name, ShortCut(key, extraKeys));
}

bool INamedShortcuts::matches(const QString& name, TShortCut shortCut) const
{
    // A command without a shortcut must not match a consumed key (key 0).
    return shortCut != 0 && shortCutOf(name) == shortCut;
}

bool INamedShortcuts::matchesAny(const QStringList& names, TShortCut shortCut) const
{
    for (const QString& name : names) {
        if (matches(name, shortCut))
            return true;
    }
    return false;
}

TDefaultNamedShortcuts::TDefaultNamedShortcuts()
{
    const TShiftState shift{ssShift};
    setShortCut(QStringLiteral("shortCutCancelOperation"), ShortCut(VkEscape, {}));
    setShortCut(QStringLiteral("shortCutFinishOperation"), ShortCut(VkReturn, {}));
    setShortCut(QStringLiteral("shortCutLockPressure"), ShortCut(VkF4, {}));
    setShortCut(QStringLiteral("shortCutSimulateRightMouseButton"), ShortCut('P', {}));
    setShortCut(QStringLiteral("shortCutMoveViewRight"), ShortCut(VkRight, {}));
    setShortCut(QStringLiteral("shortCutMoveViewLeft"), ShortCut(VkLeft, {}));
    setShortCut(QStringLiteral("shortCutMoveViewUp"), ShortCut(VkUp, {}));
    setShortCut(QStringLiteral("shortCutMoveViewDown"), ShortCut(VkDown, {}));
    setShortCut(QStringLiteral("shortCutMoveViewRightFast"), ShortCut(VkRight, shift));
    setShortCut(QStringLiteral("shortCutMoveViewLeftFast"), ShortCut(VkLeft, shift));
    setShortCut(QStringLiteral("shortCutMoveViewUpFast"), ShortCut(VkUp, shift));
    setShortCut(QStringLiteral("shortCutMoveViewDownFast"), ShortCut(VkDown, shift));
}

TShortCut TDefaultNamedShortcuts::shortCutOf(const QString& name) const
{
    // Both the lookup and setShortCut lower the name first; a store that skipped this could leave
    // an entry that is never found.
    auto found = FByLowerCaseName.find(name.toLower());
    return found == FByLowerCaseName.end() ? 0 : found->second;
}

void TDefaultNamedShortcuts::setShortCut(const QString& name, TShortCut shortCut)
{
    // Zero is erased rather than stored, so an absent entry and a command without a shortcut are
    // the same thing.
    if (shortCut == 0)
        FByLowerCaseName.erase(name.toLower());
    else
        FByLowerCaseName[name.toLower()] = shortCut;
}

void SetNamedShortcuts(INamedShortcuts* shortcuts)
{
    // Only the pointer is kept, so the table must stay alive until another one or null is set.
    GNamedShortcuts = shortcuts;
}

INamedShortcuts* NamedShortcuts()
{
    return GNamedShortcuts;
}
