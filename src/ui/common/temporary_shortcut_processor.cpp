/*
 * Pairs a command's activation with the next key release and decides there whether to run its
 * rollback. activate stores the rollback and starts the hold timer; processKeyUp measures the
 * hold, resets the state and then reverts or leaves the new mode. The state holds one command at a
 * time.
 */
#include "ui/common/temporary_shortcut_processor.h"

#include <QElapsedTimer>

#include <utility>

namespace {

int64_t SteadyMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

TTemporaryShortcutProcessor::TTemporaryShortcutProcessor(TMillisecondClock clock)
    : FClock(clock ? std::move(clock) : TMillisecondClock(SteadyMs))
{
}

bool TTemporaryShortcutProcessor::heldLongEnough() const
{
    return FHoldTimerRunning && FClock() - FHoldStartMs >= HoldMs;
}

void TTemporaryShortcutProcessor::activate(uint16_t shortcut, TShortcutRollbackMethod rollbackMethod,
                                           bool allowToggle, const QVariant& dataToPass)
{
    // A hold that already ran its time stays a hold; a running one keeps its start.
    if (heldLongEnough()) {
        FShortcutOnlyTemporary = true;
        FHoldTimerRunning = false;
    }
    if (!FHoldTimerRunning) {
        FHoldTimerRunning = true;
        FHoldStartMs = FClock();
    }
    FShortcut = shortcut;
    FRollbackMethod = std::move(rollbackMethod);
    FAllowToggle = allowToggle;
    FDataToPass = dataToPass;
}

void TTemporaryShortcutProcessor::processKeyUp()
{
    // Must come before the timer flag is cleared, since heldLongEnough is false without a running
    // timer.
    if (heldLongEnough())
        FShortcutOnlyTemporary = true;
    FHoldTimerRunning = false;
    // Cleared before the call, so a rollback may activate again.
    TShortcutRollbackMethod rollback = std::exchange(FRollbackMethod, {});
    const QVariant data = std::exchange(FDataToPass, {});
    // With toggling allowed, a release after 299 ms keeps the new mode and one after 300 ms
    // reverts it.
    const bool revert = FShortcutOnlyTemporary || !FAllowToggle;
    FShortcutOnlyTemporary = false;
    FShortcut = 0;
    if (revert && rollback)
        rollback(data);
}
