#include "platform/fatal_signal_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 5> GuardedSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// The copy goes on running the rescue on this stack, so it is a whole thread
// stack; pages never touched cost nothing.
constexpr size_t HandlerStackSize = size_t(8) << 20;

std::atomic<TFatalSignalRescue> GuardRescue{nullptr};
std::atomic<int> GuardTimeLimitMs{0};
// The thread that runs the rescue; 0 until a signal came.
std::atomic<pid_t> RescuingThread{0};

bool GuardInstalled = false;
struct sigaction ActionsBefore[GuardedSignals.size()];
void* HandlerStack = nullptr;
stack_t StackBefore{};

int64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Ends the process by the signal's default action: status and core dump as
// if no handler had been there.
[[noreturn]] void EndWithSignal(int signalNumber)
{
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

[[noreturn]] void RunRescueInCopy(TFatalSignalRescue rescue, int timeLimitMs)
{
    for (const int signalNumber : GuardedSignals)
        signal(signalNumber, SIG_DFL);
    sigset_t guarded;
    sigemptyset(&guarded);
    for (const int signalNumber : GuardedSignals)
        sigaddset(&guarded, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &guarded, nullptr);
    // Ends the copy on its own too, should the crashed process be gone.
    alarm(static_cast<unsigned>(timeLimitMs / 1000 + 2));
    rescue();
    _exit(0);
}

// Runs the rescue in a copy of the process and waits for it, at most the limit.
void RescueInCopy(TFatalSignalRescue rescue, int timeLimitMs)
{
    // The copy's end closes the pipe: the wait needs no child signal, which
    // the program may reap or ignore elsewhere.
    int ended[2];
    if (pipe2(ended, O_CLOEXEC) != 0)
        return;
    // Not fork(): that runs the fork handlers and takes the heap's locks,
    // which the crashed thread may hold itself.
    const pid_t copy = _Fork();
    if (copy == 0) {
        close(ended[0]);
        RunRescueInCopy(rescue, timeLimitMs);
    }
    close(ended[1]);
    if (copy < 0) {
        close(ended[0]);
        return;
    }
    const int64_t deadline = MonotonicMs() + timeLimitMs;
    for (;;) {
        const int64_t left = deadline - MonotonicMs();
        if (left <= 0)
            break;
        pollfd end{ended[0], POLLIN, 0};
        const int ready = poll(&end, 1, static_cast<int>(left));
        if (ready > 0 || (ready < 0 && errno != EINTR))
            break;
    }
    close(ended[0]);
    int status = 0;
    if (waitpid(copy, &status, WNOHANG) == 0) {
        kill(copy, SIGKILL);
        waitpid(copy, &status, 0);
    }
}

void OnFatalSignal(int signalNumber, siginfo_t*, void*)
{
    const pid_t self = gettid();
    pid_t first = 0;
    if (RescuingThread.compare_exchange_strong(first, self)) {
        if (const TFatalSignalRescue rescue = GuardRescue.load())
            RescueInCopy(rescue, GuardTimeLimitMs.load());
    } else if (first != self) {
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
    GuardRescue.store(rescue);
    GuardTimeLimitMs.store(timeLimitMs);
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
        sigaltstack(&StackBefore, nullptr);
        munmap(HandlerStack, HandlerStackSize);
        HandlerStack = nullptr;
    }
    GuardRescue.store(nullptr);
    GuardInstalled = false;
}
