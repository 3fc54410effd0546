/*
 * Builds a small tooltip window with an enlarged tile above a bar of labels. showTile() does the
 * work: it paints the tile into an off-screen image, fills the labels and sizes the window around
 * both. paintEvent() then only copies the finished image, so repaints never read the tile again.
 */
#include "ui/panels/tile_zoom_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "core/preferences.h"
#include "model/image/base_bitmap.h"
#include "model/tilemap/tile.h"
#include "ui/panels/tile_sheet.h"

namespace {

// The preferences keep the checkerboard colours blue-green-red.
QColor PatternColor(uint32_t stored)
{
    // The lowest byte is red: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

} // namespace

TTileZoomWindow::TTileZoomWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TileZoomWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, QColor(48, 48, 48));
    colors.setColor(QPalette::WindowText, Qt::white);
    setPalette(colors);
    // The window itself has no layout, so showTile() has to place this bar by hand.
    FPanelBottom = new QWidget(this);
    auto* row = new QHBoxLayout(FPanelBottom);
    row->setContentsMargins(2, 1, 2, 1);
    FLabelTileIndex = new QLabel(FPanelBottom);
    FLabelTileCode = new QLabel(FPanelBottom);
    FLabelTileCodeHex = new QLabel(FPanelBottom);
    FLabelHasDuplicate = new QLabel(QStringLiteral("Duplicate!"), FPanelBottom);
    for (QLabel* label : {FLabelTileIndex, FLabelTileCode, FLabelTileCodeHex, FLabelHasDuplicate})
        row->addWidget(label);
    row->addStretch(1);
}

void TTileZoomWindow::showTile(const TTile& tile, int32_t index, const TBaseBitmap& tileView, int32_t proposedZoom,
                               int32_t pixelWidth, int32_t pixelHeight)
{
    // The limits apply to screen width, so the pixel width is included: an 8-pixel tile with pixel
    // width 2 and a proposal of 4 gets zoom 8, blocks 16 wide and a picture 128 wide.
    const int32_t zoom = TileZoomPopupZoom(proposedZoom, tile.getWidth() * pixelWidth);
    const int32_t blockWidth = zoom * pixelWidth;
    const int32_t blockHeight = zoom * pixelHeight;
    // A new QImage has undefined content; the blocks below cover all of it.
    FPicture = QImage(tile.getWidth() * blockWidth, tile.getHeight() * blockHeight, QImage::Format_ARGB32);
    const QColor light = PatternColor(Preferences.transparencyPatternColor1);
    const QColor dark = PatternColor(Preferences.transparencyPatternColor2);
    QPainter painter(&FPicture);
    for (int32_t y = 0; y < tile.getHeight(); ++y)
        for (int32_t x = 0; x < tile.getWidth(); ++x) {
            TPixel pixel;
            tileView.getPixel(x, y, pixel);
            const QRect block(x * blockWidth, y * blockHeight, blockWidth, blockHeight);
            // Semi-transparent pixels show over the checkerboard.
            if (pixel.alpha < 255)
                painter.fillRect(block, ((x + y) & 1) != 0 ? dark : light);
            // Drawn over the checkerboard square, if there is one, so the painter blends the two
            // by alpha.
            painter.fillRect(block, QColor(pixel.red, pixel.green, pixel.blue, pixel.alpha));
        }
    painter.end();
    FLabelTileIndex->setText(QStringLiteral("# %1").arg(index));
    FLabelTileCode->setText(QStringLiteral("~ %1").arg(tile.code()));
    FLabelTileCodeHex->setText(QStringLiteral("~") + TileCodeHexText(tile.code()));
    FLabelHasDuplicate->setVisible(tile.hasDuplicate());
    // Measured after the texts and the duplicate label's visibility are set, since both affect the
    // size hint.
    const int32_t barHeight = FPanelBottom->sizeHint().height();
    // The extra 2 leave a one-pixel edge on each side: a 128 x 128 picture with a bar of 18 gives
    // a 130 x 148 window.
    resize(FPicture.width() + 2, FPicture.height() + barHeight + 2);
    FPanelBottom->setGeometry(0, height() - barHeight, width(), barHeight);
    update();
}

void TTileZoomWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // Undoes the additions made in showTile(), so the picture is drawn at its own size without
    // scaling.
    painter.drawImage(QRect(1, 1, width() - 2, height() - FPanelBottom->height() - 2), FPicture);
}
