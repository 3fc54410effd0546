#pragma once

// TDlgSingleColorEdit ("Edit single Color"): the modal editor of one RGB
// colour. Numeric RGB, HSB, HSL and LCh values with range strips, a
// hexadecimal edit, four colour pads, 24 remembered picks, picking from the
// screen, and below them the harmonies and scales and an individual shade
// scale. Every change is reduced to the bits per channel and shown in all
// controls; the end of each gesture goes into the dialog's own undo history;
// the main colour is reported to the opener's listener shortly after a change.
// The editing rules live in color_edit_state.h; this class binds widgets.

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/pixel_types.h"
#include "ui/common/base_dialog.h"
#include "ui/dialogs/color_edit_state.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QTimer;
class TColorPad;
class TColorPadCieLChWheel;
class TProject;

// A colour strip: a one-pixel-high image stretched over the control. It shows
// the colour-pick cursor and offers "Copy Colors" in its context menu.
class TColorStripView : public QWidget
{
    Q_OBJECT
public:
    explicit TColorStripView(QWidget* parent);

    QImage image;
    // Left-button presses and drags, any press, releases and resizing.
    std::function<void(int x)> onLeftDrag;
    std::function<void(int x, Qt::MouseButton button)> onPress;
    std::function<void()> onRelease;
    std::function<void()> onResize;
    std::function<void()> onCopyColors;

    // The colour (0x00RRGGBB) shown at x of the control.
    uint32_t colorAt(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// A scroll bar with its range strip over the track, between the arrows.
class TRangeScrollBar : public QWidget
{
    Q_OBJECT
public:
    TRangeScrollBar(QWidget* parent, int maximum);

    QScrollBar* scrollBar() const { return FScrollBar; }
    TColorStripView* strip() const { return FStrip; }
    std::function<void()> onLeave;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollBar* FScrollBar;
    TColorStripView* FStrip;
};

// The main image or the slider of a colour pad.
class TColorPadView : public QWidget
{
    Q_OBJECT
public:
    TColorPadView(QWidget* parent, int width, int height);

    std::function<void(QImage& canvas)> render;
    std::function<void(QPoint point, bool press)> onDrag;
    std::function<void()> onRelease;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage FCanvas;
};

// An RGB spin box that tells whether its buttons or keys stepped it.
class TChannelSpinBox;

class TDlgSingleColorEdit : public TBaseDialog
{
    Q_OBJECT

public:
    // Where a change came from; see updateControls().
    enum TUpdateSource : int32_t
    {
        usSlot,
        usHarmonyPick,
        usPad,
        usShownOrPicked,
        usRGBRed,
        usRGBGreen,
        usRGBBlue,
        usHSBHue,
        usHSBSaturation,
        usHSBBrightness,
        usHSLHue,
        usHSLSaturation,
        usHSLLightness,
        usLChLuminance,
        usLChChroma,
        usLChHue,
        usShadePick,
        usHex
    };
    enum TColorEditMode { cemProject, cemIndependent };
    using TCDUpdateListener = TColorEditReport::TListener;

    // A project gives its bits per channel and shows the palette index.
    TDlgSingleColorEdit(QWidget* parent, TProject* project, const QString& registryIdentifierPicks);
    ~TDlgSingleColorEdit() override;

    // Colours with red in the low byte.
    void setSelectedColor(TColor color);
    // Only with a project: the palette entry being edited.
    void setSelectedColorIndex(int32_t index, const TRGBTableEntry& rgbTableEntry);
    TColor getSelectedColor() const;
    void setUpdateListener(TCDUpdateListener listener) { FReport.listener = std::move(listener); }

    TColorEditMode colorEditMode() const { return FColorEditMode; }
    const TColorEditState& state() const { return FState; }
    const TColorEditPicks& picks() const { return FPicks; }
    bool screenColorPickModeActive() const { return FScreenColorPickModeActive; }
    const QString& registryIdentifierPicks() const { return FRegistryIdentifierPicks; }

    void accept() override;
    void reject() override;
    void done(int result) override;

    // Screen picking, also reachable for tests: start, a pointer position, the release.
    void startScreenColorPick();
    void screenPickMovedTo(const QPoint& globalPoint);
    void screenPickReleased(const QPoint& globalPoint, Qt::MouseButton button);
    void undo();
    void redo();


protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeWithCancel() override;

private:
    struct TValueGroup
    {
        std::array<QSpinBox*, 3> spins{};
        std::array<TRangeScrollBar*, 3> bars{};
    };

    void buildEditPanel(QWidget* panel);
    void buildHarmonyPanel();
    void buildShadePanel();
    QWidget* buildGroupPage(TValueGroup& group, const char* const names[3], const QString (&labels)[3],
                            const int (&maxima)[3], int firstSource);
    void connectGroup(TValueGroup& group, int firstSource);
    void connectRgb();

    void updateControls(TUpdateSource source, bool fromScrollBar);
    void updateGroup(int group, TUpdateSource source, bool fromScrollBar);
    void groupValueChanged(int group, int index, bool fromScrollBar);
    void rgbSpinChanged(int channel);
    void rgbScrollChanged(int channel);
    void hexEdited(const QString& text);
    void hexFinished();
    void selectSlot(TColorEditSlot slot);
    void restoreFromHistory();

    TColorPad* activePad() const;
    bool lchWheelActive() const;
    void placeActivePad();
    void padDragged(int pad, bool slider, QPoint point, bool press);
    void padTabChanged();

    void drawRangeStrips();
    void drawHarmonies();
    void drawShadeScale();
    void harmonyPicked(TColorStripView* strip, int x);
    void shadePicked(int x);
    void copyColors(const TColorStripView* strip);
    void refreshPickShapes();
    void pickShapeReleased(int index, Qt::MouseButton button);

    void endScreenColorPick();
    void showPanels();
    void loadSettings();
    void storeSettings();
    void reportNow();

    TColorEditMode FColorEditMode = cemIndependent;
    TColorEditState FState;
    TColorEditSlotStates FLatestRenderSlotState;
    TColorEditPicks FPicks;
    QString FRegistryIdentifierPicks;
    TColorEditReport FReport;
    bool FScreenColorPickModeActive = false;
    bool FSwallowEscapeRelease = false;
    bool FShown = false;
    bool FClosing = false;

    std::array<std::unique_ptr<TColorPad>, 4> FPads;
    TColorPadCieLChWheel* FLChWheel = nullptr;
    std::array<TColorPadView*, 4> FPadViews{};
    std::array<TColorPadView*, 4> FSliderViews{};

public:
    // Controls, named as the window defines them.
    QTabWidget* pageControlEdit = nullptr;
    std::array<TChannelSpinBox*, 3> rgbSpins{};
    std::array<TRangeScrollBar*, 3> rgbBars{};
    TValueGroup hsbGroup, hslGroup, lchGroup;
    QLineEdit* EditRGB = nullptr;
    QTabWidget* pageControlColorPads = nullptr;
    QWidget* panelPickedColors = nullptr;
    std::array<QFrame*, TColorEditPicks::Count> pickShapes{};
    QFrame* ShapeOldColor = nullptr;
    QFrame* panelMainColor = nullptr;
    QRadioButton* radioButtonMainColor = nullptr;
    QLabel* lablePaletteColorDescription = nullptr;
    QLabel* ColLabel = nullptr;
    QCheckBox* checkBoxHarmoniesAndScales = nullptr;
    QCheckBox* checkBoxShadeScale = nullptr;
    QPushButton* btnPickColor = nullptr;
    QFrame* panelPickingScreenColor = nullptr;
    QLabel* labelPickingScreenColorInfo = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QWidget* panelHarmonies = nullptr;
    std::array<TColorStripView*, 6> harmonyStrips{};
    std::array<TColorStripView*, 3> scaleStrips{};
    QWidget* panelExtendedRamp = nullptr;
    QRadioButton* radioButtonDarkShadeColor = nullptr;
    QRadioButton* radioButtonLightShadeColor = nullptr;
    QFrame* panelDarkShadeColor = nullptr;
    QFrame* panelLightShadeColor = nullptr;
    QSpinBox* spinEditDarkShadeColorOpacity = nullptr;
    QSpinBox* spinEditLightShadeColorOpacity = nullptr;
    QSpinBox* spinEditNumShadeSteps = nullptr;
    QComboBox* comboBoxShadeColorSpace = nullptr;
    TColorStripView* imageShadeScale = nullptr;

private:
    QTimer* FReportTimer = nullptr;
};

// Opens the editor without a project on the colour (red in the low byte);
// the chosen colour on OK, else the given one.
TColor EditSingleColor(QWidget* parent, TColor color, const QString& registryIdentifierPicks);
TColor EditSingleColorWithListener(QWidget* parent, TColor color, TDlgSingleColorEdit::TCDUpdateListener listener,
                                   const QString& registryIdentifierPicks);
// The colour editor as the settings dialogs ask for it (0x00RRGGBB); nothing
// when cancelled.
std::optional<uint32_t> EditSingleColorRGB(QWidget* parent, uint32_t rgb, const QString& registryIdentifierPicks);
