#include "ui/common/delayed_sub_menu_handler.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A group button in a window, its menu, and the popups asked for.
class DelayedSubMenuHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setGeometry(100, 100, 200, 100);
        button = new QToolButton(&window);
        button->setGeometry(10, 20, 32, 32);
        window.show();
        menu.addAction("Curve");
        QObject::connect(button, &QToolButton::clicked, [this] { ++clicks; });
        handler.attach(button, &menu);
        handler.setMenuPopup([this](QMenu& shown, const QPoint& at) {
            EXPECT_EQ(&shown, &menu);
            // The button has had its release when the menu shows.
            EXPECT_FALSE(button->isDown());
            EXPECT_EQ(clicks, 1);
            popupAt = at;
            EXPECT_TRUE(handler.menuOpeningInProgress());
            handler.disableSubMenuDelayedOpen(); // ignored while opening
        });
    }

    QWidget window;
    QToolButton* button = nullptr;
    QMenu menu;
    TDelayedSubMenuHandler handler;
    int clicks = 0;
    std::optional<QPoint> popupAt;
};

TEST_F(DelayedSubMenuHandlerTest, AHoldClicksAndThenOpensTheMenuAtTheTopRightCorner)
{
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(handler.isArmed());
    EXPECT_TRUE(button->isDown());
    handler.subMenuOpenTimerTimer(); // the 200 ms are up
    ASSERT_TRUE(popupAt.has_value());
    EXPECT_EQ(*popupAt, button->mapToGlobal(QPoint(32, 0)));
    EXPECT_FALSE(handler.isArmed());
    EXPECT_FALSE(handler.menuOpeningInProgress());
    // The user's own release after the menu is no second click.
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

TEST_F(DelayedSubMenuHandlerTest, AShortPressIsAClickWithoutMenu)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(handler.isArmed());
    handler.subMenuOpenTimerTimer(); // a late timer finds nothing armed
    EXPECT_FALSE(popupAt.has_value());
    // The right button does not arm it.
    QTest::mousePress(button, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(handler.isArmed());
}

TEST_F(DelayedSubMenuHandlerTest, TheTimerFiresAfterTheDelay)
{
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::qWait(TDelayedSubMenuHandler::OpenDelayMs / 4);
    EXPECT_FALSE(popupAt.has_value());
    EXPECT_TRUE(QTest::qWaitFor([this] { return popupAt.has_value(); }, 5000));
}

} // namespace
