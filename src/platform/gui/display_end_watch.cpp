#include "platform/gui/display_end_watch.h"

#include "platform/gui/x11_connection.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>

#include <xcb/xcb.h>

namespace {

std::atomic<TDisplayEndAct> Act{nullptr};
std::atomic<xcb_connection_t*> Connection{nullptr};
QtMessageHandler Previous = nullptr;
bool Installed = false;

// The window system tells of a broken connection with a message right before
// it ends the program: whatever the words, the connection's own state says
// whether the display is gone.
void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (Previous != nullptr)
        Previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    xcb_connection_t* connection = Connection.load();
    const QCoreApplication* application = QCoreApplication::instance();
    if (connection == nullptr || application == nullptr || QThread::currentThread() != application->thread()
        || xcb_connection_has_error(connection) == 0)
        return;
    if (const TDisplayEndAct act = Act.exchange(nullptr))
        act();
}

} // namespace

void WatchForDisplayEnd(TDisplayEndAct act)
{
    Act.store(act);
    Connection.store(act != nullptr ? X11Connection() : nullptr);
    if (act != nullptr && !Installed && Connection.load() != nullptr) {
        Previous = qInstallMessageHandler(OnMessage);
        Installed = true;
    }
}
