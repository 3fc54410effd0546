#include <QApplication>

#include "app/startup_window.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    auto window = CreateStartupWindow();
    window->show();
    return application.exec();
}
