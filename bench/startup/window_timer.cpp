// Times a program from its start to its first top-level window, the same way
// for any toolkit: the X server reports the window's MapNotify to this watcher.
//
//   startup_window_timer [--cpu N] [--until-exit | --rss-after MS] -- program arguments...
//
// --cpu N          pins the program to core N (what taskset does), not this watcher
// --until-exit     waits for the program to end by itself (it quits at its idle
//                  moment); the first line it writes to its standard output
//                  ("idle") marks that moment
// --rss-after MS   MS milliseconds after the first window, reads the program's
//                  resident memory (VmRSS) and ends it
// Without either, the program is ended as soon as its first window is mapped.
// Prints one line: "map_ms=<t> idle_ms=<t> exit_ms=<t> cpu_ms=<t> rss_kb=<n>"
// (-1 where not measured); cpu_ms is the processor time of all the program's
// threads until its idle moment, or until its first window when it has none.

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}

struct TOptions
{
    int cpu = -1;
    bool untilExit = false;
    int rssAfterMs = -1;
    std::vector<char*> command;
};

std::optional<TOptions> ParseOptions(int argc, char** argv)
{
    TOptions options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--") {
            ++i;
            break;
        }
        if (argument == "--cpu" && i + 1 < argc)
            options.cpu = std::atoi(argv[++i]);
        else if (argument == "--until-exit")
            options.untilExit = true;
        else if (argument == "--rss-after" && i + 1 < argc)
            options.rssAfterMs = std::atoi(argv[++i]);
        else
            return std::nullopt;
    }
    for (; i < argc; ++i)
        options.command.push_back(argv[i]);
    if (options.command.empty())
        return std::nullopt;
    options.command.push_back(nullptr);
    return options;
}

long ResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The program's standard output goes to outputFd.
// The time all threads of the process have run, from the scheduler's counts.
double CpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return -1;
    double totalNs = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        double runNs = 0;
        if (schedstat >> runNs)
            totalNs += runNs;
    }
    closedir(folder);
    return totalNs / 1.0e6;
}

pid_t Start(const TOptions& options, int outputFd)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (options.cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(options.cpu, &set);
        if (sched_setaffinity(0, sizeof(set), &set) != 0)
            _exit(126);
    }
    const int null = open("/dev/null", O_RDWR);
    dup2(outputFd, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(options.command[0], options.command.data());
    _exit(127);
}

// Ends the program: politely first, then for good.
int Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<TOptions> options = ParseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s [--cpu N] [--until-exit | --rss-after MS] -- program arguments...\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip: the server watches the root before the program starts.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return 2;
    const double started = NowMs();
    const pid_t pid = Start(*options, output[1]);
    close(output[1]);
    const int pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    double mapped = -1;
    double idle = -1;
    double cpu = -1;
    double ended = -1;
    long residentKb = -1;
    int status = 0;
    bool running = true;
    while (running) {
        pollfd watched[3] = {{xcb_get_file_descriptor(connection), POLLIN, 0},
                             {pidFd, POLLIN, 0},
                             {output[0], POLLIN, 0}};
        const int ready = poll(watched, 3, 60000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            std::fprintf(stderr, "no window within 60 s (%s)\n", std::strerror(errno));
            Stop(pid);
            return 1;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && mapped < 0) {
                const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (!map->override_redirect)
                    mapped = NowMs() - started;
            }
            std::free(event);
        }
        if (watched[2].revents & (POLLIN | POLLHUP)) {
            char text[256];
            if (read(output[0], text, sizeof text) > 0) {
                if (idle < 0) {
                    idle = NowMs() - started;
                    cpu = CpuMs(pid);
                }
            } else {
                close(output[0]);
                output[0] = -1; // the end of its output: poll ignores it from now on
            }
        }
        if (watched[1].revents & POLLIN) {
            waitpid(pid, &status, 0);
            ended = NowMs() - started;
            running = false;
        } else if (mapped >= 0 && !options->untilExit) {
            cpu = CpuMs(pid);
            if (options->rssAfterMs > 0) {
                usleep(useconds_t(options->rssAfterMs) * 1000);
                residentKb = ResidentKb(pid);
            }
            status = Stop(pid);
            running = false;
        }
    }
    xcb_disconnect(connection);
    std::printf("map_ms=%.2f idle_ms=%.2f exit_ms=%.2f cpu_ms=%.2f rss_kb=%ld\n", mapped, idle, ended, cpu,
                residentKb);
    if (options->untilExit && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        std::fprintf(stderr, "the program ended with status %d\n", status);
        return 1;
    }
    return mapped >= 0 ? 0 : 1;
}
