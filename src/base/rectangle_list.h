#pragma once

#include "base/rectangle.h"

#include <cstdint>
#include <memory>
#include <vector>

// An ordered list of areas that need work, above all the dirty areas of the
// canvas views. With autoJoin on (the default) a rectangle already covered by
// a listed one is not added. Only clip, overwrite and increase can leave empty
// rectangles in the list.
class TRectangleList
{
public:
    struct TCoverageSlot
    {
        TRectangle area;
        bool covered = false;
    };
    // Indexed by grid row, then grid column.
    using TCoverageGrid = std::vector<std::vector<TCoverageSlot>>;

    // A new list (autoJoin on) holding what assign would put in it.
    std::unique_ptr<TRectangleList> clone() const;
    // clear, then add of every rectangle in order (this list's autoJoin rule applies).
    void assign(const TRectangleList& list);
    // add of every rectangle, in order.
    void append(const TRectangleList& list);
    void append(const TRectangleArray& rectangles);
    void clear() { FList.clear(); }

    // Ignores empty rectangles and, with autoJoin on, covered ones.
    void add(const TRectangle& rect);
    // Indexes outside 0 .. count - 1 throw std::out_of_range.
    TRectangle get(int32_t idx) const;
    void overwrite(int32_t idx, const TRectangle& newRect);
    // Ignores an index outside the list.
    void remove(int32_t idx);
    // Takes the first rectangle out; throws std::out_of_range when empty.
    TRectangle pop();

    int32_t count() const { return static_cast<int32_t>(FList.size()); }
    bool isEmpty() const { return FList.empty(); }
    bool autoJoin() const { return FAutoJoin; }
    void setAutoJoin(bool value) { FAutoJoin = value; }

    // Some listed rectangle covers rectangle completely.
    bool isCovering(const TRectangle& rectangle) const;
    // The union of all rectangles; the all-zero rectangle for an empty list.
    TRectangle getOverallArea() const;
    // Rectangles that become empty stay in the list.
    void clip(const TRectangle& rectangle);
    void increase(int32_t borderSize);

    // Appends the strips of rectangleToCutFrom around rectangleToCut (nothing
    // when they share no pixel). Each strip reaches one pixel further than
    // the distance it spans, and the side strips span the whole height.
    void addCutOut(const TRectangle& rectangleToCutFrom, const TRectangle& rectangleToCut);
    // Removes empty and covered rectangles; of two equal ones the later stays.
    void trim();
    // Merges rectangles that continue each other along a whole edge (one pass).
    void joinNeighbours();
    // Rebuilds the list as horizontal runs of the grid of all edges.
    void optimize();

private:
    TCoverageGrid buildCoverageGrid() const;
    // Merges rect into the first listed rectangle it continues, else adds it.
    void attachOrAdd(const TRectangle& rect);

    std::vector<TRectangle> FList;
    bool FAutoJoin = true;
};
