/*
 * Builds the transformation tools' option panel and keeps it in step with the shared tool
 * settings. A user's change is first written to ToolSettings().transformation and then announced
 * as an event naming the one setting that changed; flips, turns and reference point clicks are
 * posted as operations and store nothing here. In the other direction, initialize subscribes to
 * events that reload the controls or move the reference point mark. Reloading is done with signals
 * blocked, so it cannot post the change again.
 */
#include "ui/panels/four_point_transformation_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <memory>

#include "core/keyboard_shortcuts.h"
#include "model/image/four_point_transformation.h"
#include "model/selection/four_point_transformation_operation.h"
#include "model/selection/transformation_providers.h"
#include "tools/framework/four_point_transformation_handler.h"
#include "tools/framework/tool_settings.h"

namespace {

using TOperation = TTransformationOperationTriggered::TOperation;

// Row by row, three to a row. The glyphs below, the rpdTopLeft docks and the
// opSetReferencePointTopLeft operations are all reached with the same index, so the orders must
// agree.
constexpr const char* ReferenceButtonNames[9] = {"btnTopLeft",    "btnTopCenter",   "btnTopRight",
                                                 "btnLeftCenter", "btnCenter",      "btnRightCenter",
                                                 "btnBottomLeft", "btnBottomCenter", "btnBottomRight"};
// Arrows pointing where the reference point docks.
constexpr const char16_t* ReferenceGlyphs[9] = {u"\u2196", u"\u2191", u"\u2197", u"\u2190", u"\u2022",
                                                 u"\u2192", u"\u2199", u"\u2193", u"\u2198"};

} // namespace

// Creates the controls and connects them, but shows no settings yet; initialize loads those. The
// connections use clicked and activated, which Qt emits for user actions and not when code sets a
// state.
TFrameFourPointTransformation::TFrameFourPointTransformation(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameFourPointTransformation"), QStringLiteral("Transformation"), parent)
{
    panelTransformationMode = addColumnGroup(QStringLiteral("panelTransformationMode"), QStringLiteral("Mode"));
    radioButtonLinear = makeRadio(panelTransformationMode, QStringLiteral("radioButtonLinear"), QStringLiteral("Linear"));
    radioButtonPerspective =
        makeRadio(panelTransformationMode, QStringLiteral("radioButtonPerspective"), QStringLiteral("Perspective"));

    panelProcessing = addColumnGroup(QStringLiteral("panelProcessing"), QStringLiteral("Preprocessing"));
    comboBoxPreProcessing = new QComboBox(panelProcessing);
    comboBoxPreProcessing->setObjectName(QStringLiteral("comboBoxPreProcessing"));
    // The item's position is stored as the preprocessing value, 0 for "None" and 1 for "Scale3x",
    // so reordering the items would change the meaning of existing settings.
    comboBoxPreProcessing->addItems({QStringLiteral("None"), QStringLiteral("Scale3x")});
    addToGroup(panelProcessing, comboBoxPreProcessing);
    addToGroup(panelProcessing, new QLabel(QStringLiteral("Postprocessing")));
    comboBoxPostProcessing = new QComboBox(panelProcessing);
    comboBoxPostProcessing->setObjectName(QStringLiteral("comboBoxPostProcessing"));
    // As above, the position is the stored value: 0 for "None", 1 for "Bilinear".
    comboBoxPostProcessing->addItems({QStringLiteral("None"), QStringLiteral("Bilinear")});
    addToGroup(panelProcessing, comboBoxPostProcessing);
    checkBoxPreviewProcessing =
        makeCheckBox(panelProcessing, QStringLiteral("checkBoxPreviewProcessing"), QStringLiteral("Preview"),
                     QStringLiteral("Enable Processing while Transformating. Will be slower."));

    panelReferencePoint = addColumnGroup(QStringLiteral("panelReferencePoint"), QStringLiteral("Reference Point"));
    auto* grid = new QWidget(panelReferencePoint);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(1);
    // Exclusive, but all nine may be up.
    FReferenceGroup = new QButtonGroup(this);
    // An exclusive group would refuse to release its last checked button, and
    // showReferencePointDock must be able to release all nine.
    FReferenceGroup->setExclusive(false);
    for (int32_t index = 0; index < 9; ++index) {
        auto* button = new QToolButton(grid);
        button->setObjectName(QString::fromLatin1(ReferenceButtonNames[index]));
        button->setText(QString::fromUtf16(ReferenceGlyphs[index]));
        button->setCheckable(true);
        button->setFixedSize(20, 20);
        // Index 5 lands in row 1, column 2, which is btnRightCenter.
        gridLayout->addWidget(button, index / 3, index % 3);
        referenceButtons[static_cast<size_t>(index)] = button;
        // Found by offset, so the nine operations must be consecutive enum values: index 4 is
        // opSetReferencePointTopLeft + 4, the centre.
        const auto operation = static_cast<int32_t>(TTransformationOperationTriggered::opSetReferencePointTopLeft + index);
        connect(button, &QToolButton::clicked, this, [this, index, operation] {
            // The click has already toggled the button. Setting the marks anew checks it and
            // releases the other eight, so clicking the checked button leaves it checked.
            showReferencePointDock(rpdTopLeft + index);
            postOperation(operation);
        });
    }
    addToGroup(panelReferencePoint, grid);
    checkBoxRelativeReferencePoint =
        makeCheckBox(panelReferencePoint, QStringLiteral("checkBoxRelativeReferencePoint"), QStringLiteral("Relative"),
                     QStringLiteral("Move Reference Point with the Object"));

    panelMetaTransform = addColumnGroup(QStringLiteral("panelMetaTransform"), QStringLiteral("Meta-Transform"));
    // Makes one command button and ties it to its operation. The connected handler captures the
    // operation by value because it runs long after the constructor has returned.
    const auto button = [this](const QString& name, const QString& caption, TOperation operation) {
        auto* pushButton = new QPushButton(caption, panelMetaTransform);
        pushButton->setObjectName(name);
        addToGroup(panelMetaTransform, pushButton);
        connect(pushButton, &QPushButton::clicked, this, [this, operation] { postOperation(operation); });
        return pushButton;
    };
    btnXFlip = button(QStringLiteral("btnXFlip"), QStringLiteral("X Flip"), TTransformationOperationTriggered::opFlipX);
    btnYFlip = button(QStringLiteral("btnYFlip"), QStringLiteral("Y Flip"), TTransformationOperationTriggered::opFlipY);
    btnRotate90Cw = button(QStringLiteral("btnRotate90Cw"), QStringLiteral("90\u00B0 CW"),
                           TTransformationOperationTriggered::opRotate90Cw);
    btnRotate90Ccw = button(QStringLiteral("btnRotate90Ccw"), QStringLiteral("90\u00B0 CCW"),
                            TTransformationOperationTriggered::opRotate90Ccw);

    panelExtra = addColumnGroup(QStringLiteral("panelExtra"), QStringLiteral("Extra"));
    checkBoxShowHandles = makeCheckBox(panelExtra, QStringLiteral("checkBoxShowHandles"), QStringLiteral("Handles"),
                                       QStringLiteral("Show Transformation Handles"));

    // Shared by both radio buttons, so it looks at which one is checked instead of which one was
    // clicked. With neither checked the stored mode stays.
    const auto modeClicked = [this] {
        TTransformationSettings& settings = ToolSettings().transformation;
        if (radioButtonLinear->isChecked())
            settings.transformationMode = ttLinear;
        else if (radioButtonPerspective->isChecked())
            settings.transformationMode = ttPerspective;
        // Posted after the setting is written, since postSettings sends the shared settings as
        // they stand at that moment.
        postSettings(tsTransformationMode);
    };
    connect(radioButtonLinear, &QRadioButton::clicked, this, modeClicked);
    connect(radioButtonPerspective, &QRadioButton::clicked, this, modeClicked);
    // The lambda's index is the combo box position, narrowed to the setting's uint8_t; the
    // two-item lists stay far within that range.
    connect(comboBoxPreProcessing, &QComboBox::activated, this, [this](int index) {
        ToolSettings().transformation.preprocessing = static_cast<uint8_t>(index);
        postSettings(tsPreprocessing);
    });
    connect(comboBoxPostProcessing, &QComboBox::activated, this, [this](int index) {
        ToolSettings().transformation.postprocessing = static_cast<uint8_t>(index);
        postSettings(tsPostprocessing);
    });
    connect(checkBoxPreviewProcessing, &QCheckBox::clicked, this, [this](bool checked) {
        ToolSettings().transformation.previewProcessing = checked;
        postSettings(tsPreviewProcessing);
    });
    connect(checkBoxShowHandles, &QCheckBox::clicked, this, [this](bool checked) {
        ToolSettings().transformation.showHandles = checked;
        postSettings(tsHandlesVisibility);
    });
    connect(checkBoxRelativeReferencePoint, &QCheckBox::clicked, this, [this](bool checked) {
        ToolSettings().transformation.relativeReferencePoint = checked;
        postSettings(tsReferencePoint);
    });
}

void TFrameFourPointTransformation::initialize()
{
    loadSettings();
    // The first function picks the events, the second handles them. The final else treats whatever
    // is left as a settings change, which holds only while the filter admits just these three
    // types; a further type needs its own branch.
    subscribe(
        [](const TAppEvent& event) {
            return dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr ||
                   dynamic_cast<const TTransformationChanged*>(&event) != nullptr ||
                   dynamic_cast<const TTransformationSettingsChangedEvent*>(&event) != nullptr;
        },
        [this](TAppEvent& event) {
            if (dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr)
                updateShortcuts();
            else if (const auto* changed = dynamic_cast<const TTransformationChanged*>(&event))
                showReferencePointDock(
                    changed->fourPointTransformationHandler().transformation().getReferencePointDock());
            else
                loadSettings();
        });
    updateShortcuts();
}

// Each group has its own bit, and the whole set is applied at once: a group whose bit is missing
// is hidden even if an earlier call showed it, and 0 hides all five.
void TFrameFourPointTransformation::setOptions(uint8_t options)
{
    FOptions = options;
    panelTransformationMode->setVisible((options & fptoTransformationMode) != 0);
    panelProcessing->setVisible((options & fptoProcessing) != 0);
    panelReferencePoint->setVisible((options & fptoReferencePoint) != 0);
    panelMetaTransform->setVisible((options & fptoMetaTransform) != 0);
    panelExtra->setVisible((options & fptoExtra) != 0);
}

// Gives the nine independent buttons their one-of-nine behaviour. A dock of rpdTopLeft + 4 checks
// the centre button alone; a value outside the nine matches none and releases them all.
void TFrameFourPointTransformation::showReferencePointDock(int32_t dock)
{
    for (int32_t index = 0; index < 9; ++index) {
        QToolButton* button = referenceButtons[static_cast<size_t>(index)];
        // Lives for one pass of the loop, so each button's signals are blocked only while its own
        // mark is set.
        const QSignalBlocker blocker(button);
        button->setChecked(dock == rpdTopLeft + index);
    }
}

// Copies the shared settings into the controls without raising signals. It also runs for the
// panel's own posted changes when they come back over the bus. The reference point's dock is not
// set here; it arrives with TTransformationChanged.
void TFrameFourPointTransformation::loadSettings()
{
    const TTransformationSettings& settings = ToolSettings().transformation;
    SetRadioCheckedWithoutEvent(radioButtonLinear, settings.transformationMode == ttLinear);
    SetRadioCheckedWithoutEvent(radioButtonPerspective, settings.transformationMode == ttPerspective);
    SetCheckedWithoutEvent(checkBoxPreviewProcessing, settings.previewProcessing);
    SetCheckedWithoutEvent(checkBoxRelativeReferencePoint, settings.relativeReferencePoint);
    SetCheckedWithoutEvent(checkBoxShowHandles, settings.showHandles);
    // Both blockers last until the function returns, which covers the setCurrentIndex calls.
    const QSignalBlocker preBlocker(comboBoxPreProcessing);
    comboBoxPreProcessing->setCurrentIndex(settings.preprocessing);
    const QSignalBlocker postBlocker(comboBoxPostProcessing);
    comboBoxPostProcessing->setCurrentIndex(settings.postprocessing);
}

// Sends the complete settings together with a set holding just the changed element, so a receiver
// can tell which of them to react to. The argument must be a TTransformationSettingsElement value.
void TFrameFourPointTransformation::postSettings(int32_t changedElement)
{
    TTransformationSettingsElements changed;
    changed.include(static_cast<TTransformationSettingsElement>(changedElement));
    post(std::make_unique<TTransformationSettingsChangedEvent>(ToolSettings().transformation, changed));
}

// The argument must be a TOperation value, as it is cast back without a check.
void TFrameFourPointTransformation::postOperation(int32_t operation)
{
    post(std::make_unique<TTransformationOperationTriggered>(static_cast<TOperation>(operation)));
}
