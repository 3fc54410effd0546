#pragma once

#include "core/keyboard_shortcuts.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class TRegIniFile;

enum class TWindowState : uint8_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// The place of one window in a layout.
struct TWindowPositionSettings
{
    TWindowState state = TWindowState::wsNormal;
    int32_t top = 0;
    int32_t left = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool pinned = false;
    bool visible = false;

    bool isValid() const { return width > 50 && height > 50; }
    void reset() { *this = TWindowPositionSettings{}; }
    bool positionEquals(const TWindowPositionSettings& other) const;
    // The state is left out: a layout is the same whether a window is minimised or not.
    bool equals(const TWindowPositionSettings& other) const;
};

// The places of the main window and the seven tool windows.
struct TAppWindowPositions
{
    enum TWindow : uint8_t {
        main,
        magnify,
        preview,
        floatingPalette,
        layers,
        brushContainer,
        toolOptions,
        tilePalette
    };
    static constexpr size_t WindowCount = 8;

    std::array<TWindowPositionSettings, WindowCount> windows{};

    TWindowPositionSettings& operator[](TWindow window) { return windows[window]; }
    const TWindowPositionSettings& operator[](TWindow window) const { return windows[window]; }

    // Only the main window's entry counts.
    bool isValid() const { return windows[main].isValid(); }
    void reset() { *this = TAppWindowPositions{}; }
    bool equals(const TAppWindowPositions& other) const;
};

// A named set of window places ("Workspace") with an optional shortcut.
struct TWindowLayout
{
    QString name; // compared exactly, case-sensitive
    TShortCut shortCut = 0;
    TAppWindowPositions windowPositions;

    bool isValid() const { return !name.isEmpty() && windowPositions.isValid(); }
    void reset() { *this = TWindowLayout{}; }
};

// The user's window layouts in user order, which one is selected and which
// ones tile-map and bitmap-font projects use. Persists the list and the two
// project-type names in the settings section "WindowLayouts"; the selected
// name is set by the main window and the dialogs and is not stored here.
class TWindowLayoutManager
{
public:
    static constexpr int32_t MaxStoredWidth = 8192;
    static constexpr int32_t MaxStoredHeight = 4096;

    void assign(const TWindowLayoutManager& other);

    // Replaces the positions of a layout of that name (keeping its shortcut
    // and place), else appends one with shortcut 0; returns the stored layout.
    TWindowLayout add(const QString& name, const TAppWindowPositions& positions);
    // Removes every layout of that name; the default layout becomes selected.
    void remove(const QString& name);
    // Moves the layout at `from` to position `to` (the user's reordering);
    // positions out of range change nothing.
    void move(int32_t from, int32_t to);
    // The first layout of that name, else one with an empty name.
    TWindowLayout get(const QString& name) const;
    bool exists(const QString& name) const;

    TWindowLayout getSelectedLayout() const;
    bool isEmpty() const { return FLayouts.empty(); }
    bool isDefaultActive() const { return matchesDefault(FSelectedLayoutName); }
    TWindowLayout getDefaultLayout() const { return get(getDefaultLayoutName()); }
    // The translated caption: a layout stored under another language's name is an ordinary one.
    static QString getDefaultLayoutName();
    static bool matchesDefault(const QString& name);
    void setDefaultLayout(const TAppWindowPositions& positions);

    // Replaces every layout of the layout's name as a whole, adding it first
    // when missing; a layout without a name is ignored.
    void update(const TWindowLayout& layout);
    // New positions for an existing layout; nothing for an unknown name.
    void update(const QString& name, const TAppWindowPositions& positions);
    // Renames when name exists and newName does not; the selected and
    // project-type names follow.
    void update(const QString& name, const QString& newName);
    // Layout i gets shortCuts[i] for as many as both lists hold.
    void updateShortCuts(const std::vector<TShortCut>& shortCuts);

    // From the settings store of the program (GetRegistryRootKey()).
    void load();
    // An empty name rewrites the whole section; a name rewrites only that
    // layout's entries and the list-wide values.
    void save(const QString& layoutNameToStore);
    void saveAll() { save(QString()); }

    // The same on an open key; the section "WindowLayouts" lies below it.
    void load(TRegIniFile& root);
    void save(TRegIniFile& root, const QString& layoutNameToStore) const;

    const std::vector<TWindowLayout>& layouts() const { return FLayouts; }
    const QString& selectedLayoutName() const { return FSelectedLayoutName; }
    void setSelectedLayoutName(const QString& name) { FSelectedLayoutName = name; }
    const QString& tileMapProjectLayoutName() const { return FTileMapProjectLayoutName; }
    void setTileMapProjectLayoutName(const QString& name) { FTileMapProjectLayoutName = name; }
    const QString& fontProjectLayoutName() const { return FFontProjectLayoutName; }
    void setFontProjectLayoutName(const QString& name) { FFontProjectLayoutName = name; }

private:
    // Moves the place sets of earlier versions ("Windows") into the list once.
    void importLegacyPositions(TRegIniFile& root);

    std::vector<TWindowLayout> FLayouts;
    QString FSelectedLayoutName;
    QString FTileMapProjectLayoutName;
    QString FFontProjectLayoutName;
};

// The program's one manager; null before InitializeWindowLayoutManager and
// after TearDownWindowLayoutManager. Start-up creates and loads it after the
// preferences, before the main window.
TWindowLayoutManager* WindowLayoutManager();
void InitializeWindowLayoutManager();
void TearDownWindowLayoutManager();
