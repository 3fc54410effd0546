#include <QApplication>

#include "app/application_services.h"
#include "app/startup_window.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    int exitCode = 0;
    {
        TApplicationServices services(QCoreApplication::arguments());
        auto window = CreateStartupWindow(QCoreApplication::arguments());
        exitCode = application.exec();
    }
    return exitCode;
}
