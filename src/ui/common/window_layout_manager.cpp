/*
 * Keeps the named window layouts in an ordered list, stores them in the settings and holds the
 * program's one manager. The name is the key: add replaces the positions of a layout that has the
 * name already instead of making a second one. Lookups return copies, so a changed layout must go
 * back through update to take effect. Loading reads the stored layouts or, where positions in the
 * older format are found, converts them, removes the old entries and saves the result at once.
 */
#include "ui/common/window_layout_manager.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/text_table.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

const QString WindowLayoutsSection = QStringLiteral("WindowLayouts");
const QString LegacyWindowsSection = QStringLiteral("Windows");
const QString LegacyShortCutsSection = QStringLiteral("ShortCuts");
// These strings are keys in stored settings and must keep exactly this spelling, or the shortcuts
// saved under them are no longer found.
const QString LegacyFirstShortCut = QStringLiteral("RestorePrositionSizesZoom1");
const QString LegacySecondShortCut = QStringLiteral("RestorePositionSizes2");



// Ties a window's index to the name used in its keys. Because the name is stored and not the
// index, reordering the windows does not mix up saved layouts.
struct TStoredLayoutWindow
{
    TAppWindowPositions::TWindow window;
    const char16_t* name;
};

// A new window needs an entry here: the array's size follows WindowCount, and an entry left out
// would be filled with index 0 and a null name.
constexpr std::array<TStoredLayoutWindow, TAppWindowPositions::WindowCount> StoredLayoutWindows{{
    {TAppWindowPositions::main, u"main"},
    {TAppWindowPositions::magnify, u"magnify"},
    {TAppWindowPositions::preview, u"preview"},
    {TAppWindowPositions::floatingPalette, u"floatingPalette"},
    {TAppWindowPositions::layers, u"layers"},
    {TAppWindowPositions::brushContainer, u"brushContainer"},
    {TAppWindowPositions::tilePalette, u"tilePalette"},
    {TAppWindowPositions::toolOptions, u"toolOptions"},
}};

// The tile set window had no place of its own in earlier versions.
constexpr std::array<TStoredLayoutWindow, 7> LegacyLayoutWindows{{
    {TAppWindowPositions::main, u"main"},
    {TAppWindowPositions::magnify, u"magnify"},
    {TAppWindowPositions::preview, u"animationWindow"},
    {TAppWindowPositions::layers, u"layers"},
    {TAppWindowPositions::brushContainer, u"brushContainer"},
    {TAppWindowPositions::toolOptions, u"toolOptions"},
    {TAppWindowPositions::floatingPalette, u"floatingPalette"},
}};

QString WindowLayoutPrefix(size_t index)
{
    return QStringLiteral("layout_%1.").arg(index);
}

// Index 2 and "layers" give "layout_2.window.layers.", to which the callers add "left", "top" and
// so on. Loading and saving both build their keys here, which keeps them in step.
QString WindowLayoutWindowPrefix(size_t index, const char16_t* window)
{
    return WindowLayoutPrefix(index) + QStringLiteral("window.") + QString::fromUtf16(window) + u'.';
}

// Numbers other than 1 and 2, including the 0 read for a missing value, mean a normal window.
TWindowState WindowStateFromStored(int32_t stored)
{
    switch (stored) {
    case 1:
        return TWindowState::wsMinimized;
    case 2:
        return TWindowState::wsMaximized;
    default:
        return TWindowState::wsNormal;
    }
}

// A number outside 0 to 65535 becomes 0, no shortcut, instead of being cut down to a different key
// combination: 70000 would otherwise turn into 4464 in 16 bits.
TShortCut LayoutShortCutFromStored(int32_t stored)
{
    return stored >= 0 && stored <= 0xFFFF ? static_cast<TShortCut>(stored) : TShortCut{0};
}

// The prefix holds the window and the number of its set, so "main_1" reads "main_1.top" and the
// rest. Missing values read as 0, and pinned keeps its default since nothing is read for it.
TWindowPositionSettings ReadLegacyWindowPosition(const TRegIniFile& root, const QString& prefix)
{
    TWindowPositionSettings settings;
    settings.top = root.ReadInteger(LegacyWindowsSection, prefix + QStringLiteral(".top"), 0);
    settings.left = root.ReadInteger(LegacyWindowsSection, prefix + QStringLiteral(".left"), 0);
    settings.width = root.ReadInteger(LegacyWindowsSection, prefix + QStringLiteral(".width"), 0);
    settings.height = root.ReadInteger(LegacyWindowsSection, prefix + QStringLiteral(".height"), 0);
    settings.state =
        WindowStateFromStored(root.ReadInteger(LegacyWindowsSection, prefix + QStringLiteral(".windowState"), 0));
    settings.visible = root.ReadInteger(LegacyWindowsSection, prefix + QStringLiteral(".visible"), 0) != 0;
    return settings;
}

} // namespace

bool TWindowPositionSettings::positionEquals(const TWindowPositionSettings& other) const
{
    return left == other.left && top == other.top && width == other.width && height == other.height;
}

// The state takes no part: a maximized and a normal window with the same rectangle, visibility and
// pinning are equal. The import relies on this comparison to drop a second layout that repeats the
// first.
bool TWindowPositionSettings::equals(const TWindowPositionSettings& other) const
{
    return positionEquals(other) && visible == other.visible && pinned == other.pinned;
}

bool TAppWindowPositions::equals(const TAppWindowPositions& other) const
{
    for (size_t i = 0; i < WindowCount; ++i) {
        if (!windows[i].equals(other.windows[i]))
            return false;
    }
    return true;
}

// A field that is not copied here keeps its old value in the target, so a new one has to be added
// to this list.
void TWindowLayoutManager::assign(const TWindowLayoutManager& other)
{
    FLayouts = other.FLayouts;
    FSelectedLayoutName = other.FSelectedLayoutName;
    FTileMapProjectLayoutName = other.FTileMapProjectLayoutName;
    FFontProjectLayoutName = other.FFontProjectLayoutName;
}

// For a known name only the positions change; the shortcut survives because the stored layout is
// fetched, altered and written back. The result is a copy in both cases.
TWindowLayout TWindowLayoutManager::add(const QString& name, const TAppWindowPositions& positions)
{
    if (exists(name)) {
        TWindowLayout layout = get(name);
        layout.windowPositions = positions;
        update(layout);
        return layout;
    }
    TWindowLayout layout;
    layout.name = name;
    layout.windowPositions = positions;
    FLayouts.push_back(layout);
    return layout;
}

// The selection returns to the default layout whichever name was removed, while the two project
// layout names stay as they are.
void TWindowLayoutManager::remove(const QString& name)
{
    std::erase_if(FLayouts, [&name](const TWindowLayout& layout) { return layout.name == name; });
    FSelectedLayoutName = getDefaultLayoutName();
}

// The target index counts in the finished list. Moving 0 to 2 in A, B, C, D first leaves B, C, D
// and then inserts at 2, giving B, C, A, D. Indexes outside the list change nothing.
void TWindowLayoutManager::move(int32_t from, int32_t to)
{
    const auto count = static_cast<int32_t>(FLayouts.size());
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return;
    TWindowLayout layout = std::move(FLayouts[static_cast<size_t>(from)]);
    FLayouts.erase(FLayouts.begin() + from);
    FLayouts.insert(FLayouts.begin() + to, std::move(layout));
}

// An unknown name gives a default-constructed layout, so callers that must tell the difference ask
// exists first.
TWindowLayout TWindowLayoutManager::get(const QString& name) const
{
    const auto found = std::find_if(FLayouts.begin(), FLayouts.end(),
                                    [&name](const TWindowLayout& layout) { return layout.name == name; });
    return found != FLayouts.end() ? *found : TWindowLayout{};
}

bool TWindowLayoutManager::exists(const QString& name) const
{
    return std::any_of(FLayouts.begin(), FLayouts.end(),
                       [&name](const TWindowLayout& layout) { return layout.name == name; });
}

// The selected name can outlast its layout, for example when load replaces the list, which leaves
// the selection untouched; the default layout then stands in.
TWindowLayout TWindowLayoutManager::getSelectedLayout() const
{
    return exists(FSelectedLayoutName) ? get(FSelectedLayoutName) : getDefaultLayout();
}

// The default layout has no flag of its own; it is the one whose name equals this caption.
QString TWindowLayoutManager::getDefaultLayoutName()
{
    return GetText(QStringLiteral("STRING_CONST.layout.entry.default.caption"));
}

bool TWindowLayoutManager::matchesDefault(const QString& name)
{
    return name.isEmpty() || name == getDefaultLayoutName();
}

void TWindowLayoutManager::setDefaultLayout(const TAppWindowPositions& positions)
{
    add(getDefaultLayoutName(), positions);
}

// A missing layout is added first, with name and positions only, and the loop then replaces the
// entry whole, which brings in the shortcut as well. The calls between add and update cannot go
// round in circles: add calls update only for a name that exists, update calls add only for one
// that does not.
void TWindowLayoutManager::update(const TWindowLayout& layout)
{
    if (layout.name.isEmpty())
        return;
    if (!exists(layout.name))
        add(layout.name, layout.windowPositions);
    for (TWindowLayout& stored : FLayouts) {
        if (stored.name == layout.name)
            stored = layout;
    }
}

// Unlike add, this ignores an unknown name; the layout's other fields are kept.
void TWindowLayoutManager::update(const QString& name, const TAppWindowPositions& positions)
{
    if (!exists(name))
        return;
    TWindowLayout layout = get(name);
    layout.windowPositions = positions;
    update(layout);
}

// A new name already in use is refused, since two layouts under one name could not be told apart.
// The selection and the project assignments refer to layouts by name, so they are renamed along
// with it.
void TWindowLayoutManager::update(const QString& name, const QString& newName)
{
    if (!exists(name) || exists(newName))
        return;
    for (TWindowLayout& stored : FLayouts) {
        if (stored.name == name)
            stored.name = newName;
    }
    for (QString* assigned : {&FSelectedLayoutName, &FTileMapProjectLayoutName, &FFontProjectLayoutName}) {
        if (*assigned == name)
            *assigned = newName;
    }
}

// Shortcuts are matched to layouts by position, not by name, so the caller's list must be in the
// order of the layouts. With three shortcuts and five layouts, the last two layouts keep theirs.
void TWindowLayoutManager::updateShortCuts(const std::vector<TShortCut>& shortCuts)
{
    const size_t count = std::min(shortCuts.size(), FLayouts.size());
    for (size_t i = 0; i < count; ++i)
        FLayouts[i].shortCut = shortCuts[i];
}

void TWindowLayoutManager::load()
{
    TRegIniFile root(GetRegistryRootKey());
    load(root);
}

void TWindowLayoutManager::save(const QString& layoutNameToStore)
{
    TRegIniFile root(GetRegistryRootKey());
    save(root, layoutNameToStore);
}

void TWindowLayoutManager::load(TRegIniFile& root)
{
    // The import fills and saves the list itself; a list held from before is
    // no reason to skip reading the stored one.
    if (root.ReadInteger(LegacyWindowsSection, QStringLiteral("main_1.visible"), 0) != 0) {
        FLayouts.clear();
        importLegacyPositions(root);
        return;
    }

    FLayouts.clear();
    const auto readInteger = [&root](const QString& name) { return root.ReadInteger(WindowLayoutsSection, name, 0); };
    FTileMapProjectLayoutName = root.ReadString(WindowLayoutsSection, QStringLiteral("tileMapProjectLayoutName"), {});
    FFontProjectLayoutName = root.ReadString(WindowLayoutsSection, QStringLiteral("fontProjectLayoutName"), {});
    // The key must match the one save writes, letter for letter. A missing, zero or negative count
    // leaves the list empty.
    const int32_t count = readInteger(QStringLiteral("numberOfLayous"));
    for (int32_t i = 0; i < count; ++i) {
        const QString layoutPrefix = WindowLayoutPrefix(static_cast<size_t>(i));
        TWindowLayout layout;
        layout.name = root.ReadString(WindowLayoutsSection, layoutPrefix + QStringLiteral("name"), {});
        // An entry can be nameless when only one layout was saved: the count then covers the whole
        // list, though the other entries may never have been written. It is skipped and the loop
        // goes on with the next index.
        if (layout.name.isEmpty())
            continue;
        layout.shortCut = LayoutShortCutFromStored(readInteger(layoutPrefix + QStringLiteral("shortCut")));
        for (const TStoredLayoutWindow& stored : StoredLayoutWindows) {
            const QString prefix = WindowLayoutWindowPrefix(static_cast<size_t>(i), stored.name);
            TWindowPositionSettings& settings = layout.windowPositions[stored.window];
            settings.left = readInteger(prefix + QStringLiteral("left"));
            settings.top = readInteger(prefix + QStringLiteral("top"));
            // Sizes are limited to 0 up to the maximum, so a stored -50 becomes 0. Left and top
            // are taken as stored, because a screen left of or above the primary one has negative
            // coordinates.
            settings.width = std::clamp(readInteger(prefix + QStringLiteral("width")), 0, MaxStoredWidth);
            settings.height = std::clamp(readInteger(prefix + QStringLiteral("height")), 0, MaxStoredHeight);
            settings.state = WindowStateFromStored(readInteger(prefix + QStringLiteral("state")));
            settings.visible = root.ReadBool(WindowLayoutsSection, prefix + QStringLiteral("visible"), false);
            settings.pinned = root.ReadBool(WindowLayoutsSection, prefix + QStringLiteral("pinned"), false);
        }
        // A layout without a usable main window place would put the program out of reach.
        if (layout.isValid())
            FLayouts.push_back(layout);
    }
}

void TWindowLayoutManager::save(TRegIniFile& root, const QString& layoutNameToStore) const
{
    // An empty name stores the whole list and erases the section first, so that no entries remain
    // from layouts since removed. With a name, only that layout's entry is written, under its
    // present index, and the other entries stay. This relies on the list having the same order as
    // the stored one. The project names and the count are written either way.
    const bool all = layoutNameToStore.isEmpty();
    if (all)
        root.EraseSection(WindowLayoutsSection);
    root.WriteString(WindowLayoutsSection, QStringLiteral("tileMapProjectLayoutName"), FTileMapProjectLayoutName);
    root.WriteString(WindowLayoutsSection, QStringLiteral("fontProjectLayoutName"), FFontProjectLayoutName);
    root.WriteInteger(WindowLayoutsSection, QStringLiteral("numberOfLayous"), static_cast<int32_t>(FLayouts.size()));
    for (size_t i = 0; i < FLayouts.size(); ++i) {
        const TWindowLayout& layout = FLayouts[i];
        if (!all && layout.name != layoutNameToStore)
            continue;
        root.WriteString(WindowLayoutsSection, WindowLayoutPrefix(i) + QStringLiteral("name"), layout.name);
        root.WriteInteger(WindowLayoutsSection, WindowLayoutPrefix(i) + QStringLiteral("shortCut"), layout.shortCut);
        for (const TStoredLayoutWindow& stored : StoredLayoutWindows) {
            const QString prefix = WindowLayoutWindowPrefix(i, stored.name);
            const TWindowPositionSettings& settings = layout.windowPositions[stored.window];
            root.WriteInteger(WindowLayoutsSection, prefix + QStringLiteral("left"), settings.left);
            root.WriteInteger(WindowLayoutsSection, prefix + QStringLiteral("top"), settings.top);
            root.WriteInteger(WindowLayoutsSection, prefix + QStringLiteral("width"), settings.width);
            root.WriteInteger(WindowLayoutsSection, prefix + QStringLiteral("height"), settings.height);
            root.WriteInteger(WindowLayoutsSection, prefix + QStringLiteral("state"),
                              static_cast<int32_t>(settings.state));
            root.WriteBool(WindowLayoutsSection, prefix + QStringLiteral("visible"), settings.visible);
            root.WriteBool(WindowLayoutsSection, prefix + QStringLiteral("pinned"), settings.pinned);
        }
    }
}

void TWindowLayoutManager::importLegacyPositions(TRegIniFile& root)
{
    TAppWindowPositions first;
    // The old keys number the two sets of positions "_1" and "_2". The table maps old names to
    // today's windows, so "animationWindow_1" becomes the preview window; the tile palette has no
    // entry and keeps its defaults.
    for (const TStoredLayoutWindow& stored : LegacyLayoutWindows)
        first[stored.window] = ReadLegacyWindowPosition(root, QString::fromUtf16(stored.name) + QStringLiteral("_1"));
    // The layout returned is a copy, so the shortcut set on it reaches the list only through
    // update.
    TWindowLayout layout = add(getDefaultLayoutName(), first);
    layout.shortCut = LayoutShortCutFromStored(root.ReadInteger(LegacyShortCutsSection, LegacyFirstShortCut, 0));
    update(layout);

    TAppWindowPositions second;
    second[TAppWindowPositions::main] = ReadLegacyWindowPosition(root, QStringLiteral("main_2"));
    // The second set counts only if its main window was marked visible; otherwise the other
    // windows are not even read.
    if (second[TAppWindowPositions::main].visible) {
        for (const TStoredLayoutWindow& stored : LegacyLayoutWindows) {
            if (stored.window != TAppWindowPositions::main)
                second[stored.window] =
                    ReadLegacyWindowPosition(root, QString::fromUtf16(stored.name) + QStringLiteral("_2"));
        }
        if (!second.equals(first)) {
            TWindowLayout alternative =
                add(GetText(QStringLiteral("STRING_CONST.layout.entry.alternative.caption")), second);
            alternative.shortCut =
                LayoutShortCutFromStored(root.ReadInteger(LegacyShortCutsSection, LegacySecondShortCut, 0));
            update(alternative);
        }
    }

    // Comes after the last read of the old values. Once the section is gone, "main_1.visible"
    // reads as 0 and the next load takes the stored layouts instead of importing again. The save
    // that follows writes the complete new list.
    root.EraseSection(LegacyWindowsSection);
    root.DeleteKey(LegacyShortCutsSection, LegacyFirstShortCut);
    root.DeleteKey(LegacyShortCutsSection, LegacySecondShortCut);
    save(root, QString());
}

namespace {

// Returns a reference to the owning pointer so that the functions below can replace or reset it.
// The static is created on first use and does not depend on the order in which source files are
// initialized.
std::unique_ptr<TWindowLayoutManager>& WindowLayoutManagerRef()
{
    static std::unique_ptr<TWindowLayoutManager> manager;
    return manager;
}

} // namespace

// Null before InitializeWindowLayoutManager and after TearDownWindowLayoutManager. The caller does
// not own the result, and it becomes invalid when the manager is torn down or initialized anew.
TWindowLayoutManager* WindowLayoutManager()
{
    return WindowLayoutManagerRef().get();
}

void InitializeWindowLayoutManager()
{
    // A second call destroys the earlier manager along with changes not yet saved, and starts
    // again from the settings.
    WindowLayoutManagerRef() = std::make_unique<TWindowLayoutManager>();
    WindowLayoutManagerRef()->load();
}

void TearDownWindowLayoutManager()
{
    WindowLayoutManagerRef().reset();
}
