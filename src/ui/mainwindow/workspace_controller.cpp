/*
 * Places the main window and its tool windows by named layouts, records their positions and keeps
 * the workspace menus in step with the layout manager. A layout picked in a menu, asked for by a
 * project or due at the first show ends in applyWindowPositions, which arranges the tool windows
 * afresh if one has outgrown its entry and covers the work window. An arrangement made at the
 * first show is remembered as placement counts and a work-space area; the event filter uses both
 * to repeat it while the main window is still reaching its maximised size. A timer compares the
 * present positions with the selected layout and marks the button when they differ. The layout
 * manager may be absent, so it is fetched and tested at each use.
 */
#include "ui/mainwindow/workspace_controller.h"

#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "tools/framework/drawing_framework.h"
#include "ui/common/base_main_window.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/common/menu_shortcuts.h"
#include "ui/common/tooling_form.h"
#include "ui/common/window_arranger.h"
#include "ui/mainwindow/main_menu_table.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

using TLayoutWindow = TAppWindowPositions::TWindow;

// The class of the tool window standing in each layout entry.
constexpr std::pair<TLayoutWindow, const char*> ToolWindowClasses[] = {
    {TAppWindowPositions::magnify, "TmagnifyWindow"},
    {TAppWindowPositions::preview, "TAnimationWindow"},
    {TAppWindowPositions::floatingPalette, "TDlgFloatingPalette"},
    {TAppWindowPositions::layers, "TDlgLayers"},
    {TAppWindowPositions::brushContainer, "TDlgBrushContainer"},
    {TAppWindowPositions::toolOptions, "TDlgToolOptions"},
    {TAppWindowPositions::tilePalette, "TDlgTilePalette"},
};

// The order layouts are applied in: the main window first, the work window
// before the windows placed around it.
constexpr TLayoutWindow ApplyOrder[] = {TAppWindowPositions::main,        TAppWindowPositions::magnify,
                                        TAppWindowPositions::preview,     TAppWindowPositions::brushContainer,
                                        TAppWindowPositions::toolOptions, TAppWindowPositions::floatingPalette,
                                        TAppWindowPositions::layers,      TAppWindowPositions::tilePalette};

// The View menu's show-window items.
constexpr std::pair<TLayoutWindow, const char*> ShowWindowItems[] = {
    {TAppWindowPositions::preview, "miShowAnimationWindow"},
    {TAppWindowPositions::layers, "miShowLayerWindow"},
    {TAppWindowPositions::floatingPalette, "miShowPaletteWindow"},
    {TAppWindowPositions::brushContainer, "miShowBrushContainer"},
    {TAppWindowPositions::toolOptions, "miShowToolOptions"},
};

const QString MiscSection = QStringLiteral("Misc");
// Read by runStartupStep: a missing value counts as 0 and can call for a fresh arrangement; 1 is
// written afterwards.
const QString AppStateVersionValue = QStringLiteral("appStateVersion");
// Must not end in an asterisk, because showButtonState adds and chops that character on the
// button's own text.
const QString WorkspacesButtonCaption = QStringLiteral("Workspaces");

// A null form and a form that is no TToolingForm both give null, so callers leave out either with
// a single test.
IArrangeableWindow* ArrangeableWindowOf(TBaseForm* form)
{
    return dynamic_cast<TToolingForm*>(form);
}

// Indices count from 0 and item names from 1: "miUseWindowLayout" with index 0 gives
// "miUseWindowLayout1".
QString WorkspaceItemName(const char* prefix, int32_t index)
{
    return QString::fromLatin1(prefix) + QString::number(index + 1);
}

// A null action is passed over, so a menu that lacks one of the items needs no test at the call.
void ConnectWorkspaceCommand(QAction* action, QObject* receiver, const std::function<void()>& command)
{
    if (action == nullptr)
        return;
    action->setEnabled(true);
    action->setProperty(HasCommandProperty, true);
    // The signal is triggered and not toggled: setChecked, which the refresh methods call often,
    // must not run the command. The receiver is the connection's context, so the connection ends
    // when the receiver is destroyed.
    QObject::connect(action, &QAction::triggered, receiver, command);
}

TRectangle EntryArea(const TWindowPositionSettings& entry)
{
    return TRectangle::fromValues(entry.left, entry.top, entry.width, entry.height);
}

// Windows placed edge to edge may share the pixels of their borders.
bool Covers(const TRectangle& a, const TRectangle& b)
{
    // Counts as overlap from two pixels in both directions. A window at left 0 and 100 wide shares
    // one pixel column with a neighbour at 99, which is allowed; a neighbour at 98 shares two and
    // covers it if the heights overlap likewise.
    constexpr int64_t SharedEdge = 1;
    // Summed in 64 bits so that extreme stored values cannot overflow. Rectangles that lie apart
    // give a negative extent, which fails the test below.
    const int64_t width = std::min<int64_t>(int64_t{a.left} + a.width, int64_t{b.left} + b.width)
                          - std::max<int64_t>(a.left, b.left);
    const int64_t height = std::min<int64_t>(int64_t{a.top} + a.height, int64_t{b.top} + b.height)
                           - std::max<int64_t>(a.top, b.top);
    return width > SharedEdge && height > SharedEdge;
}

// A tool window whose content needs more room than its place in the layout
// (a layout stored before its minimum grew) comes out larger than its entry;
// true when one of them now lies over the work window its entry kept clear of.
bool GrownOverWorkWindow(const TLayoutWindows& windows, const TAppWindowPositions& positions)
{
    const TBaseForm* work = windows[TAppWindowPositions::magnify];
    // With the work window missing or hidden there is nothing to keep clear, so no repair is asked
    // for.
    if (work == nullptr || !work->formWidget().isVisible())
        return false;
    const TRectangle workShown = work->getPosition();
    // Real positions are compared with real ones and entries with entries. An overlap that the
    // layout itself contains is thus not taken for growth.
    const TRectangle workEntry = EntryArea(positions[TAppWindowPositions::magnify]);
    for (size_t i = 0; i < windows.size(); ++i) {
        const TBaseForm* form = windows[i];
        if (form == nullptr || form == work || i == TAppWindowPositions::main || !form->formWidget().isVisible())
            continue;
        const TWindowPositionSettings& entry = positions.windows[i];
        const TRectangle shown = form->getPosition();
        const bool grown = shown.width > entry.width || shown.height > entry.height;
        // Example: an entry 200 wide at left 0 stands beside a work window at left 200. Shown 260
        // wide, it covers 60 columns of the work window although its entry covers none, so the
        // result is true. A window moved without growing does not count.
        if (grown && Covers(shown, workShown) && !Covers(EntryArea(entry), workEntry))
            return true;
    }
    return false;
}

} // namespace

// The result is indexed by TWindow, and an entry whose window does not exist stays null, so each
// user of the array has to test for that.
TLayoutWindows FindLayoutWindows(TBaseMainWindow* mainWindow)
{
    TLayoutWindows windows{};
    windows[TAppWindowPositions::main] = mainWindow;
    for (TToolingForm* form : ToolingForms()) {
        // This is the name of the object's own meta-class, compared exactly; a base class's name
        // does not match. If two forms share a class, the first in ToolingForms() keeps the entry.
        const QLatin1StringView className(form->metaObject()->className());
        for (const auto& [window, name] : ToolWindowClasses) {
            if (className == QLatin1StringView(name) && windows[window] == nullptr)
                windows[window] = form;
        }
    }
    return windows;
}

// The rectangle is in screen coordinates. The central widget stands in when no panel of that name
// is found, and without either the result is empty, which callers test for.
QRect WorkSpaceScreenRect(const QMainWindow& mainWindow)
{
    const QWidget* area = mainWindow.findChild<QWidget*>(QStringLiteral("panelAppWorkSpace"));
    if (area == nullptr)
        area = mainWindow.centralWidget();
    if (area == nullptr)
        return {};
    return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
}

TWorkspaceController::TWorkspaceController(TBaseMainWindow& mainWindow, TActionLookup action)
    : QObject(&mainWindow), FMainWindow(mainWindow), FAction(std::move(action))
{
    setObjectName(QStringLiteral("workspaceController"));
    // The panel has to exist before updateWorkspaceMenus runs, since that method uses the pop-up
    // menu, the button and FPanel without a null test.
    createPanel();
    connectMenu();
    FTimer.setInterval(ChangeIndicatorIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TWorkspaceController::updateChangeIndicator);
    FTimer.start();
    // The filter waits for the main window's first Show event to apply the initial layout, so the
    // controller has to be created before that window is shown.
    mainWindow.installEventFilter(this);
    updateWorkspaceMenus();
}

TWorkspaceController::~TWorkspaceController() = default;

// Looked up anew on every call unless FWindows supplies the set, so tool windows created after the
// controller are found too.
TLayoutWindows TWorkspaceController::windows() const
{
    return FWindows ? FWindows() : FindLayoutWindows(&FMainWindow);
}

void TWorkspaceController::createPanel()
{
    FPanel = new QWidget(&FMainWindow);
    FPanel->setObjectName(QStringLiteral("panelWorkspaces"));
    auto* layout = new QHBoxLayout(FPanel);
    layout->setContentsMargins(0, 0, 4, 0);
    FButton = new QToolButton(FPanel);
    FButton->setObjectName(QStringLiteral("btnWorkspaces"));
    FButton->setText(WorkspacesButtonCaption);
    // A click on the button leaves the keyboard focus where it was.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(FButton);

    FPopupMenu = new QMenu(FButton);
    FPopupMenu->setObjectName(QStringLiteral("popupMenuWorkspaceButtons"));
    const auto add = [this](const char* name, const char* caption) {
        QAction* item = FPopupMenu->addAction(QString::fromLatin1(caption));
        item->setObjectName(QString::fromLatin1(name));
        return item;
    };
    ConnectWorkspaceCommand(add("miReloadWorkspacePM", "Reload Workspace"), this, [this] { reloadWorkspace(); });
    ConnectWorkspaceCommand(add("miSaveWorkspacePM", "Save Workspace"), this, [this] { saveWorkspace(); });
    // The main window opens their dialogs.
    add("miSaveWorkspaceAsPM", "Save Workspace as...");
    add("miManageWorkspacesPM", "Manage Workspaces...");
    QAction* assign = add("miAssignWorkspaceToProjectPM", "Assign to Project");
    assign->setCheckable(true);
    // The click has already toggled the check mark when the command runs; assignToProject ends by
    // setting it from the project's actual layout name.
    ConnectWorkspaceCommand(assign, this, [this] { assignToProject(); });
    FPopupMenu->addSeparator();
    for (int32_t i = 0; i < WorkspaceItemCount; ++i) {
        // Created without text: updateWorkspaceMenus gives each item its layout's name and
        // shortcut, or hides it when there is no layout for its place.
        QAction* item = FPopupMenu->addAction(QString());
        item->setObjectName(WorkspaceItemName("miWorkspacesButtonUseWindowLayout", i));
        item->setCheckable(true);
        ConnectWorkspaceCommand(item, this, [this, item] { useWorkspaceItem(item); });
        FButtonItems[static_cast<size_t>(i)] = item;
    }

    // Left and right click open the same menu, below the button's lower left corner.
    const auto popUp = [this] { FPopupMenu->popup(FButton->mapToGlobal(FButton->rect().bottomLeft())); };
    connect(FButton, &QToolButton::clicked, this, popUp);
    connect(FButton, &QWidget::customContextMenuRequested, this, popUp);
    // Stays hidden until updateWorkspaceMenus finds more than one layout.
    FPanel->hide();
    FMainWindow.menuBar()->setCornerWidget(FPanel, Qt::TopRightCorner);
}

void TWorkspaceController::connectMenu()
{
    const auto item = [this](const char* name) { return FAction(QString::fromLatin1(name)); };
    ConnectWorkspaceCommand(item("miReloadWorkspace"), this, [this] { reloadWorkspace(); });
    ConnectWorkspaceCommand(item("miSaveWindowLayout"), this, [this] { saveWorkspace(); });
    ConnectWorkspaceCommand(item("miSetDefaultWindowLayout"), this, [this] { setDefaultLayoutCommand(); });
    for (int32_t i = 0; i < WorkspaceItemCount; ++i) {
        // The lookup by object name may give null; such items are left out here and again at each
        // refresh.
        if (QAction* layoutItem = FAction(WorkspaceItemName("miUseWindowLayout", i))) {
            layoutItem->setCheckable(true);
            ConnectWorkspaceCommand(layoutItem, this, [this, layoutItem] { useWorkspaceItem(layoutItem); });
        }
    }
    for (const auto& [window, name] : ShowWindowItems) {
        if (QAction* showItem = item(name)) {
            showItem->setCheckable(true);
            ConnectWorkspaceCommand(showItem, this, [this, window] { toggleWindow(window); });
        }
    }
    // Windows can also be shown or hidden by other means than these items, so the checks are read
    // from the windows each time the menu is about to open.
    if (QAction* viewMenu = item("miOptions"); viewMenu != nullptr && viewMenu->menu() != nullptr)
        connect(viewMenu->menu(), &QMenu::aboutToShow, this, &TWorkspaceController::updateWindowItemChecks);
    updateWindowItemChecks();
}

void TWorkspaceController::updateWindowItemChecks()
{
    const TLayoutWindows current = windows();
    for (const auto& [window, name] : ShowWindowItems) {
        QAction* showItem = FAction(QString::fromLatin1(name));
        if (showItem == nullptr)
            continue;
        // The windows of later issues: their items wait for them.
        const TBaseForm* form = current[window];
        showItem->setEnabled(form != nullptr);
        showItem->setChecked(form != nullptr && form->formWidget().isVisible());
    }
}

QAction* TWorkspaceController::popupAction(const QString& objectName) const
{
    return FPopupMenu->findChild<QAction*>(objectName);
}

// The area in screen coordinates, less one pixel on each side: a panel at 0, 60 of 800 x 600 gives
// 1, 61 and 798 x 598. An empty panel gives a default rectangle.
TRectangle TWorkspaceController::workSpaceArea() const
{
    const QRect area = WorkSpaceScreenRect(FMainWindow);
    if (area.isEmpty())
        return {};
    return TRectangle::fromValues(area.x() + 1, area.y() + 1, area.width() - 2, area.height() - 2);
}

TAppWindowPositions TWorkspaceController::collectWindowPositions() const
{
    return CaptureWindowPositions(windows());
}

// Returns true when the layout did not fit and the tool windows were arranged anew, which tells
// applyInitialWindowLayout to store the result. An invalid set of positions changes nothing and
// gives false.
bool TWorkspaceController::applyWindowPositions(const TAppWindowPositions& positions)
{
    if (!positions.isValid())
        return false;
    const TLayoutWindows current = windows();
    const TProject* project = CurrentProject;
    for (const TLayoutWindow window : ApplyOrder) {
        TBaseForm* form = current[window];
        if (form == nullptr)
            continue;
        // A copy, because the tile palette's visibility is overridden below while the layout
        // itself must stay as stored.
        TWindowPositionSettings entry = positions[window];
        // The tile palette appears only for a project with tile mapping enabled, and then if
        // either the layout or the preset asks for it. Without a project it is hidden whatever the
        // layout says.
        if (window == TAppWindowPositions::tilePalette)
            entry.visible = project != nullptr && project->isTileMappingEnabled()
                            && (entry.visible || AppPresets.showTileLibraryWindow);
        // The main window's entry is applied even if it is not valid. Another window with an
        // invalid entry keeps its place and takes over only the visibility.
        if (window == TAppWindowPositions::main || entry.isValid())
            ApplyWindowPosition(*form, entry, window == TAppWindowPositions::main);
        else
            form->formWidget().setVisible(entry.visible);
    }
    // Has to wait until the loop has placed every window, as it compares the positions they really
    // got with their entries.
    const bool repaired = GrownOverWorkWindow(current, positions);
    if (repaired)
        resetToolWindowArrangement(true, false);
    // Raised after the others have been placed, so that none of them is left above it.
    if (TBaseForm* work = current[TAppWindowPositions::magnify]; work != nullptr && work->formWidget().isVisible())
        work->formWidget().raise();
    // The default arrangement put again where it stands (a project that
    // opens with the default layout) still follows the main window.
    const TWindowLayoutManager* manager = WindowLayoutManager();
    // The counts are taken anew because followMainWindowSize gives up as soon as they differ from
    // the remembered ones. FArrangedArea stays untouched, so a change of the work space is still
    // noticed.
    if (FArrangementFollowsMainWindow && manager != nullptr
        && positions.equals(manager->get(TWindowLayoutManager::getDefaultLayoutName()).windowPositions))
        FArrangedPlacements = toolWindowPlacements();
    return repaired;
}

// False means either that no repair was needed or that the name is unknown; in the latter case
// neither the windows nor the selection change.
bool TWorkspaceController::applyWindowLayout(const QString& name, bool projectFlag)
{
    TWindowLayoutManager* manager = WindowLayoutManager();
    if (manager == nullptr || !manager->exists(name))
        return false;
    bool repaired = false;
    // For a project, a layout that is already selected is not applied again, so windows moved
    // since then stay where they are. Without projectFlag the stored positions are always put
    // back.
    if (!projectFlag || manager->selectedLayoutName() != name) {
        repaired = applyWindowPositions(manager->get(name).windowPositions);
        manager->setSelectedLayoutName(name);
    }
    updateWorkspaceMenus();
    return repaired;
}

// The project's own layout comes first, then the one set for its type, then the selected one. A
// name that is empty or no longer exists falls through: a tile-map project naming a deleted layout
// gets the tile-map layout if that exists.
QString ProjectLayoutName(const TWindowLayoutManager& manager, const TProject& project)
{
    const auto existing = [&manager](const QString& name) { return !name.isEmpty() && manager.exists(name); };
    if (existing(project.windowLayoutName()))
        return project.windowLayoutName();
    if (project.projectType == ptTileMap && existing(manager.tileMapProjectLayoutName()))
        return manager.tileMapProjectLayoutName();
    if (project.projectType == ptBitmapFont && existing(manager.fontProjectLayoutName()))
        return manager.fontProjectLayoutName();
    // Combined with the projectFlag that applyProjectLayout passes, this result leaves the windows
    // as they are.
    return manager.selectedLayoutName();
}

void TWorkspaceController::applyProjectLayout(const TProject& project)
{
    if (const TWindowLayoutManager* manager = WindowLayoutManager())
        applyWindowLayout(ProjectLayoutName(*manager, project), true);
}

void TWorkspaceController::setDefaultWindowPositions(bool maximise, bool workWindowShown)
{
    // A main window already maximised, minimised or in full screen keeps its state and size.
    if (maximise && FMainWindow.windowState() == Qt::WindowNoState) {
        const QScreen* screen =
            FMainWindow.screen() != nullptr ? FMainWindow.screen() : QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            const QRect available = screen->availableGeometry();
            // The normal size is set before maximising, with a margin of 50 pixels on each side:
            // an available area of 1920 x 1040 at 0, 0 gives 1820 x 940 at 50, 50.
            FMainWindow.setPosition(TRectangle::fromValues(available.x() + 50, available.y() + 50,
                                                           available.width() - 100, available.height() - 100));
        }
        FMainWindow.fitIntoAvailableArea();
        FMainWindow.setWindowState(Qt::WindowMaximized);
    }
    const TLayoutWindows current = windows();
    for (const TLayoutWindow window :
         {TAppWindowPositions::preview, TAppWindowPositions::floatingPalette, TAppWindowPositions::layers,
          TAppWindowPositions::brushContainer, TAppWindowPositions::toolOptions, TAppWindowPositions::magnify}) {
        auto* form = dynamic_cast<TToolingForm*>(current[window]);
        if (form == nullptr)
            continue;
        // Pins and visibility are settled first, because the arrangement below works on the
        // windows as they then stand.
        form->setPinnedWindow(false);
        form->setVisible(window != TAppWindowPositions::magnify || workWindowShown);
    }
    resetToolWindowArrangement(true, false);
    // The tile palette has no place in the three columns. It is pinned here, while its visibility
    // stays as it was.
    if (auto* tileSet = dynamic_cast<TToolingForm*>(current[TAppWindowPositions::tilePalette]))
        tileSet->setPinnedWindow(true);
}

// With threeColumns the work window stands between two groups of tool windows; otherwise all
// windows, the tile palette included, go to the arranger as one list. Without a work window
// nothing is moved.
void TWorkspaceController::resetToolWindowArrangement(bool threeColumns, bool ignorePinned)
{
    const TLayoutWindows current = windows();
    IArrangeableWindow* work = ArrangeableWindowOf(current[TAppWindowPositions::magnify]);
    if (work == nullptr)
        return;
    // Entries without a window are dropped and the given order is kept, so the arranger receives
    // no null pointers.
    const auto list = [&current](std::initializer_list<TLayoutWindow> entries) {
        TWindowArranger::TWindows result;
        for (const TLayoutWindow window : entries)
            if (IArrangeableWindow* arrangeable = ArrangeableWindowOf(current[window]))
                result.push_back(arrangeable);
        return result;
    };
    TWindowArranger arranger;
    if (threeColumns)
        arranger.registerWindows(
            list({TAppWindowPositions::layers, TAppWindowPositions::toolOptions, TAppWindowPositions::brushContainer}),
            {work}, list({TAppWindowPositions::preview, TAppWindowPositions::floatingPalette}), ignorePinned);
    else
        arranger.registerWindows(
            list({TAppWindowPositions::magnify, TAppWindowPositions::preview, TAppWindowPositions::tilePalette,
                  TAppWindowPositions::floatingPalette, TAppWindowPositions::layers, TAppWindowPositions::toolOptions,
                  TAppWindowPositions::brushContainer}),
            ignorePinned);
    arranger.arrangeWindows(workSpaceArea());
    // Columns of windows wider at their minimum than the work space reach past it.
    for (TBaseForm* form : current)
        if (form != nullptr && form != &FMainWindow && form->formWidget().isVisible())
            form->fitIntoAvailableArea();
}

// Overwrites the default layout whichever layout is selected, and leaves the selection alone.
void TWorkspaceController::storeCurrentPositionsAsDefaultLayout()
{
    TWindowLayoutManager* manager = WindowLayoutManager();
    if (manager == nullptr)
        return;
    manager->setDefaultLayout(collectWindowPositions());
    manager->save(TWindowLayoutManager::getDefaultLayoutName());
}

// Keeps the last positions only while the default layout is active. With a named workspace
// selected nothing is written here, so moves that were not saved are dropped.
void TWorkspaceController::storeDefaultLayoutAtExit()
{
    TWindowLayoutManager* manager = WindowLayoutManager();
    if (manager == nullptr || !manager->isDefaultActive())
        return;
    manager->update(manager->selectedLayoutName(), collectWindowPositions());
    manager->save(TWindowLayoutManager::getDefaultLayoutName());
}

void TWorkspaceController::updateWorkspaceMenus()
{
    const TWindowLayoutManager* manager = WindowLayoutManager();
    // Gives the reference below something lasting to bind to when there is no manager.
    static const std::vector<TWindowLayout> NoLayouts;
    const std::vector<TWindowLayout>& layouts = manager != nullptr ? manager->layouts() : NoLayouts;
    const QString selected = manager != nullptr ? manager->selectedLayoutName() : QString();
    // One loop serves two sets of items: the first WorkspaceItemCount rounds take the main menu's,
    // the rest the pop-up's. Round WorkspaceItemCount + 2, for example, is pop-up item 2 and shows
    // the same layout as main menu item 2.
    for (int32_t i = 0; i < 2 * WorkspaceItemCount; ++i) {
        const int32_t index = i % WorkspaceItemCount;
        QAction* item = i < WorkspaceItemCount ? FAction(WorkspaceItemName("miUseWindowLayout", index))
                                               : FButtonItems[static_cast<size_t>(index)];
        if (item == nullptr)
            continue;
        if (static_cast<size_t>(index) < layouts.size()) {
            const TWindowLayout& layout = layouts[static_cast<size_t>(index)];
            item->setText(layout.name);
            item->setShortcut(KeySequenceFromShortCut(layout.shortCut));
            item->setVisible(true);
            // Only the main menu's item is entered in the shortcut table; the pop-up's item
            // carries the same keys and would enter them twice.
            if (TKeyboardShortcuts* table = KeyboardShortcuts(); table != nullptr && i < WorkspaceItemCount)
                TMenuShortcuts::addFromMenuItem(*table, item, true);
        } else {
            // Emptied as well as hidden, since the item may still carry the name and keys of a
            // layout that has been removed.
            item->setText(QString());
            item->setShortcut(QKeySequence());
            item->setVisible(false);
        }
        // The test for empty text matters without a manager: the selected name is then empty too
        // and would match every unused item.
        item->setChecked(!item->text().isEmpty() && item->text() == selected);
    }
    if (manager != nullptr)
        showButtonState(!collectWindowPositions().equals(manager->getSelectedLayout().windowPositions));
    if (QAction* assign = popupAction(QStringLiteral("miAssignWorkspaceToProjectPM"))) {
        const TProject* project = CurrentProject;
        // Checked only if the project names the selected layout; a project assigned to another one
        // shows no check.
        assign->setChecked(project != nullptr && !selected.isEmpty() && project->windowLayoutName() == selected);
    }
    // With a single layout there is nothing to choose, so the button goes away.
    FPanel->setVisible(layouts.size() > 1);
}

void TWorkspaceController::showButtonState(bool changed)
{
    const TWindowLayoutManager* manager = WindowLayoutManager();
    const QString name = manager != nullptr ? manager->getSelectedLayout().name : QString();
    // Works from the caption as it stands, because the timer calls this over and over:
    // "Workspaces" becomes "Workspaces*" once and gains no second asterisk.
    QString caption = FButton->text();
    if (changed) {
        FButton->setToolTip(name + GetText(QStringLiteral("STRING_CONST.workSpace.button.hint.needs.save")));
        if (!caption.endsWith(u'*'))
            FButton->setText(caption + u'*');
    } else {
        FButton->setToolTip(name);
        if (caption.endsWith(u'*')) {
            caption.chop(1);
            FButton->setText(caption);
        }
    }
}

// Run by the timer, so moving a window shows up after at most about one interval, and moving it
// back clears the mark again.
void TWorkspaceController::updateChangeIndicator()
{
    const TWindowLayoutManager* manager = WindowLayoutManager();
    if (manager == nullptr)
        return;
    showButtonState(!collectWindowPositions().equals(manager->getSelectedLayout().windowPositions));
}

// Does at most one piece of work per call and returns true after it; false means that nothing is
// left to do.
bool TWorkspaceController::runStartupStep()
{
    if (!FStartupAppStateMigrationDone) {
        FStartupAppStateMigrationDone = true;
        TRegIniFile root(GetRegistryRootKey());
        // A start that arranged the windows as the main window showed has
        // nothing to bring up to date; arranged again here, at the first idle
        // moment after the intro, a window the user moved meanwhile would go
        // back.
        if (root.ReadInteger(MiscSection, AppStateVersionValue, 0) <= 0 && !FArrangedAtShow) {
            resetToolWindowArrangement(true, true);
            storeCurrentPositionsAsDefaultLayout();
            rememberArrangement();
        }
        // Written even when the arrangement was skipped, so that later starts find the state up to
        // date.
        root.WriteInteger(MiscSection, AppStateVersionValue, 1);
        return true;
    }
    if (AppPresets.windowRearrangeRequired) {
        // Uses the single list instead of the three columns. The flag is cleared afterwards, so
        // the next call does not arrange again.
        resetToolWindowArrangement(false, false);
        storeCurrentPositionsAsDefaultLayout();
        rememberArrangement();
        AppPresets.windowRearrangeRequired = false;
        return true;
    }
    return false;
}

void TWorkspaceController::applyInitialWindowLayout()
{
    if (FInitialLayoutApplied)
        return;
    // Set before any work, because maximising and showing windows below can bring further events
    // to the filter, which must not start this a second time.
    FInitialLayoutApplied = true;
    TWindowLayoutManager* manager = WindowLayoutManager();
    if (manager == nullptr)
        return;
    // Has to be read before the default layout is stored, after which the manager would no longer
    // be empty.
    const bool firstStart = manager->isEmpty();
    if (firstStart) {
        // A first start: the work window shows its home screen with the main
        // window, so the columns are arranged around it at once (arranged
        // without it, every window would be laid out and painted twice).
        setDefaultWindowPositions(true, true);
        storeCurrentPositionsAsDefaultLayout();
    }
    // Applied even if the default layout is already selected. On a first start this puts back the
    // positions stored just above and selects the layout.
    const bool repaired = applyWindowLayout(TWindowLayoutManager::getDefaultLayoutName(), false);
    // Stored at once, so the next start finds the layout sound.
    if (repaired)
        storeCurrentPositionsAsDefaultLayout();
    // The window manager maximises the main window later, when it gets to it;
    // an arrangement made before follows it.
    FArrangedAtShow = firstStart || repaired;
    FArrangementFollowsMainWindow = FArrangedAtShow;
    rememberArrangement();
}

// Records how often the windows had been placed and for which work space; followMainWindowSize
// compares both. Has to be called after an arrangement, or that arrangement's own placements would
// look like later changes.
void TWorkspaceController::rememberArrangement()
{
    FArrangedPlacements = toolWindowPlacements();
    FArrangedArea = workSpaceArea();
}

// The main window and missing windows keep 0, so moving the main window does not count as a change
// to the tool windows.
std::array<int32_t, TAppWindowPositions::WindowCount> TWorkspaceController::toolWindowPlacements() const
{
    std::array<int32_t, TAppWindowPositions::WindowCount> placements{};
    const TLayoutWindows current = windows();
    for (size_t i = 0; i < current.size(); ++i)
        if (current[i] != nullptr && current[i] != &FMainWindow)
            placements[i] = current[i]->placementCount();
    return placements;
}

void TWorkspaceController::followMainWindowSize()
{
    // Ends the following for good if the main window is not maximised or a tool window has been
    // placed since the last arrangement, so that positions chosen in the meantime are not
    // overwritten.
    if (!FMainWindow.isMaximized() || toolWindowPlacements() != FArrangedPlacements) {
        FArrangementFollowsMainWindow = false;
        return;
    }
    const TRectangle area = workSpaceArea();
    if (area != FArrangedArea) {
        resetToolWindowArrangement(true, false);
        storeCurrentPositionsAsDefaultLayout();
        // Comes after the arrangement so that the remembered counts include it; otherwise the next
        // resize would end the following.
        rememberArrangement();
        updateChangeIndicator();
    }
    // Once the final size is reached, later changes of the main window no longer move the tool
    // windows.
    if (mainWindowFillsMaximisedArea())
        FArrangementFollowsMainWindow = false;
}

bool TWorkspaceController::mainWindowFillsMaximisedArea() const
{
    QRect maximised;
    if (FMaximisedArea)
        maximised = FMaximisedArea();
    else if (const QScreen* screen = FMainWindow.screen())
        maximised = screen->availableGeometry();
    // Without a known area the answer is no, and the following goes on.
    if (maximised.isEmpty())
        return false;
    // A scaled display rounds the frame's edges to its device pixels; some
    // window managers put a maximised window's borders past the area.
    constexpr int32_t Rounding = 2;
    // Example: for an area of 1920 x 1040 at 0, 0, a frame of 1918 x 1038 at 1, 1 still counts as
    // filling it. A frame reaching past the area passes too.
    return FMainWindow.frameGeometry().adjusted(-Rounding, -Rounding, Rounding, Rounding).contains(maximised);
}

bool TWorkspaceController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FMainWindow) {
        if (event->type() == QEvent::Show && !FInitialLayoutApplied)
            applyInitialWindowLayout();
        else if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && FArrangementFollowsMainWindow
                 && !FFollowQueued) {
            // Once the window's layout has placed the work space in it.
            FFollowQueued = true;
            // A burst of resize and move events leads to a single call: FFollowQueued holds back
            // further ones until this has run. The controller is the timer's context, so nothing
            // runs after its destruction.
            QTimer::singleShot(0, this, [this] {
                FFollowQueued = false;
                if (FArrangementFollowsMainWindow)
                    followMainWindowSize();
            });
        }
    }
    // Events are only observed here and go on to the main window.
    return QObject::eventFilter(watched, event);
}

// Puts the selected layout's stored positions back, dropping moves made since it was saved.
void TWorkspaceController::reloadWorkspace()
{
    if (const TWindowLayoutManager* manager = WindowLayoutManager())
        applyWindowPositions(manager->getSelectedLayout().windowPositions);
    updateWorkspaceMenus();
}

// Overwrites the selected layout with the present positions, or the default layout when none is
// selected.
void TWorkspaceController::saveWorkspace()
{
    TWindowLayoutManager* manager = WindowLayoutManager();
    if (manager == nullptr)
        return;
    QString name = manager->selectedLayoutName();
    if (name.isEmpty())
        name = TWindowLayoutManager::getDefaultLayoutName();
    manager->add(name, collectWindowPositions());
    manager->save(name);
    updateWorkspaceMenus();
}

void TWorkspaceController::useWorkspaceItem(QAction* item)
{
    TWindowLayoutManager* manager = WindowLayoutManager();
    // The layout is found by the item's text, from which the mnemonic sign is taken out first.
    const QString name = QString(item->text()).remove(u'&');
    if (manager == nullptr || name.isEmpty() || !manager->exists(name)) {
        // Besides refreshing the names, this undoes the check mark that the click has toggled.
        updateWorkspaceMenus();
        return;
    }
    // Applied directly, so choosing the layout already selected puts its windows back in place.
    applyWindowPositions(manager->get(name).windowPositions);
    manager->setSelectedLayoutName(name);
    updateWorkspaceMenus();
}

void TWorkspaceController::setDefaultLayoutCommand()
{
    if (ExecuteMessage(GetText(QStringLiteral("STRING_CONST.general.confirm.resetWindowLayout")), mtConfirmation,
                       {mbYes, mbNo})
        != mrYes)
        return;
    // The main window keeps its size here. The work window is shown if a project is open or
    // FWorkWindowWanted asks for it.
    setDefaultWindowPositions(false, CurrentProject != nullptr || (FWorkWindowWanted && FWorkWindowWanted()));
    TWindowLayoutManager* manager = WindowLayoutManager();
    // With a named workspace selected the new arrangement is not stored, so that layout keeps its
    // saved positions.
    if (manager != nullptr && manager->isDefaultActive()) {
        const QString name = TWindowLayoutManager::getDefaultLayoutName();
        manager->add(name, collectWindowPositions());
        manager->save(name);
    }
    updateWorkspaceMenus();
}

void TWorkspaceController::assignToProject()
{
    TProject* project = CurrentProject;
    const TWindowLayoutManager* manager = WindowLayoutManager();
    if (project == nullptr || manager == nullptr) {
        updateWorkspaceMenus();
        return;
    }
    const QString selected = manager->selectedLayoutName();
    // Works as a switch: a project already assigned to the selected layout loses the assignment,
    // and any other project gets it, replacing an earlier one.
    project->setWindowLayoutName(project->windowLayoutName() == selected ? QString() : selected);
    project->setUnsavedChanges(true);
    updateWorkspaceMenus();
}

void TWorkspaceController::toggleWindow(TAppWindowPositions::TWindow window)
{
    TBaseForm* form = windows()[window];
    if (form != nullptr)
        form->formWidget().setVisible(!form->formWidget().isVisible());
    // Runs even without a window, because the click has toggled the item's check and it must again
    // show what is visible.
    updateWindowItemChecks();
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
}
