#pragma once

// The table of every command's keyboard shortcut: one record per menu item
// (the hidden "Other Shortcuts" items included) with its name, place in the
// menu, shortcut group, tool cycle and key. Tools, views and dialogs ask it
// whether a key belongs to one of their commands; the main window fills it
// from its menu (ui/common/menu_shortcuts.h) and writes it back there.
//
// Shortcuts are the 16-bit values of base/shortcut_text.h: a virtual-key code
// in the low byte plus the Shift, Ctrl and Alt bits; 0 is no shortcut and
// matches nothing. Two commands clash only within one group, and commands of
// one non-zero tool cycle may share a key (it steps through the cycle).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/app_event_queue.h"

class QObject;

using TShortCut = uint16_t;

// The modifier keys alone, for the temporary-tool commands.
inline constexpr TShortCut altOnlyShortCut = 32786;   // 0x12 with Alt
inline constexpr TShortCut ctrlOnlyShortCut = 16401;  // 0x11 with Ctrl
inline constexpr TShortCut shiftOnlyShortCut = 8208;  // 0x10 with Shift

// Tool cycles: the tool groups of the tool palette.
inline constexpr int32_t SelectionToolCycle = 100000;
inline constexpr int32_t FreehandToolCycle = 100100;
inline constexpr int32_t LineToolCycle = 100200;
inline constexpr int32_t RectangleToolCycle = 100300;
inline constexpr int32_t EllipseToolCycle = 100400;
inline constexpr int32_t BrushPickupToolCycle = 100500;

struct TKeyboardShortcut
{
    // Position in its table; -1 in a returned record means not found.
    int32_t index = -1;
    // The menu item's object name: the command's identity.
    QString name;
    int32_t groupId = 0;
    int32_t cycleId = 0;
    TShortCut shortCut = 0;
    // Captions without "&".
    QString caption;
    QString parentHierarchyCaption;
    QString fullHierarchyCaption;
    QString hint;
    // The temporary-tool commands may take a modifier key alone.
    bool allowExtraKeyOnly = false;
    // The menu item that runs the command; not owned, may be null.
    QObject* executionElement = nullptr;

    bool found() const { return index >= 0; }
    bool operator==(const TKeyboardShortcut& other) const = default;
};

// A default that changed since the last start while the user kept the old one.
struct TModifiedDefaultShortcut
{
    QString name;
    QString fullHierarchyCaption;
    TShortCut previousShortCut = 0;
    TShortCut newShortCut = 0;
};

class TKeyboardShortcuts
{
public:
    // Replaces every record by a copy of other's.
    void assign(const TKeyboardShortcuts& other);
    void clear();
    // Appends the record with its index set to its position; the menu walk
    // builds the table with it, then calls finishLoading.
    void append(TKeyboardShortcut record);
    // Gives the tool-cycle commands their cycle and recomputes the duplicates.
    void finishLoading();
    // Removes every record of exactly this name (case-sensitive) and
    // renumbers the rest.
    void remove(const QString& shortCutName);

    int32_t count() const { return static_cast<int32_t>(FShortcuts.size()); }
    const std::vector<TKeyboardShortcut>& records() const { return FShortcuts; }
    // The record at the index; a not-found record outside the table.
    TKeyboardShortcut at(int32_t index) const;

    // The first record of the name, ignoring case; else index -1, shortcut 0.
    TKeyboardShortcut findByName(const QString& name) const;
    // The first record with the shortcut in the group (any group for -1).
    TKeyboardShortcut findByShortcut(TShortCut shortCut, int32_t groupId) const;
    // The records whose path, caption, hint or key text hold every word of
    // the text, in any letter case; all records for a blank text.
    std::vector<TKeyboardShortcut> findByText(const QString& wordsToFind) const;

    // Whether the named command has this shortcut. An unknown name and the
    // shortcut 0 never match.
    bool matches(const QString& shortCutName, TShortCut shortCut) const;
    // True at the first name that matches, tried in order.
    bool matchesAny(const QStringList& shortCutNames, TShortCut shortCut) const;

    bool hasDuplicate(TShortCut shortCut) const;
    // The first record of the duplicate set with the shortcut.
    TKeyboardShortcut findInDuplicated(TShortCut shortCut) const;
    // The record that clashes with mainShortCut (the earliest in the table).
    TKeyboardShortcut getDuplicate(const TKeyboardShortcut& mainShortCut) const;
    // Every record that shares its shortcut with another of its group, in
    // table order.
    const std::vector<TKeyboardShortcut>& duplicates() const { return FDuplicates; }

    // An index outside the table does nothing.
    void setShortCut(int32_t indexToUpdate, TShortCut newShortCut);
    // Sets the shortcut after taking it from every other command of the
    // record's group (commands of the record's own tool cycle keep it).
    void redefine(int32_t indexToUpdate, TShortCut newShortCut);
    void resetAllMatching(int32_t groupId, int32_t cycleId, TShortCut shortCut);

    // True while some shortcut uses a Windows key or the menu key, which then
    // must reach the focused window as plain keys.
    bool requiresExtraKeyUsage() const { return FExtraKeyUsageCheckRequired; }
    void updateExtraKeyUsageCheck();

    // The user's shortcuts ("ShortCuts\<name>") and the defaults of the
    // latest start ("ShortCuts\D_<name>") in the settings store. Values that
    // are missing or hold no number leave the record as it is.
    void saveAsUserSettings() const;
    void updateFromUserSettings();
    void saveDefault() const;
    void loadStoredDefaultsForExistingShortcuts();

    // Commands whose default changed since the last start while this table
    // still holds the old default; a default that went away is not reported.
    std::vector<TModifiedDefaultShortcut> getUnchangedShortcutsHavingNewDefaults(
        const TKeyboardShortcuts& currentDefaults) const;
    // Gives those commands their new default; true when one changed.
    bool overrideUnchangedWithNewDefaults(const TKeyboardShortcuts& currentDefaults);

    // The shortcut file: section "ShortCuts", one "name=number" per record.
    // Exporting keeps the file's other lines; importing takes the values of
    // known (or renamed) commands and ignores the rest. Both return the
    // error text, empty on success; on an error the table stays as it was.
    QString exportToFile(const QString& fileName) const;
    QString importFromFile(const QString& fileName);

    // Renames the stored values of outdated command names, once per settings
    // key (it then sets "Version" to 1).
    static void migrateNames();
    // Outdated command names and their successors, in the order they are
    // applied; a successor may itself be renamed by a later pair.
    static std::vector<std::pair<QString, QString>> getNameMigrationMap();

private:
    void writeToRegistry(bool defaults) const;
    void readFromRegistry(bool defaults);
    void updateDuplicates();
    void assignCycleIds();
    bool isValidIndex(int32_t index) const { return index >= 0 && index < count(); }

    std::vector<TKeyboardShortcut> FShortcuts;
    std::vector<TKeyboardShortcut> FDuplicates;
    bool FExtraKeyUsageCheckRequired = false;
};

// The section of the settings store (below the program's key) and of the
// shortcut file.
inline constexpr char ShortCutsSection[] = "ShortCuts";

// The shortcuts in effect (written into the main menu) and the menu's own
// defaults. Null before InitializeKeyboardShortcuts and after
// TearDownKeyboardShortcuts.
TKeyboardShortcuts* KeyboardShortcuts();
TKeyboardShortcuts* DefaultKeyboardShortcuts();
// Creates both tables empty.
void InitializeKeyboardShortcuts();
void TearDownKeyboardShortcuts();

// Sent once the shortcuts were written into the menu: captions and hints that
// show keys refresh.
class TShortCutDefinitionUpdateEvent : public TAppEvent
{
public:
    using TAppEvent::TAppEvent;
    // A newer announcement makes a waiting one redundant.
    bool canDismiss(const TAppEvent& other) const override;
};
