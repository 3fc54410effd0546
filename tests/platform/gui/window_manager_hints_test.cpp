#include "platform/gui/window_manager_hints.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWindow>

namespace {

// The tests run on the offscreen platform, which offers an X11 interface
// (for its own GL use) without X11 windows behind it.
class WindowManagerHintsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tool.setFlags(Qt::Tool);
        tool.setTransientParent(&owner);
        owner.show();
        tool.show();
        QCoreApplication::processEvents();
        ASSERT_NE(tool.handle(), nullptr);
    }

    QWindow owner;
    QWindow tool;
};

TEST_F(WindowManagerHintsTest, NothingIsSentOffX11)
{
    EXPECT_FALSE(RenewTransientParentHint(tool));
    EXPECT_TRUE(ExpectedFrameMargins(owner).isNull());
}

TEST(WindowManagerHintsWithoutWindowTest, AWindowWithoutOwnerOrNativeWindowIsLeftAlone)
{
    QWindow alone;
    EXPECT_FALSE(RenewTransientParentHint(alone));
    EXPECT_TRUE(ExpectedFrameMargins(alone).isNull());
    EXPECT_EQ(alone.handle(), nullptr);
}

} // namespace
