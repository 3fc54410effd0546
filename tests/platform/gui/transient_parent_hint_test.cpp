#include "platform/gui/transient_parent_hint.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWindow>

namespace {

// The tests run on the offscreen platform, which offers an X11 interface
// (for its own GL use) without X11 windows behind it.
TEST(TransientParentHintTest, NothingIsWrittenOffX11)
{
    QWindow owner;
    QWindow tool;
    tool.setFlags(Qt::Tool);
    tool.setTransientParent(&owner);
    owner.show();
    tool.show();
    QCoreApplication::processEvents();
    ASSERT_NE(tool.handle(), nullptr);
    EXPECT_FALSE(RenewTransientParentHint(tool));
}

TEST(TransientParentHintTest, AWindowWithoutOwnerOrNativeWindowIsLeftAlone)
{
    QWindow alone;
    EXPECT_FALSE(RenewTransientParentHint(alone));
    EXPECT_EQ(alone.handle(), nullptr);
}

} // namespace
