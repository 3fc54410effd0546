/*
 * Asks for the coder, quality and key-frame distance of an AVI export. chooseCompression makes a
 * new dialog for each call, loads the caller's options into its controls and writes them back only
 * after OK. The dialog keeps the loaded options in FOptions, so that whatever has no control here
 * comes back as it was given. The quality runs from 1 to 100 in the spin box and is a hundred
 * times that in the options.
 */
#include "ui/dialogs/avi_codec_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

#include "core/message_dialog_types.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

constexpr int DefaultQuality = 75;
constexpr int DefaultKeyFrames = 15;

} // namespace

TDlgAviCodec::TDlgAviCodec(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgAviCodec"));
    setWindowTitle(QStringLiteral("Video Compression"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(NamedLabel(this, "LabelCoder", QStringLiteral("Compressor:")), 0, 0);
    ComboCoder = new QComboBox(this);
    ComboCoder->setObjectName(QStringLiteral("ComboCoder"));
    // The order of the two items matters: setOptions, options and updateEnabled take index 1 for
    // Motion JPEG.
    ComboCoder->addItem(QStringLiteral("Full Frames (Uncompressed)"));
    ComboCoder->addItem(QStringLiteral("Motion JPEG"));
    layout->addWidget(ComboCoder, 0, 1);
    layout->addWidget(NamedLabel(this, "LabelQuality", QStringLiteral("Quality:")), 1, 0);
    SpinQuality = new QSpinBox(this);
    SpinQuality->setObjectName(QStringLiteral("SpinQuality"));
    SpinQuality->setRange(1, 100);
    SpinQuality->setValue(DefaultQuality);
    layout->addWidget(SpinQuality, 1, 1);
    layout->addWidget(NamedLabel(this, "LabelKeyFrames", QStringLiteral("Key Frame every:")), 2, 0);
    SpinKeyFrames = new QSpinBox(this);
    SpinKeyFrames->setObjectName(QStringLiteral("SpinKeyFrames"));
    SpinKeyFrames->setRange(1, 1000);
    SpinKeyFrames->setValue(DefaultKeyFrames);
    layout->addWidget(SpinKeyFrames, 2, 1);
    layout->addWidget(Bevel(this), 3, 0, 1, 2);
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    OkBtn->setDefault(true);
    CancelBtn = NamedButton(this, "CancelBtn", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OkBtn, CancelBtn), 4, 0, 1, 2);

    connect(ComboCoder, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The first addItem already chose index 0 before the signal was connected, so the spin boxes
    // have to be set up by hand here.
    updateEnabled();
}

void TDlgAviCodec::setOptions(const TAviCompressOptions& options)
{
    FOptions = options;
    // A handler other than Motion JPEG shows as uncompressed, and options() then returns it as
    // AviHandlerUncompressed.
    ComboCoder->setCurrentIndex(options.fccHandler == AviHandlerMjpeg ? 1 : 0);
    // Zero or a value above 10000 leaves the spin box as it is, at 75 in a new dialog. The
    // division drops the remainder: 7550 shows as 75 and comes back as 7500, while 50 would give 0
    // and is lifted to 1.
    if (options.dwQuality > 0 && options.dwQuality <= 10000)
        SpinQuality->setValue(std::max(1, int(options.dwQuality / 100)));
    if (options.dwKeyFrameEvery > 0 && options.dwKeyFrameEvery <= 1000)
        SpinKeyFrames->setValue(int(options.dwKeyFrameEvery));
    updateEnabled();
}

TAviCompressOptions TDlgAviCodec::options() const
{
    TAviCompressOptions result = FOptions;
    result.fccHandler = ComboCoder->currentIndex() == 1 ? AviHandlerMjpeg : AviHandlerUncompressed;
    result.dwQuality = uint32_t(SpinQuality->value()) * 100;
    result.dwKeyFrameEvery = uint32_t(SpinKeyFrames->value());
    return result;
}

// Disabling only greys the spin boxes: they keep their values, and options() returns them for
// uncompressed export too.
void TDlgAviCodec::updateEnabled()
{
    const bool compressed = ComboCoder->currentIndex() == 1;
    SpinQuality->setEnabled(compressed);
    SpinKeyFrames->setEnabled(compressed);
}

bool TAviCodecDialogService::chooseCompression(TAviCompressOptions& options)
{
    TDlgAviCodec dialog(TBaseForm::mainForm());
    dialog.setOptions(options);
    if (dialog.exec() != mrOk)
        return false;
    options = dialog.options();
    return true;
}
