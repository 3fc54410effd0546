/*
 * Turns Qt key events into the virtual key and shift state the drawing framework takes, and maps
 * its answer back to the event's accepted flag.
 */
#include "ui/panels/canvas_window_keys.h"

#include <QKeyEvent>

#include "canvas/input_utils.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/drawing_framework.h"

void ForwardCanvasKeyPress(QKeyEvent* event)
{
    TDrawingFramework* framework = DrawingFramework();
    uint16_t key = VirtualKeyFromKeyEvent(event->key(), event->modifiers(), event->nativeScanCode());
    if (framework == nullptr || key == 0) {
        event->ignore();
        return;
    }
    // keyDown can zero the key to say it was used, so the variable is tested again afterwards.
    framework->keyDown(key, ShiftStateOf(event->modifiers(), Qt::NoButton));
    event->setAccepted(key == 0);
}

void ForwardCanvasKeyRelease(QKeyEvent* event)
{
    TDrawingFramework* framework = DrawingFramework();
    uint16_t key = VirtualKeyFromKeyEvent(event->key(), event->modifiers(), event->nativeScanCode());
    // takeKeyPress is tested last: an auto-repeat release must not use up the press the real
    // release needs.
    if (framework == nullptr || key == 0 || event->isAutoRepeat() || !framework->takeKeyPress(key)) {
        event->ignore();
        return;
    }
    framework->KeyUp(key, ShiftStateOf(event->modifiers(), Qt::NoButton));
    event->setAccepted(key == 0);
}

bool IsEscapePress(const QEvent* event)
{
    return event->type() == QEvent::KeyPress && static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}
