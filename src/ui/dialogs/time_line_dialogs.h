#pragma once

// The two small dialogs of the time line. Both change the project's time
// line directly and record no undo step.
//
// TDlgEditKeyFrame ("Key Frame Settings") edits the key frame on a frame:
// caption, colour, position and whether it is the main key frame. Opened on
// a frame without one it creates one; every way of closing other than OK
// removes it again.
//
// TDlgEditAudioFile ("Audio File") chooses the time line's audio track: a
// WAV file, the frame it starts at and whether it is muted. A file name of
// blanks only removes the track.

#include <cstdint>

#include "ui/common/base_dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TProject;
class TTimeLineKeyFrame;

class TDlgEditKeyFrame : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgEditKeyFrame(QWidget* parent = nullptr);

    // Set by the opener.
    int32_t frameIndex = 1;
    TProject* project = nullptr;

    TTimeLineKeyFrame* keyFrame = nullptr;
    bool keyFrameIsNew = false;

    QLineEdit* editCaption;
    QToolButton* shapeColor;
    QSpinBox* spinEditFrameNumber;
    QCheckBox* checkBoxMainKeyFrame;
    QPushButton* OKBtn;
    QPushButton* BtnCancel;

    // Takes (or makes) the key frame and shows it; also run on show.
    void FormShow();
    void OKBtnClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void shapeColorClick();

    bool FShown = false;
};

class TDlgEditAudioFile : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgEditAudioFile(QWidget* parent = nullptr);

    TProject* project = nullptr;

    QLineEdit* editFileName;
    QPushButton* btnSelectFile;
    QSpinBox* spinEditFrameNumber;
    QPushButton* btnCurrentFrame;
    QCheckBox* checkBoxMute;
    QPushButton* OKBtn;
    QPushButton* BtnCancel;

    void FormShow();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnSelectFileClick();
};
