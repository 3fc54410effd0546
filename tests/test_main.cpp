// Shared GoogleTest entry point: every test binary runs Qt headless.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the program registers with the desktop lands in a folder of the run, not the user's.
    const QTemporaryDir desktopFolders;
    qputenv("XDG_DATA_HOME", (desktopFolders.path() + QStringLiteral("/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (desktopFolders.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
