#pragma once

// Draws the copies of a shape (symmetric or stereo) one at a time, each over
// a cleared modification map so that a fill sees only its own pixels, and
// then gives the map back what it held plus every copy.

#include <functional>

#include "base/boolean_map.h"
#include "base/rectangle.h"

class TModificationMapUnion
{
public:
    explicit TModificationMapUnion(TBooleanMap& modificationMap);

    // False when the map could not be copied: then draw no copies.
    bool valid() const { return FValid; }
    // Clears the map, draws one copy and adds what it set; the copy's area.
    TRectangle addCopy(const std::function<TRectangle()>& drawCopy);
    // The map holds the union from here on.
    void finish();

private:
    TBooleanMap& FModificationMap;
    TBooleanMap FUnited;
    bool FValid;
};
