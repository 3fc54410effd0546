/*
 * Maps a stored integer to a DPI mode, and the mode to Qt's settings: dpiNone through an
 * environment variable, the other two through the rounding policy.
 */
#include "app/dpi_awareness.h"

#include <QGuiApplication>

#include "core/preferences.h"

TDpiAwareness StoredDpiAwareness()
{
    const int32_t stored =
        ReadRegistryInteger(QStringLiteral("Preferences"), QStringLiteral("dpiAwareness"), dpiPerMonitor);
    // A number outside the enum's range, such as -1, becomes dpiPerMonitor instead of being cast.
    return stored >= 0 && stored < TDpiAwarenessCount ? static_cast<TDpiAwareness>(stored) : dpiPerMonitor;
}

void ApplyDpiAwareness(TDpiAwareness awareness)
{
    switch (awareness) {
    case dpiNone:
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        break;
    case dpiPerMonitor:
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
        break;
    case dpiGdiScaling:
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
        break;
    }
}
