/*
 * Shows the brushes of one container as a scrollable grid of cells and lets the user pick, store,
 * move, delete, load and save them. Keys, menu entries, mouse actions and queued application
 * events end in FCommands, which edits the container and the selection; a successful edit then
 * goes through afterChange to measure, redraw and place the cells. FShown and the container inside
 * FCommands have to be the same object, so they are switched together. Cell size and column count
 * come from updateGeometry, which must run before layoutSlots whenever the entries, the settings
 * or the window size change.
 */
#include "ui/panels/dlg_brush_container.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <optional>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/frame_clipboard.h"
#include "projectio/brush_container.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/tool_manager.h"
#include "ui/common/adv_msg_box.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/save_file_dialog.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/dialogs/dlg_single_color_edit.h"
#include "ui/panels/brush_container_slot.h"

namespace {

// Set at the end of the constructor, so nobody gets a half-built window, and null again once that
// window is destroyed.
TDlgBrushContainer* GWindow = nullptr;
const QString ContainerFileFilter = QStringLiteral("Brush Container|*.brc");

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    // Of the mouse buttons just the left one is carried over; any other leaves the state with
    // modifiers alone.
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier)
        shift.include(ssShift);
    if (modifiers & Qt::ControlModifier)
        shift.include(ssCtrl);
    if (modifiers & Qt::AltModifier)
        shift.include(ssAlt);
    if (button == Qt::LeftButton)
        shift.include(ssLeft);
    return shift;
}

// The project background as the thumbnails show it (opaque ARGB).
TPixel ProjectBackgroundColor(const TProject* project)
{
    // Without a project, a layer stack or, in palette mode, a palette to read, the result falls
    // back to 0.
    if (project == nullptr || project->layerStack() == nullptr)
        return TPixel::fromDword(0);
    const TProjectLayerStack& stack = *project->layerStack();
    if (stack.backGroundMode != lbmPaletteIndex)
        return TPixel::fromDword(stack.backgroundColor);
    const TProjectLayer* first = stack.getFirstAnimationLayer();
    const TRGBTable8* table = first != nullptr && first->framePlanes() != nullptr
                                  ? first->framePlanes()->getRootRGBTablePtr()
                                  : nullptr;
    if (table == nullptr)
        return TPixel::fromDword(0);
    // The mask keeps the index within 0 to 255: 256 reads entry 0.
    const TRGBTableEntry& entry = (*table)[size_t(stack.backgroundColorIndex & 255)];
    return TPixel::fromDword(uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue);
}

// One keyboard command of the window. The twin is the object name of an action in the main window
// whose shortcut replaces the default key each time this window is activated.
struct TKeyAction
{
    const char* name;
    const char* caption;
    const char* twin;
    const char* defaultKey;
};

// The order is fixed: createActions and createMenu address these by position, 0 insert, 1 delete,
// 2 copy, 3 cut, 4 paste, 5 overwrite. A new row in between would connect the wrong handlers.
const TKeyAction KeyActions[] = {
    {"actionInsert", "Insert current Brush", "shortCutBrushContainerInsert", "Ins"},
    {"actionDelete", "Delete", "shortCutBrushContainerDelete", "Del"},
    {"ActionCopy", "Copy", "shortCutBrushContainerCopy", "Ctrl+C"},
    {"ActionCut", "Cut", "shortCutBrushContainerCut", "Ctrl+X"},
    {"ActionPaste", "Paste", "shortCutBrushContainerPaste", "Ctrl+V"},
    {"ActionOverwrite", "Paste (overwrite)", "shortCutBrushContainerOverwrite", "Alt+V"},
};

} // namespace

// Null until a window has been fully constructed, so callers have to test it.
TDlgBrushContainer* BrushContainerWindow()
{
    return GWindow;
}

TDlgBrushContainer::TDlgBrushContainer(QWidget* parent) : TToolingForm(parent)
{
    setObjectName(QStringLiteral("DlgBrushContainer"));
    setCaption(QStringLiteral("Brush Container"));
    resize(260, 320);

    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTabs = new QTabBar(contentArea());
    FTabs->setObjectName(QStringLiteral("tabControl"));
    FTabs->addTab(QStringLiteral("Project"));
    FTabs->addTab(QStringLiteral("Global"));
    FTabs->setExpanding(false);
    layout->addWidget(FTabs);
    FScroll = new QScrollArea(contentArea());
    FScroll->setObjectName(QStringLiteral("ScrollBox"));
    FScroll->setWidgetResizable(false);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget hands it to the scroll area. As the area does not
    // resize it, layoutSlots has to set its size.
    FGrid = new QWidget();
    FGrid->setObjectName(QStringLiteral("slotGrid"));
    FScroll->setWidget(FGrid);
    layout->addWidget(FScroll, 1);

    // The selection reports changes by index, and an index may have no cell yet, hence the lookup
    // through slotAt.
    FCommands.selection().setOnItemSelection([this](int32_t index, bool value) {
        if (TBrushContainerSlot* slot = slotAt(index))
            slot->setSelected(value);
    });
    FCommands.selection().setOnItemFocusChanged([this](int32_t index, bool focused) {
        if (TBrushContainerSlot* slot = slotAt(index))
            slot->setFocused(focused);
    });
    // An empty function installs the standard question, so FCommands can ask from the start.
    setConfirm({});

    // Connected after the tabs are added: the first addTab already changes the current index, and
    // a load at that point would find neither scroll area nor grid.
    connect(FTabs, &QTabBar::currentChanged, this, [this] { loadBrushContainerData(); });
    // The scroll position is kept in the container itself, so loadBrushContainerData can restore
    // it when the user comes back to that tab.
    connect(FScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (FShown != nullptr)
            FShown->setDisplayPos(value);
    });
    // Each tick allows one scroll step during a drag, which limits it to about ten steps a second
    // however fast mouse moves arrive.
    FDragScrollTimer.setInterval(100);
    connect(&FDragScrollTimer, &QTimer::timeout, this, [this] { FDragScrollGranted = true; });

    createActions();
    createMenu();
    // The window starts on the global container, which has no owning project; showEvent later
    // chooses by the current tab.
    FCommands.setContainer(GlobalBrushContainer(), nullptr);
    FShown = GlobalBrushContainer();
    updateGeometry();
    redrawSlots(true);
    layoutSlots();
    installEventHandler();

    setInitialBorderStyle(bsSizeable);
    setExtraFunctions(FMenu);
    setAllowOnTopPin(true);
    loadPinState();
    updatePinButton();
    FormCreate();
    GWindow = this;
}

TDlgBrushContainer::~TDlgBrushContainer()
{
    // A newer window may have taken the pointer over, and then it has to stay.
    if (GWindow == this)
        GWindow = nullptr;
    // The handler's functions capture this window, so it must leave the queue before the window is
    // gone. The queue is fetched again because it may no longer exist.
    if (FEventHandler != nullptr)
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FEventHandler);
}

void TDlgBrushContainer::setConfirm(TBrushContainerCommands::TConfirm confirm)
{
    // A caller can replace the question; passing an empty function brings the message box back.
    if (confirm) {
        FCommands.setConfirm(std::move(confirm));
        return;
    }
    // Any answer other than Yes refuses the command.
    FCommands.setConfirm([this](const QString& name, const QString& textKey) {
        return ShowDontShowAgainMessage(this, GetText(QStringLiteral("STRING_CONST.confirmation.title")),
                                        GetText(textKey), name, {mbYes, mbNo}, true)
               == mrYes;
    });
}

TBrushContainerSlot* TDlgBrushContainer::slotAt(int32_t index) const
{
    // Gives null for a negative index, such as -1 for nothing focused, and for an entry whose cell
    // has not been made yet.
    return index >= 0 && index < int32_t(FSlots.size()) ? FSlots[size_t(index)] : nullptr;
}

void TDlgBrushContainer::installEventHandler()
{
    // Without a queue the window still works, it just gets no update or add events.
    TAppEventQueue* queue = AppEventQueue();
    if (queue == nullptr)
        return;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // Takes two kinds of event: a UI update that lists the brush container among its elements, and
    // a request to add a brush.
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event))
            return update->elements().contains(ueBrushContainer);
        return dynamic_cast<const TBrushAddToCurrentContainerEvent*>(&event) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
        // An add request without a brush is dropped. Whatever is not an add request must be the
        // update let through above, so it ends in a reload.
        if (const auto* add = dynamic_cast<const TBrushAddToCurrentContainerEvent*>(&event)) {
            if (add->brush() != nullptr)
                insertBrush(*add->brush(), add->afterFocused());
            return;
        }
        loadBrushContainerData();
    };
    // The queue owns the handler from here on; the returned pointer is kept for the destructor to
    // remove it.
    FEventHandler = queue->addHandler(std::move(handler));
}

void TDlgBrushContainer::createActions()
{
    for (const TKeyAction& key : KeyActions) {
        auto* action = new QAction(QString::fromLatin1(key.caption), this);
        action->setObjectName(QString::fromLatin1(key.name));
        action->setShortcut(QKeySequence(QString::fromLatin1(key.defaultKey)));
        // The key counts while the focus is in this window or a child of it, so Ctrl+C elsewhere
        // is not taken.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setProperty("twin", QString::fromLatin1(key.twin));
        addAction(action);
        FKeyActions.append(action);
    }
    connect(FKeyActions[0], &QAction::triggered, this, [this] {
        if (CurrentBitmapBrush != nullptr)
            insertBrush(*CurrentBitmapBrush, false);
    });
    // A command returns false when it changed nothing, for instance when the user refused, and the
    // redraw is then skipped.
    connect(FKeyActions[1], &QAction::triggered, this, [this] {
        if (FCommands.deleteSelected())
            afterChange();
    });
    // Copying leaves the container as it is, so there is nothing to redraw.
    connect(FKeyActions[2], &QAction::triggered, this, [this] { FCommands.copySelected(); });
    connect(FKeyActions[3], &QAction::triggered, this, [this] {
        if (FCommands.cutSelected())
            afterChange();
    });
    connect(FKeyActions[4], &QAction::triggered, this, [this] {
        if (FCommands.paste(false))
            afterChange();
    });
    connect(FKeyActions[5], &QAction::triggered, this, [this] {
        if (FCommands.paste(true))
            afterChange();
    });
    // Kept by name because the menu switches these four on and off each time it opens.
    FCopy = FKeyActions[2];
    FCut = FKeyActions[3];
    FPaste = FKeyActions[4];
    FOverwrite = FKeyActions[5];
}

void TDlgBrushContainer::createMenu()
{
    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("PopupMenuExtra"));
    // Adds an entry whose handler lives as long as this window, and returns it so that the caller
    // can make it checkable.
    const auto item = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    item(FMenu, "miLoad", QStringLiteral("&Load..."), [this] { loadContainer(); });
    item(FMenu, "miSave", QStringLiteral("&Save..."), [this] { saveContainer(false); });
    item(FMenu, "miSaveAs", QStringLiteral("Save &as..."), [this] { saveContainer(true); });
    FMenu->addSeparator();
    FMenu->addAction(FKeyActions[0]);
    FMenu->addAction(FKeyActions[1]);
    FMenu->addSeparator();
    for (int32_t i = 2; i < 6; ++i)
        FMenu->addAction(FKeyActions[i]);
    FMenu->addSeparator();

    TBrushContainerPreferences& settings = Preferences.brushContainer;
    QMenu* background = FMenu->addMenu(QStringLiteral("&Background"));
    background->menuAction()->setObjectName(QStringLiteral("Background1"));
    FBackgroundGroup = new QActionGroup(this);
    const struct { const char* name; const char* caption; TBrushContainerBackgroundType type; } Backgrounds[] = {
        {"miUseTansparencyPattern", "&Transparency Pattern", bcbtPattern},
        {"miProjectBackgroundColor", "&Project Background Color", bcbtProjectBackground},
        {"miUseBackgoundColor", "&Color", bcbtIndividualColor},
    };
    for (const auto& b : Backgrounds) {
        // Copied into a local so the handler holds the value itself; the table is gone when
        // createMenu returns.
        const TBrushContainerBackgroundType type = b.type;
        QAction* action = item(background, b.name, QString::fromLatin1(b.caption), [this, type] {
            Preferences.brushContainer.backgroundType = type;
            applySettings();
        });
        action->setCheckable(true);
        action->setChecked(settings.backgroundType == type);
        // The group is exclusive, so checking one background unchecks the others.
        FBackgroundGroup->addAction(action);
    }
    background->addSeparator();
    item(background, "miDefineColor", QStringLiteral("&Define Color..."), [this] {
        TBrushContainerPreferences& prefs = Preferences.brushContainer;
        // The dialog works on plain RGB, so the alpha byte is masked off here and set to full on
        // the way back: 0xFF336699 goes in as 0x336699, and a chosen 0x102030 is stored as
        // 0xFF102030. Cancel changes nothing.
        const std::optional<uint32_t> chosen =
            EditSingleColorRGB(this, prefs.backgroundColor & 0xFFFFFFu, QStringLiteral("colorEdit.picks.rulers"));
        if (!chosen)
            return;
        prefs.backgroundColor = *chosen | 0xFF000000u;
        prefs.backgroundType = bcbtIndividualColor;
        // setChecked does not emit triggered, so the entry's own handler stays silent and
        // applySettings has to be called here.
        FMenu->findChild<QAction*>(QStringLiteral("miUseBackgoundColor"))->setChecked(true);
        applySettings();
    });

    QMenu* size = FMenu->addMenu(QStringLiteral("S&ize"));
    size->menuAction()->setObjectName(QStringLiteral("Size1"));
    FSizeGroup = new QActionGroup(this);
    const struct { const char* name; const char* caption; TBrushContainerSizeMode mode; } Sizes[] = {
        {"miAutoSize", "&Auto", bcsmAuto},
        {"miSmallSize", "&Small", bcsmSmall},
        {"miMediumSize", "&Medium", bcsmMedium},
        {"miLargeSize", "&Large", bcsmLarge},
    };
    for (const auto& s : Sizes) {
        const TBrushContainerSizeMode mode = s.mode;
        QAction* action = item(size, s.name, QString::fromLatin1(s.caption), [this, mode] {
            Preferences.brushContainer.sizeMode = mode;
            applySettings();
        });
        action->setCheckable(true);
        action->setChecked(settings.sizeMode == mode);
        FSizeGroup->addAction(action);
    }
    size->addSeparator();
    FAutoZoom = item(size, "miAutoZoom", QStringLiteral("Zoom small Brushes"), [this] {
        // A checkable action flips before it emits triggered, so isChecked already gives the new
        // state.
        Preferences.brushContainer.autoZoom = FAutoZoom->isChecked();
        applySettings();
    });
    FAutoZoom->setCheckable(true);
    FAutoZoom->setChecked(settings.autoZoom);
    item(FMenu, "miClear", QStringLiteral("&Clear"), [this] { clearContainer(); });

    // Copy and cut need a selection, the two pastes need brushes in the frame clipboard; both can
    // change between two openings of the menu.
    connect(FMenu, &QMenu::aboutToShow, this, [this] {
        const bool selection = !FCommands.selection().isEmpty();
        const bool brushes = FrameClipboard() != nullptr && FrameClipboard()->hasBrushes();
        FCopy->setEnabled(selection);
        FCut->setEnabled(selection);
        FPaste->setEnabled(brushes);
        FOverwrite->setEnabled(brushes);
    });
    // The keys work whatever the menu showed last.
    connect(FMenu, &QMenu::aboutToHide, this, [this] {
        // actionForKey skips disabled actions, so a paste greyed out at the last opening would
        // otherwise ignore its key even after brushes were copied.
        for (QAction* action : FKeyActions)
            action->setEnabled(true);
    });
}

void TDlgBrushContainer::chooseContainer(TBrushContainer*& container, TProject*& owner) const
{
    // The global container is the fallback: the Project tab shows it too when no project is open
    // or the project has no container of this type. The owner is set just for a project's own
    // container.
    container = GlobalBrushContainer();
    owner = nullptr;
    TProject* project = CurrentProject;
    if (FTabs->currentIndex() == 0 && project != nullptr)
        if (auto* own = dynamic_cast<TBrushContainer*>(project->brushContainer())) {
            container = own;
            owner = project;
        }
}

void TDlgBrushContainer::loadBrushContainerData()
{
    TBrushContainer* container = nullptr;
    TProject* owner = nullptr;
    chooseContainer(container, owner);
    // With no container at all, the window keeps what it shows.
    if (container == nullptr)
        return;
    // The background colour depends on the project, so a switch of project or a new background can
    // make the thumbnails out of date even if the preferences stayed the same.
    const bool settingsChanged = container->updateSettings(Preferences.brushContainer, ProjectBackgroundColor(owner));
    if (settingsChanged)
        container->updateThumbnails();
    const bool other = container != FShown;
    // Both are switched before any redraw, because the cells take their entries from FShown and
    // their marks from the selection in FCommands.
    FShown = container;
    FCommands.setContainer(container, owner);
    if (settingsChanged || other) {
        // updateGeometry redraws every cell itself when the cell size changes; the forced redraw
        // covers the case where it did not.
        const bool redrawn = updateGeometry();
        if (!redrawn)
            redrawSlots(true);
    }
    redrawSlots(false);
    layoutSlots();
    // Done last, since the bar clamps its value to a range that depends on the grid height set by
    // layoutSlots.
    FScroll->verticalScrollBar()->setValue(container->displayPos());
}

// Recomputes cell size and columns. True means the size changed and the cells were already
// redrawn. The columns can change even when it returns false, so callers go on to layoutSlots
// either way.
bool TDlgBrushContainer::updateGeometry()
{
    if (FShown == nullptr)
        return false;
    // The entry count is one of the inputs, so adding or deleting a brush can change the cell
    // size.
    const int32_t thumbnail = TBrushContainerCommands::thumbnailSizeFor(
        Preferences.brushContainer.sizeMode, FScroll->width(), FScroll->height(), FShown->getNumberOfEntries());
    FShown->setThumbnailSize(thumbnail);
    const int32_t slotSize = TBrushContainerCommands::slotSizeFor(thumbnail);
    FColumns = TBrushContainerCommands::columnsFor(width(), slotSize);
    if (slotSize == FSlotSize)
        return false;
    FSlotSize = slotSize;
    redrawSlots(true);
    return true;
}

void TDlgBrushContainer::relayout()
{
    updateGeometry();
    layoutSlots();
}

void TDlgBrushContainer::layoutSlots()
{
    const int32_t count = FCommands.entryCount();
    // Cell places depend on the index, the cell size and the columns only:
    // most window sizes change none of them.
    if (count == FLaidCount && FSlotSize == FLaidSlotSize && FColumns == FLaidColumns)
        return;
    FLaidCount = count;
    FLaidSlotSize = FSlotSize;
    FLaidColumns = FColumns;
    ensureSlots(count);
    // Resizing the grid can move the scroll bar, so its position is read first and put back at the
    // end.
    const int32_t scroll = FScroll->verticalScrollBar()->value();
    FGrid->setUpdatesEnabled(false);
    for (int32_t i = 0; i < count && i < int32_t(FSlots.size()); ++i) {
        const TPoint at = TBrushContainerCommands::slotPosition(i, FSlotSize, FColumns);
        FSlots[size_t(i)]->setGeometry(at.x, at.y, FSlotSize, FSlotSize);
    }
    // Rounds up to whole rows and keeps one row for an empty container: 10 entries in 4 columns
    // give 13 / 4 = 3 rows, 0 entries give 4 / 4 = 1. FColumns must be at least 1.
    const int32_t rows = (std::max(count, 1) + FColumns - 1) / FColumns;
    FGrid->resize(FColumns * FSlotSize, rows * FSlotSize);
    FGrid->setUpdatesEnabled(true);
    FScroll->verticalScrollBar()->setValue(scroll);
}

void TDlgBrushContainer::redrawSlot(int32_t index, bool force)
{
    TBrushContainerSlot* slot = slotAt(index);
    if (slot == nullptr)
        return;
    // Cells beyond the last entry are hidden, not deleted, and serve again when the container
    // grows or another one is shown.
    if (FShown == nullptr || index >= FShown->getNumberOfEntries()) {
        slot->hide();
        return;
    }
    if (FSlotSize > 0)
        slot->resizeSlot(FSlotSize);
    slot->updateDetails(*FShown->getEntry(index), force);
    slot->show();
}

void TDlgBrushContainer::ensureSlots(int32_t count)
{
    // Most containers hold a few brushes: a cell is made when an entry first needs it.
    count = std::min(count, GetBrushContainerSlotCount());
    // A cell gets its position in FSlots as its index, and slotAt relies on the two being equal,
    // so cells are only appended. The grid is their parent and deletes them.
    while (int32_t(FSlots.size()) < count)
        FSlots.push_back(new TBrushContainerSlot(this, int32_t(FSlots.size()), FGrid));
}

void TDlgBrushContainer::redrawSlots(bool force)
{
    // Painting is held back until all cells are updated, so the grid does not repaint cell by
    // cell.
    FGrid->setUpdatesEnabled(false);
    if (FShown != nullptr)
        ensureSlots(FShown->getNumberOfEntries());
    // Runs over the cells, not the entries, so that surplus cells from a larger container get
    // hidden.
    for (int32_t i = 0; i < int32_t(FSlots.size()); ++i)
        redrawSlot(i, force);
    // A cell made just now has missed earlier selection changes, so its marks are set from the
    // current state.
    showSelection();
    FGrid->setUpdatesEnabled(true);
}

void TDlgBrushContainer::showSelection()
{
    const TItemSelection& selection = FCommands.selection();
    for (int32_t i = 0; i < int32_t(FSlots.size()); ++i) {
        FSlots[size_t(i)]->setSelected(selection.isSelected(i));
        FSlots[size_t(i)]->setFocused(selection.focused() == i);
    }
}

void TDlgBrushContainer::afterChange()
{
    // The number of entries may be different now, so the size is measured first; if it stays the
    // same, the cells still need a forced redraw for their new contents.
    if (!updateGeometry())
        redrawSlots(true);
    layoutSlots();
}

void TDlgBrushContainer::applySettings()
{
    if (FShown == nullptr)
        return;
    // The owner is null for the global container, and the project colour then falls back to 0.
    TProject* owner = FCommands.owner();
    FShown->updateSettings(Preferences.brushContainer, ProjectBackgroundColor(owner));
    // With an unchanged cell size nothing has been redrawn yet, so new colours or zoom need fresh
    // thumbnails and a forced redraw here.
    if (!updateGeometry()) {
        FShown->updateThumbnails();
        redrawSlots(true);
    }
    layoutSlots();
}

// Shared by the insert key, queued add events and clicks on a cell. A refused insert leaves the
// grid alone.
void TDlgBrushContainer::insertBrush(const TBitmapBrush& brush, bool afterFocused)
{
    if (FCommands.insert(brush, afterFocused))
        afterChange();
}

void TDlgBrushContainer::cycleSelectedBrush(int32_t delta)
{
    // A negative result means no brush was picked, so neither marks nor scroll position change.
    const int32_t picked = FCommands.cycle(delta);
    if (picked < 0)
        return;
    redrawSlots(false);
    if (TBrushContainerSlot* slot = slotAt(picked))
        FScroll->ensureWidgetVisible(slot, 0, 0);
}

bool TDlgBrushContainer::hasUnsavedChanges()
{
    // Looks at the global container alone, whichever tab is shown; changes in a project's
    // container are not reported here.
    const TBrushContainer* global = GlobalBrushContainer();
    return global != nullptr && global->hasUnsavedChanges();
}

void TDlgBrushContainer::processMouseWheel(int32_t wheelDelta)
{
    QScrollBar* bar = FScroll->verticalScrollBar();
    // One call moves by one cell height, whatever the size of the delta. With cells of 64, going
    // up from 40 stops at 0 and from 100 lands on 36.
    bar->setValue(wheelDelta <= 0 ? bar->value() + FSlotSize : std::max(0, bar->value() - FSlotSize));
}

void TDlgBrushContainer::wheelEvent(QWheelEvent* event)
{
    processMouseWheel(event->angleDelta().y() < 0 ? -1 : 1);
    event->accept();
}

void TDlgBrushContainer::slotMousePress(TBrushContainerSlot& slot, QMouseEvent& event)
{
    // An x of -1 means no drag can start. It is reset on each press so that a press on an unused
    // cell or with another button cannot continue an old one.
    FMouseStartDrag = QPoint(-1, -1);
    FDragModifiers = Qt::NoModifier;
    const int32_t index = slot.index();
    if (index >= FCommands.entryCount())
        return;
    if (event.button() == Qt::LeftButton) {
        FCommands.selection().processSelectAction(ShiftStateOf(event.modifiers(), Qt::LeftButton), index);
        // Arms a drag but does not start it; slotMouseMove does that once the pointer has moved
        // far enough.
        FMouseStartDrag = event.globalPosition().toPoint();
        FDragModifiers = event.modifiers();
        // Remembered from the press, so a Ctrl+click that changed the selection does not also pick
        // a brush when Ctrl is let go before the button.
        FCtrlHoldOnMouseDown = event.modifiers().testFlag(Qt::ControlModifier);
    } else if (event.button() == Qt::MiddleButton) {
        // The middle button deletes on the press already, without waiting for the release.
        if (FCommands.deleteOne(index))
            afterChange();
    }
}

void TDlgBrushContainer::slotMouseMove(TBrushContainerSlot& slot, QMouseEvent& event)
{
    if (!(event.buttons() & Qt::LeftButton))
        return;
    const QPoint global = event.globalPosition().toPoint();
    // Once a drag runs, moves just scroll the list near its edges; the target is looked up at the
    // release.
    if (FDragSource != nullptr) {
        dragScroll(FScroll->viewport()->mapFromGlobal(global));
        return;
    }
    if (FMouseStartDrag.x() == -1)
        return;
    // Either direction is enough. Smaller movements stay a click, so a slightly shaky hand still
    // picks the brush.
    if (std::abs(global.x() - FMouseStartDrag.x()) >= DragThreshold
        || std::abs(global.y() - FMouseStartDrag.y()) >= DragThreshold) {
        FMouseStartDrag.setX(-1);
        FDragSource = &slot;
        slot.setDragging(true);
        // The first step has to wait for a timer tick, so the list does not jump the moment a drag
        // starts near an edge.
        FDragScrollGranted = false;
        FDragScrollTimer.start();
        setCursor(Qt::DragMoveCursor);
    }
}

void TDlgBrushContainer::dragScroll(const QPoint& inViewport)
{
    // A grant is used up by an actual scroll step, not by a move in the middle, so reaching the
    // edge later scrolls at once.
    if (!FDragScrollGranted)
        return;
    QScrollBar* bar = FScroll->verticalScrollBar();
    // The margin is both the width of the edge zone and the step. A pointer above the viewport has
    // a negative y and scrolls up as well.
    if (inViewport.y() < DragScrollMargin) {
        bar->setValue(bar->value() - DragScrollMargin);
        FDragScrollGranted = false;
    } else if (inViewport.y() > FScroll->viewport()->height() - DragScrollMargin) {
        bar->setValue(bar->value() + DragScrollMargin);
        FDragScrollGranted = false;
    }
}

TBrushContainerSlot* TDlgBrushContainer::slotUnder(const QPoint& globalPos) const
{
    const QPoint inGrid = FGrid->mapFromGlobal(globalPos);
    // Cells scrolled out of sight still count as visible and keep their place in the grid, so a
    // point over the tabs could hit one without this test.
    if (!FScroll->viewport()->rect().contains(FScroll->viewport()->mapFromGlobal(globalPos)))
        return nullptr;
    for (TBrushContainerSlot* slot : FSlots)
        if (slot->isVisible() && slot->geometry().contains(inGrid))
            return slot;
    return nullptr;
}

void TDlgBrushContainer::slotMouseRelease(TBrushContainerSlot& slot, QMouseEvent& event)
{
    const int32_t index = slot.index();
    const bool alt = event.modifiers().testFlag(Qt::AltModifier);
    // Releasing any button ends a running drag, but a drop needs the left one; otherwise the
    // target stays null and nothing moves.
    if (FDragSource != nullptr) {
        // A drag ends here, dropped on a cell of this window or not.
        TBrushContainerSlot* target = event.button() == Qt::LeftButton ? slotUnder(event.globalPosition().toPoint())
                                                                        : nullptr;
        FDragSource->setDragging(false);
        FDragSource = nullptr;
        FDragScrollTimer.stop();
        unsetCursor();
        // The drag state is cleared before the drop redraws the cells. Alt counts as it was at the
        // press, not at the release.
        if (target != nullptr && FCommands.drop(target->index(), FDragModifiers.testFlag(Qt::AltModifier)))
            afterChange();
        FCtrlHoldOnMouseDown = false;
        FMouseStartDrag.setX(-1);
        return;
    }
    FMouseStartDrag.setX(-1);
    if (index >= FCommands.entryCount())
        return;
    const QPoint at = event.position().toPoint();
    // An empty cell has no picture to aim at, so all of it counts.
    const bool onPicture = slot.isEmpty() || slot.pictureRect().contains(at);
    // A right click on any cell, or a left click on an empty one, first makes that cell the single
    // selected and focused one, so the command that follows works from it.
    if (event.button() == Qt::RightButton || (event.button() == Qt::LeftButton && slot.isEmpty())) {
        FCommands.selection().clear();
        FCommands.selection().selectSingle(index);
        FCommands.selection().setFocused(index);
        // Alt or an empty cell inserts the current brush as a new entry; otherwise the click has
        // to be on the picture and goes to store for this cell.
        if (alt || slot.isEmpty()) {
            if (CurrentBitmapBrush != nullptr)
                insertBrush(*CurrentBitmapBrush, false);
        } else if (onPicture && FCommands.store(index, true)) {
            afterChange();
        }
    } else if (event.button() == Qt::LeftButton && slot.clearButtonRect().contains(at)) {
        // Tested before picking, so a click on the clear button deletes the entry and does not
        // pick it too.
        if (FCommands.deleteOne(index))
            afterChange();
    } else if (event.button() == Qt::LeftButton && !FCtrlHoldOnMouseDown
               && !event.modifiers().testFlag(Qt::ShiftModifier)) {
        // With Ctrl at the press or Shift at the release this branch is not reached, and the
        // selection made by the press stands.
        if (alt) {
            // A swap keeps the number of entries, so redrawing this one cell is enough.
            if (onPicture && FCommands.swap(index))
                redrawSlot(index, true);
        } else {
            if (onPicture && FCommands.pick(index)) {
                // With this preference on, a picked brush also switches to the dotted tool, unless
                // that is active already. The focus is then brought back to this window.
                if (Preferences.SingleDot)
                    if (TToolManager* manager = ToolManager()) {
                        const TCanvasTool* tool = manager->getActiveTool(true);
                        if (tool == nullptr || tool->getId() != tlPaintDotted) {
                            manager->setActiveTool(tlPaintDotted);
                            focusWindow();
                        }
                    }
                if (FAfterPick)
                    FAfterPick();
            }
            // A plain click reduces the selection to this cell, even when it missed the picture.
            // It happens at the release, past the drag branch, so a drag keeps the selection its
            // press left.
            FCommands.selection().clear();
            FCommands.selection().selectSingle(index);
            FCommands.selection().setFocused(index);
        }
    }
    FCtrlHoldOnMouseDown = false;
}

void TDlgBrushContainer::loadContainer()
{
    if (FShown == nullptr)
        return;
    TFileDialogRequest request;
    request.title = QStringLiteral("Open Brush Container");
    request.folder = GetDocumentsFolder();
    request.filter = ContainerFileFilter;
    const std::optional<QString> file = ExecuteFileDialog(this, request);
    if (!file)
        return;
    const QString error = FShown->loadFromFile(*file);
    // The error is shown, but the steps below still run, so the cells match whatever the container
    // holds after a failed load.
    if (!error.isEmpty())
        if (IUiServices* services = InstalledUiServices())
            services->showMessageDialog(error, mtError, {mbOK});
    FCommands.setContainer(FShown, FCommands.owner());
    afterChange();
}

void TDlgBrushContainer::saveContainer(bool ask)
{
    if (FShown == nullptr)
        return;
    const QString file = FShown->latestFilename();
    // A container without a file name always gets the dialog, even for a plain save.
    if (!ask && !file.isEmpty()) {
        // Saved again by its name: the file it was opened from or saved to.
        ConfirmFilesForCommand(SavedFilesOf(file));
        writeContainer(file);
        return;
    }
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdSave;
    request.title = QStringLiteral("Save Brush Container");
    request.folder = file.isEmpty() ? GetDocumentsFolder() : QFileInfo(file).absolutePath();
    // Drops just the last extension, so "inks.v2.brc" is offered as "inks.v2"; the name callback
    // further down adds the ending again.
    request.fileName = QFileInfo(file).completeBaseName();
    request.filter = ContainerFileFilter;
    // The overwrite question confirms the file it names; No to it, or a save
    // that was refused or failed (its reason told), brings the dialog back.
    const auto check = [this](const TFileDialogAnswer& answer) {
        if (AskToReplaceChosenFile(answer) != TChosenFile::write)
            return TChosenFile::askAgain;
        // The write happens inside the check while the dialog can still come back, so a failed
        // save lets the user choose another name.
        return writeContainer(answer.fileName) ? TChosenFile::write : TChosenFile::askAgain;
    };
    AskForFileToSave(
        this, request,
        [](const TFileDialogAnswer& answer) {
            // "inks" becomes "inks.brc" and "inks.v2" becomes "inks.v2.brc", while a name already
            // ending in .brc is left alone.
            if (QFileInfo(answer.fileName).suffix() == QLatin1String("brc"))
                return answer.fileName;
            return answer.fileName + QStringLiteral(".brc");
        },
        QString(), {}, check);
}

bool TDlgBrushContainer::writeContainer(const QString& file)
{
    // Needs a shown container, which saveContainer has tested. An empty error text means success;
    // without UI services a failure shows up in the return value alone.
    const QString error = FShown->saveToFile(file);
    if (!error.isEmpty())
        if (IUiServices* services = InstalledUiServices())
            services->showMessageDialog(error, mtError, {mbOK});
    return error.isEmpty();
}

void TDlgBrushContainer::clearContainer()
{
    IUiServices* services = InstalledUiServices();
    // When there is no way to ask, nothing is deleted.
    if (services == nullptr
        || services->showMessageDialog(GetText(QStringLiteral("STRING_CONST.brushContainer.warning.deleteAll")),
                                       mtConfirmation, {mbYes, mbNo})
               != mrYes)
        return;
    FCommands.clear();
    afterChange();
}

void TDlgBrushContainer::showEvent(QShowEvent* event)
{
    TToolingForm::showEvent(event);
    if (FMenuItem != nullptr)
        FMenuItem->setChecked(true);
    // The project, its background or the preferences may be different from when the window was
    // last shown.
    loadBrushContainerData();
}

void TDlgBrushContainer::hideEvent(QHideEvent* event)
{
    TToolingForm::hideEvent(event);
    if (FMenuItem != nullptr)
        FMenuItem->setChecked(false);
}

void TDlgBrushContainer::resizeEvent(QResizeEvent* event)
{
    TToolingForm::resizeEvent(event);
    // The column count follows the window width, so the cells are placed again; layoutSlots
    // returns early if nothing moved.
    relayout();
}

QAction* TDlgBrushContainer::actionForKey(const QKeyEvent& event) const
{
    // Both sides are compared in the same numeric form; 0 stands for an event that makes no
    // shortcut.
    const TShortCut key = ShortCutFromKeyEvent(event);
    if (key == 0)
        return nullptr;
    for (QAction* action : FKeyActions)
        if (action->isEnabled() && !action->shortcut().isEmpty() && ShortCutFromKeySequence(action->shortcut()) == key)
            return action;
    return nullptr;
}

bool TDlgBrushContainer::event(QEvent* event)
{
    // Qt asks with this event before it looks for shortcuts. Accepting it makes the key arrive as
    // an ordinary press in keyPressEvent, so the main window's action on the same key does not run
    // instead.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || actionForKey(*key) != nullptr) {
            event->accept();
            return true;
        }
    }
    return TToolingForm::event(event);
}

void TDlgBrushContainer::keyPressEvent(QKeyEvent* event)
{
    if (QAction* action = actionForKey(*event)) {
        event->accept();
        action->trigger();
        return;
    }
    // Escape does not close this window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TToolingForm::keyPressEvent(event);
}

void TDlgBrushContainer::keyReleaseEvent(QKeyEvent* event)
{
    // Swallowed like the press, so the base window does not see half of an Escape.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    TToolingForm::keyReleaseEvent(event);
}

void TDlgBrushContainer::formActivate()
{
    TToolingForm::formActivate();
    // The user's keys of the main window's hidden command items apply at once.
    QWidget* main = parentWidget();
    for (QAction* action : FKeyActions) {
        // Without a parent window or a matching action, the key set before stays, which at first
        // is the default from the table.
        const QAction* twin =
            main != nullptr ? main->findChild<QAction*>(action->property("twin").toString()) : nullptr;
        if (twin != nullptr)
            action->setShortcut(twin->shortcut());
    }
    // Comes after the loop so that the sink gets the updated keys.
    publishShortcuts();
}

void TDlgBrushContainer::formDeactivate()
{
    // An empty list withdraws the keys published on activation. The sink is optional.
    if (FShortcutSink)
        FShortcutSink({});
    TToolingForm::formDeactivate();
}

void TDlgBrushContainer::publishShortcuts()
{
    if (!FShortcutSink)
        return;
    QList<TShortCut> keys;
    // Commands whose shortcut the user removed are left out, so the list can be shorter than the
    // set of actions.
    for (QAction* action : FKeyActions)
        if (!action->shortcut().isEmpty())
            keys.append(ShortCutFromKeySequence(action->shortcut()));
    FShortcutSink(keys);
}
