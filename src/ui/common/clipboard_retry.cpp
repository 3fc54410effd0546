/*
 * Repeats a clipboard action until it returns true or the tries run out, with a local event loop
 * between tries so that timers and painting go on.
 */
#include "ui/common/clipboard_retry.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <exception>

namespace {

bool Try(const TClipboardAttempt& attempt, QClipboard& clipboard)
{
    try {
        return attempt(clipboard);
    } catch (const std::exception&) {
        return false;
    }
}

// Keeps the program responsive while waiting; nothing ends the wait early.
void WaitProcessingEvents(int waitMs)
{
    QEventLoop loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

bool OpenClipboardWithRetry(const TClipboardAttempt& attempt, int waitMs)
{
    // Returns before the first try, so neither case spends time waiting.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr || !attempt)
        return false;
    for (int i = 0; i < ClipboardAttempts; ++i) {
        if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard != nullptr && Try(attempt, *clipboard))
            return true;
        // Three failures at the default 500 ms take about 1.5 seconds in total.
        WaitProcessingEvents(waitMs);
    }
    return false;
}

bool OpenClipboardWithRetry()
{
    return OpenClipboardWithRetry([](QClipboard&) { return true; });
}
