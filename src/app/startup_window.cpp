#include "app/startup_window.h"

std::unique_ptr<QMainWindow> CreateStartupWindow()
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Tessary"));
    window->resize(1024, 768);
    return window;
}
