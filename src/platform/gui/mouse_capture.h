#pragma once

// The one mouse capture of the program: while a widget holds it, every mouse
// event goes to that widget. The registry remembers the holder so that views
// can ask whether they hold it; a destroyed holder counts as none.

class QWidget;

// Captures the mouse for the widget (releasing an earlier holder) and remembers it.
void CaptureMouse(QWidget* widget);
// Releases the remembered capture; nothing when none is held.
void ReleaseMouseCapture();
// The widget holding the capture, or null.
QWidget* GetMouseCaptureWindow();
