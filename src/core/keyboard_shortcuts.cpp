/*
 * Keeps the command shortcuts as a vector of records in menu order and derives the list of
 * clashing records from it. A table is filled by append, then finishLoading gives tools their
 * cycles and computes the clashes. Lookups return copies whose index leads back into the vector,
 * so every record's index must equal its position. Keys travel to and from the settings store,
 * where a second set of values under a prefix remembers the earlier defaults, and to and from an
 * INI file. Comparing the table with old and current defaults shows which keys can follow a
 * changed default.
 */
#include "core/keyboard_shortcuts.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <set>

#include "core/ini_file.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/text_table.h"

namespace {

// Both tables are owned here; the accessors below hand out raw pointers that stay valid only until
// teardown or another initialization.
std::unique_ptr<TKeyboardShortcuts> GKeyboardShortcuts;
std::unique_ptr<TKeyboardShortcuts> GDefaultKeyboardShortcuts;

const QString Section = QString::fromLatin1(ShortCutsSection);
// Keeps defaults beside the user's values in one section: "miLoopBackward" holds the user's key,
// "D_miLoopBackward" the default.
const QString DefaultPrefix = QStringLiteral("D_");
const QString VersionValue = QStringLiteral("Version");

// Ties a command name to the cycle whose members may share a key without counting as a clash.
struct TCycleMember
{
    const char* name;
    int32_t cycleId;
};

// Looked up through findByName, so letter case does not matter and a name missing from the table
// is skipped. A command not listed here keeps the cycleId it was appended with.
const TCycleMember CycleMembers[] = {
    {"shortCutMagicWandSelection", SelectionToolCycle},
    {"shortCutPolygonSelection", SelectionToolCycle},
    {"shortCutOvalSelection", SelectionToolCycle},
    {"shortCutRectangularSelection", SelectionToolCycle},
    {"shortCutTileSelectionTool", SelectionToolCycle},
    {"shortCutPaintContinuous", FreehandToolCycle},
    {"shortCutPaintDotted", FreehandToolCycle},
    {"shortCutAirBrush", FreehandToolCycle},
    {"shortCutDrawLine", LineToolCycle},
    {"shortCutDrawPolygon", LineToolCycle},
    {"shortCutDrawCurve", LineToolCycle},
    {"shortCutDrawFilledPolygon", LineToolCycle},
    {"shortCutDrawRectangle", RectangleToolCycle},
    {"shortCutDrawFilledRectangle", RectangleToolCycle},
    {"shortCutDrawOval", EllipseToolCycle},
    {"shortCutDrawFilledOval", EllipseToolCycle},
    {"shortCutPickBrushPolygonSelection", BrushPickupToolCycle},
    {"shortCutPickBrushRectangleSelection", BrushPickupToolCycle},
    {"shortCutPickBrushMagicWand", BrushPickupToolCycle},
};

// Virtual keys that the window system would keep for itself: the two
// Windows keys and the menu key.
bool IsExtraKey(TShortCut shortCut)
{
    // The mask drops the modifier bits, so a Windows key combined with Ctrl or Shift counts as
    // well.
    const int key = shortCut & 0xFF;
    return key == 0x5B || key == 0x5C || key == 0x5D;
}

// A stored shortcut: a decimal number that fits the 16-bit value.
bool ParseShortCut(const QString& text, TShortCut& shortCut)
{
    // Hexadecimal text is accepted too: "0x70" gives 112. "65536" is refused, and so is
    // "0xFFFFFFFF", which wraps to -1. On failure shortCut keeps its value, and callers rely on
    // that result to leave a record alone.
    int32_t value = 0;
    if (!TryParseIniInteger(text, value) || value < 0 || value > 0xFFFF)
        return false;
    shortCut = static_cast<TShortCut>(value);
    return true;
}

// The default record has index -1 and shortcut 0, so found() is false and the key equals "no
// shortcut".
TKeyboardShortcut NotFound()
{
    return {};
}

} // namespace

void TKeyboardShortcuts::assign(const TKeyboardShortcuts& other)
{
    if (&other == this)
        return;
    FShortcuts = other.FShortcuts;
    updateDuplicates();
}

void TKeyboardShortcuts::clear()
{
    FShortcuts.clear();
    FDuplicates.clear();
}

void TKeyboardShortcuts::append(TKeyboardShortcut record)
{
    // Taken before the push, count() is exactly the position the record will get. The clashes are
    // not recomputed here, which saves a scan of the table for each appended record.
    record.index = count();
    FShortcuts.push_back(std::move(record));
}

void TKeyboardShortcuts::finishLoading()
{
    // Cycles must come first, because updateDuplicates reads them; otherwise tools that share a
    // key within one cycle would be listed as clashing.
    assignCycleIds();
    updateDuplicates();
}

void TKeyboardShortcuts::remove(const QString& shortCutName)
{
    // Compares the exact name, unlike findByName, which ignores case.
    std::erase_if(FShortcuts, [&](const TKeyboardShortcut& record) { return record.name == shortCutName; });
    // Closes the gaps left by the removal: other methods write to FShortcuts through a record's
    // index and would otherwise change the wrong command.
    for (int32_t i = 0; i < count(); ++i)
        FShortcuts[static_cast<size_t>(i)].index = i;
}

TKeyboardShortcut TKeyboardShortcuts::at(int32_t index) const
{
    // Returns a copy; changing it does not change the table, which takes new keys through
    // setShortCut or redefine.
    return isValidIndex(index) ? FShortcuts[static_cast<size_t>(index)] : NotFound();
}

TKeyboardShortcut TKeyboardShortcuts::findByName(const QString& name) const
{
    for (const TKeyboardShortcut& record : FShortcuts) {
        if (record.name.compare(name, Qt::CaseInsensitive) == 0)
            return record;
    }
    return NotFound();
}

TKeyboardShortcut TKeyboardShortcuts::findByShortcut(TShortCut shortCut, int32_t groupId) const
{
    for (const TKeyboardShortcut& record : FShortcuts) {
        if (record.shortCut == shortCut && (groupId == -1 || record.groupId == groupId))
            return record;
    }
    return NotFound();
}

std::vector<TKeyboardShortcut> TKeyboardShortcuts::findByText(const QString& wordsToFind) const
{
    // Blank text leaves no words, and all_of over an empty list is true, so every record is then
    // returned.
    const QStringList words = wordsToFind.trimmed().toUpper().split(u' ', Qt::SkipEmptyParts);
    std::vector<TKeyboardShortcut> result;
    for (const TKeyboardShortcut& record : FShortcuts) {
        // The "~" between the fields stops a word from matching across a border: a caption ending
        // in "Pen" before a hint starting with "cil" does not match "pencil".
        const QString text = (record.parentHierarchyCaption + u'~' + record.caption + u'~' + record.hint + u'~'
                              + ShortCutToTextLocalized(record.shortCut))
                                 .toUpper();
        const bool all = std::all_of(words.begin(), words.end(),
                                     [&](const QString& word) { return text.contains(word); });
        if (all)
            result.push_back(record);
    }
    return result;
}

bool TKeyboardShortcuts::matches(const QString& shortCutName, TShortCut shortCut) const
{
    // "No key" is no command's key, and an unknown command has none.
    if (shortCut == 0)
        return false;
    const TKeyboardShortcut record = findByName(shortCutName);
    return record.found() && record.shortCut == shortCut;
}

bool TKeyboardShortcuts::matchesAny(const QStringList& shortCutNames, TShortCut shortCut) const
{
    return std::any_of(shortCutNames.begin(), shortCutNames.end(),
                       [&](const QString& name) { return matches(name, shortCut); });
}

bool TKeyboardShortcuts::hasDuplicate(TShortCut shortCut) const
{
    return findInDuplicated(shortCut).found();
}

TKeyboardShortcut TKeyboardShortcuts::findInDuplicated(TShortCut shortCut) const
{
    // Searches across all groups. Records without a key never enter the duplicate list, so 0 can
    // be answered at once.
    if (shortCut == 0)
        return NotFound();
    for (const TKeyboardShortcut& record : FDuplicates) {
        if (record.shortCut == shortCut)
            return record;
    }
    return NotFound();
}

TKeyboardShortcut TKeyboardShortcuts::getDuplicate(const TKeyboardShortcut& mainShortCut) const
{
    // Searches only the clashes already in the table. A key merely tried out in a copied record is
    // not compared with commands that hold that key without a clash.
    if (mainShortCut.shortCut == 0)
        return NotFound();
    for (const TKeyboardShortcut& record : FDuplicates) {
        // Sharing is allowed only inside one non-zero cycle. Two LineToolCycle commands with the
        // same key give false here; two commands with cycle 0 give true, since 0 means no cycle.
        const bool otherCycle =
            record.cycleId != mainShortCut.cycleId || record.cycleId == 0 || mainShortCut.cycleId == 0;
        if (record.index != mainShortCut.index && record.shortCut == mainShortCut.shortCut
            && record.groupId == mainShortCut.groupId && otherCycle)
            return record;
    }
    return NotFound();
}

void TKeyboardShortcuts::setShortCut(int32_t indexToUpdate, TShortCut newShortCut)
{
    if (!isValidIndex(indexToUpdate))
        return;
    // Other commands keep their keys, so a clash caused here appears in duplicates(); redefine is
    // the variant that takes the key away from them.
    FShortcuts[static_cast<size_t>(indexToUpdate)].shortCut = newShortCut;
    updateDuplicates();
}

void TKeyboardShortcuts::redefine(int32_t indexToUpdate, TShortCut newShortCut)
{
    if (!isValidIndex(indexToUpdate))
        return;
    TKeyboardShortcut& record = FShortcuts[static_cast<size_t>(indexToUpdate)];
    // Must run before the new key is stored: a record with cycle 0 that already held the key would
    // match its own group and key and be cleared. The reference stays valid because only keys
    // change, not the vector's size.
    resetAllMatching(record.groupId, record.cycleId, newShortCut);
    record.shortCut = newShortCut;
    updateDuplicates();
}

void TKeyboardShortcuts::resetAllMatching(int32_t groupId, int32_t cycleId, TShortCut shortCut)
{
    if (shortCut == 0)
        return;
    for (TKeyboardShortcut& record : FShortcuts) {
        // Two zero cycles are not the same cycle. Giving shortCutPaintDotted a key leaves it with
        // shortCutAirBrush, also in FreehandToolCycle, but clears it from commands of the same
        // group outside that cycle.
        const bool sameCycle = record.cycleId != 0 && record.cycleId == cycleId;
        if (record.groupId == groupId && record.shortCut == shortCut && !sameCycle)
            record.shortCut = 0;
    }
}

void TKeyboardShortcuts::updateExtraKeyUsageCheck()
{
    // None of the methods that change keys calls this, so requiresExtraKeyUsage keeps its earlier
    // answer until this runs again.
    FExtraKeyUsageCheckRequired = std::any_of(FShortcuts.begin(), FShortcuts.end(),
                                              [](const TKeyboardShortcut& record) { return IsExtraKey(record.shortCut); });
}

void TKeyboardShortcuts::saveAsUserSettings() const
{
    writeToRegistry(false);
}

void TKeyboardShortcuts::updateFromUserSettings()
{
    readFromRegistry(false);
}

void TKeyboardShortcuts::saveDefault() const
{
    writeToRegistry(true);
}

void TKeyboardShortcuts::loadStoredDefaultsForExistingShortcuts()
{
    readFromRegistry(true);
}

void TKeyboardShortcuts::writeToRegistry(bool defaults) const
{
    TRegIniFile registry(GetRegistryRootKey());
    for (const TKeyboardShortcut& record : FShortcuts) {
        if (record.name.isEmpty())
            continue;
        // A command without a key is stored as "0" and not left out, so that a key the user
        // removed stays removed when the values are read back.
        registry.WriteString(Section, (defaults ? DefaultPrefix : QString()) + record.name,
                             QString::number(record.shortCut));
    }
}

void TKeyboardShortcuts::readFromRegistry(bool defaults)
{
    {
        const TRegIniFile registry(GetRegistryRootKey());
        for (TKeyboardShortcut& record : FShortcuts) {
            // The empty default makes a missing value fail to parse, so the record keeps its key,
            // whereas a stored "0" parses and clears it.
            const QString stored =
                registry.ReadString(Section, (defaults ? DefaultPrefix : QString()) + record.name, QString());
            TShortCut shortCut = 0;
            if (ParseShortCut(stored, shortCut))
                record.shortCut = shortCut;
        }
    }
    assignCycleIds();
    updateDuplicates();
}

std::vector<TModifiedDefaultShortcut> TKeyboardShortcuts::getUnchangedShortcutsHavingNewDefaults(
    const TKeyboardShortcuts& currentDefaults) const
{
    // Starting from a copy of the current defaults makes a command without a stored default look
    // unchanged, so it is not reported. Call this before saveDefault overwrites the stored values,
    // or old and new defaults will be equal and nothing is found.
    TKeyboardShortcuts previousDefaults;
    previousDefaults.assign(currentDefaults);
    previousDefaults.loadStoredDefaultsForExistingShortcuts();

    std::vector<TModifiedDefaultShortcut> result;
    for (const TKeyboardShortcut& own : FShortcuts) {
        const TKeyboardShortcut previous = previousDefaults.findByName(own.name);
        const TKeyboardShortcut current = currentDefaults.findByName(own.name);
        if (!previous.found() || !current.found() || current.shortCut == 0)
            continue;
        // With a stored default of 112 and a current one of 113, a command still on 112 is
        // reported; one the user set to 0 or 120 is not.
        if (current.shortCut != previous.shortCut && own.shortCut == previous.shortCut)
            result.push_back({own.name, own.fullHierarchyCaption, own.shortCut, current.shortCut});
    }
    return result;
}

bool TKeyboardShortcuts::overrideUnchangedWithNewDefaults(const TKeyboardShortcuts& currentDefaults)
{
    bool changed = false;
    // The list is a finished copy, so changing keys inside the loop does not affect which commands
    // are visited.
    for (const TModifiedDefaultShortcut& modified : getUnchangedShortcutsHavingNewDefaults(currentDefaults)) {
        const TKeyboardShortcut record = findByName(modified.name);
        if (record.found() && record.shortCut != modified.newShortCut) {
            FShortcuts[static_cast<size_t>(record.index)].shortCut = modified.newShortCut;
            changed = true;
        }
    }
    updateDuplicates();
    return changed;
}

QString TKeyboardShortcuts::exportToFile(const QString& fileName) const
{
    // The file's other sections and lines stay: it is read first, and a file
    // that cannot be read is not overwritten.
    TMemIniFile file(fileName);
    if (!file.loadError().isEmpty())
        return file.loadError();
    // Keys of 0 are exported too, so importing the file also takes a key away from a command that
    // had none.
    for (const TKeyboardShortcut& record : FShortcuts) {
        if (!record.name.isEmpty())
            file.WriteInteger(Section, record.name, record.shortCut);
    }
    return file.UpdateFile();
}

QString TKeyboardShortcuts::importFromFile(const QString& fileName)
{
    // A missing file is an error here: an import that finds nothing must not look done.
    if (!QFile::exists(fileName)) {
        // Opened only to obtain the system's error text; should the file have appeared in the
        // meantime, the import simply goes on.
        QFile missing(fileName);
        if (!missing.open(QIODevice::ReadOnly))
            return missing.errorString();
    }
    const TMemIniFile file(fileName);
    if (!file.loadError().isEmpty())
        return file.loadError();

    std::vector<std::pair<QString, QString>> renames = getNameMigrationMap();
    QStringList names;
    file.ReadSection(Section, names);
    for (const QString& valueName : names) {
        QString commandName = valueName;
        // One step only: a file of an old version names the command as it was then.
        for (const auto& [oldName, newName] : renames) {
            if (oldName == valueName) {
                commandName = newName;
                break;
            }
        }
        const TKeyboardShortcut record = findByName(commandName);
        if (!record.found())
            continue;
        TShortCut shortCut = 0;
        // The value is read under the name used in the file but stored in the record of the
        // renamed command. If the file holds both an old and a new name, the one listed later
        // wins. No error return follows this point, which is why a failed import leaves the table
        // unchanged.
        if (ParseShortCut(file.ReadString(Section, valueName, QString()), shortCut))
            FShortcuts[static_cast<size_t>(record.index)].shortCut = shortCut;
    }
    assignCycleIds();
    updateDuplicates();
    return {};
}

void TKeyboardShortcuts::migrateNames()
{
    TRegIniFile registry(GetRegistryRootKey());
    if (registry.ReadInteger(Section, VersionValue, 0) == 1)
        return;
    const auto move = [&](const QString& from, const QString& to) {
        // -1 can stand for "missing" because shortcuts range from 0 to 65535; a stored 0 is
        // therefore moved like any other key.
        const int32_t value = registry.ReadInteger(Section, from, -1);
        if (value == -1)
            return;
        registry.WriteInteger(Section, to, value);
        registry.DeleteKey(Section, from);
    };
    // Each move sees the result of the earlier ones, so chains resolve in one run: a value under
    // "Line1" goes to "miToolsLine" and then to "shortCutDrawLine". The defaults move along, so
    // that they can still be compared under the new names.
    for (const auto& [oldName, newName] : getNameMigrationMap()) {
        move(oldName, newName);
        move(DefaultPrefix + oldName, DefaultPrefix + newName);
    }
    // Set last, so a run that stops midway is repeated at the next call; names already moved are
    // then missing and are skipped.
    registry.WriteInteger(Section, VersionValue, 1);
}

// Order matters: a pair that produces a name must stand before the pair that renames it again. A
// pair added here takes effect in importFromFile, but migrateNames passes over a store whose
// "Version" is already 1.
std::vector<std::pair<QString, QString>> TKeyboardShortcuts::getNameMigrationMap()
{
    // clang-format off
    static const char* const Pairs[][2] = {
        {"Paintfull1", "miToolsPaintConinuous"},
        {"LighttableOn1", "miLightTableOnOff"},
        {"PaintSingle1", "miToolsPaintDotted"},
        {"Line1", "miToolsLine"},
        {"AdjustLighttable1", "miLightTableSettings"},
        {"SaveImage1", "miSaveImageAs"},
        {"LoopBackward1", "miLoopBackward"},
        {"miToolsPaintConinuous", "shortCutPaintContinuous"},
        {"miToolsPaintDotted", "shortCutPaintDotted"},
        {"miToolsLine", "shortCutDrawLine"},
        {"menuItemShadeBrushUp", "miShadeBrushUp"},
        {"Z1", "shortCutZoom1"},
        {"ClearRequester", "shortCutClearRequester"},
        {"miLightTableOnOff", "shortCutToggleLightTable"},
        {"miLightTableSettings", "shortCutLightTableSettings"},
    };
    // clang-format on
    std::vector<std::pair<QString, QString>> map;
    for (const auto& pair : Pairs)
        map.emplace_back(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
    return map;
}

// Compares pairs of records and marks both sides of a clash. FDuplicates holds copies, so this
// must run again after keys or cycles change.
void TKeyboardShortcuts::updateDuplicates()
{
    std::vector<bool> duplicated(FShortcuts.size(), false);
    // A clash already reported is not scanned again from a later record; each
    // group is its own namespace, so a clash in another group still counts.
    std::set<std::pair<TShortCut, int32_t>> reported;
    // Written as i + 1 < size because size() - 1 would wrap around to a huge number for an empty
    // table.
    for (size_t i = 0; i + 1 < FShortcuts.size(); ++i) {
        const TKeyboardShortcut& first = FShortcuts[i];
        if (first.shortCut == 0 || reported.contains({first.shortCut, first.groupId}))
            continue;
        // Goes on after the first hit, so when three commands without a cycle share a key in one
        // group, a single pass marks them all.
        for (size_t j = i + 1; j < FShortcuts.size(); ++j) {
            const TKeyboardShortcut& second = FShortcuts[j];
            const bool otherCycle = first.cycleId != second.cycleId || first.cycleId == 0;
            if (second.shortCut == first.shortCut && second.groupId == first.groupId && otherCycle) {
                duplicated[i] = true;
                duplicated[j] = true;
                reported.insert({first.shortCut, first.groupId});
            }
        }
    }
    FDuplicates.clear();
    // Collecting by flag after the scan lists each record once and in table order, which lets
    // getDuplicate return the earliest clash.
    for (size_t i = 0; i < FShortcuts.size(); ++i) {
        if (duplicated[i])
            FDuplicates.push_back(FShortcuts[i]);
    }
}

void TKeyboardShortcuts::assignCycleIds()
{
    for (const TCycleMember& member : CycleMembers) {
        const TKeyboardShortcut record = findByName(QString::fromLatin1(member.name));
        if (record.found())
            FShortcuts[static_cast<size_t>(record.index)].cycleId = member.cycleId;
    }
}

TKeyboardShortcuts* KeyboardShortcuts()
{
    return GKeyboardShortcuts.get();
}

TKeyboardShortcuts* DefaultKeyboardShortcuts()
{
    return GDefaultKeyboardShortcuts.get();
}

void InitializeKeyboardShortcuts()
{
    // Calling this again destroys the previous tables, and pointers obtained from the accessors
    // before then dangle.
    GKeyboardShortcuts = std::make_unique<TKeyboardShortcuts>();
    GDefaultKeyboardShortcuts = std::make_unique<TKeyboardShortcuts>();
}

void TearDownKeyboardShortcuts()
{
    GDefaultKeyboardShortcuts.reset();
    GKeyboardShortcuts.reset();
}

bool TShortCutDefinitionUpdateEvent::canDismiss(const TAppEvent& other) const
{
    // The event type alone decides; the pointer form of dynamic_cast yields null for an unrelated
    // event instead of throwing.
    return dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&other) != nullptr;
}
