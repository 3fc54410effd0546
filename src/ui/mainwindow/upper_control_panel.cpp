/*
 * Builds the strip of colour, gradient, opacity, brush, paint-mode and tile controls and keeps it
 * in step with the application. A user action runs a handler that changes shared state
 * (SharedGlobalUIValues, CurrentBitmapBrush, the selected gradient) and, where others must know,
 * sends an event over the bus. Changes come back through the panel's own bus handler, which calls
 * processUiUpdate or a narrower refresh method. Refreshes set check marks and spin values through
 * the WithoutEvent helpers, so that showing a value is not taken for input. The constructor
 * creates the controls first, because choosing the first brush and the first refresh already use
 * them.
 */
#include "ui/mainwindow/upper_control_panel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "base/string_utils.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "base/shortcut_text.h"
#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/global_palette.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/tile_map_engine_event.h"
#include "canvas/project_playback.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/tool_manager.h"
#include "ui/common/delayed_sub_menu_handler.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/dialog_util.h"
#include "ui/controls/gradient_preview_renderer.h"
#include "ui/dialogs/dlg_basic_color_palette.h"
#include "ui/mainwindow/brush_tip_menu.h"
#include "ui/mainwindow/drawing_color_selection.h"
#include "ui/mainwindow/panel_image.h"
#include "ui/mainwindow/tile_mapping_options.h"

namespace {

constexpr int UpperColorBoxWidth = 40;
constexpr int UpperColorBoxHeight = 34;
constexpr int UpperSmallImageSize = 13;
constexpr int UpperGradientWidth = 256;
constexpr int UpperGradientHeight = 20;
constexpr int GradientIndicatorSize = 5;
// Both the label's maximum width and the width its text is elided to; the two must agree, or the
// label would cut the text off without an ellipsis.
constexpr int UpperPaintModeLabelWidth = 190;

// Does nothing without a drawing framework, so handlers can end with it unconditionally. The flag
// is handed on to cursorRefresh unchanged.
void UpperRefreshCursor(bool allowMidOperation)
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(allowMidOperation);
}

// The events passed in live on the caller's stack, so the pointer given to the queue is good only
// until this call returns; no handler may keep it.
void UpperProcessNow(TAppEvent& event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(&event, false);
}

QColor UpperPatternColor(uint32_t argb)
{
    // The top byte is forced to 0xFF, so the pattern colour is opaque whatever the preference
    // holds there: 0x00C0C0C0 becomes 0xFFC0C0C0.
    return QColor::fromRgb(argb | 0xFF000000u);
}

QColor UpperPaletteColor(int32_t index)
{
    const TColorTable* table = GetActiveColorTable();
    // The range test must come before the cast below, which would turn an index of -1 into a huge
    // subscript.
    if (table == nullptr || index < 0 || index > 255)
        return Qt::black;
    const TRGBTableEntry& entry = table->rgbTable()[static_cast<size_t>(index)];
    return QColor(entry.red, entry.green, entry.blue);
}

// Captions and hints are read as UTF-8 because some captions are arrow glyphs; the object name is
// plain Latin-1. The parent owns the button.
QToolButton* UpperButton(QWidget* parent, const char* name, const char* caption, const char* hint, bool toggle = false)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromUtf8(caption));
    button->setToolTip(QString::fromUtf8(hint));
    button->setCheckable(toggle);
    button->setAutoRaise(true);
    return button;
}

// Looked up afresh on each call, since the current project and its selection can change between
// two events. Null without a project, a collection or a selection, so a caller tests the result or
// has just got a slot from gradientSlotAt, which tests it.
TGradient* UpperSelectedGradient()
{
    TProject* project = CurrentProject;
    TGradientCollection* gradients = project != nullptr ? project->getGradients() : nullptr;
    return gradients != nullptr ? gradients->selectedGradient() : nullptr;
}

// The panel's handler on the bus.
class TUpperControlPanelEventHandler final : public TAppEventHandler
{
public:
    explicit TUpperControlPanelEventHandler(TUpperControlPanel& panel) : FPanel(panel) {}

    bool canProcess(const TAppEvent& event) override
    {
        // These are the event types process has a branch for; a type added to one list has to be
        // added to the other.
        return dynamic_cast<const TUiUpdateEvent*>(&event) != nullptr
               || dynamic_cast<const TBrushModificationEvent*>(&event) != nullptr
               || dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr
               || dynamic_cast<const TTileMapEngineEvent*>(&event) != nullptr
               || dynamic_cast<const TDrawingColorChangedEvent*>(&event) != nullptr
               || dynamic_cast<const TColorUnderCursorChangedEvent*>(&event) != nullptr
               || dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr
               || dynamic_cast<const TProjectEvent*>(&event) != nullptr;
    }

    void process(TAppEvent& event) override
    {
        if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
            FPanel.processUiUpdate(update->elements());
        } else if (const auto* modification = dynamic_cast<const TBrushModificationEvent*>(&event)) {
            const TBitmapBrush* brush = modification->brush();
            const std::optional<TBrushTip> tip = brush != nullptr ? TipOfBrush(*brush) : std::nullopt;
            // One number can only describe a tip of equal sides: a 3 x 5 brush, or one without a
            // tip, leaves the size box and the button as they were.
            if (tip && tip->width == tip->height)
                FPanel.setBrushSizeDisplay(tip->width);
        } else if (const auto* redefinition = dynamic_cast<const TBrushRedefinitionEvent*>(&event)) {
            // Unlike the modification above, a redefined brush goes into the tip history, and tips
            // of unequal sides are passed on too.
            const TBitmapBrush* brush = redefinition->brush();
            if (const std::optional<TBrushTip> tip = brush != nullptr ? TipOfBrush(*brush) : std::nullopt)
                FPanel.addBrushTipToHistory(*tip);
        } else if (const auto* tileEvent = dynamic_cast<const TTileMapEngineEvent*>(&event)) {
            // The label shows one text at a time, so the misplacement wins when an event carries
            // both elements.
            if (tileEvent->elements().contains(tmTileMisplacementReverted))
                FPanel.showTileChangeRevertedWarning(
                    QStringLiteral("STRING_CONST.tileMapping.warning.unknownTilePlacementReverted"));
            else if (tileEvent->elements().contains(tmTileChangeRevertedDueToMissingProjects))
                FPanel.showTileChangeRevertedWarning(
                    QStringLiteral("STRING_CONST.tileMapping.error.connectedProjectsNotLoaded"));
        } else if (dynamic_cast<const TDrawingColorChangedEvent*>(&event) != nullptr) {
            // Sent through the ordinary update path so that the gradient bar, whose indicators
            // mark the two colours, is redrawn along with the colour boxes.
            FPanel.processUiUpdate(TUiUpdateElementsSet{ueForegroundColorSelector, ueBackgroundColorSelector});
        } else if (const auto* underCursor = dynamic_cast<const TColorUnderCursorChangedEvent*>(&event)) {
            FPanel.printCurrentColor(underCursor->colorIndex(), underCursor->alphaIndex());
        } else if (dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr) {
            FPanel.applyShortcutsToHints();
        } else if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event)) {
            // Another project became current: its kind decides the tile options.
            if (projectEvent->elements().contains(peProjectChanged))
                FPanel.applyCurrentProjectSettings();
        }
    }

private:
    // Not owned. The panel's destructor removes this handler from the queue, which keeps the
    // reference from outliving the panel.
    TUpperControlPanel& FPanel;
};

} // namespace

QString PaintModeLabelText(const QString& caption, TPaintMode mode, int32_t halftoneLevel256, bool ditherWhileDrawing,
                           bool transparencyLockEnabled, bool imageLocked)
{
    QString text = caption;
    // The halftone level takes the place of the dither note, so dithering is not mentioned in
    // halftone mode even when it is switched on. A caption "Halftone" at level 128 gives "Halftone
    // 128".
    if (mode == PMHalftone)
        text += QStringLiteral(" %1").arg(halftoneLevel256);
    else if (ditherWhileDrawing)
        text += QStringLiteral(" / ") + GetText(QStringLiteral("STRING_CONST.paintMode.dither.additionalLabel"));
    // The lock note is independent of the mode and comes last; imageLocked only chooses between
    // its two texts and has no effect while the lock is off.
    if (transparencyLockEnabled) {
        const QString lock = imageLocked ? QStringLiteral("imageLocked") : QStringLiteral("transparencyLocked");
        text += QStringLiteral(" / ")
                + GetText(QStringLiteral("STRING_CONST.paintMode.transparencyLockEnabled.") + lock);
    }
    // An ampersand marks the access key in Qt menu texts but would be visible in a label without a
    // buddy. It is removed from the whole text, translated additions included.
    return text.remove(u'&');
}

TUpperControlPanel::TUpperControlPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panelUpperControls"));
    setFixedHeight(PanelHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);
    row->addWidget(createColorControls());
    row->addWidget(createGradientControls());
    row->addWidget(createDrawingControls());
    row->addWidget(createPaintModeControls());
    FTileMappingOptions = new TTileMappingOptions(this);
    FTileMappingOptions->hide();
    row->addWidget(FTileMappingOptions);
    // The Workspaces button stands beside the menu bar (workspace_controller.h).
    row->addStretch(1);
    // The index goes in as the current entry and comes out as the chosen one; callers use it only
    // when the picker returns true. The position is the global point at which the picker is to
    // open.
    pickColor = [this](const QPoint& topLeft, const TRGBTable8& palette, uint8_t& index) {
        return TDlgBasicColorPalette::pickIndex(this, topLeft, palette, index);
    };

    // The program starts with a round one-pixel brush.
    if (CurrentBitmapBrush != nullptr)
        selectBrushTipItem(brushTipItem(QStringLiteral("miSinglePixelRound")));
    else
        updateBrushTipButton(TBrushTip{BtOval, 1, 1});

    // Registered after the first brush has been chosen, so the panel does not receive the
    // redefinition event of that choice; selectBrushTipItem sets the tip button itself. The
    // returned pointer is kept for the destructor to remove the handler with.
    if (TAppEventQueue* queue = AppEventQueue())
        FBusHandler = queue->addHandler(std::make_unique<TUpperControlPanelEventHandler>(*this));
    // No event has reached the panel yet, so the first state is drawn directly instead of waiting
    // for an update.
    updateColorDisplays(true, true);
    updateGradientDisplay();
    updateOpacityControlsVisibility();
}

TUpperControlPanel::~TUpperControlPanel()
{
    // The handler holds a reference to this panel and must leave the queue before the panel is
    // gone. The queue is asked for again because it may no longer exist by then.
    if (FBusHandler != nullptr)
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FBusHandler);
}

// Creates the two colour boxes, the small flip, default and transparency controls, and the readout
// of the colour under the cursor. The boxes are images rather than buttons, so their clicks arrive
// through onRelease with the mouse button, which lets left and right do different things.
QWidget* TUpperControlPanel::createColorControls()
{
    auto* group = new QWidget(this);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    FFirstColor = new TPanelImage(group, "FG", UpperColorBoxWidth, UpperColorBoxHeight, "Current First Color");
    FSecondColor = new TPanelImage(group, "BG", UpperColorBoxWidth, UpperColorBoxHeight);
    row->addWidget(FFirstColor);
    row->addWidget(FSecondColor);

    auto* small = new QVBoxLayout;
    small->setSpacing(1);
    FFlipColors = UpperButton(group, "FlipColorsBtn", "\u21c4", "Flip First and Second Color");
    FFlipColors->setFixedSize(UpperSmallImageSize + 4, UpperSmallImageSize + 4);
    FDefaultColors = new TPanelImage(group, "DefColors", UpperSmallImageSize, UpperSmallImageSize,
                                     "Reset First and Second Colors");
    QImage defaults(UpperSmallImageSize, UpperSmallImageSize, QImage::Format_RGB32);
    defaults.fill(Qt::black);
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the image is turned into a pixmap below.
    QPainter(&defaults).fillRect(0, 0, 8, 8, Qt::white);
    FDefaultColors->setPixmap(QPixmap::fromImage(defaults));
    FTransparency = new TPanelImage(group, "imageTransparency", UpperSmallImageSize, UpperSmallImageSize,
                                    "Select Transparency to draw with (Erasing)");
    FTransparency->setPixmap(QPixmap::fromImage(PaintColorBox(UpperSmallImageSize, UpperSmallImageSize, Qt::white, true,
                                                              Qt::lightGray, Qt::white)));
    small->addWidget(FFlipColors);
    small->addWidget(FDefaultColors);
    small->addWidget(FTransparency);
    row->addLayout(small);

    auto* info = new QVBoxLayout;
    info->setSpacing(1);
    FColorUnderCursor = new TPanelImage(group, "imageColorUnderCursor", 12, 12);
    FColorInfo = new QLabel(QStringLiteral("---"), group);
    FColorInfo->setObjectName(QStringLiteral("ColorRGBLabel"));
    FColorInfo->setToolTip(QStringLiteral("Current Color RGB Values"));
    // Room for a sample text with full-length values is reserved up front, so the controls to the
    // right do not shift as the numbers change under a moving mouse.
    FColorInfo->setMinimumWidth(
        QFontMetrics(FColorInfo->font()).horizontalAdvance(QStringLiteral("255/255,255,255 #FFFFFF, 100 $FF")));
    info->addWidget(FColorUnderCursor);
    info->addWidget(FColorInfo);
    row->addLayout(info);

    FFirstColor->onRelease = [this](Qt::MouseButton button, const QPoint&) {
        if (button == Qt::LeftButton)
            chooseFirstColor();
    };
    // Only the second box reacts to the right button, and only when a callback has been set;
    // calling an empty std::function would throw.
    FSecondColor->onRelease = [this](Qt::MouseButton button, const QPoint&) {
        if (button == Qt::LeftButton)
            chooseSecondColor();
        else if (button == Qt::RightButton && onSetSecondColorAsBrushTransparent)
            onSetSecondColorAsBrushTransparent();
    };
    // Moving over a box prints its colour in the readout as if it lay under the cursor; -1 says
    // that there is no alpha index to go with it.
    FFirstColor->onMove = [this](const QPoint&) {
        if (SharedGlobalUIValues != nullptr)
            printCurrentColor(SharedGlobalUIValues->foregroundDrawingColor(), -1);
    };
    FSecondColor->onMove = [this](const QPoint&) {
        if (SharedGlobalUIValues != nullptr)
            printCurrentColor(SharedGlobalUIValues->backgroundDrawingColor(), -1);
    };
    QObject::connect(FFlipColors, &QToolButton::clicked, this, [this] { flipColors(); });
    FDefaultColors->onRelease = [this](Qt::MouseButton button, const QPoint&) {
        if (button == Qt::LeftButton)
            resetColors();
    };
    // The left button makes the first colour transparent, the right button the second; other
    // buttons are ignored.
    FTransparency->onRelease = [this](Qt::MouseButton button, const QPoint&) {
        if (button == Qt::LeftButton || button == Qt::RightButton)
            selectTransparency(button == Qt::LeftButton);
    };
    return group;
}

// Creates the gradient bar and the row of buttons under it. The bar answers to three gestures:
// moving prints the colour of a slot, a press picks it as first or second colour, and a double
// click asks for the gradient editor.
QWidget* TUpperControlPanel::createGradientControls()
{
    auto* group = new QWidget(this);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    FGradientImage = new TPanelImage(group, "ImageGradient", UpperGradientWidth, UpperGradientHeight);
    // The pixmap is stretched to the widget, so the whole gradient stays visible if the layout
    // gives the bar another size than its pixmap.
    FGradientImage->setScaledContents(true);
    column->addWidget(FGradientImage);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    FGradientTitle = new QLabel(QStringLiteral("--"), group);
    FGradientTitle->setObjectName(QStringLiteral("labelGradientTitle"));
    FGradientTitle->setToolTip(QStringLiteral("Gradient Number"));
    FGradientFlip = UpperButton(group, "GradFlipBtn", "\u21c6", "Flip Gradient");
    FGradientCycling = UpperButton(group, "btnGradientColorCyclingEnabled", "C",
                                   "Enable Gradient for automatic Color Cycling", true);
    FGradientMultiShade = UpperButton(group, "btnGradientEnabledForMultiShade", "M",
                                      "Enable Gradient for Multi Shade Paint Mode", true);
    FPlayColorCycling = UpperButton(group, "btnPlayColorCycling", "\u25b6",
                                    "Cycle Gradients which are enabled for Color Cycling", true);
    FSelectGradient = UpperButton(group, "btnSelectGradient", "\u2026", "Open Gradient List");
    connect(FSelectGradient, &QToolButton::clicked, this, [this] {
        if (onSelectGradient)
            onSelectGradient();
    });
    buttons->addWidget(FGradientTitle, 1);
    for (QToolButton* button :
         {FGradientFlip, FGradientCycling, FGradientMultiShade, FPlayColorCycling, FSelectGradient})
        buttons->addWidget(button);
    column->addLayout(buttons);

    FGradientImage->onMove = [this](const QPoint& position) {
        // A slot is only returned when a gradient is selected, which is why the pointer is used
        // here without a test of its own.
        if (const std::optional<int32_t> slot = gradientSlotAt(position.x()))
            printCurrentColor(UpperSelectedGradient()->getPaletteIndex(static_cast<uint8_t>(*slot)), -1);
    };
    FGradientImage->onPress = [this](Qt::MouseButton button, const QPoint& position) {
        if (button == Qt::LeftButton || button == Qt::RightButton)
            pickGradientColor(position.x(), button == Qt::LeftButton);
    };
    FGradientImage->onDoubleClick = [this] {
        if (onEditGradients)
            onEditGradients();
    };
    // Connected to clicked, not toggled: setChecked emits toggled but not clicked, so showing a
    // gradient's flags does not run these handlers.
    QObject::connect(FGradientFlip, &QToolButton::clicked, this, [this] { flipGradient(); });
    QObject::connect(FGradientCycling, &QToolButton::clicked, this,
                     [this](bool down) { gradientColorCyclingClicked(down); });
    QObject::connect(FGradientMultiShade, &QToolButton::clicked, this,
                     [this](bool down) { gradientMultiShadeClicked(down); });
    // The new check state is not passed on, because the handler derives it from whether the
    // playback runs.
    QObject::connect(FPlayColorCycling, &QToolButton::clicked, this, [this] { playColorCyclingClicked(); });
    return group;
}

// Creates the opacity, brush size and brush tip controls, taking the opacity values from the
// shared state. Without that state opacity starts switched on at 100.
QWidget* TUpperControlPanel::createDrawingControls()
{
    auto* group = new QWidget(this);
    auto* grid = new QHBoxLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);

    auto* opacity = new QVBoxLayout;
    opacity->setSpacing(1);
    FUseOpacity = new QCheckBox(QStringLiteral("Opacity:"), group);
    FUseOpacity->setObjectName(QStringLiteral("checkBoxUseOpacity"));
    FUseOpacity->setToolTip(QStringLiteral("Activate Opacity Level for Drawing"));
    FUseOpacity->setChecked(SharedGlobalUIValues == nullptr || SharedGlobalUIValues->useOpacity);
    FOpacity = new QSpinBox(group);
    FOpacity->setObjectName(QStringLiteral("spinEditOpacityForDrawing"));
    FOpacity->setRange(1, 100);
    FOpacity->setValue(SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->opacity100 : 100);
    FOpacity->setEnabled(FUseOpacity->isChecked());
    opacity->addWidget(FUseOpacity);
    opacity->addWidget(FOpacity);
    grid->addLayout(opacity);

    FBrushSize = new QSpinBox(group);
    FBrushSize->setObjectName(QStringLiteral("spinEditBrushSize"));
    // The range includes 0, which brushSizeChanged ignores: the brush then keeps its last size.
    FBrushSize->setRange(0, 50);
    FBrushSize->setValue(1);
    grid->addWidget(FBrushSize);

    FBrushTipButton = new QToolButton(group);
    FBrushTipButton->setObjectName(QStringLiteral("brushTipBtn"));
    FBrushTipButton->setFixedSize(29, 29);
    FBrushTipButton->setIconSize(QSize(TipGlyphSize, TipGlyphSize));
    grid->addWidget(FBrushTipButton);

    // The menu has to exist before the delayed handler below can attach it to the button.
    FTipMenu = new TBrushTipMenu(this, glyphColor());
    FTipMenu->onItemChosen = [this](QAction* item) { brushTipItemChosen(item); };
    FTipDelayedMenu = new TDelayedSubMenuHandler(this);
    FTipDelayedMenu->attach(FBrushTipButton, FTipMenu->menu());

    // Connected only after the start values are set. Setting the size to 1 above changes the box
    // from 0 and would otherwise run brushSizeChanged, which replaces the current brush and draws
    // on a tip button that did not exist at that point.
    QObject::connect(FUseOpacity, &QCheckBox::clicked, this, [this](bool checked) { useOpacityClicked(checked); });
    QObject::connect(FOpacity, &QSpinBox::valueChanged, this, [this](int value) { opacityChanged(value); });
    QObject::connect(FBrushSize, &QSpinBox::valueChanged, this, [this](int value) { brushSizeChanged(value); });
    QObject::connect(FBrushTipButton, &QToolButton::clicked, this, [this] { applyBrushTipButton(); });
    return group;
}

// Creates the mode label, the value box with its percent sign and the Mix check box. The value box
// and the check box start hidden; showPaintModeScale and showMixPaintWhenAlpha bring them up.
QWidget* TUpperControlPanel::createPaintModeControls()
{
    auto* group = new QWidget(this);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    FPaintModeLabel = new QLabel(group);
    FPaintModeLabel->setObjectName(QStringLiteral("lblPaintMode"));
    FPaintModeLabel->setToolTip(QStringLiteral("Current Paint Mode"));
    FPaintModeLabel->setMaximumWidth(UpperPaintModeLabelWidth);
    row->addWidget(FPaintModeLabel);

    // A panel of its own, so that the box and its percent sign are shown and hidden together.
    FPaintModeScalePanel = new QWidget(group);
    FPaintModeScalePanel->setObjectName(QStringLiteral("panelPaintModeScale"));
    auto* scale = new QHBoxLayout(FPaintModeScalePanel);
    scale->setContentsMargins(0, 0, 0, 0);
    scale->setSpacing(2);
    FPaintModeScale = new QSpinBox(FPaintModeScalePanel);
    FPaintModeScale->setObjectName(QStringLiteral("spinEditPaintModeScale"));
    FPaintModeScale->setRange(1, 100);
    FPaintModeScale->setValue(1);
    scale->addWidget(FPaintModeScale);
    scale->addWidget(new QLabel(QStringLiteral("%"), FPaintModeScalePanel));
    FPaintModeScalePanel->hide();
    row->addWidget(FPaintModeScalePanel);
    row->addStretch(1);
    column->addLayout(row);

    FMixPaintWhenAlpha = new QCheckBox(QStringLiteral("Mix"), group);
    FMixPaintWhenAlpha->setObjectName(QStringLiteral("checkBoxMixPaintWhenAlpha"));
    FMixPaintWhenAlpha->setToolTip(QStringLiteral("Mix Colors depending on Opacity"));
    FMixPaintWhenAlpha->hide();
    column->addWidget(FMixPaintWhenAlpha);
    return group;
}

QColor TUpperControlPanel::glyphColor() const
{
    // The active colour: the panel may be disabled while a glyph is drawn.
    return palette().color(QPalette::Active, QPalette::ButtonText);
}

// The panel's own handler is on the same bus, so an update sent from here also comes back to
// processUiUpdate and refreshes this panel's displays.
void TUpperControlPanel::tellBus(TUiUpdateElementsSet elements)
{
    TUiUpdateEvent event(elements);
    UpperProcessNow(event);
}

// --- Colours ------------------------------------------------------------------------------------

void TUpperControlPanel::selectFirstColor(int32_t index, bool transparent)
{
    TDrawingColorSelection::selectFirstColor(index, transparent);
}

void TUpperControlPanel::selectSecondColor(int32_t index, bool transparent)
{
    TDrawingColorSelection::selectSecondColor(index, transparent);
}

// Opens the picker at the lower left corner of the first box. Without a colour table, shared state
// or picker nothing is chosen, but the update is still sent.
void TUpperControlPanel::chooseFirstColor()
{
    const TColorTable* table = GetActiveColorTable();
    if (table != nullptr && SharedGlobalUIValues != nullptr && pickColor) {
        auto index = static_cast<uint8_t>(SharedGlobalUIValues->foregroundDrawingColor());
        if (pickColor(FFirstColor->mapToGlobal(QPoint(0, FFirstColor->height())), table->rgbTable(), index)) {
            selectFirstColor(index, false);
            // The brush is recoloured with the first colour only; chooseSecondColor has no such
            // step.
            TDrawingColorSelection::colorBrushWithFirstColor();
        }
    }
    // Sent after a cancelled choice as well, so the box and the palettes are redrawn in either
    // case.
    tellBus(TUiUpdateElementsSet{ueForegroundColorSelector, ueColorPalettes});
}

void TUpperControlPanel::chooseSecondColor()
{
    const TColorTable* table = GetActiveColorTable();
    if (table != nullptr && SharedGlobalUIValues != nullptr && pickColor) {
        auto index = static_cast<uint8_t>(SharedGlobalUIValues->backgroundDrawingColor());
        // The index is changed only in the local copy until the picker confirms; a cancelled
        // choice leaves the second colour alone.
        if (pickColor(FSecondColor->mapToGlobal(QPoint(0, FSecondColor->height())), table->rgbTable(), index))
            selectSecondColor(index, false);
    }
    tellBus(TUiUpdateElementsSet{ueBackgroundColorSelector, ueColorPalettes});
}

void TUpperControlPanel::flipColors()
{
    TDrawingColorSelection::flipColors();
    UpperRefreshCursor(true);
}

void TUpperControlPanel::resetColors()
{
    TDrawingColorSelection::resetColors();
}

void TUpperControlPanel::selectTransparency(bool asFirst)
{
    // Selecting transparency needs the project, so the click has no effect while none is open.
    if (const TProject* project = CurrentProject)
        TDrawingColorSelection::selectTransparency(*project, asFirst);
}

void TUpperControlPanel::updateColorDisplays(bool first, bool second)
{
    if (SharedGlobalUIValues == nullptr)
        return;
    // A box shows the transparency pattern only if both hold: the project allows transparency and
    // the colour is marked as forced transparent. Otherwise it shows the plain palette colour.
    const bool possible = TDrawingColorSelection::transparencyPossible(CurrentProject);
    const QColor pattern1 = UpperPatternColor(Preferences.transparencyPatternColor1);
    const QColor pattern2 = UpperPatternColor(Preferences.transparencyPatternColor2);
    const auto show = [&](TPanelImage* box, int32_t index, bool forced) {
        box->setPixmap(QPixmap::fromImage(PaintColorBox(box->width(), box->height(), UpperPaletteColor(index),
                                                        possible && forced, pattern1, pattern2)));
        // The index is kept on the widget as well, since the pixmap alone does not tell which
        // palette entry it shows.
        box->setProperty("colorIndex", index);
    };
    if (first)
        show(FFirstColor, SharedGlobalUIValues->foregroundDrawingColor(),
             SharedGlobalUIValues->forceForegroundColorTransparent());
    if (second)
        show(FSecondColor, SharedGlobalUIValues->backgroundDrawingColor(),
             SharedGlobalUIValues->forceBackgroundColorTransparent());
}

void TUpperControlPanel::printCurrentColor(int32_t colorIndex, int32_t alphaIndex)
{
    const TProject* project = CurrentProject;
    // An index outside 0..255 returns before anything is stored, so the readout and the remembered
    // pair keep the last valid colour.
    if (project == nullptr || colorIndex < 0 || colorIndex > 255)
        return;
    // Remembered for reprintCurrentColor, which prints the same entry again after the palette,
    // plane or project has changed.
    FShownColorIndex = colorIndex;
    FShownAlphaIndex = alphaIndex;
    const QColor color = UpperPaletteColor(colorIndex);
    FColorUnderCursor->setPixmap(QPixmap::fromImage(
        PaintColorBox(FColorUnderCursor->width(), FColorUnderCursor->height(), color, false, color, color)));
    // Stays -1, meaning no alpha value, unless the project has alpha and a valid index was given.
    // The index is then looked up in the alpha frame's own palette, whose red component serves as
    // the value: an entry with red 128 prints alpha 128.
    int32_t alpha = -1;
    if (alphaIndex >= 0 && alphaIndex <= 255 && project->isAlphaEnabled())
        if (const TFrame* alphaFrame = project->getSelectedFramePlane(fctAlpha))
            alpha = (*alphaFrame->getRgbTablePtr())[static_cast<size_t>(alphaIndex)].red;
    FColorInfo->setText(
        FormatColorInfo(colorIndex, color.red(), color.green(), color.blue(), IsCurrentProjectEditingAlpha(), alpha));
}

void TUpperControlPanel::reprintCurrentColor()
{
    // printCurrentColor stores nothing below 0, so a negative index means that no colour has been
    // shown yet.
    if (FShownColorIndex >= 0)
        printCurrentColor(FShownColorIndex, FShownAlphaIndex);
}

// --- Gradient -----------------------------------------------------------------------------------

void TUpperControlPanel::updateGradientDisplay()
{
    TProject* project = CurrentProject;
    // The gradients are brought up to date for the plane being edited before one is drawn;
    // otherwise the bar could show colours from before a palette change.
    if (project != nullptr && project->layerStack() != nullptr)
        project->updateGradients(project->layerStack()->mainEditPlane());
    const TColorTable* table = GetActiveColorTable();
    if (table == nullptr || SharedGlobalUIValues == nullptr)
        return;
    const int32_t first = SharedGlobalUIValues->foregroundDrawingColor();
    const int32_t second = SharedGlobalUIValues->backgroundDrawingColor();
    if (const TGradient* gradient = UpperSelectedGradient()) {
        showGradient(*gradient, first, second);
        FGradientTitle->setText(gradient->title);
        // Set without an event, because these are the gradient's own flags being shown, not a
        // change to them.
        SetCheckedWithoutEvent(FGradientCycling, gradient->cycleEnabled);
        SetCheckedWithoutEvent(FGradientMultiShade, gradient->multiShadeEnabled);
        return;
    }
    // The whole palette stands in.
    TGradient whole(fctIndexedColor);
    // A temporary gradient over all 256 entries, filled from the active table. It belongs to no
    // project, so its title and both flags are shown as empty.
    whole.setRange(0, 255);
    whole.update(table->rgbTable());
    showGradient(whole, first, second);
    FGradientTitle->setText(QStringLiteral("--"));
    SetCheckedWithoutEvent(FGradientCycling, false);
    SetCheckedWithoutEvent(FGradientMultiShade, false);
}

void TUpperControlPanel::showGradient(const TGradient& gradient, int32_t foregroundIndex, int32_t backgroundIndex)
{
    // The bar stays in FGradientBitmap; the widget shows it with the triangles over it.
    TGradientPreviewRenderer::printHorizontalFlatPreviewWithIndicators(
        FGradientBitmap, FGradientCanvas, FGradientImage->size(), gradient, foregroundIndex, backgroundIndex,
        ScaleToMonitorDpi(this, GradientIndicatorSize));
    FGradientImage->setPixmap(QPixmap::fromImage(FGradientCanvas));
}

// Maps a horizontal position on the bar to a slot of the selected gradient, or to nothing when
// there is no gradient or it is empty; the empty case would otherwise divide by zero.
std::optional<int32_t> TUpperControlPanel::gradientSlotAt(int x) const
{
    const TGradient* gradient = UpperSelectedGradient();
    if (gradient == nullptr || gradient->isEmpty())
        return std::nullopt;
    // A bar 256 pixels wide with 16 slots gives 16 pixels a slot, so x = 40 falls into slot 2.
    // Floating point keeps the widths even when the length does not divide the bar.
    const double slotWidth = static_cast<double>(FGradientImage->width()) / gradient->getLength();
    const auto slot = static_cast<int32_t>(std::trunc(x / slotWidth));
    // A position at or beyond the edge still counts: x = 256 would give slot 16 and is brought
    // back to 15, a negative x ends at 0.
    return std::clamp(slot, 0, gradient->getLength() - 1);
}

void TUpperControlPanel::pickGradientColor(int x, bool first)
{
    const std::optional<int32_t> slot = gradientSlotAt(x);
    if (!slot)
        return;
    TGradient* gradient = UpperSelectedGradient();
    const int32_t index = gradient->getSlot(*slot)->paletteIndex;
    // A slot with a negative index refers to no palette entry, so the press changes nothing.
    if (index < 0)
        return;
    // As first colour the pick also recolours the brush and makes the slot the gradient's cycle
    // index; picking the second colour does neither.
    if (first) {
        selectFirstColor(index, false);
        TDrawingColorSelection::colorBrushWithFirstColor();
        gradient->setCycleIndex(*slot);
    } else {
        selectSecondColor(index, false);
    }
}

void TUpperControlPanel::flipGradient()
{
    if (TGradient* gradient = UpperSelectedGradient())
        gradient->flip();
    // The flip changes only the gradient itself, so the bar has to be redrawn here.
    updateGradientDisplay();
    UpperRefreshCursor(true);
}

void TUpperControlPanel::gradientColorCyclingClicked(bool down)
{
    TGradient* gradient = UpperSelectedGradient();
    if (gradient == nullptr)
        return;
    // Only switching on is refused; switching off is allowed for each kind of gradient. The click
    // has already pressed the button, so it is raised again before the message opens and
    // cycleEnabled stays as it was.
    if (down && !gradient->isRangeGradient()) {
        SetCheckedWithoutEvent(FGradientCycling, false);
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.gradient.colorCyclingRequiresRangeGradient")), mtError,
                       {mbOK});
        return;
    }
    gradient->cycleEnabled = down;
}

void TUpperControlPanel::gradientMultiShadeClicked(bool down)
{
    // Taken over as it is; unlike colour cycling, multi-shade asks for no range gradient.
    if (TGradient* gradient = UpperSelectedGradient())
        gradient->multiShadeEnabled = down;
}

// Works as a start and stop switch. The click has already toggled the button, so each way out sets
// the state that matches the result: pressed only when cycling starts, raised when it stops or
// cannot start.
void TUpperControlPanel::playColorCyclingClicked()
{
    TProject* project = CurrentProject;
    TProjectPlayback* playback = TProjectPlayback::of(project);
    if (playback == nullptr) {
        SetCheckedWithoutEvent(FPlayColorCycling, false);
        return;
    }
    // Tested before the gradients, so a running animation can be stopped even if no gradient has
    // cycling enabled any more.
    if (playback->isAnimationRunning()) {
        // The argument is the negated preference: with automatic rewind switched on, false is
        // passed.
        playback->stopPlayBack(!AppPresets.autoRewindAfterPlaybackStop);
        SetCheckedWithoutEvent(FPlayColorCycling, false);
        return;
    }
    const TGradientCollection* gradients = project->getGradients();
    if (gradients != nullptr && gradients->hasGradientWithColorCycling()) {
        SetCheckedWithoutEvent(FPlayColorCycling, true);
        playback->playColorCycling();
        return;
    }
    SetCheckedWithoutEvent(FPlayColorCycling, false);
    // Nothing can be cycled, so the user is asked, and only Yes together with a set callback opens
    // the gradient editor.
    if (ExecuteMessage(GetText(QStringLiteral("STRING_CONST.01B2")), mtConfirmation, {mbYes, mbNo}) == mrYes
        && onEditGradients)
        onEditGradients();
}

// --- Opacity ------------------------------------------------------------------------------------

void TUpperControlPanel::useOpacityClicked(bool checked)
{
    // The level keeps its value while the box is off and disabled, so switching opacity on again
    // brings back the old level.
    FOpacity->setEnabled(checked);
    if (SharedGlobalUIValues != nullptr)
        SharedGlobalUIValues->useOpacity = checked;
    tellBus(TUiUpdateElementsSet{ueDrawingTransparencyUpdate});
    UpperRefreshCursor(true);
}

// Runs for typed values and for setDrawingOpacity alike. The shared value is written before the
// bus is told, so that listeners read the new level.
void TUpperControlPanel::opacityChanged(int value)
{
    if (SharedGlobalUIValues != nullptr)
        SharedGlobalUIValues->opacity100 = value;
    tellBus(TUiUpdateElementsSet{ueDrawingTransparencyUpdate});
    UpperRefreshCursor(true);
}

// The controls are visible only when three things hold: the project has alpha, its main edit plane
// is the indexed colour plane, and the active tool is a draw tool that supports alpha.
void TUpperControlPanel::updateOpacityControlsVisibility()
{
    bool visible = false;
    if (const TProject* project = CurrentProject; project != nullptr && project->isAlphaEnabled()
                                                  && project->layerStack()->mainEditPlane() == fctIndexedColor) {
        TToolManager* tools = ToolManager();
        // A null tool, or one that is not a draw tool, makes the cast yield null and so hides the
        // controls.
        const auto* tool = dynamic_cast<const TDrawTool*>(tools != nullptr ? tools->getActiveTool(false) : nullptr);
        visible = tool != nullptr && tool->supportsAlpha();
    }
    showOpacityControls(visible);
}

void TUpperControlPanel::showOpacityControls(bool visible)
{
    FUseOpacity->setVisible(visible);
    FOpacity->setVisible(visible);
}

int32_t TUpperControlPanel::drawingOpacity() const
{
    return FOpacity->value();
}

void TUpperControlPanel::setDrawingOpacity(int32_t value)
{
    // Set with its event on purpose: valueChanged runs opacityChanged, which stores the level and
    // tells the bus. The box limits the value to 1..100 and emits nothing if it stays the same.
    FOpacity->setValue(value);
}

void TUpperControlPanel::toggleUseOpacity()
{
    // setChecked does not emit clicked, so the handler has to be called by hand afterwards.
    FUseOpacity->setChecked(!FUseOpacity->isChecked());
    useOpacityClicked(FUseOpacity->isChecked());
}

// --- Brush --------------------------------------------------------------------------------------

void TUpperControlPanel::brushSizeChanged(int value)
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    // The box can reach 0, for which there is no brush; the current one is kept.
    if (value <= 0 || brush == nullptr)
        return;
    // The shape follows the tip shown on the button: an oval stays oval, and everything else,
    // including no tip at all, becomes a rectangle.
    const TBrushType shape = FButtonTip && FButtonTip->shape == BtOval ? BtOval : BtRectangle;
    const TBrushTip tip{shape, value, value};
    if (!CreateBrushFromTip(*brush, tip))
        return;
    // The brush now has another size, so its handle is set to the centre again before anyone is
    // told.
    brush->handle.handleType = bhtCenter;
    updateBrushTipButton(tip);
    if (onBrushHandleChanged)
        onBrushHandleChanged();
    // This event also returns to the panel, where setBrushSizeDisplay writes the size without an
    // event; that is what keeps the box and the brush from triggering each other in a loop.
    TBrushModificationEvent event(brush, true);
    UpperProcessNow(event);
}

// Shows a size that was set elsewhere, without touching the brush. The shape is taken from the
// brush itself, not from the button, whose tip may be older.
void TUpperControlPanel::setBrushSizeDisplay(int32_t size)
{
    SetSpinValueWithoutEvent(FBrushSize, size);
    const TBitmapBrush* brush = CurrentBitmapBrush;
    const TBrushType shape = brush != nullptr && brush->brushType() == BtOval ? BtOval : BtRectangle;
    updateBrushTipButton(TBrushTip{shape, size, size});
}

void TUpperControlPanel::updateBrushTipButton(const TBrushTip& tip)
{
    const QImage glyph = DrawBrushTipGlyph(TipGlyphSize, TipGlyphSize, tip, glyphColor());
    FBrushTipButton->setIcon(QIcon(QPixmap::fromImage(glyph)));
    FBrushTipButton->setToolTip(BrushTipCaption(tip));
    // The stored tip is more than display: applyBrushTipButton builds a brush from it, and
    // brushSizeChanged takes its shape.
    FButtonTip = tip;
}

void TUpperControlPanel::addBrushTipToHistory(const TBrushTip& tip)
{
    // Other shapes are neither listed nor shown, so the button keeps the last oval or rectangular
    // tip.
    if (tip.shape != BtOval && tip.shape != BtRectangle)
        return;
    FTipMenu->addTip(tip);
    updateBrushTipButton(tip);
    // The size box stands for equal sides only; a tip of 8 x 3 enters the history but leaves the
    // number alone.
    if (tip.width == tip.height)
        SetSpinValueWithoutEvent(FBrushSize, tip.width);
}

// Turns the current brush into the item's tip without changing the tool, which is why the
// constructor can use it for the first brush.
void TUpperControlPanel::selectBrushTipItem(QAction* item)
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    const std::optional<TBrushTip> tip = TBrushTipMenu::tipOf(item);
    // The tests run from left to right, so the brush and the tip are known to exist when they are
    // dereferenced. If no brush can be made, the item stays unchecked and no event is sent.
    if (brush == nullptr || !tip || !CreateBrushFromTip(*brush, *tip))
        return;
    item->setChecked(true);
    brush->handle.handleType = bhtCenter;
    // Once the panel's handler is registered, this event also enters the tip into the history.
    TBrushRedefinitionEvent event(brush);
    UpperProcessNow(event);
    updateBrushTipButton(*tip);
    UpperRefreshCursor(false);
}

// A choice made by the user: besides setting the brush it returns to the last brush tool, so that
// drawing can start at once.
void TUpperControlPanel::brushTipItemChosen(QAction* item)
{
    selectBrushTipItem(item);
    if (TToolManager* tools = ToolManager())
        tools->gotoLastBrushDrawTool(true);
}

// A click on the button makes a brush of the tip it shows, which restores that tip after the
// current brush has become something else.
void TUpperControlPanel::applyBrushTipButton()
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr || !FButtonTip || !CreateBrushFromTip(*brush, *FButtonTip))
        return;
    // A copy is needed: addBrushTipToHistory takes a reference and overwrites FButtonTip on its
    // way, while it still reads from the tip it was given.
    const TBrushTip tip = *FButtonTip;
    addBrushTipToHistory(tip);
    brush->handle.handleType = bhtCenter;
    TBrushRedefinitionEvent event(brush);
    UpperProcessNow(event);
    if (TToolManager* tools = ToolManager())
        tools->gotoLastBrushDrawTool(true);
}

void TUpperControlPanel::clickBrushTipItem(const QString& itemName)
{
    // An unknown name finds no item and is ignored.
    if (QAction* item = brushTipItem(itemName))
        brushTipItemChosen(item);
}

QAction* TUpperControlPanel::brushTipItem(const QString& objectName) const
{
    return FTipMenu->item(objectName);
}

// --- Paint mode ---------------------------------------------------------------------------------

void TUpperControlPanel::updatePaintModeLabel()
{
    const TDrawingFramework* framework = DrawingFramework();
    const TPaintModeSettings* settings = PaintModeSettings();
    if (framework == nullptr || settings == nullptr)
        return;
    // The caption comes from a callback; without one the label shows only the additions.
    const QString caption = paintModeCaption ? paintModeCaption() : QString();
    const QString text = PaintModeLabelText(caption, framework->paintMode(), settings->getActiveHalfToneLevel256(),
                                            settings->ditherWhileDrawing, settings->transparencyLockEnabled,
                                            settings->transparencyLockType == tlImage);
    FPaintModeLabel->setToolTip(QStringLiteral("Current Paint Mode"));
    // Measured in the label's own font, so a long text ends in an ellipsis at the label's maximum
    // width.
    FPaintModeLabel->setText(QFontMetrics(FPaintModeLabel->font())
                                 .elidedText(text, Qt::ElideRight, UpperPaintModeLabelWidth));
}

void TUpperControlPanel::showPaintModeScale(bool visible)
{
    FPaintModeScalePanel->setVisible(visible);
}

void TUpperControlPanel::setPaintModeScaleWithoutEvent(int32_t value)
{
    // Without an event, because the value shown follows from the mode's setting and must not be
    // written back as input.
    SetSpinValueWithoutEvent(FPaintModeScale, value);
}

void TUpperControlPanel::showMixPaintWhenAlpha(bool visible)
{
    FMixPaintWhenAlpha->setVisible(visible);
}

void TUpperControlPanel::setMixPaintWhenAlphaWithoutEvent(bool checked)
{
    SetCheckedWithoutEvent(FMixPaintWhenAlpha, checked);
}

// --- Refresh ------------------------------------------------------------------------------------

void TUpperControlPanel::processUiUpdate(TUiUpdateElementsSet elements)
{
    // Without a project the elements do not matter: the three displays fall back to their
    // project-less state, and the steps below, which partly concern the project, are skipped.
    if (CurrentProject == nullptr) {
        updateColorDisplays(true, true);
        updateOpacityControlsVisibility();
        updateGradientDisplay();
        return;
    }
    // A changed palette can alter both colours while their indexes stay the same, so it counts as
    // a change of each.
    const bool palettes = elements.contains(ueColorPalettes);
    const bool first = elements.contains(ueForegroundColorSelector) || palettes;
    const bool second = elements.contains(ueBackgroundColorSelector) || palettes;
    // Another project or palette: the same entry may hold another colour.
    if (palettes || elements.contains(uePlaneEditModeChanged) || elements.contains(ueAllProjectElements))
        reprintCurrentColor();
    // The full refresh includes both colour boxes and the gradient bar, so the narrower branch is
    // needed only without it.
    if (elements.contains(ueAllProjectElements) || elements.contains(ueProjectAttributes)) {
        updateColorDisplays(true, true);
        updateGradientDisplay();
        applyCurrentProjectSettings();
    } else if (first || second) {
        updateColorDisplays(first, second);
        updateGradientDisplay();
    }
    if (elements.contains(ueOpacitySelector))
        updateOpacityControlsVisibility();
    // Changing the plane affects more than colours: the opacity controls belong to the indexed
    // colour plane, and three gradient buttons are disabled while alpha is edited.
    if (elements.contains(uePlaneEditModeChanged)) {
        updateOpacityControlsVisibility();
        enablePlaneSpecificFunctions();
        updateColorDisplays(true, true);
        updateGradientDisplay();
    }
    if (elements.contains(uePaintModeSettingUpdate))
        updatePaintModeLabel();
    if (elements.contains(ueTileMappingEditOptions))
        FTileMappingOptions->updateTileMappingOptions();
}

// Adapts the panel to the current project's kind. It also runs without a project, when the tile
// options are hidden and the opacity controls disappear.
void TUpperControlPanel::applyCurrentProjectSettings()
{
    const TProject* project = CurrentProject;
    const bool tileMap = project != nullptr && project->isTileMappingEnabled();
    FTileMappingOptions->setVisible(tileMap);
    // Read from the engine only when the options are shown; for other projects their contents do
    // not matter.
    if (tileMap)
        FTileMappingOptions->updateTileMappingOptions();
    updateOpacityControlsVisibility();
    enablePlaneSpecificFunctions();
    updatePaintModeLabel();
}

void TUpperControlPanel::showTileChangeRevertedWarning(const QString& textKey)
{
    FTileMappingOptions->showTileChangeRevertedWarning(textKey);
}

void TUpperControlPanel::enablePlaneSpecificFunctions()
{
    // Cycling and multi-shade are available on the colour plane only. Flipping and choosing a
    // gradient stay enabled on the alpha plane.
    const bool colorPlane = !IsCurrentProjectEditingAlpha();
    for (QToolButton* button : {FGradientMultiShade, FPlayColorCycling, FGradientCycling})
        button->setEnabled(colorPlane);
}

void TUpperControlPanel::applyShortcutsToHints()
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (shortcuts == nullptr)
        return;
    // Looks up a key by the name of its command. The keys are read again on each call, so a
    // changed shortcut definition shows up in hints and menu.
    const auto keyOf = [shortcuts](const char* name) { return shortcuts->shortCutOf(QString::fromLatin1(name)); };
    FTileMappingOptions->applyShortcutsToHints(keyOf("shortCutToggleTileMappingEditMode"),
                                               keyOf("shortCutTileMappingSyncMode"),
                                               keyOf("shortCutTileMappingDuplicateMode"));
    // Pairs the object name of a tip menu item with the name of its keyboard command; an item that
    // the menu does not have is skipped below.
    const std::pair<const char*, const char*> tipKeys[] = {{"miRoundBrush3x3", "shortCutRound3x3Brush"},
                                                           {"miSinglePixelRound", "shortCut1x1BrushRound"},
                                                           {"miSinglePixelSquare", "shortCut1x1BrushSquare"}};
    for (const auto& [itemName, commandName] : tipKeys)
        if (QAction* item = brushTipItem(QString::fromLatin1(itemName))) {
            // Shown in the menu only; the keyboard command runs the item.
            item->setShortcutContext(Qt::WidgetShortcut);
            // The stored key is turned into text first, which QKeySequence then parses.
            item->setShortcut(QKeySequence(ShortCutToText(keyOf(commandName))));
        }
}
