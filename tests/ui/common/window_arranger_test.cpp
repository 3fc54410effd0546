/*
 * Checks how windows are spread over a left, a middle and a right column of a target rectangle,
 * and how tool windows dock to their neighbours. Registering comes first, because it decides which
 * windows take part and in which column; arranging then writes their bounds. Most of the column
 * tests use a fake window that records what it is told, while the snap tests need real forms with
 * a frame and a main form set globally.
 */
#include "ui/common/window_arranger.h"

#include "ui/common/base_main_window.h"
#include "ui/common/tooling_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A window reduced to what the arrangement reads and writes.
class FakeWindow : public IArrangeableWindow
{
public:
    // A preferred height of -1 stands for no preference.
    explicit FakeWindow(TRectangle bounds, int32_t preferredHeight = -1) :
        bounds(bounds), preferredHeight(preferredHeight)
    {
    }

    TRectangle windowBounds() const override { return bounds; }
    // Counts its calls, so a test can tell a window that was left alone from one that was given
    // the bounds it already had.
    void setWindowBounds(const TRectangle& value) override
    {
        bounds = value;
        ++boundsSet;
    }
    bool isShownWindow() const override { return shown; }
    bool isPinnedWindow() const override { return pinned; }
    int32_t minimumWindowWidth() const override { return minimumWidth; }
    // Keeps the height the arranger offered, so it can be checked apart from the height the window
    // asks for.
    int32_t getPreferredHeight(int32_t precalculated) override
    {
        proposedHeight = precalculated;
        return preferredHeight;
    }
    TBaseForm* snapForm() override { return nullptr; }

    TRectangle bounds;
    int32_t preferredHeight;
    int32_t proposedHeight = 0;
    int32_t minimumWidth = 0;
    int boundsSet = 0;
    bool shown = true;
    bool pinned = false;
};

TRectangle Anywhere()
{
    return TRectangle::fromValues(0, 0, 100, 100);
}

struct ColumnWidthCase
{
    int32_t targetWidth;
    int32_t left, middle, right;
};

TEST(WindowArranger, SideColumnsTakeAFifthUpTo350)
{
    // A fifth of 2000 is 400 and is capped at 350; 1754 / 5 is 350.8 and also ends at 350. 999 / 5
    // truncates to 199, and the middle takes what is left: 999 - 2 * 199 = 601.
    for (const ColumnWidthCase c : {ColumnWidthCase{1000, 200, 600, 200}, ColumnWidthCase{2000, 350, 1300, 350},
                                    ColumnWidthCase{1754, 350, 1054, 350}, ColumnWidthCase{999, 199, 601, 199}}) {
        FakeWindow left(Anywhere()), middle(Anywhere()), right(Anywhere());
        TWindowArranger arranger;
        arranger.registerWindows({&left}, {&middle}, {&right}, false);
        arranger.arrangeWindows(TRectangle::fromValues(10, 20, c.targetWidth, 700));
        EXPECT_EQ(left.bounds, TRectangle::fromValues(10, 20, c.left, 700)) << c.targetWidth;
        EXPECT_EQ(middle.bounds, TRectangle::fromValues(10 + c.left, 20, c.middle, 700)) << c.targetWidth;
        EXPECT_EQ(right.bounds, TRectangle::fromValues(10 + c.left + c.middle, 20, c.right, 700)) << c.targetWidth;
    }
}

TEST(WindowArranger, EmptyColumnsHandTheirWidthOn)
{
    const TRectangle target = TRectangle::fromValues(0, 0, 1000, 600);
    {
        // Only the right column: the empty left one takes the rest.
        FakeWindow right(Anywhere());
        TWindowArranger arranger;
        arranger.registerWindows({}, {}, {&right}, false);
        arranger.arrangeWindows(target);
        EXPECT_EQ(right.bounds, TRectangle::fromValues(800, 0, 200, 600));
    }
    {
        FakeWindow left(Anywhere()), right(Anywhere());
        // The minimum of 260 overrides the fifth, which is 200. With no middle column the left one
        // is not held to a fifth and takes 1000 - 260 = 740.
        right.minimumWidth = 260;
        TWindowArranger arranger;
        arranger.registerWindows({&left}, {}, {&right}, false);
        arranger.arrangeWindows(target);
        EXPECT_EQ(left.bounds, TRectangle::fromValues(0, 0, 740, 600));
        EXPECT_EQ(right.bounds, TRectangle::fromValues(740, 0, 260, 600));
    }
    {
        FakeWindow middle(Anywhere());
        TWindowArranger arranger;
        arranger.registerWindows({}, {&middle}, {}, false);
        arranger.arrangeWindows(target);
        EXPECT_EQ(middle.bounds, target);
    }
}

struct ColumnHeightCase
{
    const char* what;
    std::vector<int32_t> preferred;
    std::vector<int32_t> expectedHeights;
};

TEST(WindowArranger, ColumnSharesItsHeightAndTheLastWindowEndsAtTheBottom)
{
    // Windows without a preference split what the others leave: (900 - 200) / 2 = 350. The last
    // window absorbs any difference, so seven equal shares of 128 end with 900 - 6 * 128 = 132,
    // and a last window that prefers 100 still gets 700 when the others are fixed. If the fixed
    // heights exceed the column the rest is negative, 900 - 1000 = -100, which the fake stores
    // unchanged.
    const ColumnHeightCase cases[] = {
        {"no preference", {-1, -1, -1}, {300, 300, 300}},
        {"first prefers 200", {200, -1, -1}, {200, 350, 350}},
        {"last prefers 100", {-1, -1, 100}, {400, 400, 100}},
        {"uneven share", {-1, -1, -1, -1, -1, -1, -1}, {128, 128, 128, 128, 128, 128, 132}},
        {"all fixed", {100, 100, 100}, {100, 100, 700}},
        {"fixed exceed the column", {500, 500, -1}, {500, 500, -100}},
    };
    const TRectangle target = TRectangle::fromValues(50, 40, 1000, 900);
    for (const ColumnHeightCase& c : cases) {
        // The column holds raw pointers, so each window has its own allocation; a plain vector of
        // windows would move them as it grows.
        std::vector<std::unique_ptr<FakeWindow>> windows;
        TWindowArranger::TWindows column;
        for (const int32_t preferred : c.preferred) {
            windows.push_back(std::make_unique<FakeWindow>(Anywhere(), preferred));
            column.push_back(windows.back().get());
        }
        TWindowArranger arranger;
        arranger.registerWindows(column, {}, {}, false);
        arranger.arrangeWindows(target);
        int32_t y = target.top;
        for (size_t i = 0; i < windows.size(); ++i) {
            const FakeWindow& window = *windows[i];
            // The offer is the plain share, whatever the other windows prefer: 300 for three
            // windows, 128 for seven.
            EXPECT_EQ(window.proposedHeight, 900 / static_cast<int32_t>(windows.size())) << c.what;
            EXPECT_EQ(window.bounds.top, y) << c.what << " window " << i;
            EXPECT_EQ(window.bounds.height, c.expectedHeights[i]) << c.what << " window " << i;
            y += window.bounds.height;
        }
        EXPECT_EQ(y, target.top + target.height) << c.what;
    }
}

TEST(WindowArranger, SingleListSortsWindowsIntoColumnsByWhereTheyAre)
{
    const TRectangle target = TRectangle::fromValues(100, 50, 1000, 600);
    // Left column: left edge before 100 + 100; right column: centre past 100 + 800.
    FakeWindow lower(TRectangle::fromValues(150, 400, 80, 80));
    FakeWindow upper(TRectangle::fromValues(199, 60, 80, 80));
    FakeWindow middle(TRectangle::fromValues(200, 70, 80, 80));
    FakeWindow right(TRectangle::fromValues(861, 90, 80, 80));
    FakeWindow notQuiteRight(TRectangle::fromValues(860, 90, 80, 80));
    FakeWindow outside(TRectangle::fromValues(1100, 50, 80, 80));
    // This window and the pinned one lie within the left column's range, so only their flags keep
    // them out.
    FakeWindow hidden(TRectangle::fromValues(150, 200, 80, 80));
    hidden.shown = false;
    FakeWindow pinned(TRectangle::fromValues(150, 300, 80, 80));
    pinned.pinned = true;

    TWindowArranger arranger;
    // The lower window comes before the upper one, so the left column has the right order only if
    // it is sorted by top edge.
    arranger.registerWindows({&lower, &outside, &right, &hidden, &pinned, &notQuiteRight, &middle, &upper}, true);
    arranger.arrangeWindows(target);

    EXPECT_EQ(arranger.leftWindows(), (TWindowArranger::TWindows{&upper, &lower}));
    EXPECT_EQ(arranger.middleWindows(), (TWindowArranger::TWindows{&middle, &notQuiteRight}));
    EXPECT_EQ(arranger.rightWindows(), (TWindowArranger::TWindows{&right}));
    EXPECT_EQ(upper.bounds, TRectangle::fromValues(100, 50, 200, 300));
    EXPECT_EQ(lower.bounds, TRectangle::fromValues(100, 350, 200, 300));
    EXPECT_EQ(right.bounds, TRectangle::fromValues(900, 50, 200, 600));
    for (const FakeWindow* untouched : {&outside, &hidden, &pinned})
        EXPECT_EQ(untouched->boundsSet, 0);
}

TEST(WindowArranger, NothingRegisteredChangesNothing)
{
    // Hidden windows are filtered out of explicit column lists too, so arranging has to cope with
    // three empty columns.
    FakeWindow hidden(Anywhere());
    hidden.shown = false;
    TWindowArranger arranger;
    arranger.registerWindows({&hidden}, {}, {}, false);
    arranger.arrangeWindows(TRectangle::fromValues(0, 0, 1000, 600));
    arranger.registerWindows({&hidden}, false);
    arranger.arrangeWindows(TRectangle::fromValues(0, 0, 1000, 600));
    arranger.autoSnapWindows({});
    EXPECT_EQ(hidden.boundsSet, 0);
}

// Provides a real main form that covers x from 100 to 500, so docking to its right side means a
// left edge of 500.
class WindowArrangerSnapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mainForm.setSnapTarget(true);
        // Shown first: the outer size includes the frame only from then on.
        mainForm.show();
        mainForm.setPosition(TRectangle::fromValues(100, 100, 400, 300));
        TBaseForm::setMainForm(&mainForm);
    }
    // Clears the static pointer while mainForm still exists; the member is destroyed only after
    // TearDown.
    void TearDown() override { TBaseForm::setMainForm(nullptr); }

    static void place(TToolingForm& form, int left, int top, int width, int height)
    {
        form.show();
        form.setWindowBounds(TRectangle::fromValues(left, top, width, height));
    }

    TBaseMainWindow mainForm;
};

TEST_F(WindowArrangerSnapTest, WindowsDockToTheMainWindowThenToTheLargest)
{
    TToolingForm large(nullptr), small(nullptr);
    // Beside the main window's right side, 5 pixels off.
    place(large, 505, 120, 150, 200);
    // Beside the large window once that has docked, 8 pixels off.
    place(small, 658, 130, 100, 100);

    TWindowArranger arranger;
    // The large window moves from 505 to 500, which takes its right edge from 655 to 650. The
    // small one ends at 650, not 655, which shows that the larger window is docked first. Only the
    // left edges change.
    arranger.autoSnapWindows({&large, &small});

    EXPECT_EQ(large.windowBounds(), TRectangle::fromValues(500, 120, 150, 200));
    EXPECT_EQ(small.windowBounds(), TRectangle::fromValues(650, 130, 100, 100));
}

TEST_F(WindowArrangerSnapTest, ASingleWindowStaysWhereItIsAwayFromTheMainWindow)
{
    TToolingForm alone(nullptr);
    // This is 200 pixels from the main window's right side, too far to dock, and the list has no
    // other window to dock to.
    place(alone, 700, 120, 150, 200);
    TWindowArranger arranger;
    arranger.autoSnapWindows({&alone});
    EXPECT_EQ(alone.windowBounds(), TRectangle::fromValues(700, 120, 150, 200));
}

TEST_F(WindowArrangerSnapTest, ToolWindowsKeepTheirMinimumHeightWhenAColumnOverflows)
{
    TToolingForm first(nullptr), last(nullptr);
    place(first, 0, 0, 100, 100);
    place(last, 0, 0, 100, 100);
    // Wraps a real form to give it a fixed preference of 700, more than the 600 pixel column. It
    // keeps a reference, so the form has to outlive it.
    struct Fixed : IArrangeableWindow
    {
        explicit Fixed(TToolingForm& form) : form(form) {}
        TRectangle windowBounds() const override { return form.windowBounds(); }
        void setWindowBounds(const TRectangle& bounds) override { form.setWindowBounds(bounds); }
        bool isShownWindow() const override { return true; }
        bool isPinnedWindow() const override { return false; }
        int32_t minimumWindowWidth() const override { return 0; }
        int32_t getPreferredHeight(int32_t) override { return 700; }
        TBaseForm* snapForm() override { return &form; }
        TToolingForm& form;
    } tall(first);
    TWindowArranger arranger;
    arranger.registerWindows({&tall, &last}, {}, {}, false);
    arranger.arrangeWindows(TRectangle::fromValues(0, 0, 1000, 600));
    EXPECT_EQ(first.windowBounds(), TRectangle::fromValues(0, 0, 1000, 700));
    // What remains is 600 - 700 = -100, which the form raises to its minimum height. Its top still
    // follows the first window, at 700 and so below the target's bottom.
    EXPECT_EQ(last.windowBounds(), TRectangle::fromValues(0, 700, 1000, TToolingForm::MinimumFormHeight));
}

} // namespace
