#pragma once

// TTileZoomWindow: the borderless popup beside the pointer that shows the
// tile under it enlarged, with its index, its code (decimal and
// hexadecimal) and whether it has a duplicate. It never takes the focus.

#include <QImage>
#include <QWidget>

#include <cstdint>

class QLabel;
class TBaseBitmap;
class TTile;

class TTileZoomWindow : public QWidget
{
public:
    TTileZoomWindow();

    // tileView reads the tile's pixels in the project's colours; the zoom is
    // adjusted to show the tile 128 to 256 screen pixels wide.
    void showTile(const TTile& tile, int32_t index, const TBaseBitmap& tileView, int32_t proposedZoom,
                  int32_t pixelWidth, int32_t pixelHeight);

    QLabel* tileIndexLabel() const { return FLabelTileIndex; }
    QLabel* tileCodeLabel() const { return FLabelTileCode; }
    QLabel* tileCodeHexLabel() const { return FLabelTileCodeHex; }
    QLabel* duplicateLabel() const { return FLabelHasDuplicate; }
    const QImage& picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* FPanelBottom = nullptr;
    QLabel* FLabelTileIndex = nullptr;
    QLabel* FLabelTileCode = nullptr;
    QLabel* FLabelTileCodeHex = nullptr;
    QLabel* FLabelHasDuplicate = nullptr;
    QImage FPicture;
};
