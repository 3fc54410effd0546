#pragma once

class QKeyEvent;

// The canvas windows hand their keys to the drawing framework. A key the
// framework consumes is accepted, any other ignored so it travels on. A
// release counts only for a press the framework saw: a key pressed elsewhere
// (Return that closed a list, say) must not finish the tool it just chose.
void ForwardCanvasKeyPress(QKeyEvent* event);
void ForwardCanvasKeyRelease(QKeyEvent* event);
