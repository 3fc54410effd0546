#pragma once

#include "base/rectangle.h"
#include "ui/common/window_layout_windows.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QToolButton;
class QWidget;
class TBaseMainWindow;
class TProject;

// The layout windows of the program: the main window and the tool windows
// found by their class; a tool window the program does not have is null.
TLayoutWindows FindLayoutWindows(TBaseMainWindow* mainWindow);

// The main window's area the tool windows are arranged over: the room the
// work window has below the control panels, in screen coordinates.
QRect WorkSpaceScreenRect(const QMainWindow& mainWindow);

// The layout a project wants: its own when it exists, else the one of its
// type (tile map, bitmap font) when set and existing, else the selected one.
QString ProjectLayoutName(const TWindowLayoutManager& manager, const TProject& project);

// The main window's side of the window layouts ("Workspaces"): collecting
// and applying window places, the default arrangement, the View menu's
// workspace and show-window items, and the Workspaces button with its menu
// and its change mark. Layouts themselves live in the layout manager.
class TWorkspaceController : public QObject
{
    Q_OBJECT

public:
    using TActionLookup = std::function<QAction*(const QString&)>;
    using TWindowsLookup = std::function<TLayoutWindows()>;
    static constexpr int32_t WorkspaceItemCount = 10;
    static constexpr int32_t ChangeIndicatorIntervalMs = 1000;

    // action finds the View menu's items by name; the panel with the
    // Workspaces button goes beside the menu bar.
    TWorkspaceController(TBaseMainWindow& mainWindow, TActionLookup action);
    ~TWorkspaceController() override;

    // Tests give windows of their own.
    void setWindowsLookup(TWindowsLookup windows) { FWindows = std::move(windows); }
    TLayoutWindows windows() const;
    // Whether the default arrangement shows the work window without a
    // current project (while the home screen shows there).
    void setWorkWindowWanted(std::function<bool()> wanted) { FWorkWindowWanted = std::move(wanted); }
    // Tests give the area the window manager's maximise makes the main
    // window's frame fill; by default its screen's available area.
    void setMaximisedArea(std::function<QRect()> area) { FMaximisedArea = std::move(area); }

    TAppWindowPositions collectWindowPositions() const;
    // True when the places had to be repaired: a tool window that came out
    // larger than its place lay over the work window, so the tool windows
    // were arranged anew.
    bool applyWindowPositions(const TAppWindowPositions& positions);
    // True when the layout was applied and had to be repaired.
    bool applyWindowLayout(const QString& name, bool projectFlag);
    // A project made current brings its layout along (ProjectLayoutName).
    void applyProjectLayout(const TProject& project);
    // The three columns around the work window (when it shows) or without it.
    void setDefaultWindowPositions(bool maximise, bool workWindowShown);
    void resetToolWindowArrangement(bool threeColumns, bool ignorePinned);
    void storeCurrentPositionsAsDefaultLayout();
    // At exit: while the default layout is in use, it keeps the windows' places.
    void storeDefaultLayoutAtExit();
    void updateWorkspaceMenus();
    // The show items of the View menu: usable while their window exists,
    // ticked while it is shown.
    void updateWindowItemChecks();
    // The timer's tick: "*" on the button while the windows differ from the
    // selected layout.
    void updateChangeIndicator();

    // The first deferred start-up steps: a start after an older state arranges
    // the windows in three columns (unless it arranged them as the main window
    // showed), a changed display scale in one. True when a step ran.
    bool runStartupStep();
    // At the first show: the default layout, made first when none is stored.
    void applyInitialWindowLayout();

    // Commands.
    void reloadWorkspace();
    void saveWorkspace();
    void useWorkspaceItem(QAction* item);
    void setDefaultLayoutCommand();
    void assignToProject();
    void toggleWindow(TAppWindowPositions::TWindow window);

    QWidget* panel() const { return FPanel; }
    QToolButton* button() const { return FButton; }
    QMenu* popupMenu() const { return FPopupMenu; }
    QAction* popupAction(const QString& objectName) const;
    QTimer& changeIndicatorTimer() { return FTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createPanel();
    void connectMenu();
    // The work-space panel on the screen, from client point (1, 1), 2 pixels
    // smaller.
    TRectangle workSpaceArea() const;
    void showButtonState(bool changed);
    // How often each tool window was placed (zero where none exists).
    std::array<int32_t, TAppWindowPositions::WindowCount> toolWindowPlacements() const;
    // The main window got its size from the window manager after the first
    // start's arrangement: arranges again for that size while no window has
    // been placed otherwise since. Once the main window fills the maximised
    // area the arrangement stands: from then on a window that moves was moved
    // by the user, whom a later change of the main window must not undo.
    void followMainWindowSize();
    bool mainWindowFillsMaximisedArea() const;
    // The default arrangement stands: the main window's size is followed from here.
    void rememberArrangement();

    TBaseMainWindow& FMainWindow;
    TActionLookup FAction;
    TWindowsLookup FWindows;
    std::function<bool()> FWorkWindowWanted;
    std::function<QRect()> FMaximisedArea;
    QWidget* FPanel = nullptr;
    QToolButton* FButton = nullptr;
    QMenu* FPopupMenu = nullptr;
    std::array<QAction*, WorkspaceItemCount> FButtonItems{};
    QTimer FTimer;
    bool FInitialLayoutApplied = false;
    // This start arranged the tool windows itself (a first start, or a
    // stored layout repaired).
    bool FArrangedAtShow = false;
    bool FArrangementFollowsMainWindow = false;
    bool FFollowQueued = false;
    std::array<int32_t, TAppWindowPositions::WindowCount> FArrangedPlacements{};
    TRectangle FArrangedArea;
    bool FStartupAppStateMigrationDone = false;
};
