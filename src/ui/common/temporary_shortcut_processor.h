#pragma once

// Lets a keyboard command act only while its key is held. The command
// switches its mode at once and hands over how to switch back; the next key
// release (of any key) switches back when the key was held for HoldMs or
// more, or always when toggling is not allowed. With toggling a short tap
// therefore leaves the new mode in force.

#include <QVariant>

#include <cstdint>
#include <functional>

// Undoes a temporary command; gets the data passed to activate (the previous mode).
using TShortcutRollbackMethod = std::function<void(const QVariant& dataToPass)>;
// Milliseconds from any fixed start; only differences count.
using TMillisecondClock = std::function<int64_t()>;

class TTemporaryShortcutProcessor
{
public:
    static constexpr int64_t HoldMs = 300;

    // Without a clock the steady system clock is used.
    explicit TTemporaryShortcutProcessor(TMillisecondClock clock = {});

    // A second activation before a release replaces rollback and data; the
    // hold keeps counting from the first.
    void activate(uint16_t shortcut, TShortcutRollbackMethod rollbackMethod, bool allowToggle,
                  const QVariant& dataToPass);
    // Every key release the main window sees.
    void processKeyUp();

    // The shortcut of the command in force, 0 when idle.
    uint16_t shortcut() const { return FShortcut; }
    bool isActive() const { return static_cast<bool>(FRollbackMethod); }

private:
    bool heldLongEnough() const;

    TMillisecondClock FClock;
    bool FHoldTimerRunning = false;
    int64_t FHoldStartMs = 0;
    bool FAllowToggle = false;
    bool FShortcutOnlyTemporary = false;
    uint16_t FShortcut = 0;
    TShortcutRollbackMethod FRollbackMethod;
    QVariant FDataToPass;
};
