/*
 * Draws one cell of the brush grid and passes its mouse input on to the window, which decides what
 * a press, move or release means. updateDetails copies what painting needs out of an entry, so
 * paintEvent works from the cell's own state and never touches the container. The rectangle
 * methods derive from the current widget size, so drawing and any hit test that uses them agree
 * after a resize.
 */
#include "ui/panels/brush_container_slot.h"

#include <QColor>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "core/text_table.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "projectio/brush_container_entry.h"
#include "ui/common/dialog_util.h"
#include "ui/common/qimage_bridge.h"
#include "ui/panels/dlg_brush_container.h"

namespace {

constexpr int32_t PictureInset = 6;
constexpr int32_t ClearButtonWidth = 14;
constexpr int32_t ClearButtonHeight = 13;

} // namespace

TBrushContainerSlot::TBrushContainerSlot(TDlgBrushContainer* window, int32_t index, QWidget* parent)
    : QWidget(parent), FWindow(window), FIndex(index)
{
    setObjectName(QStringLiteral("brushSlot%1").arg(index));
    // With tracking off, Qt delivers move events only while a button is held.
    setMouseTracking(false);
    // Starting with the empty-slot hint lets a first updateDetails with an empty entry report no
    // change.
    FHint = GetText(QStringLiteral("STRING_CONST.brushContainer.caption.emptySlot"));
    setToolTip(FHint);
    hide();
}

void TBrushContainerSlot::setSelected(bool value)
{
    if (FSelected == value)
        return;
    FSelected = value;
    update();
}

void TBrushContainerSlot::setFocused(bool value)
{
    if (FFocused == value)
        return;
    FFocused = value;
    update();
}

void TBrushContainerSlot::resizeSlot(int32_t slotSize)
{
    if (width() == slotSize && height() == slotSize)
        return;
    resize(slotSize, slotSize);
}

bool TBrushContainerSlot::updateDetails(const TBrushContainerEntry& entry, bool force)
{
    const TBitmapBrush* brush = entry.brush();
    FEmpty = brush == nullptr;
    FAnimated = brush != nullptr && brush->framePlanes().frameCount() > 1;
    // The hint doubles as the change marker. A brush with the same size and frame count but other
    // pixels yields the same text, so the caller must pass `force` to refresh its thumbnail.
    const QString hint = FEmpty ? GetText(QStringLiteral("STRING_CONST.brushContainer.caption.emptySlot"))
                                : QStringLiteral("%1x%2 [%3] \r\n%4")
                                      .arg(brush->width())
                                      .arg(brush->height())
                                      .arg(brush->framePlanes().frameCount())
                                      .arg(GetText(QStringLiteral("STRING_CONST.brushContainer.hint.operate")));
    const bool changed = hint != FHint;
    FHint = hint;
    setToolTip(hint);
    // copy() gives the cell its own pixels, so the picture stays valid after the entry changes or
    // goes away.
    if ((force || changed) && !FEmpty)
        FThumbnail = WrapBaseBitmap(entry.thumbnail()).copy();
    if (FEmpty)
        FThumbnail = QImage();
    update();
    return changed;
}

QRect TBrushContainerSlot::pictureRect() const
{
    return {PictureInset, PictureInset, width() - 14, height() - 14};
}

QRect TBrushContainerSlot::clearButtonRect() const
{
    const int32_t w = ScaleToMonitorDpi(this, ClearButtonWidth);
    const int32_t h = ScaleToMonitorDpi(this, ClearButtonHeight);
    // Keeps one pixel free for the border: in a cell 84 wide, a button 14 wide starts at x = 69.
    return {width() - w - 1, 1, w, h};
}

QRect TBrushContainerSlot::animFlagRect() const
{
    const int32_t h = ScaleToMonitorDpi(this, 11);
    return {1, height() - h - 1, ScaleToMonitorDpi(this, 14), h};
}

void TBrushContainerSlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = palette().color(QPalette::Button);
    // Focus wins over selection, and an empty cell keeps the plain button colour whatever its
    // flags say.
    if (!FEmpty && FFocused)
        fill = QColor(0x37, 0x84, 0xA8);
    else if (!FEmpty && FSelected)
        fill = QColor(0x3F, 0x5A, 0x6E);
    painter.fillRect(rect(), fill);
    painter.setPen(palette().color(QPalette::Mid));
    // QPainter draws a one-pixel outline one pixel beyond the rectangle's width and height, so
    // without the adjustment the right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (FEmpty) {
        QFont font = painter.font();
        font.setPointSize(30);
        painter.setFont(font);
        painter.setPen(QColor(0xC0, 0xC0, 0xC0));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("+"));
        return;
    }
    // The thumbnail is drawn unscaled, so its size has to suit the slot size already.
    painter.drawImage(pictureRect().topLeft(), FThumbnail);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    const QRect clear = clearButtonRect();
    painter.fillRect(clear, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(clear, Qt::AlignCenter, QStringLiteral("x"));
    if (FAnimated) {
        QFont small(QStringLiteral("Tahoma"), 7);
        painter.setFont(small);
        const QRect flag = animFlagRect();
        painter.fillRect(flag, QColor(0x00, 0x00, 0xFF));
        painter.setPen(Qt::white);
        painter.drawText(flag, Qt::AlignCenter, QStringLiteral("A"));
    }
}

void TBrushContainerSlot::mousePressEvent(QMouseEvent* event)
{
    FWindow->slotMousePress(*this, *event);
}

void TBrushContainerSlot::mouseMoveEvent(QMouseEvent* event)
{
    FWindow->slotMouseMove(*this, *event);
}

void TBrushContainerSlot::mouseReleaseEvent(QMouseEvent* event)
{
    FWindow->slotMouseRelease(*this, *event);
}

// QWidget's default would call mousePressEvent and so send the window a second press. The release
// that ends the double-click is still forwarded.
void TBrushContainerSlot::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double-clicks do nothing beyond the press they are.
    event->accept();
}
