/*
 * Two tool option panels, for lines and for filled shapes, that show and edit settings kept
 * outside them in ToolSettings() and ShapeFillModeSettings(). A control's handler writes its
 * setting at once, and several also post a TUiUpdateEvent naming the panel as sender. Each panel
 * reloads its controls when such an event comes from another sender. initialize must follow
 * construction, as it loads the first values and subscribes. The fill panel also draws a halftone
 * preview, whose size, spread controls and warning follow the type of the chosen pattern.
 */
#include "ui/panels/line_fill_settings_panels.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>

#include <cmath>
#include <memory>

#include "core/current_project.h"
#include "core/message_dialog_types.h"
#include "core/ui_events.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_pattern.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "tools/framework/tool_settings.h"
#include "ui/common/dialog_util.h"
#include "ui/controls/halftone_pattern_slot_renderer.h"
#include "ui/dialogs/dlg_halftone_pattern_management.h"

namespace {

// Accepts an update event from another sender that names at least one of the wanted elements.
// Events of another type fail the cast and are refused. The sender test is what keeps a panel from
// reloading because of its own change.
bool IsOtherUiUpdateWith(const TAppEvent& event, const void* self, TUiUpdateElementsSet elements)
{
    const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event);
    if (update == nullptr || update->sender() == self)
        return false;
    // One shared element is enough. An event with only ueLineSettings passes the line panel's
    // filter and fails the fill panel's.
    for (int32_t element = 0; element < UiUpdateElementCount; ++element)
        if (elements.contains(static_cast<TUiUpdateElements>(element)) &&
            update->elements().contains(static_cast<TUiUpdateElements>(element)))
            return true;
    return false;
}

} // namespace

// --- Line panel --------------------------------------------------------------------------

TFrameLineSettings::TFrameLineSettings(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameLineSettings"), QStringLiteral("Line Tools"), parent)
{
    QWidget* continuousGroup = addGroup(QStringLiteral("panelHandleAndTrim"));
    Continous = makeRadio(continuousGroup, QStringLiteral("Continous"), QStringLiteral("Continous"),
                          QStringLiteral("Draw continuous Lines"));
    // Qt's auto-exclusion works only among buttons with the same parent, and the three dot modes
    // sit in separate groups. It is turned off for each of them, and dotModeClicked does the work
    // instead.
    Continous->setAutoExclusive(false);
    QWidget* everyGroup = addGroup(QStringLiteral("Panel2"));
    Every = makeRadio(everyGroup, QStringLiteral("Every"), QStringLiteral("Dot every Nth Pixel"),
                      QStringLiteral("Draw a Dot every Nth Pixel"));
    Every->setAutoExclusive(false);
    QWidget* totalGroup = addGroup(QStringLiteral("Panel3"));
    Total = makeRadio(totalGroup, QStringLiteral("Total"), QStringLiteral("N total Dots"),
                      QStringLiteral("Draw N total Dots"));
    Total->setAutoExclusive(false);
    QWidget* nGroup = addGroup(QStringLiteral("panelNDefinition"), QStringLiteral("N:"));
    NSpinEdit = makeSpin(nGroup, QStringLiteral("NSpinEdit"), 2, 256, 8, QStringLiteral("Spacing Value N"), true);
    panelExtendedEditMode = addGroup(QStringLiteral("panelExtendedEditMode"));
    checkBoxExtendedEditMode =
        makeCheckBox(panelExtendedEditMode, QStringLiteral("checkBoxExtendedEditMode"), QStringLiteral("Extended Edit"),
                     QStringLiteral("Enables extended Shape Edit Mode"));
    panelPixelPerfectDrawing = addGroup(QStringLiteral("panelPixelPerfectDrawing"));
    checkBoxPixelPerfectDrawing =
        makeCheckBox(panelPixelPerfectDrawing, QStringLiteral("checkBoxPixelPerfectDrawing"),
                     QStringLiteral("Pixel perfect Drawing"),
                     QStringLiteral("Removes smeared Pixels when using single Pixel Brush"));
    panelEvenStepping = addColumnGroup(QStringLiteral("panelEvenStepping"), QStringLiteral("Shift Lock Mode"));
    radioButtonShiftIsomentricLock =
        makeRadio(panelEvenStepping, QStringLiteral("radioButtonShiftIsomentricLock"), QStringLiteral("Isometric"),
                  QStringLiteral("Shift key locks isometric Angles"));
    radioButtonShiftEvenSegmentsLock =
        makeRadio(panelEvenStepping, QStringLiteral("radioButtonShiftEvenSegmentsLock"),
                  QStringLiteral("Even Segments"), QStringLiteral("Shift key locks Angles with even Segment Sizes"));

    // The handlers are connected after the controls have their start values, so building the panel
    // writes nothing into the settings.
    connect(NSpinEdit, &QSpinBox::valueChanged, this, [this](int value) {
        ToolSettings().lines.dottingSettings.n = std::max(value, NSpinEdit->minimum());
        postLineSettings();
    });
    connect(Continous, &QRadioButton::clicked, this, [this] { dotModeClicked(DContinous); });
    connect(Every, &QRadioButton::clicked, this, [this] { dotModeClicked(DNthPixel); });
    connect(Total, &QRadioButton::clicked, this, [this] { dotModeClicked(DNDots); });
    // clicked comes from user clicks and not from setChecked, so filling in the controls by code
    // cannot run this handler or the ones below.
    connect(checkBoxExtendedEditMode, &QCheckBox::clicked, this,
            [](bool checked) { ToolSettings().lines.extendedEditMode = checked; });
    connect(checkBoxPixelPerfectDrawing, &QCheckBox::clicked, this,
            [](bool checked) { ToolSettings().pixelPerfectDrawingEnabled = checked; });
    connect(radioButtonShiftIsomentricLock, &QRadioButton::clicked, this,
            [] { ToolSettings().lines.snapType = stIsometric; });
    connect(radioButtonShiftEvenSegmentsLock, &QRadioButton::clicked, this,
            [] { ToolSettings().lines.snapType = stEvenStep; });
}

void TFrameLineSettings::initialize()
{
    subscribe(
        [this](const TAppEvent& event) {
            return IsOtherUiUpdateWith(event, this, {ueContinuousPaintingToolSettings, ueLineSettings});
        },
        [this](TAppEvent&) { updateSettings(); });
    // Until this first load the controls show the values they were built with, not the settings.
    updateSettings();
}

// The three allow flags are only read here, so a changed flag shows up after the next call.
void TFrameLineSettings::updateAllowedControls()
{
    panelExtendedEditMode->setVisible(allowExtendedEdit);
    panelEvenStepping->setVisible(allowEvenStepping);
    panelPixelPerfectDrawing->setVisible(allowPixelPerfectDrawing);
}

// All values go in through the setters that raise no event. A reload caused by another sender
// therefore posts nothing itself, and two panels cannot keep waking each other.
void TFrameLineSettings::updateSettings()
{
    const TLineSettings& lines = ToolSettings().lines;
    SetCheckedWithoutEvent(checkBoxExtendedEditMode, lines.extendedEditMode);
    SetRadioCheckedWithoutEvent(radioButtonShiftEvenSegmentsLock, lines.snapType == stEvenStep);
    // Any snap type other than stEvenStep is shown as isometric, so one of the two buttons is
    // marked whatever the setting holds.
    SetRadioCheckedWithoutEvent(radioButtonShiftIsomentricLock, lines.snapType != stEvenStep);
    SetSpinValueWithoutEvent(NSpinEdit, lines.dottingSettings.n);
    SetRadioCheckedWithoutEvent(Continous, lines.dottingSettings.mode == DContinous);
    SetRadioCheckedWithoutEvent(Every, lines.dottingSettings.mode == DNthPixel);
    SetRadioCheckedWithoutEvent(Total, lines.dottingSettings.mode == DNDots);
    SetCheckedWithoutEvent(checkBoxPixelPerfectDrawing, ToolSettings().pixelPerfectDrawingEnabled);
}

// The mode must be a TDotMode value. Without auto-exclusion, a click on the button already marked
// would unmark it; setting all three from the mode marks it again.
void TFrameLineSettings::dotModeClicked(int32_t mode)
{
    ToolSettings().lines.dottingSettings.mode = static_cast<TDotMode>(mode);
    // The three sit in different groups; the clicked one stays selected.
    SetRadioCheckedWithoutEvent(Continous, mode == DContinous);
    SetRadioCheckedWithoutEvent(Every, mode == DNthPixel);
    SetRadioCheckedWithoutEvent(Total, mode == DNDots);
    postLineSettings();
}

// The panel names itself as sender, which its own filter in initialize relies on to ignore the
// event.
void TFrameLineSettings::postLineSettings()
{
    post(std::make_unique<TUiUpdateEvent>(this, TUiUpdateElementsSet{ueLineSettings}));
}

// --- Fill panel --------------------------------------------------------------------------

TFrameFillSettings::TFrameFillSettings(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FrameFillSettings"), QStringLiteral("Filled Shape Tool"), parent)
{
    panelExtendedEditMode = addGroup(QStringLiteral("panelExtendedEditMode"));
    checkBoxExtendedEditMode =
        makeCheckBox(panelExtendedEditMode, QStringLiteral("checkBoxExtendedEditMode"), QStringLiteral("Extended Edit"),
                     QStringLiteral("Enables extended Shape Edit Mode"));
    panelPaintMode = addGroup(QStringLiteral("panelPaintMode"), QStringLiteral("Mode"));
    StyleCombo = new QComboBox(panelPaintMode);
    StyleCombo->setObjectName(QStringLiteral("StyleCombo"));
    StyleCombo->setToolTip(QStringLiteral("Fill Style"));
    StyleCombo->setMaxVisibleItems(20);
    // The index of an entry is stored as a TShapeFillMode and read back as an index, so the
    // entries must stand in the order of that enumeration. "Horizontal Gradient", at index 3, is
    // saved as the mode with value 3.
    StyleCombo->addItems({QStringLiteral("Current Paint Mode"), QStringLiteral("Outline"),
                          QStringLiteral("Circular Gradient"), QStringLiteral("Horizontal Gradient"),
                          QStringLiteral("Vertical Gradient"), QStringLiteral("Linear Gradient"),
                          QStringLiteral("Radial Gradient"), QStringLiteral("Horizontal Line Contour Gradient"),
                          QStringLiteral("Vertical Line Contour Gradient"), QStringLiteral("Contour Gradient"),
                          QStringLiteral("Inline Contour Gradient"), QStringLiteral("Brush Wrap"),
                          QStringLiteral("Brush Pattern"), QStringLiteral("Brush Pattern (aligned)")});
    panelPaintMode->layout()->addWidget(StyleCombo);
    panelTolerance = addGroup(QStringLiteral("panelTolerance"), QStringLiteral("Tolerance"));
    ToleranceSpin = makeSpin(panelTolerance, QStringLiteral("ToleranceSpin"), 0, 255, 0,
                             QStringLiteral("Color Tolerance Value (0-255)"), true);
    panelHalftonePattern = addGroup(QStringLiteral("panelHalftonePattern"));
    checkBoxUseHalftone =
        makeCheckBox(panelHalftonePattern, QStringLiteral("checkBoxUseHalftone"), QStringLiteral("Use Pattern"));
    imageHaftonePattern = new QLabel(panelHalftonePattern);
    imageHaftonePattern->setObjectName(QStringLiteral("imageHaftonePattern"));
    // A QLabel has no click signal, so the right click that opens the pattern menu is caught in
    // eventFilter.
    imageHaftonePattern->installEventFilter(this);
    panelHalftonePattern->layout()->addWidget(imageHaftonePattern);
    btnSelectHalftonePattern = new QPushButton(QStringLiteral("..."), panelHalftonePattern);
    btnSelectHalftonePattern->setObjectName(QStringLiteral("btnSelectHalftonePattern"));
    panelHalftonePattern->layout()->addWidget(btnSelectHalftonePattern);
    labelCaptionSpread = new QLabel(QStringLiteral("Spread"), panelHalftonePattern);
    labelCaptionSpread->setObjectName(QStringLiteral("labelCaptionSpread"));
    panelHalftonePattern->layout()->addWidget(labelCaptionSpread);
    spinEditHalftoneSpread = makeSpin(panelHalftonePattern, QStringLiteral("spinEditHalftoneSpread"), 1, 100, 100,
                                      QStringLiteral("Size to spread Pattern between two Color "), true);
    imagePatternMismatchWarning = new QLabel(panelHalftonePattern);
    imagePatternMismatchWarning->setObjectName(QStringLiteral("imagePatternMismatchWarning"));
    imagePatternMismatchWarning->setToolTip(
        QStringLiteral("The selected Pattern Type can not be used with the selected Fill Mode"));
    imagePatternMismatchWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    imagePatternMismatchWarning->hide();
    panelHalftonePattern->layout()->addWidget(imagePatternMismatchWarning);
    panelIsolatedFill = addGroup(QStringLiteral("panelIsolatedFill"));
    checkBoxIsolatedFill =
        makeCheckBox(panelIsolatedFill, QStringLiteral("checkBoxIsolatedFill"), QStringLiteral("Isolated Fill"),
                     QStringLiteral("Fills only the current isolated Area. Uncheck to fill all matching Areas."));
    panelStopOnVisibleLayers = addGroup(QStringLiteral("panelStopOnVisibleLayers"));
    checkBoxStopOnVisibleLayers =
        makeCheckBox(panelStopOnVisibleLayers, QStringLiteral("checkBoxStopOnVisibleLayers"), QStringLiteral("Layers"),
                     QStringLiteral("Use all visible Layers to check for when to stop Filling"));
    panelAutoClose = addGroup(QStringLiteral("panelAutoClose"));
    checkBoxAutoClose = makeCheckBox(panelAutoClose, QStringLiteral("checkBoxAutoClose"), QStringLiteral("Auto close"),
                                     QStringLiteral("Closes the Contour on Mouse Button Release"));
    // These groups start hidden, and updateAllowedControls shows the ones that apply once
    // loadSettings has run.
    for (QWidget* group : {panelExtendedEditMode, panelTolerance, panelHalftonePattern, panelIsolatedFill,
                           panelStopOnVisibleLayers, panelAutoClose})
        group->hide();

    popupMenuHalftonePatterns = new QMenu(this);
    popupMenuHalftonePatterns->setObjectName(QStringLiteral("popupMenuHalftonePatterns"));
    QAction* useBrush = popupMenuHalftonePatterns->addAction(QStringLiteral("Apply current Brush"));
    useBrush->setObjectName(QStringLiteral("miUseBrushAsPattern"));
    connect(useBrush, &QAction::triggered, this, &TFrameFillSettings::useBrushAsPattern);

    // The mode is written first because the calls after it read it from the settings. The preview
    // is arranged before it is drawn, as drawing takes over the label's size.
    connect(StyleCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        ShapeFillModeSettings()->fillMode = static_cast<TShapeFillMode>(index);
        updateAllowedControls();
        arrangePatternPreview();
        drawPatternPreview();
        updatePatternMismatchWarning();
        postFillSettings();
    });
    connect(ToleranceSpin, &QSpinBox::valueChanged, this, [this](int value) {
        ShapeFillModeSettings()->tolerance = value;
        postFillSettings();
    });
    // Binds a check box to one bool of the fill settings through a pointer to member. It uses
    // toggled, which unlike clicked also fires when code changes the state, so loadSettings runs
    // these handlers too. The settings object is fetched anew at each toggle, not captured.
    const auto flag = [this](QCheckBox* box, bool TShapeFillModeSettings::* field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool checked) {
            ShapeFillModeSettings()->*field = checked;
            postFillSettings();
        });
    };
    flag(checkBoxIsolatedFill, &TShapeFillModeSettings::isolated);
    flag(checkBoxStopOnVisibleLayers, &TShapeFillModeSettings::stopOnVisibleLayers);
    flag(checkBoxAutoClose, &TShapeFillModeSettings::autoClose);
    flag(checkBoxUseHalftone, &TShapeFillModeSettings::useHalftonePattern);
    connect(checkBoxExtendedEditMode, &QCheckBox::toggled, this,
            [](bool checked) { ToolSettings().filledShape.extendedEditMode = checked; });
    // The field holds percent and the pattern a fraction, so 35 is stored as 0.35. loadSettings
    // converts back.
    connect(spinEditHalftoneSpread, &QSpinBox::valueChanged, this, [this](int value) {
        ShapeFillModeSettings()->halftonePattern().pattern().setSpread(value / 100.0);
        drawPatternPreview();
        postFillSettings();
    });
    connect(btnSelectHalftonePattern, &QPushButton::clicked, this, &TFrameFillSettings::selectHalftonePattern);
}

// A range test that depends on the order of TShapeFillMode: a gradient mode placed outside these
// two bounds would not get the halftone group.
bool TFrameFillSettings::isGradientMode(int32_t fillMode)
{
    return fillMode >= ftCircularGradient && fillMode <= ftOutlineGradient;
}

// The two modes for which a fixed pattern is offered in the selection dialog and raises no
// mismatch warning.
bool TFrameFillSettings::isTransitionMode(int32_t fillMode)
{
    return fillMode == ftHorizontalGradient || fillMode == ftVerticalGradient;
}

void TFrameFillSettings::initialize()
{
    // The label needs its size before loadSettings draws the preview into it.
    arrangePatternPreview();
    loadSettings();
    subscribe(
        [this](const TAppEvent& event) {
            return IsOtherUiUpdateWith(event, this, {ueFilledShapeToolSettings, ueFillSettings});
        },
        [this](TAppEvent&) { loadSettings(); });
}

// Copies the settings into the controls, then brings the preview, the visible groups and the
// warning in line with them. It runs at initialize and again for each accepted update event.
void TFrameFillSettings::loadSettings()
{
    TShapeFillModeSettings& settings = *ShapeFillModeSettings();
    {
        // The combo box is kept silent because its handler would rearrange and redraw the preview
        // and post an event, while the calls at the end of this method already refresh the
        // display.
        const QSignalBlocker blocker(StyleCombo);
        StyleCombo->setCurrentIndex(settings.fillMode);
    }
    // With handlers; their events carry this panel and do not come back.
    const int32_t tolerance = settings.tolerance;
    const bool isolated = settings.isolated;
    const bool stop = settings.stopOnVisibleLayers;
    const bool autoClose = settings.autoClose;
    const bool useHalftone = settings.useHalftonePattern;
    // The values were read before the first setter, so a handler started by one setter cannot
    // alter what the next one shows. Qt signals only real changes, so controls that already match
    // run no handler.
    ToleranceSpin->setValue(tolerance);
    checkBoxIsolatedFill->setChecked(isolated);
    checkBoxStopOnVisibleLayers->setChecked(stop);
    checkBoxAutoClose->setChecked(autoClose);
    checkBoxUseHalftone->setChecked(useHalftone);
    checkBoxExtendedEditMode->setChecked(ToolSettings().filledShape.extendedEditMode);
    // Rounding matters here: in double arithmetic 0.29 * 100 comes out just under 29, and a plain
    // cast would show 28.
    SetSpinValueWithoutEvent(spinEditHalftoneSpread,
                             static_cast<int32_t>(std::lround(settings.halftonePattern().pattern().spread() * 100)));
    drawPatternPreview();
    updateAllowedControls();
    updateSpreadVisibility();
    updatePatternMismatchWarning();
}

// Tolerance and isolated fill appear together for flood filling. The halftone group depends on the
// stored fill mode instead of a flag, which is why a new mode in the combo box has to call this as
// well.
void TFrameFillSettings::updateAllowedControls()
{
    panelPaintMode->setVisible(paintModeAvailable);
    panelTolerance->setVisible(floodFill);
    panelIsolatedFill->setVisible(floodFill);
    panelAutoClose->setVisible(autoCloseOptionAvailable);
    panelHalftonePattern->setVisible(isGradientMode(ShapeFillModeSettings()->fillMode));
    panelExtendedEditMode->setVisible(extendedEditModeAvailable);
    panelStopOnVisibleLayers->setVisible(stopOnVisibleLayersOptionAvailable);
}

// Falls back to square 1 by 1 pixels without a project or project settings. Both sides must be
// positive: a size of 2 by 0 also gives 1 by 1, not 2 by 1.
QPoint TFrameFillSettings::getPixelSize() const
{
    if (CurrentProject != nullptr && CurrentProject->projectSettings() != nullptr) {
        const TPoint size = CurrentProject->projectSettings()->pixelSize();
        if (size.x > 0 && size.y > 0)
            return {size.x, size.y};
    }
    return {1, 1};
}

// Fits the preview label to the pattern and the project's pixel shape, and hides the spread
// controls for a fixed pattern. It does not redraw; drawPatternPreview does that.
void TFrameFillSettings::arrangePatternPreview()
{
    THalftonePattern& pattern = ShapeFillModeSettings()->halftonePattern().pattern();
    const bool fixed = pattern.patternType() == ptFixed;
    labelCaptionSpread->setVisible(!fixed);
    spinEditHalftoneSpread->setVisible(!fixed);
    const QPoint pixelSize = getPixelSize();
    // Scaling 960 and dividing by 960.0 yields the monitor's factor with its fraction: a result of
    // 1200 means 1.25.
    const TPatternPreviewSize size = PatternPreviewSize(fixed, pattern.width(), pattern.height(), pixelSize.x(),
                                                        pixelSize.y(), ScaleToMonitorDpi(this, 960) / 960.0);
    imageHaftonePattern->setFixedSize(size.width, size.height);
}

// Renders a copy, so the pattern in the settings is not what the renderer works on. The image
// takes the label's current size, and the pattern's type decides between the fixed transition and
// the scaled halftone drawing.
void TFrameFillSettings::drawPatternPreview()
{
    THalftonePattern copy;
    copy.assign(ShapeFillModeSettings()->halftonePattern().pattern());
    QImage image;
    const QSize size = imageHaftonePattern->size();
    constexpr uint32_t White = 0xFFFFFFFF;
    constexpr uint32_t Black = 0xFF000000;
    if (copy.patternType() == ptFixed)
        THalftonePatternSlotRenderer::renderFixedTransitionPattern(image, size, copy, White, Black, getPixelSize(), 2);
    else
        THalftonePatternSlotRenderer::renderScaledHalftonePattern(image, size, copy, White, Black, -1, 0,
                                                                  size.width(), getPixelSize(), 2);
    imageHaftonePattern->setPixmap(QPixmap::fromImage(image));
}

void TFrameFillSettings::updateSpreadVisibility()
{
    const bool repeating = ShapeFillModeSettings()->halftonePattern().pattern().patternType() == ptRepeating;
    labelCaptionSpread->setVisible(repeating);
    spinEditHalftoneSpread->setVisible(repeating);
}

// A fixed pattern fits only the horizontal and vertical gradients. Switching such a pattern from
// "Horizontal Gradient" to "Circular Gradient" brings up the icon. The icon sits in the halftone
// group, so it stays unseen while a mode without gradient hides that group.
void TFrameFillSettings::updatePatternMismatchWarning()
{
    const TShapeFillModeSettings& settings = *ShapeFillModeSettings();
    imagePatternMismatchWarning->setVisible(settings.halftonePattern().pattern().patternType() == ptFixed &&
                                            !isTransitionMode(settings.fillMode));
}

// Carries this panel as sender, so the filter from initialize drops it; loadSettings counts on
// that when its setters run the handlers.
void TFrameFillSettings::postFillSettings()
{
    post(std::make_unique<TUiUpdateEvent>(this, TUiUpdateElementsSet{ueFillSettings}));
}

// popup returns at once, without waiting for a choice; the menu entry reaches useBrushAsPattern
// through its triggered signal.
void TFrameFillSettings::openHalftonePatternPopupMenu(const QPoint& screenPos)
{
    popupMenuHalftonePatterns->popup(screenPos);
}

// Opens the menu when the right button is released over the preview. The event is not consumed: it
// goes on to the base class in either case. The cast is valid only because the event type was
// tested before it.
bool TFrameFillSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imageHaftonePattern && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton)
            openHalftonePatternPopupMenu(mouse->globalPosition().toPoint());
    }
    return TToolSettingsPanel::eventFilter(watched, event);
}

// Lets the user choose a managed pattern and takes it into the fill settings. Cancelling, or
// confirming with nothing selected, leaves the settings and the display as they were.
void TFrameFillSettings::selectHalftonePattern()
{
    TShapeFillModeSettings& settings = *ShapeFillModeSettings();
    TDlgHalftonePatternManagement dialog(nullptr);
    dialog.pixelSize = getPixelSize();
    THalftonePatternManager* manager = HalftonePatternManager();
    // The current pattern is looked up by its file name to preselect it; without a manager the
    // dialog starts with no selection.
    dialog.selectedHalftonePattern =
        manager != nullptr ? manager->getPatternByFileName(settings.halftonePattern().fileName()) : nullptr;
    dialog.allowNonMatching = true;
    // Fixed patterns are offered only for the modes isTransitionMode accepts; the other modes get
    // repeating ones alone.
    dialog.patternTypes =
        isTransitionMode(settings.fillMode) ? TPatternTypes{ptRepeating, ptFixed} : TPatternTypes{ptRepeating};
    if (dialog.execute() != mrOk || dialog.selectedHalftonePattern == nullptr)
        return;
    settings.halftonePattern().assign(dialog.selectedHalftonePattern);
    // The new pattern may have another size or type, so the label is resized before the drawing,
    // and the spread controls and the warning are worked out again.
    arrangePatternPreview();
    drawPatternPreview();
    updateSpreadVisibility();
    updatePatternMismatchWarning();
    postFillSettings();
}

// Computes a pattern from the indexed-colour version of the current brush's frame. Without a
// brush, or when it gives no such frame, the present pattern stays.
void TFrameFillSettings::useBrushAsPattern()
{
    const TFrame* frame = CurrentBitmapBrush != nullptr ? CurrentBitmapBrush->getCurrentFrame(fctIndexedColor) : nullptr;
    if (frame == nullptr)
        return;
    TManagedHalftonePattern computed;
    computed.pattern().apply(*frame);
    // The computed pattern lives only until this method returns, so assign has to take over its
    // content and must not keep the address.
    ShapeFillModeSettings()->halftonePattern().assign(&computed);
    // The computed pattern can differ in size and type from the last one, so everything derived
    // from these is refreshed, with the label sized before it is drawn.
    arrangePatternPreview();
    updateSpreadVisibility();
    drawPatternPreview();
    updatePatternMismatchWarning();
}
