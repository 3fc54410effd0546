/*
 * Gives a crashing process one last rescue, run in a copy of it. Installing stores the rescue and
 * its time limit in atomics, then sets up a separate stack and one handler for the guarded
 * signals. The handler reads the atomics when a signal arrives, and removal puts the former
 * handlers and stack back.
 */
#include "platform/fatal_signal_guard.h"

#include <atomic>
#include <csignal>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/signal_rescue.h"

namespace {

constexpr std::array<int, 5> GuardedSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// The copy goes on running the rescue on this stack, so it is a whole thread
// stack; pages never touched cost nothing.
constexpr size_t HandlerStackSize = size_t(8) << 20;

std::atomic<TFatalSignalRescue> GuardRescue{nullptr};
std::atomic<int> GuardTimeLimitMs{0};
bool GuardInstalled = false;
struct sigaction ActionsBefore[GuardedSignals.size()];
void* HandlerStack = nullptr;
stack_t StackBefore{};

void OnFatalSignal(int signalNumber, siginfo_t*, void*)
{
    // 0 means this thread has the rescue. Its own id means it faulted again inside the handler, so
    // it goes straight to ending the process.
    const pid_t first = ClaimRescue();
    if (first == 0) {
        if (const TFatalSignalRescue rescue = GuardRescue.load())
            RescueInCopy(rescue, GuardTimeLimitMs.load());
    } else if (first != gettid()) {
        // Another thread runs the rescue and then ends the process.
        for (;;)
            pause();
    }
    EndWithSignal(signalNumber);
}

} // namespace

const std::array<int, 5>& FatalSignals()
{
    return GuardedSignals;
}

void InstallFatalSignalGuard(TFatalSignalRescue rescue, int timeLimitMs)
{
    // Stored before the handlers go in, since a signal may arrive right after.
    GuardRescue.store(rescue);
    GuardTimeLimitMs.store(timeLimitMs);
    // Installing twice would save the guard's own handler as the one to put back.
    if (GuardInstalled)
        return;
    void* stack = mmap(nullptr, HandlerStackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stack != MAP_FAILED) {
        // The lowest page stays unmapped: an overflow of the handler's stack faults.
        mprotect(stack, size_t(sysconf(_SC_PAGESIZE)), PROT_NONE);
        stack_t own{};
        own.ss_sp = stack;
        own.ss_size = HandlerStackSize;
        if (sigaltstack(&own, &StackBefore) == 0)
            HandlerStack = stack;
        else
            munmap(stack, HandlerStackSize);
    }
    struct sigaction action{};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < GuardedSignals.size(); ++i)
        sigaction(GuardedSignals[i], &action, &ActionsBefore[i]);
    GuardInstalled = true;
}

void RemoveFatalSignalGuard()
{
    if (!GuardInstalled)
        return;
    for (size_t i = 0; i < GuardedSignals.size(); ++i)
        sigaction(GuardedSignals[i], &ActionsBefore[i], nullptr);
    if (HandlerStack != nullptr) {
        // The stack must be out of use before it is unmapped. sigaltstack acts on the calling
        // thread, so removal belongs on the thread that installed the guard.
        sigaltstack(&StackBefore, nullptr);
        munmap(HandlerStack, HandlerStackSize);
        HandlerStack = nullptr;
    }
    GuardRescue.store(nullptr);
    GuardInstalled = false;
}
