#pragma once

// The panel that dialogs place into themselves to choose a range of frames
// and a choice of layers: first and last frame, the buttons "All",
// "Selection" and "Current", and the layer choice. The owner sets the public
// fields, calls initialize() before showing and finalize() on OK.

#include <QWidget>

#include <cstdint>
#include <memory>

#include "base/enumerations.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TLayerComboboxDriver;
class TProject;

class TFrameRangeAndLayerSelection : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameRangeAndLayerSelection(QWidget* parent = nullptr);
    ~TFrameRangeAndLayerSelection() override;

    // The project whose frames and time line are chosen from.
    TProject* project = nullptr;
    TFrameLayerSelection FLayerSelection = flsAll;
    bool allowLayerSelectionChange = true;
    // A preset range (values of 1 or more go into the spin edits); after
    // finalize() the chosen range.
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    bool autoSelectRange = true;
    bool allowFrameRangeSelectionChange = true;
    bool preferCurrentFrame = false;
    bool displayLayerSelection = true;

    QLabel* Label1;
    QSpinBox* FirstFrameSpin;
    QSpinBox* LastFrameSpin;
    QPushButton* btnAll;
    QPushButton* btnRange;
    QPushButton* btnCurrent;
    QComboBox* comboboxLayerSelection;

    void initialize();
    void finalize();
    TFrameLayerSelection getLayerSelection() const;

    void btnAllClick();
    void btnRangeClick();
    void btnCurrentClick();
    void comboboxLayerSelectionChange();

private:
    void showSpan(int32_t first, int32_t last);

    std::unique_ptr<TLayerComboboxDriver> FLayerComboboxDriver;
};
