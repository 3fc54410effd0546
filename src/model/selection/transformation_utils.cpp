/*
 * Carries a mask through a provider's map by walking the target side: each map entry looks up its
 * one source bit, so an enlarged mask gets no holes.
 */
#include "model/selection/transformation_utils.h"

void TTransformationUtils::apply(const ITransformationProvider& transformationProvider, const TBooleanMap& source,
                                 TBooleanMap& target, const TPoint& targetPosition)
{
    target.clear();
    const TTransFormationMap* map = transformationProvider.getTransFormationMap();
    if (map == nullptr || map->isEmpty()) {
        target.setValues(targetPosition.x, targetPosition.y, source);
        return;
    }
    // Lookups are clamped to these last indexes, so a source without pixels has no valid index and
    // target simply stays cleared.
    const int32_t lastColumn = source.getWidth() - 1;
    const int32_t lastRow = source.getHeight() - 1;
    if (lastColumn < 0 || lastRow < 0)
        return;
    for (int32_t y = 0; y < map->height(); ++y) {
        const TTransformationMapEntry* entries = map->row(y);
        for (int32_t x = 0; x < map->width(); ++x) {
            const TTransformationMapEntry entry = entries[x];
            // Target was cleared first, so skipping an entry leaves its bit unset.
            if (!entry.hasSource())
                continue;
            if (source.getValue(TTransFormationMap::nearestSourceIndex(entry.x, lastColumn),
                                TTransFormationMap::nearestSourceIndex(entry.y, lastRow)))
                target.setValue(x + targetPosition.x, y + targetPosition.y);
        }
    }
}
