/*
 * Asks the style underneath for each metric and divides the horizontal tab room by three, dropping
 * the remainder.
 */
#include "ui/controls/compact_tab_style.h"

TCompactTabStyle::TCompactTabStyle(const QString& baseStyleName) : QProxyStyle(baseStyleName) {}

int TCompactTabStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_TabBarTabHSpace ? base / 3 : base;
}
