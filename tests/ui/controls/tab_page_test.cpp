/*
 * Sets a TTabPage against a plain QWidget page in a second tab widget: both must look the same
 * pixel for pixel, yet a change on the TTabPage must not repaint the tab widget around it. Grabbed
 * images give the look, and an event filter counts the paints.
 */
#include "ui/controls/tab_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Counts the paint events a widget receives.
class TPaintCount : public QObject
{
public:
    explicit TPaintCount(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Lets the event through, so counting does not stop the widget from painting.
        return false;
    }
};

// Two tab widgets alike, one with a TTabPage, one with a plain page, each
// page with a label.
class TabPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (QTabWidget* tabs : {&withPage, &withPlainPage}) {
            // QWidget::setStyle does not take ownership, so the fixture keeps the style.
            tabs->setStyle(fusion.get());
            tabs->resize(240, 120);
        }
        auto* page = new TTabPage;
        label = new QLabel(QStringLiteral("12"), page);
        label->setGeometry(10, 10, 40, 16);
        withPage.addTab(page, QStringLiteral("First"));
        withPage.addTab(new TTabPage, QStringLiteral("Second"));
        auto* plain = new QWidget;
        (new QLabel(QStringLiteral("12"), plain))->setGeometry(10, 10, 40, 16);
        withPlainPage.addTab(plain, QStringLiteral("First"));
        withPlainPage.addTab(new QWidget, QStringLiteral("Second"));
        withPage.show();
        withPlainPage.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&withPage));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&withPlainPage));
    }

    // Declared before the tab widgets and so destroyed after them, as they use it until their end.
    std::unique_ptr<QStyle> fusion{QStyleFactory::create(QStringLiteral("Fusion"))};
    QTabWidget withPage;
    QTabWidget withPlainPage;
    QLabel* label = nullptr;
};

TEST_F(TabPageTest, LooksLikeAPlainPageAlsoAfterAResize)
{
    EXPECT_EQ(withPage.grab().toImage(), withPlainPage.grab().toImage());
    withPage.resize(300, 160);
    withPlainPage.resize(300, 160);
    QApplication::processEvents();
    EXPECT_EQ(withPage.grab().toImage(), withPlainPage.grab().toImage());
}

TEST_F(TabPageTest, AChangeOnThePageLeavesTheTabWidgetUnpainted)
{
    // Paints still pending from showing the windows are done before the counters are installed.
    QApplication::processEvents();
    TPaintCount tabsPaints(&withPage);
    TPaintCount pagePaints(withPage.widget(0));
    label->setText(QStringLiteral("13"));
    QApplication::processEvents();
    EXPECT_EQ(tabsPaints.count, 0);
    EXPECT_EQ(pagePaints.count, 1);
    // Comes after the counts because grabbing paints the widgets too. The lambda makes the same
    // change to the plain page's label, its only child, before that page is grabbed.
    EXPECT_EQ(withPage.grab().toImage(), [this] {
        static_cast<QLabel*>(withPlainPage.widget(0)->children().at(0))->setText(QStringLiteral("13"));
        return withPlainPage.grab().toImage();
    }());
}

} // namespace
