#pragma once

// TDlgBasicColorPalette: a borderless pop-up that shows a 256-colour palette
// as a 16 x 16 grid of 16-pixel cells and picks an index with one click. The
// status line under the grid names the entry under the mouse ("---" off the
// grid). Releasing the button on the grid picks that entry (OK); releasing it
// anywhere else, the status line included, cancels. The opener places it,
// fills palette, shows it modally and reads colorIndex after OK.

#include <QPoint>

#include <cstdint>

#include "base/pixel_types.h"
#include "ui/common/base_dialog.h"

class QLabel;

class TDlgBasicColorPalette : public TBaseDialog
{
    Q_OBJECT

public:
    static constexpr int CellSize = 16;
    static constexpr int GridSize = 16 * CellSize;

    explicit TDlgBasicColorPalette(QWidget* parent = nullptr);

    TRGBTable8 palette{};
    // Preset by the opener (not shown); the picked entry after OK.
    uint8_t colorIndex = 0;
    QLabel* LabelColorIdx;

    // Shows the palette with its top-left corner at the screen point; the
    // picked index, or false when cancelled.
    static bool pickIndex(QWidget* owner, const QPoint& topLeft, const TRGBTable8& palette, uint8_t& index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The grid entry at a point of the window; -1 off the grid.
    static int entryAt(const QPoint& point);
};
