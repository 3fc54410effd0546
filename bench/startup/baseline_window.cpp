// The yardstick of the start-up benchmark: the least a Qt program with a main
// window does from its start to its first idle moment, and the memory it holds
// there.
//
//   startup_baseline [--quit-at-idle] [--start-windows]
//
// With "--quit-at-idle" it says "idle" on its standard output at its first idle
// moment with its windows exposed, and ends, as the editor does.
//
// With "--start-windows" it shows the windows the editor shows at its start,
// at the sizes of its first-start layout on the benchmark's 1280 x 1024 screen,
// each holding only its title: what those windows cost in Qt alone, before
// the editor puts anything in them.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

struct TStartWindow
{
    const char* title;
    QRect geometry;
};

// The main window with its menu titles, then the work window (the home
// screen), the preview, the palette, the tool settings, the brush container,
// the layers and the tips of the day.
void ShowStartWindows(QMainWindow& window)
{
    window.setGeometry(50, 50, 1180, 924);
    for (const char* title : {"File", "Edit", "View", "Brush", "Mode", "Frame", "Animation", "Layers", "Colors",
                              "Selection", "Processing", "Tile Mapping", "Plugins", "Help"})
        window.menuBar()->addMenu(QString::fromLatin1(title));
    window.show();
    const TStartWindow toolWindows[] = {
        {"Home", {444, 137, 562, 759}},          {"Preview", {1006, 137, 223, 379}},
        {"Color Palette", {1006, 516, 223, 380}}, {"Tool & Paint Settings", {113, 390, 331, 253}},
        {"Brush Container", {113, 643, 331, 253}}, {"Layers", {113, 137, 331, 253}},
        {"Useful Tips", {422, 376, 416, 192}},
    };
    for (const TStartWindow& toolWindow : toolWindows) {
        auto* content = new QLabel(QString::fromLatin1(toolWindow.title), &window, Qt::Tool);
        content->setWindowTitle(content->text());
        content->setGeometry(toolWindow.geometry);
        content->show();
    }
}

bool AllShownWindowsExposed()
{
    for (const QWindow* shown : QGuiApplication::topLevelWindows())
        if (shown->isVisible() && !shown->isExposed())
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    if (QCoreApplication::arguments().contains(QStringLiteral("--start-windows"))) {
        ShowStartWindows(window);
    } else {
        window.resize(1024, 768);
        window.show();
    }
    if (QCoreApplication::arguments().contains(QStringLiteral("--quit-at-idle"))) {
        // As the editor: the first idle moment with the windows exposed (painted).
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                       [connection] {
                                           if (!AllShownWindowsExposed())
                                               return;
                                           QObject::disconnect(*connection);
                                           std::fputs("idle\n", stdout);
                                           std::fflush(stdout);
                                           QCoreApplication::exit(0); // as the editor leaves
                                       });
    }
    return application.exec();
}
