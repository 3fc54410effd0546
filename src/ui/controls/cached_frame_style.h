#pragma once

// A style for a line edit whose text changes often: its frame is drawn by
// the style underneath once for each size, state and palette and copied
// afterwards, so that a new text does not draw the rounded, smoothed frame
// again. Everything else is left to the style underneath.

#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QString>
#include <QRect>

class TCachedFrameStyle : public QProxyStyle
{
public:
    // Over a new instance of the style of this name (the application's, for
    // a widget that should look like the others).
    explicit TCachedFrameStyle(const QString& baseStyleName);
    // Over this style, which it owns.
    explicit TCachedFrameStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    struct TKey
    {
        QSize size;
        qreal ratio = 0;
        int state = 0;
        qint64 palette = 0;
        int colorGroup = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        int features = 0;
        friend bool operator==(const TKey&, const TKey&) = default;
    };

    mutable QPixmap FFrame;
    mutable TKey FKey;
};
