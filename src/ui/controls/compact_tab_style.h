#pragma once

// A style for a tab bar that must show many tabs in a narrow window: the
// room beside each tab's text is a third of what the style underneath
// gives. Everything else is left to the style underneath.

#include <QProxyStyle>
#include <QString>

class TCompactTabStyle : public QProxyStyle
{
public:
    // Over a new instance of the style of this name (the application's, for
    // a widget that should look like the others).
    explicit TCompactTabStyle(const QString& baseStyleName);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};
