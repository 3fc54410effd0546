#pragma once

// A style for scroll bars whose value changes often: the groove and the
// arrow buttons are drawn by the style underneath once for each size, state
// and palette and copied afterwards, so that a new value draws only the
// slider. Everything else is left to the style underneath.

#include <QPixmap>
#include <QProxyStyle>
#include <QString>
#include <QSize>

class TCachedGrooveStyle : public QProxyStyle
{
public:
    // Over a new instance of the style of this name (the application's, for
    // a widget that should look like the others).
    explicit TCachedGrooveStyle(const QString& baseStyleName);
    // Over this style, which it owns.
    explicit TCachedGrooveStyle(QStyle* base);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    struct TKey
    {
        QSize size;
        qreal ratio = 0;
        int state = 0;
        int orientation = 0;
        int subControls = 0;
        int activeSubControls = 0;
        bool atMinimum = false;
        bool atMaximum = false;
        qint64 palette = 0;
        int colorGroup = 0;
        friend bool operator==(const TKey&, const TKey&) = default;
    };

    // The groove (drawn below the slider) and the buttons (drawn above it).
    mutable QPixmap FGroove;
    mutable QPixmap FButtons;
    mutable TKey FKey;
};
