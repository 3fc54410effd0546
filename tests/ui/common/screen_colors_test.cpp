/*
 * Checks how system colour values are resolved through the application palette and how a pixel is
 * read from the screen. Both give colours with red in the low byte, so QColor(0x11, 0x22, 0x33)
 * comes out as 0x00332211.
 */
#include "ui/common/screen_colors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>

namespace {

TEST(ScreenColors, SchemeColorsFollowTheCurrentPalette)
{
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette saved = QApplication::palette();
    QPalette scheme = saved;
    scheme.setColor(QPalette::Active, QPalette::Button, QColor(0x11, 0x22, 0x33));
    scheme.setColor(QPalette::Active, QPalette::Base, QColor(0xF0, 0xE0, 0xD0));
    QApplication::setPalette(scheme);
    struct TCase
    {
        uint32_t color;
        uint32_t resolved;
    };
    for (const TCase& c : {TCase{0x00332211, 0x00332211}, // a plain colour stays
                           TCase{0xFEFFFFFF, 0xFEFFFFFF}, // below the scheme's range
                           TCase{0xFF00000F, 0x00332211}, // button face, red in the low byte
                           TCase{0xFF000005, 0x00D0E0F0}, // window
                           TCase{0xFF000019, 0},          // an index the scheme lacks
                           TCase{0xFF0000FF, 0}})
        EXPECT_EQ(ResolveSystemColor(c.color), c.resolved) << std::hex << c.color;
    QApplication::setPalette(saved);
}

TEST(ScreenColors, ReadsThePixelShownOnTheScreen)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x20, 0x40, 0xC0));
    window.setPalette(palette);
    window.setGeometry(50, 60, 80, 40);
    window.show();
    // The pixel is read from the screen, not from the widget, so the window has to be exposed and
    // painted first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    EXPECT_EQ(GetScreenPixelColor(window.mapToGlobal(QPoint(10, 10))), 0x00C04020u);
    EXPECT_EQ(GetScreenPixelColor(QPoint(-100000, -100000)), 0u) << "off every screen";
}

} // namespace
