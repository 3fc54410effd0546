#pragma once

// The "Pen" tab: which brush properties the pen pressure drives and between
// which values, the pressure range (dragged on a bar), the eraser action and
// the live pressure. A mapping change that the brush must see at once posts
// a TPenPressureSettingsResetEvent.

#include <array>

#include "core/preference_records.h"
#include "ui/panels/tool_options_rules.h"
#include "ui/panels/tool_settings_panel.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class TBitmapBrush;

class TFramePenTabletSettings : public TToolSettingsPanel
{
    Q_OBJECT
public:
    // The mapping rows, in the order they are shown.
    enum TRow : int32_t { rBrushSize, rBrushScale, rHalftone, rGradient, rModeScale, rOpacity, rAnimBrush, RowCount };

    explicit TFramePenTabletSettings(QWidget* parent = nullptr);
    void initialize() override;
    void updatePressure(double pressure);
    void updateLockLabelInfo();

    QTabWidget* pageControl = nullptr;
    QFrame* shapePressure = nullptr;
    QFrame* shapeSelectedPressureRangeBackground = nullptr;
    QFrame* shapeSelectedPressureRange = nullptr;
    QLabel* labelLockInfo = nullptr;
    QLabel* labelMaxLockEnabled = nullptr;
    QScrollArea* scrollBox = nullptr;
    std::array<QCheckBox*, RowCount> checkBoxes{};
    std::array<QSpinBox*, RowCount> minimumEdits{};
    std::array<QSpinBox*, RowCount> maximumEdits{};
    QCheckBox* checkBoxUseGradientHalftone = nullptr;
    QComboBox* comboBoxEraser = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static TPenPressureSetting& setting(int32_t row);
    void loadSettings();
    void updateEnabledControls();
    void updateAnimBrushRange(const TBitmapBrush* brush);
    void updatePressureRange();
    void rowClicked(int32_t row, bool checked);
    void rangeEdited(int32_t row, bool minimum, int32_t value);
    void postReset();

    QString FInitialLabelLockCaption;
};
