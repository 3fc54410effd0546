#pragma once

// The end of the X display (a log-out, a display server that crashed) ends
// the program from inside the window system's event handling, by exit(): the
// static objects then go, one after the other, while the program would still
// save. The watch sees the broken connection earlier, when the window system
// reports it, on the interface thread and with every object alive, and runs
// the last act there. The last act must not return (it ends the process).

using TDisplayEndAct = void (*)();

// On the interface thread, once an application object with its X11
// connection exists; does nothing on other platforms. A second call replaces
// the act; a null act stops watching.
void WatchForDisplayEnd(TDisplayEndAct act);
