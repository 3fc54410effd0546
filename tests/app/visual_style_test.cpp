#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/visual_style.h"
#include "core/ui_events.h"
#include "ui/dialogs/dlg_notification.h"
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

double RelativeLuminance(QRgb colour)
{
    const auto linear = [](int channel) {
        const double value = channel / 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

// The contrast of a label's text on the screen, as the web's accessibility
// guidelines count it (1 to 21): its most common colour is the background,
// the pixel that stands out most from it the text.
double WcagContrast(const QImage& shot, const QRect& label)
{
    QHash<QRgb, int> counts;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            ++counts[shot.pixel(x, y)];
    const QRgb background = std::max_element(counts.constKeyValueBegin(), counts.constKeyValueEnd(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; })
                                ->first;
    double contrast = 1;
    for (auto it = counts.constKeyValueBegin(); it != counts.constKeyValueEnd(); ++it) {
        const double a = RelativeLuminance(it->first);
        const double b = RelativeLuminance(background);
        contrast = std::max(contrast, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
    }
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

// Every kind of notice reads in the light and the dark style: its text, its
// "X" and its "Got it" stand out from its face by at least 4.5 : 1.
TEST_F(VisualStyleTest, NoticesOfEveryKindReadInBothStyles)
{
    const struct
    {
        const char* name;
        bool dark;
    } looks[] = {{"light", false}, {"dark", true}};
    const std::pair<TNotificationKind, const char*> kinds[] = {
        {nkInfo, "information"}, {nkWarning, "warning"}, {nkError, "error"}};
    for (const auto& look : looks) {
        if (look.dark) {
            ApplyVisualStyle(true);
        } else {
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            QApplication::setPalette(QApplication::style()->standardPalette());
        }
        for (const auto& [kind, kindName] : kinds) {
            SCOPED_TRACE(std::string(look.name) + " " + kindName);
            auto notice = std::make_unique<TDlgNotification>(QStringLiteral("At least one Layer had no Transparency"),
                                                             kind, false, QString(), 20000);
            notice->showNotification();
            const QImage shot = notice->grab().toImage();
            for (const QLabel* label : {notice->textArea(), notice->closeLabel(), notice->gotItLabel()}) {
                const QRect place(label->mapTo(notice.get(), QPoint(0, 0)), label->size());
                EXPECT_GE(WcagContrast(shot, place), 4.5) << label->objectName().toStdString();
            }
        }
    }
}
