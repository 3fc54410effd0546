/*
 * Runs the tool options for transparency lock, halftone patterns and formulas, plus the window
 * that enlarges the halftone slot under the mouse. Edits go straight into the objects returned by
 * PaintModeSettings and MathLib. Changes made through changeSetting are bracketed by a before and
 * an after event, and the panel itself reacts to the after event by reloading its controls and
 * strip. Mouse events on the strip pass through eventFilter, which picks slots and drives the
 * timers that show and hide the zoom window. initialize creates that window, so it has to run
 * before the strip is hovered.
 */
#include "ui/panels/paint_mode_options_panel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QHBoxLayout>
#include <QVariant>

#include <algorithm>

#include <memory>

#include "core/current_project.h"
#include "core/message_dialog_types.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_pattern.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/global_palette.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "tools/framework/math_lib.h"
#include "tools/framework/paint_mode_settings.h"
#include "ui/common/dialog_presenters.h"
#include "ui/controls/halftone_pattern_slot_renderer.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/dlg_halftone_pattern_management.h"
#include "ui/panels/dlg_formula_settings.h"

namespace {

// Integer division, so a strip width that is not a multiple of the slot count leaves a few pixels
// over at the right. Code that turns an x position into a slot clamps the result for this reason.
constexpr int32_t SlotWidth = TFramePaintModeOptions::StripWidth / TPaintModeSettings::HalftoneSlotCount;
constexpr int32_t ZoomSize = 128;

// Returns the current drawing colour as ARGB. Without shared values or an active colour table it
// falls back to opaque white for the foreground and opaque black for the background, so a preview
// can still be drawn.
uint32_t DrawingColor(bool foreground)
{
    const TSharedGlobalUIValues* values = SharedGlobalUIValues;
    const TColorTable* table = GetActiveColorTable();
    if (values == nullptr || table == nullptr)
        return foreground ? 0xFFFFFFFF : 0xFF000000;
    const int32_t index = foreground ? values->foregroundDrawingColor() : values->backgroundDrawingColor();
    const bool transparent =
        foreground ? values->isForegroundColorTransparent() : values->isBackgroundColorTransparent();
    // The top byte is cleared first so that alpha depends on the transparency flag alone. An entry
    // of 0x00FF8000 comes back as 0xFFFF8000 when opaque and as 0x00FF8000 when transparent.
    const uint32_t rgb = table->getColorRGB(static_cast<uint8_t>(index)) & 0x00FFFFFF;
    return transparent ? rgb : rgb | 0xFF000000;
}

} // namespace

// --- Zoom window -------------------------------------------------------------------------

THalftonePatternZoomWindow::THalftonePatternZoomWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("HalftonePatternZoomWindow"));
    // The window appears while the user is merely hovering, so it must not take activation from
    // the window being worked in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(ZoomSize, ZoomSize);
    // The dark fill shows through wherever the painted image is transparent.
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor(48, 48, 48));
    setPalette(colors);
}

// Renders one slot of a pattern into FImage and moves the window to the given global position. It
// does not show the window; the panel's hover timer does that.
void THalftonePatternZoomWindow::setPattern(const QPoint& position, THalftonePattern& pattern, int32_t scale256,
                                            uint32_t foreground, uint32_t background, const QPoint& pixelSize)
{
    // Mouse moves arrive far more often than the slot changes, so a repeat of the same pattern
    // object and level returns before the costly rendering. The pattern is compared by address,
    // not by content.
    if (&pattern == FRenderedPattern && scale256 == FRenderedPatternScale256)
        return;
    THalftonePatternSlotRenderer::renderScaledHalftonePattern(FImage, QSize(ZoomSize, ZoomSize), pattern, foreground,
                                                              background, scale256, 0, ZoomSize, pixelSize, 2);
    // Counts real renderings; calls that return early above are not included.
    ++FDrawCount;
    update();
    move(position);
    FRenderedPattern = &pattern;
    FRenderedPatternScale256 = scale256;
}

void THalftonePatternZoomWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, FImage);
}

// Forgets what was rendered, so the first setPattern after a hide draws again and picks up
// colours, pixel size or pattern content changed meanwhile. No reference has a null address, so
// the cleared pointer cannot match.
void THalftonePatternZoomWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    FRenderedPattern = nullptr;
    FRenderedPatternScale256 = -1;
}

// --- Panel -------------------------------------------------------------------------------

TFramePaintModeOptions::TFramePaintModeOptions(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FramePaintModeOptions"), QString(), parent)
{
    QWidget* lock = addColumnGroup(QStringLiteral("panelTransparencyLock"), QStringLiteral("Transparency Lock"));
    checkBoxTransparencyLockEnabled =
        makeCheckBox(lock, QStringLiteral("checkBoxTransparencyLockEnabled"), QStringLiteral("Enabled"),
                     QStringLiteral("Prevent opaque Pixels or Transparent Areas from being modified"));
    radioButtonLockTransparency =
        makeRadio(lock, QStringLiteral("radioButtonLockTransparency"), QStringLiteral("Lock Transparency"));
    radioButtonLockImage = makeRadio(lock, QStringLiteral("radioButtonLockImage"), QStringLiteral("Lock Image"));

    QWidget* halftone = addColumnGroup(QStringLiteral("panelHalftone"), QStringLiteral("Halftone"));
    imageHalftonePatterns = new QLabel(halftone);
    imageHalftonePatterns->setObjectName(QStringLiteral("imageHalftonePatterns"));
    imageHalftonePatterns->setFixedSize(StripWidth, StripHeight);
    // Without tracking, Qt sends move events only while a button is held, and the zoom window
    // could not follow a plain hover.
    imageHalftonePatterns->setMouseTracking(true);
    imageHalftonePatterns->installEventFilter(this);
    addToGroup(halftone, imageHalftonePatterns);
    shapeDitherSelection = new QWidget(imageHalftonePatterns);
    shapeDitherSelection->setObjectName(QStringLiteral("shapeDitherSelection"));
    shapeDitherSelection->setGeometry(0, 0, SlotWidth, StripHeight);
    shapeDitherSelection->setStyleSheet(QStringLiteral("border: 2px solid palette(highlight);"));
    // The marker lies on top of the strip. Letting mouse events through keeps presses and moves
    // over the selected slot arriving at the label, where eventFilter waits for them.
    shapeDitherSelection->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QWidget(halftone);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    btnSelectHalftonePattern = new QPushButton(QStringLiteral("..."), row);
    btnSelectHalftonePattern->setObjectName(QStringLiteral("btnSelectHalftonePattern"));
    rowLayout->addWidget(btnSelectHalftonePattern);
    spinEditHalftoneScale = makeSpin(row, QStringLiteral("spinEditHalftoneScale"), 1, 256, 10,
                                     QStringLiteral("Halftone Level"));
    CheckBoxDither = makeCheckBox(row, QStringLiteral("CheckBoxDither"), QStringLiteral("Apply Halftone"),
                                  QStringLiteral("Enable real time Dithering"));
    CheckBoxInverseDither = makeCheckBox(row, QStringLiteral("CheckBoxInverseDither"), QStringLiteral("Inverse Mode"),
                                         QStringLiteral("Dither inverse"));
    addToGroup(halftone, row);

    QWidget* formula = addColumnGroup(QStringLiteral("panelFormula"), QStringLiteral("Formula"));
    comboBoxFormulas = new QComboBox(formula);
    comboBoxFormulas->setObjectName(QStringLiteral("comboBoxFormulas"));
    addToGroup(formula, comboBoxFormulas);
    auto* buttons = new QWidget(formula);
    auto* buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const QString& name, const QString& caption) {
        auto* pushButton = new QPushButton(caption, buttons);
        pushButton->setObjectName(name);
        buttonLayout->addWidget(pushButton);
        return pushButton;
    };
    btnAddFormula = button(QStringLiteral("btnAddFormula"), QStringLiteral("Add"));
    btnEditFormula = button(QStringLiteral("btnEditFormula"), QStringLiteral("Edit"));
    btnDeleteFormula = button(QStringLiteral("btnDeleteFormula"), QStringLiteral("Delete"));
    addToGroup(formula, buttons);

    popupMenuHalftonePatterns = new QMenu(this);
    popupMenuHalftonePatterns->setObjectName(QStringLiteral("popupMenuHalftonePatterns"));
    QAction* reset = popupMenuHalftonePatterns->addAction(QStringLiteral("Reset Scales"));
    reset->setObjectName(QStringLiteral("miResetHalftonePatternScales"));
    QAction* useBrush = popupMenuHalftonePatterns->addAction(QStringLiteral("Apply current Brush"));
    useBrush->setObjectName(QStringLiteral("miUseBrushAsPattern"));

    // Restarted by each level change, so the pattern is written once the level has been left alone
    // for SaveDelayMs.
    timerPatternSettingsUpdate.setSingleShot(true);
    timerPatternSettingsUpdate.setInterval(SaveDelayMs);
    // The zoom window opens after one second of hovering and closes a tenth of a second after the
    // mouse leaves. The short closing delay lets the mouse slip off the strip and back without
    // flicker.
    timerShowPatternZoomWindow.setSingleShot(true);
    timerShowPatternZoomWindow.setInterval(1000);
    timerHidePatternZoomWindow.setSingleShot(true);
    timerHidePatternZoomWindow.setInterval(100);

    // The check boxes and radio buttons use clicked, which Qt emits for user action but not for
    // setChecked. Loading the controls from the settings therefore cannot write back into them.
    connect(checkBoxTransparencyLockEnabled, &QCheckBox::clicked, this, [this](bool checked) {
        changeSetting([checked](TPaintModeSettings& settings) { settings.transparencyLockEnabled = checked; });
    });
    connect(radioButtonLockTransparency, &QRadioButton::clicked, this, [this] {
        changeSetting([](TPaintModeSettings& settings) { settings.transparencyLockType = tlTransparent; });
    });
    connect(radioButtonLockImage, &QRadioButton::clicked, this, [this] {
        changeSetting([](TPaintModeSettings& settings) { settings.transparencyLockType = tlImage; });
    });
    connect(CheckBoxDither, &QCheckBox::clicked, this, [this](bool checked) {
        changeSetting([checked](TPaintModeSettings& settings) { settings.ditherWhileDrawing = checked; });
    });
    connect(CheckBoxInverseDither, &QCheckBox::clicked, this, [this](bool checked) {
        // The strip is redrawn inside the change, after ditherInverse is set, because the pattern
        // colours are chosen from that flag.
        changeSetting([this, checked](TPaintModeSettings& settings) {
            settings.ditherInverse = checked;
            updateHalftonePattern();
        });
    });
    connect(spinEditHalftoneScale, &QSpinBox::valueChanged, this, &TFramePaintModeOptions::halftoneScaleChanged);
    connect(&timerPatternSettingsUpdate, &QTimer::timeout, this, &TFramePaintModeOptions::savePatternSettings);
    connect(&timerShowPatternZoomWindow, &QTimer::timeout, this, [this] {
        timerShowPatternZoomWindow.stop();
        halftonePatternZoomWindow->show();
    });
    connect(&timerHidePatternZoomWindow, &QTimer::timeout, this, [this] {
        timerHidePatternZoomWindow.stop();
        halftonePatternZoomWindow->hide();
    });
    connect(btnSelectHalftonePattern, &QPushButton::clicked, this, &TFramePaintModeOptions::selectHalftonePattern);
    connect(reset, &QAction::triggered, this, &TFramePaintModeOptions::resetScales);
    connect(useBrush, &QAction::triggered, this, &TFramePaintModeOptions::useBrushAsPattern);
    // activated fires only when the user picks an entry, so refilling the list does not switch the
    // formula. The item data is the raw TFormula pointer stored by fillFormulaList.
    connect(comboBoxFormulas, &QComboBox::activated, this, [this](int index) {
        if (TMathLib* library = MathLib())
            library->setFormula(static_cast<TFormula*>(comboBoxFormulas->itemData(index).value<void*>()));
    });
    connect(btnAddFormula, &QPushButton::clicked, this, &TFramePaintModeOptions::addFormula);
    connect(btnEditFormula, &QPushButton::clicked, this, &TFramePaintModeOptions::editFormula);
    connect(btnDeleteFormula, &QPushButton::clicked, this, &TFramePaintModeOptions::deleteFormula);
}

TFramePaintModeOptions::~TFramePaintModeOptions()
{
    // A level change still waiting is written now.
    if (timerPatternSettingsUpdate.isActive())
        savePatternSettings();
    // The window was created without a parent, so Qt does not delete it along with the panel.
    delete halftonePatternZoomWindow;
}

void TFramePaintModeOptions::initialize()
{
    // Has no parent and is therefore a separate top-level window that the destructor must delete.
    // The show and hide timers use this pointer unchecked.
    halftonePatternZoomWindow = new THalftonePatternZoomWindow;
    updateSettings();
    placeDitherPatternSelector();
    updateHalftonePattern();
    fillFormulaList();
    AttachTrackBarDecorator(spinEditHalftoneScale);
    // The first function filters events and the second handles those it accepts.
    // ueBeforePaintModeSettingUpdate is not accepted, so the panel does not reload from settings
    // that are about to change.
    subscribe(
        [](const TAppEvent& event) {
            if (dynamic_cast<const TDrawingColorChangedEvent*>(&event) != nullptr)
                return true;
            const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event);
            if (update == nullptr)
                return false;
            const TUiUpdateElementsSet elements = update->elements();
            return elements.contains(ueForegroundColorSelector) || elements.contains(ueBackgroundColorSelector) ||
                   elements.contains(uePaintModeSettingUpdate) || elements.contains(ueColorPalettes);
        },
        [this](TAppEvent& event) {
            const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event);
            // A settings change can affect the slot, the strip and the controls, so all three are
            // refreshed. A colour or palette change affects only the strip. An event carrying both
            // kinds takes the first branch, which redraws the strip as well.
            if (update != nullptr && update->elements().contains(uePaintModeSettingUpdate)) {
                placeDitherPatternSelector();
                updateHalftonePattern();
                updateSettings();
            } else {
                updateHalftonePattern();
            }
        });
}

QPoint TFramePaintModeOptions::getPixelSize() const
{
    if (CurrentProject != nullptr && CurrentProject->projectSettings() != nullptr) {
        const TPoint size = CurrentProject->projectSettings()->pixelSize();
        // Both sides must be positive, otherwise the whole size is replaced: 2 by 0 gives 1 by 1,
        // not 2 by 1.
        if (size.x > 0 && size.y > 0)
            return {size.x, size.y};
    }
    return {1, 1};
}

// Inverse mode swaps the two drawing colours: with ditherInverse set, the pattern's foreground
// uses the background drawing colour, and getPatternBackgroundColor does the opposite. Without
// settings the colours are not swapped.
uint32_t TFramePaintModeOptions::getPatternForegroundColor() const
{
    const bool inverse = PaintModeSettings() != nullptr && PaintModeSettings()->ditherInverse;
    return DrawingColor(!inverse);
}

uint32_t TFramePaintModeOptions::getPatternBackgroundColor() const
{
    const bool inverse = PaintModeSettings() != nullptr && PaintModeSettings()->ditherInverse;
    return DrawingColor(inverse);
}

// Redraws the strip from the current pattern, colours and pixel size. It reads everything afresh,
// so call it after the setting has changed, not before.
void TFramePaintModeOptions::updateHalftonePattern()
{
    TPaintModeSettings* settings = PaintModeSettings();
    if (settings == nullptr)
        return;
    THalftonePatternSlotRenderer::renderHalftonePattern(FStrip, QSize(StripWidth, StripHeight),
                                                        getPatternForegroundColor(), getPatternBackgroundColor(),
                                                        settings->halftonePattern(), getPixelSize(), 1);
    imageHalftonePatterns->setPixmap(QPixmap::fromImage(FStrip));
}

void TFramePaintModeOptions::placeDitherPatternSelector()
{
    // Multiplies before dividing, so rounding does not add up from slot to slot.
    if (TPaintModeSettings* settings = PaintModeSettings())
        shapeDitherSelection->move(settings->halftonePatternSlot * StripWidth / TPaintModeSettings::HalftoneSlotCount,
                                   0);
}

// Copies the settings into the controls through the helpers that suppress events, so a reload is
// not mistaken for a user edit. The two lock radio buttons are set separately, each from its own
// comparison with the lock type.
void TFramePaintModeOptions::updateSettings()
{
    TPaintModeSettings* settings = PaintModeSettings();
    if (settings == nullptr)
        return;
    SetSpinValueWithoutEvent(spinEditHalftoneScale, settings->getActiveHalfToneLevel256());
    SetCheckedWithoutEvent(CheckBoxInverseDither, settings->ditherInverse);
    SetCheckedWithoutEvent(CheckBoxDither, settings->ditherWhileDrawing);
    SetCheckedWithoutEvent(checkBoxTransparencyLockEnabled, settings->transparencyLockEnabled);
    SetRadioCheckedWithoutEvent(radioButtonLockTransparency, settings->transparencyLockType == tlTransparent);
    SetRadioCheckedWithoutEvent(radioButtonLockImage, settings->transparencyLockType == tlImage);
}

// Rebuilds the combo box from the library's formulas and selects the current one. It must run
// after a formula is added or removed, since the entries hold raw pointers to objects the library
// owns.
void TFramePaintModeOptions::fillFormulaList()
{
    // clear, addItem and setCurrentIndex would otherwise emit index changes for a half-built list.
    const QSignalBlocker blocker(comboBoxFormulas);
    comboBoxFormulas->clear();
    TMathLib* library = MathLib();
    if (library == nullptr) {
        btnDeleteFormula->setEnabled(false);
        return;
    }
    int selected = -1;
    for (const auto& formula : library->formulas()) {
        comboBoxFormulas->addItem(formula->title, QVariant::fromValue(static_cast<void*>(formula.get())));
        if (formula.get() == library->formula())
            selected = comboBoxFormulas->count() - 1;
    }
    // When no entry matches the library's current formula, the first one is displayed. An empty
    // list keeps -1, which means no selection.
    if (selected < 0 && comboBoxFormulas->count() > 0)
        selected = 0;
    comboBoxFormulas->setCurrentIndex(selected);
    // The last formula cannot be deleted; deleteFormula makes the same check.
    btnDeleteFormula->setEnabled(library->formulas().size() > 1);
}

void TFramePaintModeOptions::postPaintModeUpdate(bool before)
{
    post(std::make_unique<TUiUpdateEvent>(
        TUiUpdateElementsSet{before ? ueBeforePaintModeSettingUpdate : uePaintModeSettingUpdate}));
}

// Applies a change between the before and after events, so listeners can act on the old state and
// then on the new one. Without settings neither event is posted and the change is not run.
template <typename TChange>
void TFramePaintModeOptions::changeSetting(TChange change)
{
    TPaintModeSettings* settings = PaintModeSettings();
    if (settings == nullptr)
        return;
    postPaintModeUpdate(true);
    change(*settings);
    postPaintModeUpdate(false);
}

// Selects the slot under x, in strip coordinates. Each slot has its own level, so the spin box is
// reloaded once the slot index is stored, and the marker moves with it.
void TFramePaintModeOptions::slotPressed(int32_t x)
{
    TPaintModeSettings* settings = PaintModeSettings();
    if (settings == nullptr)
        return;
    postPaintModeUpdate(true);
    // If the strip were 100 pixels wide with 8 slots, a slot would be 12 wide and x = 99 would
    // give 8; the clamp brings that back to 7, the last slot.
    settings->halftonePatternSlot =
        std::clamp(x / (StripWidth / TPaintModeSettings::HalftoneSlotCount), 0, TPaintModeSettings::HalftoneSlotCount - 1);
    SetSpinValueWithoutEvent(spinEditHalftoneScale, settings->getActiveHalfToneLevel256());
    placeDitherPatternSelector();
    postPaintModeUpdate(false);
}

// Stores a new level for the active slot at once but delays the write to storage. If 1, 12 and 128
// arrive in quick succession, each one is applied and announced, yet only one save follows.
void TFramePaintModeOptions::halftoneScaleChanged()
{
    TPaintModeSettings* settings = PaintModeSettings();
    // The box can be empty for a moment while the user types a new number; that is not a level to
    // store.
    if (settings == nullptr || spinEditHalftoneScale->text().trimmed().isEmpty())
        return;
    const int32_t value = spinEditHalftoneScale->value();
    // An unchanged level posts no events and schedules no save.
    if (value == settings->getActiveHalfToneLevel256())
        return;
    timerPatternSettingsUpdate.stop();
    postPaintModeUpdate(true);
    settings->setActiveHalftoneLevel256(value);
    postPaintModeUpdate(false);
    timerPatternSettingsUpdate.start();
}

// Passes the current pattern's settings to the manager, then has the manager save. Both the timer
// and the destructor call this, and the null checks cover a manager or settings object that does
// not exist at that time.
void TFramePaintModeOptions::savePatternSettings()
{
    timerPatternSettingsUpdate.stop();
    THalftonePatternManager* manager = HalftonePatternManager();
    if (manager == nullptr || PaintModeSettings() == nullptr)
        return;
    manager->updateSettings(PaintModeSettings()->halftonePattern());
    manager->saveSettings();
}

// Lets the user choose a pattern from the management dialog. Events are posted only after a
// confirmed choice, so cancelling leaves settings and listeners untouched.
void TFramePaintModeOptions::selectHalftonePattern()
{
    TPaintModeSettings* settings = PaintModeSettings();
    if (settings == nullptr)
        return;
    TDlgHalftonePatternManagement dialog(nullptr);
    dialog.pixelSize = getPixelSize();
    THalftonePatternManager* manager = HalftonePatternManager();
    // The dialog works with the manager's pattern objects, while the settings hold their own. The
    // file name links the two, so the pattern in use can be preselected.
    dialog.selectedHalftonePattern =
        manager != nullptr ? manager->getPatternByFileName(settings->halftonePattern().fileName()) : nullptr;
    dialog.patternTypes = {ptRepeating};
    if (dialog.execute() != mrOk || dialog.selectedHalftonePattern == nullptr)
        return;
    postPaintModeUpdate(true);
    settings->halftonePattern().assign(dialog.selectedHalftonePattern);
    // The active level is now read from the newly assigned pattern, so the spin box has to follow.
    SetSpinValueWithoutEvent(spinEditHalftoneScale, settings->getActiveHalfToneLevel256());
    updateHalftonePattern();
    postPaintModeUpdate(false);
}

void TFramePaintModeOptions::resetScales()
{
    TPaintModeSettings* settings = PaintModeSettings();
    if (settings == nullptr)
        return;
    settings->halftonePattern().resetScales();
    if (THalftonePatternManager* manager = HalftonePatternManager())
        manager->updateSettings(settings->halftonePattern());
    updateHalftonePattern();
}

// Tries to derive a halftone pattern from the current brush's indexed colour frame. The work is
// done on a local pattern, so a brush that does not qualify leaves the current one as it was.
void TFramePaintModeOptions::useBrushAsPattern()
{
    TPaintModeSettings* settings = PaintModeSettings();
    const TFrame* frame = CurrentBitmapBrush != nullptr ? CurrentBitmapBrush->getCurrentFrame(fctIndexedColor) : nullptr;
    if (settings == nullptr || frame == nullptr)
        return;
    TManagedHalftonePattern computed;
    computed.pattern().apply(*frame);
    // ptFixed here means that no halftone pattern was found in the brush; the user is told and
    // nothing is assigned.
    if (computed.pattern().patternType() == ptFixed) {
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.paintModeSettings.error.brushDoesNotContainHalftonePattern")),
                       mtError, {mbOK});
        return;
    }
    settings->halftonePattern().assign(&computed);
    updateHalftonePattern();
    postPaintModeUpdate(false);
}

// The new formula belongs to this method while the dialog edits it through a raw pointer. If the
// dialog is cancelled, the unique_ptr destroys it and the library never sees it.
void TFramePaintModeOptions::addFormula()
{
    TMathLib* library = MathLib();
    if (library == nullptr)
        return;
    auto formula = std::make_unique<TFormula>();
    TDlgFormulaSettings dialog(this);
    dialog.formula = formula.get();
    if (dialog.exec() != QDialog::Accepted)
        return;
    library->formulas().push_back(std::move(formula));
    // The local pointer is empty after the move, so the current formula is taken from the end of
    // the list.
    library->setFormula(library->formulas().back().get());
    library->saveData();
    fillFormulaList();
}

void TFramePaintModeOptions::editFormula()
{
    TMathLib* library = MathLib();
    if (library == nullptr || library->formula() == nullptr)
        return;
    TDlgFormulaSettings dialog(this);
    // The dialog gets the library's own object, not a copy. The list is refilled after acceptance
    // because the title shown there may have changed.
    dialog.formula = library->formula();
    if (dialog.exec() != QDialog::Accepted)
        return;
    library->saveData();
    fillFormulaList();
}

// Removes the current formula after confirmation. At least two must exist, so one always remains
// to take its place.
void TFramePaintModeOptions::deleteFormula()
{
    TMathLib* library = MathLib();
    if (library == nullptr || library->formula() == nullptr || library->formulas().size() <= 1)
        return;
    if (ExecuteMessage(GetText(QStringLiteral("STRING_CONST.paintModeSettings.confirm.deleteFormula")),
                       mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    auto& formulas = library->formulas();
    std::erase_if(formulas, [library](const std::unique_ptr<TFormula>& formula) {
        return formula.get() == library->formula();
    });
    // The removed formula was destroyed with its unique_ptr, so another must become current before
    // saving and before the list compares pointers. With three formulas and the second removed,
    // the first becomes current.
    library->setFormula(formulas.empty() ? nullptr : formulas.front().get());
    library->saveData();
    fillFormulaList();
}

// Prepares the zoom window for a slot, placing it just below the strip and level with the slot's
// left edge. The window stays hidden until the show timer fires, with its content already up to
// date.
void TFramePaintModeOptions::showPatternZoomWindow(int32_t slot)
{
    TPaintModeSettings* settings = PaintModeSettings();
    if (settings == nullptr || halftonePatternZoomWindow == nullptr)
        return;
    // While a button is held, moves are reported beyond the strip's edges, so the slot can fall
    // outside the valid range.
    slot = std::clamp(slot, 0, TPaintModeSettings::HalftoneSlotCount - 1);
    const QPoint position = imageHalftonePatterns->mapToGlobal(QPoint(slot * SlotWidth, StripHeight));
    // Uses the hovered slot's own level, which need not be the active one.
    halftonePatternZoomWindow->setPattern(position, settings->halftonePattern().pattern(),
                                          settings->halftonePattern().levels[static_cast<size_t>(slot)],
                                          getPatternForegroundColor(), getPatternBackgroundColor(), getPixelSize());
}

bool TFramePaintModeOptions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != imageHalftonePatterns)
        return TToolSettingsPanel::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Any mouse button selects the slot, so a right click has already made it active when the
        // menu opens on release.
        slotPressed(static_cast<int32_t>(static_cast<QMouseEvent*>(event)->position().x()));
        break;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton)
            popupMenuHalftonePatterns->popup(mouse->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseMove:
        showPatternZoomWindow(static_cast<int32_t>(static_cast<QMouseEvent*>(event)->position().x()) / SlotWidth);
        break;
    case QEvent::Enter:
        // Stopping the hide timer keeps a visible window open when the mouse returns within the
        // closing delay.
        timerShowPatternZoomWindow.start();
        timerHidePatternZoomWindow.stop();
        break;
    case QEvent::Leave:
        // Cancels a pending show, so merely crossing the strip does not open the window after the
        // mouse has gone.
        timerShowPatternZoomWindow.stop();
        timerHidePatternZoomWindow.start();
        break;
    default:
        break;
    }
    // Handled events are still passed on to the base class, whose result decides whether the label
    // receives them.
    return TToolSettingsPanel::eventFilter(watched, event);
}
