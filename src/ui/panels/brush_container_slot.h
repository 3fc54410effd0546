#pragma once

// One cell of the brush container grid: the thumbnail of an entry, or a "+"
// for an empty one, with a " x " button at the top right and an " A " flag
// for animated brushes. The cell paints all of it itself, so laying out 255
// cells moves 255 widgets and nothing more; the window handles its mouse.

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>

class TBrushContainerEntry;
class TDlgBrushContainer;

class TBrushContainerSlot : public QWidget
{
    Q_OBJECT

public:
    TBrushContainerSlot(TDlgBrushContainer* window, int32_t index, QWidget* parent);

    int32_t index() const { return FIndex; }
    bool isEmpty() const { return FEmpty; }
    bool selected() const { return FSelected; }
    bool focused() const { return FFocused; }
    // Empty entries never show selection or focus.
    void setSelected(bool value);
    void setFocused(bool value);
    bool isDragging() const { return FDragging; }
    void setDragging(bool value) { FDragging = value; }

    // Edge n: the picture is n - 14 wide at (6, 6).
    void resizeSlot(int32_t slotSize);
    // Takes the entry's state; true when the hint changed. With `force` (or a
    // changed hint) the thumbnail is copied again.
    bool updateDetails(const TBrushContainerEntry& entry, bool force);

    QRect pictureRect() const;
    QRect clearButtonRect() const;
    QRect animFlagRect() const;
    bool showsAnimFlag() const { return FAnimated; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TDlgBrushContainer* FWindow;
    int32_t FIndex;
    bool FEmpty = true;
    bool FAnimated = false;
    bool FSelected = false;
    bool FFocused = false;
    bool FDragging = false;
    QString FHint;
    QImage FThumbnail;
};
