/*
 * Builds two settings panels for grabbing brushes, one for area pickup and one for the magic wand,
 * and ties their controls to the shared tool settings. User changes go straight from a control's
 * signal into ToolSettings(), while initialize carries the stored values back into the controls.
 * The constructors only create and connect widgets, so initialize must run before a panel is used.
 * The area panel also reloads when another sender announces changed pickup settings, and it polls
 * the project to keep its layer warning current.
 */
#include "ui/panels/brush_pickup_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>

#include "core/current_project.h"
#include "core/preferences.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/tool_settings.h"
#include "ui/common/dialog_util.h"
#include "ui/controls/spin_edit_track_bar.h"

namespace {

// Upper bound, in milliseconds, on how stale the layer warning may normally get, since no project
// event is subscribed to for it here.
constexpr int32_t ProjectRefreshMs = 3000;

} // namespace

// --- Rectangular and polygonal pickup ----------------------------------------------------

TFrameBrushPickup::TFrameBrushPickup(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameBrushPickup"), QStringLiteral("Brush Grab"), parent)
{
    QWidget* layerMerge = addGroup(QStringLiteral("panelLayerMerge"), QStringLiteral("Layers To Merge"));
    comboboxLayerSelection = new QComboBox(layerMerge);
    comboboxLayerSelection->setObjectName(QStringLiteral("comboboxLayerSelection"));
    addToGroup(layerMerge, comboboxLayerSelection);
    imageWarning = new QLabel(layerMerge);
    imageWarning->setObjectName(QStringLiteral("imageWarning"));
    imageWarning->setToolTip(QStringLiteral(
        "The resulting Brush might have a different Palette, e.g. because Layers use Alpha Transparence or different "
        "Color Palettes. You probably need to import or remap the Colors of the new Brush."));
    imageWarning->hide();
    addToGroup(layerMerge, imageWarning);
    QWidget* transparency = addGroup(QStringLiteral("panelTransparency"), QStringLiteral("Transparency Mode"));
    comboBoxTransparentColorDetection = new QComboBox(transparency);
    comboBoxTransparentColorDetection->setObjectName(QStringLiteral("comboBoxTransparentColorDetection"));
    // The item order must match the values of TBrushPickupTransparencyMode, because the index is
    // cast to that type when the user picks an item and set from it in loadSettings.
    comboBoxTransparentColorDetection->addItems({QStringLiteral("Second Color"), QStringLiteral("Layer"),
                                                 QStringLiteral("Auto"), QStringLiteral("No Transparency")});
    addToGroup(transparency, comboBoxTransparentColorDetection);
    QWidget* frames = addGroup(QStringLiteral("panelFrameGrab"), QStringLiteral("Frames to grab"));
    spinEditFramesToGrab = makeSpin(frames, QStringLiteral("spinEditFramesToGrab"), 2, 9999, 2,
                                    QStringLiteral("Define fixed Number of Frames to grab when using AnimBrush grab "
                                                   "(holding Alt when selecting)"));
    // The handle and auto-close groups are kept as members because updateAllowedControls hides
    // them as a whole.
    panelHandle = addGroup(QStringLiteral("panelHandle"));
    checkBoxAutoHandle = makeCheckBox(panelHandle, QStringLiteral("checkBoxAutoHandle"),
                                      QStringLiteral("Assign Brush Handle"),
                                      QStringLiteral("Last Mouse Position defines new Handle"));
    checkBoxTrim = makeCheckBox(addGroup(QStringLiteral("panelTrim")), QStringLiteral("checkBoxTrim"),
                                QStringLiteral("Trim"), QStringLiteral("Minimizes Brush Size based on opaque Pixels"));
    panelAutoClose = addGroup(QStringLiteral("panelAutoClose"));
    checkBoxAutoClose = makeCheckBox(panelAutoClose, QStringLiteral("checkBoxAutoClose"), QStringLiteral("Auto close"),
                                     QStringLiteral("Closes the Contour on Mouse Button Release"));
    checkBoxAnimBrushPickup = makeCheckBox(
        addGroup(QStringLiteral("panelAnimBrushPickup")), QStringLiteral("checkBoxAnimBrushPickup"),
        QStringLiteral("Grab AnimBrush"),
        QStringLiteral("If checked then you can grab selected Frames as AnimBrush by holding Alt Key.\n"
                       "But this will disable global Functions assigned to the Alt Key."));

    // The driver is created in initialize, so the combo box must not be operated earlier. The
    // choice goes to BrushPickupLayerSelection and not into the tool settings, so loadSettings
    // does not restore it. The warning is refreshed at once instead of waiting for the timer.
    connect(comboboxLayerSelection, &QComboBox::activated, this, [this] {
        BrushPickupLayerSelection = FLayerComboboxDriver->selection();
        updateLayerWarning();
    });
    // `activated` is emitted for user choices only, so setting the index from code does not write
    // to the settings.
    connect(comboBoxTransparentColorDetection, &QComboBox::activated, this, [](int index) {
        ToolSettings().brushPickup.transparencyMode = static_cast<TBrushPickupTransparencyMode>(index);
    });
    // Unlike `activated` and `clicked`, valueChanged also fires when code sets the value, which is
    // why loadSettings fills this control through the variant without events.
    connect(spinEditFramesToGrab, &QSpinBox::valueChanged, this,
            [](int value) { ToolSettings().brushPickup.animBrushFramesToGrab = value; });
    connect(checkBoxAutoHandle, &QCheckBox::clicked, this,
            [](bool checked) { ToolSettings().brushPickup.assignHandleOnBrushPickup = checked; });
    connect(checkBoxTrim, &QCheckBox::clicked, this,
            [](bool checked) { ToolSettings().brushPickup.trimOnBrushPickup = checked; });
    connect(checkBoxAutoClose, &QCheckBox::clicked, this,
            [](bool checked) { ToolSettings().brushPickup.autoClose = checked; });
    connect(checkBoxAnimBrushPickup, &QCheckBox::clicked, this,
            [](bool checked) { ToolSettings().brushPickup.pickAnimBrush = checked; });

    // The timer already runs before initialize has created the driver; updateLayerWarning returns
    // early in that case.
    projectRefreshTimer.setInterval(ProjectRefreshMs);
    connect(&projectRefreshTimer, &QTimer::timeout, this, &TFrameBrushPickup::updateLayerWarning);
    projectRefreshTimer.start();
}

TFrameBrushPickup::~TFrameBrushPickup() = default;

void TFrameBrushPickup::initialize()
{
    imageWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    FLayerComboboxDriver = std::make_unique<TLayerComboboxDriver>(comboboxLayerSelection, false);
    FLayerComboboxDriver->setSelection(flsCurrent);
    loadSettings();
    // Reacts only to UI updates that name the brush pickup settings. Events sent by this panel are
    // filtered out, as its controls already show those values; for other event types the cast
    // yields null and the filter rejects them.
    subscribe(
        [this](const TAppEvent& event) {
            const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event);
            return update != nullptr && update->sender() != this &&
                   update->elements().contains(ueBrushPickupSettings);
        },
        [this](TAppEvent&) { loadSettings(); });
}

// Copies the stored settings into the controls with their signals silenced, so that loading is not
// taken for user input. It runs once from initialize and again for each matching update event.
void TFrameBrushPickup::loadSettings()
{
    const TBrushPickupSettings& settings = ToolSettings().brushPickup;
    {
        // The inner block ends the blocker's life right after the index is set, so the combo box
        // emits signals again from there on.
        const QSignalBlocker blocker(comboBoxTransparentColorDetection);
        comboBoxTransparentColorDetection->setCurrentIndex(settings.transparencyMode);
    }
    SetCheckedWithoutEvent(checkBoxAutoHandle, settings.assignHandleOnBrushPickup);
    SetCheckedWithoutEvent(checkBoxAutoClose, settings.autoClose);
    SetCheckedWithoutEvent(checkBoxTrim, settings.trimOnBrushPickup);
    SetCheckedWithoutEvent(checkBoxAnimBrushPickup, settings.pickAnimBrush);
    SetSpinValueWithoutEvent(spinEditFramesToGrab, settings.animBrushFramesToGrab);
}

// Applies the two availability flags to the groups. It must be called again after either flag
// changes, as nothing here watches them.
void TFrameBrushPickup::updateAllowedControls()
{
    panelAutoClose->setVisible(autoCloseOptionAvailable);
    panelHandle->setVisible(assignBrushHandleOptionAvailable);
}

void TFrameBrushPickup::updateLayerWarning()
{
    TProject* project = CurrentProject;
    // With no project, no layer stack or no driver yet, the icon keeps its last state.
    if (project == nullptr || project->layerStack() == nullptr || FLayerComboboxDriver == nullptr)
        return;
    TProjectLayerStack& stack = *project->layerStack();
    const TProjectLayerList layers =
        stack.getLayers(FLayerComboboxDriver->selection(), {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
                        {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    // A single layer never raises the warning, since nothing is merged. With two or more, one
    // cause is enough: two opaque layers with equal palettes and no effects stay quiet, but
    // lowering the opacity of one shows the icon. Opacity is checked for the chosen layers only,
    // whereas palettes and effects are asked of the stack as a whole.
    imageWarning->setVisible(layers.size() >= 2 &&
                             (!stack.isLayerColorPalettesEqual() ||
                              !TProjectLayerStack::haveAllLayersFullOpacity(layers) || stack.hasEffectsToBeRendered()));
}

// --- Magic wand pickup -------------------------------------------------------------------

TFrameMagicWandBrushPickup::TFrameMagicWandBrushPickup(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameMagicWandBrushPickup"), QStringLiteral("Magic Wand Brush Grab"), parent)
{
    QWidget* limit = addColumnGroup(QStringLiteral("Panel3"), QStringLiteral("Selection Limit"));
    radioButtonTolerance = makeRadio(limit, QStringLiteral("radioButtonTolerance"), QStringLiteral("Tolerance:"),
                                     QStringLiteral("Use a Tolerance to define the Area to be selected"));
    spinEditTolerance = makeSpin(
        limit, QStringLiteral("spinEditTolerance"), 0, 255, 0,
        QStringLiteral("The Tolerance Value defines the maximum Distance from the starting color in RGB Color Space"));
    radioButtonBackgroundColor =
        makeRadio(limit, QStringLiteral("radioButtonBackgroundColor"), QStringLiteral("Second Color"),
                  QStringLiteral("The Section is limited by the current Second Color"));
    radioButtonTransparency =
        makeRadio(limit, QStringLiteral("radioButtonTransparency"), QStringLiteral("Transparency"),
                  QStringLiteral("The Section is limited by the Layer Transparency"));
    checkBoxIsolated =
        makeCheckBox(limit, QStringLiteral("checkBoxIsolated"), QStringLiteral("Isolated"),
                     QStringLiteral("Selects an isolated Area only. Uncheck to select all matching Areas."));
    // These defaults are set before the handlers are connected, so building the panel does not
    // overwrite the stored settings.
    radioButtonTolerance->setChecked(true);
    checkBoxIsolated->setChecked(true);

    connect(spinEditTolerance, &QSpinBox::valueChanged, this,
            [](int value) { ToolSettings().magicWandBrushPickup.tolerance = value; });
    // `toggled` also fires for the button being switched off, so only the one switched on writes
    // its mode. Going from Tolerance to Transparency, the first handler ignores its false and the
    // third stores 2. The numbers 0, 1 and 2 must match the comparisons in initialize.
    connect(radioButtonTolerance, &QRadioButton::toggled, this, [](bool on) {
        if (on)
            ToolSettings().magicWandBrushPickup.mode = 0;
    });
    connect(radioButtonBackgroundColor, &QRadioButton::toggled, this, [](bool on) {
        if (on)
            ToolSettings().magicWandBrushPickup.mode = 1;
    });
    connect(radioButtonTransparency, &QRadioButton::toggled, this, [](bool on) {
        if (on)
            ToolSettings().magicWandBrushPickup.mode = 2;
    });
    connect(checkBoxIsolated, &QCheckBox::toggled, this,
            [](bool checked) { ToolSettings().magicWandBrushPickup.isolated = checked; });
}

void TFrameMagicWandBrushPickup::initialize()
{
    AttachTrackBarDecorator(spinEditTolerance);
    // Taken as a copy, not a reference: the setChecked calls below fire the connected handlers,
    // which write to the live settings. The comparisons thus keep using the values that were
    // stored on entry.
    const TMagicWandBrushPickupSettings settings = ToolSettings().magicWandBrushPickup;
    SetSpinValueWithoutEvent(spinEditTolerance, settings.tolerance);
    // Radio buttons that exclude each other cannot be unchecked directly, so a false for the
    // checked one has no effect until another is checked. With mode 2, Tolerance stays on through
    // the first two calls and is released by the third.
    radioButtonTolerance->setChecked(settings.mode == 0);
    radioButtonBackgroundColor->setChecked(settings.mode == 1);
    radioButtonTransparency->setChecked(settings.mode == 2);
    checkBoxIsolated->setChecked(settings.isolated);
}
