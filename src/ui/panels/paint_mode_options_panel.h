#pragma once

// The "Paint Mode" tab: the transparency lock, the halftone pattern with its
// eight level slots (click a slot to choose it, the spin edit sets its
// level), drawing through the halftone and its inverse, and the formula of
// the formula paint mode with add, edit and delete. A changed level is
// written to the pattern settings file once, a second after the last change.

#include <QImage>
#include <QPoint>
#include <QTimer>

#include "ui/panels/tool_settings_panel.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class THalftonePattern;

// A borderless window beside the slot under the pointer showing it enlarged.
class THalftonePatternZoomWindow : public QWidget
{
    Q_OBJECT
public:
    explicit THalftonePatternZoomWindow(QWidget* parent = nullptr);
    // Redraws and moves only for another pattern or level than shown last.
    void setPattern(const QPoint& position, THalftonePattern& pattern, int32_t scale256, uint32_t foreground,
                    uint32_t background, const QPoint& pixelSize);
    int32_t renderedScale256() const { return FRenderedPatternScale256; }
    int32_t drawCount() const { return FDrawCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QImage FImage;
    const THalftonePattern* FRenderedPattern = nullptr;
    int32_t FRenderedPatternScale256 = -1;
    int32_t FDrawCount = 0;
};

class TFramePaintModeOptions : public TToolSettingsPanel
{
    Q_OBJECT
public:
    static constexpr int32_t StripWidth = 256;
    static constexpr int32_t StripHeight = 32;
    static constexpr int32_t SaveDelayMs = 1000;

    explicit TFramePaintModeOptions(QWidget* parent = nullptr);
    ~TFramePaintModeOptions() override;
    void initialize() override;
    void updateSettings();
    void updateHalftonePattern();
    void placeDitherPatternSelector();

    QCheckBox* checkBoxTransparencyLockEnabled = nullptr;
    QRadioButton* radioButtonLockTransparency = nullptr;
    QRadioButton* radioButtonLockImage = nullptr;
    QLabel* imageHalftonePatterns = nullptr;
    QWidget* shapeDitherSelection = nullptr;
    QPushButton* btnSelectHalftonePattern = nullptr;
    QSpinBox* spinEditHalftoneScale = nullptr;
    QCheckBox* CheckBoxDither = nullptr;
    QCheckBox* CheckBoxInverseDither = nullptr;
    QComboBox* comboBoxFormulas = nullptr;
    QPushButton* btnAddFormula = nullptr;
    QPushButton* btnEditFormula = nullptr;
    QPushButton* btnDeleteFormula = nullptr;
    QMenu* popupMenuHalftonePatterns = nullptr;
    QTimer timerPatternSettingsUpdate;
    QTimer timerShowPatternZoomWindow;
    QTimer timerHidePatternZoomWindow;
    THalftonePatternZoomWindow* halftonePatternZoomWindow = nullptr;

    // The strip as last drawn (for tests and the zoom window).
    const QImage& stripImage() const { return FStrip; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillFormulaList();
    void showPatternZoomWindow(int32_t slot);
    QPoint getPixelSize() const;
    uint32_t getPatternForegroundColor() const;
    uint32_t getPatternBackgroundColor() const;
    void postPaintModeUpdate(bool before);
    // The paint-mode update pair around a change.
    template <typename TChange>
    void changeSetting(TChange change);
    void slotPressed(int32_t x);
    void halftoneScaleChanged();
    void savePatternSettings();
    void selectHalftonePattern();
    void resetScales();
    void useBrushAsPattern();
    void addFormula();
    void editFormula();
    void deleteFormula();

    QImage FStrip;
};
