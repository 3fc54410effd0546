/*
 * Checks that the start-up window carries its title and becomes visible once shown.
 */
#include <gtest/gtest.h>

#include "app/startup_window.h"

TEST(StartupWindow, IsTitledTessary)
{
    auto window = CreateStartupWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessary"));
    window->show();
    EXPECT_TRUE(window->isVisible());
}
