#pragma once

// TDlgEditGradient ("Edit Gradient"): edits a private copy of one palette
// gradient (slots, title, cycling, multi shade) with a preview that may be
// dithered with a halftone pattern; only OK writes the copy back (and, when
// asked, records the old state as an undo step first).

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/pixel_types.h"
#include "model/image/plane_types.h"
#include "ui/common/base_dialog.h"
#include "ui/dialogs/gradient_slot_row.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QToolButton;
class TGradient;
class TGradientSlot;
class TManagedHalftonePattern;
class TProject;

// One slot of the row: its colour, a blue cross hatch for an automatic slot,
// a gray hatch for the placeholder; a bar under a selected one, a frame
// around the cursor.
class TGradientSlotShape : public QWidget
{
    Q_OBJECT

public:
    explicit TGradientSlotShape(QWidget* parent);

    TGradientSlot* gradientSlot = nullptr;
    bool selected = false;
    // Bounds and content; the cursor frame when asked.
    void render(int32_t x, int32_t y, int32_t width, int32_t height, bool renderCursor);
    const QImage& image() const { return FImage; }

    std::function<void(TGradientSlotShape*, QMouseEvent*)> onPress;
    std::function<void(TGradientSlotShape*, QMouseEvent*)> onMove;
    std::function<void(TGradientSlotShape*, QMouseEvent*)> onRelease;
    std::function<void(TGradientSlotShape*)> onDoubleClick;
    std::function<void(TGradientSlotShape*)> onLeave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage FImage;
};

// The colours "Define Colors..." picked: palette indexes in picking order,
// and whether they replace the slots.
struct TPickedGradientColors
{
    std::vector<int32_t> indexes;
    bool replaceSelected = false;
};

class TDlgEditGradient : public TBaseDialog
{
    Q_OBJECT

public:
    // The palette picker "Define Colors..." opens (the first and last index
    // of a range gradient preselected, -1 when none); nothing when cancelled.
    using TColorsPicker = std::function<std::optional<TPickedGradientColors>(
        QWidget* anchor, const TRGBTable8& table, TFrameContainerType planeType, int32_t rangeStart,
        int32_t rangeEnd)>;
    // The palette editor "Edit Palette..." opens on the project; true on OK.
    using TPaletteEditor = std::function<bool(QWidget* parent, TProject& project)>;
    static void setColorsPicker(TColorsPicker picker);
    static void setPaletteEditor(TPaletteEditor editor);

    TDlgEditGradient(QWidget* parent, TProject* project, bool storeUndoData);
    TDlgEditGradient(QWidget* parent, const TRGBTable8& rgbTable);
    ~TDlgEditGradient() override;

    void setGradient(TGradient* gradient);
    int execute();

    TGradient& gradientToEdit() const { return *FGradientToEdit; }
    TGradientSlotRow& row() const { return *FRow; }
    const std::vector<TGradientSlotShape*>& slotShapes() const { return FSlotShapes; }
    TManagedHalftonePattern& halftonePattern() const { return *FHalftonePattern; }

    // Slot row and previews after a change of the copy.
    void updateSlotShapes();
    void updateGradientPreview();
    void updatePatternPreview();
    // A drop of one shape onto another.
    void dropShape(int32_t source, int32_t target);
    void defineColors();

    QLineEdit* editTitle;
    QWidget* panelSlotShapes;
    QPushButton* btnAddAutoSlot;
    QPushButton* btnRemoveSlot;
    QPushButton* btAddPaletteColors;
    QPushButton* btnEditPalette;
    QToolButton* btnFunctions;
    QMenu* popupMenuFunctions;
    QCheckBox* checkBoxCyclingEnabled;
    QScrollBar* speedScrollbar;
    QLabel* labelCycleSpeed;
    QCheckBox* checkBoxMultiShade;
    QLabel* labelLinearRange;
    QLabel* labelDistinctEntries;
    QLabel* labelDuplicateColorsWarning;
    QLabel* labelEntriesCount;
    QLabel* labelSlotData;
    QLabel* imageFinalGradient;
    QComboBox* comboBoxPreviewOrientation;
    QCheckBox* checkBoxUsePattern;
    QPushButton* btnSelectHalftonePattern;
    QLabel* imagePatternPreview;
    QWidget* panelRepeatingPatternOptions;
    QSpinBox* spinEditHalftoneSpread;
    QWidget* panelFixedPatternOptions;
    QCheckBox* checkBoxFitPattern;
    QSpinBox* spinEditFixedPatternSpace;
    QPushButton* OKBtn;
    QPushButton* BitBtn2;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void recalculate();
    const TRGBTable8& getColorTable() const;
    void shapePressed(TGradientSlotShape* shape, QMouseEvent* event);
    void shapeMoved(TGradientSlotShape* shape, QMouseEvent* event);
    void shapeReleased(TGradientSlotShape* shape, QMouseEvent* event);
    void editSlotColor();
    void cyclingClicked();
    void sortBy(int32_t sorter);
    void arrangePatternOptions();
    void selectHalftonePattern();
    void okClicked();
    void loadPreviewSettings();
    void savePreviewSettings();
    int32_t shapeIndex(const TGradientSlotShape* shape) const;

    TProject* FProject = nullptr;
    bool FStoreUndoData = false;
    TRGBTable8 FRGBTable{};
    TGradient* FGradientProvided = nullptr;
    std::unique_ptr<TGradient> FGradientToEdit;
    std::unique_ptr<TGradientSlotRow> FRow;
    std::unique_ptr<TManagedHalftonePattern> FHalftonePattern;
    QPoint pixelSize{1, 1};
    std::vector<TGradientSlotShape*> FSlotShapes;
    int32_t FMouseStartDragX = -1;
    int32_t FDraggedShape = -1;
    QImage FPreviewImage;
    QImage FPatternImage;
};
