#include <gtest/gtest.h>

#include "app/visual_style.h"
#include "ui/common/tooling_form.h"

// Both styles hand their title-bar colours to the tool windows.
TEST(VisualStyle, ToolWindowsTakeTheTitleBarColoursOfTheStyle)
{
    for (const bool dark : {true, false}) {
        ApplyVisualStyle(dark);
        EXPECT_EQ(TToolingForm::colors().activeTitleBar, UserInterfaceColors.activeTitleBar) << dark;
        EXPECT_EQ(TToolingForm::colors().inactiveTitleText, UserInterfaceColors.inactiveTitleText) << dark;
    }
}
