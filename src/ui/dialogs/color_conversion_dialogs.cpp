/*
 * Dialogs for reducing an image to a palette, picking a transparent colour index and setting the
 * bits of each colour channel. Three of them work alike: FormShow copies the dialog's fields into
 * the controls, and only the OK handler writes them back, so Cancel leaves the fields alone.
 * Modify Color Channels works on the project instead, through a TChannelBitDepthChange that
 * previews while the spin boxes change, commits at OK and restores on any other result. Its
 * FInitPhase and FClosed flags decide when a preview may run and whether the destructor still has
 * to restore.
 */
#include "ui/dialogs/color_conversion_dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

#include "base/string_utils.h"
#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/ui_events.h"
#include "model/commands/channel_bit_depth_change.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/dlg_basic_color_palette.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// The minimum of 1 keeps a channel within the 1 to 8 bits that the dialogs' text asks for.
QSpinBox* BitSpin(QWidget* parent, const char* name)
{
    QSpinBox* spin = SheetSpinEdit(parent, name, 8);
    spin->setMinimum(1);
    return spin;
}

// The four channel spin edits with their labels under the dialogs' text.
struct TChannelSpins
{
    QSpinBox* red;
    QSpinBox* green;
    QSpinBox* blue;
    QSpinBox* alpha;
    QLabel* alphaLabel;

    // Fills rows 0 to 4 of the layout, so a dialog puts its own controls from row 5 on. The
    // widgets get the dialog as their parent, which is why the struct can be a short-lived local
    // whose pointers are copied out.
    TChannelSpins(QWidget* parent, QGridLayout* layout)
    {
        layout->addWidget(new QLabel(QStringLiteral("Select the Number of Bits (1-8) used for each Channel:"), parent),
                          0, 0, 1, 2);
        red = BitSpin(parent, "RedBitSpin");
        green = BitSpin(parent, "GreenBitSpin");
        blue = BitSpin(parent, "BlueBitSpin");
        alpha = BitSpin(parent, "AlphaBitSpin");
        // Kept, unlike the other three labels, because Modify Color Channels greys it together
        // with its spin box.
        alphaLabel = NamedLabel(parent, "lblAlphaChannel", QStringLiteral("Alpha:"));
        layout->addWidget(new QLabel(QStringLiteral("Red:"), parent), 1, 0);
        layout->addWidget(red, 1, 1);
        layout->addWidget(new QLabel(QStringLiteral("Green:"), parent), 2, 0);
        layout->addWidget(green, 2, 1);
        layout->addWidget(new QLabel(QStringLiteral("Blue:"), parent), 3, 0);
        layout->addWidget(blue, 3, 1);
        layout->addWidget(alphaLabel, 4, 0);
        layout->addWidget(alpha, 4, 1);
    }

    std::array<QSpinBox*, 4> all() const { return {red, green, blue, alpha}; }
};

} // namespace

// --- Quantize Colors ---------------------------------------------------------------------------------------

TDlgColorQuantization::TDlgColorQuantization(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgColorQuantization"));
    setWindowTitle(QStringLiteral("Quantize Colors"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    auto* paletteGroup = new QGroupBox(QStringLiteral("Palette"), this);
    auto* paletteLayout = new QGridLayout(paletteGroup);
    paletteLayout->addWidget(new QLabel(QStringLiteral("Number of Colors (2-256):"), paletteGroup), 0, 0);
    // Wider than the valid counts: a count out of range is refused at OK, where
    // the user sees it, not swallowed while typing.
    ReduceColSpin = SheetSpinEdit(paletteGroup, "ReduceColSpin", 999);
    ReduceColSpin->setMinimum(0);
    ReduceColSpin->setToolTip(QStringLiteral("Number of Colors to be used"));
    paletteLayout->addWidget(ReduceColSpin, 0, 1);
    OptimizedPalette =
        NamedRadioButton(paletteGroup, "OptimizedPalette", QStringLiteral("Optimized Palette"),
                         QStringLiteral("Create an optimized Palette"));
    CustomPalette = NamedRadioButton(paletteGroup, "CustomPalette", QStringLiteral("Current Palette"),
                                     QStringLiteral("Use current Palette"));
    paletteLayout->addWidget(OptimizedPalette, 1, 0, 1, 2);
    paletteLayout->addWidget(CustomPalette, 2, 0, 1, 2);
    layout->addWidget(paletteGroup);
    // Radio buttons exclude each other within one parent, so each pair needs a group box of its
    // own; in a shared one, choosing a method would clear the palette choice.
    auto* methodGroup = new QGroupBox(QStringLiteral("Reduction Method"), this);
    auto* methodLayout = new QVBoxLayout(methodGroup);
    NearestColor = NamedRadioButton(methodGroup, "NearestColor", QStringLiteral("Nearest Color"),
                                    QStringLiteral("Reduce Colors by finding the best matching Color (no Dithering)"));
    ErrorDiffusion = NamedRadioButton(methodGroup, "ErrorDiffusion", QStringLiteral("Error Diffusion"),
                                      QStringLiteral("Dither Image using Floyd/Steinberg Error Diffusion"));
    methodLayout->addWidget(NearestColor);
    methodLayout->addWidget(ErrorDiffusion);
    layout->addWidget(methodGroup);
    checkBoxImportAlphaData = new QCheckBox(QStringLiteral("Import Alpha"), this);
    checkBoxImportAlphaData->setObjectName(QStringLiteral("checkBoxImportAlphaData"));
    layout->addWidget(checkBoxImportAlphaData);
    btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Cancel"));
    btnOk->setDefault(true);
    layout->addLayout(ButtonRow(btnOk, btnCancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The decorator belongs to the program's list and not to this dialog, so the destructor has to
    // detach it.
    AttachTrackBarDecorator(ReduceColSpin);
    FormCreate();
}

TDlgColorQuantization::~TDlgColorQuantization()
{
    // Runs before the base class frees the child widgets, so the spin box still exists when the
    // decorator removes its event filters from it.
    DetachTrackBarDecorator(ReduceColSpin);
}

void TDlgColorQuantization::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window
    // returns. Loading the presets again then would throw away what the user has entered.
    if (!event->spontaneous())
        FormShow();
}

void TDlgColorQuantization::FormShow()
{
    // Both buttons of a pair are set because Qt ignores unchecking the checked button of an
    // exclusive group; the one that gets true is what moves the choice. A method other than
    // cqmNearestColor shows as Error Diffusion.
    NearestColor->setChecked(presets.method == cqmNearestColor);
    ErrorDiffusion->setChecked(presets.method != cqmNearestColor);
    OptimizedPalette->setChecked(presets.paletteBuildMode == pbmOptimized);
    CustomPalette->setChecked(presets.paletteBuildMode != pbmOptimized);
    ReduceColSpin->setValue(presets.reduceNumColors);
    checkBoxImportAlphaData->setChecked(presets.importAlphaData);
    // While hidden, the box still holds the preset's value, and OK writes that value back
    // unchanged.
    checkBoxImportAlphaData->setVisible(showAlphaImportSetting);
}

void TDlgColorQuantization::btnOkClick()
{
    // Text still being typed becomes the value first, so the check below sees what the user sees.
    ReduceColSpin->interpretText();
    const int count = ReduceColSpin->value();
    // 2 and 256 pass; 1 or 257 leaves the dialog open and the presets untouched. The check has to
    // stay ahead of the assignments, or a refused count would leave the presets half written.
    if (count < 2 || count > 256)
        return;
    presets.method = NearestColor->isChecked() ? cqmNearestColor : cqmFloidSteinberg;
    presets.paletteBuildMode = OptimizedPalette->isChecked() ? pbmOptimized : pbmCustom;
    presets.reduceNumColors = count;
    presets.importAlphaData = checkBoxImportAlphaData->isChecked();
    done(mrOk);
}

// --- Transparent Color -------------------------------------------------------------------------------------

TDlgTransparentColor::TDlgTransparentColor(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgTransparentColor"));
    setWindowTitle(QStringLiteral("Transparent Color"));
    auto* layout = new QGridLayout(this);
    ColScroll = new QScrollBar(Qt::Horizontal, this);
    ColScroll->setObjectName(QStringLiteral("ColScroll"));
    // This range is what keeps the value valid as an index into the frame's colour table and lets
    // it fit the uint8_t used for the palette pop-up.
    ColScroll->setRange(0, 255);
    ColScroll->setToolTip(QStringLiteral("Select transparent Color Index"));
    layout->addWidget(ColScroll, 0, 0, 1, 3);
    LabelDescr = NamedLabel(this, "LabelDescr", QStringLiteral("Current (Index/R,G,B Web)"));
    layout->addWidget(LabelDescr, 1, 0, 1, 2);
    ShapeTransparentColor = new QFrame(this);
    ShapeTransparentColor->setObjectName(QStringLiteral("ShapeTransparentColor"));
    ShapeTransparentColor->setFrameShape(QFrame::Box);
    ShapeTransparentColor->setFixedSize(32, 32);
    // The swatch shows its colour as the Window role of its palette, which a plain frame paints
    // only with this switched on.
    ShapeTransparentColor->setAutoFillBackground(true);
    ShapeTransparentColor->setToolTip(QStringLiteral("Color that is choosen to be completely invisible."));
    // A QFrame has no clicked signal, so the mouse release is caught in eventFilter.
    ShapeTransparentColor->installEventFilter(this);
    layout->addWidget(ShapeTransparentColor, 1, 2, 2, 1);
    LabelColorInfo = NamedLabel(this, "LabelColorInfo", QString());
    layout->addWidget(LabelColorInfo, 2, 0, 1, 2);
    BtnGuess = NamedButton(this, "BtnGuess", QStringLiteral("Guess"));
    BtnGuess->setToolTip(QStringLiteral("Selects the most used Color."));
    layout->addWidget(BtnGuess, 3, 0);
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("Ok"));
    Button2 = NamedButton(this, "Button2", QStringLiteral("Cancel"));
    OkBtn->setDefault(true);
    layout->addLayout(ButtonRow(OkBtn, Button2), 4, 0, 1, 3);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ColScroll, &QScrollBar::valueChanged, this, [this] { ColScrollChange(); });
    connect(BtnGuess, &QPushButton::clicked, this, [this] { BtnGuessClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgTransparentColor::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool TDlgTransparentColor::eventFilter(QObject* watched, QEvent* event)
{
    // The release is only observed: the event still goes on to the base class.
    if (watched == ShapeTransparentColor && event->type() == QEvent::MouseButtonRelease)
        ShapeTransparentColorMouseUp();
    return TBaseDialog::eventFilter(watched, event);
}

void TDlgTransparentColor::FormShow()
{
    // valueChanged comes only when the value differs. With colorIndex 0 on a new dialog the scroll
    // bar is already at 0 and stays silent, so the next line fills the label and the swatch
    // itself.
    ColScroll->setValue(colorIndex);
    ColScrollChange();
    BtnGuess->setVisible(frame != nullptr);
}

void TDlgTransparentColor::ColScrollChange()
{
    const int index = ColScroll->value();
    // Without a frame there is no colour table, and this value-initialised entry is shown for
    // whatever index is chosen.
    TRGBTableEntry entry{};
    if (frame != nullptr)
        entry = (*frame->getRgbTablePtr())[static_cast<size_t>(index)];
    LabelColorInfo->setText(FormatColorInfo(index, entry.red, entry.green, entry.blue, false, -1));
    QPalette colors = ShapeTransparentColor->palette();
    colors.setColor(QPalette::Window, QColor(entry.red, entry.green, entry.blue));
    ShapeTransparentColor->setPalette(colors);
}

void TDlgTransparentColor::BtnGuessClick()
{
    if (frame == nullptr)
        return;
    const int32_t guess = frame->guessBackgroundColor();
    // A negative guess leaves the choice as it is. Otherwise the scroll bar's signal brings the
    // label and swatch up to date.
    if (guess >= 0)
        ColScroll->setValue(guess);
}

void TDlgTransparentColor::ShapeTransparentColorMouseUp()
{
    if (frame == nullptr)
        return;
    // Starts as the current choice and is read back only when pickIndex returns true. The position
    // handed over is the swatch's lower left corner in screen coordinates.
    uint8_t index = static_cast<uint8_t>(ColScroll->value());
    const QPoint bottomLeft = ShapeTransparentColor->mapToGlobal(QPoint(0, ShapeTransparentColor->height()));
    if (TDlgBasicColorPalette::pickIndex(this, bottomLeft, *frame->getRgbTablePtr(), index))
        ColScroll->setValue(index);
}

void TDlgTransparentColor::OkBtnClick()
{
    // The only place that changes colorIndex; guesses and picks move just the scroll bar, so
    // Cancel drops them.
    colorIndex = ColScroll->value();
    done(mrOk);
}

// --- Modify Color Channels ---------------------------------------------------------------------------------

TDlgModifyColorChannel::TDlgModifyColorChannel(TProject& project, QWidget* parent)
    : TBaseDialog(parent), FProject(project)
{
    setObjectName(QStringLiteral("DlgModifyColorChannel"));
    setWindowTitle(QStringLiteral("Modify Color Channels"));
    auto* layout = new QGridLayout(this);
    const TChannelSpins spins(this, layout);
    RedBitSpin = spins.red;
    GreenBitSpin = spins.green;
    BlueBitSpin = spins.blue;
    AlphaBitSpin = spins.alpha;
    lblAlphaChannel = spins.alphaLabel;
    CheckBoxAutoUpdate = new QCheckBox(QStringLiteral("Preview"), this);
    CheckBoxAutoUpdate->setObjectName(QStringLiteral("CheckBoxAutoUpdate"));
    // Checked before the signals are connected, so it starts no preview while FChange does not
    // exist yet.
    CheckBoxAutoUpdate->setChecked(true);
    layout->addWidget(CheckBoxAutoUpdate, 5, 0, 1, 2);
    BtnOk = NamedButton(this, "BtnOk", QStringLiteral("OK"));
    BtnCancel = NamedButton(this, "BtnCancel", QStringLiteral("Cancel"));
    BtnOk->setDefault(true);
    layout->addLayout(ButtonRow(BtnOk, BtnCancel), 6, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // One handler serves all four spin boxes, since a preview takes the four values together.
    for (QSpinBox* spin : spins.all())
        connect(spin, &QSpinBox::valueChanged, this, [this] { RedBitSpinChange(); });
    // clicked comes from the user's action and not from setChecked, so setting the box from code
    // starts no preview.
    connect(CheckBoxAutoUpdate, &QCheckBox::clicked, this, [this] { RedBitSpinChange(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Has to exist before a preview, the OK handler, done() or the destructor runs, as they all
    // use it without a null check.
    FChange = std::make_unique<TChannelBitDepthChange>(project);
    FormCreate();
}

TDlgModifyColorChannel::~TDlgModifyColorChannel()
{
    // Closed some other way than done() (destroyed while open): nothing stays previewed.
    if (!FClosed)
        FChange->restore();
    // The decorators are attached in FormShow; for a dialog that was never shown, detaching finds
    // none and does nothing.
    for (QSpinBox* spin : {RedBitSpin, GreenBitSpin, BlueBitSpin, AlphaBitSpin})
        DetachTrackBarDecorator(spin);
}

void TDlgModifyColorChannel::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TDlgModifyColorChannel::FormShow()
{
    // Holds preview() back while the controls are loaded. Otherwise each setValue that changes a
    // spin box could preview a mix, such as the new red bits with the three old values.
    FInitPhase = true;
    loadFromRegistry(QString());
    // The spin boxes start from the settings the change object holds as original, not from values
    // of an earlier preview.
    const TChannelBitDepthSettings& bits = FChange->original();
    RedBitSpin->setValue(bits.redBits);
    GreenBitSpin->setValue(bits.greenBits);
    BlueBitSpin->setValue(bits.blueBits);
    AlphaBitSpin->setValue(bits.alphaBits);
    // Without alpha in the project the spin box is only disabled: its value is still part of
    // spinValues().
    lblAlphaChannel->setEnabled(FProject.isAlphaEnabled());
    AlphaBitSpin->setEnabled(FProject.isAlphaEnabled());
    // Cleared before the call below, which then makes a single preview with all four values in
    // place.
    FInitPhase = false;
    // A box that already has a decorator keeps it, so showing the dialog again adds no second one.
    for (QSpinBox* spin : {RedBitSpin, GreenBitSpin, BlueBitSpin, AlphaBitSpin})
        AttachTrackBarDecorator(spin);
    if (CheckBoxAutoUpdate->isChecked())
        preview();
}

TChannelBitDepthSettings TDlgModifyColorChannel::spinValues() const
{
    return {RedBitSpin->value(), GreenBitSpin->value(), BlueBitSpin->value(), AlphaBitSpin->value()};
}

// Shared by the four spin boxes and the Preview box. With Preview off the project is left alone
// until OK commits the values.
void TDlgModifyColorChannel::RedBitSpinChange()
{
    if (CheckBoxAutoUpdate->isChecked())
        preview();
}

void TDlgModifyColorChannel::preview()
{
    if (FInitPhase)
        return;
    FChange->preview(spinValues());
    // The preview has already been applied at this point; the queued event asks for the colour
    // palettes to be updated. Without a queue just that request is left out.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueColorPalettes}));
}

void TDlgModifyColorChannel::BtnOkClick()
{
    // Commits whatever the spin boxes hold, previewed or not. It must come before done(), which
    // leaves the change alone for mrOk and closes the dialog.
    FChange->commit(spinValues());
    FClosed = true;
    done(mrOk);
}

// OK and Cancel both end here. The registry is written for either result, so what storeToRegistry
// keeps survives a Cancel too.
void TDlgModifyColorChannel::done(int result)
{
    storeToRegistry(QString());
    if (result != mrOk) {
        // Takes back the previews of a dialog left without OK, then asks for the palettes to be
        // updated, as they may still show previewed colours.
        FChange->restore();
        if (TAppEventQueue* queue = AppEventQueue())
            queue->enqueue(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueColorPalettes}));
    }
    // Tells the destructor that the change is settled. Without it the destructor would call
    // restore() even after a commit.
    FClosed = true;
    TBaseDialog::done(result);
}

// --- Color Channels ----------------------------------------------------------------------------------------

TDlgColorChannels::TDlgColorChannels(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgColorChannels"));
    setWindowTitle(QStringLiteral("Color Channels"));
    auto* layout = new QGridLayout(this);
    // Uses the same rows as Modify Color Channels, but without project, preview or track bars: the
    // values only pass between the controls and channelBitDepthSettings. The alpha spin box stays
    // enabled, so its label is not kept.
    const TChannelSpins spins(this, layout);
    RedBitSpin = spins.red;
    GreenBitSpin = spins.green;
    BlueBitSpin = spins.blue;
    AlphaBitSpin = spins.alpha;
    BtnOk = NamedButton(this, "BtnOk", QStringLiteral("OK"));
    BtnCancel = NamedButton(this, "BtnCancel", QStringLiteral("Cancel"));
    BtnOk->setDefault(true);
    layout->addLayout(ButtonRow(BtnOk, BtnCancel), 5, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgColorChannels::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TDlgColorChannels::FormShow()
{
    RedBitSpin->setValue(channelBitDepthSettings.redBits);
    GreenBitSpin->setValue(channelBitDepthSettings.greenBits);
    BlueBitSpin->setValue(channelBitDepthSettings.blueBits);
    AlphaBitSpin->setValue(channelBitDepthSettings.alphaBits);
}

void TDlgColorChannels::BtnOkClick()
{
    // The values are listed as red, green, blue, alpha and must follow the order of the settings'
    // fields, because the braces assign by position.
    channelBitDepthSettings = {RedBitSpin->value(), GreenBitSpin->value(), BlueBitSpin->value(), AlphaBitSpin->value()};
    done(mrOk);
}
