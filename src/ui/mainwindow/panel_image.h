/*
 * Turns the mouse events of a fixed-size label into calls of handlers its owner assigns. Positions
 * are in the label's own coordinates, rounded to whole pixels.
 */
#pragma once

// A small picture of the upper control panel (colour boxes, the gradient)
// that tells its owner of presses, releases, moves and double clicks.

#include <QLabel>
#include <QMouseEvent>

#include <functional>

class TPanelImage : public QLabel
{
public:
    TPanelImage(QWidget* parent, const char* objectName, int width, int height, const char* hint = "")
        : QLabel(parent)
    {
        setObjectName(QString::fromLatin1(objectName));
        setFixedSize(width, height);
        setToolTip(QString::fromUtf8(hint));
        // Without tracking, Qt reports moves only while a button is held.
        setMouseTracking(true);
    }

    // A handler left empty is skipped.
    std::function<void(Qt::MouseButton button, const QPoint& position)> onPress;
    std::function<void(Qt::MouseButton button, const QPoint& position)> onRelease;
    std::function<void(const QPoint& position)> onMove;
    std::function<void()> onDoubleClick;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (onPress)
            onPress(event->button(), event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the label that got the press even when the pointer has left it;
        // such a release is dropped.
        if (onRelease && rect().contains(event->position().toPoint()))
            onRelease(event->button(), event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (onMove)
            onMove(event->position().toPoint());
    }
    // Qt sends the second press of a double click here instead of to mousePressEvent, so onPress
    // runs once for it.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (onDoubleClick && event->button() == Qt::LeftButton)
            onDoubleClick();
    }
};
