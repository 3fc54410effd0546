// The yardstick of the start-up benchmark: the least a Qt program with a main
// window does from its start to its first idle moment.
//
//   startup_baseline --quit-at-idle

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMainWindow>

#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                   [connection] {
                                       QObject::disconnect(*connection);
                                       QCoreApplication::exit(0); // as the editor leaves
                                   });
    return application.exec();
}
