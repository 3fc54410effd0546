#include <QAbstractEventDispatcher>
#include <QDir>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <memory>

#include "app/application_services.h"
#include "app/dpi_awareness.h"
#include "app/initial_app_behavior_dialog.h"
#include "app/macro_service.h"
#include "app/main_window_setup.h"
#include "app/single_instance.h"
#include "app/thumbnail_command.h"
#include "app/update_checker.h"
#include "app/visual_style.h"
#include "core/file_utils.h"
#include "core/preferences.h"
#include "platform/hand_over_channel.h"
#include "platform/open_file_limit.h"
#include "ui/mainwindow/guarded_application.h"
#include "ui/dialogs/dlg_intro.h"
#include "ui/mainwindow/main_form.h"

namespace {

QStringList CommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// "--quit-at-idle": the program ends at its first idle moment with its
// windows on the screen and says "idle" on its standard output there, before
// it shuts down (start-up timing). A shown window is painted when the window
// system exposes it; an idle moment before that only waits for the window
// system, so it does not count.
constexpr int ExposeWaitLimitMs = 5000;

bool ShownWindowsExposed()
{
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        const QWindow* window = widget->windowHandle();
        if (window == nullptr || !window->isExposed())
            return false;
    }
    return true;
}

void QuitAtFirstIdle()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    auto connection = std::make_shared<QMetaObject::Connection>();
    // A window the window system never exposes (covered whole) holds the
    // end back only so long; the timer wakes the loop then.
    auto waiting = std::make_shared<QElapsedTimer>();
    waiting->start();
    QTimer::singleShot(ExposeWaitLimitMs, dispatcher, [] {});
    // exit, not quit: quit asks every window to close, and the work window
    // stays open until the program ends.
    *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [connection, waiting] {
        if (!ShownWindowsExposed() && waiting->elapsed() < ExposeWaitLimitMs)
            return;
        QObject::disconnect(*connection);
        std::fputs("idle\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList arguments = CommandLine(argc, argv);
    if (arguments.size() > 1 && arguments[1] == u"--thumbnail")
        return RunThumbnailCommand(arguments.mid(2));

    RaiseOpenFileLimit();
    TSingleInstance singleInstance;
    if (singleInstance.handOverToRunningInstance(arguments))
        return 0;
    ApplyDpiAwareness(StoredDpiAwareness());

    TGuardedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    const std::unique_ptr<THandOverServer> handOverServer = singleInstance.startServer();
    // Files handed over while the program is still starting wait for its window.
    QStringList handedOverEarly;
    if (handOverServer)
        handOverServer->setFileHandler([&handedOverEarly](const QString& fileName) { handedOverEarly.append(fileName); });
    int exitCode = 0;
    {
        TApplicationServices services(QCoreApplication::arguments());
        if (!services.initialized())
            return 1;
        // A start-up probe ends unattended: it leaves the first-run questions
        // for the user's first real start.
        const bool quitAtIdle = arguments.contains(QStringLiteral("--quit-at-idle"));
        if (!quitAtIdle)
            TDlgInitialAppBehaviorDefinition::process();
        ApplyVisualStyle(Preferences.useDarkSkin);
        // The intro frees itself once the main window is ready, or when clicked.
        if (Preferences.showSplashScreen)
            (new TDlgIntro())->start([] { return ApplicationInitialized(); });
        auto window = CreateMainWindow(QCoreApplication::arguments());
        window->setUnattended(quitAtIdle);
        window->refuseUndecodableNames(UndecodableCommandLineFiles(argc, argv, QDir::currentPath()));
        if (handOverServer) {
            TMainForm* shown = window.get();
            handOverServer->setFileHandler([shown](const QString& fileName) { shown->queueFilesToLoad({fileName}); });
            if (!handedOverEarly.isEmpty())
                shown->queueFilesToLoad(handedOverEarly);
        }
        // External tools drive the program through macros on a socket of their own.
        TMacroService macros(*window);
        macros.listen(HandOverFolder());
        // Behind the window, once the loop runs: the check holds neither.
        QTimer::singleShot(0, window.get(), [] { CheckForUpdatesAtStart(); });
        if (quitAtIdle)
            QuitAtFirstIdle();
        exitCode = application.exec();
        // A run ended before the intro went (a start-up probe) frees it here.
        delete IntroWindow();
        if (handOverServer)
            handOverServer->setFileHandler({});
    }
    return exitCode;
}
