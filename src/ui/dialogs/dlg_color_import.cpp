/*
 * Fits a foreign palette into the 256 slots of the project palette and, on Import, can write the
 * result into the project. The constructor gathers the project's palette and colour use once;
 * prepare then supplies the foreign colours and builds a new mapping, and has to run before the
 * dialog is shown. The mapping holds the assignments: the paint box draws from it and passes
 * clicks to clickSlot, while Reset and Auto change it directly. These paths end in updateCounters,
 * which refreshes the labels and repaints the grid.
 */
#include "ui/dialogs/dlg_color_import.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <utility>

#include "model/history/operation_history.h"
#include "model/history/palette_operation.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/tile_map_engine.h"

namespace {

// Edge of a slot in pixels. Painting and hit testing both use it, so the grid is 256 x 256 pixels
// and the two stay in step.
constexpr int32_t SlotSize = 16;
const QColor TransparentMarkFill(255, 128, 39);
const QColor TransparentMarkOutline(191, 91, 22);

QColor ColorOf(const TRGBTableEntry& entry)
{
    return QColor(entry.red, entry.green, entry.blue);
}

} // namespace

// The 16 x 16 grid of the final palette with the markers of used, matching
// and transparent slots.
class TColorImportPaintBox : public QWidget
{
public:
    explicit TColorImportPaintBox(TDlgColorImport& dialog) : QWidget(&dialog), FDialog(dialog)
    {
        setFixedSize(16 * SlotSize, 16 * SlotSize);
        // Without tracking, Qt sends move events only while a button is held, and the details
        // label would not follow the pointer.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Fetched anew on each paint: prepare replaces the mapping object, so a reference kept in
        // the widget would dangle.
        const TColorImportMapping& mapping = *FDialog.FMapping;
        for (int32_t slot = 0; slot < 256; ++slot) {
            // Slots run row by row: slot 37 is column 5, row 2, and its cell starts at x 80, y 32.
            const QRect cell(slot % 16 * SlotSize, slot / 16 * SlotSize, SlotSize, SlotSize);
            painter.fillRect(cell, ColorOf(mapping.finalTable()[slot]));
            // A white frame marks a slot that has an import colour assigned; -1 means none. The
            // rectangle is shrunk by one because drawRect with a one pixel pen covers one pixel
            // more to the right and below.
            if (mapping.projectToImport()[slot] != -1) {
                painter.setPen(Qt::white);
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
            }
            // The 4 x 4 mark sits in the middle of the cell: (16 - 4) / 2 = 6, so it covers pixels
            // 6 to 9 in both directions.
            const QRect mark(cell.left() + (SlotSize - 4) / 2, cell.top() + (SlotSize - 4) / 2, 4, 4);
            auto drawMark = [&](const QColor& fill, const QColor& outline) {
                painter.fillRect(mark, fill);
                painter.setPen(outline);
                painter.drawRect(mark.adjusted(0, 0, -1, -1));
            };
            // The three marks share one spot, so their order is their rank: transparent covers
            // matching, and matching covers used.
            if (FDialog.FProjectBitmapStatistics.colorCounts()[slot] > 0)
                drawMark(Qt::red, QColor(128, 0, 0));
            // The green mark also requires that the slot still shows the project's own colour; it
            // goes away once the final table differs there.
            if (mapping.isMatching(slot) && mapping.finalTable()[slot] == FDialog.FRGBTableProject[slot])
                drawMark(QColor(0, 255, 0), QColor(0, 128, 0));
            if (slot == FDialog.FProjectBitmapStatistics.transparentColor())
                drawMark(TransparentMarkFill, TransparentMarkOutline);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const int32_t slot = slotAt(event->position().toPoint());
        FDialog.clickSlot(slot, event->button() == Qt::RightButton);
        showDetails(slot);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int32_t slot = slotAt(event->position().toPoint());
        // For a move event button() is NoButton, so the held buttons are tested. Dragging thus
        // assigns or takes back colours slot after slot, and left wins when both buttons are down.
        if (event->buttons() & Qt::LeftButton)
            FDialog.clickSlot(slot, false);
        else if (event->buttons() & Qt::RightButton)
            FDialog.clickSlot(slot, true);
        showDetails(slot);
    }
    void leaveEvent(QEvent*) override { FDialog.lblColorDetails->clear(); }

private:
    // A widget keeps receiving moves while a button is held, even with the pointer outside, so
    // both coordinates are clamped. The point (300, -5) gives column 18, cut to 15, and row 0,
    // hence slot 15. The result is a valid index into the 256 entry tables.
    static int32_t slotAt(const QPoint& point)
    {
        const int32_t column = std::clamp(point.x() / SlotSize, 0, 15);
        const int32_t row = std::clamp(point.y() / SlotSize, 0, 15);
        return row * 16 + column;
    }
    void showDetails(int32_t slot)
    {
        // Shows the colour of the final palette, not the project's old one. Slot 26 with 255, 128,
        // 39 reads "26/$1A=255,128,39 #FF8027"; toUpper is there for the hex digits.
        const TRGBTableEntry& entry = FDialog.FMapping->finalTable()[slot];
        const uint32_t rgb = (uint32_t(entry.red) << 16) | (uint32_t(entry.green) << 8) | entry.blue;
        FDialog.lblColorDetails->setText(QStringLiteral("%1/$%2=%3,%4,%5 #%6")
                                             .arg(slot)
                                             .arg(slot, 2, 16, QLatin1Char('0'))
                                             .arg(entry.red)
                                             .arg(entry.green)
                                             .arg(entry.blue)
                                             .arg(rgb, 6, 16, QLatin1Char('0'))
                                             .toUpper());
    }

    TDlgColorImport& FDialog;
};

TDlgColorImport::TDlgColorImport(QWidget* owner, TProject& project) : TBaseDialog(owner), FProject(project)
{
    setObjectName(QStringLiteral("DlgColorImport"));
    setWindowTitle(QStringLiteral("Import Colors"));
    // Without an indexed frame the table keeps its initial value from the declaration, and the
    // dialog still opens.
    if (const TFrame* frame = project.getFramePlane(project.getActiveFrameIndex(), fctIndexedColor))
        FRGBTableProject = *frame->getRgbTablePtr();
    // The project's use of its colours over all layers and frames.
    for (TProjectLayer* layer : project.layerStack()->getLayers(flsAll, {}, {}))
        if (layer->hasFrames())
            for (int32_t f = 1; f <= layer->framePlanes()->frameCount(); ++f)
                FProjectBitmapStatistics.update(layer->framePlanes()->getFrame(fctIndexedColor, f));
    FProjectBitmapStatistics.setTransparentColor(project.transparentColorIndex());
    // Nothing to import is known yet, but the mapping must exist from here on: the paint box and
    // the accessors dereference FMapping without a check.
    FMapping = std::make_unique<TColorImportMapping>(FRGBTableProject, FProjectBitmapStatistics, FRGBTableToImport,
                                                     FImportStatistics);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    PaintboxPalette = new TColorImportPaintBox(*this);
    PaintboxPalette->setObjectName(QStringLiteral("PaintboxPalette"));
    left->addWidget(PaintboxPalette);
    lblColorDetails = new QLabel(this);
    lblColorDetails->setObjectName(QStringLiteral("lblColorDetails"));
    lblColorDetails->setStyleSheet(QStringLiteral("background-color: rgb(166, 202, 240);"));
    left->addWidget(lblColorDetails);
    layout->addLayout(left);

    auto* info = new QGridLayout;
    // Adds a caption and its number as one grid row and returns both labels. Only the "Left" row
    // keeps its caption, because updateCounters colours it together with the number.
    auto counter = [&](int32_t row, const QString& caption, const char* name) {
        auto* header = new QLabel(caption, this);
        auto* value = new QLabel(QStringLiteral("0"), this);
        value->setObjectName(QString::fromLatin1(name));
        info->addWidget(header, row, 0);
        info->addWidget(value, row, 1);
        return std::pair{header, value};
    };
    labelColorsToImport = counter(0, QStringLiteral("Required"), "labelColorsToImport").second;
    labelColorsPresent = counter(1, QStringLiteral("Present"), "labelColorsPresent").second;
    labelColorsToAdd = counter(2, QStringLiteral("Added"), "labelColorsToAdd").second;
    std::tie(labelLostColorsHeader, labelColorsLost) = counter(3, QStringLiteral("Left"), "labelColorsLost");
    labelLostColorsHeader->setObjectName(QStringLiteral("labelLostColorsHeader"));
    labelAllColorsPresent = new QLabel(QStringLiteral("All Colors present. Lossless Remap possible."), this);
    labelAllColorsPresent->setObjectName(QStringLiteral("labelAllColorsPresent"));
    labelAllColorsPresent->setWordWrap(true);
    labelAllColorsPresent->hide();
    info->addWidget(labelAllColorsPresent, 4, 0, 1, 2);
    checkBoxRemapSource = new QCheckBox(QStringLiteral("Remap Brush Colors"), this);
    checkBoxRemapSource->setObjectName(QStringLiteral("checkBoxRemapSource"));
    checkBoxRemapSource->setChecked(true);
    info->addWidget(checkBoxRemapSource, 5, 0, 1, 2);
    // Auto-default is off for these buttons, so Enter with the focus on Reset or Auto does not
    // press them but goes to Import, which is made the default below.
    auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    btnReset = button("btnReset", QStringLiteral("Reset"), QStringLiteral("Reset Import Mapping"));
    btnAuto = button("btnAuto", QStringLiteral("Auto"),
                     QStringLiteral("Automatically place all Colors to matching or unused Palette Indices"));
    btnImport = button("btnImport", QStringLiteral("Import"), QString());
    btnImport->setDefault(true);
    QPushButton* cancel = button("btnCancel", QStringLiteral(" Cancel"), QString());
    info->addWidget(btnReset, 6, 0);
    info->addWidget(btnAuto, 6, 1);
    info->addWidget(btnImport, 7, 0);
    info->addWidget(cancel, 7, 1);
    info->setRowStretch(8, 1);
    layout->addLayout(info);
    connect(btnReset, &QPushButton::clicked, this, [this] {
        FMapping->reset();
        updateCounters();
    });
    connect(btnAuto, &QPushButton::clicked, this, [this] {
        FMapping->autoPlace();
        updateCounters();
    });
    // accept is virtual, so this connection runs the override below, with its palette and remap
    // steps, and not just QDialog's version.
    connect(btnImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TDlgColorImport::~TDlgColorImport() = default;

// Both members are filled before the mapping is built from them. The new mapping drops earlier
// assignments, and a reference obtained from mapping() before this call no longer holds. The
// project side is not read again; it stays as the constructor found it.
void TDlgColorImport::prepare(const TRGBTable8& rgbTableToImport, const TBitmapStatistics& statistics)
{
    FRGBTableToImport = rgbTableToImport;
    FImportStatistics = statistics;
    FMapping = std::make_unique<TColorImportMapping>(FRGBTableProject, FProjectBitmapStatistics, FRGBTableToImport,
                                                     FImportStatistics);
    FMapping->reset();
    updateCounters();
}

bool TDlgColorImport::getRemapFlag() const
{
    return checkBoxRemapSource->isChecked();
}

void TDlgColorImport::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Read on each show, so the flag may be set any time before. Hiding the box does not untick
    // it: it starts ticked, so getRemapFlag keeps returning true.
    checkBoxRemapSource->setVisible(!hideRemapOption);
    updateCounters();
}

void TDlgColorImport::clickSlot(int32_t slot, bool rightButton)
{
    if (rightButton)
        FMapping->unassignColor(slot);
    else
        FMapping->assignColor(slot, true);
    updateCounters();
}

void TDlgColorImport::updateCounters()
{
    labelColorsToImport->setText(QString::number(FMapping->requiredCount()));
    labelColorsPresent->setText(QString::number(FMapping->presentCount()));
    labelColorsToAdd->setText(QString::number(FMapping->addedCount()));
    labelColorsLost->setText(QString::number(FMapping->leftCount()));
    labelAllColorsPresent->setVisible(FMapping->allPresent());
    // Red stands for colours still without a slot, green for none left, and the orange of the
    // transparent mark when just the transparent colour is left.
    QString color = QStringLiteral("red");
    if (FMapping->leftState() == TColorImportMapping::lsNone)
        color = QStringLiteral("green");
    else if (FMapping->leftState() == TColorImportMapping::lsOnlyTransparent)
        color = TransparentMarkFill.name();
    const QString style = QStringLiteral("color: %1;").arg(color);
    labelColorsLost->setStyleSheet(style);
    labelLostColorsHeader->setStyleSheet(style);
    PaintboxPalette->update();
}

void TDlgColorImport::accept()
{
    if (installPalette) {
        // Without an active layer that has frames no palette is installed, yet the dialog still
        // closes as accepted.
        const TProjectLayer* layer = FProject.layerStack()->activeLayerWithFrames();
        const int32_t frame = FProject.getActiveFrameIndex();
        if (layer != nullptr) {
            TOperationHistory* history = TOperationHistory::of(FProject);
            auto step = std::make_unique<TPaletteOperation>(history, QString(), frame, layer->id());
            // store has to come before the palette changes and storeRedoData after it, so that the
            // step holds both states. Swapping them would leave undo or redo with the wrong
            // palette.
            step->store(false);
            FProject.setColorPalette(layer->id(), frame, FMapping->finalTable(), fpsBackupCurrent);
            step->storeRedoData();
            // Without a history the palette change stays in place but cannot be undone; the step
            // is then simply destroyed.
            if (history != nullptr)
                history->append(std::move(step));
            if (TTileMapEngine* engine = TTileMapEngine::of(FProject))
                engine->forwardPaletteChange();
        }
    }
    // Happens before the base class closes the dialog, so a caller that reads
    // importToProjectColorMap afterwards gets the completed mapping. With the box unticked the
    // remaining colours are not mapped here.
    if (getRemapFlag() && FMapping->leftCount() > 0)
        FMapping->mapLeftToNearest();
    TBaseDialog::accept();
}
