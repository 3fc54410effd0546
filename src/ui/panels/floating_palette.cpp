/*
 * Shows the 256 colours of the active frame as a grid of slots and lets the user pick, edit,
 * rearrange and sort them, or select pixels by colour through a stencil. Edits go to a working
 * table, FCurrentPalette; the edit cycle writes that table to the frame as a preview, and
 * commitPalette or discardCycle later records or drops it. An unapplied movement, paste or
 * contrast shift lives in the grid, so a change of page, frame or window focus has to finish or
 * cancel it first. Mouse events of the grid arrive through eventFilter and are handled by area
 * (Select or Edit) and page. A timer gathers quick edits into one announcement to the rest of the
 * program.
 */
#include "ui/panels/floating_palette.h"

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numeric>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "core/preference_records.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "fileformats/stencil_file.h"
#include "model/color/color_processing.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/image/frame_planes.h"
#include "model/imaging/bitmap_statistics.h"
#include "model/imaging/color_sorter.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/global_palette.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/history/operation_history.h"
#include "model/paint/stencil.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/operation_util.h"
#include "platform/gui/cursor_table.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "tools/framework/tool_manager.h"
#include "ui/common/color_dialog_util.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/common/save_file_dialog.h"
#include "ui/common/screen_fitting.h"
#include "ui/common/tool_window_geometry.h"
#include "ui/controls/cached_frame_style.h"
#include "ui/controls/cached_groove_style.h"
#include "ui/controls/compact_tab_style.h"
#include "ui/controls/color_range_bar.h"
#include "ui/controls/tab_page.h"
#include "ui/dialogs/dlg_edit_gradient.h"
#include "ui/dialogs/dlg_single_color_edit.h"
#include "ui/dialogs/gradient_list_actions.h"
#include "ui/panels/palette_frame_commands.h"

namespace {

// Also the text that minimumWindowWidth measures; the page name that updateCaption appends after
// the dash is not counted there and may be cut.
const QString WindowTitle = QStringLiteral("Color Palette");
// Room beside the text of "Remap" for the button's frame.
constexpr int32_t RemapTextPadding = 12;
// A line edit's own margin on either side of its text.
constexpr int32_t WebColorTextMargin = 2;
// The timer is restarted by each edit, so a quick series of changes is announced once, 100 ms
// after the last of them, and not on each step of a dragged bar.
constexpr int32_t UpdateIntervalMs = 100;
// Works like the palette timer, but for the pixel mask: during a stroke over the slots the mask is
// rebuilt once the pointer has rested this long.
constexpr int32_t StencilUpdateIntervalMs = 300;
// Slots per row and per column, 16 * 16 = 256 entries. layoutGrid also uses it as the least height
// in pixels, one for each row.
constexpr int32_t GridSize = 16;
// Three pixels for each of the 16 columns. layoutGrid and resizeEvent widen a visible window that
// falls below this.
constexpr int32_t MinimumClientWidth = 48;
// The least width, and the least height while the Select area shows. keepContentHeight raises the
// height when the rows of the Edit area need more.
constexpr int32_t MinimumWindowSide = 50;
constexpr int32_t ColorBarHeight = 6;
// Left and right of the info line.
constexpr int32_t InfoLineMargin = 2;

// Indexed by page number, like the three tables after it, so their order must match the order in
// which ensurePages adds the pages. These full names serve as tab text, tooltip and part of the
// window caption.
const char* const PageHints[] = {"Edit Color as RGB", "Edit Color as HSL", "Edit/Move Colors", "Edit Contrast",
                                 "Edit Stencil based Selection"};
// What a page's tab says where the window has no room for the page's full name
// (its tooltip keeps the full name); each still told from the others.
const char* const PageShortCaptions[] = {"RGB", "HSL", "Edit/Move", "Contrast", "Stencil"};
const char* const PageObjectNames[] = {"TabSheetRGB", "tabSheetHSL", "tabSheetEdit", "tabsheetContrast",
                                       "tabSheetStencil"};
// Keys into the text table, not the texts themselves: updateInfoLine looks them up with GetText
// when no slot is under the pointer.
const char* const PageInfoHints[] = {"STRING_CONST.floatingPalette.hint.editRGB",
                                     "STRING_CONST.floatingPalette.hint.editHSL",
                                     "STRING_CONST.floatingPalette.hint.dragDrop",
                                     "STRING_CONST.floatingPalette.hint.editContrast",
                                     "STRING_CONST.floatingPalette.hint.editStencil"};

// The order is that of the sort actions in createActions, whose loop index is handed to sortColors
// as the kind: action 4, "Sort by Popularity", arrives as skPopularity. Reorder both together.
enum TSorterKind : int32_t { skBrightness, skHue, skSaturation, skColor, skPopularity, skAppearance };

// Callers connect their handlers after this returns, so setting the range here starts no edit.
QScrollBar* MakeBar(QWidget* parent, const char* name, int32_t minimum, int32_t maximum, const QString& hint = {})
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(QString::fromLatin1(name));
    // A new value draws the slider again, not the groove and the buttons.
    auto* style = new TCachedGrooveStyle(QApplication::style()->name());
    // setStyle does not take ownership of a style, so the bar is made its parent and the style is
    // deleted together with the bar.
    style->setParent(bar);
    bar->setStyle(style);
    bar->setRange(minimum, maximum);
    bar->setToolTip(hint);
    return bar;
}

// The label has room for "-0000", so a signed value such as -180 fits without a new size; 28
// pixels is the floor for narrow fonts.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = QStringLiteral("0"))
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // A fixed size: a new value repaints the label without laying out its page again.
    label->setFixedSize(std::max(28, label->fontMetrics().horizontalAdvance(QStringLiteral("-0000"))),
                        label->sizeHint().height());
    return label;
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

// A short-labelled button for a window action: it triggers the action and
// follows its state, but keeps its own label (a default action would put the
// action's long menu text on the button whenever the action changes).
void BindToAction(QToolButton* button, QAction* action)
{
    // With no action to follow, the button is left as it was made and does nothing when clicked.
    if (action == nullptr)
        return;
    // Taken over once and not followed later, so an action must be made checkable before its
    // button is bound. createActions does that long before createEditPage runs.
    button->setCheckable(action->isCheckable());
    QObject::connect(button, &QToolButton::clicked, action, [action] { action->trigger(); });
    const auto follow = [button, action] {
        button->setEnabled(action->isEnabled());
        button->setChecked(action->isChecked());
        button->setToolTip(action->toolTip());
    };
    // The button is the context object of this connection, so the connection ends with the button
    // and follow does not run on a destroyed one.
    QObject::connect(action, &QAction::changed, button, follow);
    // The changed signal reports later changes only; the state the action has now must be copied
    // by hand once.
    follow();
}

// Sends an update to the other parts of the program. The window's own event handler skips updates
// that carry it as sender, so a method that announces a change must refresh the window itself.
void Announce(const void* sender, TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(sender, elements));
}

// Sends the text as a message event with an OK button. Without an event queue nothing is shown.
void TellError(const QString& text)
{
    if (TAppEventQueue* bus = AppEventQueue())
        bus->process(std::make_unique<TMessagePopupEvent>(text, mtError, TMsgDlgButtons{mbOK}));
}

void UpdateViews(TViewUpdateMode mode)
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->updateViews(mode);
}

// Every frame of every layer with frames, counted once.
void CountProjectColors(const TProject& project, TBitmapStatistics& statistics)
{
    statistics.reset();
    for (TProjectLayer* layer : project.layerStack()->layers()) {
        const TFramePlanes* planes = layer->framePlanes();
        if (planes == nullptr)
            continue;
        // Frame numbers start at 1 and run up to and including the frame count.
        for (int32_t f = 1; f <= planes->getFrameCount(); ++f)
            statistics.update(planes->getFrame(fctIndexedColor, f));
    }
}

// Index i as the colour bar shows it: i of w scaled to 0..max, halves to even.
int32_t BarValue(int32_t i, int32_t width, int32_t maximum)
{
    // With 102 pixels and a maximum of 255 each pixel is worth 2.5: pixel 1 gives 2.5 and rounds
    // to 2, pixel 3 gives 7.5 and rounds to 8. The last pixel, 101, gives 252, so a narrow bar
    // ends a little below the maximum.
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(maximum) / width * i));
}

} // namespace

// --- Construction ---------------------------------------------------------------------------

TDlgFloatingPalette::TDlgFloatingPalette(QWidget* parent)
    : TToolingForm(parent), FCurrentPalette(std::make_unique<TColorTable>()),
      FStatistics(std::make_unique<TBitmapStatistics>())
{
    setObjectName(QStringLiteral("DlgFloatingPalette"));
    setMinimumSize(MinimumWindowSide, MinimumWindowSide);
    FUpdateTimer.setSingleShot(true);
    FUpdateTimer.setInterval(UpdateIntervalMs);
    connect(&FUpdateTimer, &QTimer::timeout, this, &TDlgFloatingPalette::updateTimerFired);
    FStencilUpdateTimer.setSingleShot(true);
    FStencilUpdateTimer.setInterval(StencilUpdateIntervalMs);
    connect(&FStencilUpdateTimer, &QTimer::timeout, this, &TDlgFloatingPalette::stencilUpdateTimerFired);

    // The order counts: pages and menus look up actions by name, and applySettings further down
    // checks the drag actions and the options items, so all of these must exist before it runs.
    createActions();
    createLayout();
    createOptionsMenu();

    if (TAppEventQueue* queue = AppEventQueue()) {
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // A change of the drawing colour is taken from whoever sent it. Updates pass only when
        // another sender reports a changed pixel selection or palette; otherwise the window would
        // reload in the middle of its own edit.
        handler->onEmbeddedAppEventCanProcess = [this](const TAppEvent& event) {
            if (dynamic_cast<const TDrawingColorChangedEvent*>(&event) != nullptr)
                return true;
            const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event);
            return update != nullptr && update->sender() != this
                   && (update->elements().contains(uePixelSelectionChanged)
                       || update->elements().contains(ueColorPalettes));
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            if (dynamic_cast<const TDrawingColorChangedEvent*>(&event) == nullptr) {
                // A change made elsewhere may concern the frame, the layer, the stencil or the
                // colours, so everything is read again and not just the part that changed.
                loadDataFromProject();
                return;
            }
            if (SharedGlobalUIValues == nullptr)
                return;
            const int32_t foreground = SharedGlobalUIValues->foregroundDrawingColor();
            const int32_t background = SharedGlobalUIValues->backgroundDrawingColor();
            // chooseDrawingColor sets the grid's colours before it sends this event, so a choice
            // made in this window ends here and only one made elsewhere refreshes the editors.
            if (foreground == FGrid.getForegroundColor() && background == FGrid.getBackgroundColor())
                return;
            FGrid.setForegroundColor(foreground);
            FGrid.setBackgroundColor(background);
            refreshValueControls();
            redraw();
        };
        FEventHandler = queue->addHandler(std::move(handler));
    }

    // Brings the page, area, modes and options back as they were saved. It ends in showArea, which
    // builds the pages if the Edit area was open.
    applySettings(TFloatingPaletteSettings::load(currentSettings()));
    setCaption(WindowTitle);
    setExtraFunctions(FOptionsMenu);
    setInitialBorderStyle(bsSizeable);
    setAllowOnTopPin(true);
    loadPinState();
    updatePinButton();
    FormCreate();
    // Slots of 20 pixels until a layout places the window.
    resize(GridSize * 20 + 2 * BorderWidth, FloatingPalettePreferredHeight(0) + 100);
    loadDataFromProject();
}

TDlgFloatingPalette::~TDlgFloatingPalette()
{
    // The program ends without closing its tool windows.
    currentSettings().save();
    // Both timers call methods that use the grid and the project, so they are stopped before the
    // members go.
    FUpdateTimer.stop();
    FStencilUpdateTimer.stop();
    // The handler's functions hold a pointer to this window, so it has to leave the queue before
    // the window is gone. At the end of the program the queue may already have been removed.
    if (FEventHandler != nullptr && AppEventQueue() != nullptr)
        AppEventQueue()->removeHandler(FEventHandler);
}

// Makes an action owned by the window and puts it in the window's actions(), where actionForKey
// and publishShortcuts look. The twin is the name of a main menu item whose key formActivate
// copies to the action; null means the action has no key.
QAction* TDlgFloatingPalette::addAction(const char* name, const QString& caption, const char* twin,
                                        std::function<void()> run)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    // The qualified name is needed because this method hides the widget's own addAction.
    QWidget::addAction(action);
    if (twin != nullptr)
        FActionTwins[action] = QString::fromLatin1(twin);
    return action;
}

// Searches the window's children at any depth, so a name must be unique within the window and
// match the one in createActions letter for letter. An unknown name gives null.
QAction* TDlgFloatingPalette::findAction(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

void TDlgFloatingPalette::createActions()
{
    // Registers a function of the Edit and Contrast pages; updateActionLists enables these on
    // those two pages only. lockedByMovement bars the function while a movement is pending,
    // needsSelection bars it then and also while no slot is selected.
    const auto fn = [this](const char* name, const QString& caption, const char* twin, std::function<void()> run,
                           bool lockedByMovement, bool needsSelection) {
        QAction* action = addAction(name, caption, twin, std::move(run));
        FFunctionActions.append(action);
        if (lockedByMovement)
            FMovementLockedActions.append(action);
        if (needsSelection)
            FSelectionActions.append(action);
        return action;
    };
    // Wraps a table method that takes just the selection flags, so that it runs with the checks
    // and the commit of applyPaletteFunction. The casts where it is used name the exact signature,
    // which is needed where a method has overloads.
    const auto change = [this](void (TColorTable::*edit)(const TBoolArray8&)) {
        return [this, edit] { applyPaletteFunction([edit](TColorTable& t, const TBoolArray8& s) { (t.*edit)(s); }); };
    };
    fn("ActionFlipColors", QStringLiteral("Flip"), "shortCutFlipcolors", [this] { flipColors(); }, true, false);
    fn("ActionGrayColors", QStringLiteral("Gray"), "shortCutGraycolors",
       change(static_cast<void (TColorTable::*)(const TBoolArray8&)>(&TColorTable::gray)), true, true);
    fn("ActionInvertColors", QStringLiteral("Invert"), "shortCutInvertcolors",
       change(static_cast<void (TColorTable::*)(const TBoolArray8&)>(&TColorTable::Invert)), true, true);
    fn("ActionBlacken", QStringLiteral("Blacken"), "shortCutSetColorsToBlack", [this] {
        applyPaletteFunction([](TColorTable& t, const TBoolArray8& s) { t.fillRgb(s, 0, 0, 0); });
    }, true, true);
    fn("ActionRampRgb", QStringLiteral("Ramp RGB"), "shortCutRampRGB", [this] { rampColors(false); }, true, false);
    fn("ActionRampHsl", QStringLiteral("Ramp HSL"), "shortCutRampHSV", [this] { rampColors(true); }, true, false);
    const std::pair<const char*, const char*> sorts[] = {
        {"ActionSortByBrightness", "shortCutSortByBrightness"}, {"ActionSortByHue", "shortCutSortByHue"},
        {"ActionSortBySaturation", "shortCutSortBySaturation"}, {"ActionSortByColor", "shortCutSortByColor"},
        {"ActionSortByPopularity", "shortCutSortByPopularity"}, {"ActionSortByAppearance", "shortCutSortByAppearance"}};
    const char* const sortCaptions[] = {"Sort by Brightness/Lightness", "Sort by Hue", "Sort by Saturation",
                                        "Sort by Color", "Sort by Popularity", "Sort by Appearance"};
    for (int32_t k = 0; k < 6; ++k)
        fn(sorts[k].first, QString::fromLatin1(sortCaptions[k]), sorts[k].second, [this, k] { sortColors(k); }, true,
           false);
    fn("actionRemapProjectToSelection", QStringLiteral("Remap Frame(s) to Selection"),
       "shortCutRemapProjectToSelection", [this] { remapFramesToSelection(); }, true, true);
    fn("actionRemapBrushToSelection", QStringLiteral("Remap Brush to Selection"), "shortCutRemapBrushToSelection",
       [this] {
           // The brush takes the selected colours; no undo step.
           if (CurrentBitmapBrush == nullptr)
               return;
           const std::unique_ptr<TGradient> gradient = selectionGradient();
           CurrentBitmapBrush->remapColors(*gradient, FCurrentPalette->rgbTable());
       },
       true, true);
    fn("ActionSelectAll", QStringLiteral("Select all"), "shortCutSelectallColors", [this] {
        FGrid.selectAll();
        redraw();
        updateEditActions();
    }, false, false);
    fn("ActionSelectNone", QStringLiteral("Select none"), "shortCutSelectNoColors", [this] {
        // A pending movement, paste or contrast shift rests on the selected slots, so it is
        // dropped before the selection is.
        cancelPendingOperations();
        FGrid.clearSelection();
        redraw();
        updateEditActions();
    }, false, false);
    fn("ActionInvertSelection", QStringLiteral("Invert Selection"), "shortCutInvertColorSelection", [this] {
        FGrid.invertSelection();
        redraw();
        updateEditActions();
    }, false, false);
    fn("ActionSelectUnusedColors", QStringLiteral("Select unused Colors"), "shortCutSelectunusedcolors",
       [this] { selectUnusedColors(); }, false, false);
    QAction* showUnused = fn("ActionShowUnusedColors", QStringLiteral("Show unused Colors"),
                             "shortCutShowunusedcolors", [this] { showUnusedColors(); }, false, false);
    showUnused->setCheckable(true);
    fn("ActionCopyColors", QStringLiteral("Copy"), "shortCutCopyColors", [this] { copyColors(); }, true, true);
    fn("ActionPasteColors", QStringLiteral("Paste"), "shortCutPasteColors", [this] { pasteColors(); }, false, false);
    fn("ActionCreateGradient", QStringLiteral("Create Gradient from Selection..."),
       "shortCutCreateGradientfromSelection", [this] { createGradientFromSelection(); }, true, true);
    // It has no key, and updateEditActions shows it only while a movement or a paste waits to be
    // applied.
    fn("actionFinalizePendingCEOperations", QStringLiteral("Apply Operation"), nullptr,
       [this] { applyPendingMovement(); }, false, false);

    // The order of these four is that of TFloatingPaletteDragAction. The index in the group is
    // what currentSettings stores, what setTransportModeFromDragAction casts back and what
    // createEditPage uses to pair buttons with actions, so a new entry must be placed alike in all
    // of them.
    FDragActions = new QActionGroup(this);
    FDragActions->setExclusive(true);
    const std::tuple<const char*, const char*, const char*> drags[] = {
        {"actionCopyAndBlackenSourceOnDrag", "Copy Colors when Dragging and blacken Source",
         "shortCutCopyColorsAndBlackenSourceOnDrag"},
        {"actionCopyOnDrag", "Copy Colors when Dragging", "shortCutCopyColorsOnDrag"},
        {"actionSwapOnDrag", "Swap Colors when Dragging", "shortCutSwapColorsOnDrag"},
        {"actionMoveOnDrag", "Move Colors when Dragging", "shortCutMoveColorsOnDrag"}};
    for (const auto& [name, caption, twin] : drags) {
        QAction* action = fn(name, QString::fromLatin1(caption), twin, [this] { setTransportModeFromDragAction(); },
                             true, false);
        action->setCheckable(true);
        FDragActions->addAction(action);
    }

    // Stencil and area keys, active on every page.
    addAction("actionApplyStencilToColorSelection", QStringLiteral("Stencil to Selection"),
              "shortcutApplyStencilToColorSelection", [this] { stencilToSelection(); });
    addAction("actionApplyColorSelectionToStencil", QStringLiteral("Selection to Stencil"),
              "shortcutApplyColorSelectionToStencil", [this] { selectionToStencil(); });
    addAction("actionToggleSelectEditArea", QStringLiteral("Toggle Color Select/Edit Area"),
              "shortCutToggleSelectEditColorArea", [this] { toggleSelectEditArea(); });
    addAction("actionClearStencil", QStringLiteral("Clear Stencil"), "shortCutClearStencil",
              [this] { clearStencil(); });
    addAction("actionInvertStencil", QStringLiteral("Invert Stencil"), "shortCutInvertStencil",
              [this] { invertStencil(); });
    addAction("ActionUndo", QStringLiteral("Undo"), "miUndo", [this] {
        // With something unapplied, undo drops just that and leaves the project's history alone.
        // Only when nothing is pending does it take back a recorded step.
        if (movementPending() || FGrid.overlayPalette() != nullptr)
            cancelMovement();
        else if (contrastPending())
            cancelContrast();
        else
            TOperationUtil::executeStandardUndo(project());
    });
    addAction("ActionRedo", QStringLiteral("Redo"), "miRedo", [this] {
        // An unapplied change is dropped first, so that redo works on the recorded state and not
        // on a preview.
        cancelPendingOperations();
        TOperationUtil::executeStandardRedo(project());
    });
    const auto frameStep = [this](const char* menuItem) {
        return [this, menuItem] {
            // The edit is recorded while its own frame is still the active one. The step itself is
            // left to the main window's menu item of the given name; without a parent window or
            // such an item nothing happens.
            finishEditCycle();
            if (parentWidget() != nullptr)
                if (auto* item = parentWidget()->findChild<QAction*>(QString::fromLatin1(menuItem)))
                    item->trigger();
        };
    };
    addAction("ActionPreviousFrame", QStringLiteral("Previous Frame"), "miPreviousFrame", frameStep("miPreviousFrame"));
    addAction("ActionNextFrame", QStringLiteral("Next Frame"), "miNextFrame", frameStep("miNextFrame"));

    // Both ramps take their key from the same menu item. updateActionLists enables this one in the
    // Select area and on the RGB page and the other one on the HSL page, so no more than one of
    // them answers the key.
    FQuickRampRgbActions.append(addAction("ActionQuickRampRGB", QStringLiteral("Quick Ramp RGB"),
                                          "shortCutQuickColorRamp", [this] { armQuickAction(qpaRampRGB); }));
    FQuickRampHslActions.append(addAction("ActionQuickRampHSL", QStringLiteral("Quick Ramp HSL"),
                                          "shortCutQuickColorRamp", [this] { armQuickAction(qpaRampHSL); }));
    FQuickCopySwapActions.append(addAction("ActionQuickColorCopy", QStringLiteral("Quick Color Copy"),
                                           "shortCutQuickColorCopy", [this] { armQuickAction(qpaCopy); }));
    FQuickCopySwapActions.append(addAction("ActionQuickColorSwap", QStringLiteral("Quick Color Swap"),
                                           "shortCutQuickColorSwap", [this] { armQuickAction(qpaSwap); }));

    // The stencil page's file buttons.
    addAction("actionLoadStencil", QStringLiteral("Load..."), nullptr, [this] {
        TProcessingUtil::cancelAnyTooling(project(), false, false, false);
        const QString folder = ReadRegistryString(QStringLiteral("Directories"), QStringLiteral("StenLoadDir"), {});
        const QString file = QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("*.stn"));
        if (!file.isEmpty())
            loadStencil(file);
    });
    addAction("actionSaveStencil", QStringLiteral("Save..."), nullptr, [this] {
        TFileDialogRequest request;
        request.kind = TFileDialogRequest::fdSave;
        request.folder = ReadRegistryString(QStringLiteral("Directories"), QStringLiteral("StenSaveDir"), {});
        request.filter = QStringLiteral("Stencil|*.stn");
        // The name checks see the file written, with its ending; No to
        // replacing it brings the dialog back with the name typed.
        const std::optional<TFileDialogAnswer> chosen = AskForFileToSave(
            this, request,
            [](const TFileDialogAnswer& answer) { return ReplaceFileExtension(answer.fileName, QStringLiteral("stn")); },
            QString(), {}, AskToReplaceChosenFile);
        if (chosen)
            saveStencil(chosen->fileName);
    });
}

void TDlgFloatingPalette::createLayout()
{
    auto* root = new QVBoxLayout(contentArea());
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    FPanelPaletteArea = new QWidget(contentArea());
    FPanelPaletteArea->setObjectName(QStringLiteral("panelPaletteArea"));
    auto* area = new QVBoxLayout(FPanelPaletteArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    FPaintBox = new QWidget(FPanelPaletteArea);
    FPaintBox->setObjectName(QStringLiteral("PaintboxPalette"));
    // Moves must arrive with no button held too: the info line and the pointer shape follow the
    // slot under the mouse.
    FPaintBox->setMouseTracking(true);
    // Leaving the colour field puts the keys back on the grid.
    FPaintBox->setFocusPolicy(Qt::ClickFocus);
    // Three pixels for each of the 16 rows, the same least size as for the columns.
    FPaintBox->setMinimumHeight(3 * GridSize);
    // It paints all of itself, so nothing behind it is painted with it.
    FPaintBox->setAttribute(Qt::WA_OpaquePaintEvent);
    // The box has no code of its own. eventFilter draws the grid's bitmap into it and receives its
    // mouse, resize and leave events.
    FPaintBox->installEventFilter(this);
    area->addWidget(FPaintBox, 1);
    FPanelColorInfo = new QWidget(FPanelPaletteArea);
    FPanelColorInfo->setObjectName(QStringLiteral("panelColorInfo"));
    // The info line changes with every colour the pointer or an editor
    // touches: it keeps a fixed size (set when the panel is resized) and the
    // panel covers its area, so a new text repaints the line alone.
    FPanelColorInfo->setAutoFillBackground(true);
    FLblColorDetails = new QLabel(FPanelColorInfo);
    FLblColorDetails->setObjectName(QStringLiteral("lblColorDetails"));
    FPanelColorInfo->setFixedHeight(FLblColorDetails->fontMetrics().height());
    FPanelColorInfo->installEventFilter(this);
    area->addWidget(FPanelColorInfo);
    root->addWidget(FPanelPaletteArea, 1);

    FPanelBottomControls = new QWidget(contentArea());
    FPanelBottomControls->setObjectName(QStringLiteral("PanelBottomControls"));
    auto* bottom = new QVBoxLayout(FPanelBottomControls);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    // The pages of the edit area come first; they are built when first needed.
    FPanelLowerOptions = new QWidget(FPanelBottomControls);
    FPanelLowerOptions->setObjectName(QStringLiteral("panelLowerOptions"));
    // Covers its area: a new web colour repaints the field, not the window behind it.
    FPanelLowerOptions->setAutoFillBackground(true);
    auto* lower = new QGridLayout(FPanelLowerOptions);
    lower->setContentsMargins(2, 2, 2, 2);
    lower->setColumnStretch(1, 1);
    FBtnRemapColors = new QPushButton(QStringLiteral("Remap"), FPanelLowerOptions);
    FBtnRemapColors->setObjectName(QStringLiteral("btnRemapColors"));
    connect(FBtnRemapColors, &QPushButton::clicked, this, [this] {
        // Unfinished edits are settled first, so that the remap works on the colours the user
        // sees.
        finishPendingOperations();
        if (TProject* current = project()) {
            RemapColors(*current, false, nullptr);
            Announce(this, TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileLibrary});
            // The remap can change which entries the pixels use, so the colour counts are taken
            // anew when they are next needed.
            FStatisticsUpToDate = false;
            UpdateViews(vumAll);
        }
    });
    // As narrow as its text lets it be: a narrow window keeps the text whole.
    FBtnRemapColors->setMinimumWidth(FBtnRemapColors->fontMetrics().horizontalAdvance(FBtnRemapColors->text())
                                     + RemapTextPadding);
    lower->addWidget(FBtnRemapColors, 0, 0);
    FEditWebColor = new QLineEdit(QStringLiteral("FFFFFF"), FPanelLowerOptions);
    FEditWebColor->setObjectName(QStringLiteral("editWebColor"));
    FEditWebColor->setMaxLength(6);
    // Its text follows every colour step; its frame need not be drawn again.
    auto* frameStyle = new TCachedFrameStyle(QApplication::style()->name());
    frameStyle->setParent(FEditWebColor);
    FEditWebColor->setStyle(frameStyle);
    FEditWebColor->installEventFilter(this);
    // textEdited reports typing only and not setText, so refreshing the field from the palette
    // does not come back as an edit.
    connect(FEditWebColor, &QLineEdit::textEdited, this, &TDlgFloatingPalette::webColorEdited);
    FEditWebColor->setMinimumWidth(webColorFieldWidth());
    lower->addWidget(FEditWebColor, 0, 1);
    FAreaSwitch = new QTabBar(FPanelLowerOptions);
    FAreaSwitch->setObjectName(QStringLiteral("tabControlOverallEditSwitch"));
    FAreaSwitch->addTab(QStringLiteral("Select"));
    FAreaSwitch->addTab(QStringLiteral("Edit"));
    FAreaSwitch->setShape(QTabBar::RoundedSouth);
    // Both tabs show whole, never behind scroll arrows.
    FAreaSwitch->setUsesScrollButtons(false);
    FAreaSwitch->setElideMode(Qt::ElideNone);
    FAreaSwitch->setExpanding(false);
    // The flag is up while the code moves the switch itself, in showArea and applySettings.
    // Without the test showArea would be entered a second time from inside itself.
    connect(FAreaSwitch, &QTabBar::currentChanged, this, [this](int index) {
        if (!FUpdatingControls)
            showArea(index == 1);
    });
    FPanelLowerOptions->installEventFilter(this);
    // Puts the area switch into the layout for the first time; until this call it belongs to the
    // panel but to no layout cell.
    arrangeLowerOptions();
    bottom->addWidget(FPanelLowerOptions);
    root->addWidget(FPanelBottomControls);
}

int32_t TDlgFloatingPalette::webColorFieldWidth() const
{
    // Six of the widest hex digit (in most fonts "F" is narrower than "0" or
    // "D"), the field's frame and its inner margins, and the text cursor.
    QStyleOptionFrame frame;
    frame.initFrom(FEditWebColor);
    frame.lineWidth = FEditWebColor->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, FEditWebColor);
    const QFontMetrics metrics = FEditWebColor->fontMetrics();
    int32_t widest = 0;
    for (const QChar digit : QStringLiteral("0123456789ABCDEF"))
        widest = std::max(widest, metrics.horizontalAdvance(QString(6, digit)));
    // If the widest of the sixteen texts measures 48 pixels, the content is 48 + 2 * 2 + 1 = 53
    // wide. The style then adds its frame to that.
    const QSize text(widest + 2 * WebColorTextMargin + 1, metrics.height());
    return FEditWebColor->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, FEditWebColor).width();
}

// Width the lower row needs, with all three controls side by side or with the area switch below
// the other two. With margins of 4 in all, a spacing of 6, and widths of 60, 70 and 90, one row
// takes 4 + 136 + 6 + 90 = 236 and two rows take 4 + 136 = 140.
int32_t TDlgFloatingPalette::lowerOptionsWidth(bool oneRow) const
{
    const auto* lower = static_cast<const QGridLayout*>(FPanelLowerOptions->layout());
    const QMargins margins = lower->contentsMargins();
    // The layout reports a negative spacing when the style decides it for each pair of widgets, so
    // that case counts as 0.
    const int32_t spacing = std::max(0, lower->horizontalSpacing());
    const int32_t first = FBtnRemapColors->minimumWidth() + spacing + FEditWebColor->minimumWidth();
    const int32_t areaSwitch = FAreaSwitch->minimumSizeHint().width();
    return margins.left() + margins.right() + (oneRow ? first + spacing + areaSwitch : std::max(first, areaSwitch));
}

// Moves the area switch beside the web colour field when the panel is wide enough and below it
// when not. The panel's resize events call it, so the layout must be left alone as long as the
// arrangement stays the same.
void TDlgFloatingPalette::arrangeLowerOptions()
{
    auto* lower = static_cast<QGridLayout*>(FPanelLowerOptions->layout());
    const bool oneRow = FPanelLowerOptions->width() >= lowerOptionsWidth(true);
    // On the first call the switch is not in the layout yet, so it is placed whatever the member
    // says.
    if (lower->indexOf(FAreaSwitch) >= 0 && oneRow == FLowerOptionsInOneRow)
        return;
    FLowerOptionsInOneRow = oneRow;
    lower->removeWidget(FAreaSwitch);
    if (oneRow)
        lower->addWidget(FAreaSwitch, 0, 2);
    else
        lower->addWidget(FAreaSwitch, 1, 0, 1, 2, Qt::AlignLeft);
}

// Takes the largest of three needs: the base window's, the caption's and the lower row's. For the
// last the two-row form is enough, since arrangeLowerOptions folds the row when one line does not
// fit.
int32_t TDlgFloatingPalette::minimumWindowWidth() const
{
    // The arrangement leaves room for the window's name and the row under the
    // grid; the user may still make the window narrower.
    return std::max({TToolingForm::minimumWindowWidth(), widthForCaption(WindowTitle),
                     2 * BorderWidth + lowerOptionsWidth(false)});
}

// Builds the five pages once, when the Edit area first shows. Until then FPageIndex, the two
// selection modes and FAutoUpdateStencilShown stand in for the controls. FPages is set only after
// that state has been handed over, so code that tests it does not meet pages that still hold their
// defaults.
void TDlgFloatingPalette::ensurePages()
{
    if (FPages != nullptr)
        return;
    auto* pages = new QTabWidget(FPanelBottomControls);
    pages->setObjectName(QStringLiteral("PageControlModes"));
    // Hidden before it joins the shown panel's layout, which would show it.
    pages->setVisible(false);
    // The order gives the page numbers pgRGB to pgStencil and must match the tables at the top.
    QWidget* built[] = {createRgbPage(), createHslPage(), createEditPage(), createContrastPage(),
                        createStencilPage()};
    for (int32_t p = 0; p < 5; ++p) {
        built[p]->setObjectName(QString::fromLatin1(PageObjectNames[p]));
        // The first page added is shown at once, which would lay it out; the
        // pages stay hidden until the edit area shows them and are laid out then.
        QLayout* pageLayout = built[p]->layout();
        pageLayout->setEnabled(false);
        pages->addTab(built[p], QString::fromLatin1(PageHints[p]));
        pageLayout->setEnabled(true);
        pages->setTabToolTip(p, QString::fromLatin1(PageHints[p]));
    }
    // The pages take over the state kept for them until now.
    pages->setCurrentIndex(FPageIndex);
    FSelectionButtonsCE->button(FSelectionModeCE)->setChecked(true);
    FSelectionButtonsCT->button(FSelectionModeCT)->setChecked(true);
    FCheckBoxUpdateStencil->setChecked(FAutoUpdateStencilShown);
    FPages = pages;
    // Connected after the saved page has been set, so that taking over the old state does not run
    // a page change.
    connect(FPages, &QTabWidget::currentChanged, this, [this] {
        if (FUpdatingControls)
            return;
        applyRenderOptions();
        pageChanged();
    });
    FPages->tabBar()->installEventFilter(this);
    // Every tab in sight at once: no scroll arrows that hide the last pages;
    // narrow tabs, and where even the short names have no room they are cut
    // at their end (their beginnings tell them apart).
    auto* tabStyle = new TCompactTabStyle(QApplication::style()->name());
    tabStyle->setParent(FPages->tabBar());
    FPages->tabBar()->setStyle(tabStyle);
    FPages->tabBar()->setUsesScrollButtons(false);
    FPages->tabBar()->setElideMode(Qt::ElideRight);
    // The tabs' least width would otherwise bind the window, which the user may make narrower.
    FPages->setMinimumWidth(1);
    FPages->installEventFilter(this);
    // Reads the tab bar through FPages, so it can run only after that member is set.
    fitPageCaptions();
    // Position 0 puts the pages above the lower row, which has been in this layout since
    // createLayout.
    static_cast<QBoxLayout*>(FPanelBottomControls->layout())->insertWidget(0, FPages);
    // The new bars still stand at their first values. The values of the current entry were kept in
    // FShownRgb and FShownHsl while there was no page to show them.
    writeShownValues();
}

// Uses full tab names where they fit and short ones where they don't. It works out the width with
// full names from the present one, so the result depends on the room and not on which names happen
// to be short already.
void TDlgFloatingPalette::fitPageCaptions()
{
    QTabBar* tabs = FPages->tabBar();
    const QFontMetrics metrics = tabs->fontMetrics();
    // The tabs' frames and padding, whatever their texts.
    int32_t needed = tabs->sizeHint().width();
    std::array<int32_t, std::size(PageHints)> saving{};
    for (size_t p = 0; p < saving.size(); ++p) {
        const int32_t full = metrics.horizontalAdvance(QString::fromLatin1(PageHints[p]));
        // Replaces the width of the text shown now by that of the full name, so the sum ends as
        // the width the bar would need with all names in full.
        needed += full - metrics.horizontalAdvance(tabs->tabText(static_cast<int32_t>(p)));
        saving[p] = full - metrics.horizontalAdvance(QString::fromLatin1(PageShortCaptions[p]));
    }
    // The longest names give way first, only as far as the room asks.
    std::array<size_t, std::size(PageHints)> order{};
    // Say the full names need 700 pixels, there is room for 600 and the short names save 80, 80,
    // 60, 70 and 120. Page 4 is shortened first, which leaves 580; that fits, and the other four
    // keep their full names.
    std::iota(order.begin(), order.end(), size_t{0});
    // A stable sort keeps pages with equal savings in tab order, so the same width gives the same
    // captions each time.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return saving[a] > saving[b]; });
    std::array<bool, std::size(PageHints)> shortened{};
    for (const size_t p : order) {
        if (needed <= FPages->width())
            break;
        shortened[p] = true;
        needed -= saving[p];
    }
    for (size_t p = 0; p < shortened.size(); ++p) {
        const QString caption = QString::fromLatin1(shortened[p] ? PageShortCaptions[p] : PageHints[p]);
        // Setting a tab's text makes the bar lay itself out again, so a caption that is already
        // right is left alone.
        if (tabs->tabText(static_cast<int32_t>(p)) != caption)
            tabs->setTabText(static_cast<int32_t>(p), caption);
    }
}

// Once the pages exist the tab widget holds the page and FPageIndex is no longer kept up to date,
// so the page should be read through this method.
int32_t TDlgFloatingPalette::currentPage() const
{
    return FPages != nullptr ? FPages->currentIndex() : FPageIndex;
}

// Changes the page but not the area, and does not settle pending edits; setPage does both.
// FUpdatingControls holds back the follow-up work with and without built pages.
void TDlgFloatingPalette::setCurrentPage(int32_t page)
{
    if (FPages != nullptr) {
        // A real change of page fires currentChanged, whose handler runs applyRenderOptions and
        // pageChanged; the branch without pages has to call them itself.
        FPages->setCurrentIndex(page);
        return;
    }
    // Followed as the tab widget follows a new page.
    if (page < pgRGB || page > pgStencil || page == FPageIndex)
        return;
    FPageIndex = page;
    if (!FUpdatingControls) {
        applyRenderOptions();
        pageChanged();
    }
}

TColorSelectionMode TDlgFloatingPalette::selectionModeCE() const
{
    if (FSelectionButtonsCE == nullptr)
        return FSelectionModeCE;
    // checkedId is -1 while no button is checked; that is read as mode 0 so that the cast gets a
    // value in range.
    return static_cast<TColorSelectionMode>(std::max(0, FSelectionButtonsCE->checkedId()));
}

TColorSelectionMode TDlgFloatingPalette::selectionModeCT() const
{
    if (FSelectionButtonsCT == nullptr)
        return FSelectionModeCT;
    return static_cast<TColorSelectionMode>(std::max(0, FSelectionButtonsCT->checkedId()));
}

// Sets the buttons but not the grid: checking a button from code does not emit idClicked. The grid
// takes its mode in applyRenderOptions or setSelectionModeCE.
void TDlgFloatingPalette::checkSelectionModes(TColorSelectionMode modeCE, TColorSelectionMode modeCT)
{
    // The members are written even when no button exists, because ensurePages checks the buttons
    // from them.
    FSelectionModeCE = modeCE;
    FSelectionModeCT = modeCT;
    // ensurePages creates both button groups in one go, so a test of one of them covers the other.
    if (FSelectionButtonsCE != nullptr) {
        FSelectionButtonsCE->button(modeCE)->setChecked(true);
        FSelectionButtonsCT->button(modeCT)->setChecked(true);
    }
}

QWidget* TDlgFloatingPalette::createRgbPage()
{
    auto* page = new TTabPage;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(0);
    const char* bars[] = {"scrollbarRGBRed", "scrollbarRGBGreen", "scrollbarRGBBlue"};
    const char* labels[] = {"labelRGBRedValue", "labelRGBGreenValue", "labelRGBBlueValue"};
    const char* images[] = {"imageRGBRedRange", "imageRGBGreenRange", "imageRGBBlueRange"};
    for (int32_t c = 0; c < 3; ++c) {
        FRgbBars[c] = MakeBar(page, bars[c], 0, 255);
        FRgbValueLabels[c] = MakeLabel(page, labels[c]);
        FRgbImages[c] = new TColorRangeBar(page);
        FRgbImages[c]->setObjectName(QString::fromLatin1(images[c]));
        FRgbImages[c]->setFixedHeight(ColorBarHeight);
        FRgbImages[c]->installEventFilter(this);
        // Called while the strip is painted. Channel c runs along the strip while the other two
        // keep the values of their bars.
        FRgbImages[c]->fillRow = [this, c](QRgb* row, int32_t width) { fillRgbBar(c, row, width); };
        grid->addWidget(FRgbBars[c], c * 2, 0);
        grid->addWidget(FRgbValueLabels[c], c * 2, 1);
        grid->addWidget(FRgbImages[c], c * 2 + 1, 0);
        connect(FRgbBars[c], &QScrollBar::valueChanged, this, [this, c] { rgbBarChanged(c); });
        connect(FRgbBars[c], &QScrollBar::actionTriggered, this, [this, c](int action) {
            // Steps follow the channel's bit depth; every position is snapped to it.
            // The bar has moved its thumb already but not its value: steps go
            // from the value, a dragged thumb keeps its place.
            const int32_t bits = c == 0 ? FBits.redBits : c == 1 ? FBits.greenBits : FBits.blueBits;
            QScrollBar* bar = FRgbBars[c];
            const int32_t old = bar->value();
            int32_t position = bar->sliderPosition();
            // The two step sizes come from the channel's depth, so that one step moves on to
            // another value at that depth and is not snapped back to where it began.
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: position = old + ChannelLineStep(bits); break;
            case QAbstractSlider::SliderSingleStepSub: position = old - ChannelLineStep(bits); break;
            case QAbstractSlider::SliderPageStepAdd: position = old + ChannelPageStep(bits); break;
            case QAbstractSlider::SliderPageStepSub: position = old - ChannelPageStep(bits); break;
            default: break;
            }
            // The clamp comes first, so a step from 250 that would reach 266 becomes 255 before it
            // is snapped.
            bar->setSliderPosition(TColorProcessing::rebit(std::clamp(position, 0, 255), bits));
        });
    }
    return page;
}

QWidget* TDlgFloatingPalette::createHslPage()
{
    auto* page = new TTabPage;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(0);
    const char* bars[] = {"scrollbarHSLHue", "scrollbarHSLSaturation", "scrollbarHSLLightness"};
    const char* labels[] = {"HueLabel", "SatLabel", "BrightLabel"};
    const char* images[] = {"ImageHueRange", "ImageSatRange", "ImageBrightRange"};
    // Hue runs from 0 to 359, saturation and lightness from 0 to 100. fillHslBar and colorBarMouse
    // hold the same limits and must change with these.
    const int32_t maxima[] = {359, 100, 100};
    for (int32_t c = 0; c < 3; ++c) {
        FHslBars[c] = MakeBar(page, bars[c], 0, maxima[c]);
        FHslValueLabels[c] = MakeLabel(page, labels[c]);
        FHslImages[c] = new TColorRangeBar(page);
        FHslImages[c]->setObjectName(QString::fromLatin1(images[c]));
        FHslImages[c]->setFixedHeight(ColorBarHeight);
        FHslImages[c]->installEventFilter(this);
        FHslImages[c]->fillRow = [this, c](QRgb* row, int32_t width) { fillHslBar(c, row, width); };
        grid->addWidget(FHslBars[c], c * 2, 0);
        grid->addWidget(FHslValueLabels[c], c * 2, 1);
        grid->addWidget(FHslImages[c], c * 2 + 1, 0);
        connect(FHslBars[c], &QScrollBar::valueChanged, this, [this] { hslBarChanged(); });
    }
    return page;
}

QWidget* TDlgFloatingPalette::createEditPage()
{
    auto* page = new TTabPage;
    // A right click beside the buttons opens the same menu as the Functions button.
    page->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(page, &QWidget::customContextMenuRequested, this,
            [this, page](const QPoint& at) { functionsMenu()->popup(page->mapToGlobal(at)); });
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(2, 2, 2, 2);
    auto* first = new QHBoxLayout;
    FSelectionButtonsCE = new QButtonGroup(page);
    const std::tuple<const char*, const char*, const char*, TColorSelectionMode> modes[] = {
        {"btnSingleSelectCE", "1",
         "Select single Colors with left Mouse Button. Hold Ctrl to select/deselect multiple Slots.", csmSingle},
        {"btnRangeSelectionCE", "-", "Select linear Range", csmFloating},
        {"btnRectangleSelectionCE", "[]", "Select rectangular Area", csmRectangle}};
    for (const auto& [name, text, hint, mode] : modes) {
        QToolButton* button = MakeToolButton(page, name, QString::fromLatin1(text), QString::fromLatin1(hint));
        button->setCheckable(true);
        // The button's id is the selection mode itself, so selectionModeCE can cast checkedId
        // back.
        FSelectionButtonsCE->addButton(button, mode);
        first->addWidget(button);
    }
    connect(FSelectionButtonsCE, &QButtonGroup::idClicked, this,
            [this](int id) { setSelectionModeCE(static_cast<TColorSelectionMode>(id)); });
    first->addSpacing(6);
    const char* dragButtons[] = {"btnRemoveColor", "btnCopyColor", "btnSwapColor", "btnMoveColor"};
    const char* dragTexts[] = {"CB", "C", "S", "M"};
    for (int32_t k = 0; k < 4; ++k) {
        QToolButton* button = MakeToolButton(page, dragButtons[k], QString::fromLatin1(dragTexts[k]), {});
        // Button k is tied to the k-th action of the drag group, so these lists must keep the
        // group's order: copy and blacken, copy, swap, move.
        BindToAction(button, FDragActions->actions().at(k));
        first->addWidget(button);
    }
    first->addStretch(1);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    const std::tuple<const char*, const char*, const char*> functions[] = {
        {"btnFlipColors", "ActionFlipColors", "Fl"},         {"btnRampColorsRgb", "ActionRampRgb", "R"},
        {"btnRampColorsHsl", "ActionRampHsl", "H"},          {"btnGrayColors", "ActionGrayColors", "G"},
        {"btnInvertColors", "ActionInvertColors", "I"},      {"btnBlackenColors", "ActionBlacken", "B"},
        {"btnShowUnusedColorsCE", "ActionShowUnusedColors", "U"},
        {"btnSelectUnusedColorsCE", "ActionSelectUnusedColors", "SU"}};
    for (const auto& [name, actionName, text] : functions) {
        QToolButton* button = MakeToolButton(page, name, QString::fromLatin1(text), {});
        BindToAction(button, findAction(QString::fromLatin1(actionName)));
        second->addWidget(button);
    }
    second->addStretch(1);
    FBtnOkCE = MakeToolButton(page, "btnOkCE", QStringLiteral("OK"), QStringLiteral("Apply Operation"));
    connect(FBtnOkCE, &QToolButton::clicked, this, [this] { applyPendingMovement(); });
    FBtnCancelCE = MakeToolButton(page, "btnCancelCE", QStringLiteral("X"), QStringLiteral("Cancel Operation"));
    connect(FBtnCancelCE, &QToolButton::clicked, this, [this] { cancelMovement(); });
    // Both stay hidden until updateEditActions finds a movement or paste pending.
    // cancelPendingOperations reads whether the Cancel button is shown, so it must not start out
    // visible.
    FBtnOkCE->setVisible(false);
    FBtnCancelCE->setVisible(false);
    second->addWidget(FBtnOkCE);
    second->addWidget(FBtnCancelCE);
    auto* menuButton = new QPushButton(QStringLiteral("Functions..."), page);
    menuButton->setObjectName(QStringLiteral("btnMenuColorEdit"));
    connect(menuButton, &QPushButton::released, this,
            [this, menuButton] { functionsMenu()->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height()))); });
    second->addWidget(menuButton);
    rows->addLayout(second);
    rows->addStretch(1);
    return page;
}

QWidget* TDlgFloatingPalette::createContrastPage()
{
    auto* page = new TTabPage;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(0);
    auto* buttons = new QHBoxLayout;
    FSelectionButtonsCT = new QButtonGroup(page);
    const std::tuple<const char*, const char*, TColorSelectionMode> modes[] = {
        {"btnSingleSelectCT", "1", csmSingle},
        {"btnRangeSelectionCT", "-", csmFloating},
        {"btnRectangleSelectionCT", "[]", csmRectangle}};
    for (const auto& [name, text, mode] : modes) {
        QToolButton* button = MakeToolButton(page, name, QString::fromLatin1(text), {});
        button->setCheckable(true);
        FSelectionButtonsCT->addButton(button, mode);
        buttons->addWidget(button);
    }
    // Only the way of selecting changes here. A pending contrast shift stays, whereas
    // setSelectionModeCE cancels what is pending.
    connect(FSelectionButtonsCT, &QButtonGroup::idClicked, this, [this](int id) {
        FGrid.setSelectionMode(static_cast<TColorSelectionMode>(id));
        redraw();
    });
    buttons->addStretch(1);
    FBtnOkCt = new QPushButton(QStringLiteral("Apply Operation"), page);
    FBtnOkCt->setObjectName(QStringLiteral("btnOkCt"));
    FBtnCancelCt = new QPushButton(QStringLiteral("Cancel Operation"), page);
    FBtnCancelCt->setObjectName(QStringLiteral("btnCancelCt"));
    auto* reset = new QPushButton(QStringLiteral("Reset"), page);
    reset->setObjectName(QStringLiteral("btnResetHSBC"));
    // Whether this button is shown is the record that a contrast shift is pending, which
    // contrastPending reads. It must start hidden, or the window would open with a change to
    // cancel.
    FBtnOkCt->setVisible(false);
    FBtnCancelCt->setVisible(false);
    connect(FBtnOkCt, &QPushButton::clicked, this, [this] { applyContrast(); });
    connect(FBtnCancelCt, &QPushButton::clicked, this, [this] { cancelContrast(); });
    connect(reset, &QPushButton::clicked, this, [this] {
        // The bars go back to 0 with their handler held off, so the palette is worked out once and
        // not four times. With all shifts at 0 contrastBarsChanged also hides the Apply and Cancel
        // buttons.
        FUpdatingControls = true;
        for (QScrollBar* bar : FContrastBars)
            bar->setValue(0);
        FUpdatingControls = false;
        contrastBarsChanged();
    });
    buttons->addWidget(FBtnOkCt);
    buttons->addWidget(FBtnCancelCt);
    buttons->addWidget(reset);
    grid->addLayout(buttons, 0, 0, 1, 2);
    // contrastBarsChanged reads the bars by index in this order: hue, saturation, brightness,
    // contrast.
    const std::tuple<const char*, const char*, int32_t, const char*> bars[] = {
        {"HueScrollCT", "lblHueCT", 180, "Hue (-360..360)"},
        {"SaturationScrollCT", "lblSaturationCT", 100, "Saturation (-100..100)"},
        {"BrightnessScrollCT", "lblBrightnessCT", 100, "Brightness (-100..100)"},
        {"ContrastScrollCT", "lblContrastCT", 255, "Contrast (-100..100)"}};
    // Row 0 holds the buttons, so the bars start in row 1.
    int32_t row = 1;
    for (int32_t k = 0; k < 4; ++k) {
        const auto& [bar, label, limit, hint] = bars[k];
        FContrastBars[k] = MakeBar(page, bar, -limit, limit, QString::fromLatin1(hint));
        FContrastLabels[k] = MakeLabel(page, label);
        grid->addWidget(FContrastBars[k], row, 0);
        grid->addWidget(FContrastLabels[k], row++, 1);
        connect(FContrastBars[k], &QScrollBar::valueChanged, this, [this] {
            if (!FUpdatingControls)
                contrastBarsChanged();
        });
    }
    FContrastMenu = new QMenu(this);
    FContrastMenu->setObjectName(QStringLiteral("PopupMenuContrast"));
    for (const char* name : {"ActionSelectAll", "ActionSelectNone", "ActionInvertSelection",
                             "actionApplyStencilToColorSelection", "actionApplyColorSelectionToStencil"})
        FContrastMenu->addAction(findAction(QString::fromLatin1(name)));
    return page;
}

QWidget* TDlgFloatingPalette::createStencilPage()
{
    auto* page = new TTabPage;
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(2, 2, 2, 2);
    auto* first = new QHBoxLayout;
    QToolButton* invert = MakeToolButton(page, "btnInvertStencil", QStringLiteral("Inv"),
                                         QStringLiteral("Invert Stencil Selection"));
    connect(invert, &QToolButton::clicked, this, [this] { invertStencil(); });
    QToolButton* clear = MakeToolButton(page, "btnClearStencil", QStringLiteral("Clr"), QStringLiteral("Clear Stencil"));
    connect(clear, &QToolButton::clicked, this, [this] { clearStencil(); });
    QToolButton* pick =
        MakeToolButton(page, "btnPickFromCanvas", QStringLiteral("Pick"), QStringLiteral("Pick from Canvas"));
    connect(pick, &QToolButton::clicked, this, [] {
        if (TToolManager* manager = ToolManager())
            manager->setActiveTool(tlStencilDefinition);
    });
    first->addWidget(invert);
    first->addWidget(clear);
    first->addWidget(pick);
    FCheckBoxUpdateStencil = new QCheckBox(QStringLiteral("Auto update Stencil"), page);
    FCheckBoxUpdateStencil->setObjectName(QStringLiteral("checkBoxUpdateStencil"));
    FCheckBoxUpdateStencil->setToolTip(
        QStringLiteral("Creates a new Selection based on Stencil Definition when the Frame is switched or modified."));
    // clicked comes from the user only. loadDataFromProject sets the box from the preset, and that
    // must not be written back as a choice.
    connect(FCheckBoxUpdateStencil, &QCheckBox::clicked, this,
            [](bool checked) { AppPresets.autoUpdateStencilOnSwitch = checked; });
    first->addWidget(FCheckBoxUpdateStencil);
    first->addStretch(1);
    rows->addLayout(first);
    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("Tolerance"), page));
    FSpinTolerance = new QSpinBox(page);
    FSpinTolerance->setObjectName(QStringLiteral("spinEditTolerance"));
    // Handed to applyByTolerance with each click on a slot; 0 to 255 is the range of a channel
    // value.
    FSpinTolerance->setRange(0, 255);
    FSpinTolerance->setToolTip(QStringLiteral("Use Tolerance Value for Color Selection"));
    second->addWidget(FSpinTolerance);
    second->addStretch(1);
    QAction* load = findAction(QStringLiteral("actionLoadStencil"));
    QAction* save = findAction(QStringLiteral("actionSaveStencil"));
    auto* loadButton = new QPushButton(QStringLiteral("Load..."), page);
    loadButton->setObjectName(QStringLiteral("btnLoadStencil"));
    connect(loadButton, &QPushButton::clicked, load, &QAction::trigger);
    auto* saveButton = new QPushButton(QStringLiteral("Save..."), page);
    saveButton->setObjectName(QStringLiteral("Button1"));
    connect(saveButton, &QPushButton::clicked, save, &QAction::trigger);
    second->addWidget(loadButton);
    second->addWidget(saveButton);
    rows->addLayout(second);
    rows->addStretch(1);
    return page;
}

// The items have no handlers. Code asks isChecked at the moment the option matters, and
// currentSettings reads them for saving.
void TDlgFloatingPalette::createOptionsMenu()
{
    FOptionsMenu = new QMenu(this);
    FOptionsMenu->setObjectName(QStringLiteral("PopupMenuExtraFunctions"));
    const auto item = [this](const char* name, const char* caption) {
        QAction* action = FOptionsMenu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        return action;
    };
    FMiAutoActivate = item("miSwitchAutoColorEditActivation", "Auto activate Color Edit");
    FMiAutoApply = item("miAutoApplyColorMovementsToPixels", "Apply Color Movement to Pixels");
    FMiAutoSelectFirst = item("miAutoSelectFirstColor", "Select Paint Colors in Edit/Move Area");
    FMiAutoCommit = item("miAutoCommitMovement", "Auto commit Movement");
}

QMenu* TDlgFloatingPalette::functionsMenu()
{
    // Made when it first pops up.
    if (FFunctionsMenu == nullptr)
        createFunctionsMenu();
    return FFunctionsMenu;
}

// Fills the menu with the window's existing actions, so its items are enabled, checked and named
// together with the buttons and keys of the same functions.
void TDlgFloatingPalette::createFunctionsMenu()
{
    FFunctionsMenu = new QMenu(this);
    FFunctionsMenu->setObjectName(QStringLiteral("PopupMenuColorEdit"));
    const auto add = [this](QMenu* menu, const char* name) { menu->addAction(findAction(QString::fromLatin1(name))); };
    for (const char* name : {"ActionFlipColors", "ActionGrayColors", "ActionInvertColors", "ActionBlacken",
                             "ActionRampRgb", "ActionRampHsl"})
        add(FFunctionsMenu, name);
    QMenu* sort = FFunctionsMenu->addMenu(QStringLiteral("Sort"));
    for (const char* name : {"ActionSortByBrightness", "ActionSortByHue", "ActionSortBySaturation", "ActionSortByColor",
                             "ActionSortByPopularity", "ActionSortByAppearance"})
        add(sort, name);
    QMenu* remap = FFunctionsMenu->addMenu(QStringLiteral("Remap Colors"));
    add(remap, "actionRemapProjectToSelection");
    add(remap, "actionRemapBrushToSelection");
    FFunctionsMenu->addSeparator();
    for (const char* name : {"ActionSelectAll", "ActionSelectNone", "ActionInvertSelection", "ActionSelectUnusedColors",
                             "actionApplyStencilToColorSelection", "actionApplyColorSelectionToStencil"})
        add(FFunctionsMenu, name);
    FFunctionsMenu->addSeparator();
    add(FFunctionsMenu, "ActionShowUnusedColors");
    FFunctionsMenu->addSeparator();
    QAction* reduce = FFunctionsMenu->addAction(QStringLiteral("Reduce Colors..."));
    reduce->setObjectName(QStringLiteral("menuItemReduceColors"));
    connect(reduce, &QAction::triggered, this, [this] {
        if (TProject* current = project()) {
            // The reduction works on the project's own colours, so an unapplied preview is dropped
            // before it starts.
            cancelPendingOperations();
            ReduceColors(*current, flsAll, 0, 0, true, true, true);
            Announce(this, TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueQuickSigns, ueColorPalettes});
            // The window's event handler ignores the announcement just made, as this window sent
            // it, so the reload is done by hand.
            loadDataFromProject();
        }
    });
    FFunctionsMenu->addSeparator();
    add(FFunctionsMenu, "ActionCopyColors");
    add(FFunctionsMenu, "ActionPasteColors");
    FFunctionsMenu->addSeparator();
    add(FFunctionsMenu, "ActionCreateGradient");
}

void TDlgFloatingPalette::applySettings(const TFloatingPaletteSettings& settings)
{
    // The controls' handlers are held off until all of them are set. The two calls after the flag
    // is cleared then bring grid, caption and actions in line in one pass.
    FUpdatingControls = true;
    setCurrentPage(settings.pageIndex);
    checkSelectionModes(settings.selectionModeCE, settings.selectionModeCT);
    FDragActions->actions().at(settings.dragAction)->setChecked(true);
    FMiAutoActivate->setChecked(settings.autoActivateWebColorEdit);
    FMiAutoSelectFirst->setChecked(settings.autoSelectFirstColor);
    FMiAutoApply->setChecked(settings.autoApplyColorMovementsToPixels);
    FMiAutoCommit->setChecked(settings.autoCommitMovement);
    FAreaSwitch->setCurrentIndex(settings.showEditors ? 1 : 0);
    FUpdatingControls = false;
    setTransportModeFromDragAction();
    showArea(settings.showEditors);
}

TFloatingPaletteSettings TDlgFloatingPalette::currentSettings() const
{
    TFloatingPaletteSettings settings;
    settings.pageIndex = currentPage();
    settings.selectionModeCE = selectionModeCE();
    settings.selectionModeCT = selectionModeCT();
    // With no drag action checked the index is -1 and moving is stored, the same fallback as in
    // setTransportModeFromDragAction.
    const qsizetype drag = FDragActions->actions().indexOf(FDragActions->checkedAction());
    settings.dragAction = drag < 0 ? fdaMove : static_cast<TFloatingPaletteDragAction>(drag);
    settings.showEditors = editAreaShown();
    settings.autoActivateWebColorEdit = FMiAutoActivate->isChecked();
    settings.autoSelectFirstColor = FMiAutoSelectFirst->isChecked();
    settings.autoApplyColorMovementsToPixels = FMiAutoApply->isChecked();
    settings.autoCommitMovement = FMiAutoCommit->isChecked();
    return settings;
}

// --- Following the project ----------------------------------------------------------------------

TProject* TDlgFloatingPalette::project() const
{
    // Read anew on each call, because the program's project can change or be null between two
    // events. Callers test it and hold it no longer than they need it.
    return CurrentProject;
}

// Slot that the bars and the web colour field edit. The clamp makes it fit the byte index of the
// table: -1 becomes 0 and 300 becomes 255.
int32_t TDlgFloatingPalette::foregroundEntry() const
{
    return std::clamp(FGrid.getForegroundColor(), 0, 255);
}

bool TDlgFloatingPalette::editAreaShown() const
{
    return FAreaSwitch->currentIndex() == 1;
}

// The Select area counts as the RGB page, whatever page the hidden editors stand on. Marks,
// pointer shape and the web colour field follow this value, not currentPage.
int32_t TDlgFloatingPalette::activePage() const
{
    return editAreaShown() ? currentPage() : pgRGB;
}

// Opens an edit cycle on the project and starts the working table from its undo palette, the state
// discardCycle goes back to. When there is no project or the cycle does not start, it is closed;
// the editing methods test isOpen and then do nothing.
void TDlgFloatingPalette::startEditCycle()
{
    TProject* current = project();
    if (current == nullptr || !FCycle.start(*current)) {
        FCycle.close();
        return;
    }
    FCurrentPalette->setPalette(FCycle.undoPalette());
}

// Brings grid, editors and actions in line with the project, its active frame and layer. It runs
// after each commit and after changes made elsewhere, and in the ordinary case ends with a new
// edit cycle open.
void TDlgFloatingPalette::loadDataFromProject()
{
    TProject* current = project();
    if (current != nullptr) {
        // A pending change belongs to the frame it was made on. It has to be cancelled before the
        // members below move on to the new project or frame.
        if (current != FCurrentProject || current->getActiveFrameIndex() != FCurrentFrameIdx)
            cancelPendingOperations();
        FCurrentProject = current;
        FCurrentPalette->setChannelBitDepthSettings(current->projectSettings()->channels());
        FGrid.setStencil(current->stencil());
        FAutoUpdateStencilShown = AppPresets.autoUpdateStencilOnSwitch;
        if (FCheckBoxUpdateStencil != nullptr)
            FCheckBoxUpdateStencil->setChecked(FAutoUpdateStencilShown);
        FCurrentFrameIdx = current->getActiveFrameIndex();
        FQuickActionPending = qpaNone;

        const TFrameContainer* container = current->getSelectedLayerFrameContainer();
        // Without a container or a frame the working table keeps the colours it had.
        const TFrame* frame = container != nullptr ? container->getFrame(FCurrentFrameIdx) : nullptr;
        if (frame != nullptr)
            FCurrentPalette->setPalette(*frame->getRgbTablePtr());
        FGrid.setPaletteColors(FCurrentPalette->rgbTable());

        // On the alpha plane the colours can be picked but not edited: the controls below the grid
        // are hidden and the cycle is closed.
        FAlphaPaletteMode = current->layerStack()->mainEditPlane() == fctAlpha;
        const TProjectLayer* layer = current->layerStack()->activeLayerWithFrames();
        // No layer and a negative index both reach the grid as -1, for no transparent slot.
        FGrid.setTransparentColor(layer != nullptr && layer->transparentColor() >= 0 ? layer->transparentColor() : -1);

        FBits = TChannelBitDepthSettings{};
        FPanelBottomControls->setVisible(!FAlphaPaletteMode);
        if (!FAlphaPaletteMode) {
            FBits = current->projectSettings()->channels();
            // While the single colour dialog is open the running cycle must stay. A new one would
            // lose the undo palette that gridDoubleClick goes back to when the dialog is
            // cancelled.
            if (!FColorEditingInProgress)
                startEditCycle();
            refreshValueControls();
        } else {
            FCycle.close();
            FUpdatingControls = true;
            // Forced to the RGB page with the handlers held off; applyRenderOptions is then called
            // once by hand.
            setCurrentPage(pgRGB);
            FUpdatingControls = false;
            applyRenderOptions();
        }
    } else {
        // Without a project the window shows the global colours. The closed cycle keeps the
        // editing methods from changing them.
        if (const TColorTable* global = GetActiveColorTable())
            FCurrentPalette->setPalette(global->rgbTable());
        FCurrentPalette->setChannelBitDepthSettings(TChannelBitDepthSettings{});
        FGrid.setPaletteColors(FCurrentPalette->rgbTable());
        FGrid.setStencil(nullptr);
        FGrid.setTransparentColor(-1);
        FCurrentProject = nullptr;
        FAlphaPaletteMode = false;
        FCycle.close();
        FBits = TChannelBitDepthSettings{};
    }
    if (SharedGlobalUIValues != nullptr) {
        FGrid.setForegroundColor(SharedGlobalUIValues->foregroundDrawingColor());
        FGrid.setBackgroundColor(SharedGlobalUIValues->backgroundDrawingColor());
    }
    // From here on the steps are the same with and without a project. The action lists come last,
    // as they depend on the page, which may have just been changed.
    layoutGrid();
    redraw();
    updateInfoLine(-1);
    updateCaption();
    updatePointer(false);
    updateActionLists();
}

void TDlgFloatingPalette::layoutGrid()
{
    // At least 1 in each direction, so that a box that has no size yet still gives the grid usable
    // numbers.
    const int32_t width = std::max(1, FPaintBox->width());
    const int32_t height = std::max(1, FPaintBox->height());
    // Integer division: 47 / 16 is 2, so the window is widened, while 48 / 16 is 3 and passes. A
    // hidden window is left at its size.
    if (width / GridSize < 3 && isVisible())
        setClientWidth(MinimumClientWidth);
    // Multiplying by the number of rows gives the height back: 200 / 16 = 12.5, and 12.5 * 16 =
    // 200. Only a height below 16 is changed, to one pixel for each row.
    const float slotHeight = static_cast<float>(height) / GridSize;
    FGrid.resize(width, std::max(GridSize, static_cast<int32_t>(std::lround(slotHeight * GridSize))));
}

// Draws the whole grid into its bitmap now and merely schedules the copy to the screen. It is
// needed after any change of selection, marks or modes; for colour changes alone liveWrite takes
// the cheaper way through updateSlots.
void TDlgFloatingPalette::redraw()
{
    FGrid.render();
    FPaintBox->update();
}

// Repaints only the slots whose flag is set. The grid's bitmap must already hold their new look,
// as nothing is rendered here.
void TDlgFloatingPalette::updateSlots(const TBoolArray8& entries)
{
    // When all entries changed, one full update replaces a region made of 256 rectangles.
    if (std::all_of(entries.begin(), entries.end(), [](bool entry) { return entry; })) {
        FPaintBox->update();
        return;
    }
    // A slot's marks stay when only its colour changes, and none reaches
    // more than a pixel beyond its slot.
    QRegion changed;
    for (int32_t index = 0; index < 256; ++index) {
        if (!entries[static_cast<size_t>(index)])
            continue;
        const TRect slot = FGrid.getColorSlotRect(index);
        changed += QRect(slot.left, slot.top, slot.right - slot.left, slot.bottom - slot.top).adjusted(-1, -1, 1, 1);
    }
    if (!changed.isEmpty())
        FPaintBox->update(changed);
}

// Tells the grid what to draw and how a click selects on the active page. It has to run after each
// change of page or area, since the options are built from nothing and do not add to the earlier
// ones.
void TDlgFloatingPalette::applyRenderOptions()
{
    TRenderOptions options;
    options.include(roSingleColor);
    options.include(roTransparentColor);
    switch (activePage()) {
    case pgEdit:
    case pgContrast:
        options.include(roSelection);
        options.include(roMarks);
        break;
    case pgStencil: options.include(roStencil); break;
    default: break;
    }
    FGrid.setRenderOptions(options);
    const int32_t page = activePage();
    // The field edits one slot, the foreground entry, which makes sense on the RGB and HSL pages
    // only. The Select area counts as RGB here, so the field works there too.
    FEditWebColor->setEnabled(page == pgRGB || page == pgHSL);
    // The Edit and Contrast pages each keep their own selection mode but share one grid, so the
    // mode is loaded again on each switch. The RGB and HSL pages leave the last one in place, as
    // they select nothing.
    if (page == pgEdit)
        FGrid.setSelectionMode(selectionModeCE());
    else if (page == pgContrast)
        FGrid.setSelectionMode(selectionModeCT());
    else if (page == pgStencil)
        FGrid.setSelectionMode(csmSingle);
    if (page == pgRGB || page == pgHSL) {
        refreshWebColor();
        renderColorBars();
    }
    redraw();
    updateEditActions();
}

// Shows the entry's number and colour. With an index outside 0..255, for which callers pass -1,
// the line gives the page's hint in the Edit area and stays empty in the Select area.
void TDlgFloatingPalette::updateInfoLine(int32_t index)
{
    QString text;
    if (index >= 0 && index <= 255) {
        const TRGBTableEntry color = FCurrentPalette->getColorEntry(static_cast<uint8_t>(index));
        std::optional<int32_t> used;
        // The use count appears only if the counts are current. They are not taken here, because
        // this runs on each mouse move and counting goes through the whole project.
        if (FStatisticsUpToDate)
            used = FStatistics->colorCounts()[static_cast<size_t>(index)];
        text = FloatingPaletteInfoText(index, color, FAlphaPaletteMode, used);
    } else if (editAreaShown()) {
        text = GetText(QString::fromLatin1(PageInfoHints[currentPage()]));
    }
    FLblColorDetails->setText(text);
    FLblColorDetails->setToolTip(text);
}

void TDlgFloatingPalette::updateCaption()
{
    if (editAreaShown())
        setCaption(WindowTitle + QStringLiteral(" - ") + QString::fromLatin1(PageHints[currentPage()]));
    else
        setCaption(WindowTitle + QStringLiteral(" - ") + FAreaSwitch->tabText(0));
}

// Decides which actions are enabled from the area, the page and the focus of the web colour field,
// and must run when one of these changes. While the field has the focus these lists are all off,
// so that typed letters reach it and do not start a function.
void TDlgFloatingPalette::updateActionLists()
{
    const bool webFocused = FEditWebColor->hasFocus();
    const int32_t page = currentPage();
    const bool edit = editAreaShown();
    const bool functions = !webFocused && edit && (page == pgEdit || page == pgContrast);
    const bool rampRgb = !webFocused && (!edit || page == pgRGB);
    const bool rampHsl = !webFocused && edit && page == pgHSL;
    const bool copySwap = !webFocused && (!edit || page == pgRGB || page == pgHSL);
    for (QAction* action : FFunctionActions)
        action->setEnabled(functions);
    for (QAction* action : FQuickRampRgbActions)
        action->setEnabled(rampRgb);
    for (QAction* action : FQuickRampHslActions)
        action->setEnabled(rampHsl);
    for (QAction* action : FQuickCopySwapActions)
        action->setEnabled(copySwap);
    FBtnRemapColors->setEnabled(!edit || page != pgStencil);
    // The loop above has just enabled all functions alike. updateEditActions then takes back those
    // that a pending movement or an empty selection forbids, so it has to come second.
    if (functions)
        updateEditActions();
    // Last, because it reports the keys of the actions that are enabled now.
    publishShortcuts();
}

// Hands the sink the keys this window claims: those of its enabled actions while it is the active
// tool window and the web colour field is not in use. In other cases the list is empty and no key
// is claimed.
void TDlgFloatingPalette::publishShortcuts()
{
    if (!FShortcutSink)
        return;
    QList<TShortCut> keys;
    if (isActiveToolWindow() && !FEditWebColor->hasFocus())
        for (QAction* action : actions())
            if (action->isEnabled() && !action->shortcut().isEmpty())
                keys.append(ShortCutFromKeySequence(action->shortcut()));
    FShortcutSink(keys);
}

// Chooses the mouse pointer for the grid from page, mode and slot. The numbers are keys of the
// program's cursor table.
void TDlgFloatingPalette::updatePointer(bool leftButtonHeld)
{
    int32_t number = 28;
    const QPoint at = FPaintBox->mapFromGlobal(QCursor::pos());
    const int32_t entry = FGrid.getColorIndex(at.x(), at.y(), true);
    switch (activePage()) {
    case pgRGB:
    case pgHSL: number = FQuickActionPending != qpaNone ? 35 : 28; break;
    case pgEdit:
        // Tested before the pending movement, because pressing on a selected slot starts a drag
        // whether or not something is pending.
        if (FGrid.inSelection(entry))
            number = 26;
        else if (movementPending() || FGrid.overlayPalette() != nullptr)
            number = leftButtonHeld ? 26 : 27;
        else
            number = FGrid.getSelectionMode() == csmSingle ? 25 : FGrid.getSelectionMode() == csmFloating ? 34 : 33;
        break;
    case pgContrast:
        number = FGrid.getSelectionMode() == csmSingle ? 25 : FGrid.getSelectionMode() == csmFloating ? 34 : 33;
        break;
    case pgStencil: number = 30; break;
    default: break;
    }
    // This runs on each mouse move, so the cursor is set only when its number changes.
    if (number == FCursorNumber)
        return;
    FCursorNumber = number;
    if (const std::optional<QCursor> cursor = ProgramCursor(number))
        FPaintBox->setCursor(*cursor);
}

// The common end of a change of page or area. An armed quick action does not outlive it, since its
// key may not be enabled on the new page.
void TDlgFloatingPalette::pageChanged()
{
    FQuickActionPending = qpaNone;
    updateInfoLine(-1);
    updateCaption();
    updatePointer(false);
    updateActionLists();
}

// Switches between the Select and the Edit area. The pages must exist and be shown or hidden
// before the height is measured, and the grid is laid out only after the window has its new
// height.
void TDlgFloatingPalette::showArea(bool editArea)
{
    FUpdatingControls = true;
    FAreaSwitch->setCurrentIndex(editArea ? 1 : 0);
    FUpdatingControls = false;
    // Settled before applyRenderOptions gives the grid another selection mode and other marks.
    if (project() != nullptr)
        finishPendingOperations();
    if (editArea)
        ensurePages();
    if (FPages != nullptr)
        FPages->setVisible(editArea);
    applyRenderOptions();
    pageChanged();
    // Measured after the pages have been shown or hidden, because the least height comes from the
    // layout as it is now.
    keepContentHeight();
    layoutGrid();
    redraw();
}

void TDlgFloatingPalette::keepContentHeight()
{
    // The edit area's rows would be drawn over each other in a lower window.
    int32_t least = MinimumWindowSide;
    if (editAreaShown() && layout() != nullptr)
        least = std::max(least, layout()->totalMinimumSize().height());
    // Raising the minimum size can make the window grow at once. Comparing the bounds before and
    // after tells whether it did; if not, or if the window is hidden, its place is left alone.
    const TRectangle before = getPosition();
    SetFittingMinimumSize(*this, QSize(MinimumWindowSide, least));
    const TRectangle grown = getPosition();
    if (grown.height <= before.height || !isVisible())
        return;
    // Where it covers none of the other tool windows when there is room, else
    // the least of them; it keeps its foot where it can, as the arrangement
    // puts it at the foot of its column.
    std::vector<TRectangle> others;
    for (const TToolingForm* form : ToolingForms())
        if (form != this && form->isWindow() && form->isVisible())
            others.push_back(form->getPosition());
    const QRect available = AvailableScreenArea(*this);
    const TRectangle area =
        TRectangle::fromValues(available.x(), available.y(), available.width(), available.height());
    move(before.left, GrownWindowTop(before, grown.height, area, others));
    fitIntoAvailableArea();
}

void TDlgFloatingPalette::setWindowBounds(const TRectangle& bounds)
{
    // A place lower than the window may be keeps its foot.
    TRectangle area = bounds;
    if (area.height < minimumHeight()) {
        // Given top 500 and height 100 with a minimum of 160, the top becomes 440 and the height
        // 160, so the foot stays at 600.
        area.top -= minimumHeight() - area.height;
        area.height = minimumHeight();
    }
    TToolingForm::setWindowBounds(area);
}

// Shows the page and the Edit area with it, and finishes pending edits before leaving the old
// page.
void TDlgFloatingPalette::setPage(int32_t page)
{
    if (currentPage() != page) {
        if (project() != nullptr)
            finishPendingOperations();
        // The page handlers are held off because showArea or the last branch does their work, so
        // it is done once.
        FUpdatingControls = true;
        setCurrentPage(page);
        FUpdatingControls = false;
    }
    if (!editAreaShown())
        showArea(true);
    else {
        applyRenderOptions();
        pageChanged();
    }
}

// Adds one slot to the selection or takes it out, and shows a page on which the selection can be
// seen. Indexes outside 0..255 are ignored and leave pending changes alone.
void TDlgFloatingPalette::selectColor(int32_t index, bool select)
{
    if (index < 0 || index > 255)
        return;
    // Dropped before the selection changes, since a pending movement or shift belongs to the old
    // selection.
    cancelPendingOperations();
    if (currentPage() != pgEdit && currentPage() != pgContrast)
        setPage(pgEdit);
    else if (!editAreaShown())
        showArea(true);
    TBoolArray8 flags = FGrid.getBooleanSelection();
    flags[static_cast<size_t>(index)] = select;
    FGrid.setBooleanSelection(flags);
    redraw();
    updateEditActions();
}

void TDlgFloatingPalette::ensureStencilTab()
{
    setPage(pgStencil);
}

// RGB and HSL are the first two pages, so any later one is replaced by RGB. The area switch is not
// touched.
void TDlgFloatingPalette::ensureRgbHslTab()
{
    if (currentPage() > pgHSL) {
        setCurrentPage(pgRGB);
    }
}

void TDlgFloatingPalette::toggleSelectEditArea()
{
    if (isVisible())
        showArea(!editAreaShown());
}

void TDlgFloatingPalette::storeActiveArea()
{
    FStoredEditTabIndex = currentPage();
    FStoredOverallAreaTabIndex = FAreaSwitch->currentIndex();
}

// Goes back to what storeActiveArea saved last. The page is set first, so that showArea sets up
// the grid for the right one.
void TDlgFloatingPalette::restoreActiveArea()
{
    setCurrentPage(FStoredEditTabIndex);
    showArea(FStoredOverallAreaTabIndex == 1);
}

int32_t TDlgFloatingPalette::getPreferredHeight(int32_t precalculated)
{
    return FloatingPalettePreferredHeight(precalculated);
}

// --- Edit cycle ------------------------------------------------------------------------------------

void TDlgFloatingPalette::liveWrite()
{
    // The common way of an edit made with the bars: to the frame, then to the grid, of which only
    // the changed slots are repainted. The other parts hear of it when the timer fires, which
    // keeps a dragged bar quick.
    FCycle.writeLive(FCurrentPalette->rgbTable());
    FGrid.setPaletteColors(FCurrentPalette->rgbTable());
    updateSlots(FGrid.renderChanges());
    // Writing the text while the user types in it would move the cursor and replace what was
    // typed.
    if (!FEditWebColor->hasFocus())
        refreshWebColor();
    restartUpdateTimer();
}

void TDlgFloatingPalette::restartUpdateTimer()
{
    FUpdateTimer.start();
}

// Also called directly by flushPreview, which is why it stops the timer itself.
void TDlgFloatingPalette::updateTimerFired()
{
    FUpdateTimer.stop();
    // A dragged movement and a contrast shift change only the working table and restart the timer,
    // so this is where their preview reaches the frame.
    FCycle.writeLive(FCurrentPalette->rgbTable());
    sendPalettesChanged();
}

// Sends a waiting preview now. Callers use it before they record an edit, so that the announcement
// is not left over for the next one.
void TDlgFloatingPalette::flushPreview()
{
    if (FUpdateTimer.isActive())
        updateTimerFired();
}

void TDlgFloatingPalette::sendPalettesChanged()
{
    Announce(this, TUiUpdateElementsSet{ueColorPalettes});
    UpdateViews(vumAll);
}

// Records the working table as one step. A pixel map tells where each entry went, so that pixels
// can follow their colours; null records the colours alone.
void TDlgFloatingPalette::commitPalette(const TIntArray8* pixelMap, bool moveKeepsBackup)
{
    // A timer still running would write and announce once more after the commit, into the next
    // cycle.
    FUpdateTimer.stop();
    const TPaletteEditCycle::TResult result = FCycle.commit(FCurrentPalette->rgbTable(), pixelMap, moveKeepsBackup);
    // The change was not kept, so the table goes back to the undo palette and the grid loses its
    // overlay and movement. Otherwise it would go on showing colours the frame does not have.
    if (result == TPaletteEditCycle::Discarded) {
        FCurrentPalette->setPalette(FCycle.undoPalette());
        FGrid.resetOverlayPalette();
        FGrid.resetMovement();
    }
    setTransportModeFromDragAction();
    sendPalettesChanged();
    // Reads the recorded state back and opens the next cycle on it.
    loadDataFromProject();
}

// Resets the cycle and the working table but not the grid. Callers follow it with resetMoveState,
// contrastBarsChanged or a full reload to make the slots match.
void TDlgFloatingPalette::discardCycle()
{
    FCycle.discard();
    FCurrentPalette->setPalette(FCycle.undoPalette());
}

// Records what changed since the cycle opened. If the colours are the same as before, no step is
// made and the cycle stays open.
void TDlgFloatingPalette::finishEditCycle()
{
    if (!FCycle.isOpen())
        return;
    // Read before the commit, because commitPalette sets the transport mode anew from the drag
    // action.
    const bool pending = movementPending();
    const TColorTransportMode mode = FGrid.getTransportMode();
    const bool applyPixels = FMiAutoApply->isChecked();
    // Pixels follow only for removing, swapping and moving, and only if the user asked for it. The
    // other modes hand over no map.
    const bool moves = applyPixels && pending && (mode == ctmRemove || mode == ctmSwap || mode == ctmMove);
    if (!FCycle.changed(FCurrentPalette->rgbTable()))
        return;
    commitPalette(moves ? &FGrid.overallMoveMap() : nullptr, applyPixels && pending && mode != ctmFloating);
}

// Drops what is pending and leaves the frame's recorded colours. A finished bar or web colour edit
// is not a pending operation here and stays in the open cycle.
void TDlgFloatingPalette::cancelPendingOperations()
{
    // isVisibleTo asks whether the button would show together with the window, so the test also
    // works while the window is hidden. A paste made on the Contrast page shows no Cancel button,
    // hence the extra test for the floating mode at the end.
    if (FBtnCancelCE != nullptr && FBtnCancelCE->isVisibleTo(this) && currentPage() == pgEdit)
        cancelMovement();
    else if (contrastPending())
        cancelContrast();
    else if (FGrid.getTransportMode() == ctmFloating)
        cancelMovement();
}

// The counterpart of cancelPendingOperations: it keeps what is pending. The last branch records
// plain colour edits and puts the modes and contrast bars back to rest.
void TDlgFloatingPalette::finishPendingOperations()
{
    // A paste counts through its overlay even when no movement is active.
    if (movementPending() || FGrid.overlayPalette() != nullptr) {
        applyPendingMovement();
    } else if (contrastPending()) {
        applyContrast();
    } else {
        finishEditCycle();
        setTransportModeFromDragAction();
        updateEditActions();
        resetContrastControls();
        FGrid.resetMovement();
    }
}

// Counts the project's colours if the last count is out of date. Counting visits the frames of the
// whole project, so the result is kept until some change clears the flag. False means there is no
// project to count.
bool TDlgFloatingPalette::ensureStatistics()
{
    TProject* current = project();
    if (current == nullptr)
        return false;
    if (!FStatisticsUpToDate) {
        CountProjectColors(*current, *FStatistics);
        FStatisticsUpToDate = true;
    }
    return true;
}

// --- Colour pages ----------------------------------------------------------------------------------

void TDlgFloatingPalette::refreshValueControls()
{
    showEntryValues(static_cast<uint8_t>(foregroundEntry()));
    renderColorBars();
    refreshWebColor();
}

// The values are stored even when no page exists, so that ensurePages can show them later.
void TDlgFloatingPalette::showEntryValues(uint8_t entry)
{
    FCurrentPalette->getColorRGB(entry, FShownRgb[0], FShownRgb[1], FShownRgb[2]);
    FCurrentPalette->getColorHSL(entry, FShownHsl[0], FShownHsl[1], FShownHsl[2]);
    writeShownValues();
}

void TDlgFloatingPalette::writeShownValues()
{
    if (FPages == nullptr)
        return;
    // setValue fires the bars' handlers. Without the flag, showing a colour would count as an edit
    // and write the values back, rounded on the way between RGB and HSL.
    FUpdatingControls = true;
    for (int32_t c = 0; c < 3; ++c) {
        FRgbBars[c]->setValue(FShownRgb[c]);
        FRgbValueLabels[c]->setText(QString::number(FShownRgb[c]));
        FHslBars[c]->setValue(FShownHsl[c]);
        FHslValueLabels[c]->setText(QString::number(FShownHsl[c]));
    }
    FUpdatingControls = false;
}

void TDlgFloatingPalette::refreshWebColor()
{
    const QSignalBlocker blocker(FEditWebColor);
    FEditWebColor->setText(WebColorText(FCurrentPalette->getColorEntry(static_cast<uint8_t>(foregroundEntry()))));
}

void TDlgFloatingPalette::renderColorBars()
{
    // The bars ask for their colours when they are painted (only the shown page's).
    if (FPages == nullptr)
        return;
    // The strips of both pages are marked as out of date, because a change of one value shifts the
    // colours along the others.
    for (int32_t c = 0; c < 3; ++c) {
        FRgbImages[c]->invalidate();
        FHslImages[c]->invalidate();
    }
}

// Gives each pixel the colour the entry would get with this channel's bar at that place; the other
// two channels are read from their bars.
void TDlgFloatingPalette::fillRgbBar(int32_t channel, QRgb* row, int32_t width) const
{
    const int32_t bits[3] = {FBits.redBits, FBits.greenBits, FBits.blueBits};
    int32_t channels[3] = {FRgbBars[0]->value(), FRgbBars[1]->value(), FRgbBars[2]->value()};
    for (int32_t x = 0; x < width; ++x) {
        channels[channel] = TColorProcessing::rebit(BarValue(x, width, 255), bits[channel]);
        row[x] = qRgb(channels[0], channels[1], channels[2]);
    }
}

void TDlgFloatingPalette::fillHslBar(int32_t component, QRgb* row, int32_t width) const
{
    const int32_t maxima[3] = {359, 100, 100};
    int32_t values[3] = {FHslBars[0]->value(), FHslBars[1]->value(), FHslBars[2]->value()};
    for (int32_t x = 0; x < width; ++x) {
        values[component] = BarValue(x, width, maxima[component]);
        int32_t r = 0;
        int32_t g = 0;
        int32_t b = 0;
        TColorProcessing::HSL2RGB(values[0], values[1], values[2], r, g, b);
        // Rounded like a real edit, so the strip shows colours the project's channel depth can
        // hold.
        TColorProcessing::rebit(FBits, r, g, b);
        row[x] = qRgb(r, g, b);
    }
}

void TDlgFloatingPalette::rgbBarChanged(int32_t channel)
{
    // Skips changes made by the code itself, and all changes while there is no open cycle to write
    // them to.
    if (FUpdatingControls || !FCycle.isOpen())
        return;
    const int32_t bits[3] = {FBits.redBits, FBits.greenBits, FBits.blueBits};
    const auto entry = static_cast<uint8_t>(foregroundEntry());
    int32_t rgb[3];
    // The other two channels come from the table and not from their bars, so only the channel that
    // was moved changes.
    FCurrentPalette->getColorRGB(entry, rgb[0], rgb[1], rgb[2]);
    rgb[channel] = TColorProcessing::rebit(FRgbBars[channel]->value(), bits[channel]);
    FCurrentPalette->setColorRGB(entry, rgb[0], rgb[1], rgb[2]);
    liveWrite();
    // All controls are written again: the HSL values follow from the new colour, and the bar
    // returns to the snapped value.
    refreshValueControls();
    updateInfoLine(entry);
}

void TDlgFloatingPalette::hslBarChanged()
{
    if (FUpdatingControls || !FCycle.isOpen())
        return;
    const auto entry = static_cast<uint8_t>(foregroundEntry());
    FCurrentPalette->setColorHSL(entry, FHslBars[0]->value(), FHslBars[1]->value(), FHslBars[2]->value());
    liveWrite();
    // Only the labels are renewed, from the bars as they stand. Reading the colour back could give
    // other values, since a gray, for instance, has no hue of its own, and the thumb would jump
    // under the user's hand.
    for (int32_t c = 0; c < 3; ++c)
        FHslValueLabels[c]->setText(QString::number(FHslBars[c]->value()));
    renderColorBars();
    updateInfoLine(entry);
}

// Takes each keystroke at once as a preview. The edit is recorded when the field loses the focus,
// in webColorLeft, for which the flag is set here.
void TDlgFloatingPalette::webColorEdited(const QString& text)
{
    FWebCodeChanged = true;
    if (!FCycle.isOpen())
        return;
    const auto entry = static_cast<uint8_t>(foregroundEntry());
    FCurrentPalette->setColorEntry(entry, WebColorValue(text.toUpper(), FBits));
    FCycle.writeLive(FCurrentPalette->rgbTable());
    FGrid.setPaletteColors(FCurrentPalette->rgbTable());
    redraw();
    // This and the call after it do the work of refreshValueControls except for the web colour
    // field, whose text the user is just typing.
    showEntryValues(entry);
    renderColorBars();
    updateInfoLine(entry);
    restartUpdateTimer();
}

void TDlgFloatingPalette::webColorLeft()
{
    // The focus has moved on, so the actions that were off during typing can take their keys
    // again.
    updateActionLists();
    if (FWebCodeChanged) {
        flushPreview();
        finishEditCycle();
    }
}

// Turns a place on a colour strip into a value of the bar above it; setting the bar then runs the
// usual edit. On a strip 200 pixels wide x = 50 gives 50 * 255 / 200 = 63, or 50 * 359 / 200 = 89
// for the hue. Places beyond the ends count as the ends.
void TDlgFloatingPalette::colorBarMouse(QWidget* bar, int32_t x)
{
    const int32_t width = std::max(1, bar->width());
    for (int32_t c = 0; c < 3; ++c) {
        if (bar == FRgbImages[c])
            FRgbBars[c]->setValue(std::clamp(x, 0, width) * 255 / width);
        if (bar == FHslImages[c])
            FHslBars[c]->setValue(std::clamp(x, 0, width) * (c == 0 ? 359 : 100) / width);
    }
}

// Only arms the action. The next left click on the grid runs it from the foreground entry to the
// slot clicked, see gridMousePress.
void TDlgFloatingPalette::armQuickAction(TQuickPaletteAction action)
{
    if (project() == nullptr)
        return;
    FQuickActionPending = action;
    updatePointer(false);
}

// --- Grid mouse ------------------------------------------------------------------------------------

void TDlgFloatingPalette::chooseDrawingColor(int32_t index, bool foreground)
{
    if (SharedGlobalUIValues == nullptr)
        return;
    if (foreground) {
        // The brush takes the new drawing colour but keeps its transparent one.
        if (CurrentBitmapBrush != nullptr)
            CurrentBitmapBrush->setColors(static_cast<uint8_t>(index), CurrentBitmapBrush->transparentColor());
        SharedGlobalUIValues->setForegroundDrawingColor(index);
        FGrid.setForegroundColor(index);
    } else {
        SharedGlobalUIValues->setBackgroundDrawingColor(index);
        FGrid.setBackgroundColor(index);
    }
    if (TAppEventQueue* queue = AppEventQueue()) {
        TDrawingColorChangedEvent event;
        queue->process(&event, false);
    }
}

// Sends the press to the page that handles it. In the Select area and on the RGB and HSL pages the
// right button picks the background colour, and the left one runs an armed quick action or picks
// the foreground colour.
void TDlgFloatingPalette::gridMousePress(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int32_t entry = FGrid.getColorIndex(at.x(), at.y(), true);
    // Kept for gridDoubleClick, which gets no position of its own.
    FLatestColorClicked = entry;
    const bool left = event->button() == Qt::LeftButton;
    const bool right = event->button() == Qt::RightButton;
    // With this option a press picks a drawing colour on the Edit, Contrast and Stencil pages too.
    // An armed quick action prevents it, because the action starts from the foreground entry that
    // would be replaced here.
    if (FMiAutoSelectFirst->isChecked() && FQuickActionPending == qpaNone && (left || right))
        chooseDrawingColor(entry, left);
    const int32_t page = currentPage();
    if (editAreaShown() && page == pgEdit) {
        editPagePress(event, entry);
        return;
    }
    if (editAreaShown() && page == pgContrast) {
        contrastPagePress(event, entry);
        return;
    }
    if (editAreaShown() && page == pgStencil) {
        stencilPageMouse(event, true);
        return;
    }
    if (!left && !right)
        return;
    // The edit of the old foreground entry is announced and recorded before another entry takes
    // its place.
    flushPreview();
    finishEditCycle();
    if (right) {
        chooseDrawingColor(entry, false);
    } else {
        const TQuickPaletteAction quick = FQuickActionPending;
        if (quick != qpaNone && FCycle.isOpen()) {
            // Used up by one click, even when the action then changes nothing.
            FQuickActionPending = qpaNone;
            if (RunQuickPaletteAction(*FCurrentPalette, quick, foregroundEntry(), entry)) {
                FCycle.writeLive(FCurrentPalette->rgbTable());
                finishEditCycle();
            }
            updatePointer(false);
        } else {
            chooseDrawingColor(entry, true);
        }
    }
    FGrid.setPaletteColors(FCurrentPalette->rgbTable());
    refreshValueControls();
    redraw();
    // With this option the next keys typed replace the colour code. Without it the focus returns
    // to the grid, so that the window's keys work again.
    if (FMiAutoActivate->isChecked()) {
        FEditWebColor->setFocus();
        FEditWebColor->selectAll();
    } else if (FEditWebColor->hasFocus()) {
        FPaintBox->setFocus();
    }
}

void TDlgFloatingPalette::gridMouseMove(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // With Ctrl held and no button down the info line stays on the slot it showed last, so the
    // pointer can leave without losing it.
    if (!(event->modifiers() & Qt::ControlModifier) || event->buttons() != Qt::NoButton)
        updateInfoLine(FGrid.getColorIndex(at.x(), at.y(), true));
    updatePointer(event->buttons() & Qt::LeftButton);
    if (!editAreaShown())
        return;
    switch (currentPage()) {
    case pgEdit: editPageMove(event); break;
    case pgContrast: contrastPageMove(event); break;
    case pgStencil:
        if (event->buttons() & (Qt::LeftButton | Qt::RightButton))
            stencilPageMouse(event, false);
        break;
    default: break;
    }
}

void TDlgFloatingPalette::gridMouseRelease(QMouseEvent*)
{
    // With auto commit a dragged movement is applied as soon as the button is let go. A paste is
    // left out, so it can be dragged several times before it is applied.
    if (editAreaShown() && currentPage() == pgEdit && FMiAutoCommit->isChecked() && movementPending()
        && FGrid.getTransportMode() != ctmFloating)
        applyPendingMovement();
}

void TDlgFloatingPalette::gridDoubleClick()
{
    TProject* current = project();
    if (FAlphaPaletteMode || current == nullptr || !FCycle.isOpen())
        return;
    // Unapplied changes are dropped and finished ones recorded first, so that the colour chosen in
    // the dialog becomes a step of its own.
    cancelPendingOperations();
    flushPreview();
    finishEditCycle();
    const auto entry = static_cast<uint8_t>(std::clamp(FLatestColorClicked, 0, 255));
    // The editor reports its colour while the user edits: the frame shows it
    // at once, and the edit cycle records it (or drops it) when the editor closes.
    TDlgSingleColorEdit editor(this, current, QString::fromLatin1(TColorDialogUtil::GeneralPicksKey));
    editor.setUpdateListener([this, current, entry](uint8_t red, uint8_t green, uint8_t blue, int32_t) {
        // The dialog runs an event loop, during which the project may change or the cycle close.
        // Its reports are then ignored.
        if (project() != current || !FCycle.isOpen())
            return;
        FCurrentPalette->setColorRGB(entry, TColorProcessing::RGBToColorRGB(red, green, blue));
        FCycle.writeLive(FCurrentPalette->rgbTable());
        UpdateViews(vumAll);
        restartUpdateTimer();
    });
    editor.setSelectedColorIndex(entry, FCurrentPalette->rgbTable()[entry]);
    // While this is set, loadDataFromProject and formActivate open no new cycle and formDeactivate
    // does not finish the running one, though the dialog takes the activation from this window.
    FColorEditingInProgress = true;
    const bool chosen = editor.exec() == mrOk;
    FColorEditingInProgress = false;
    // The outcome is announced below in either case, so a preview still waiting is not needed.
    FUpdateTimer.stop();
    if (project() == current && FCycle.isOpen()) {
        if (chosen) {
            // The editor's last change may not have been reported yet.
            const auto chosenColor = static_cast<uint32_t>(editor.getSelectedColor());
            FCurrentPalette->setColorRGB(entry, TColorProcessing::BGRToRGB(chosenColor));
            FCycle.writeLive(FCurrentPalette->rgbTable());
            finishEditCycle();
        } else {
            // Cancelling goes back to the undo palette of the cycle that was open when the dialog
            // started.
            cancelPendingOperations();
            discardCycle();
        }
    }
    sendPalettesChanged();
    loadDataFromProject();
}

// --- Edit page -------------------------------------------------------------------------------------

bool TDlgFloatingPalette::movementPending() const
{
    return FGrid.isMovementActive();
}

// Besides following the drag buttons this ends the floating mode of a paste, which is why commits
// and cancels call it too. With no action checked it falls back to moving.
void TDlgFloatingPalette::setTransportModeFromDragAction()
{
    const qsizetype index = FDragActions->actions().indexOf(FDragActions->checkedAction());
    FGrid.setTransportMode(TransportModeOf(index < 0 ? fdaMove : static_cast<TFloatingPaletteDragAction>(index)));
}

void TDlgFloatingPalette::setSelectionModeCE(TColorSelectionMode mode)
{
    // A pending change was made with the old kind of selection, so it is dropped before the mode
    // changes.
    cancelPendingOperations();
    FGrid.setSelectionMode(mode);
    updateEditActions();
    redraw();
}

// Matches the Apply and Cancel buttons and the functions to what is pending and selected. Call it
// after each change of selection, movement or overlay.
void TDlgFloatingPalette::updateEditActions()
{
    const bool pending = movementPending() || FGrid.overlayPalette() != nullptr;
    const bool onEditPage = currentPage() == pgEdit;
    // The buttons exist only once the pages are built, while this method also runs before that.
    if (FBtnOkCE != nullptr) {
        FBtnOkCE->setVisible(pending && onEditPage);
        FBtnCancelCE->setVisible(pending && onEditPage);
    }
    findAction(QStringLiteral("actionFinalizePendingCEOperations"))->setVisible(pending);
    const bool functions = editAreaShown() && (currentPage() == pgEdit || currentPage() == pgContrast)
                           && !FEditWebColor->hasFocus();
    // Away from these pages the functions stay as updateActionLists left them.
    if (!functions)
        return;
    const bool selected = FGrid.isSelectionActive();
    // Actions may be in both lists. The second loop runs later and tests both conditions, so an
    // action that needs a selection is off when there is none.
    for (QAction* action : FMovementLockedActions)
        action->setEnabled(!movementPending());
    for (QAction* action : FSelectionActions)
        action->setEnabled(!movementPending() && selected);
}

// A left press either takes hold of the selected slots for a drag or changes the selection;
// editPageMove goes on from the drag mode and start slot set here.
void TDlgFloatingPalette::editPagePress(QMouseEvent* event, int32_t entry)
{
    if (event->button() == Qt::RightButton) {
        // With colour picking on, the right button has already chosen the background colour and
        // opens no menu.
        if (!FMiAutoSelectFirst->isChecked())
            functionsMenu()->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    FColorDragMode = cdmSelect;
    FDragStartColor = entry;
    // The movement so far is remembered, so that a second drag continues from it and does not
    // start again at 0.
    const auto startDrag = [this] {
        FColorDragMode = cdmDrag;
        FDragStartMovement = FGrid.getMovement();
    };
    const bool selected = FGrid.inSelection(entry);
    // With something pending, a press on the selection goes on dragging it. A press elsewhere
    // applies it and is then treated like any other press.
    if (movementPending() || FGrid.getTransportMode() == ctmFloating) {
        if (selected) {
            startDrag();
            redraw();
            updateEditActions();
            return;
        }
        applyPendingMovement();
        updatePointer(true);
    }
    const TColorSelectionMode mode = FGrid.getSelectionMode();
    if (mode != csmSingle) {
        if (FGrid.inSelection(entry))
            startDrag();
        else
            FGrid.selectRange(entry, entry);
    } else if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        TShiftState shift;
        if (event->modifiers() & Qt::ShiftModifier)
            shift.include(ssShift);
        if (event->modifiers() & Qt::ControlModifier)
            shift.include(ssCtrl);
        // The middle argument turns the slot around: a selected one is taken out, another one is
        // added.
        FGrid.selectSingle(shift, !FGrid.inSelection(entry), entry);
    } else {
        // A plain click on a slot outside the selection makes it the only one selected; a click
        // inside keeps the selection, so that all of it can be dragged.
        if (!FGrid.inSelection(entry)) {
            FGrid.clearSelection();
            FGrid.selectSingle(TShiftState{}, true, entry);
        }
        startDrag();
    }
    redraw();
    updateEditActions();
}

// Extends the range or moves the colours while the left button is held. The middle button takes
// slots out of a single selection.
void TDlgFloatingPalette::editPageMove(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->buttons() & Qt::MiddleButton) {
        if (FGrid.getSelectionMode() == csmSingle && FColorDragMode == cdmSelect) {
            TBoolArray8 flags = FGrid.getBooleanSelection();
            flags[static_cast<size_t>(FGrid.getColorIndex(at.x(), at.y(), true))] = false;
            FGrid.setBooleanSelection(flags);
            redraw();
        }
        return;
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int32_t entry = FGrid.getColorIndex(at.x(), at.y(), true);
    if (FColorDragMode == cdmSelect) {
        if (FGrid.getSelectionMode() != csmSingle) {
            FGrid.selectRange(FDragStartColor, entry);
        } else {
            // A press with Shift or Ctrl only selects. In single mode the first move after it
            // turns into a drag of what is selected.
            FColorDragMode = cdmDrag;
            FDragStartMovement = FGrid.getMovement();
        }
    }
    if (FColorDragMode == cdmDrag) {
        FGrid.setCompactWhenMoving(FGrid.getSelectionMode() == csmSingle);
        // A drag from slot 20 to slot 25 gives 25 + 0 - 20 = 5. Taken up again at slot 25 and
        // moved to 28 it gives 28 + 5 - 25 = 8, so the movements add up.
        const int32_t movement = FGrid.getColorIndex(at.x(), at.y(), false) + FDragStartMovement - FDragStartColor;
        if (movement != FGrid.getMovement())
            FGrid.setMovement(movement);
        restartUpdateTimer();
    }
    redraw();
    updateEditActions();
    // The working table takes the result as the grid shows it, which the timer then writes to the
    // frame as a preview.
    FCurrentPalette->setPalette(FGrid.renderPalette().rgbTable());
}

// Records the movement or paste as it is shown and lets the selection go with it.
void TDlgFloatingPalette::applyPendingMovement()
{
    if (!FCycle.isOpen())
        return;
    FCurrentPalette->setPalette(FGrid.renderPalette().rgbTable());
    FUpdateTimer.stop();
    // Must run before resetMoveState: it reads the movement, the mode and the move map from the
    // grid, and the reset clears them.
    finishEditCycle();
    resetMoveState();
    updateEditActions();
    refreshWebColor();
}

void TDlgFloatingPalette::resetMoveState()
{
    setTransportModeFromDragAction();
    // Pixels may have gone to other entries with the movement, so the colour counts no longer
    // hold.
    FStatisticsUpToDate = false;
    FGrid.setPaletteColors(FCurrentPalette->rgbTable());
    FGrid.resetOverlayPalette();
    // Shifts the selection to where the colours went. It needs the movement, so it comes before
    // the reset.
    FGrid.applyMovementToSelection();
    FGrid.resetMovement();
    redraw();
}

void TDlgFloatingPalette::cancelMovement()
{
    FQuickActionPending = qpaNone;
    setTransportModeFromDragAction();
    // Comes before resetMoveState, which gives the grid the colours of the working table; these
    // must be the undo colours by then.
    discardCycle();
    resetMoveState();
    updateEditActions();
    // The preview may have been announced already, so the restored colours are sent round as well.
    restartUpdateTimer();
}

// The common frame of the gray, invert, blacken and ramp functions: it changes the selected
// entries of the working table, shows them and records one step. While a movement is pending the
// table holds a moved preview, so nothing is done.
void TDlgFloatingPalette::applyPaletteFunction(const std::function<void(TColorTable&, const TBoolArray8&)>& function)
{
    if (!FCycle.isOpen() || movementPending())
        return;
    function(*FCurrentPalette, selection());
    FCycle.writeLive(FCurrentPalette->rgbTable());
    finishEditCycle();
    updateEditActions();
}

void TDlgFloatingPalette::flipColors()
{
    if (!FCycle.isOpen() || movementPending())
        return;
    // The map tells where each entry went. It is handed on only when the user wants pixels to
    // follow their colours.
    const TIntArray8 map = FlipPaletteSelection(*FCurrentPalette, selection(), FGrid.getSelectionMode(),
                                                FGrid.firstSelected(), FGrid.lastSelected());
    // A flip is recorded even when nothing changed.
    commitPalette(FMiAutoApply->isChecked() ? &map : nullptr, false);
}

void TDlgFloatingPalette::rampColors(bool hsl)
{
    applyPaletteFunction([this, hsl](TColorTable& table, const TBoolArray8& flags) {
        RampPaletteSelection(table, flags, FGrid.getSelectionMode(), hsl);
    });
}

// Sorts the selected entries by the given kind and commits the result with the map of the moves.
// Any kind not listed in the switch sorts by appearance.
void TDlgFloatingPalette::sortColors(int32_t sorterKind)
{
    TProject* current = project();
    if (!FCycle.isOpen() || current == nullptr || movementPending())
        return;
    std::unique_ptr<TColorSorter> sorter;
    switch (sorterKind) {
    case skBrightness: sorter = std::make_unique<TColorSorterByBrightness>(); break;
    case skHue: sorter = std::make_unique<TColorSorterByHue>(); break;
    case skSaturation: sorter = std::make_unique<TColorSorterBySaturation>(); break;
    case skColor: sorter = std::make_unique<TColorSorterByColor>(); break;
    case skPopularity:
        // The sorter reads the counts, so they must be current before it is made.
        ensureStatistics();
        sorter = std::make_unique<TColorSorterByPopularity>(FStatistics.get());
        break;
    default: {
        const TFrameContainer* container = current->getSelectedLayerFrameContainer();
        const TFrame* frame = container != nullptr ? container->getFrame(current->getActiveFrameIndex()) : nullptr;
        // Sorting by appearance needs the active frame; without one the colours stay as they are.
        if (frame == nullptr)
            return;
        sorter = std::make_unique<TColorSorterByAppearance>(frame);
        break;
    }
    }
    const TProjectLayer* layer = current->layerStack()->activeLayerWithFrames();
    // The sort is told the transparent entry, or -1 when there is no layer to have one.
    const int32_t transparent = layer != nullptr ? layer->transparentColor() : -1;
    const TIntArray8 map = SortPaletteSelection(*FCurrentPalette, *sorter, selection(), transparent);
    commitPalette(FMiAutoApply->isChecked() ? &map : nullptr, false);
    if (FStatisticsUpToDate)
        FStatistics->applySwap(map);
}

void TDlgFloatingPalette::copyColors()
{
    const QString text = CopyPaletteSelection(*FCurrentPalette, selection());
    // When there is nothing to copy, the clipboard keeps what it had.
    if (!text.isEmpty())
        if (IUiServices* services = InstalledUiServices())
            services->setClipboardText(text);
}

void TDlgFloatingPalette::pasteColors()
{
    if (!FCycle.isOpen())
        return;
    IUiServices* services = InstalledUiServices();
    const QString text = services != nullptr ? services->getClipboardText() : QString();
    TBoolArray8 pasted{};
    std::unique_ptr<TColorTable> overlay = PastePaletteSelection(text, *FCurrentPalette, pasted);
    // The clipboard holds no colours that can be read, so grid and selection stay untouched.
    if (overlay == nullptr)
        return;
    // The pasted colours float above the palette as an overlay, and the slots they cover become
    // the selection, so they can be dragged before they are applied or cancelled. The frame is not
    // written yet: that happens when a drag starts the timer or the paste is applied.
    FGrid.setTransportMode(ctmFloating);
    FGrid.setOverlayPalette(std::move(overlay));
    FGrid.setBooleanSelection(pasted);
    FGrid.applyMovement();
    FCurrentPalette->setPalette(FGrid.renderPalette().rgbTable());
    redraw();
    updateEditActions();
}

void TDlgFloatingPalette::selectUnusedColors()
{
    if (!ensureStatistics())
        return;
    // Unused entries can lie scattered over the grid, which fits the single mode. This call sets
    // the buttons and the next one the grid.
    checkSelectionModes(csmSingle, selectionModeCT());
    setSelectionModeCE(csmSingle);
    FGrid.setBooleanSelection(FStatistics->unusedColors());
    redraw();
    updateEditActions();
}

void TDlgFloatingPalette::showUnusedColors()
{
    if (!ensureStatistics())
        return;
    // FShowUnused decides, and the check of the action follows it. The marks are a picture of the
    // counts at this moment and are not renewed when pixels change later.
    FShowUnused = !FShowUnused;
    findAction(QStringLiteral("ActionShowUnusedColors"))->setChecked(FShowUnused);
    if (FShowUnused)
        FGrid.setMarks(FStatistics->unusedColors());
    else
        FGrid.removeMarks();
    redraw();
}

std::unique_ptr<TGradient> TDlgFloatingPalette::selectionGradient() const
{
    TProject* current = project();
    auto gradient = std::make_unique<TGradient>(current != nullptr ? current->layerStack()->mainEditPlane()
                                                                   : fctIndexedColor);
    std::vector<int32_t> entries;
    const TBoolArray8 flags = FGrid.getBooleanSelection();
    for (int32_t i = 0; i < 256; ++i)
        if (flags[static_cast<size_t>(i)])
            entries.push_back(i);
    // The entries go in by ascending number, not in the order the user picked them. update then
    // fills in their colours from the working table.
    gradient->appendKeySlots(entries);
    gradient->update(FCurrentPalette->rgbTable());
    return gradient;
}

void TDlgFloatingPalette::remapFramesToSelection()
{
    TProject* current = project();
    if (current == nullptr || !FGrid.isSelectionActive())
        return;
    const std::unique_ptr<TGradient> gradient = selectionGradient();
    // The Remap button passes null here; the gradient names the selected entries as the colours to
    // use.
    RemapColors(*current, false, gradient.get());
    Announce(this, TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileLibrary});
}

void TDlgFloatingPalette::createGradientFromSelection()
{
    TProject* current = project();
    TGradientCollection* gradients = current != nullptr ? current->getGradients() : nullptr;
    if (gradients == nullptr)
        return;
    TGradientListActions actions(*gradients, TOperationHistory::of(*current), current);
    // The collection holds a limited number of gradients, so the limit is checked before anything
    // is added.
    if (!actions.canAdd()) {
        TellError(GetText(QStringLiteral("STRING_CONST.gradient.maxReached")));
        return;
    }
    // The new gradient holds the selected entries, as remapping takes them;
    // the editor records nothing itself: the adding step comes after OK.
    TGradient* added = actions.beginAdd();
    const std::unique_ptr<TGradient> selected = selectionGradient();
    // assign may replace the title as well, so the one the new gradient was given is put back.
    const QString title = added->title;
    added->assign(*selected);
    added->title = title;
    TDlgEditGradient editor(this, current, false);
    editor.setGradient(added);
    const bool accepted = editor.execute() == mrOk;
    // Called for a cancelled dialog too, since what beginAdd started has to be ended either way.
    // Only an accepted gradient is selected afterwards.
    actions.finishAdd(added, accepted);
    if (accepted)
        gradients->setSelectedGradient(added);
    Announce(this, TUiUpdateElementsSet{ueColorPalettes});
}

// --- Contrast page -----------------------------------------------------------------------------------

bool TDlgFloatingPalette::contrastPending() const
{
    // Asks about the button's own state relative to its page, so the answer does not depend on
    // which page is shown or whether the window is visible. Before the pages are built nothing can
    // be pending.
    return FBtnOkCt != nullptr && FBtnOkCt->isVisibleTo(FBtnOkCt->parentWidget());
}

void TDlgFloatingPalette::contrastPagePress(QMouseEvent* event, int32_t entry)
{
    if (event->button() == Qt::RightButton) {
        FContrastMenu->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    FColorDragMode = cdmSelect;
    FDragStartColor = entry;
    if (FGrid.getSelectionMode() != csmSingle) {
        FGrid.selectRange(entry, entry);
    } else {
        TShiftState shift;
        if (event->modifiers() & Qt::ShiftModifier)
            shift.include(ssShift);
        if (event->modifiers() & Qt::ControlModifier)
            shift.include(ssCtrl);
        FGrid.selectSingle(shift, true, entry);
    }
    // The shift applies to the selected slots, so a new selection means working it out again.
    contrastBarsChanged();
}

void TDlgFloatingPalette::contrastPageMove(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int32_t entry = FGrid.getColorIndex(at.x(), at.y(), true);
    if (event->buttons() & Qt::MiddleButton) {
        // In single mode the middle button takes out the slots it passes over; the range modes
        // ignore it.
        if (FGrid.getSelectionMode() == csmSingle) {
            TBoolArray8 flags = FGrid.getBooleanSelection();
            flags[static_cast<size_t>(entry)] = false;
            FGrid.setBooleanSelection(flags);
            redraw();
        }
        return;
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (FGrid.getSelectionMode() != csmSingle)
        FGrid.selectRange(FDragStartColor, entry);
    else
        FGrid.selectSingle(TShiftState{}, true, entry);
    contrastBarsChanged();
}

// Works out the shifted palette from the four bars and the selection and shows it as pending. It
// reads the bars, so the pages must exist.
void TDlgFloatingPalette::contrastBarsChanged()
{
    FGrid.hueDelta = FContrastBars[0]->value();
    FGrid.saturationDelta = FContrastBars[1]->value();
    FGrid.brightnessDelta = FContrastBars[2]->value();
    FGrid.contrastDelta = FContrastBars[3]->value();
    for (int32_t k = 0; k < 4; ++k)
        FContrastLabels[k]->setText(QString::number(FContrastBars[k]->value()));
    // Starts from the undo palette each time and not from the last result, so shifts do not pile
    // up: moving brightness to 10 and then to 20 gives 20, not 30.
    FGrid.setPaletteColors(FCycle.isOpen() ? FCycle.undoPalette() : FCurrentPalette->rgbTable());
    FGrid.applyHsbc();
    redraw();
    // The timer and applyContrast take the result from the working table. With no open cycle it
    // stays on the grid alone.
    if (FCycle.isOpen())
        FCurrentPalette->setPalette(FGrid.renderPalette().rgbTable());
    // With all four at 0 the palette is unchanged, so the buttons go and nothing counts as
    // pending.
    const bool pending = FGrid.hueDelta != 0 || FGrid.saturationDelta != 0 || FGrid.brightnessDelta != 0
                         || FGrid.contrastDelta != 0;
    FBtnOkCt->setVisible(pending);
    FBtnCancelCt->setVisible(pending);
    restartUpdateTimer();
}

void TDlgFloatingPalette::resetContrastControls()
{
    // The grid's shifts are cleared even when there are no pages and so no bars to reset.
    FGrid.clearHSBC();
    if (FPages == nullptr)
        return;
    FUpdatingControls = true;
    for (int32_t k = 0; k < 4; ++k) {
        FContrastBars[k]->setValue(0);
        FContrastLabels[k]->setText(QStringLiteral("0"));
    }
    FUpdatingControls = false;
    FBtnOkCt->setVisible(false);
    FBtnCancelCt->setVisible(false);
}

void TDlgFloatingPalette::applyContrast()
{
    FUpdateTimer.stop();
    // The working table already holds the shifted colours, so closing the edit records them. The
    // bars are reset afterwards, or the same shift would be applied a second time to the new
    // colours.
    finishEditCycle();
    resetContrastControls();
    FGrid.setPaletteColors(FCurrentPalette->rgbTable());
    redraw();
}

void TDlgFloatingPalette::cancelContrast()
{
    FGrid.clearHSBC();
    discardCycle();
    FQuickActionPending = qpaNone;
    resetContrastControls();
    // With the bars back at 0 this draws the undo colours, hides the buttons and starts the timer,
    // which tells the other parts that the preview is gone.
    contrastBarsChanged();
}

// --- Stencil page ------------------------------------------------------------------------------------

void TDlgFloatingPalette::stencilPageMouse(QMouseEvent* event, bool press)
{
    TProject* current = project();
    if (current == nullptr || current->stencil() == nullptr)
        return;
    // A press names the button that caused it, while a move has no such button and is asked for
    // the ones held down.
    const bool left = press ? event->button() == Qt::LeftButton : (event->buttons() & Qt::LeftButton) != 0;
    const bool right = press ? event->button() == Qt::RightButton : (event->buttons() & Qt::RightButton) != 0;
    if (!left && !right)
        return;
    const TFrame* frame = current->getPlaneBackupFrameSelected();
    if (frame == nullptr)
        frame = current->getSelectedFramePlane();
    if (frame == nullptr)
        return;
    TStencil& stencil = *current->stencil();
    if (press) {
        // Saved at the press only, so that a stroke over many slots is not saved slot by slot.
        TOperationUtil::savePixelSelectionData(*current, false, false);
        // The right button takes colours out. An empty stencil has none to take, so it is turned
        // into a full one first.
        if (stencil.isEmpty() && right)
            stencil.invert();
    }
    const QPoint at = event->position().toPoint();
    stencil.applyByTolerance(left, FGrid.getColorIndex(at.x(), at.y(), true), *frame, FSpinTolerance->value());
    // The grid shows the new stencil at once, while the mask waits until the stroke pauses.
    FStencilUpdateTimer.start();
    redraw();
}

void TDlgFloatingPalette::stencilUpdateTimerFired()
{
    FStencilUpdateTimer.stop();
    if (TProject* current = project()) {
        // An empty stencil is not applied, so the mask stays as it is; clearStencil therefore
        // clears the mask itself. The announcement goes out in either case.
        if (current->stencil() != nullptr && !current->stencil()->isEmpty())
            current->applyStencilToMask();
        Announce(this, TUiUpdateElementsSet{uePixelSelectionChanged});
        UpdateViews(vumOverlaysOnly);
    }
}

// Applies the stencil without the delay. It stops a timer that is still waiting, so the mask is
// not built twice.
void TDlgFloatingPalette::applyStencil()
{
    stencilUpdateTimerFired();
}

void TDlgFloatingPalette::invertStencil()
{
    TProject* current = project();
    if (current == nullptr || current->stencil() == nullptr)
        return;
    // Taken before the stencil changes, so that the earlier state is what is kept.
    TOperationUtil::savePixelSelectionData(*current, false, false);
    current->stencil()->invert();
    redraw();
    applyStencil();
}

void TDlgFloatingPalette::clearStencil()
{
    TProject* current = project();
    if (current == nullptr || current->stencil() == nullptr)
        return;
    TOperationUtil::savePixelSelectionData(*current, false, false);
    current->stencil()->clear();
    // applyStencil passes over an empty stencil, so the pixel selection has to be cleared and
    // switched off here.
    if (current->isPixelSelectionEnabled()) {
        current->pixelSelection()->clear();
        current->enablePixelSelection(false);
    }
    redraw();
    applyStencil();
}

void TDlgFloatingPalette::stencilToSelection()
{
    TProject* current = project();
    if (current == nullptr || current->stencil() == nullptr)
        return;
    // Goes to a page on which the selection can be seen, before the selection is replaced.
    if (currentPage() != pgEdit && currentPage() != pgContrast)
        setPage(pgEdit);
    else if (!editAreaShown())
        showArea(true);
    if (current->stencil()->isEmpty())
        FGrid.clearSelection();
    else
        FGrid.setBooleanSelection(current->stencil()->getStencil());
    redraw();
    updateEditActions();
}

void TDlgFloatingPalette::selectionToStencil()
{
    TProject* current = project();
    if (current == nullptr || current->stencil() == nullptr)
        return;
    // The state before the change is saved first, as with the other changes to the stencil.
    TOperationUtil::savePixelSelectionData(*current, false, false);
    current->stencil()->setStencil(FGrid.getBooleanSelection());
    current->enablePixelSelection(true);
    const TFrameContainer* container = current->getSelectedLayerFrameContainer();
    const TFrame* frame = container != nullptr ? container->getFrame(current->getActiveFrameIndex()) : nullptr;
    // The stencil is turned into a mask from the colours of the active frame, so both the frame
    // and the selection's map have to be there.
    if (frame != nullptr && current->pixelSelection()->map() != nullptr)
        current->stencil()->applyToMask(*current->pixelSelection()->map(), *frame);
    redraw();
    updateEditActions();
    Announce(this, TUiUpdateElementsSet{ueCanvasOverlaysChanged, ueQuickSigns, uePixelSelectionChanged,
                                        ueEnablePixelSelectionDisplay});
}

void TDlgFloatingPalette::saveStencil(const QString& fileName)
{
    TProject* current = project();
    if (current == nullptr || current->stencil() == nullptr)
        return;
    const QFileInfo info(fileName);
    // Only the last ending is replaced: sky.v2.stn keeps its name, and sky.txt becomes sky.stn.
    const QString target = info.dir().filePath(info.completeBaseName() + QStringLiteral(".stn"));
    TStencilFileAccessor accessor;
    QString error;
    accessor.save(current->stencil()->getStencil(), target, error);
    if (!error.isEmpty())
        TellError(error);
    // The folder is remembered even when writing failed, so the next dialog opens where the user
    // was.
    WriteRegistryString(QStringLiteral("Directories"), QStringLiteral("StenSaveDir"), info.absolutePath());
}

void TDlgFloatingPalette::loadStencil(const QString& fileName)
{
    TProject* current = project();
    if (current == nullptr || current->stencil() == nullptr)
        return;
    TStencilFileAccessor accessor;
    TBoolArray8 flags{};
    QString error;
    accessor.load(flags, fileName, error);
    WriteRegistryString(QStringLiteral("Directories"), QStringLiteral("StenLoadDir"),
                        QFileInfo(fileName).absolutePath());
    // The flags went into a local array, so after a failed load the project's stencil is still the
    // old one.
    if (!error.isEmpty()) {
        TellError(error);
        return;
    }
    current->stencil()->setStencil(flags);
    current->enablePixelSelection(true);
    const TFrameContainer* container = current->getSelectedLayerFrameContainer();
    const TFrame* frame = container != nullptr ? container->getFrame(current->getActiveFrameIndex()) : nullptr;
    if (frame != nullptr && current->pixelSelection()->map() != nullptr)
        current->stencil()->applyToMask(*current->pixelSelection()->map(), *frame);
    redraw();
    Announce(this, TUiUpdateElementsSet{ueCanvasOverlaysChanged, ueQuickSigns, uePixelSelectionChanged,
                                        ueEnablePixelSelectionDisplay});
}

// --- Window events ------------------------------------------------------------------------------------

bool TDlgFloatingPalette::eventFilter(QObject* watched, QEvent* event)
{
    // Paints the grid and takes its mouse events. Where true is returned the event ends here and
    // the box's own handling does not run.
    if (watched == FPaintBox) {
        switch (event->type()) {
        case QEvent::Paint: {
            // Copies only the exposed part of the bitmap, so the repaint of a few slots stays
            // cheap.
            const QRect area = static_cast<QPaintEvent*>(event)->rect();
            const QImage& bitmap = FGrid.bitmap();
            QPainter painter(FPaintBox);
            const QRect inside = area & bitmap.rect();
            if (!inside.isEmpty())
                painter.drawImage(inside.topLeft(), bitmap, inside);
            // Below the grid, when the box is taller, the window's colour.
            const QRegion beyond = QRegion(area) - bitmap.rect();
            for (const QRect& rest : beyond)
                painter.fillRect(rest, FPaintBox->palette().window());
            return true;
        }
        case QEvent::Resize:
            // The bitmap has to take the new size and be drawn again before the paint event that
            // follows.
            layoutGrid();
            redraw();
            break;
        case QEvent::MouseButtonPress: gridMousePress(static_cast<QMouseEvent*>(event)); return true;
        case QEvent::MouseMove: gridMouseMove(static_cast<QMouseEvent*>(event)); return true;
        case QEvent::MouseButtonRelease: gridMouseRelease(static_cast<QMouseEvent*>(event)); return true;
        // The second press of a double click arrives as this event, so the first press has already
        // set the slot that gridDoubleClick edits.
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                gridDoubleClick();
            return true;
        case QEvent::Leave: updateInfoLine(-1); break;
        default: break;
        }
    } else if (watched == FPanelLowerOptions) {
        if (event->type() == QEvent::Resize) {
            // The row may fold or unfold here, which changes the least height, so the height is
            // checked after it.
            arrangeLowerOptions();
            keepContentHeight();
        }
    } else if (watched == FPages) {
        // Before the tab widget lays out its tab bar for the new width.
        if (event->type() == QEvent::Resize)
            fitPageCaptions();
    } else if (watched == FPanelColorInfo) {
        if (event->type() == QEvent::Resize) {
            FLblColorDetails->move(InfoLineMargin, 0);
            FLblColorDetails->setFixedSize(std::max(0, FPanelColorInfo->width() - 2 * InfoLineMargin),
                                           FPanelColorInfo->height());
        }
    } else if (watched == FEditWebColor) {
        if (event->type() == QEvent::FocusIn) {
            refreshWebColor();
            // Delayed until the event loop runs again, because the click that gave the focus still
            // places the cursor and would undo the selection.
            QTimer::singleShot(0, FEditWebColor, &QLineEdit::selectAll);
            updateActionLists();
        } else if (event->type() == QEvent::FocusOut) {
            webColorLeft();
        } else if (event->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Moving the focus away also runs webColorLeft, so Escape leaves the field with the
            // typed colour recorded and not undone.
            FPaintBox->setFocus();
            return true;
        }
    } else if (auto* bar = dynamic_cast<TColorRangeBar*>(watched)) {
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool move = event->type() == QEvent::MouseMove
                          && (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton);
        if (press || move) {
            colorBarMouse(bar, static_cast<int32_t>(static_cast<QMouseEvent*>(event)->position().x()));
            return true;
        }
    }
    return TToolingForm::eventFilter(watched, event);
}

void TDlgFloatingPalette::showEvent(QShowEvent* event)
{
    TToolingForm::showEvent(event);
    // Loaded again on each showing: layoutGrid keeps its least width only in a visible window, so
    // the grid may have been laid out too narrow before.
    loadDataFromProject();
    if (FMenuItem != nullptr)
        FMenuItem->setChecked(true);
    pageChanged();
}

void TDlgFloatingPalette::hideEvent(QHideEvent* event)
{
    if (FMenuItem != nullptr)
        FMenuItem->setChecked(false);
    TToolingForm::hideEvent(event);
}

void TDlgFloatingPalette::closeEvent(QCloseEvent* event)
{
    // Closing keeps unfinished changes; it does not drop them.
    if (project() != nullptr)
        finishPendingOperations();
    currentSettings().save();
    TToolingForm::closeEvent(event);
}

void TDlgFloatingPalette::resizeEvent(QResizeEvent* event)
{
    TToolingForm::resizeEvent(event);
    if (getClientWidth() < MinimumClientWidth && isVisible())
        setClientWidth(MinimumClientWidth);
    renderColorBars();
}

// Gives the enabled action of this window whose key matches, or null. The first match wins, so
// enabled actions that share a key have to be kept apart by updateActionLists.
QAction* TDlgFloatingPalette::actionForKey(const QKeyEvent& event) const
{
    // Keys typed into a text field or a combo box belong to that control. The test by class name
    // covers derived classes too.
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && (focus->inherits("QLineEdit") || focus->inherits("QComboBox")))
        return nullptr;
    const TShortCut key = ShortCutFromKeyEvent(event);
    if (key == 0)
        return nullptr;
    for (QAction* action : actions())
        if (action->isEnabled() && !action->shortcut().isEmpty() && ShortCutFromKeySequence(action->shortcut()) == key)
            return action;
    return nullptr;
}

bool TDlgFloatingPalette::event(QEvent* event)
{
    // The window's keys are its own: the main menu items of the same keys
    // would make Qt's shortcuts ambiguous, so the key is taken as a plain
    // key press instead.
    if (event->type() == QEvent::ShortcutOverride && actionForKey(*static_cast<QKeyEvent*>(event)) != nullptr) {
        event->accept();
        return true;
    }
    return TToolingForm::event(event);
}

void TDlgFloatingPalette::keyPressEvent(QKeyEvent* event)
{
    // Keys accepted in event() as a shortcut override come back as plain key presses and are run
    // here.
    if (QAction* action = actionForKey(*event)) {
        event->accept();
        action->trigger();
        return;
    }
    TToolingForm::keyPressEvent(event);
}

void TDlgFloatingPalette::keyReleaseEvent(QKeyEvent* event)
{
    // Escape drops what is pending and Enter applies it. Both keys end here even when nothing is
    // pending.
    if (event->key() == Qt::Key_Escape) {
        cancelPendingOperations();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (movementPending() || FGrid.overlayPalette() != nullptr)
            applyPendingMovement();
        else if (contrastPending())
            applyContrast();
        return;
    }
    TToolingForm::keyReleaseEvent(event);
}

void TDlgFloatingPalette::formActivate()
{
    TToolingForm::formActivate();
    // Other windows may have changed the palette meanwhile, so the cycle starts again from the
    // present colours. While the colour dialog is open the running cycle is kept, and the alpha
    // plane has none.
    if (project() != nullptr && !FAlphaPaletteMode && !FColorEditingInProgress)
        startEditCycle();
    // Pixels may have been painted while another window was active.
    FStatisticsUpToDate = false;
    // Changed keys of the main menu apply at once.
    QWidget* main = parentWidget();
    for (const auto& [action, twin] : FActionTwins) {
        // The key is taken over on each activation. If the menu item is missing, the action loses
        // its key.
        const QAction* item = main != nullptr ? main->findChild<QAction*>(twin) : nullptr;
        action->setShortcut(item != nullptr ? item->shortcut() : QKeySequence());
    }
    // Focus on the area switch keeps it out of the web colour field, which would hold the window's
    // keys back.
    if (FPanelBottomControls->isVisible())
        FAreaSwitch->setFocus();
    // Sent once the keys have been renewed, so the sink gets the current ones.
    publishShortcuts();
}

void TDlgFloatingPalette::formDeactivate()
{
    // The colour editor opened from here takes the activation; the edit is
    // kept or dropped as the editor closes, not as the activation moves.
    if (project() != nullptr && !FColorEditingInProgress)
        finishPendingOperations();
    // An empty list gives the keys back to the rest of the program.
    if (FShortcutSink)
        FShortcutSink({});
    TToolingForm::formDeactivate();
}
