#pragma once

// Answers a modal dialog from inside its event loop: `answer` runs on the
// first modal widget of type T once it is open.

#include <QApplication>
#include <QTimer>

#include <functional>

template <typename T>
void WhenModalOpen(std::function<void(T&)> answer)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        answer(*dialog);
    });
    poll->start(5);
}
