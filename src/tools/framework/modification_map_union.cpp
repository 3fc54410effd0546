/*
 * The constructor copies the map into a second one; each addCopy merges its drawing there, and
 * finish writes that union back over the last copy's pixels.
 */
#include "tools/framework/modification_map_union.h"

TModificationMapUnion::TModificationMapUnion(TBooleanMap& modificationMap)
    : FModificationMap(modificationMap), FValid(FUnited.assign(modificationMap))
{
}

TRectangle TModificationMapUnion::addCopy(const std::function<TRectangle()>& drawCopy)
{
    FModificationMap.clear();
    const TRectangle area = drawCopy();
    if (!area.isEmpty())
        FUnited.logicOr(area.left, area.top, FModificationMap, area);
    return area;
}

void TModificationMapUnion::finish()
{
    FModificationMap.assign(FUnited);
}
