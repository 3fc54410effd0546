// The brush-tip pop-up: fixed tips, and the history of ten recent other tips.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "core/text_table.h"
#include "ui/mainwindow/brush_tip_menu.h"

namespace {

// Googletest builds a new fixture for each test, so each one starts with a fresh menu, while the
// caption texts are loaded once for the whole suite.
class BrushTipMenuTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }

    // Declared before the menu, which receives its address, and therefore destroyed after it.
    QWidget owner;
    TBrushTipMenu menu{&owner, Qt::black};

    // Hidden entries are skipped, so an empty result means that the user sees no history.
    QStringList historyCaptions() const
    {
        QStringList captions;
        for (const QAction* item : menu.historyItems())
            if (item->isVisible())
                captions << item->text();
        return captions;
    }
};

} // namespace

TEST_F(BrushTipMenuTest, StartsWithTheRoundSinglePixelCheckedAndNoHistory)
{
    EXPECT_EQ(menu.checkedItem(), menu.item(QStringLiteral("miSinglePixelRound")));
    EXPECT_EQ(TBrushTipMenu::tipOf(menu.item(QStringLiteral("miSquareBrush16x16"))),
              (TBrushTip{BtRectangle, 16, 16}));
    EXPECT_TRUE(historyCaptions().isEmpty());
    EXPECT_EQ(menu.menu()->objectName(), QStringLiteral("popupMenuBrushTips"));
}

TEST_F(BrushTipMenuTest, AKnownTipIsOnlyChecked)
{
    QAction* added = menu.addTip({BtRectangle, 4, 4});
    EXPECT_EQ(added, menu.item(QStringLiteral("miSquareBrush4x4")));
    EXPECT_TRUE(added->isChecked());
    EXPECT_TRUE(historyCaptions().isEmpty());

    // A tip that is not among the fixed ones enters the history once; asking for it again returns
    // the same action.
    QAction* first = menu.addTip({BtOval, 7, 3});
    EXPECT_EQ(menu.addTip({BtOval, 7, 3}), first);
    EXPECT_EQ(historyCaptions(), QStringList{QStringLiteral("Round 7x3")});
    EXPECT_FALSE(first->icon().isNull());
}

TEST_F(BrushTipMenuTest, AnEleventhTipDropsTheOldest)
{
    // Sides 20 to 30 make eleven tips for ten places. The newest comes first, so 30 leads, 21 is
    // last and 20 has dropped out.
    for (int side = 20; side < 31; ++side)
        menu.addTip({BtOval, side, 1});
    const QStringList captions = historyCaptions();
    ASSERT_EQ(captions.size(), TBrushTipMenu::HistoryLength);
    EXPECT_EQ(captions.front(), QStringLiteral("Round 30x1"));
    EXPECT_EQ(captions.back(), QStringLiteral("Round 21x1"));
    EXPECT_FALSE(captions.contains(QStringLiteral("Round 20x1")));
    EXPECT_EQ(menu.checkedItem(), menu.historyItems().front());
    // Each moved entry keeps its own tip.
    EXPECT_EQ(TBrushTipMenu::tipOf(menu.historyItems().back()), (TBrushTip{BtOval, 21, 1}));
}

TEST_F(BrushTipMenuTest, ATipTooLargeForATagEntersNothing)
{
    menu.addTip({BtOval, 5, 5});
    QAction* checked = menu.checkedItem();
    // A tag has twelve bits for a side, so 4095 is the largest and 4096 gets no entry. The tip
    // checked before stays checked.
    EXPECT_EQ(menu.addTip({BtOval, 4096, 2}), nullptr);
    EXPECT_EQ(historyCaptions(), QStringList{QStringLiteral("Round 5x5")});
    EXPECT_EQ(menu.checkedItem(), checked);
}

TEST_F(BrushTipMenuTest, ChoosingAnItemTellsTheOwner)
{
    QAction* chosen = nullptr;
    menu.onItemChosen = [&](QAction* item) { chosen = item; };
    // trigger() activates the action as a click would, so the callback has to be set before it.
    menu.item(QStringLiteral("miRoundBrush7x7"))->trigger();
    EXPECT_EQ(chosen, menu.item(QStringLiteral("miRoundBrush7x7")));
}
