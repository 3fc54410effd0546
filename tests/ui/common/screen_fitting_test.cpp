/*
 * Checks the arithmetic that keeps windows on a screen: moving and shrinking a rectangle, limiting
 * a minimum size, and allowing for a window frame. The functions get plain rectangles, sizes and
 * margins, so no window is opened.
 */
#include "ui/common/screen_fitting.h"

#include <gtest/gtest.h>

namespace {

// The four values of a rectangle are left, top, width and height, not right and bottom.
struct FitCase
{
    const char* what;
    TRectangle window;
    TRectangle fitted;
};

// The available area of a 1600 x 1000 screen at scale 2 under a 30-pixel panel.
const TRectangle Area = TRectangle::fromValues(0, 0, 800, 485);

TEST(ScreenFittingTest, WindowsAreMovedTheLeastAndShrunkOnlyWhereTheyDoNotFit)
{
    // A window at 652 and 166 wide ends at 818, 18 past the area, so it moves to 634. One 500 high
    // cannot fit into 485, so its height is cut and its top becomes 0.
    const FitCase cases[] = {
        {"inside stays", TRectangle::fromValues(10, 20, 300, 200), TRectangle::fromValues(10, 20, 300, 200)},
        {"filling the area stays", Area, Area},
        {"past the right moves left", TRectangle::fromValues(652, 97, 166, 340),
         TRectangle::fromValues(634, 97, 166, 340)},
        {"past the bottom moves up", TRectangle::fromValues(50, 50, 700, 500), TRectangle::fromValues(50, 0, 700, 485)},
        {"left of the area moves right", TRectangle::fromValues(-40, 10, 100, 100),
         TRectangle::fromValues(0, 10, 100, 100)},
        {"above the area moves down", TRectangle::fromValues(5, -19, 100, 100), TRectangle::fromValues(5, 0, 100, 100)},
        {"laid out for a larger screen shrinks", TRectangle::fromValues(63, 106, 973, 845),
         TRectangle::fromValues(0, 0, 800, 485)},
        {"wholly off the screen comes back", TRectangle::fromValues(2000, 1500, 200, 100),
         TRectangle::fromValues(600, 385, 200, 100)},
    };
    for (const FitCase& c : cases) {
        const TRectangle fitted = FitRectangleIntoArea(c.window, Area);
        EXPECT_TRUE(fitted.equals(c.fitted)) << c.what << ": " << fitted.left << ", " << fitted.top << " "
                                             << fitted.width << " x " << fitted.height;
    }
}

TEST(ScreenFittingTest, AnAreaAwayFromTheOriginAndAnEmptyArea)
{
    // The area's own corner is the limit, not 0, 0: a window at 100, 0 goes to 1920, 40.
    const TRectangle second = TRectangle::fromValues(1920, 40, 1280, 984);
    EXPECT_TRUE(FitRectangleIntoArea(TRectangle::fromValues(100, 0, 400, 300), second)
                    .equals(TRectangle::fromValues(1920, 40, 400, 300)));
    // An empty area sets no limits, so even a huge window at a negative position comes back
    // unchanged.
    const TRectangle window = TRectangle::fromValues(-50, -50, 4000, 3000);
    EXPECT_TRUE(FitRectangleIntoArea(window, TRectangle::emptyRectangle()).equals(window));
}

TEST(ScreenFittingTest, TheMinimumSizeLeavesRoomForTheFrame)
{
    // The frame takes 8 + 8 = 16 from the width and 32 + 8 = 40 from the height. On 800 x 500 that
    // leaves 784 x 460, so only the height of 500 is cut. On 10 x 20 both would be negative, and 1
    // is the floor.
    const QMargins frame(8, 32, 8, 8);
    // A 1600 x 1000 screen at scale 1, 1.5 and 2.
    EXPECT_EQ(FittingMinimumSize(QSize(600, 500), QSize(1600, 1000), frame), QSize(600, 500));
    EXPECT_EQ(FittingMinimumSize(QSize(600, 500), QSize(1067, 667), frame), QSize(600, 500));
    EXPECT_EQ(FittingMinimumSize(QSize(600, 500), QSize(800, 500), frame), QSize(600, 460));
    // A tiny screen still leaves a window of one pixel.
    EXPECT_EQ(FittingMinimumSize(QSize(600, 500), QSize(10, 20), frame), QSize(1, 1));
}

TEST(ScreenFittingTest, AFrameNotDrawnYetIsAllowedForOnlyWhereTheWindowManagerPlacesTheWindowsOwnCorner)
{
    // openbox's frame at scale 1: a one-pixel border under a 19-pixel title.
    const QMargins frame(1, 20, 1, 1);
    const QPoint corner(622, 260);
    struct Case
    {
        const char* what;
        QMargins unseenFrame;
        bool managerPlacesFrame;
        QPoint target;
    };
    // Only the left and top margins shift the target: 622 + 1 and 260 + 20 give 623, 280. Empty
    // margins shift nothing.
    const Case cases[] = {
        {"the window's own corner placed: moved in by the frame", frame, false, QPoint(623, 280)},
        {"the frame's corner placed: where the frame goes", frame, true, corner},
        {"a frame Qt knows: Qt allows for it", QMargins(), false, corner},
        {"at scale 2, the frame in the program's pixels", QMargins(1, 10, 1, 1), false, QPoint(623, 270)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameCornerMoveTarget(corner, c.unseenFrame, c.managerPlacesFrame), c.target) << c.what;
}

} // namespace
