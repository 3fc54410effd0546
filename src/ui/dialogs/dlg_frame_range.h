#pragma once

// "Select Range of Frames": the frame-range panel above OK and Cancel.
// Commands set the public fields, call execute() and read the fields back.
// With nothing to choose (one frame, and no layer choice to make) the dialog
// is not shown and answers OK at once.

#include <cstdint>

#include <QString>

#include "base/enumerations.h"
#include "ui/common/base_dialog.h"

class QPushButton;
class TFrameRangeAndLayerSelection;
class TProject;

class TDlgFrameRange : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgFrameRange(TProject* project, QWidget* parent = nullptr);

    TFrameRangeAndLayerSelection* frameRangeAndLayerSelection;
    QPushButton* OKBtn;
    QPushButton* BitBtn2;

    bool autoSelectRange = true;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    // In: flsUndefined keeps the panel's choice. Out: the chosen layers.
    TFrameLayerSelection layerSelection = flsUndefined;
    bool allowLayerSelectionChange = false;
    bool allowFrameRangeSelectionChange = true;
    bool preferCurrentFrame = false;
    // Not empty: the control values are loaded on show and stored on OK.
    QString registryClassifier;
    TProject* project;

    // Shows the dialog when there is something to choose; the modal result.
    int execute();
    // True when execute() shows the dialog.
    bool hasChoice() const;

    void FormShow();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
};
