#pragma once

// The drawing surface of a canvas view: it paints the view's screen bitmap
// and hands its mouse events, in its own pixels, to the view.

#include <QWidget>

class TDrawingAreaFrame;

class TCanvasPaintBox : public QWidget
{
public:
    TCanvasPaintBox(QWidget* parent, TDrawingAreaFrame& frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TDrawingAreaFrame& FFrame;
};
