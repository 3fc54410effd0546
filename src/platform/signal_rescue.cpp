#include "platform/signal_rescue.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The thread that runs the rescue; 0 until a signal asked for one.
std::atomic<pid_t> RescuingThread{0};
std::atomic<TSignalRescue> LastAct{nullptr};

int64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

[[noreturn]] void RunRescueInCopy(TSignalRescue rescue, int timeLimitMs)
{
    // A fault in the rescue ends the copy at once; the end of the session
    // (which signals the whole process group) leaves it its time.
    for (const int signalNumber : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGALRM})
        signal(signalNumber, SIG_DFL);
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        signal(signalNumber, SIG_IGN);
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signalNumber : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGALRM})
        sigaddset(&ending, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    // Ends the copy on its own too, should the process that made it be gone.
    alarm(static_cast<unsigned>(timeLimitMs / 1000 + 2));
    rescue();
    _exit(0);
}

} // namespace

pid_t ClaimRescue()
{
    pid_t first = 0;
    RescuingThread.compare_exchange_strong(first, gettid());
    return first;
}

void RescueInCopy(TSignalRescue rescue, int timeLimitMs, bool processSound)
{
    // The copy's end closes the pipe: the wait needs no child signal, which
    // the program may reap or ignore elsewhere.
    int ended[2];
    if (pipe2(ended, O_CLOEXEC) != 0)
        return;
    // A crashed process is copied without the fork handlers, which take the
    // heap's locks that the crashed thread may hold itself.
    const pid_t copy = processSound ? fork() : _Fork();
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

void SetLastActBeforeSignalEnd(TSignalRescue act)
{
    LastAct.store(act);
}

void EndWithSignal(int signalNumber)
{
    if (const TSignalRescue act = LastAct.exchange(nullptr))
        act();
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
