/*
 * Shows a project's layer stack as a scrolling column of fixed-height rows and turns mouse input
 * on them into changes of the stack. The rows hold no layer state of their own: rebuildEntries
 * matches rows to layers, and updateVisualization copies a layer's state into its row's controls.
 * A click changes the layer or the stack first; then rows are refreshed, and callbacks or UI
 * update events tell the rest of the program. A drag begins in the row that got the press, but the
 * list keeps its state and draws the drop mark. initialize must set a project before redrawList
 * can build rows.
 */
#include "ui/panels/frame_layer_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "core/message_dialog_types.h"
#include "model/commands/command_messages.h"
#include "model/commands/layer_utils.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_effect_stack.h"
#include "tools/framework/selection_utils.h"
#include "ui/common/visual_resources.h"
#include "ui/panels/layer_list_rules.h"
#include "ui/panels/palette_frame_commands.h"

namespace {

constexpr int ButtonSize = 20;
constexpr int OptionButtonSize = 16;
// Edge scrolling makes at most one step per tick, so no more than ten steps a second.
constexpr int DragScrollIntervalMs = 100;
// Icon runs: the eye, its twin and the fold arrow in the 20 x 20 strip; lock,
// its twin, effects, light table and palette in the 16 x 16 strip. Each run's
// pressed cell shows the "on" glyph (an open eye, a closed padlock).
constexpr int32_t VisibilityIconRun = 64;
// A run is four cells long, so each start lies 4 after the one before it in its strip. assignIcons
// checks that the fourth cell, run + 3, exists.
constexpr int32_t VisibilityTwinIconRun = 68;
constexpr int32_t GroupIconRun = 72;
constexpr int32_t LockIconRun = 0;
constexpr int32_t LockTwinIconRun = 4;
constexpr int32_t EffectsIconRun = 8;
constexpr int32_t LightTableIconRun = 12;
constexpr int32_t PaletteIconRun = 16;

// Does nothing when there is no event queue.
void SendUiUpdate(TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(elements));
}

// Takes 0xRRGGBB; the mask drops whatever the top byte holds.
QColor RgbColor(uint32_t rgb)
{
    return QColor::fromRgb(rgb & 0xFFFFFFu);
}

// The button is checkable, so by the time a clicked handler runs, isChecked() already gives the
// state after the click. Without a focus policy a click does not take the keyboard focus away from
// where it was.
QToolButton* RowButton(QWidget* parent, const char* name, const QString& text, const QString& hint, int size)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(size, size);
    return button;
}

// Covers the keyboard modifiers only; callers add ssRight themselves for the right mouse button.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers)
{
    TShiftState shift;
    if (modifiers.testFlag(Qt::ShiftModifier))
        shift.include(ssShift);
    if (modifiers.testFlag(Qt::AltModifier))
        shift.include(ssAlt);
    if (modifiers.testFlag(Qt::ControlModifier))
        shift.include(ssCtrl);
    return shift;
}

void ShowInformation(const QString& textKey)
{
    CommandMessages::show(textKey, mtInformation, {mbOK});
}

const QString VisibilityHint = QStringLiteral(
    "Alt: toggle solo Visibility.\nCtrl: set as Selection,\nCtrl + Shift: add to Selection,\nCtrl + Alt: remove from "
    "Selection,\nCtrl + Shift + Alt: logical \"and\" Selection,\nCtrl + right Mouse Button: clear Selection");
const QString LockHint = QStringLiteral("Lock to prevent Modification with Canvas Tools");

} // namespace

// --- Row ------------------------------------------------------------------------------------

TFrameLayerListEntry::TFrameLayerListEntry(TFrameLayerList* list) : FList(list)
{
    setObjectName(QStringLiteral("FrameLayerListEntry"));
    setFixedHeight(RowHeight);
    // Needed for the background colour that updateVisualization puts into the row's palette to be
    // painted.
    setAutoFillBackground(true);

    btnToggleVisibility = RowButton(this, "btnToggleVisibility", QStringLiteral("\u25C9"), VisibilityHint, ButtonSize);
    btnToggleVisibilityInactive =
        RowButton(this, "btnToggleVisibilityInactive", QStringLiteral("\u25CB"), VisibilityHint, ButtonSize);
    btnGroup = RowButton(this, "btnGroup", QStringLiteral("+"), QString(), ButtonSize);
    labelTitle = new QLabel(this);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelAdditionalInfo = new QLabel(this);
    labelAdditionalInfo->setObjectName(QStringLiteral("labelAdditionalInfo"));
    QFont small = labelAdditionalInfo->font();
    // Two points smaller than the default but at least 5: 9 becomes 7 and 6 becomes 5. A font
    // sized in pixels reports -1 and so also ends at 5.
    small.setPointSizeF(std::max(5.0, small.pointSizeF() - 2));
    labelAdditionalInfo->setFont(small);
    // Lets presses on the text reach the row, which handles selecting and dragging.
    for (QLabel* label : {labelTitle, labelAdditionalInfo})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    panelOptions = new QWidget(this);
    panelOptions->setObjectName(QStringLiteral("panelOptions"));
    btnLock = RowButton(panelOptions, "btnLock", QStringLiteral("L"), LockHint, OptionButtonSize);
    btnLockInactive = RowButton(panelOptions, "btnLockInactive", QStringLiteral("l"), LockHint, OptionButtonSize);
    btnEffects = RowButton(panelOptions, "btnEffects", QStringLiteral("fx"),
                           QStringLiteral("Enable/Disable Layer Effects. Right Click for Settings."), OptionButtonSize);
    btnLightTable = RowButton(panelOptions, "btnLightTable", QStringLiteral("T"),
                              QStringLiteral("Enable Light Table for this Layer"), OptionButtonSize);
    btnGlobalPalette =
        RowButton(panelOptions, "btnGlobalPalette", QStringLiteral("G"),
                  QStringLiteral("If enabled then a single Color Palette is used for all Frames of this Layer."),
                  OptionButtonSize);
    // With this policy a right click on the button raises the signal connected below instead of
    // opening the row's context menu.
    btnEffects->setContextMenuPolicy(Qt::CustomContextMenu);
    assignIcons();

    connect(btnToggleVisibility, &QToolButton::clicked, this, [this] { visibilityClicked(false); });
    connect(btnToggleVisibilityInactive, &QToolButton::clicked, this, [this] { visibilityClicked(true); });
    connect(btnLock, &QToolButton::clicked, this, [this] { lockClicked(false); });
    connect(btnLockInactive, &QToolButton::clicked, this, [this] { lockClicked(true); });
    connect(btnLightTable, &QToolButton::clicked, this, &TFrameLayerListEntry::lightTableClicked);
    connect(btnEffects, &QToolButton::clicked, this, &TFrameLayerListEntry::effectsClicked);
    connect(btnEffects, &QWidget::customContextMenuRequested, this, [this] {
        // The dialog callback comes last in the condition, so it opens only when layer, project
        // and callback exist. A change is reported only if it answers true.
        if (FLayer != nullptr && FList->project() != nullptr && FList->editLayerEffects
            && FList->editLayerEffects(*FList->project(), *FLayer))
            settingsChanged(nullptr);
    });
    connect(btnGlobalPalette, &QToolButton::clicked, this, &TFrameLayerListEntry::paletteClicked);
    connect(btnGroup, &QToolButton::clicked, this, [this] {
        if (FLayer != nullptr && FList->project() != nullptr)
            TLayerUtils::toggleLayerCollapseState(*FList->project(), FLayer);
    });
    layoutControls();
}

void TFrameLayerListEntry::assignIcons()
{
    // Without the icon strips (tests, a broken installation) the buttons keep their marks.
    const TDlgVisualResources* resources = VisualResources();
    if (resources == nullptr)
        return;
    const TIconHandler& medium = resources->iconHandlerMulti20x20();
    const TIconHandler& small = resources->iconHandlerMulti16x16();
    const std::pair<QToolButton*, int32_t> mediumRuns[] = {
        {btnToggleVisibility, VisibilityIconRun}, {btnToggleVisibilityInactive, VisibilityTwinIconRun},
        {btnGroup, GroupIconRun}};
    const std::pair<QToolButton*, int32_t> smallRuns[] = {{btnLock, LockIconRun},
                                                          {btnLockInactive, LockTwinIconRun},
                                                          {btnEffects, EffectsIconRun},
                                                          {btnLightTable, LightTableIconRun},
                                                          {btnGlobalPalette, PaletteIconRun}};
    // A strip too short for the whole run leaves the button its text mark: the run at 64 needs at
    // least 68 images.
    for (const auto& [button, run] : mediumRuns)
        if (run + 3 < medium.imageList().count())
            medium.assignIcon(button, run);
    for (const auto& [button, run] : smallRuns)
        if (run + 3 < small.imageList().count())
            small.assignIcon(button, run);
}

// Left edge of the text at level 0. With the eye button at 3 and 20 wide this is 25, so
// layoutControls must place that button before asking.
int32_t TFrameLayerListEntry::getIndentBase() const
{
    return btnToggleVisibility->x() + btnToggleVisibility->width() + 2;
}

// One level is the fold arrow's width plus a gap of 2, so level 2 starts at 25 + 2 * 22 = 69. The
// drop mark uses the same indent.
int32_t TFrameLayerListEntry::getIndent(int32_t level) const
{
    return getIndentBase() + level * (btnGroup->width() + 2);
}

void TFrameLayerListEntry::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

// Places the controls from the row's width and the layer's level and type. Twin buttons share one
// position, as updateVisualization shows only one of each pair. Without a layer the row is laid
// out as level 0.
void TFrameLayerListEntry::layoutControls()
{
    const int top = (RowHeight - ButtonSize) / 2;
    btnToggleVisibility->move(3, top);
    btnToggleVisibilityInactive->move(3, top);
    // Four slots of 16 pixels plus 1 for the gap, 68 in all, held at the right edge.
    const int optionsWidth = 4 * (OptionButtonSize + 1);
    panelOptions->setGeometry(width() - optionsWidth - 2, (RowHeight - OptionButtonSize) / 2, optionsWidth,
                              OptionButtonSize);
    btnLock->move(0, 0);
    btnLockInactive->move(0, 0);
    btnEffects->move(OptionButtonSize + 1, 0);
    btnLightTable->move(2 * (OptionButtonSize + 1), 0);
    btnGlobalPalette->move(3 * (OptionButtonSize + 1), 0);
    const int level = FLayer != nullptr ? FLayer->groupingLevel() : 0;
    btnGroup->move(getIndentBase() + (btnGroup->width() + 2) * level, top);
    int titleLeft = getIndentBase();
    // A group's title moves one step further to leave room for its arrow. At level 1 a plain
    // layer's title starts at 47, while a group has its arrow at 47 and its title at 69.
    if (FLayer != nullptr && (FLayer->hasParent() || FLayer->layerType() == TProjectLayer::ltGroup))
        titleLeft = getIndent(level + (FLayer->layerType() == TProjectLayer::ltGroup ? 1 : 0));
    // In a very narrow row the text space would turn negative, so it stops at 0.
    const int textWidth = std::max(0, panelOptions->x() - titleLeft - 2);
    // Fixed sizes: a new text then repaints the label without asking the row
    // for a layout pass.
    labelTitle->setFixedSize(textWidth, 15);
    labelTitle->move(titleLeft, 1);
    labelAdditionalInfo->setFixedSize(textWidth, 12);
    labelAdditionalInfo->move(titleLeft, 15);
}

// Brings every control in line with the layer. Click handlers also call it to undo a button's own
// toggle when the layer did not change, so it must set the checked states every time.
void TFrameLayerListEntry::updateVisualization()
{
    if (FLayer == nullptr)
        return;
    TProjectLayer& layer = *FLayer;
    const TProjectLayerStack* stack = layer.layerStack();
    const bool active = stack != nullptr && stack->activeLayer() == &layer;
    const bool visible = layer.isEffectivelyVisible();

    const QPalette& style = QApplication::palette();
    QColor textColor = style.color(QPalette::ButtonText);
    // The two mixed cases, active but invisible and inactive but visible, keep the normal button
    // text colour.
    if (active && visible)
        textColor = style.color(QPalette::HighlightedText);
    else if (!active && !visible)
        textColor = style.color(QPalette::Disabled, QPalette::WindowText);
    const bool selectionEmpty = stack == nullptr || stack->selection().isEmpty();
    QColor background = style.color(QPalette::Button);
    // The active colour also appears when nothing is selected. If other layers are selected and
    // the active one is not, its row keeps the plain background and only the bold title marks it.
    if (active && (layer.isSelected() || selectionEmpty))
        background = RgbColor(ActiveRowRgb);
    else if (layer.isSelected())
        background = RgbColor(SelectedRowRgb);
    // Fonts and palettes are set only when they change: a refresh of every
    // row after each step of an opacity drag would otherwise re-polish them all.
    if (active != FShownBold) {
        QFont titleFont = labelTitle->font();
        titleFont.setBold(active);
        labelTitle->setFont(titleFont);
        FShownBold = active;
    }
    // Compared with the colour last set here, not with the palette itself, so code that changes
    // the row's palette elsewhere must update FShownBackground too.
    if (background.rgb() != FShownBackground) {
        QPalette rowPalette = palette();
        rowPalette.setColor(QPalette::Window, background);
        setPalette(rowPalette);
        FShownBackground = background.rgb();
    }
    if (textColor.rgb() != FShownTextColor) {
        for (QLabel* label : {labelTitle, labelAdditionalInfo}) {
            QPalette labelPalette = label->palette();
            labelPalette.setColor(QPalette::WindowText, textColor);
            label->setPalette(labelPalette);
        }
        FShownTextColor = textColor.rgb();
    }

    // Under an invisible or locked parent the twin button takes the place of the normal one. Both
    // get the layer's own flag below, so the swap does not hide what the layer itself is set to.
    const bool invisibleParent = layer.hasInvisibleParent();
    btnToggleVisibility->setVisible(!invisibleParent);
    btnToggleVisibilityInactive->setVisible(invisibleParent);
    const bool lockedParent = layer.hasLockedParent();
    btnLock->setVisible(!lockedParent);
    btnLockInactive->setVisible(lockedParent);

    if (labelTitle->text() != layer.caption())
        labelTitle->setText(layer.caption());
    updateAdditionalInfo();
    btnToggleVisibility->setChecked(layer.isVisible());
    btnToggleVisibilityInactive->setChecked(layer.isVisible());
    const bool group = layer.layerType() == TProjectLayer::ltGroup;
    btnGroup->setVisible(group);
    btnGroup->setChecked(group && layer.isOpened());
    btnGroup->setText(layer.isOpened() ? QStringLiteral("-") : QStringLiteral("+"));

    const bool frames = layer.hasFrames();
    btnGlobalPalette->setVisible(frames);
    btnLightTable->setVisible(frames);
    btnEffects->setVisible(frames);
    btnGlobalPalette->setChecked(frames && layer.isIndexedColorTablesEqual());
    btnLightTable->setChecked(layer.enableOnionSkin);
    // Null for a layer without frames. The button counts as on only if effects are enabled and at
    // least one single effect is switched on.
    const TLayerEffectStack* effects = frames ? TLayerEffectStack::of(layer) : nullptr;
    btnEffects->setChecked(effects != nullptr && effects->enableEffects() && effects->isAnyEffectEnabled());
    btnLock->setChecked(layer.isLocked());
    btnLockInactive->setChecked(layer.isLocked());
    // Level and type are the layer properties that the layout depends on, so other refreshes skip
    // it. The check also catches a reused row that was given a different layer.
    if (layer.groupingLevel() != FLaidOutLevel || static_cast<int32_t>(layer.layerType()) != FLaidOutType) {
        FLaidOutLevel = layer.groupingLevel();
        FLaidOutType = static_cast<int32_t>(layer.layerType());
        layoutControls();
    }
}

// Can be called without a full refresh, so it has its own test for a row without a layer.
void TFrameLayerListEntry::updateAdditionalInfo()
{
    if (FLayer == nullptr)
        return;
    if (const QString info = LayerAdditionalInfo(*FLayer); labelAdditionalInfo->text() != info)
        labelAdditionalInfo->setText(info);
}

// The argument is null when the change came from the effects button's context menu; the other
// handlers pass the row's layer.
void TFrameLayerListEntry::settingsChanged(TProjectLayer* layer)
{
    if (FList->onLayerSettingsChanged)
        FList->onLayerSettingsChanged(layer);
}

void TFrameLayerListEntry::visibilityClicked(bool twin)
{
    TProject* project = FList->project();
    if (FLayer == nullptr || project == nullptr)
        return;
    TProjectLayerStack& stack = *project->layerStack();
    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    // Ctrl is tested before Alt, so Ctrl + Alt removes from the pixel selection and does not
    // toggle solo mode.
    if (ctrl) {
        const bool shift = modifiers.testFlag(Qt::ShiftModifier);
        // Ctrl alone keeps this mode. Both extra keys must be tested first, or Shift + Alt would
        // be taken for a plain add.
        SelectionUtils::TSelectionModificationMode mode = SelectionUtils::smmSet;
        if (shift && alt)
            mode = SelectionUtils::smmAnd;
        else if (shift)
            mode = SelectionUtils::smmAdd;
        else if (alt)
            mode = SelectionUtils::smmRemove;
        TSelectionUtils::selectByTransparency(*project, *FLayer, mode);
        SendUiUpdate({ueCanvasOverlaysChanged, uePixelSelectionChanged, ueEnablePixelSelectionDisplay});
    } else if (alt) {
        if (stack.isSoloModeEnabled(FLayer->id()))
            stack.restoreSoloModeLayers(FLayer->id());
        else
            stack.enableSoloMode(FLayer->id());
    } else {
        // Both twins toggle the layer's own flag.
        const bool visible = twin ? !FLayer->isVisible() : btnToggleVisibility->isChecked();
        stack.emptySoloModeLayerStore();
        stack.setSelectedVisible(visible, FLayer);
    }
    // Solo and plain clicks can change several layers, so all rows are refreshed. A Ctrl click
    // leaves the visibility alone, and refreshing this row takes back the toggle that the click
    // gave its button.
    if (!ctrl)
        FList->updateEntryVisualizations();
    else
        updateVisualization();
    project->setUnsavedChanges(true);
    SendUiUpdate({ueActiveFramePixelDisplay});
}

void TFrameLayerListEntry::lockClicked(bool twin)
{
    TProject* project = FList->project();
    if (FLayer == nullptr || project == nullptr)
        return;
    // btnLock carries the state for both twins, and updateVisualization keeps them equal, so a
    // click on the twin is passed on to it. setChecked does not emit clicked, so the handler is
    // not entered twice.
    if (twin)
        btnLock->setChecked(!btnLock->isChecked());
    project->layerStack()->lockSelected(btnLock->isChecked(), FLayer);
    updateVisualization();
    settingsChanged(FLayer);
}

void TFrameLayerListEntry::lightTableClicked()
{
    TProject* project = FList->project();
    if (FLayer == nullptr || project == nullptr)
        return;
    project->layerStack()->enableOnionSkinForSelected(btnLightTable->isChecked(), FLayer);
    updateVisualization();
    settingsChanged(FLayer);
}

void TFrameLayerListEntry::effectsClicked()
{
    TProject* project = FList->project();
    TLayerEffectStack* effects = FLayer != nullptr ? TLayerEffectStack::of(*FLayer) : nullptr;
    if (project == nullptr || effects == nullptr)
        return;
    const bool pressed = btnEffects->isChecked();
    // Switching effects on with none enabled opens the dialog first, as there would be nothing to
    // show. Without a dialog callback the code goes on, and the empty list keeps the effects off.
    if (pressed && effects->getEnabledEffectRenderers().empty() && FList->editLayerEffects
        && !FList->editLayerEffects(*project, *FLayer)) {
        // Cancelled: the layer stays as it was, and so does its button.
        updateVisualization();
        return;
    }
    // Looked up again because the dialog had the layer in between.
    effects = TLayerEffectStack::of(*FLayer);
    if (effects != nullptr)
        effects->setEnableEffects(pressed && !effects->getEnabledEffectRenderers().empty());
    updateVisualization();
    settingsChanged(FLayer);
}

// Switches between one palette for the layer's frames and separate ones. Every path ends in
// updateVisualization, which sets the button to the layer's real flag, so a refused or failed
// change also takes back the click.
void TFrameLayerListEntry::paletteClicked()
{
    TProject* project = FList->project();
    if (FLayer == nullptr || project == nullptr || !FLayer->hasFrames()) {
        updateVisualization();
        return;
    }
    TProjectLayerStack& stack = *project->layerStack();
    if (project->isTileMappingEnabled()) {
        ShowInformation(QStringLiteral("STRING_CONST.tileMapping.info.globalPaletteRequired"));
    } else if (FLayer->layerType() == TProjectLayer::ltSingleFrame) {
        // One shared image: nothing to unify or separate.
    } else if (FLayer->isIndexedColorTablesEqual()) {
        // Once this layer's frames may differ, the stack as a whole cannot count as having equal
        // palettes, so both flags are cleared.
        FLayer->setIndexedColorTablesEqual(false);
        stack.setLayerColorPalettesEqual(false);
        settingsChanged(FLayer);
    } else {
        // If the palettes already match, only the flags need to change and no colours are reduced.
        // Otherwise the layer is made active first, because the reduction is run with flsCurrent
        // over frames 1 to frameCount.
        if (!FLayer->scanIfIndexedColorTablesEqual()) {
            // The reduction stops any tool first and records its own step.
            stack.setActiveLayer(FLayer, false);
            ReduceColors(*project, flsCurrent, 1, stack.frameCount(), false, false, false);
            project->backupActiveFrameData();
        }
        // Scanned again instead of set to true, so the flag stays off if the reduction did not
        // make the palettes equal.
        FLayer->setIndexedColorTablesEqual(FLayer->scanIfIndexedColorTablesEqual());
        stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());
        settingsChanged(FLayer);
    }
    updateVisualization();
}

void TFrameLayerListEntry::mousePressEvent(QMouseEvent* event)
{
    // -1 means that no drag can start from this press; a real start is the pointer's y within the
    // row.
    FMouseStartDragY = -1;
    // Taken at the press, so pressing or releasing Alt later does not change whether the drag
    // copies.
    FDragCreatesCopies = event->modifiers().testFlag(Qt::AltModifier);
    if (event->button() == Qt::LeftButton)
        FMouseStartDragY = event->position().toPoint().y();
    event->accept();
}

void TFrameLayerListEntry::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click must not start a drag while the dialog opens.
    FMouseStartDragY = -1;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->button() != Qt::LeftButton
        || (modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) != 0)
        return;
    TProject* project = FList->project();
    if (project == nullptr || FLayer == nullptr || !FList->editLayerSettings)
        return;
    // A local copy keeps the callback alive while the dialog runs, even if the list's own is
    // replaced meanwhile.
    const TLayerRowDialog dialog = FList->editLayerSettings;
    TLayerUtils::editLayerSettings(*project, FLayer,
                                   [&dialog](TProject& owner, TProjectLayer& layer) { return dialog(owner, layer); });
}

// Forwards to the list while a drag runs. Otherwise it starts one as soon as the left button has
// moved the pointer far enough from the press.
void TFrameLayerListEntry::mouseMoveEvent(QMouseEvent* event)
{
    if (FList->isDragging()) {
        FList->dragTo(event->globalPosition().toPoint());
        return;
    }
    if (!event->buttons().testFlag(Qt::LeftButton) || FMouseStartDragY < 0)
        return;
    // Only the vertical distance counts, so moving sideways along a row does not start a drag.
    if (std::abs(event->position().toPoint().y() - FMouseStartDragY) <= TFrameLayerList::DragThreshold)
        return;
    // Cleared first, so one press makes a single attempt even if beginDrag refuses.
    FMouseStartDragY = -1;
    FList->beginDrag(this, FDragCreatesCopies);
    FList->dragTo(event->globalPosition().toPoint());
}

void TFrameLayerListEntry::mouseReleaseEvent(QMouseEvent* event)
{
    // Selecting waits for the release, because a press may still turn into a drag. During a drag,
    // releasing the left button drops and releasing any other cancels.
    FMouseStartDragY = -1;
    if (FList->isDragging()) {
        if (event->button() == Qt::LeftButton)
            FList->dropAt(event->globalPosition().toPoint());
        else
            FList->cancelDrag();
        return;
    }
    TShiftState shift = ShiftStateOf(event->modifiers());
    // ssRight makes the shift state non-empty, so a right click changes the selection without
    // making the layer active.
    if (event->button() == Qt::RightButton)
        shift.include(ssRight);
    FList->selectLayer(shift, this);
}

void TFrameLayerListEntry::contextMenuEvent(QContextMenuEvent* event)
{
    if (FList->entryPopupMenu == nullptr)
        return;
    TShiftState shift;
    shift.include(ssRight);
    // Done before the menu opens, so its commands meet the selection that this click produced.
    FList->selectLayer(shift, this);
    FList->entryPopupMenu->popup(event->globalPos());
}

// --- List -----------------------------------------------------------------------------------

TFrameLayerList::TFrameLayerList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameLayerList"));
    FScrollBox = new QScrollArea(this);
    FScrollBox->setObjectName(QStringLiteral("ScrollBoxLayers"));
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row area's size is therefore set by hand, in rebuildEntries and updateEntryArrangements.
    FScrollBox->setWidgetResizable(false);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    FRowArea = new QWidget();
    FRowArea->setObjectName(QStringLiteral("panelRows"));
    FScrollBox->setWidget(FRowArea);
    FRowArea->installEventFilter(this);

    // A child of the row area, so it scrolls with the rows and is placed in their coordinates.
    FDropIndicator = new QWidget(FRowArea);
    FDropIndicator->setObjectName(QStringLiteral("panelDropIndicator"));
    FDropIndicator->setAutoFillBackground(true);
    QPalette lime = FDropIndicator->palette();
    lime.setColor(QPalette::Window, QColor(0, 255, 0));
    FDropIndicator->setPalette(lime);
    FDropIndicator->setFixedHeight(DropIndicatorHeight);
    FDropIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    FDropIndicator->hide();

    FDragScrollTimer = new QTimer(this);
    FDragScrollTimer->setObjectName(QStringLiteral("dragScrollTimer"));
    FDragScrollTimer->setInterval(DragScrollIntervalMs);
    // A tick only permits the next step. The scrolling itself happens in autoScroll on a mouse
    // move, so a pointer held still does not scroll.
    connect(FDragScrollTimer, &QTimer::timeout, this, [this] { FDragScrollGranted = true; });
}

TFrameLayerList::~TFrameLayerList() = default;

TProjectLayerStack* TFrameLayerList::layerStack() const
{
    return FProject != nullptr ? FProject->layerStack() : nullptr;
}

void TFrameLayerList::initialize(TProject* project)
{
    // Comes first because the drag source may be one of the rows put away below.
    cancelDrag();
    if (project == nullptr) {
        for (TFrameLayerListEntry* row : FLayerListEntries) {
            row->hide();
            // Detached before the cache takes the row, so that it does not belong to a parent
            // widget and a unique_ptr at once.
            row->setParent(nullptr);
            row->setLayer(nullptr);
            FListEntryCache.emplace_back(row);
        }
        FLayerListEntries.clear();
        FRowArea->resize(FScrollBox->viewport()->width(), 0);
    }
    FProject = project;
}

// The returned row has no parent and no other owner, whether new or reused; the caller must give
// it one.
TFrameLayerListEntry* TFrameLayerList::takeSpareEntry()
{
    if (FListEntryCache.empty())
        return new TFrameLayerListEntry(this);
    TFrameLayerListEntry* row = FListEntryCache.back().release();
    FListEntryCache.pop_back();
    return row;
}

// Rebuilds the row order from the stack while reusing the rows already tied to a layer. Rows that
// are new to a layer come back without their contents, so a call to updateEntryVisualizations has
// to follow, as in redrawList.
void TFrameLayerList::rebuildEntries()
{
    TProjectLayerStack* stack = layerStack();
    if (stack == nullptr)
        return;
    // Stops resizeEvent from arranging the old rows while the new order is being built.
    FRefillInProgress = true;
    FScrollBox->setUpdatesEnabled(false);
    const int32_t scroll = scrollPosition();
    // Starts as all current rows and shrinks with each match; what remains at the end belongs to
    // no layer in the stack.
    std::vector<TFrameLayerListEntry*> spare = FLayerListEntries;
    std::vector<TFrameLayerListEntry*> rows;
    rows.reserve(static_cast<size_t>(stack->count()));
    const int32_t width = FScrollBox->viewport()->width();
    int32_t shown = 0;
    for (int32_t i = 0; i < stack->count(); ++i) {
        TProjectLayer* layer = stack->layer(i);
        const bool visible = layer->isAllParentFoldersOpened();
        auto found = std::find_if(spare.begin(), spare.end(),
                                  [layer](const TFrameLayerListEntry* row) { return row->layer() == layer; });
        TFrameLayerListEntry* row = nullptr;
        if (found != spare.end()) {
            row = *found;
            spare.erase(found);
        } else {
            row = takeSpareEntry();
            row->setLayer(layer);
            row->setParent(FRowArea);
        }
        rows.push_back(row);
        // Hidden rows do not advance the count, so a row in a closed folder gets the same place as
        // the next shown one: with the second of three hidden, the third is placed at one row
        // height.
        row->setGeometry(0, shown * TFrameLayerListEntry::RowHeight, width, TFrameLayerListEntry::RowHeight);
        row->setVisible(visible);
        if (visible)
            ++shown;
    }
    // Put away, not deleted: dropAt reaches this from inside a row's own mouse handler, and that
    // row must still exist when the call returns.
    for (TFrameLayerListEntry* row : spare) {
        row->hide();
        row->setParent(nullptr);
        row->setLayer(nullptr);
        FListEntryCache.emplace_back(row);
    }
    FLayerListEntries = std::move(rows);
    FRowArea->resize(width, shown * TFrameLayerListEntry::RowHeight);
    // Only after the resize, as the scroll bar limits the value to the range that the new height
    // gives.
    setScrollPosition(scroll);
    FScrollBox->setUpdatesEnabled(true);
    FRefillInProgress = false;
}

void TFrameLayerList::redrawList()
{
    rebuildEntries();
    updateEntryVisualizations();
}

void TFrameLayerList::updateEntryVisualizations()
{
    for (TFrameLayerListEntry* row : FLayerListEntries)
        row->updateVisualization();
}

void TFrameLayerList::updateEntryAdditionalInfos()
{
    for (TFrameLayerListEntry* row : FLayerListEntries)
        row->updateAdditionalInfo();
}

// Places the existing rows again without matching them to layers, so it relies on their being in
// stack order already. It is enough when only the width or the open folders have changed.
void TFrameLayerList::updateEntryArrangements()
{
    const int32_t width = FScrollBox->viewport()->width();
    int32_t shown = 0;
    for (TFrameLayerListEntry* row : FLayerListEntries) {
        const bool visible = row->layer() != nullptr && row->layer()->isAllParentFoldersOpened();
        row->setGeometry(0, shown * TFrameLayerListEntry::RowHeight, width, TFrameLayerListEntry::RowHeight);
        row->setVisible(visible);
        if (visible)
            ++shown;
    }
    FRowArea->resize(width, shown * TFrameLayerListEntry::RowHeight);
}

void TFrameLayerList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FScrollBox->setGeometry(rect());
    if (!FRefillInProgress)
        updateEntryArrangements();
}

int32_t TFrameLayerList::scrollPosition() const
{
    return FScrollBox->verticalScrollBar()->value();
}

void TFrameLayerList::setScrollPosition(int32_t position)
{
    FScrollBox->verticalScrollBar()->setValue(std::max(0, position));
}

void TFrameLayerList::scrollBy(int32_t delta)
{
    setScrollPosition(std::max(0, scrollPosition() + delta));
}

TFrameLayerListEntry* TFrameLayerList::findEntry(const TProjectLayer* layer) const
{
    for (TFrameLayerListEntry* row : FLayerListEntries)
        if (row->layer() == layer)
            return row;
    return nullptr;
}

void TFrameLayerList::scrollToActiveLayer()
{
    TProjectLayerStack* stack = layerStack();
    if (stack == nullptr)
        return;
    // A row inside a closed folder is hidden and is not scrolled to. With margins of 0 the view
    // moves no further than it has to.
    if (TFrameLayerListEntry* row = findEntry(stack->activeLayer()); row != nullptr && row->isVisible())
        FScrollBox->ensureWidgetVisible(row, 0, 0);
    FScrollBox->viewport()->update();
}

void TFrameLayerList::selectLayer(TShiftState shift, TFrameLayerListEntry* row)
{
    TProjectLayerStack* stack = layerStack();
    if (stack == nullptr || row == nullptr || row->layer() == nullptr)
        return;
    TProjectLayer* layer = row->layer();
    // The selection works on stack positions, and its result is written back to the layers before
    // any row reads isSelected().
    stack->selection().processSelectAction(shift, stack->getLayerPosition(layer));
    stack->storeSelectionStatesToLayers();
    // With a modifier or the right button only the selection changes; the active layer stays.
    if (!shift.isEmpty()) {
        updateEntryVisualizations();
        return;
    }
    stack->setActiveLayer(layer, false);
    // With a callback set, refreshing the rows is left to it.
    if (onSelectedLayerChanged)
        onSelectedLayerChanged(layer);
    else
        updateEntryVisualizations();
}

bool TFrameLayerList::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the empty part of the list clears the layer selection.
    if (watched == FRowArea && event->type() == QEvent::MouseButtonRelease && layerStack() != nullptr) {
        layerStack()->selectNone();
        updateEntryVisualizations();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- Dragging rows ----------------------------------------------------------------------------

TFrameLayerListEntry* TFrameLayerList::entryAt(const QPoint& globalPosition, int32_t& y) const
{
    const QPoint local = FRowArea->mapFromGlobal(globalPosition);
    // Rows scrolled out of view still have a geometry that could contain the point, so a pointer
    // outside the viewport is ruled out here.
    if (!FScrollBox->viewport()->rect().contains(FScrollBox->viewport()->mapFromGlobal(globalPosition)))
        return nullptr;
    for (TFrameLayerListEntry* row : FLayerListEntries) {
        if (row->isVisible() && row->geometry().contains(local)) {
            // Measured from the row's top edge, the form in which the drop rules take it. It is
            // left unset when no row is found.
            y = local.y() - row->y();
            return row;
        }
    }
    return nullptr;
}

void TFrameLayerList::beginDrag(TFrameLayerListEntry* source, bool createCopies)
{
    if (source == nullptr || source->layer() == nullptr || layerStack() == nullptr)
        return;
    // Dragging a layer outside the selection selects it first, since the drop moves the selected
    // layers. Alt is removed because here it means copying, not a way of selecting.
    if (!layerStack()->isLayerSelected(source->layer()))
        selectLayer(ShiftStateOf(QApplication::keyboardModifiers() & ~Qt::AltModifier), source);
    FDragSource = source;
    FDragCreatesCopies = createCopies;
    setCursor(createCopies ? Qt::DragCopyCursor : Qt::DragMoveCursor);
    // Paces the scrolling at the list's edges; it ticks only while a drag lasts.
    FDragScrollGranted = false;
    FDragScrollTimer->start();
}

// Leaves the drop mark alone; dropAt and cancelDrag hide it themselves.
void TFrameLayerList::endDrag()
{
    FDragSource = nullptr;
    FDragScrollTimer->stop();
    unsetCursor();
}

void TFrameLayerList::dragTo(const QPoint& globalPosition)
{
    if (!isDragging())
        return;
    int32_t y = 0;
    TFrameLayerListEntry* row = entryAt(globalPosition, y);
    // Between or outside the rows there is no target, so the mark goes away and no scrolling takes
    // place.
    if (row == nullptr) {
        removeDropIndicator();
        return;
    }
    const TLayerDropIndicator indicator = LayerDropIndicator(*row->layer(), y, TFrameLayerListEntry::RowHeight);
    showDropIndicator(row, indicator.onTopEdge, indicator.level);
    autoScroll(row);
}

void TFrameLayerList::dropAt(const QPoint& globalPosition)
{
    if (!isDragging())
        return;
    const bool copies = FDragCreatesCopies;
    // Ends the drag before the stack changes and the rows are rearranged, so no drag state refers
    // to a row that may be put away.
    endDrag();
    int32_t y = 0;
    TFrameLayerListEntry* row = entryAt(globalPosition, y);
    removeDropIndicator();
    if (row == nullptr || FProject == nullptr)
        return;
    // Uses the position at release with the same row height as dragTo, so the drop goes by the
    // same measures as the mark.
    DropSelectedLayers(*FProject, *row->layer(), y, TFrameLayerListEntry::RowHeight, copies);
    FProject->setUnsavedChanges(true);
    redrawList();
    SendUiUpdate({ueActiveFramePixelDisplay});
}

// Harmless when no drag is running, which initialize relies on.
void TFrameLayerList::cancelDrag()
{
    endDrag();
    removeDropIndicator();
}

void TFrameLayerList::showDropIndicator(TFrameLayerListEntry* row, bool onTopEdge, int32_t level)
{
    // Centres the mark on the row's upper or lower edge by moving it up half its own height.
    const int32_t top = onTopEdge ? row->y() - DropIndicatorHeight / 2
                                  : row->y() + row->height() - DropIndicatorHeight / 2;
    const int32_t left = row->getIndent(level);
    FDropIndicator->setGeometry(left, top, std::max(0, row->width() - left), DropIndicatorHeight);
    // Rows added after the mark was created would otherwise lie on top of it.
    FDropIndicator->raise();
    FDropIndicator->show();
}

void TFrameLayerList::removeDropIndicator()
{
    FDropIndicator->hide();
}

void TFrameLayerList::autoScroll(TFrameLayerListEntry* row)
{
    const int32_t height = TFrameLayerListEntry::RowHeight;
    // The row's top within the viewport; it is negative when the row is partly scrolled out above.
    const int32_t top = row->y() - scrollPosition();
    const int32_t boxHeight = FScrollBox->viewport()->height();
    int32_t step = 0;
    // Scrolls up near the first visible row and down within the last one and a half row heights.
    // With rows of 28 in a view of 200, tops from -27 to 27 scroll up and tops from 158 to 199
    // scroll down.
    if (-height < top && top < height)
        step = -ScrollStep;
    else if (boxHeight - height - height / 2 <= top && top < boxHeight)
        step = ScrollStep;
    if (step == 0 || !FDragScrollGranted)
        return;
    // The permission is used up only by a real step, so a tick that passes while the pointer is
    // mid-list stays available for the edge.
    FDragScrollGranted = false;
    scrollBy(step);
}
