#include "platform/termination_signal_guard.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <thread>

#include <pthread.h>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/signal_rescue.h"

namespace {

constexpr std::array<int, 4> GuardedSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The signal being handled; 0 until one came.
std::atomic<int> PendingSignal{0};
// The interface thread's event loop wakes on this pipe.
int WakePipe[2] = {-1, -1};
std::atomic<void (*)()> SaveInCopy{nullptr};
std::atomic<int> DeadlineMs{0};
std::atomic<int> TimeLimitMs{0};
// Set once the interface thread has begun the save.
std::atomic<bool> SavingOnInterfaceThread{false};

// The thread that copies the process when the interface thread is held: a
// signal handler that copies the process itself may have interrupted the
// memory allocator on its own thread, and the copy would wait for it for good.
int RescuePipe[2] = {-1, -1};
std::thread RescueThread;
constexpr char RescueAsked = 'r';
constexpr char RescueThreadEnds = 'q';
std::atomic<bool> RescueThreadAsked{false};
// The process the rescue thread runs in.
std::atomic<pid_t> RescueThreadProcess{0};
// How much longer than the rescue's own time limit the rescue thread may take.
constexpr int RescueThreadMarginMs = 5000;

std::function<void()> SaveOnInterfaceThread;
std::unique_ptr<QSocketNotifier> Waker;
bool GuardInstalled = false;
bool Guarded[GuardedSignals.size()] = {};
struct sigaction ActionsBefore[GuardedSignals.size()];
struct sigaction AlarmBefore;

// The one real-time timer of the process wakes the deadline handler on
// whatever thread may take it, however busy the interface thread is.
void ArmAlarm(int ms)
{
    itimerval timer{};
    timer.it_value.tv_sec = ms / 1000;
    timer.it_value.tv_usec = (ms % 1000) * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void OnTerminationSignal(int signalNumber)
{
    int none = 0;
    if (!PendingSignal.compare_exchange_strong(none, signalNumber))
        return;
    const int savedErrno = errno;
    ArmAlarm(DeadlineMs.load());
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = write(WakePipe[1], &wake, 1);
    errno = savedErrno;
}

// The interface thread did not begin in time (it runs long work), or its save
// ran past the time limit.
void OnDeadline(int)
{
    const int signalNumber = PendingSignal.load();
    if (signalNumber == 0)
        return;
    if (ClaimRescue() == 0) {
        // The rescue thread copies the process and then ends it.
        // A copy of the process made since (fork() without exec) has no such thread.
        if (RescuePipe[1] >= 0 && RescueThreadProcess.load() == getpid()) {
            const int savedErrno = errno;
            RescueThreadAsked.store(true);
            // Should the copy never come, the next alarm ends the process all the same.
            ArmAlarm(TimeLimitMs.load() + RescueThreadMarginMs);
            [[maybe_unused]] const ssize_t written = write(RescuePipe[1], &RescueAsked, 1);
            errno = savedErrno;
            return;
        }
        if (void (*save)() = SaveInCopy.load())
            RescueInCopy(save, TimeLimitMs.load());
    } else if (!SavingOnInterfaceThread.load() && !RescueThreadAsked.load()) {
        // A crash's rescue runs and ends the process itself.
        return;
    }
    EndWithSignal(signalNumber);
}

// On the interface thread, from its event loop.
void OnWake()
{
    char drained[16];
    while (read(WakePipe[0], drained, sizeof drained) > 0) {
    }
    const int signalNumber = PendingSignal.load();
    if (signalNumber == 0 || ClaimRescue() != 0)
        return;
    SavingOnInterfaceThread.store(true);
    ArmAlarm(TimeLimitMs.load());
    if (SaveOnInterfaceThread)
        SaveOnInterfaceThread();
    EndWithSignal(signalNumber);
}

void RunRescueThread()
{
    for (;;) {
        char asked = 0;
        const ssize_t got = read(RescuePipe[0], &asked, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || asked == RescueThreadEnds)
            return;
        if (void (*save)() = SaveInCopy.load())
            RescueInCopy(save, TimeLimitMs.load(), true);
        EndWithSignal(PendingSignal.load());
    }
}

// Started with every signal blocked: the handlers run on the other threads.
void StartRescueThread()
{
    if (pipe2(RescuePipe, O_CLOEXEC) != 0) {
        RescuePipe[0] = RescuePipe[1] = -1;
        return;
    }
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    RescueThread = std::thread(RunRescueThread);
    RescueThreadProcess.store(getpid());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void StopRescueThread()
{
    if (RescuePipe[1] < 0)
        return;
    [[maybe_unused]] const ssize_t written = write(RescuePipe[1], &RescueThreadEnds, 1);
    if (RescueThread.joinable())
        RescueThread.join();
    close(RescuePipe[0]);
    close(RescuePipe[1]);
    RescuePipe[0] = RescuePipe[1] = -1;
    RescueThreadProcess.store(0);
}

} // namespace

const std::array<int, 4>& TerminationSignals()
{
    return GuardedSignals;
}

void InstallTerminationSignalGuard(TTerminationSave save)
{
    SaveOnInterfaceThread = std::move(save.onInterfaceThread);
    SaveInCopy.store(save.inCopy);
    DeadlineMs.store(save.deadlineMs);
    TimeLimitMs.store(save.timeLimitMs);
    if (GuardInstalled)
        return;
    if (pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    StartRescueThread();
    Waker = std::make_unique<QSocketNotifier>(WakePipe[0], QSocketNotifier::Read);
    QObject::connect(Waker.get(), &QSocketNotifier::activated, [] { OnWake(); });

    struct sigaction deadline{};
    deadline.sa_handler = OnDeadline;
    // On the crash guard's own stack where the interface thread takes it.
    deadline.sa_flags = SA_RESTART | SA_ONSTACK;
    sigemptyset(&deadline.sa_mask);
    sigaction(SIGALRM, &deadline, &AlarmBefore);

    struct sigaction action{};
    action.sa_handler = OnTerminationSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : GuardedSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (size_t i = 0; i < GuardedSignals.size(); ++i) {
        sigaction(GuardedSignals[i], nullptr, &ActionsBefore[i]);
        Guarded[i] = ActionsBefore[i].sa_handler != SIG_IGN;
        if (Guarded[i])
            sigaction(GuardedSignals[i], &action, nullptr);
    }
    GuardInstalled = true;
}

void SaveNowIfTerminationPending()
{
    if (PendingSignal.load() == 0 || !GuardInstalled)
        return;
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || application->thread() != QThread::currentThread())
        return;
    OnWake();
}

void RemoveTerminationSignalGuard()
{
    if (!GuardInstalled)
        return;
    for (size_t i = 0; i < GuardedSignals.size(); ++i)
        if (Guarded[i])
            sigaction(GuardedSignals[i], &ActionsBefore[i], nullptr);
    ArmAlarm(0);
    sigaction(SIGALRM, &AlarmBefore, nullptr);
    StopRescueThread();
    Waker.reset();
    close(WakePipe[0]);
    close(WakePipe[1]);
    WakePipe[0] = WakePipe[1] = -1;
    SaveOnInterfaceThread = nullptr;
    SaveInCopy.store(nullptr);
    GuardInstalled = false;
}
