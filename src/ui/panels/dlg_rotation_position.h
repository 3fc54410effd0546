#pragma once

// TDlgRotationPosition ("Position/Rotation"): edits one key placement of the
// 3-D brush animation by dragging over a wire frame of the brush quad, drawn
// over the key frame or on black. The drag moves the position or turns the
// rotation along the chosen axes; the six edits follow and can be typed in.

#include <array>
#include <cstdint>
#include <memory>

#include "model/paint/brush_3d_position.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;
class QToolButton;
class TScreenBitmap;
class TProject;

// The axes a drag acts on.
enum TWireFrameDragAxes : uint8_t { daXY, daXZ, daZY, daX, daY, daZ };

// The position (rotation) after a drag of dx, dy project pixels (y down on
// screen) that started at `start`. Depth moves five times faster than the
// screen axes, so a quad can be pushed far away with a short drag.
TPoint3 DraggedPosition(TWireFrameDragAxes axes, const TPoint3& start, int32_t dx, int32_t dy);
TPoint3 DraggedRotation(TWireFrameDragAxes axes, const TPoint3& start, int32_t dx, int32_t dy);

// Draws the quad's wire frame into a box showing a project of projectWidth x
// projectHeight, centred, y up; nothing when the quad is behind the viewer.
void DrawBrushWireFrame(QPainter& painter, const TBrush3dPos& quad, int32_t boxWidth, int32_t boxHeight,
                        int32_t projectWidth, int32_t projectHeight);

class TDlgRotationPosition : public TBaseDialog
{
    Q_OBJECT

public:
    TDlgRotationPosition(TProject& project, int32_t brushWidth, int32_t brushHeight, QWidget* parent = nullptr);
    ~TDlgRotationPosition() override;

    // Set by the caller before showing.
    int32_t FrameNr = 1;
    TPoint3 brushHandle3d;

    QLineEdit* editPosX;
    QLineEdit* editPosY;
    QLineEdit* editPosZ;
    QLineEdit* editRotationX;
    QLineEdit* editRotationY;
    QLineEdit* editRotationZ;
    QRadioButton* PosCheck;
    QRadioButton* RotCheck;
    // XY, XZ, ZY, X, Y, Z, in the order of TWireFrameDragAxes.
    std::array<QToolButton*, 6> axisButtons{};
    QCheckBox* checkBoxShowFrame;
    QWidget* PaintBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    TPoint3 position() const { return FDeltaPosition3d; }
    TPoint3 rotation() const { return FDeltaRotation3d; }
    // The placed quad the wire frame shows.
    const TBrush3dPos& wireFrame() const { return FFinalBrushPosition3d; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void updateedits();
    void calculateWireFramePosition();
    void renderPreview(QPainter& painter);
    void dragTo(const QPoint& mouse);
    void showValues();
    TWireFrameDragAxes dragAxes() const;

    TProject& FProject;
    TPoint3 FDeltaPosition3d;
    TPoint3 FDeltaRotation3d;
    TPoint3 FPositionDragStartValue;
    TPoint3 FRotationDragStartValue;
    TBrush3dPos FCenteredPreviewBrushPos3d;
    TBrush3dPos FFinalBrushPosition3d;
    QPoint FMouseDragStart;
    double FBrushWireFrameScaleX = 1;
    double FBrushWireFrameScaleY = 1;
    // The key frame as it looks, made on first use.
    std::unique_ptr<TScreenBitmap> FScreenBitmap;
};
