#pragma once

// TDlgCreate3DAnimation: the current brush as a flat quad in space, placed at
// a first and a last frame, painted into every frame between them as one
// undo step. The preview and the render advance one step per timer tick, so
// the window stays responsive without a nested event loop; the controls are
// disabled while rendering and Escape stops after the current frame.
// The dialog is made on first use and kept, so its values persist.

#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

#include "tools/framework/brush_animation_3d_renderer.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TProject;

class TDlgCreate3DAnimation : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgCreate3DAnimation(QWidget* parent = nullptr);
    ~TDlgCreate3DAnimation() override;

    // Shows the dialog modally for the project with the current brush.
    int execute(TProject& project);
    // The values of the controls.
    T3dAnimationSettings settings() const;
    bool isRendering() const { return FRenderer.isRunning(); }
    bool isPreviewRunning() const { return FPreviewTimer.isActive(); }

    QSpinBox* spinEditFirstFrame = nullptr;
    QSpinBox* spinEditLastFrame = nullptr;
    // x, y, z of first position, first rotation, last position, last rotation, handle.
    std::array<QLineEdit*, 15> edits{};
    QRadioButton* radioLinear = nullptr;
    QRadioButton* radioAccelerate = nullptr;
    QRadioButton* radioDecelerate = nullptr;
    QCheckBox* checkBoxCycle = nullptr;
    QCheckBox* checkBoxClearFrames = nullptr;
    QComboBox* comboBoxPreProcessing = nullptr;
    QComboBox* comboBoxPostProcessing = nullptr;
    QSpinBox* spinEditFocalLength = nullptr;
    QCheckBox* checkBoxPerspectiveRendering = nullptr;
    QWidget* StartBox = nullptr;
    QWidget* EndBox = nullptr;
    QWidget* PreviewBox = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnRender = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void editsChanged();
    void startPreview();
    void previewTick();
    void stopPreview();
    void startRender();
    void renderTick();
    void setControlsEnabled(bool enabled);
    void paintBox(QWidget* box, const TBrush3dPos* quad);
    // Opens the position/rotation dialog on the first or last key placement.
    void editKeyFrame(bool lastFrame);

    TProject* FProject = nullptr;
    std::unique_ptr<TBitmapBrush> FBrush;
    T3dBrushAnimationRenderer FRenderer;
    QTimer FPreviewTimer;
    QTimer FRenderTimer;
    int32_t FPreviewCount = 0;
    TBrush3dPos FStartQuad;
    TBrush3dPos FEndQuad;
    TBrush3dPos FPreviewQuad;
    bool FPreviewQuadShown = false;
};
