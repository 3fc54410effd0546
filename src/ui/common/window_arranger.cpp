/*
 * Stacks tool windows in columns over a target area, or snaps them to the main window and to each
 * other. arrangeWindows works on the lists that registerWindows filled, so registering comes
 * first; when the three column lists are empty, the windows' present positions choose the columns.
 * layoutColumn works out a whole column before it moves its first window. autoSnapWindows uses
 * none of the lists, only the windows passed to it.
 */
#include "ui/common/window_arranger.h"

#include "ui/common/base_form.h"

#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int32_t MaximumSideColumnWidth = 350;

// Removes in place and keeps the order of the rest, which is the stacking order from top to
// bottom.
void DropUnused(TWindowArranger::TWindows& windows, bool ignorePinned)
{
    std::erase_if(windows, [ignorePinned](const IArrangeableWindow* window) {
        return !window->isShownWindow() || (ignorePinned && window->isPinnedWindow());
    });
}

int32_t WidestMinimum(const TWindowArranger::TWindows& windows)
{
    int32_t widest = 0;
    for (const IArrangeableWindow* window : windows)
        widest = std::max(widest, window->minimumWindowWidth());
    return widest;
}

// The product is taken in 64 bits because two 32-bit sides can exceed the 32-bit range.
int64_t Area(const TRectangle& bounds)
{
    return static_cast<int64_t>(bounds.width) * bounds.height;
}

} // namespace

void TWindowArranger::registerWindows(const TWindows& left, const TWindows& middle, const TWindows& right,
                                      bool ignorePinned)
{
    FLeftWindowList = left;
    FMiddleWindowList = middle;
    FRightWindowList = right;
    FAllWindowList.clear();
    FAllWindowList.insert(FAllWindowList.end(), left.begin(), left.end());
    FAllWindowList.insert(FAllWindowList.end(), middle.begin(), middle.end());
    FAllWindowList.insert(FAllWindowList.end(), right.begin(), right.end());
    // The combined list is filtered like the columns. If filtering empties all three columns,
    // arrangeWindows falls back to this list, which is then empty too, so no hidden window slips
    // back in.
    for (TWindows* list : {&FLeftWindowList, &FMiddleWindowList, &FRightWindowList, &FAllWindowList})
        DropUnused(*list, ignorePinned);
}

void TWindowArranger::registerWindows(const TWindows& windows, bool ignorePinned)
{
    // Empty column lists are the sign for arrangeWindows to choose the columns by position.
    FLeftWindowList.clear();
    FMiddleWindowList.clear();
    FRightWindowList.clear();
    FAllWindowList = windows;
    DropUnused(FAllWindowList, ignorePinned);
    // Sorting by top edge makes the columns stack in the order seen on the screen; windows with
    // equal tops keep the order they were passed in.
    std::stable_sort(FAllWindowList.begin(), FAllWindowList.end(),
                     [](const IArrangeableWindow* a, const IArrangeableWindow* b) {
                         return a->windowBounds().top < b->windowBounds().top;
                     });
}

void TWindowArranger::distributeByPosition()
{
    const TRectangle& target = FTargetAreaAtScreen;
    // For a target from 0 with width 1920 the limits are 192 and 1536. A window starting at 100
    // goes left; one at 1400 with width 400 has its centre at 1600 and goes right; one at 600 with
    // width 800 has its centre at 1000 and goes to the middle. The left edge is tested first, so a
    // wide window starting at 0 counts as left wherever its centre lies.
    const int64_t leftLimit = static_cast<int64_t>(target.left) + target.width / 10;
    const int64_t rightLimit = static_cast<int64_t>(target.left) + target.width - target.width / 5;
    for (IArrangeableWindow* window : FAllWindowList) {
        // A window entirely outside the target joins no column and keeps its place.
        const TRectangle bounds = window->windowBounds();
        if (!bounds.overlapsWith(target))
            continue;
        if (bounds.left < leftLimit)
            FLeftWindowList.push_back(window);
        else if (static_cast<int64_t>(bounds.left) + bounds.width / 2 > rightLimit)
            FRightWindowList.push_back(window);
        else
            FMiddleWindowList.push_back(window);
    }
}

void TWindowArranger::arrangeWindows(const TRectangle& targetAreaAtScreen)
{
    FTargetAreaAtScreen = targetAreaAtScreen;
    if (FLeftWindowList.empty() && FMiddleWindowList.empty() && FRightWindowList.empty())
        distributeByPosition();

    const int32_t targetWidth = FTargetAreaAtScreen.width;
    // A width of 1920 gives side columns of 350 (a fifth would be 384) and a middle of 1220,
    // unless a window's minimum width asks for more.
    const int32_t side = std::min(targetWidth / 5, MaximumSideColumnWidth);
    int32_t rightWidth = std::max(side, WidestMinimum(FRightWindowList));
    int32_t leftWidth = std::max(side, WidestMinimum(FLeftWindowList));
    int32_t middleWidth = std::max(targetWidth - rightWidth - leftWidth, WidestMinimum(FMiddleWindowList));

    // An empty column hands its width on.
    if (FRightWindowList.empty()) {
        // The order matters: the sides hand their width to the middle first, and an empty middle
        // then passes all it holds to the left. With 1920 and only left windows, the left column
        // ends up 1920 wide. With only right windows, leftWidth becomes 1570 and serves as the
        // offset that keeps the right column at the right edge.
        middleWidth += rightWidth;
        rightWidth = 0;
    }
    if (FLeftWindowList.empty()) {
        middleWidth += leftWidth;
        leftWidth = 0;
    }
    if (FMiddleWindowList.empty()) {
        leftWidth += middleWidth;
        middleWidth = 0;
    }

    const int32_t x = FTargetAreaAtScreen.left;
    if (!FRightWindowList.empty())
        layoutColumn(FRightWindowList, x + leftWidth + middleWidth, rightWidth);
    if (!FMiddleWindowList.empty())
        layoutColumn(FMiddleWindowList, x + leftWidth, middleWidth);
    if (!FLeftWindowList.empty())
        layoutColumn(FLeftWindowList, x, leftWidth);
}

void TWindowArranger::layoutColumn(const TWindows& column, int32_t x, int32_t width) const
{
    const int32_t top = FTargetAreaAtScreen.top;
    const int32_t height = FTargetAreaAtScreen.height;
    const auto count = static_cast<int32_t>(column.size());
    // The callers skip empty columns, so count is at least 1 here.
    const int32_t average = height / count;
    int64_t rest = height;

    std::vector<TRectangle> bounds;
    std::vector<bool> fixed;
    bounds.reserve(column.size());
    fixed.reserve(column.size());
    int32_t fixedCount = 0;
    for (IArrangeableWindow* window : column) {
        const TRectangle current = window->windowBounds();
        // Only x and width are final here; the top, and the height of a window without a preferred
        // one, are replaced in the next loop.
        TRectangle area = TRectangle::fromValues(x, current.top, width, current.height);
        const int32_t preferred = window->getPreferredHeight(average);
        fixed.push_back(preferred > 0);
        if (preferred > 0) {
            area.height = preferred;
            rest -= preferred;
            ++fixedCount;
        }
        bounds.push_back(area);
    }
    // With a height of 1000 and three windows, the first fixed at 200, rest is 800 and the other
    // two get 400 each. What the division leaves over goes to the last window. The check avoids a
    // division by zero when all heights are fixed.
    const int64_t share = fixedCount < count ? rest / (count - fixedCount) : 0;

    int64_t y = top;
    for (int32_t i = 0; i < count; ++i) {
        TRectangle& area = bounds[static_cast<size_t>(i)];
        area.top = static_cast<int32_t>(y);
        // The last window always ends at the bottom of the target area.
        if (i == count - 1)
            area.height = static_cast<int32_t>(static_cast<int64_t>(top) + height - y);
        else if (!fixed[static_cast<size_t>(i)])
            area.height = static_cast<int32_t>(share);
        y += area.height;
    }
    for (int32_t i = 0; i < count; ++i)
        column[static_cast<size_t>(i)]->setWindowBounds(bounds[static_cast<size_t>(i)]);
}

// The passes build on each other: each reads the bounds back from the window, because its minimum
// size may have changed what was set before. Windows without a snap form are left out.
void TWindowArranger::autoSnapWindows(const TWindows& windows)
{
    using Side = TBaseForm::TFormSide;
    const auto sides = [](std::initializer_list<Side> list) {
        TBaseForm::TFormSides result = 0;
        for (const Side side : list)
            result |= TBaseForm::sideBit(side);
        return result;
    };
    const TBaseForm* mainForm = dynamic_cast<const TBaseForm*>(TBaseForm::mainForm());

    IArrangeableWindow* largest = nullptr;
    int64_t largestArea = 0;
    for (IArrangeableWindow* window : windows) {
        if (const TBaseForm* form = window->snapForm()) {
            window->setWindowBounds(form->getSnapPosOnMove(window->windowBounds(), mainForm,
                                                           sides({TBaseForm::fsBottom, TBaseForm::fsRight})));
            // Measured after the move, from the bounds the window really took; of equally large
            // windows the first one stays the largest.
            const int64_t area = Area(window->windowBounds());
            if (!largest || area > largestArea) {
                largest = window;
                largestArea = area;
            }
        }
    }
    const TBaseForm* largestForm = largest ? largest->snapForm() : nullptr;
    for (IArrangeableWindow* window : windows) {
        if (const TBaseForm* form = window->snapForm())
            window->setWindowBounds(
                form->getSnapPosOnMove(window->windowBounds(), largestForm, sides({TBaseForm::fsRight})));
    }
    // The sizing mode is the outer loop, so all windows are sized against the bottom before the
    // first is sized against bottom and right together.
    for (const TBaseForm::TFormSides sizing :
         {sides({TBaseForm::fsBottom}), sides({TBaseForm::fsBottom, TBaseForm::fsRight})}) {
        for (IArrangeableWindow* window : windows) {
            if (const TBaseForm* form = window->snapForm())
                window->setWindowBounds(form->getSnapPosOnSizing(window->windowBounds(), mainForm, sizing));
        }
    }
    for (IArrangeableWindow* window : windows) {
        if (const TBaseForm* form = window->snapForm())
            window->setWindowBounds(form->getSnapPosOnSizing(window->windowBounds(),
                                                             sides({TBaseForm::fsBottom, TBaseForm::fsRight})));
    }
}
