/*
 * Builds the option panels of several drawing and selection tools and ties their widgets to the
 * global tool settings, presets and preferences. Each constructor creates the widgets and connects
 * handlers that store a change at once. Where a panel has an initialize step, it runs afterwards
 * and loads the stored values, and many panels then subscribe to a UI update event that makes them
 * load again. Some loads suppress the widget signals; others let the handlers run and store the
 * value just read, so the order of loading matters there.
 */
#include "ui/panels/small_tool_settings_panels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>

#include <memory>

#include "base/enumerations.h"
#include "core/preferences.h"
#include "core/ui_events.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"
#include "tools/set/crop_tool.h"

namespace {

// Shared by the continuous and the dotted panel, which both offer this flag.
const QString StampAnimBrushHint =
    QStringLiteral("If checked then you stamp multiple AnimBrush Frames by holding Ctrl + Alt Key.\n"
                   "But this will disable global Functions assigned to either of that Keys.");
const QString AnimPaintingHint = QStringLiteral("If checked then frames will switch when you hold the Alt Key and draw.\n"
                                                "But this will disable global Functions assigned to the Alt Key.");

// A UI update with these elements that any panel reacts to.
bool IsUiUpdateWith(const TAppEvent& event, TUiUpdateElements element, const void* exceptSender = nullptr)
{
    // The pointer form of the cast gives null for any other event type, so such events are simply
    // not matched. Without an exceptSender, updates from every sender pass.
    const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event);
    return update != nullptr && update->elements().contains(element) &&
           (exceptSender == nullptr || update->sender() != exceptSender);
}

// Both painting panels show the two animated-brush flags; a change tells
// both, and the line panel, to reload.
void AnimPaintingClicked(bool checked)
{
    // Stored before the event goes out, because the panels read the setting again when they handle
    // it.
    ToolSettings().continuousPainting.animPainting = checked;
    // Without a queue the flag is still stored; just the refresh of the other panels is left out.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{
            ueContinuousPaintingToolSettings, ueLineSettings, ueDottedPaintingToolSettings}));
}

// The group needs a layout already, and as the parent it owns the combo box. The order of the
// items matters to callers, which store the chosen index as the setting.
QComboBox* MakeCombo(QWidget* group, const QString& objectName, const QStringList& items, int visibleRows = 10)
{
    auto* combo = new QComboBox(group);
    combo->setObjectName(objectName);
    combo->addItems(items);
    combo->setMaxVisibleItems(visibleRows);
    group->layout()->addWidget(combo);
    return combo;
}

void SetComboIndexWithoutEvent(QComboBox* combo, int index)
{
    // Blocks every signal of the combo box, not only the one connected here, and lifts the block
    // when the function returns.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}

} // namespace

// --- Continuous painting -----------------------------------------------------------------

TFrameContinuousPaintSettings::TFrameContinuousPaintSettings(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameContinuousPaintSettings"), QStringLiteral("Continuous Drawing"), parent)
{
    QWidget* group = addColumnGroup(QStringLiteral("panelOptions"));
    checkBoxPixelPerfectDrawing =
        makeCheckBox(group, QStringLiteral("checkBoxPixelPerfectDrawing"), QStringLiteral("Pixel perfect Drawing"),
                     QStringLiteral("Removes smeared Pixels when using single Pixel Brush"));
    checkBoxStampAnimBrush = makeCheckBox(group, QStringLiteral("checkBoxStampAnimBrush"),
                                          QStringLiteral("Stamp AnimBrush"), StampAnimBrushHint);
    checkBoxAnimPainting =
        makeCheckBox(group, QStringLiteral("checkBoxAnimPainting"), QStringLiteral("AnimPainting"), AnimPaintingHint);
    // The clicked signal comes from the user's clicks and not from setChecked, so loading the
    // panel cannot trigger this handler.
    connect(checkBoxPixelPerfectDrawing, &QCheckBox::clicked, this,
            [](bool checked) { ToolSettings().pixelPerfectDrawingEnabled = checked; });
    connect(checkBoxStampAnimBrush, &QCheckBox::clicked, this,
            [](bool checked) { ToolSettings().continuousPainting.stampAnimBrush = checked; });
    // Goes through the shared function because this flag has to show the same in the other panels.
    connect(checkBoxAnimPainting, &QCheckBox::clicked, this, &AnimPaintingClicked);
}

// Loads once directly, as the subscription only brings later changes. The filter picks the events
// and the second function reacts to them.
void TFrameContinuousPaintSettings::initialize()
{
    updateSettings();
    subscribe([](const TAppEvent& event) { return IsUiUpdateWith(event, ueContinuousPaintingToolSettings); },
              [this](TAppEvent&) { updateSettings(); });
}

// Reads two places: pixel perfect drawing is a setting of its own, while the two brush flags
// belong to the continuous painting settings.
void TFrameContinuousPaintSettings::updateSettings()
{
    SetCheckedWithoutEvent(checkBoxPixelPerfectDrawing, ToolSettings().pixelPerfectDrawingEnabled);
    SetCheckedWithoutEvent(checkBoxStampAnimBrush, ToolSettings().continuousPainting.stampAnimBrush);
    SetCheckedWithoutEvent(checkBoxAnimPainting, ToolSettings().continuousPainting.animPainting);
}

// --- Single dots -------------------------------------------------------------------------

TFrameSingleDotSpacing::TFrameSingleDotSpacing(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameSingleDotSpacing"), QStringLiteral("Single Dot Drawing"), parent)
{
    // Each radio button gets its own group so that the spin box can sit beside the first one. Qt
    // makes radio buttons exclusive among siblings of one parent only, hence the handlers below.
    QWidget* spaceGroup = addGroup(QStringLiteral("panelDotSpace"));
    radioButtonDotSpace = makeRadio(spaceGroup, QStringLiteral("radioButtonDotSpace"), QStringLiteral("Dot Space:"),
                                    QStringLiteral("Draw with minimal Dot Space"));
    spinEditDotSpace = makeSpin(spaceGroup, QStringLiteral("spinEditDotSpace"), 1, 64, 8,
                                QStringLiteral("Minimal Distance between Dots"), true);
    QWidget* alignedGroup = addGroup(QStringLiteral("panelBrushSizeAligned"));
    radioButtonBrushSizeAligned =
        makeRadio(alignedGroup, QStringLiteral("radioButtonBrushSizeAligned"), QStringLiteral("Brush Size aligned"),
                  QStringLiteral("Draw aligned Dot every Brush Width/Height"));
    QWidget* animGroup = addColumnGroup(QStringLiteral("panelAnimBrush"));
    checkBoxStampAnimBrush = makeCheckBox(animGroup, QStringLiteral("checkBoxStampAnimBrush"),
                                          QStringLiteral("Stamp AnimBrush"), StampAnimBrushHint);
    checkBoxAnimPainting = makeCheckBox(animGroup, QStringLiteral("checkBoxAnimPainting"),
                                        QStringLiteral("AnimPainting"), AnimPaintingHint);

    // Fires for setValue as well as for typing, so loading the panel stores the value it has just
    // read.
    connect(spinEditDotSpace, &QSpinBox::valueChanged, this,
            [](int value) { ToolSettings().dottedPainting.dotSpace = value; });
    // The two sit in different groups: each releases the other.
    connect(radioButtonDotSpace, &QRadioButton::clicked, this, [this] {
        // Mode 0 is the free spacing from the spin box; mode 1 follows the brush size.
        ToolSettings().dottedPainting.mode = 0;
        SetRadioCheckedWithoutEvent(radioButtonBrushSizeAligned, false);
    });
    connect(radioButtonBrushSizeAligned, &QRadioButton::clicked, this, [this] {
        ToolSettings().dottedPainting.mode = 1;
        SetRadioCheckedWithoutEvent(radioButtonDotSpace, false);
    });
    // Writes to the continuous painting settings on purpose of the load below: both panels read
    // the flag from there.
    connect(checkBoxStampAnimBrush, &QCheckBox::clicked, this,
            [](bool checked) { ToolSettings().continuousPainting.stampAnimBrush = checked; });
    connect(checkBoxAnimPainting, &QCheckBox::clicked, this, &AnimPaintingClicked);
}

// Uses click() where the other panels set their buttons silently, so this step runs the same path
// as the user's choice. Any stored mode other than 1 ends up as 0.
void TFrameSingleDotSpacing::initialize()
{
    spinEditDotSpace->setValue(ToolSettings().dottedPainting.dotSpace);
    // With handler: the click handler stores the mode and releases the other.
    if (ToolSettings().dottedPainting.mode == 1)
        radioButtonBrushSizeAligned->click();
    else
        radioButtonDotSpace->click();
    // The spacing and mode are loaded above just once; the event brings back only the two brush
    // flags.
    loadSettings();
    subscribe([](const TAppEvent& event) { return IsUiUpdateWith(event, ueDottedPaintingToolSettings); },
              [this](TAppEvent&) { loadSettings(); });
}

// Safe to repeat at any time, since neither box reports its change and no setting is written.
void TFrameSingleDotSpacing::loadSettings()
{
    SetCheckedWithoutEvent(checkBoxStampAnimBrush, ToolSettings().continuousPainting.stampAnimBrush);
    SetCheckedWithoutEvent(checkBoxAnimPainting, ToolSettings().continuousPainting.animPainting);
}

// --- Spray -------------------------------------------------------------------------------

TFrameSpraySettings::TFrameSpraySettings(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameSpraySettings"), QStringLiteral("Spray Tool"), parent)
{
    // The values of this panel live in the presets and not in the tool settings.
    QWidget* radiusGroup = addGroup(QStringLiteral("panelRadius"), QStringLiteral("Radius"));
    RadiusSpin = makeSpin(radiusGroup, QStringLiteral("RadiusSpin"), 1, 255, 16, QStringLiteral("Spray Radius"), true);
    QWidget* pressureGroup = addGroup(QStringLiteral("panelPressure"), QStringLiteral("Pressure"));
    PressureSpin =
        makeSpin(pressureGroup, QStringLiteral("PressureSpin"), 1, 100, 60, QStringLiteral("Spray Pressure"), true);
    QWidget* typeGroup = addColumnGroup(QStringLiteral("panelSprayType"));
    Airbrush = makeRadio(typeGroup, QStringLiteral("Airbrush"), QStringLiteral("Airbrush"),
                         QStringLiteral("Use Airbrush Mode"));
    Pixelbrush = makeRadio(typeGroup, QStringLiteral("Pixelbrush"), QStringLiteral("Spray using Brush"),
                           QStringLiteral("Use dotted Spraying with current Brush"));
    QWidget* flatGroup = addGroup(QStringLiteral("panelFlat"));
    checkBoxFlat = makeCheckBox(flatGroup, QStringLiteral("checkBoxFlat"), QStringLiteral("Flat Mode"),
                                QStringLiteral("Dots are placed equally within the Brush Shape"));

    connect(RadiusSpin, &QSpinBox::valueChanged, this, [](int value) { AppPresets.brushSprayRadius = value; });
    connect(PressureSpin, &QSpinBox::valueChanged, this, [](int value) { AppPresets.brushSprayPressure = value; });
    // Both buttons share one handler, which looks at the buttons' state instead of being told
    // which was clicked.
    connect(Airbrush, &QRadioButton::clicked, this, &TFrameSpraySettings::sprayTypeClick);
    connect(Pixelbrush, &QRadioButton::clicked, this, &TFrameSpraySettings::sprayTypeClick);
    // Unlike clicked, toggled also fires when code changes the box, so each load passes through
    // this handler too.
    connect(checkBoxFlat, &QCheckBox::toggled, this, [](bool checked) { AppPresets.brushSprayFlat = checked; });
}

void TFrameSpraySettings::initialize()
{
    // The buttons show the stored type (the preference store keeps it).
    SetRadioCheckedWithoutEvent(Airbrush, AppPresets.brushSprayType == stAirBrush);
    // Every type other than the airbrush shows as brush spraying.
    SetRadioCheckedWithoutEvent(Pixelbrush, AppPresets.brushSprayType != stAirBrush);
    // Called by hand, as setting the buttons silently skips it. It brings the flat box into the
    // right enabled state and writes the type back.
    sprayTypeClick();
    loadSettings();
    subscribe([](const TAppEvent& event) { return IsUiUpdateWith(event, ueSprayToolSettings); },
              [this](TAppEvent&) { loadSettings(); });
}

void TFrameSpraySettings::loadSettings()
{
    // Copies first: the spin edits' handlers store as they are set.
    const int32_t pressure = AppPresets.brushSprayPressure;
    // With all three values read before the first setValue, no handler can change a value that is
    // still to be shown.
    const int32_t radius = AppPresets.brushSprayRadius;
    const bool flat = AppPresets.brushSprayFlat;
    PressureSpin->setValue(pressure);
    RadiusSpin->setValue(radius);
    checkBoxFlat->setChecked(flat);
}

// One button decides: if Airbrush is not checked, the type is stDots.
void TFrameSpraySettings::sprayTypeClick()
{
    AppPresets.brushSprayType = Airbrush->isChecked() ? stAirBrush : stDots;
    // Flat mode applies to brush spraying only. Disabling the box leaves the stored flag alone, so
    // it is back when the user returns to that type.
    checkBoxFlat->setEnabled(AppPresets.brushSprayType == stDots);
    const bool flat = AppPresets.brushSprayFlat;
    checkBoxFlat->setChecked(flat);
}

// --- Pipette -----------------------------------------------------------------------------

TFramePipette::TFramePipette(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FramePipette"), QStringLiteral("Color Picker"), parent)
{
    QWidget* layerGroup = addGroup(QStringLiteral("panelLayers"), QStringLiteral("Layers to Use"));
    // The position in the list is the stored value: "Current" is 0, "Current and below" 1 and
    // "All" 2. Reordering the items would change the meaning of saved settings.
    comboboxLayerSelection =
        MakeCombo(layerGroup, QStringLiteral("comboboxLayerSelection"),
                  {QStringLiteral("Current"), QStringLiteral("Current and below"), QStringLiteral("All")});
    QWidget* onceGroup = addGroup(QStringLiteral("panelPickOnce"));
    checkBoxPickOnce =
        makeCheckBox(onceGroup, QStringLiteral("checkBoxPickOnce"), QStringLiteral("Pick once"),
                     QStringLiteral("Return to previous Tool after picking up a Color with the Pipette Tool."));
    QWidget* modeGroup = addGroup(QStringLiteral("panelPickMode"), QStringLiteral("Pick Mode"));
    // Stored by position as well, from 0 for "Color" to 2 for "Color + Alpha".
    comboBoxPickMode = MakeCombo(modeGroup, QStringLiteral("comboBoxPickMode"),
                                 {QStringLiteral("Color"), QStringLiteral("Alpha"), QStringLiteral("Color + Alpha")});
    QWidget* editGroup = addGroup(QStringLiteral("panelDoubleClick"));
    checkBoxDoubleClickToEditLayer =
        makeCheckBox(editGroup, QStringLiteral("checkBoxDoubleClickToEditLayer"), QStringLiteral("Double Click to Edit"),
                     QStringLiteral("Directly open Color Edit Dialog when Double-Clicking on a Pixel"));

    // The activated signal reports a choice by the user, even of the same item again, and stays
    // quiet when code sets the index.
    connect(comboboxLayerSelection, &QComboBox::activated, this,
            [](int index) { ToolSettings().pipette.layerSelection = static_cast<uint8_t>(index); });
    connect(comboBoxPickMode, &QComboBox::activated, this,
            [](int index) { ToolSettings().pipette.pickMode = static_cast<uint8_t>(index); });
    connect(checkBoxPickOnce, &QCheckBox::toggled, this, [](bool checked) { ToolSettings().pipette.pickOnce = checked; });
    connect(checkBoxDoubleClickToEditLayer, &QCheckBox::toggled, this, [this](bool checked) {
        ToolSettings().pipette.doubleClickToEdit = checked;
        // Picking once would leave the tool before a second click could arrive. Clearing the box
        // runs its own handler, which clears the stored flag too.
        if (checked)
            checkBoxPickOnce->setChecked(false);
    });
}

// The only load of this panel; it does not subscribe to later changes.
void TFramePipette::initialize()
{
    SetComboIndexWithoutEvent(comboboxLayerSelection, ToolSettings().pipette.layerSelection);
    SetComboIndexWithoutEvent(comboBoxPickMode, ToolSettings().pipette.pickMode);
    const bool doubleClick = ToolSettings().pipette.doubleClickToEdit;
    checkBoxPickOnce->setChecked(ToolSettings().pipette.pickOnce);
    // Comes after the other box: should both flags be stored as true, turning this one on clears
    // "Pick once" again.
    checkBoxDoubleClickToEditLayer->setChecked(doubleClick);
}

// --- Mouse wheel -------------------------------------------------------------------------

TFrameMouseControl::TFrameMouseControl(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameMouseControl"), QString(), parent)
{
    // The order has to match the values of TMouseWheelOptions, because the index is cast to it:
    // choosing "Brush Size" stores the value 3.
    const QStringList actions = {
        QStringLiteral("Zoom"),           QStringLiteral("Zoom + Center"),
        QStringLiteral("Switch Color"),   QStringLiteral("Brush Size"),
        QStringLiteral("Switch Frame"),   QStringLiteral("Switch AnimBrush Frame"),
        QStringLiteral("Cycle Brushes"),  QStringLiteral("Cycle Tile"),
        QStringLiteral("Change Halftone Slot"), QStringLiteral("Cycle Gradient Color"),
    };
    // Builds one labelled combo box bound to one preference. The four wheel combinations differ
    // only in name, label and target.
    const auto add = [&](const QString& name, const QString& label, TMouseWheelOptions& setting) {
        QWidget* group = addColumnGroup(QStringLiteral("panel") + name, label);
        // Room for 15 rows shows all ten actions without scrolling.
        QComboBox* combo = MakeCombo(group, name, actions, 15);
        // The handler outlives this call, so the setting it refers to must last as long as the
        // panel; the callers pass members of the global preferences.
        connect(combo, &QComboBox::activated, this,
                [&setting](int index) { setting = static_cast<TMouseWheelOptions>(index); });
        return combo;
    };
    ComboBoxMouseWheel = add(QStringLiteral("ComboBoxMouseWheel"), QStringLiteral("Mouse Wheel"),
                             Preferences.mouseWheelOption);
    comboBoxMouseWheelShift = add(QStringLiteral("comboBoxMouseWheelShift"), QStringLiteral("Shift + Mouse Wheel"),
                                  Preferences.mouseWheelOptionShift);
    comboBoxMouseWheelCtrl = add(QStringLiteral("comboBoxMouseWheelCtrl"), QStringLiteral("Ctrl + Mouse Wheel"),
                                 Preferences.mouseWheelOptionCtrl);
    comboBoxMouseWheelAlt = add(QStringLiteral("comboBoxMouseWheelAlt"), QStringLiteral("Alt + Mouse Wheel"),
                                Preferences.mouseWheelOptionAlt);
}

// Shows the stored actions silently, so nothing is written back to the preferences here.
void TFrameMouseControl::initialize()
{
    SetComboIndexWithoutEvent(ComboBoxMouseWheel, Preferences.mouseWheelOption);
    SetComboIndexWithoutEvent(comboBoxMouseWheelShift, Preferences.mouseWheelOptionShift);
    SetComboIndexWithoutEvent(comboBoxMouseWheelCtrl, Preferences.mouseWheelOptionCtrl);
    SetComboIndexWithoutEvent(comboBoxMouseWheelAlt, Preferences.mouseWheelOptionAlt);
}

// --- One flag ----------------------------------------------------------------------------

TSingleFlagToolPanel::TSingleFlagToolPanel(const QString& objectName, const QString& heading,
                                           const QString& checkBoxName, const QString& caption, const QString& hint,
                                           bool& setting, int32_t reloadElement, QWidget* parent)
    : TToolSettingsPanel(objectName, heading, parent), FSetting(setting), FReloadElement(reloadElement)
{
    QWidget* group = addGroup(QStringLiteral("panelOption"));
    checkBox = makeCheckBox(group, checkBoxName, caption, hint);
    // Also runs when updateSettings changes the box, and then stores the value that was just read.
    connect(checkBox, &QCheckBox::toggled, this, [this](bool checked) { FSetting = checked; });
}

void TSingleFlagToolPanel::initialize()
{
    updateSettings();
    // Copied into the filter by value, so the filter needs nothing from the panel; only the
    // reaction captures this.
    const auto element = static_cast<TUiUpdateElements>(FReloadElement);
    subscribe([element](const TAppEvent& event) { return IsUiUpdateWith(event, element); },
              [this](TAppEvent&) { updateSettings(); });
}

// Setting the state the box already has emits nothing, so a repeated update causes no further
// work.
void TSingleFlagToolPanel::updateSettings()
{
    checkBox->setChecked(FSetting);
}

// Supplies only texts, the flag and the event to the shared base, as do the other one-flag panels
// below. The flag is passed by reference, so the base can write the setting itself.
TFrameShapeSelectionSettings::TFrameShapeSelectionSettings(QWidget* parent)
    : TSingleFlagToolPanel(QStringLiteral("FrameShapeSelectionSettings"), QStringLiteral("Shape Selection"),
                           QStringLiteral("checkBoxExtendedEditMode"), QStringLiteral("Extended Edit"),
                           QStringLiteral("Enables extended Shape Edit Mode"),
                           ToolSettings().selectionShape.extendedEditMode, ueSelectionToolSettings, parent)
{
}

// Listens to the same event as the shape selection and magic wand panels, so one selection
// settings update reloads all three.
TFramePolygonSelectionSettings::TFramePolygonSelectionSettings(QWidget* parent)
    : TSingleFlagToolPanel(QStringLiteral("FramePolygonSelectionSettings"), QStringLiteral("Free/Polygon Selection"),
                           QStringLiteral("checkBoxAutoClose"), QStringLiteral("Auto close"),
                           QStringLiteral("Close Polygon automatically on Stroke End"),
                           ToolSettings().polygonSelection.autoClose, ueSelectionToolSettings, parent)
{
}

// Has an update element of its own, so changes to the selection settings do not reload it.
TFrameMagnifySettings::TFrameMagnifySettings(QWidget* parent)
    : TSingleFlagToolPanel(QStringLiteral("FrameMagnifySettings"), QStringLiteral("Magnifier"),
                           QStringLiteral("checkBoxRelativeZoom"), QStringLiteral("Relative Zoom"),
                           QStringLiteral("Zoom in/out by dragging right/left"), ToolSettings().magnifierRelativeZoom,
                           ueMagnifyToolSettings, parent)
{
}

// The flag sits directly in the tool settings, without a group for this tool.
TFrameMoveLayerSettings::TFrameMoveLayerSettings(QWidget* parent)
    : TSingleFlagToolPanel(QStringLiteral("FrameMoveLayerSettings"), QStringLiteral("Move Layers or Selection"),
                           QStringLiteral("checkBoxAutoSelectLayer"), QStringLiteral("Auto select Layer"),
                           QStringLiteral("Automatically selects the Layer under Cursor"),
                           ToolSettings().moveLayerAutoSelectLayer, ueMoveLayerToolSettings, parent)
{
}

// --- Magic wand selection ----------------------------------------------------------------

TFrameMagicWandSelectionSettings::TFrameMagicWandSelectionSettings(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameMagicWandSelectionSettings"), QStringLiteral("Magic Wand Selection"),
                         parent)
{
    QWidget* toleranceGroup = addGroup(QStringLiteral("panelTolerance"), QStringLiteral("Tolerance"));
    spinEditTolerance = makeSpin(toleranceGroup, QStringLiteral("spinEditTolerance"), 0, 255, 0,
                                 QStringLiteral("Color Tolerance Value (0-255)"), true);
    QWidget* isolatedGroup = addGroup(QStringLiteral("panelIsolated"));
    checkBoxIsolated =
        makeCheckBox(isolatedGroup, QStringLiteral("checkBoxIsolated"), QStringLiteral("Isolated"),
                     QStringLiteral("Selects an isolated Area only. Uncheck to select all matching Areas."));
    // Set before the handler is connected; afterwards this default would overwrite the stored
    // setting.
    checkBoxIsolated->setChecked(true);
    connect(spinEditTolerance, &QSpinBox::valueChanged, this,
            [](int value) { ToolSettings().magicWandSelection.tolerance = value; });
    connect(checkBoxIsolated, &QCheckBox::toggled, this,
            [](bool checked) { ToolSettings().magicWandSelection.isolated = checked; });
}

void TFrameMagicWandSelectionSettings::initialize()
{
    loadSettings();
    // Passes itself as the sender to leave out, so an update this panel sent does not make it
    // reload.
    subscribe([this](const TAppEvent& event) { return IsUiUpdateWith(event, ueSelectionToolSettings, this); },
              [this](TAppEvent&) { loadSettings(); });
}

void TFrameMagicWandSelectionSettings::loadSettings()
{
    // Works on a copy, because setting the spin box runs its handler, which writes to the live
    // settings between the two lines.
    const TMagicWandSelectionSettings settings = ToolSettings().magicWandSelection;
    spinEditTolerance->setValue(settings.tolerance);
    checkBoxIsolated->setChecked(settings.isolated);
}

// --- Crop --------------------------------------------------------------------------------

TFrameCropSettings::TFrameCropSettings(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameCropSettings"), QStringLiteral("Crop"), parent)
{
    // This panel holds a command and no setting, so it has nothing to load.
    QWidget* group = addGroup(QStringLiteral("panelSelectMinimum"));
    btnSelectMinimum = new QPushButton(QStringLiteral("Select Minimum"), group);
    btnSelectMinimum->setObjectName(QStringLiteral("btnSelectMinimum"));
    btnSelectMinimum->setToolTip(
        QStringLiteral("Selects the minimal visible Area based on Layer and Frame Selections"));
    group->layout()->addWidget(btnSelectMinimum);
    // The tool is looked up at the time of the click, since the active one may have changed after
    // the panel was built.
    connect(btnSelectMinimum, &QPushButton::clicked, this, [] {
        TToolManager* manager = ToolManager();
        // Without a manager the tool is null, and the cast below passes null on, so the click does
        // nothing.
        TCanvasTool* tool = manager != nullptr ? manager->getActiveTool(false) : nullptr;
        // Both the class and the id must match, so a tool derived from the crop tool but with
        // another id is left alone.
        if (auto* crop = dynamic_cast<TCropTool*>(tool); crop != nullptr && crop->getId() == tlCrop)
            crop->preselectMinArea();
    });
}
