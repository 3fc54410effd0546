#pragma once

// "Video Compression": the coder of an AVI export (uncompressed or Motion
// JPEG) with its quality and key-frame interval; and the service that asks
// through it for the file formats.

#include "fileformats/avi_codec_chooser.h"
#include "ui/common/base_dialog.h"

class QComboBox;
class QPushButton;
class QSpinBox;

class TDlgAviCodec : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgAviCodec(QWidget* parent = nullptr);

    // Shows the options in the controls.
    void setOptions(const TAviCompressOptions& options);
    // The options with the controls' choice.
    TAviCompressOptions options() const;

    QComboBox* ComboCoder;
    QSpinBox* SpinQuality;
    QSpinBox* SpinKeyFrames;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    void updateEnabled();

    TAviCompressOptions FOptions;
};

class TAviCodecDialogService : public IAviCodecChooser
{
public:
    bool chooseCompression(TAviCompressOptions& options) override;
};
