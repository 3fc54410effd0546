/*
 * Lays out the toolbox column and keeps its buttons in step with the active tool and the current
 * project. Clicks, popup items and shortcuts lead to selectTool, which asks the tool manager for
 * the tool and then shows the one that really runs. Each group remembers one checked item, which
 * supplies its button's icon, hint and tool. Right and double clicks are caught by an event filter
 * and mostly ask for a settings panel. A bus handler refreshes the buttons when tools, shortcuts,
 * projects or selections change elsewhere. The constructor only builds the widgets; initialize
 * must follow to supply icons, hints and the bus connection.
 */
#include "ui/panels/toolbox.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollArea>
#include <QToolButton>

#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/setting_operations.h"
#include "model/image/snap_grid.h"
#include "model/image/symmetry.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/operation_util.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_manager.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/icon_handler.h"
#include "ui/panels/tool_group_cycling.h"

namespace {

// The buttons are placed by hand in rows 32 pixels apart, so neighbours touch: tops 1, 33, 65 and
// so on. The panel width is the left offset plus one button, 2 + 32 = 34.
constexpr int32_t ButtonSize = 32;
constexpr int32_t ButtonLeft = 2;
constexpr int32_t PanelButtonsWidth = 34;
// Below the last button (the redo button at 621).
constexpr int32_t PanelButtonsHeight = 654;
// Leaves 22 pixels beside the 34 pixel wide button panel.
constexpr int32_t ClientWidth = 56;
// The dynamic property that stores each button's icon index, so that initialize can assign the
// pictures to buttons created before the icon handler was known.
constexpr const char* IconProperty = "iconIndex";

struct TGroupItemDefinition
{
    const char* itemName;
    const char* caption;
    TToolIdentifier tool;
    int32_t icon;
    const char* shortCutName;
    const char* hintKey;
};

// The items of each group's popup in menu order, with the icon the group
// button shows while the item's tool is active.
const std::vector<TGroupItemDefinition>& GroupItems(TToolGroupKind kind)
{
    // The outer order must follow TToolGroupKind, because the kind is used directly as the index.
    // The position inside a group is the index that the group stores as its checked item. The
    // first row's icon is also the one createButtons gives the group button, for example 136 for
    // the selection group.
    static const std::array<std::vector<TGroupItemDefinition>, TToolGroupKindCount> items = {{
        {
            {"menuItemRectangularSelection", "Rectangular Select Tool", tlRectangleSelection, 136,
             "shortCutRectangularSelection", "STRING_CONST.tool.rectangularSelection.toolbox.hint"},
            {"menuItemOvalSelection", "Elliptical Select Tool", tlOvalSelection, 140, "shortCutOvalSelection",
             "STRING_CONST.tool.ovalSelection.toolbox.hint"},
            {"menuItemPolygonSelection", "Freeform Select Tool", tlPolygonSelection, 148,
             "shortCutPolygonSelection", "STRING_CONST.tool.polygonSelection.toolbox.hint"},
            {"menuItemMagicWandSelection", "Magic Wand Select Tool", tlMagicWandSelection, 152,
             "shortCutMagicWandSelection", "STRING_CONST.tool.magicWandSelection.toolbox.hint"},
            {"menuItemTileSelectionTool", "Tile Select Tool", tlTileSelection, 72, "shortCutTileSelectionTool",
             "STRING_CONST.tool.tileSelection.toolbox.hint"},
        },
        {
            {"miPaintContinuous", "Paint Tool", tlPaintContinuous, 4, "shortCutPaintContinuous",
             "STRING_CONST.tool.paintContinuous.toolbox.hint"},
            {"miPaintDotted", "Paint Dotted Tool", tlPaintDotted, 0, "shortCutPaintDotted",
             "STRING_CONST.tool.paintDotted.toolbox.hint"},
            {"miAirbrush", "Spray Paint Tool", tlSpray, 24, "shortCutAirBrush",
             "STRING_CONST.tool.airBrush.toolbox.hint"},
        },
        {
            {"miLine", "Line Tool", tlline, 8, "shortCutDrawLine", "STRING_CONST.0220"},
            {"miCurve", "Curve Tool", tlCurve, 20, "shortCutDrawCurve", "STRING_CONST.0223"},
            {"miPolygon", "Freeform Line Tool", tlPolygon, 12, "shortCutDrawPolygon", "STRING_CONST.0221"},
            {"miFilledPolygon", "Freeform Solid Tool", tlFilledPolygon, 16, "shortCutDrawFilledPolygon",
             "STRING_CONST.0222"},
        },
        {
            {"miRectangle", "Rectangle Tool", tlRectangle, 28, "shortCutDrawRectangle", "STRING_CONST.0224"},
            {"miFilledRectangle", "Rectangle Solid Tool", tlFilledRectangle, 32, "shortCutDrawFilledRectangle",
             "STRING_CONST.0225"},
        },
        {
            {"miCircle", "Ellipse Tool", tlOval, 36, "shortCutDrawOval", "STRING_CONST.0226"},
            {"miFilledCircle", "Ellipse Solid Tool", tlFilledOval, 40, "shortCutDrawFilledOval",
             "STRING_CONST.tool.filledOval.toolbox.hint"},
        },
        {
            {"miRectangularPickup", "Rectangular Brush Grab Tool", tlRectangularBrushPickup, 44,
             "shortCutPickBrushRectangleSelection", "STRING_CONST.tool.rectangularBrushPickup.toolbox.hint"},
            {"miFreehandPickup", "Freeform Brush Grab Tool", tlPolygonalBrushPickup, 52,
             "shortCutPickBrushPolygonSelection", "STRING_CONST.022C"},
            {"miMagicWandPickup", "Magic Wand Brush Grab Tool", tlMagicWandBrushPickup, 56,
             "shortCutPickBrushMagicWand", "STRING_CONST.1007"},
        },
    }};
    return items[kind];
}

// Returns 0 when there is no shortcut table; updateShortCutsAndHints takes 0 as "no key" and adds
// nothing to the caption.
TShortCut ShortCutOfCommand(const QString& name)
{
    const TKeyboardShortcuts* table = KeyboardShortcuts();
    return table != nullptr ? table->findByName(name).shortCut : 0;
}

// Falls back to tlUndefined without a manager or an active tool. That id belongs to no button, so
// updateSelectedToolIndication then leaves the pressed button as it is.
TToolIdentifier ActiveToolId(bool omitTemporary)
{
    const TToolManager* manager = ToolManager();
    const TCanvasTool* tool = manager != nullptr ? manager->getActiveTool(omitTemporary) : nullptr;
    return tool != nullptr ? tool->getId() : tlUndefined;
}

void SendNow(std::unique_ptr<TAppEvent> event)
{
    if (AppEventQueue() != nullptr)
        AppEventQueue()->process(std::move(event));
}

// The view the user works in; null while none is attached.
TDrawingAreaFrame* WorkView()
{
    return DrawingFramework() != nullptr ? DrawingFramework()->getActiveDrawingArea() : nullptr;
}

void RedrawViewOverlays()
{
    if (DrawingFramework() != nullptr)
        DrawingFramework()->updateViews(vumOverlaysOnly);
}

} // namespace

TToolbox::TToolbox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("toolbox"));
    createButtons();
}

TToolbox::~TToolbox()
{
    // The handler's lambda captures this, so it must leave the queue before the toolbox is gone.
    // The queue itself may already have been torn down, hence the second test.
    if (FBusHandler != nullptr && AppEventQueue() != nullptr)
        AppEventQueue()->removeHandler(FBusHandler);
}

// Buttons take no focus, so a click does not pull the keyboard away from the widget being worked
// in. The event filter is needed because clicked reports neither right nor double clicks. While
// createButtons runs there is no icon handler yet, and setButtonIcon merely notes the index.
QToolButton* TToolbox::addButton(const char* name, int32_t top, int32_t icon, bool checkable)
{
    auto* button = new QToolButton(FPanelButtons);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(ButtonLeft, top, ButtonSize, ButtonSize);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->installEventFilter(this);
    setButtonIcon(button, icon);
    return button;
}

void TToolbox::addSeparator(int32_t top)
{
    auto* line = new QFrame(FPanelButtons);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(ButtonLeft, top, ButtonSize, 2);
}

// Needs the group's button to exist already, since the popup is attached to it and its clicked
// signal is connected here. createButtons therefore makes all group buttons before the first call.
void TToolbox::createGroup(TToolGroupKind kind, const char* menuName)
{
    TToolGroup& group = FGroups[kind];
    group.menu = new QMenu(this);
    group.menu->setObjectName(QString::fromLatin1(menuName));
    group.actions = new QActionGroup(group.menu);
    group.actions->setExclusive(true);
    for (const TGroupItemDefinition& definition : GroupItems(kind)) {
        auto* action = new QAction(QString::fromLatin1(definition.caption), group.menu);
        action->setObjectName(QString::fromLatin1(definition.itemName));
        action->setCheckable(true);
        group.actions->addAction(action);
        group.menu->addAction(action);
        // The lambda below keeps this index, not a pointer to the item, because the vector may
        // move its items as later ones are added.
        const auto index = static_cast<int32_t>(group.items.size());
        group.items.push_back({action, definition.tool, definition.icon, QString::fromLatin1(definition.shortCutName),
                               QString::fromLatin1(definition.hintKey)});
        // triggered comes from the user choosing the entry, not from setChecked, so the setChecked
        // call inside checkGroupItem cannot start this handler again.
        connect(action, &QAction::triggered, this, [this, kind, index] {
            TToolGroup& owner = FGroups[kind];
            checkGroupItem(owner, index);
            selectTool(owner.items[index].tool);
        });
    }
    group.items.front().action->setChecked(true);
    FDelayedSubMenuHandler.attach(group.button, group.menu);
    // A plain click passes false and so selects the remembered item without moving on to the next
    // one.
    connect(group.button, &QToolButton::clicked, this, [this, kind] { selectActiveGroupTool(kind, false, 0); });
}

void TToolbox::createButtons()
{
    FPageScroller = new QScrollArea(this);
    FPageScroller->setObjectName(QStringLiteral("pageScroller"));
    FPageScroller->setFrameShape(QFrame::NoFrame);
    FPageScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FPanelButtons = new QWidget;
    FPanelButtons->setObjectName(QStringLiteral("panelButtons"));
    // The buttons sit at fixed coordinates without a layout, so the scroll area can learn the
    // extent of the panel only from this size.
    FPanelButtons->setFixedSize(PanelButtonsWidth, PanelButtonsHeight);

    // Makes a button that stands for exactly one tool. It joins the exclusive set, and the tool
    // and button pair lets ownButtonOfTool find it again.
    const auto toolButton = [this](const char* name, int32_t top, int32_t icon, TToolIdentifier tool) {
        QToolButton* button = addButton(name, top, icon, true);
        FExclusiveButtons.push_back(button);
        FToolButtons.emplace_back(tool, button);
        connect(button, &QToolButton::clicked, this, [this, tool] { selectTool(tool); });
        return button;
    };
    // Makes the button of a group and stores it in FGroups, where createGroup picks it up. Its
    // tools are found through the group's items, so it gets no entry in FToolButtons.
    const auto groupButton = [this](const char* name, int32_t top, int32_t icon, TToolGroupKind kind) {
        QToolButton* button = addButton(name, top, icon, true);
        FExclusiveButtons.push_back(button);
        FGroups[kind].button = button;
    };

    toolButton("btnMoveTool", 1, 156, tlMoveLayer);
    groupButton("btnSelectionTools", 33, 136, tgSelection);
    groupButton("btnFreehandPaintTools", 65, 4, tgFreehand);
    groupButton("btnLineTools", 97, 8, tgLine);
    groupButton("btnRectangleTools", 129, 28, tgRectangle);
    groupButton("btnCircleTools", 161, 36, tgEllipse);
    FBtnFillTool = toolButton("btnFillTool", 193, 60, tlfloodfill);
    groupButton("btnBrushPickTools", 225, 44, tgBrushPickup);
    // Starts a command instead of a tool, so it is neither checkable nor part of the exclusive
    // set. The click is handled in eventFilter.
    FBtnTextBrush = addButton("btnTextBrush", 257, 80, false);
    FBtnColorPickerTool = toolButton("btnColorPickerTool", 289, 100, tlPipette);
    FBtnCropTool = toolButton("btnCropTool", 321, 112, tlCrop);
    FBtnMagnifyTool = toolButton("btnMagnifyTool", 353, 64, tlMagnify);
    toolButton("btnMoveCanvasTool", 385, 92, tlMoveCanvas);
    // The 2 pixel line has 2 pixels of air on each side: the button above ends at 385 + 32 = 417,
    // the line covers 419 and 420, and the next button starts at 423.
    addSeparator(419);
    // These toggles are checkable but stay out of FExclusiveButtons, so choosing a tool does not
    // release them.
    FBtnSnapGrid = addButton("btnSnapGrid", 423, 68, true);
    FBtnSymmetry = addButton("btnSymmetry", 455, 120, true);
    FBtnFixBackground = addButton("btnFixBackground", 487, 104, true);
    FBtnSelectionState = addButton("btnSelectionState", 519, 108, true);
    FBtnAntiAliasing = addButton("btnAntiAliasing", 551, 96, true);
    addSeparator(585);
    QToolButton* undo = addButton("btnUndo", 589, 84, false);
    QToolButton* redo = addButton("btnRedo", 621, 88, false);
    // Only the clear requester's hint lives on; the command is a key.
    QToolButton* clear = addButton("btnClear", 0, 76, false);
    clear->hide();

    createGroup(tgSelection, "popupMenuSelectionTools");
    createGroup(tgFreehand, "popupMenuFreeDrawTools");
    createGroup(tgLine, "popupMenuLineTools");
    createGroup(tgRectangle, "popupMenuRectangleTools");
    createGroup(tgEllipse, "popupMenuCircleTools");
    createGroup(tgBrushPickup, "popupMenuBrushPickupTools");

    connect(FBtnSnapGrid, &QToolButton::clicked, this, [this] { btnSnapGridClick(); });
    connect(FBtnSymmetry, &QToolButton::clicked, this, [this] { btnSymmetryClick(); });
    connect(FBtnFixBackground, &QToolButton::clicked, this, [this] { btnFixBackgroundClick(); });
    connect(FBtnSelectionState, &QToolButton::clicked, this, [this] { btnSelectionStateClick(); });
    connect(FBtnAntiAliasing, &QToolButton::clicked, this, [this] { btnAntiAliasingClick(); });
    // The command is tested at click time, so it may be set after the buttons are built, and an
    // unset one makes the click do nothing.
    connect(undo, &QToolButton::clicked, this, [this] {
        if (FCommands.undo)
            FCommands.undo();
    });
    connect(redo, &QToolButton::clicked, this, [this] {
        if (FCommands.redo)
            FCommands.redo();
    });

    // Looks the button up by object name, so the name must be spelled exactly as in addButton:
    // updateShortCutsAndHints uses the stored pointer without a null test.
    const auto hint = [this](const char* buttonName, const char* shortCutName, const char* hintKey) {
        auto* button = FPanelButtons->findChild<QToolButton*>(QString::fromLatin1(buttonName));
        FSingleHints.push_back({button, QString::fromLatin1(shortCutName), QString::fromLatin1(hintKey)});
    };
    hint("btnMoveCanvasTool", "shortCutMoveCanvas", "STRING_CONST.tool.moveCanvas.toolbox.hint");
    hint("btnMoveTool", "shortCutMovePixelSelection", "STRING_CONST.tool.movePixelSelection.toolbox.hint");
    hint("btnFillTool", "shortCutFloodFill", "STRING_CONST.tool.fill.toolbox.hint");
    hint("btnMagnifyTool", "shortCutZoomTool", "STRING_CONST.tool.magnify.toolbox.hint");
    hint("btnColorPickerTool", "shortCutPipetteTool", "STRING_CONST.tool.pipette.toolbox.hint");
    hint("btnSnapGrid", "shortCutGridSnap", "STRING_CONST.tool.lockGrid.toolbox.hint");
    hint("btnSymmetry", "miSymmetryMode", "STRING_CONST.tool.symmetry.toolbox.hint");
    hint("btnFixBackground", "shortCutBackgroundFixed", "STRING_CONST.tool.fixBackground.toolbox.hint");
    hint("btnSelectionState", "shortCutToggleSelection", "STRING_CONST.tool.mask.toolbox.hint");
    hint("btnClear", "miClearFrame", "STRING_CONST.tool.clear.toolbox.hint");
    hint("btnCropTool", "miCrop", "STRING_CONST.tool.crop.toolbox.hint");
    hint("btnTextBrush", "shortCutTextBrushTool", "STRING_CONST.tool.text.toolbox.hint");
    hint("btnAntiAliasing", "shortCutAntiAlias", "STRING_CONST.tool.antiAlias.toolbox.hint");
    hint("btnUndo", "miUndo", "STRING_CONST.tool.undo.toolbox.hint");
    hint("btnRedo", "miRedo", "STRING_CONST.tool.redo.toolbox.hint");

    // The panel was created without a parent; from here on the scroll area owns it.
    FPageScroller->setWidget(FPanelButtons);
}

// The toolbox keeps the icon handler's pointer and uses it on each later icon change, so the
// handler must stay alive as long as the toolbox does.
void TToolbox::initialize(const TIconHandler* icons)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    FIcons = icons;
    for (QToolButton* button : FPanelButtons->findChildren<QToolButton*>())
        setButtonIcon(button, button->property(IconProperty).toInt());
    setFixedWidth(ClientWidth);
    if (DrawingFramework() != nullptr)
        DrawingFramework()->setPaintMode(PMPaint);
    setWindowTitle(QString());
    // setChecked does not emit clicked. This matters here, because btnAntiAliasingClick would flip
    // the preset instead of showing it.
    FBtnAntiAliasing->setChecked(AppPresets.antiAlias);
    // The hints come before the tool indication below, because checkGroupItem copies the action's
    // tooltip to the group button and would otherwise pick up the bare caption.
    updateShortCutsAndHints();
    installBusHandler();
    updateSelectedToolIndication(ActiveToolId(true));
}

void TToolbox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // There is no layout on the toolbox itself, so the scroll area has to be fitted by hand on
    // each resize.
    FPageScroller->setGeometry(rect());
}

void TToolbox::setButtonIcon(QToolButton* button, int32_t icon)
{
    button->setProperty(IconProperty, icon);
    if (FIcons != nullptr)
        FIcons->assignIcon(button, icon);
}

// Does nothing when a handler is already installed, so repeated calls do not make the toolbox
// react twice. The queue receives the handler object; FBusHandler is kept for removing it in the
// destructor.
void TToolbox::installBusHandler()
{
    if (AppEventQueue() == nullptr || FBusHandler != nullptr)
        return;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // A type accepted here needs a matching branch in the processing lambda below, and a new
    // branch there needs its type listed here.
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr ||
               dynamic_cast<const TUiUpdateEvent*>(&event) != nullptr ||
               dynamic_cast<const TToolEvent*>(&event) != nullptr ||
               dynamic_cast<const TProjectEvent*>(&event) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
        if (dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr) {
            updateShortCutsAndHints();
        } else if (const auto* uiUpdate = dynamic_cast<const TUiUpdateEvent*>(&event)) {
            const TUiUpdateElementsSet elements = uiUpdate->elements();
            // A symmetry change sent by the toolbox itself is skipped, because btnSymmetryClick
            // has already set the state. Selection changes are read back whoever sent them. update
            // only calls setChecked, so no click handler runs and no event loop can start.
            if (elements.contains(uePixelSelectionChanged) ||
                (elements.contains(ueSymmetrySettings) && event.sender() != this))
                update(CurrentProject);
        } else if (const auto* toolEvent = dynamic_cast<const TToolEvent*>(&event)) {
            const TToolManager* manager = ToolManager();
            // While a temporary tool is active the change is ignored, so the button of the tool
            // chosen by the user stays pressed. Without a manager the id carried by the event is
            // all there is to show.
            if (toolEvent->elements().contains(teToolChanged) &&
                (manager == nullptr || !manager->isTemporaryToolActive()))
                updateSelectedToolIndication(manager != nullptr ? ActiveToolId(true) : toolEvent->toolIdentifier());
        } else if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event)) {
            if (projectEvent->elements().contains(peProjectChanged))
                update(projectEvent->project());
        }
    };
    FBusHandler = AppEventQueue()->addHandler(std::move(handler));
}

// --- Tools ----------------------------------------------------------------------------

void TToolbox::selectTool(TToolIdentifier newTool)
{
    // Without a tool manager only the display changes; no tool is started.
    if (ToolManager() == nullptr) {
        updateSelectedToolIndication(newTool);
        return;
    }
    ToolManager()->setActiveTool(newTool);
    // A tool that is missing or failed to start leaves the one that runs shown.
    updateSelectedToolIndication(ActiveToolId(true));
}

// Sets the whole exclusive set, including the button that was just clicked. This is needed because
// Qt toggles a checkable button before clicked arrives: a click on the already pressed fill button
// releases it, and this call presses it again.
void TToolbox::pressToolButton(QToolButton* button)
{
    for (QToolButton* other : FExclusiveButtons)
        other->setChecked(other == button);
}

// Keeps the four signs of the remembered item together: stored index, menu check mark, button icon
// and tooltip. It does not start the tool, and the index must lie within the group's items.
void TToolbox::checkGroupItem(TToolGroup& group, int32_t index)
{
    group.checked = index;
    const TGroupItem& item = group.items[index];
    item.action->setChecked(true);
    setButtonIcon(group.button, item.icon);
    group.button->setToolTip(item.action->toolTip());
}

// A tool picked elsewhere also becomes the remembered item of its group. If curve starts by any
// route, the line button takes icon 20 and its next click selects curve. A tool that has no button
// here leaves everything as it was.
void TToolbox::updateSelectedToolIndication(TToolIdentifier tool)
{
    int32_t index = 0;
    if (TToolGroup* group = groupOfTool(tool, index)) {
        checkGroupItem(*group, index);
        pressToolButton(group->button);
    } else if (QToolButton* button = ownButtonOfTool(tool)) {
        pressToolButton(button);
    }
}

// With rotateIfSelected the pressed key decides which item to take; without it the remembered one
// is used and shortCut is ignored.
void TToolbox::selectActiveGroupTool(TToolGroupKind kind, bool rotateIfSelected, TShortCut shortCut)
{
    TToolGroup& group = FGroups[kind];
    if (rotateIfSelected) {
        std::vector<TShortCut> shortCuts;
        for (const TGroupItem& item : group.items)
            shortCuts.push_back(item.shortCut);
        int32_t activeIndex = 0;
        // Asks whether the running tool belongs to this very group. If so the key moves on from
        // the remembered item, otherwise it picks an item for entering the group. activeIndex is
        // only filled in because groupOfTool requires it.
        const bool groupActive = groupOfTool(ActiveToolId(true), activeIndex) == &group;
        const int32_t index = groupActive ? RotateCheckedItemByShortCut(shortCuts, group.checked, shortCut)
                                          : CheckItemByShortCut(shortCuts, group.checked, shortCut);
        checkGroupItem(group, index);
    }
    // The new item is already marked at this point. If its tool does not start, selectTool marks
    // the tool that still runs; when that one lies in another group, this group keeps the new item
    // as its remembered one.
    selectTool(group.items[group.checked].tool);
}

// This and the five similar methods below differ only in the group they pass on.
void TToolbox::selectActiveSelectionTool(bool rotateIfSelected, TShortCut shortCut)
{
    selectActiveGroupTool(tgSelection, rotateIfSelected, shortCut);
}

void TToolbox::selectActiveFreePaintTool(bool rotateIfSelected, TShortCut shortCut)
{
    selectActiveGroupTool(tgFreehand, rotateIfSelected, shortCut);
}

void TToolbox::selectActiveLineTool(bool rotateIfSelected, TShortCut shortCut)
{
    selectActiveGroupTool(tgLine, rotateIfSelected, shortCut);
}

void TToolbox::selectActiveRectangleTool(bool rotateIfSelected, TShortCut shortCut)
{
    selectActiveGroupTool(tgRectangle, rotateIfSelected, shortCut);
}

void TToolbox::selectActiveCircleTool(bool rotateIfSelected, TShortCut shortCut)
{
    selectActiveGroupTool(tgEllipse, rotateIfSelected, shortCut);
}

void TToolbox::selectActiveBrushPickupTool(bool rotateIfSelected, TShortCut shortCut)
{
    selectActiveGroupTool(tgBrushPickup, rotateIfSelected, shortCut);
}

// The tool the group's button would select now, which need not be the active one.
TToolIdentifier TToolbox::rememberedTool(TToolGroupKind kind) const
{
    const TToolGroup& group = FGroups[kind];
    return group.items[group.checked].tool;
}

TToolbox::TToolGroup* TToolbox::groupOfButton(const QToolButton* button)
{
    for (TToolGroup& group : FGroups) {
        if (group.button == button)
            return &group;
    }
    return nullptr;
}

// Writes index only on success, so on a null result the caller must not rely on it. Each tool
// appears in one group at most, so the first match is the only one.
TToolbox::TToolGroup* TToolbox::groupOfTool(TToolIdentifier tool, int32_t& index)
{
    for (TToolGroup& group : FGroups) {
        for (size_t i = 0; i < group.items.size(); ++i) {
            if (group.items[i].tool == tool) {
                index = static_cast<int32_t>(i);
                return &group;
            }
        }
    }
    return nullptr;
}

// Finds only buttons made for a single tool; for a tool inside a group the result is null, which
// is why updateSelectedToolIndication asks the groups first.
QToolButton* TToolbox::ownButtonOfTool(TToolIdentifier tool) const
{
    for (const auto& [id, button] : FToolButtons) {
        if (id == tool)
            return button;
    }
    return nullptr;
}

// Reads the shortcut table again and rebuilds captions and hints. The key stored in each item is
// also what selectActiveGroupTool compares, so this has to run after any change of the shortcuts.
void TToolbox::updateShortCutsAndHints()
{
    for (TToolGroup& group : FGroups) {
        for (size_t i = 0; i < group.items.size(); ++i) {
            TGroupItem& item = group.items[i];
            item.shortCut = ShortCutOfCommand(item.shortCutName);
            const QString hint = GetTextWithShortCut(item.hintKey, item.shortCut);
            // Cuts off the key added by an earlier run, which keeps the method repeatable. "Line
            // Tool", a tab and "L" becomes "Line Tool" again before the new key is appended. Menus
            // show the part after the tab in their shortcut column.
            QString caption = item.action->text().section(QLatin1Char('\t'), 0, 0);
            // The key is shown only: the main window's dispatch runs the command.
            if (item.shortCut != 0)
                caption += QLatin1Char('\t') + ShortCutToTextLocalized(item.shortCut);
            item.action->setText(caption);
            item.action->setToolTip(hint);
            item.action->setStatusTip(hint);
            if (static_cast<int32_t>(i) == group.checked)
                group.button->setToolTip(hint);
        }
    }
    for (const TSingleButtonHint& single : FSingleHints)
        single.button->setToolTip(GetTextWithShortCut(single.hintKey, ShortCutOfCommand(single.shortCutName)));
}

// --- Mouse ----------------------------------------------------------------------------

bool TToolbox::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button == nullptr)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // Like a normal click, the command runs only if the left button is released inside the
        // button; dragging off it first cancels.
        if (button == FBtnTextBrush && mouse->button() == Qt::LeftButton && type == QEvent::MouseButtonRelease &&
            button->rect().contains(mouse->pos()))
            btnTextBrushMouseUp();
        // Returning true keeps the event from the button itself; unhandled presses and releases go
        // on to Qt's usual click handling.
        if (handleSecondaryMouse(button, event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true for right presses and releases on the buttons it serves, which swallows them. A
// double click is acted on but still passed on. A left one needs no tool selection, as its first
// click has normally done that already.
bool TToolbox::handleSecondaryMouse(QToolButton* button, QEvent* event)
{
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    const bool rightDown = event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton;
    const bool rightUp = event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton;
    if (!doubleClick && !rightDown && !rightUp)
        return false;

    if (TToolGroup* group = groupOfButton(button)) {
        // The ellipse group does not react to the right press itself, only to the release and to
        // double clicks. The other groups ask for the settings on the press too.
        const bool ellipse = group == &FGroups[tgEllipse];
        if (rightUp) {
            // The tool is selected before the request, because requestSettings sends the id of the
            // tool active at that moment.
            selectTool(group->items[group->checked].tool);
            requestSettings(teToolSettingsRequested);
        } else if (doubleClick || !ellipse) {
            requestSettings(teToolSettingsRequested);
        }
        return rightDown || rightUp;
    }
    if (button == FBtnFillTool) {
        if (rightUp) {
            // When fill is already shown as active the tool is not set again, and only its
            // settings are requested.
            if (!button->isChecked())
                selectTool(tlfloodfill);
            requestSettings(teToolSettingsRequested);
        } else if (doubleClick) {
            requestSettings(teToolSettingsRequested);
        }
    } else if (button == FBtnColorPickerTool) {
        // The settings are requested on the press, the release and a double click alike, but only
        // the release selects the tool.
        if (rightUp)
            selectTool(tlPipette);
        requestSettings(teToolSettingsRequested);
    } else if (button == FBtnCropTool) {
        if (rightUp)
            selectTool(tlCrop);
    } else if (button == FBtnMagnifyTool) {
        // Sets the zoom to 1 without switching to the magnify tool.
        zoomWorkViewToOne();
    } else if (button == FBtnSnapGrid || button == FBtnSymmetry) {
        const bool grid = button == FBtnSnapGrid;
        if (rightUp) {
            // The click handlers read the wanted state from the button, so checking it first means
            // a right click turns the mode on and never off. If grid and symmetry clash, the
            // handler releases the button again, and the settings are still requested.
            button->setChecked(true);
            if (grid)
                btnSnapGridClick();
            else
                btnSymmetryClick();
        }
        requestSettings(grid ? teLockGridSettingsRequested : teSymmetrySettingsRequested);
    } else {
        return false;
    }
    return rightDown || rightUp;
}

void TToolbox::requestSettings(uint8_t element) const
{
    SendNow(std::make_unique<TToolEvent>(TToolEventElementsSet{static_cast<TToolEventElements>(element)},
                                         ActiveToolId(true)));
}

void TToolbox::zoomWorkViewToOne() const
{
    if (TDrawingAreaFrame* view = WorkView())
        view->setZoomFactor(1);
}

// --- Toggles --------------------------------------------------------------------------

void TToolbox::update(TProject* project)
{
    // A null project releases all four buttons. Anti-aliasing is missing here because it is an
    // application preset and does not depend on the project.
    FBtnSnapGrid->setChecked(project != nullptr && project->lockGrid()->Enabled);
    FBtnSymmetry->setChecked(project != nullptr && project->symmetry()->enabled());
    FBtnSelectionState->setChecked(project != nullptr && project->isPixelSelectionEnabled());
    FBtnFixBackground->setChecked(project != nullptr && project->isBackgroundFixed());
}

void TToolbox::showError(const QString& textKey) const
{
    ExecuteMessage(GetText(textKey), mtError, {mbOK});
}

void TToolbox::btnSnapGridClick()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    // Snap grid and symmetry exclude each other. Only switching on is refused; the button is then
    // released so that it matches the unchanged project.
    if (FBtnSnapGrid->isChecked() && project->symmetry()->enabled()) {
        showError(QStringLiteral("STRING_CONST.tool.clash.lockgrid.symmetry"));
        FBtnSnapGrid->setChecked(false);
        return;
    }
    project->lockGrid()->Enabled = FBtnSnapGrid->isChecked();
    if (project->isPatternDrawingEnabled())
        project->restoreFramePlanes(TRectangle::fromValues(project->getWidth(), project->getHeight()));
    RedrawViewOverlays();
    SendNow(std::make_unique<TUiUpdateEvent>(this, TUiUpdateElementsSet{ueSnapGridStateChanged}));
}

void TToolbox::toggleSnapGrid()
{
    // setChecked does not run the click handler, so the button is flipped first and the handler
    // called by hand, just as a mouse click would leave things.
    FBtnSnapGrid->setChecked(!FBtnSnapGrid->isChecked());
    btnSnapGridClick();
}

void TToolbox::btnSymmetryClick()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    if (FBtnSymmetry->isChecked() && project->lockGrid()->Enabled) {
        showError(QStringLiteral("STRING_CONST.tool.clash.lockgrid.symmetry"));
        FBtnSymmetry->setChecked(false);
        return;
    }
    project->symmetry()->setEnabled(FBtnSymmetry->isChecked());
    // Naming this as the sender lets the toolbox's own bus handler tell the event apart from
    // symmetry changes made elsewhere.
    SendNow(std::make_unique<TUiUpdateEvent>(this, TUiUpdateElementsSet{ueSymmetrySettings}));
    if (DrawingFramework() != nullptr) {
        DrawingFramework()->includeForViewUpdate(
            vumOverlaysOnly, TRectangle::fromValues(0, 0, project->getWidth(), project->getHeight()));
        DrawingFramework()->processPendingViewUpdates();
    }
}

void TToolbox::toggleSymmetryMode()
{
    FBtnSymmetry->setChecked(!FBtnSymmetry->isChecked());
    btnSymmetryClick();
}

void TToolbox::btnFixBackgroundClick()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    const TProjectLayer* layer = project->layerStack()->activeLayer();
    // The project's state decides the direction, not the button, which the click has already
    // flipped. The update at the end then shows what was really achieved, also after a failure.
    if (project->isBackgroundFixed())
        project->releaseFixedBackground();
    // A layer without frames (a group) has no frame to keep: nothing to fix,
    // and nothing to tell. Otherwise only the copy can fail, for want of memory.
    else if (layer != nullptr && layer->hasFrames() && !project->fixBackGround(true))
        showError(QStringLiteral("STRING_CONST.000D"));
    update(project);
}

void TToolbox::toggleFixedBackground()
{
    // Needs no flip of the button beforehand, unlike toggleSnapGrid, because the handler ignores
    // the button's state.
    btnFixBackgroundClick();
}

void TToolbox::btnSelectionStateClick()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    if (project->isPixelSelectionEnabled()) {
        project->enablePixelSelection(false);
        // The history entry gets the active frame as both of its frame arguments. On the enabling
        // branch this method saves no entry.
        const int32_t frame = project->getActiveFrameIndex();
        TOperationUtil::saveSimpleOperation(*project, sotDisableMask, frame, frame, nullptr);
    } else {
        project->restorePixelSelection();
        const bool floating = project->floatingSelection() != nullptr && project->floatingSelection()->isActive();
        // An active floating selection counts as content. Only when both are empty is the user
        // asked, and any answer but yes switches the selection off again.
        if (project->pixelSelection()->isEmpty() && !floating &&
            ExecuteMessage(GetText(QStringLiteral("STRING_CONST.general.confirmation.pixelSelectionWouldBeEmpty")),
                           mtConfirmation, {mbYes, mbNo}) != mrYes)
            project->enablePixelSelection(false);
    }
    // Read back from the project, since the user may have declined and the click has already
    // toggled the button.
    FBtnSelectionState->setChecked(project->isPixelSelectionEnabled());
    SendNow(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged}));
    // The flag is set before the overlays are redrawn, so that the redraw already finds it.
    if (TDrawingAreaFrame* view = WorkView())
        view->showSelection = true;
    RedrawViewOverlays();
}

void TToolbox::btnAntiAliasingClick()
{
    // Flips the preset without looking at the button, then sets the button from it. Mouse click
    // and shortcut therefore end in the same state.
    AppPresets.antiAlias = !AppPresets.antiAlias;
    FBtnAntiAliasing->setChecked(AppPresets.antiAlias);
}

void TToolbox::toggleAntiAliasing()
{
    btnAntiAliasingClick();
}

void TToolbox::btnTextBrushMouseUp()
{
    if (FCommands.textBrush)
        FCommands.textBrush();
}

void TToolbox::openClearRequester()
{
    if (FCommands.clearRequester)
        FCommands.clearRequester();
}
