#include "app/visual_style.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "ui/common/tooling_form.h"

TUserInterfaceColors UserInterfaceColors;

namespace {

QPalette DarkPalette()
{
    QPalette palette;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(220, 220, 220);
    const QColor disabledText(128, 128, 128);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(55, 132, 168));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(5, 172, 234));
    // The bevel shades of a dark face; left alone they stay those of the
    // light palette, near white.
    palette.setColor(QPalette::Light, QColor(75, 75, 80));
    palette.setColor(QPalette::Midlight, QColor(60, 60, 64));
    palette.setColor(QPalette::Mid, QColor(38, 38, 40));
    palette.setColor(QPalette::Dark, QColor(25, 25, 27));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    // Disabled text is embossed with the light shade: on a dark face the
    // emboss would outshine the grey text, so it takes the face's colour.
    palette.setColor(QPalette::Disabled, QPalette::Light, window);
    return palette;
}

// The system's look as the application started, to go back to after the
// dark style was shown (the first-run dialog shows each choice at once).
struct TSystemLook
{
    QString styleName;
    QPalette palette;
};

const TSystemLook& SystemLook()
{
    static const TSystemLook look{QApplication::style()->name(), QApplication::palette()};
    return look;
}

bool DarkStyleShown = false;

} // namespace

void ApplyVisualStyle(bool useDarkSkin)
{
    const TSystemLook& systemLook = SystemLook();
    TUserInterfaceColors colors;
    colors.activeSelection = QColor(55, 132, 168);
    colors.inactiveSelection = QColor(63, 90, 110);
    colors.emphasisText = QColor(5, 172, 234);
    if (useDarkSkin) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const QPalette palette = DarkPalette();
        QApplication::setPalette(palette);
        DarkStyleShown = true;
        colors.activeTitleBar = palette.color(QPalette::Highlight);
        colors.activeTitleText = palette.color(QPalette::HighlightedText);
        colors.inactiveTitleBar = palette.color(QPalette::Inactive, QPalette::Window);
        colors.inactiveTitleText = palette.color(QPalette::Inactive, QPalette::WindowText);
        colors.workSpace = palette.color(QPalette::Dark);
        colors.activeFrameBorder = Qt::white;
        colors.activeFrameDashes = Qt::black;
    } else {
        if (DarkStyleShown) {
            QApplication::setStyle(QStyleFactory::create(systemLook.styleName));
            QApplication::setPalette(systemLook.palette);
            DarkStyleShown = false;
        }
        colors.activeTitleBar = QColor(0, 134, 192);
        colors.activeTitleText = Qt::white;
        colors.inactiveTitleBar = QColor(56, 56, 128);
        colors.inactiveTitleText = Qt::white;
        colors.workSpace = QApplication::palette().color(QPalette::Dark);
        colors.activeFrameBorder = Qt::black;
        colors.activeFrameDashes = Qt::white;
    }
    UserInterfaceColors = colors;
    // Tool windows draw their own title bars in these colours.
    TToolingForm::setColors({colors.activeTitleBar, colors.activeTitleText, colors.inactiveTitleBar,
                             colors.inactiveTitleText});
}
