#pragma once

// TDlgDrawingGridSettings ("Drawing Grid Settings"): edits the drawing grids
// of one project in place, so the canvas shows every change at once. The
// list holds the grid layers with their check boxes (the first is drawn on
// top); below the list a preview shows the grids at zoom 4 over a colour
// gradient. Cancel puts the project's grids back exactly as they were; OK
// keeps them, hands them to the unsaved projects when "Broadcast" is checked
// and switches the grids off when no layer is left enabled. "Save as
// Default" stores them as the grids of every new project.
//
// The dialog is the canvas view of its own preview: project pixel (0, 0)
// sits in the preview's top-left corner at scale 4.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "canvas/canvas_view_information.h"
#include "canvas/screen_bitmap.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TGridEntry;
class TGridSettings;
class TProject;

class TDlgDrawingGridSettings : public TBaseDialog, public ICanvasViewInformation
{
    Q_OBJECT

public:
    static constexpr int MaxGridLayers = 32;
    static constexpr int PreviewSize = 256;
    static constexpr int PatternImageSize = 128;
    static constexpr int MaxBoxSize = 16384;
    static constexpr int MaxZoomLimit = 50;
    // The colour of a new grid layer: silver.
    static constexpr uint32_t NewLayerColor = 0xC0C0C0;

    // Answers the colour chosen for a grid layer (red in the low byte), the
    // given one when the user cancels.
    using TColorEditor = std::function<uint32_t(uint32_t color)>;

    explicit TDlgDrawingGridSettings(TProject& project, QWidget* parent = nullptr);
    ~TDlgDrawingGridSettings() override;

    // Replaces the colour editor (Qt's colour dialog).
    void setColorEditor(TColorEditor editor) { FColorEditor = std::move(editor); }

    // The list line of a grid layer, e.g. "Box 16x16; #808080".
    static QString layerCaption(const TGridEntry& entry);
    // The layer selected in the list; null when none is.
    TGridEntry* selectedLayer() const;
    const TScreenBitmap& previewBitmap() const { return FScreenBitmap; }

    // The event handlers behind the controls, also for tests.
    void CheckListBoxLayersClick();
    void CheckListBoxLayersClickCheck(int row);
    void btnAddClick();
    void btnDeleteClick();
    void btnUpClick();
    void BtnDownClick();
    void GridColorShapeMouseUp();
    void radioBoxGridClick();
    void radioPatternGridClick();
    void checkBoxHorizontalRuleClick();
    void checkBoxVerticalRuleClick();
    void spinEditBoxGridWidthChange();
    void spinEditBoxGridHeightChange();
    void spinEditZoomLimitStartChange();
    void spinEditZoomLimitEndChange();
    void btnUseBrushSizeRulesClick();
    void btnGetPatternClick();
    void btnSaveAsDefaultClick();
    void accept() override;
    void reject() override;
    void done(int result) override;

    // ICanvasViewInformation: the preview.
    TRectangle getCanvasArea() const override { return previewArea(); }
    TRectangle getVisibleCanvasArea() const override { return previewArea(); }
    TRectangle getVisibleProjectArea() const override { return previewArea(); }
    TRectangle getViewPortCanvas() const override { return previewArea(); }
    TRectangle getViewPortProject() const override { return previewArea(); }
    float getScale() const override { return 4.0f; }
    TPoint getPixelSize() const override { return TPoint{1, 1}; }
    QString getCanvasId() const override { return QStringLiteral("drawingGridSettings"); }
    bool isCursorCaptured(bool) const override { return false; }
    void captureCursor() override {}
    void releaseCursorCapture() override {}

    QListWidget* CheckListBoxLayers;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    QPushButton* btnUp;
    QPushButton* BtnDown;
    QLabel* imagePreview;
    QToolButton* GridColorShape;
    QRadioButton* radioBoxGrid;
    QCheckBox* checkBoxVerticalRule;
    QSpinBox* spinEditBoxGridWidth;
    QCheckBox* checkBoxHorizontalRule;
    QSpinBox* spinEditBoxGridHeight;
    QPushButton* btnUseBrushSizeRules;
    QRadioButton* radioPatternGrid;
    QLabel* imagePattern;
    QPushButton* btnGetPattern;
    QSpinBox* spinEditZoomLimitStart;
    QSpinBox* spinEditZoomLimitEnd;
    QPushButton* btnSaveAsDefault;
    QCheckBox* CheckBoxUseAsGlobalDefault;
    QPushButton* OkBtn;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TRectangle previewArea() const;
    TGridSettings& settings() const;
    void fillList();
    void selectRow(int row);
    // Loads the selected layer into the controls (all disabled without one).
    void showSelectedLayer();
    void showColor(uint32_t color);
    void drawPattern(const TGridEntry* entry);
    void refreshCaption();
    void drawPreview();
    // Entering a rule or size control makes the layer a box grid.
    void makeSelectedLayerBoxGrid();
    void refreshCanvasOverlays();

    TProject& FProject;
    std::unique_ptr<TGridSettings> gridSettingsBackup;
    TScreenBitmap FScreenBitmap;
    TColorEditor FColorEditor;
    bool skipCheckBoxUpdate = false;
    // While the list is being refilled its signals are not edits.
    bool FFilling = false;
};

// Opens the dialog modally on the project and frees it again; answers the
// grids' master switch afterwards, which the "Show Zoom Grid" check mark shows.
bool ExecuteDrawingGridSettingsDialog(TProject& project, QWidget* parent);

// A deep copy of grid settings, every layer included.
void CopyGridSettings(const TGridSettings& source, TGridSettings& target);
