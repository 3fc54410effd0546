#pragma once

class QEvent;
class QKeyEvent;

// The canvas windows hand their keys to the drawing framework. A key the
// framework consumes is accepted, any other ignored so it travels on. A
// release counts only for a press the framework saw: a key pressed elsewhere
// (Return that closed a list, say) must not finish the tool it just chose.
void ForwardCanvasKeyPress(QKeyEvent* event);
void ForwardCanvasKeyRelease(QKeyEvent* event);

// An Escape press: the base window keeps those to close modal windows, a
// canvas window hands them to the canvas like any key so that Escape
// cancels what a tool is doing.
bool IsEscapePress(const QEvent* event);
