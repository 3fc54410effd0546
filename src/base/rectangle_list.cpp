/*
 * Keeps an ordered list of rectangles and reduces it to fewer or simpler ones. Rectangles normally
 * enter through add, which filters them, while overwrite and addCutOut write to the list directly.
 * trim drops what another single rectangle already covers, joinNeighbours merges adjoining ones,
 * and optimize rebuilds the list from a grid cut at all rectangle edges. The last two collect
 * their result in a temporary list and copy it back with assign, so this list's own autoJoin
 * setting applies once more.
 */
#include "base/rectangle_list.h"

#include <algorithm>
#include <stdexcept>

namespace {

void CheckIndex(int32_t idx, int32_t count)
{
    if (idx < 0 || idx >= count)
        throw std::out_of_range("Argument out of range");
}

// Sorted distinct values.
std::vector<int64_t> Boundaries(std::vector<int64_t> values)
{
    // Sorting has to come first: std::unique drops only equal values that stand next to each
    // other, and IndexOf searches by halving.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The value must be one of the listed boundaries; otherwise the result is merely the position of
// the next larger one. In 0, 5, 10 the value 5 gives 1.
int64_t IndexOf(const std::vector<int64_t>& sorted, int64_t value)
{
    return std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin();
}

} // namespace

std::unique_ptr<TRectangleList> TRectangleList::clone() const
{
    auto copy = std::make_unique<TRectangleList>();
    copy->assign(*this);
    return copy;
}

void TRectangleList::assign(const TRectangleList& list)
{
    // Without this check clear would empty the source before append could read it.
    if (&list == this)
        return;
    clear();
    append(list);
}

void TRectangleList::append(const TRectangleList& list)
{
    // add may grow FList, which would invalidate the loop's iterators if it ran over the same
    // vector; the copy keeps the source fixed.
    const std::vector<TRectangle> rectangles = list.FList; // list may be this one
    append(rectangles);
}

void TRectangleList::append(const TRectangleArray& rectangles)
{
    for (const TRectangle& rect : rectangles)
        add(rect);
}

void TRectangleList::add(const TRectangle& rect)
{
    // The check works in one direction only: a larger newcomer does not push out smaller
    // rectangles already listed, which is left to trim. It also looks at one listed rectangle at a
    // time, so an area covered only by two of them together is still added.
    if (rect.isEmpty() || (FAutoJoin && isCovering(rect)))
        return;
    FList.push_back(rect);
}

TRectangle TRectangleList::get(int32_t idx) const
{
    CheckIndex(idx, count());
    return FList[idx];
}

void TRectangleList::overwrite(int32_t idx, const TRectangle& newRect)
{
    CheckIndex(idx, count());
    FList[idx] = newRect;
}

void TRectangleList::remove(int32_t idx)
{
    if (idx >= 0 && idx < count())
        FList.erase(FList.begin() + idx);
}

TRectangle TRectangleList::pop()
{
    // get checks the index, so an empty list throws before the erase is reached. The erase moves
    // all remaining rectangles down one place, so the cost grows with the list.
    const TRectangle first = get(0);
    FList.erase(FList.begin());
    return first;
}

bool TRectangleList::isCovering(const TRectangle& rectangle) const
{
    return std::any_of(FList.begin(), FList.end(),
                       [&rectangle](const TRectangle& listed) { return listed.isCovering(rectangle); });
}

TRectangle TRectangleList::getOverallArea() const
{
    if (FList.empty())
        return EmptyRectangle;
    // The first entry may be empty, for example after clip; include then replaces it with the next
    // rectangle that has pixels.
    TRectangle area = FList.front();
    for (size_t i = 1; i < FList.size(); ++i)
        area.include(FList[i]);
    return area;
}

void TRectangleList::clip(const TRectangle& rectangle)
{
    for (TRectangle& listed : FList) {
        if (!listed.isEmpty())
            listed.clip(rectangle);
    }
}

void TRectangleList::increase(int32_t borderSize)
{
    for (TRectangle& listed : FList)
        listed.increase(borderSize);
}

void TRectangleList::addCutOut(const TRectangle& rectangleToCutFrom, const TRectangle& rectangleToCut)
{
    const TRectangle& a = rectangleToCutFrom;
    const TRectangle& b = rectangleToCut;
    if (!a.overlapsWith(b))
        return;
    // Right and bottom are inclusive; sums wrap like the rectangle's own.
    const int32_t aRight = WrapSub32(WrapAdd32(a.left, a.width), 1);
    const int32_t aBottom = WrapSub32(WrapAdd32(a.top, a.height), 1);
    const int32_t bRight = WrapSub32(WrapAdd32(b.left, b.width), 1);
    const int32_t bBottom = WrapSub32(WrapAdd32(b.top, b.height), 1);
    // The strips bypass add, so autoJoin does not drop one that is already covered. They may
    // overlap: cutting {4, 4, 2, 2} out of {0, 0, 10, 10} puts pixel (0, 0) in both the top and
    // the left strip.
    if (a.top < b.top)
        FList.push_back({a.left, a.top, a.width, WrapAdd32(WrapSub32(b.top, a.top), 1)});
    if (a.left < b.left)
        FList.push_back({a.left, a.top, WrapAdd32(WrapSub32(b.left, a.left), 1), a.height});
    if (bBottom < aBottom)
        FList.push_back({a.left, WrapAdd32(bBottom, 1), a.width, WrapAdd32(WrapSub32(aBottom, bBottom), 1)});
    if (bRight < aRight)
        FList.push_back({WrapAdd32(bRight, 1), a.top, WrapAdd32(WrapSub32(aRight, bRight), 1), a.height});
}

void TRectangleList::trim()
{
    size_t i = 0;
    // Every rectangle before i has been compared with all later ones, so none of them covers
    // another. After an erase at i the next rectangle sits in the same place, which is why i
    // advances only when nothing was removed there.
    while (i < FList.size()) {
        if (FList[i].isEmpty()) {
            FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        bool removed = false;
        size_t j = i + 1;
        while (j < FList.size()) {
            // This direction is tested first, which decides that the later of two equal rectangles
            // survives. Once entry i is gone the inner loop must stop, because i now names a
            // different rectangle.
            if (FList[j].isCovering(FList[i])) {
                FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                break;
            }
            if (FList[i].isCovering(FList[j]))
                FList.erase(FList.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
        if (!removed)
            ++i;
    }
}

void TRectangleList::attachOrAdd(const TRectangle& rect)
{
    for (TRectangle& listed : FList) {
        if (listed.canAttach(rect)) {
            listed.include(rect);
            // Stops at the first match. The grown rectangle is not compared with the rest of the
            // list, so it may now adjoin or cover other entries.
            return;
        }
    }
    add(rect);
}

void TRectangleList::joinNeighbours()
{
    TRectangleList joined;
    for (const TRectangle& rect : FList)
        joined.attachOrAdd(rect);
    assign(joined);
    // Needed after merging, since a rectangle that has grown can cover entries that were added
    // before it grew.
    trim();
}

// Cuts the plane at every left, right, top and bottom edge and marks the cells that lie in some
// rectangle. {0, 0, 10, 10} and {5, 5, 10, 10} give the boundaries 0, 5, 10, 15 on both axes, so 3
// by 3 cells, of which 7 are covered.
TRectangleList::TCoverageGrid TRectangleList::buildCoverageGrid() const
{
    std::vector<int64_t> xs;
    std::vector<int64_t> ys;
    for (const TRectangle& rect : FList) {
        if (rect.isEmpty())
            continue;
        xs.push_back(rect.left);
        // The end is exclusive, one past the last column, so adjoining rectangles share a
        // boundary. The sum is taken in 64 bits because it can exceed the 32-bit range.
        xs.push_back(int64_t{rect.left} + rect.width);
        ys.push_back(rect.top);
        ys.push_back(int64_t{rect.top} + rect.height);
    }
    xs = Boundaries(std::move(xs));
    ys = Boundaries(std::move(ys));

    TCoverageGrid grid;
    // Happens only when no rectangle has pixels, as each one that does adds two distinct values
    // per axis. It also keeps size() - 1 below from wrapping at zero.
    if (xs.size() < 2 || ys.size() < 2)
        return grid;
    grid.resize(ys.size() - 1);
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        grid[i].resize(xs.size() - 1);
        for (size_t j = 0; j + 1 < xs.size(); ++j) {
            grid[i][j].area = TRectangle::fromValues(static_cast<int32_t>(xs[j]), static_cast<int32_t>(ys[i]),
                                                     static_cast<int32_t>(xs[j + 1] - xs[j]),
                                                     static_cast<int32_t>(ys[i + 1] - ys[i]));
        }
    }
    // Each cell lies either wholly inside a listed rectangle or outside it, so
    // a rectangle covers exactly the cells between its own boundaries.
    for (const TRectangle& rect : FList) {
        // Must skip the same rectangles as the first loop: IndexOf relies on every edge it looks
        // up having been collected there.
        if (rect.isEmpty())
            continue;
        const int64_t firstColumn = IndexOf(xs, rect.left);
        const int64_t endColumn = IndexOf(xs, int64_t{rect.left} + rect.width);
        const int64_t firstRow = IndexOf(ys, rect.top);
        const int64_t endRow = IndexOf(ys, int64_t{rect.top} + rect.height);
        for (int64_t i = firstRow; i < endRow; ++i) {
            for (int64_t j = firstColumn; j < endColumn; ++j)
                grid[i][j].covered = true;
        }
    }
    return grid;
}

void TRectangleList::optimize()
{
    trim();
    const TCoverageGrid grid = buildCoverageGrid();
    if (grid.empty())
        return;

    TRectangleList runs;
    for (const std::vector<TCoverageSlot>& gridRow : grid) {
        // An empty run means that no run is open; include then takes over the first covered cell
        // and extends it by the cells that follow. In the example at buildCoverageGrid the rows
        // give {0, 0, 10, 5}, {0, 5, 15, 5} and {5, 10, 10, 5}.
        TRectangle run = EmptyRectangle;
        for (const TCoverageSlot& slot : gridRow) {
            if (slot.covered) {
                run.include(slot.area);
            } else if (!run.isEmpty()) {
                runs.attachOrAdd(run);
                run = EmptyRectangle;
            }
        }
        // A run reaching the row's end is added without the merge attempt.
        runs.add(run);
    }
    assign(runs);
}
