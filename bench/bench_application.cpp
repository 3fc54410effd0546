/*
 * Holds the one application and a list of end actions in function-local statics, so neither exists
 * before its first use. EndBenchApplication works through the actions from the back and only then
 * destroys the application.
 */
#include "bench_application.h"

#include <QApplication>
#include <QByteArray>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<QApplication>& Application()
{
    static std::unique_ptr<QApplication> application;
    return application;
}

std::vector<std::function<void()>>& EndActions()
{
    static std::vector<std::function<void()>> actions;
    return actions;
}

} // namespace

QApplication& BenchApplication()
{
    std::unique_ptr<QApplication>& application = Application();
    if (application == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication refers to argc and argv for as long as it lives, so they must be static.
        static int argc = 1;
        static char name[] = "tessary_bench";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
    }
    return *application;
}

void AtBenchmarksEnd(std::function<void()> end)
{
    EndActions().push_back(std::move(end));
}

void EndBenchApplication()
{
    std::vector<std::function<void()>>& actions = EndActions();
    while (!actions.empty()) {
        // Moved out and popped before it runs, so an action may register another one.
        const std::function<void()> end = std::move(actions.back());
        actions.pop_back();
        end();
    }
    Application().reset();
}
