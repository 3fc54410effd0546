// The yardstick of the start-up benchmark: the least a Qt program with a main
// window does from its start to its first idle moment, and the memory it holds
// there.
//
//   startup_baseline [--quit-at-idle]
//
// With "--quit-at-idle" it says "idle" on its standard output at its first idle
// moment with the window exposed, and ends, as the editor does.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMainWindow>
#include <QWindow>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    if (QCoreApplication::arguments().contains(QStringLiteral("--quit-at-idle"))) {
        // As the editor: the first idle moment with the window exposed (painted).
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                       [connection, &window] {
                                           if (!window.windowHandle()->isExposed())
                                               return;
                                           QObject::disconnect(*connection);
                                           std::fputs("idle\n", stdout);
                                           std::fflush(stdout);
                                           QCoreApplication::exit(0); // as the editor leaves
                                       });
    }
    return application.exec();
}
