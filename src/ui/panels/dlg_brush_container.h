#pragma once

// The brush container tool window: the entries of a brush container as a
// scrolling grid of thumbnails. Tab "Project" shows the active project's own
// container (the global one without a project), tab "Global" the program's.
// Clicks store, pick and swap brushes; drags move entries (copy with Alt);
// the options menu holds the list commands, the background and size modes
// and the file commands. The commands themselves are TBrushContainerCommands.

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/keyboard_shortcuts.h"
#include "ui/common/tooling_form.h"
#include "ui/panels/brush_container_commands.h"

class QAction;
class QActionGroup;
class QMenu;
class QMouseEvent;
class QScrollArea;
class QTabBar;
class TAppEventHandler;
class TBitmapBrush;
class TBrushContainer;
class TBrushContainerSlot;
class TProject;

class TDlgBrushContainer : public TToolingForm
{
    Q_OBJECT

public:
    explicit TDlgBrushContainer(QWidget* parent = TBaseForm::mainForm());
    ~TDlgBrushContainer() override;

    // Chooses the container by the tab, takes the display settings and redraws.
    void loadBrushContainerData();
    // Picks the next (delta > 0) or previous non-empty entry; only the sign counts.
    void cycleSelectedBrush(int32_t delta);
    // The global container holds changes not saved.
    static bool hasUnsavedChanges();
    // Scrolls one cell: down for 0 or less, up otherwise.
    void processMouseWheel(int32_t wheelDelta);
    // The brush inserted at the focused entry, or after it.
    void insertBrush(const TBitmapBrush& brush, bool afterFocused);

    // The View menu's item, ticked while the window is shown.
    void setMenuItem(QAction* item) { FMenuItem = item; }
    // Told the window's keys while it is active (empty when it is not).
    void setWindowShortcutSink(std::function<void(const QList<TShortCut>&)> sink) { FShortcutSink = std::move(sink); }
    // Asks the remembered questions; by default through the message box of the program.
    void setConfirm(TBrushContainerCommands::TConfirm confirm);
    // Without it "Single Dot" after a pick is not applied.
    void setAfterPick(std::function<void()> afterPick) { FAfterPick = std::move(afterPick); }

    // For the window's users and tests.
    TBrushContainerCommands& commands() { return FCommands; }
    TBrushContainerSlot* slotAt(int32_t index) const;
    QTabBar* tabBar() const { return FTabs; }
    QScrollArea* scrollArea() const { return FScroll; }
    QMenu* optionsMenu() const { return FMenu; }
    int32_t slotSize() const { return FSlotSize; }
    int32_t slotColumns() const { return FColumns; }
    // Recomputes the cell size and re-lays out every visible cell.
    void relayout();

    // From the cells.
    void slotMousePress(TBrushContainerSlot& slot, QMouseEvent& event);
    void slotMouseMove(TBrushContainerSlot& slot, QMouseEvent& event);
    void slotMouseRelease(TBrushContainerSlot& slot, QMouseEvent& event);

    static constexpr int32_t DragThreshold = 8;
    static constexpr int32_t DragScrollMargin = 16;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void formActivate() override;
    void formDeactivate() override;

private:
    void createMenu();
    void createActions();
    void installEventHandler();
    QAction* actionForKey(const QKeyEvent& event) const;
    // The container the tab chooses and the project owning it.
    void chooseContainer(TBrushContainer*& container, TProject*& owner) const;
    // True when the cell size changed.
    bool updateGeometry();
    void layoutSlots();
    // Makes the cells up to count (at most the container's slot count).
    void ensureSlots(int32_t count);
    void redrawSlots(bool force);
    void redrawSlot(int32_t index, bool force);
    void showSelection();
    // Re-lays out and redraws after a command changed the container.
    void afterChange();
    void applySettings();
    void dragScroll(const QPoint& inViewport);
    TBrushContainerSlot* slotUnder(const QPoint& globalPos) const;
    void loadContainer();
    void saveContainer(bool ask);
    // Saves the shown container to the file; false, the error told, when it
    // was not written.
    bool writeContainer(const QString& file);
    void clearContainer();
    void publishShortcuts();

    TBrushContainerCommands FCommands;
    std::vector<TBrushContainerSlot*> FSlots;
    QTabBar* FTabs = nullptr;
    QScrollArea* FScroll = nullptr;
    QWidget* FGrid = nullptr;
    QMenu* FMenu = nullptr;
    QList<QAction*> FKeyActions;
    QAction* FCopy = nullptr;
    QAction* FCut = nullptr;
    QAction* FPaste = nullptr;
    QAction* FOverwrite = nullptr;
    QActionGroup* FBackgroundGroup = nullptr;
    QActionGroup* FSizeGroup = nullptr;
    QAction* FAutoZoom = nullptr;
    QPointer<QAction> FMenuItem;
    std::function<void(const QList<TShortCut>&)> FShortcutSink;
    std::function<void()> FAfterPick;
    TAppEventHandler* FEventHandler = nullptr;
    TBrushContainer* FShown = nullptr;

    int32_t FSlotSize = 0;
    int32_t FColumns = 1;
    // What the cells were last laid out for.
    int32_t FLaidCount = -1;
    int32_t FLaidSlotSize = -1;
    int32_t FLaidColumns = -1;
    QPoint FMouseStartDrag{-1, -1};
    Qt::KeyboardModifiers FDragModifiers;
    bool FCtrlHoldOnMouseDown = false;
    TBrushContainerSlot* FDragSource = nullptr;
    bool FDragScrollGranted = false;
    QTimer FDragScrollTimer;
};

// The program's brush container window; null before start-up made it.
TDlgBrushContainer* BrushContainerWindow();
