/*
 * Paints a palette as a grid and turns mouse positions into palette indices. Painting and entryAt
 * use the same row-by-row order, so the cell seen is the entry picked. Moves only update the
 * status line; a button release stores the entry and ends the dialog. pickIndex wraps the whole
 * sequence for callers.
 */
#include "ui/dialogs/dlg_basic_color_palette.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "base/string_utils.h"
#include "core/message_dialog_types.h"
#include "platform/gui/cursor_table.h"

namespace {

// Leaves a gap of 4 pixels below the grid: 256 + 4 = 260.
constexpr int StatusLineTop = TDlgBasicColorPalette::GridSize + 4;
constexpr int32_t PickCursorNumber = 28;

} // namespace

TDlgBasicColorPalette::TDlgBasicColorPalette(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgBasicColorPalette"));
    // A pop-up gets every mouse event while it is open, also those outside it.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setMouseTracking(true);
    // The program's picking cursor; a cross until the cursor table is loaded.
    setCursor(ProgramCursor(PickCursorNumber).value_or(QCursor(Qt::CrossCursor)));
    LabelColorIdx = new QLabel(QStringLiteral("---"), this);
    LabelColorIdx->setObjectName(QStringLiteral("LabelColorIdx"));
    // The label needs tracking of its own, or moves across it without a pressed button would not
    // reach the window and the last entry's text would stay.
    LabelColorIdx->setMouseTracking(true);
    LabelColorIdx->move(2, StatusLineTop);
    LabelColorIdx->resize(GridSize - 4, LabelColorIdx->sizeHint().height());
    setFixedSize(GridSize, StatusLineTop + LabelColorIdx->height());
    FormCreate();
}

bool TDlgBasicColorPalette::pickIndex(QWidget* owner, const QPoint& topLeft, const TRGBTable8& palette,
                                      uint8_t& index)
{
    TDlgBasicColorPalette popup(owner);
    popup.palette = palette;
    popup.colorIndex = index;
    popup.move(topLeft);
    if (popup.exec() != mrOk)
        return false;
    // Written only after a pick, so on cancel the caller's index is untouched.
    index = popup.colorIndex;
    return true;
}

int TDlgBasicColorPalette::entryAt(const QPoint& point)
{
    // Negative points must be rejected before dividing: -5 / 16 is 0 and would count as the first
    // column.
    if (point.x() < 0 || point.y() < 0 || point.x() >= GridSize || point.y() >= GridSize)
        return -1;
    // Point (35, 18) lies in row 1, column 2, which is entry 1 * 16 + 2 = 18.
    return point.y() / CellSize * 16 + point.x() / CellSize;
}

void TDlgBasicColorPalette::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < 256; ++i) {
        const TRGBTableEntry& entry = palette[static_cast<size_t>(i)];
        painter.fillRect((i % 16) * CellSize, (i / 16) * CellSize, CellSize, CellSize,
                         QColor(entry.red, entry.green, entry.blue));
    }
    painter.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the given width and height, hence the - 1 to keep
    // it on the grid.
    painter.drawRect(0, 0, GridSize - 1, GridSize - 1);
}

void TDlgBasicColorPalette::mouseMoveEvent(QMouseEvent* event)
{
    // Events of the status line arrive in its own coordinates.
    const QPoint point = mapFromGlobal(event->globalPosition().toPoint());
    const int entry = entryAt(point);
    if (entry < 0) {
        LabelColorIdx->setText(QStringLiteral("---"));
        return;
    }
    const TRGBTableEntry& color = palette[static_cast<size_t>(entry)];
    LabelColorIdx->setText(FormatColorInfo(entry, color.red, color.green, color.blue, false, -1));
}

void TDlgBasicColorPalette::mouseReleaseEvent(QMouseEvent* event)
{
    const int entry = entryAt(mapFromGlobal(event->globalPosition().toPoint()));
    if (entry < 0) {
        done(mrCancel);
        return;
    }
    // entryAt yields at most 255 here, so the cast loses nothing.
    colorIndex = static_cast<uint8_t>(entry);
    done(mrOk);
}
