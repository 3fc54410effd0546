#pragma once

#include <QObject>

#include <array>
#include <bitset>
#include <cstdint>

// Which keys and mouse buttons are held at this moment, for code that asks
// instead of waiting for events (long loops, tools, the canvas input hub).
// One tracker, installed at start-up, watches every key and mouse event of
// the application through an event filter. Keys are virtual-key codes
// (platform/gui/virtual_keys.h); mouse buttons are codes 1, 2, 4, 5 and 6.
//
// Releases that only repeat a held key are ignored. When the application
// loses the focus every key counts as released: the real release would go to
// another program. Shift, Ctrl and Alt follow the modifiers that mouse and
// other key events carry, so a modifier pressed while another program had
// the focus is seen with the next event.
//
// A mouse button counts as released when a modal window blocks a window:
// its release would go to the blocked window and be dropped.
//
// A release can still be lost: a key that closes a window on its press sends
// its release to whichever window has the focus next, which may be none of
// the application's. Under X11 a key the tracker holds is therefore checked
// against the server's own key map before it counts as held.

// True while the Escape key is held (false while no tracker is installed).
bool IsEscapeHeld();
// True while a Ctrl key is held: as the tracker saw it, or without one as the
// window system reports it (false without a GUI application).
bool IsControlHeld();
// True while the key or mouse button with that virtual-key code is held
// (false while no tracker is installed).
bool IsKeyHeld(uint16_t virtualKey);

class TKeyStateTracker : public QObject
{
public:
    TKeyStateTracker();
    ~TKeyStateTracker() override;

    TKeyStateTracker(const TKeyStateTracker&) = delete;
    TKeyStateTracker& operator=(const TKeyStateTracker&) = delete;

    bool isEscapeDown() const;
    bool isKeyDown(uint16_t virtualKey) const;
    // Every key and button released.
    void clear() { FHeld.reset(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHeld(uint16_t virtualKey, bool held, uint32_t nativeScanCode = 0);
    void followModifiers(Qt::KeyboardModifiers modifiers);
    void followButtons(Qt::MouseButtons buttons);

    std::bitset<256> FHeld;
    // The window system's key code of each held key (0 where unknown).
    std::array<uint32_t, 256> FScanCodes{};
};
