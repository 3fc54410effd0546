/*
 * Shows one settings panel at a time in a scroll area above a row of tabs: the Tool tab holds the
 * panel chosen for the active tool, the other tabs hold fixed panels. Tool events pick that panel
 * through activeToolChanged or ask for a tab, and project events update the strip with the Fixate
 * and Cancel buttons. Tab clicks, requests and tool changes meet in showSettingsElement, which
 * parks the old panel under the window, installs the new one and fits it to the room. Nothing is
 * installed while the window is hidden, so showEvent catches up from the current tab.
 */
#include "ui/panels/dlg_tool_options.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "core/current_project.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_parts.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_selection_utils.h"
#include "tools/framework/app_event_subscription.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/tool_manager.h"
#include "ui/common/dialog_util.h"
#include "ui/common/form_translation.h"
#include "ui/panels/brush_pickup_panels.h"
#include "ui/panels/four_point_transformation_panel.h"
#include "ui/panels/line_fill_settings_panels.h"
#include "ui/panels/paint_mode_options_panel.h"
#include "ui/panels/pen_tablet_settings_panel.h"
#include "ui/panels/small_tool_settings_panels.h"
#include "ui/panels/snap_grid_symmetry_panels.h"
#include "ui/panels/tool_options_rules.h"

namespace {

// Null both without a tool manager and when the manager returns no tool, so callers test just the
// one pointer.
TCanvasTool* CurrentTool()
{
    TToolManager* manager = ToolManager();
    return manager != nullptr ? manager->getActiveTool(false) : nullptr;
}

// Tells btnFixateFloatingSelectionClick when the tool has to finish its own work instead of the
// floating selection being fixated directly.
bool IsPixelTransformationTool(TToolIdentifier id)
{
    return id == tlFourPointPixelTransformation || id == tlRotatePixels || id == tlScalePixels || id == tlSkewPixels;
}

} // namespace

TDlgToolOptions::TDlgToolOptions(QWidget* parent) : TToolingForm(parent)
{
    setObjectName(QStringLiteral("DlgToolOptions"));
    setCaption(QStringLiteral("Tool & Paint Settings"));
    setMinimumSize(50, 50);
    // The title bar is added on top, which leaves 232 pixels of height for the content.
    resize(419, 232 + TitleBarHeight);

    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    panelFloatingSelection = new QWidget(contentArea());
    panelFloatingSelection->setObjectName(QStringLiteral("panelFloatingSelection"));
    auto* strip = new QHBoxLayout(panelFloatingSelection);
    strip->setContentsMargins(4, 2, 4, 2);
    auto* labelHeader = new QLabel(QStringLiteral("Floating Pixels"), panelFloatingSelection);
    labelHeader->setObjectName(QStringLiteral("labelHeader"));
    strip->addWidget(labelHeader);
    strip->addStretch(1);
    btnFixateFloatingSelection = new QPushButton(QStringLiteral("Fixate"), panelFloatingSelection);
    btnFixateFloatingSelection->setObjectName(QStringLiteral("btnFixateFloatingSelection"));
    btnFixateFloatingSelection->setFocusPolicy(Qt::ClickFocus);
    strip->addWidget(btnFixateFloatingSelection);
    btnCancelFloatingSelection = new QPushButton(QStringLiteral("Cancel"), panelFloatingSelection);
    btnCancelFloatingSelection->setObjectName(QStringLiteral("btnCancelFloatingSelection"));
    btnCancelFloatingSelection->setFocusPolicy(Qt::ClickFocus);
    strip->addWidget(btnCancelFloatingSelection);
    // Starts hidden; updateFloatingSelectionPanel shows it once a project event reports an active
    // floating selection.
    panelFloatingSelection->hide();
    layout->addWidget(panelFloatingSelection);

    // The area is not set to resize its widget, so a panel keeps the size that fitSettingsElement
    // gives it.
    scrollBox = new QScrollArea(contentArea());
    scrollBox->setObjectName(QStringLiteral("scrollBox"));
    scrollBox->setFrameShape(QFrame::NoFrame);
    scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(scrollBox, 1);

    panelNoToolOptionsAvailable = new QLabel(QStringLiteral("No Options for current Tool available"));
    panelNoToolOptionsAvailable->setObjectName(QStringLiteral("panelNoToolOptionsAvailable"));
    static_cast<QLabel*>(panelNoToolOptionsAvailable)->setAlignment(Qt::AlignCenter);
    // The label belongs to the window while it is not shown, the same place where
    // detachSettingsElement puts a panel it takes out of the scroll box.
    panelNoToolOptionsAvailable->setParent(this);
    panelNoToolOptionsAvailable->hide();

    tabControlOverallEditSwitch = new QTabBar(contentArea());
    tabControlOverallEditSwitch->setObjectName(QStringLiteral("tabControlOverallEditSwitch"));
    tabControlOverallEditSwitch->setShape(QTabBar::RoundedSouth);
    tabControlOverallEditSwitch->setExpanding(false);
    // The order of the captions must match the tab constants, because selectTab passes them as
    // indexes and panelForTab switches on them.
    for (const char* caption : {"Tool", "Paint Mode", "Snap Grid", "Symmetry", "Control", "Pen"})
        tabControlOverallEditSwitch->addTab(QString::fromLatin1(caption));
    layout->addWidget(tabControlOverallEditSwitch);

    // Connected after the tabs are added: the first addTab makes its tab current and emits
    // currentChanged, which must not reach showSettingsElement during construction.
    connect(tabControlOverallEditSwitch, &QTabBar::currentChanged, this,
            [this](int index) { showSettingsElement(index); });
    connect(btnFixateFloatingSelection, &QPushButton::clicked, this,
            &TDlgToolOptions::btnFixateFloatingSelectionClick);
    connect(btnCancelFloatingSelection, &QPushButton::clicked, this,
            &TDlgToolOptions::btnCancelFloatingSelectionClick);

    setInitialBorderStyle(bsSizeable);
    setAllowOnTopPin(true);
    loadPinState();
    updatePinButton();

    FSubscription = std::make_unique<TAppEventSubscription>();
    FSubscription->subscribe(
        [](const TAppEvent& event) {
            // A project event is decided here and never reaches the tool test. The handler relies
            // on this filter: whatever is not a tool event there is taken as a change of the
            // floating selection.
            if (const auto* project = dynamic_cast<const TProjectEvent*>(&event))
                return project->elements().contains(peFloatingSelectionStateChanged);
            const auto* tool = dynamic_cast<const TToolEvent*>(&event);
            if (tool == nullptr)
                return false;
            const TToolEventElementsSet elements = tool->elements();
            return elements.contains(teToolChanged) || elements.contains(teToolSettingsRequested) ||
                   elements.contains(teLockGridSettingsRequested) || elements.contains(teSymmetrySettingsRequested);
        },
        [this](TAppEvent& event) {
            if (const auto* tool = dynamic_cast<const TToolEvent*>(&event)) {
                const TToolEventElementsSet elements = tool->elements();
                // Handled before the requests, so an event that carries both a tool change and a
                // settings request opens the Tool tab with the new tool's panel.
                if (elements.contains(teToolChanged))
                    activeToolChanged(tool->toolIdentifier());
                const auto request = [this](int32_t tab) {
                    // The window must be visible first, since showSettingsElement returns at once
                    // while it is hidden.
                    setVisible(true);
                    selectTab(tab);
                };
                if (elements.contains(teToolSettingsRequested))
                    request(tabTool);
                if (elements.contains(teLockGridSettingsRequested))
                    request(tabSnapGrid);
                if (elements.contains(teSymmetrySettingsRequested))
                    request(tabSymmetry);
            } else {
                updateFloatingSelectionPanel();
            }
        });

    // A tool may already be active when the window is built, so its panel is chosen now instead of
    // at the next tool event. The window is still hidden, so this just records the panel and
    // showEvent installs it.
    const TCanvasTool* tool = CurrentTool();
    activeToolChanged(tool != nullptr ? tool->getId() : tlUndefined);
    FormCreate();
}

TDlgToolOptions::~TDlgToolOptions()
{
    // The panels go before the subscriptions they post to.
    FSubscription.reset();
    detachSettingsElement();
}

// Compares the exact class, so a panel of a class derived from the wanted one does not match. Null
// means that FPanels holds none of this type.
TToolSettingsPanel* TDlgToolOptions::builtPanel(const QMetaObject& type) const
{
    for (TToolSettingsPanel* panel : FPanels)
        if (panel->metaObject() == &type)
            return panel;
    return nullptr;
}

// Takes a new panel into FPanels, where builtPanel finds it again. It is hidden until
// showSettingsElement puts it into the scroll box.
void TDlgToolOptions::adoptPanel(TToolSettingsPanel* panel)
{
    panel->hide();
    panel->initialize();
    // Keyed as if it had been there when the window was translated.
    TranslateForm(panel);
    // The window's own callback is looked up when the panel fires, not copied here, so it may be
    // set or replaced after the panel was built.
    if (auto* symmetry = qobject_cast<TFrameSymmetrySettings*>(panel))
        symmetry->onPlaceSymmetryCenter = [this] {
            if (onPlaceSymmetryCenter)
                onPlaceSymmetryCenter();
        };
    FPanels.append(panel);
}

int32_t TDlgToolOptions::getPreferredHeight(int32_t precalculated)
{
    return ToolOptionsPreferredHeight(precalculated);
}

// Maps the tool to a kind of panel plus its options. Different tools can share one panel, so the
// options are written on each change, before updateAllowedControls adapts the controls to them;
// otherwise the panel would keep the groups of the previous tool.
void TDlgToolOptions::activeToolChanged(TToolIdentifier toolId)
{
    const TToolPanelChoice choice = ToolPanelFor(toolId);
    QWidget* panel = nullptr;
    switch (choice.kind) {
    case tpkContinuousPaint:
        panel = this->panel<TFrameContinuousPaintSettings>();
        break;
    case tpkSingleDotSpacing:
        panel = this->panel<TFrameSingleDotSpacing>();
        break;
    case tpkLine: {
        auto* line = this->panel<TFrameLineSettings>();
        line->allowExtendedEdit = choice.line.allowExtendedEdit;
        line->allowEvenStepping = choice.line.allowEvenStepping;
        line->allowPixelPerfectDrawing = choice.line.allowPixelPerfectDrawing;
        line->updateAllowedControls();
        panel = line;
        break;
    }
    case tpkFill: {
        auto* fill = this->panel<TFrameFillSettings>();
        fill->floodFill = choice.fill.floodFill;
        fill->stopOnVisibleLayersOptionAvailable = choice.fill.stopOnVisibleLayersOptionAvailable;
        fill->autoCloseOptionAvailable = choice.fill.autoCloseOptionAvailable;
        fill->paintModeAvailable = choice.fill.paintModeAvailable;
        fill->extendedEditModeAvailable = choice.fill.extendedEditModeAvailable;
        fill->updateAllowedControls();
        panel = fill;
        break;
    }
    case tpkMagnify:
        panel = this->panel<TFrameMagnifySettings>();
        break;
    case tpkPipette:
        panel = this->panel<TFramePipette>();
        break;
    case tpkBrushPickup: {
        auto* pickup = this->panel<TFrameBrushPickup>();
        pickup->autoCloseOptionAvailable = choice.brushPickup.autoCloseOptionAvailable;
        pickup->assignBrushHandleOptionAvailable = choice.brushPickup.assignBrushHandleOptionAvailable;
        pickup->updateAllowedControls();
        panel = pickup;
        break;
    }
    case tpkSpray:
        panel = this->panel<TFrameSpraySettings>();
        break;
    case tpkFourPointTransformation: {
        auto* transformation = this->panel<TFrameFourPointTransformation>();
        transformation->setOptions(choice.fourPointOptions);
        panel = transformation;
        break;
    }
    case tpkMagicWandBrushPickup:
        panel = this->panel<TFrameMagicWandBrushPickup>();
        break;
    case tpkCrop:
        panel = this->panel<TFrameCropSettings>();
        break;
    case tpkShapeSelection:
        panel = this->panel<TFrameShapeSelectionSettings>();
        break;
    case tpkPolygonSelection:
        panel = this->panel<TFramePolygonSelectionSettings>();
        break;
    case tpkMagicWandSelection:
        panel = this->panel<TFrameMagicWandSelectionSettings>();
        break;
    case tpkMoveLayer:
        panel = this->panel<TFrameMoveLayerSettings>();
        break;
    // Leaves the panel null, for which panelForTab supplies the "No Options" label.
    case tpkNone:
        break;
    }
    // Stored before the call below because panelForTab reads it. With another tab in front that
    // tab stays, and the new panel appears when the Tool tab is chosen again.
    FActiveToolSettingsElement = panel;
    if (tabControlOverallEditSwitch->currentIndex() == tabTool) {
        // The same panel with other groups: fit it again.
        showSettingsElement(tabTool);
        fitSettingsElement();
    }
}

// Null for an index outside the known tabs, such as the -1 a tab bar reports without a current
// tab; showSettingsElement then leaves the shown panel alone.
QWidget* TDlgToolOptions::panelForTab(int32_t tabIndex)
{
    switch (tabIndex) {
    case tabTool:
        return FActiveToolSettingsElement != nullptr ? FActiveToolSettingsElement : panelNoToolOptionsAvailable;
    case tabPaintMode:
        return panel<TFramePaintModeOptions>();
    case tabSnapGrid:
        return panel<TFrameLockGridSettings>();
    case tabSymmetry:
        return panel<TFrameSymmetrySettings>();
    case tabControl:
        return panel<TFrameMouseControl>();
    case tabPen:
        return panel<TFramePenTabletSettings>();
    default:
        return nullptr;
    }
}

void TDlgToolOptions::showSettingsElement(int32_t tabIndex)
{
    if (!isVisible())
        return;
    QWidget* panel = panelForTab(tabIndex);
    // Installing the same panel again would needlessly move the focus and reset its place in the
    // scroll box.
    if (panel == nullptr || panel == FCurrentSettingsElement)
        return;
    // Must come before setWidget, because a scroll area deletes the widget it holds when it is
    // given another, and the old panel is still needed for later.
    detachSettingsElement();
    scrollBox->setWidget(panel);
    // A parked panel was hidden explicitly, so putting it into the scroll box does not make it
    // visible by itself.
    panel->show();
    FCurrentSettingsElement = panel;
    // The focus moves just when this window is the active one, so a tool change made while working
    // elsewhere does not pull the keyboard over here.
    if (isActiveToolWindow())
        FocusFirstControl(panel);
    fitSettingsElement();
}

void TDlgToolOptions::detachSettingsElement()
{
    if (FCurrentSettingsElement == nullptr)
        return;
    // The outgoing panel takes the focus first so none of its controls keeps it.
    if (isActiveToolWindow() && FCurrentSettingsElement->isAncestorOf(focusWidget()))
        FCurrentSettingsElement->setFocus();
    // takeWidget hands the panel over without deleting it. Making it a child of the window keeps
    // it alive for the next use and has it deleted with the window.
    QWidget* panel = scrollBox->takeWidget();
    if (panel != nullptr) {
        panel->hide();
        panel->setParent(this);
        panel->hide();
    }
    FCurrentSettingsElement = nullptr;
}

void TDlgToolOptions::fitSettingsElement()
{
    if (FCurrentSettingsElement == nullptr)
        return;
    // Never smaller than the content: a smaller window scrolls. The room is
    // the scroll box without its bars; a panel taller than that brings the
    // vertical bar, which takes its width from the room, so the panel is
    // fitted to what is left (else it would need the horizontal bar too).
    const QSize room = scrollBox->maximumViewportSize();
    // For example, with room for 400 x 200, a panel that needs 300 in height first gets 400 x 300.
    // That is taller than 200, so with a bar 16 wide it is fitted again to 384, where wrapping may
    // make it taller still.
    QSize size = fittedPanelSize(room.width(), room.height());
    if (size.height() > room.height())
        size = fittedPanelSize(room.width() - scrollBox->verticalScrollBar()->sizeHint().width(), room.height());
    FCurrentSettingsElement->resize(size);
}

// Needs a current panel; fitSettingsElement checks that. The result fills the given room but never
// goes below the content: a width of 300 with a minimum of 340 gives 340, and a height of 200 with
// content of 120 stays 200.
QSize TDlgToolOptions::fittedPanelSize(int width, int height) const
{
    QWidget* panel = FCurrentSettingsElement;
    const QSize minimum = panel->minimumSizeHint();
    const int fittedWidth = std::max(width, minimum.width());
    // The groups wrap: at a narrower width the panel may need more rows.
    const int contentHeight = panel->hasHeightForWidth()
                                  ? std::max(minimum.height(), panel->heightForWidth(fittedWidth))
                                  : minimum.height();
    // The height for the content was asked at the fitted width, not the given one, so a panel held
    // at its minimum width is not given rows for a narrower one.
    return {fittedWidth, std::max(height, contentHeight)};
}

void TDlgToolOptions::selectTab(int32_t tabIndex)
{
    {
        // Without the blocker currentChanged would show the panel as well. The direct call below
        // also covers a tab that is already current, for which no signal would come.
        const QSignalBlocker blocker(tabControlOverallEditSwitch);
        tabControlOverallEditSwitch->setCurrentIndex(tabIndex);
    }
    showSettingsElement(tabIndex);
}

// Reads the state from the current project instead of the event, so no project and a project
// without an active floating selection both hide the strip.
void TDlgToolOptions::updateFloatingSelectionPanel()
{
    TProject* project = CurrentProject;
    const bool active = project != nullptr && project->floatingSelection() != nullptr &&
                        project->floatingSelection()->isActive();
    panelFloatingSelection->setVisible(active);
}

void TDlgToolOptions::btnFixateFloatingSelectionClick()
{
    // During a pixel transformation the tool ends its own operation, and the project's floating
    // selection is not touched from here.
    if (TCanvasTool* tool = CurrentTool(); tool != nullptr && IsPixelTransformationTool(tool->getId())) {
        tool->finish();
        return;
    }
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    const TFloatingPixelDefinition* floating = TFloatingPixelDefinition::of(*project);
    // Does nothing unless floating pixels are active. The last argument is true for pixels that
    // were not created by a paste.
    if (floating != nullptr && floating->isActive())
        TFloatingSelectionUtils::fixate(*project, false, !floating->createdByPaste());
}

void TDlgToolOptions::btnCancelFloatingSelectionClick()
{
    // With the four-point tool active, cancelling means stopping the tool; the return keeps the
    // floating selection from being aborted here as well.
    if (const TCanvasTool* tool = CurrentTool(); tool != nullptr && tool->getId() == tlFourPointPixelTransformation) {
        if (TToolManager* manager = ToolManager())
            manager->stopActiveTool();
        return;
    }
    if (CurrentProject != nullptr)
        TFloatingSelectionUtils::abort(*CurrentProject);
}

void TDlgToolOptions::showEvent(QShowEvent* event)
{
    TToolingForm::showEvent(event);
    if (FMenuItem != nullptr)
        FMenuItem->setChecked(true);
    // The tool or tab may have changed while the window was hidden, when showSettingsElement did
    // nothing. Qt already counts the window as visible here, so the call takes effect.
    showSettingsElement(tabControlOverallEditSwitch->currentIndex());
}

// The panel stays in the scroll box, so showing the window again replaces it just when another one
// is due.
void TDlgToolOptions::hideEvent(QHideEvent* event)
{
    TToolingForm::hideEvent(event);
    if (FMenuItem != nullptr)
        FMenuItem->setChecked(false);
}

void TDlgToolOptions::keyReleaseEvent(QKeyEvent* event)
{
    // Escape never closes the window.
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event also stops Qt from passing the key on to a parent widget.
        event->accept();
        return;
    }
    TToolingForm::keyReleaseEvent(event);
}

void TDlgToolOptions::resizeEvent(QResizeEvent* event)
{
    TToolingForm::resizeEvent(event);
    // A new width can change how the groups wrap, so the panel's height is worked out again.
    // Before the first panel is installed this does nothing.
    fitSettingsElement();
}
