#pragma once

// TDlgPatternDrawSettings ("Pattern Draw Settings"): the number of cells
// pattern drawing repeats, the shift of every second row or column and the
// colour and visibility of the repeat grid, with a small preview of the grid.
// OK switches pattern drawing off and hands the settings to the project;
// the opener switches it on again.

#include <QString>

#include <cstdint>
#include <functional>

#include "canvas/canvas_view_information.h"
#include "canvas/screen_bitmap.h"
#include "model/project/pattern_draw_processor.h"
#include "ui/common/base_dialog.h"
#include "ui/dialogs/pattern_repeat_limits.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class TProject;

class TDlgPatternDrawSettings : public TBaseDialog, public ICanvasViewInformation
{
    Q_OBJECT

public:
    // Answers the grid colour chosen (red in the low byte), the given one on cancel.
    using TColorEditor = std::function<uint32_t(uint32_t color)>;

    // Four whole cells each way and the line that closes the last ones.
    static constexpr int PreviewWidth = 4 * PreviewPatternCellWidth + 1;
    static constexpr int PreviewHeight = 4 * PreviewPatternCellHeight + 1;

    explicit TDlgPatternDrawSettings(TProject& project, QWidget* parent = nullptr);

    void setColorEditor(TColorEditor editor) { FColorEditor = std::move(editor); }
    // The settings the controls give, the cell size left to the project.
    TPatternRepeatSettings getSettingsFromControls() const;
    const TScreenBitmap& previewBitmap() const { return FScreenBitmap; }

    uint32_t gridColor = 0;

    QSpinBox* SpinEditHorizontalRepeat;
    QSpinBox* SpinEditVerticalRepeat;
    QLabel* LabelPreviewSize;
    QComboBox* ComboBoxShiftMode;
    QComboBox* ComboBoxShiftDeltaPresets;
    QSpinBox* SpinEditShiftValue;
    QToolButton* GridColorShape;
    QCheckBox* CheckBox1ShowGrid;
    QLabel* imagePreview;
    QPushButton* OkBtn;
    QPushButton* Button2;

    void OkBtnClick();
    void GridColorShapeMouseUp();

    // ICanvasViewInformation: the preview, unscaled.
    TRectangle getCanvasArea() const override { return previewArea(); }
    TRectangle getVisibleCanvasArea() const override { return previewArea(); }
    TRectangle getVisibleProjectArea() const override { return previewArea(); }
    TRectangle getViewPortCanvas() const override { return previewArea(); }
    TRectangle getViewPortProject() const override { return previewArea(); }
    float getScale() const override { return 1.0f; }
    TPoint getPixelSize() const override { return TPoint{1, 1}; }
    QString getCanvasId() const override { return QStringLiteral("patternDrawSettings"); }
    bool isCursorCaptured(bool) const override { return false; }
    void captureCursor() override {}
    void releaseCursorCapture() override {}

private:
    TRectangle previewArea() const;
    void loadFromProject();
    // The mode's rules; a user's change redraws the preview.
    void applyShiftMode(bool redraw);
    void applyRelation(bool redraw);
    void repeatChanged(QSpinBox* spin, int32_t cellSize);
    void updateWorkspaceSizeLabel();
    void showGridColor();
    void drawPreview();

    TProject& FProject;
    TScreenBitmap FScreenBitmap;
    TColorEditor FColorEditor;
    bool FLoading = false;
};
