#pragma once

// "Layer Coloring Options": asks how the colours that a merge of layers
// produces are mapped when the palettes cannot hold them: onto the existing
// colours (best matches, the default) or onto new palettes. Enter is OK; the
// caller reads selectedOption after OK. The window opens where it was left.

#include "model/render/layer_flattening_question.h"
#include "ui/common/base_dialog.h"

class QPushButton;
class QRadioButton;

class TDlgAskLayerFlatteningOptions : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgAskLayerFlatteningOptions(QWidget* parent = nullptr);

    // The choice after OK.
    TLayerFlatteningOption selectedOption = lfoUseDestinationLayerPalette;

    QRadioButton* radioUseDestinationLayerPalette;
    QRadioButton* radioUseOptimizedPalette;
    QPushButton* OkBtn;
    QPushButton* btnCancel;

    void OkBtnClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};

