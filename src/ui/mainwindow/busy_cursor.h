/*
 * Pushes the wait cursor onto Qt's override stack and pops it when the scope ends, so nested
 * scopes pair up.
 */
#pragma once

#include <QCursor>
#include <QGuiApplication>

// The hourglass while a command runs.
class TBusyCursorScope
{
public:
    TBusyCursorScope() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursorScope() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursorScope(const TBusyCursorScope&) = delete;
    TBusyCursorScope& operator=(const TBusyCursorScope&) = delete;
};
