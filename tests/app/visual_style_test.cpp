#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cstdlib>

#include "app/visual_style.h"
#include "ui/common/tooling_form.h"

namespace {

// Puts the style and palette the test found back, whichever it applied.
class VisualStyleTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        QApplication::setStyle(QStyleFactory::create(styleName));
        QApplication::setPalette(palette);
    }

    const QString styleName = QApplication::style()->name();
    const QPalette palette = QApplication::palette();
};

// How far the text of a menu item stands out from the item's background: the
// largest difference in grey level between any of its pixels and the most
// common (background) colour.
int TextContrast(const QImage& shot, const QRect& item)
{
    QHash<QRgb, int> counts;
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x)
            ++counts[shot.pixel(x, y)];
    const QRgb background = std::max_element(counts.constKeyValueBegin(), counts.constKeyValueEnd(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; })
                                ->first;
    int contrast = 0;
    for (auto it = counts.constKeyValueBegin(); it != counts.constKeyValueEnd(); ++it)
        contrast = std::max(contrast, std::abs(qGray(it->first) - qGray(background)));
    return contrast;
}

} // namespace

// Both styles hand their title-bar colours to the tool windows.
TEST_F(VisualStyleTest, ToolWindowsTakeTheTitleBarColoursOfTheStyle)
{
    for (const bool dark : {false, true}) {
        ApplyVisualStyle(dark);
        EXPECT_EQ(TToolingForm::colors().activeTitleBar, UserInterfaceColors.activeTitleBar) << dark;
        EXPECT_EQ(TToolingForm::colors().inactiveTitleText, UserInterfaceColors.inactiveTitleText) << dark;
    }
}

// A disabled menu item reads fainter than an enabled one in either style: no
// bright emboss under its text on the dark style.
TEST_F(VisualStyleTest, DisabledMenuItemsStandOutLessThanEnabledOnes)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ApplyVisualStyle(dark);
        QMenu menu;
        QAction* enabled = menu.addAction(QStringLiteral("Save Project as..."));
        QAction* disabled = menu.addAction(QStringLiteral("Save Project as..."));
        disabled->setEnabled(false);
        menu.popup(QPoint(0, 0));
        const QImage shot = menu.grab().toImage();
        menu.close();

        const int enabledContrast = TextContrast(shot, menu.actionGeometry(enabled));
        const int disabledContrast = TextContrast(shot, menu.actionGeometry(disabled));
        EXPECT_GT(enabledContrast, 120);
        // Fainter, but still readable.
        EXPECT_LT(disabledContrast * 4, enabledContrast * 3) << enabledContrast << " " << disabledContrast;
        EXPECT_GT(disabledContrast, 30);
    }
}
