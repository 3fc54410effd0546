#pragma once

// The keyboard shortcuts that the canvas input looks up by command name
// ("shortCutCancelOperation", the view moves, ...). The main window's full
// shortcut table answers these questions once it exists; until then the
// start-up installs TDefaultNamedShortcuts.
//
// A shortcut is the 16-bit value the shortcut table stores: a virtual-key code
// in the low byte plus the Shift, Ctrl and Alt bits of base/shortcut_text.h;
// 0 is no shortcut and never matches.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

#include "model/project/item_selection.h"

using TShortCut = uint16_t;

// The key with the Shift, Ctrl and Alt of the shift state; 0 for a key that
// does not fit in the low byte.
TShortCut ShortCut(uint16_t key, TShiftState shift);
// The key and its modifiers (Shift, Ctrl, Alt only).
void ShortCutToKey(TShortCut shortCut, uint16_t& key, TShiftState& shift);

class INamedShortcuts
{
public:
    virtual ~INamedShortcuts() = default;

    // The shortcut of the named command (names compare ignoring case); 0 when
    // the command has none or is unknown.
    virtual TShortCut shortCutOf(const QString& name) const = 0;

    bool matches(const QString& name, uint16_t key, TShiftState extraKeys) const;
    bool matches(const QString& name, TShortCut shortCut) const;
    // True at the first name whose shortcut it is.
    bool matchesAny(const QStringList& names, TShortCut shortCut) const;
};

// The shortcuts of the commands the canvas input reads, with their default
// keys: Esc cancels and Enter finishes an operation, F4 locks the pen
// pressure, P simulates the right mouse button, the arrows move the view by a
// tenth of it and Shift with an arrow by a whole view.
class TDefaultNamedShortcuts : public INamedShortcuts
{
public:
    TDefaultNamedShortcuts();

    TShortCut shortCutOf(const QString& name) const override;
    // Adds or replaces a command's shortcut; 0 removes it.
    void setShortCut(const QString& name, TShortCut shortCut);

private:
    std::map<QString, TShortCut> FByLowerCaseName;
};

// Installed by the start-up; null removes it. The caller keeps ownership.
void SetNamedShortcuts(INamedShortcuts* shortcuts);
// Null while none is installed: then no shortcut matches.
INamedShortcuts* NamedShortcuts();
