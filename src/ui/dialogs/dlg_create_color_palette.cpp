/*
 * Lets the user tune the parameters of a palette generator, shows the resulting 256 colours live
 * and installs them in the project on OK. A spin box change or a toggle of "Prevent Duplicates"
 * runs generate, which fills FRgbTable, FGradientRanges and FNumGradients from the controls, and
 * then drawPreview, which paints that table. FShowing holds this back while FormShow restores the
 * remembered values. OKBtnClick writes what the last generate left and does not generate again, so
 * a handler that changes a parameter must keep the table up to date.
 */
#include "ui/dialogs/dlg_create_color_palette.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

#include <memory>

#include "core/message_dialog_types.h"
#include "model/history/operation_history.h"
#include "model/history/setting_operations.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/operation_util.h"
#include "ui/controls/spin_edit_track_bar.h"

// Connects the handlers only after the controls exist and hold their start values, so building the
// form generates nothing. The first palette comes from FormShow.
TDlgCreateColorPalette::TDlgCreateColorPalette(TProject& project, QWidget* parent)
    : TBaseDialog(parent), FProject(project)
{
    setObjectName(QStringLiteral("DlgCreateColorPalette"));
    setWindowTitle(QStringLiteral("Generate Color Palette"));
    auto* layout = new QGridLayout(this);
    int row = 0;
    const auto spin = [&](const char* name, int minimum, int maximum, int value) {
        auto* edit = new QSpinBox(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setRange(minimum, maximum);
        edit->setValue(value);
        return edit;
    };
    // Puts a caption and one or two controls into the current grid row, then moves on to the next.
    // The label is returned because applyDeltaRule disables the two delta captions together with
    // their fields.
    const auto line = [&](const QString& caption, QWidget* first, QWidget* second = nullptr) {
        auto* label = new QLabel(caption, this);
        layout->addWidget(label, row, 0);
        layout->addWidget(first, row, 1);
        if (second != nullptr)
            layout->addWidget(second, row, 2);
        ++row;
        return label;
    };
    spinEditNumGraysWanted = spin("spinEditNumGraysWanted", 2, 32, 16);
    line(QStringLiteral("Gray Values"), spinEditNumGraysWanted);
    SpinEditRedBits = spin("SpinEditRedBits", 2, 8, 8);
    SpinEditGreenBits = spin("SpinEditGreenBits", 2, 8, 8);
    SpinEditBlueBits = spin("SpinEditBlueBits", 2, 8, 8);
    auto* bits = new QHBoxLayout();
    for (QSpinBox* edit : {SpinEditRedBits, SpinEditGreenBits, SpinEditBlueBits})
        bits->addWidget(edit);
    // row is not advanced here but by the next statement, so the caption and the three bit fields
    // share one grid row.
    layout->addWidget(new QLabel(QStringLiteral("RGB Channel Bits"), this), row, 0);
    layout->addLayout(bits, row++, 1, 1, 2);
    spinEditSaturation = spin("spinEditSaturation", 0, 100, 50);
    line(QStringLiteral("Saturation"), spinEditSaturation);
    spinEditMinHue = spin("spinEditMinHue", 0, 360, 0);
    spinEditMaxHue = spin("spinEditMaxHue", 0, 360, 360);
    line(QStringLiteral("Hue Range"), spinEditMinHue, spinEditMaxHue);
    SpinEditHueSteps = spin("SpinEditHueSteps", 1, 64, 24);
    line(QStringLiteral("Hue Steps"), SpinEditHueSteps);
    // The range may run downwards: the start values go from 90 to 10, and neither the controls nor
    // generatorFromControls put the two ends in order.
    spinEditMinLuminosity = spin("spinEditMinLuminosity", 0, 100, 90);
    spinEditMaxLuminosity = spin("spinEditMaxLuminosity", 0, 100, 10);
    line(QStringLiteral("Luminosity Range"), spinEditMinLuminosity, spinEditMaxLuminosity);
    spinEditLuminositySteps = spin("spinEditLuminositySteps", 1, 50, 10);
    line(QStringLiteral("Luminosity Steps"), spinEditLuminositySteps);
    checkBoxPreventDuplicates = new QCheckBox(QStringLiteral("Prevent Duplicates"), this);
    checkBoxPreventDuplicates->setObjectName(QStringLiteral("checkBoxPreventDuplicates"));
    layout->addWidget(checkBoxPreventDuplicates, row++, 0, 1, 3);
    spinEditHueDelta = spin("spinEditHueDelta", 0, 20, 3);
    labelHueDelta = line(QStringLiteral("Hue Delta"), spinEditHueDelta);
    spinEditSaturationDelta = spin("spinEditSaturationDelta", 0, 20, 5);
    labelSaturationDelta = line(QStringLiteral("Saturation Delta"), spinEditSaturationDelta);
    // Read only in OKBtnClick. It has no influence on the generated colours, so it gets no handler
    // below.
    checkBoxAddGradientsToManager = new QCheckBox(QStringLiteral("Add Gradients to Gradient Manager"), this);
    checkBoxAddGradientsToManager->setObjectName(QStringLiteral("checkBoxAddGradientsToManager"));
    layout->addWidget(checkBoxAddGradientsToManager, row++, 0, 1, 3);

    imagePalettePreview = new QLabel(this);
    imagePalettePreview->setObjectName(QStringLiteral("imagePalettePreview"));
    imagePalettePreview->setFixedSize(PreviewSize, PreviewSize);
    // row now equals the number of rows used, 11, so the preview spans rows 0 to 10 in column 3
    // and the buttons go into row 11 below it.
    layout->addWidget(imagePalettePreview, 0, 3, row, 1, Qt::AlignTop);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons, row, 0, 1, 4);

    // Finds the spin boxes by type, so a new parameter made with spin refreshes the preview
    // without a connection of its own. It still has to be added to generatorFromControls to have
    // an effect.
    for (QSpinBox* edit : findChildren<QSpinBox*>())
        connect(edit, &QSpinBox::valueChanged, this, [this] { overallValueChange(); });
    connect(checkBoxPreventDuplicates, &QCheckBox::toggled, this, [this] { checkBoxPreventDuplicatesClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FPreview = QImage(PreviewSize, PreviewSize, QImage::Format_RGB32);
}

TDlgCreateColorPalette::~TDlgCreateColorPalette()
{
    // The spin boxes are child widgets that Qt deletes after this body, so they still exist while
    // their decorators are detached.
    for (QSpinBox* edit : findChildren<QSpinBox*>())
        DetachTrackBarDecorator(edit);
}

void TDlgCreateColorPalette::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Running FormShow then would replace the user's current entries with the remembered
    // ones.
    if (!event->spontaneous())
        FormShow();
}

void TDlgCreateColorPalette::FormShow()
{
    FShowing = true;
    loadFromRegistry(QString());
    FShowing = false;
    for (QSpinBox* edit : findChildren<QSpinBox*>())
        AttachTrackBarDecorator(edit);
    generate();
    drawPreview();
    // Needed although toggling the box applies the rule too: if the remembered state equals the
    // current one, no toggled signal is sent and the delta fields would not be adjusted.
    applyDeltaRule();
}

TPaletteGenerator TDlgCreateColorPalette::generatorFromControls() const
{
    TPaletteGenerator generator;
    generator.numGraysWanted = spinEditNumGraysWanted->value();
    generator.redBits = SpinEditRedBits->value();
    generator.greenBits = SpinEditGreenBits->value();
    generator.blueBits = SpinEditBlueBits->value();
    generator.saturation = spinEditSaturation->value();
    generator.minHue = spinEditMinHue->value();
    generator.maxHue = spinEditMaxHue->value();
    generator.hueSteps = SpinEditHueSteps->value();
    generator.minLuminosity = spinEditMinLuminosity->value();
    generator.maxLuminosity = spinEditMaxLuminosity->value();
    generator.luminositySteps = spinEditLuminositySteps->value();
    // The deltas are passed on even while their fields are disabled; preventDuplicates goes along
    // with them as a separate value.
    generator.hueDelta = spinEditHueDelta->value();
    generator.saturationDelta = spinEditSaturationDelta->value();
    generator.preventDuplicates = checkBoxPreventDuplicates->isChecked();
    return generator;
}

void TDlgCreateColorPalette::applyDeltaRule()
{
    const bool on = checkBoxPreventDuplicates->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{labelHueDelta, spinEditHueDelta, labelSaturationDelta,
                                                            spinEditSaturationDelta})
        control->setEnabled(on);
}

void TDlgCreateColorPalette::generate()
{
    // Replaces the table, the ranges and their count together. OKBtnClick reads only the first
    // FNumGradients entries of the ranges.
    generatorFromControls().generate(FRgbTable, FGradientRanges, FNumGradients);
}

void TDlgCreateColorPalette::drawPalettePreview(const TRGBTable8& rgbTable, QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    QPainter painter(&image);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const TRGBTableEntry& entry = rgbTable[static_cast<size_t>(r * 16 + c)];
            // Cell sizes are taken from the neighbouring edges, so rounding leaves no gaps. With a
            // width of 100, column 3 runs from 300 / 16 = 18 to 400 / 16 = 25 and is 7 wide, while
            // column 0 is 6 wide.
            const int left = c * w / 16;
            const int top = r * h / 16;
            painter.fillRect(left, top, (c + 1) * w / 16 - left, (r + 1) * h / 16 - top,
                             QColor(entry.red, entry.green, entry.blue));
        }
    painter.setPen(Qt::black);
    // A one pixel pen draws the right and bottom edges at x + width and y + height, so the size is
    // reduced by one to keep them inside the image.
    painter.drawRect(0, 0, w - 1, h - 1);
}

void TDlgCreateColorPalette::drawPreview()
{
    drawPalettePreview(FRgbTable, FPreview);
    imagePalettePreview->setPixmap(QPixmap::fromImage(FPreview));
}

void TDlgCreateColorPalette::overallValueChange()
{
    // The remembered values arrive one by one; the show generates once after them.
    if (FShowing)
        return;
    generate();
    drawPreview();
}

void TDlgCreateColorPalette::checkBoxPreventDuplicatesClick()
{
    // Comes before the FShowing test, so the delta fields also follow a state that is being
    // restored.
    applyDeltaRule();
    if (FShowing)
        return;
    generate();
    drawPreview();
}

void TDlgCreateColorPalette::OKBtnClick()
{
    TOperationHistory* history = TOperationHistory::of(FProject);
    TProjectLayer* layer = FProject.layerStack()->activeLayerWithFrames();
    // Without such a layer nothing is installed, yet the dialog still closes with mrOk and the
    // control values are stored.
    if (layer != nullptr) {
        if (history != nullptr)
            history->openCombinedOperation();
        const int32_t frame = FProject.getActiveFrameIndex();
        // Must run before setColorPalette, while the frame still holds the palette that is about
        // to be replaced.
        TOperationUtil::savePaletteOperation(FProject, layer->id(), frame, false);
        FProject.setColorPalette(layer->id(), frame, FRgbTable, fpsBackupCurrent);
        if (checkBoxAddGradientsToManager->isChecked()) {
            TGradientCollection* gradients = FProject.gradients(fctIndexedColor);
            // A missing gradient collection ends the loop before its first pass; the palette stays
            // installed. The range ends are palette indexes, hence the narrowing to a byte.
            for (int32_t i = 0; gradients != nullptr && i < FNumGradients; ++i) {
                const TGradientRange& range = FGradientRanges[static_cast<size_t>(i)];
                TGradient* gradient = gradients->addGradient();
                gradient->setRange(static_cast<uint8_t>(range.first), static_cast<uint8_t>(range.last));
                if (history != nullptr) {
                    auto operation = std::make_unique<TGradientOperation>(
                        history, QStringLiteral("Add Gradient"), gradient->id(), fctIndexedColor, gopAdd);
                    // By now the gradient has its range, so the operation is stored with the
                    // gradient in its final state.
                    operation->store();
                    history->append(std::move(operation));
                }
            }
        }
        // Pairs with the open above under the same condition; an early return between the two
        // would leave the combined operation open.
        if (history != nullptr)
            history->closeCombinedOperation();
        FProject.setUnsavedChanges(true);
    }
    done(mrOk);
}

void TDlgCreateColorPalette::done(int result)
{
    // Only OK stores the control values, so after Cancel the next use starts from the earlier
    // ones.
    if (result == mrOk)
        storeToRegistry(QString());
    TBaseDialog::done(result);
}
