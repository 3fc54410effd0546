/*
 * Answers questions about the grid list by linear scans and flips single entries.
 */
#include "model/project/grid_settings.h"

#include <algorithm>

int32_t TGridSettings::getEnabledGridCount() const
{
    return static_cast<int32_t>(
        std::count_if(grids.begin(), grids.end(), [](const auto& grid) { return grid->enabled; }));
}

void TGridSettings::toggleGridEntry(int32_t idx)
{
    if (idx < 0 || idx >= static_cast<int32_t>(grids.size()))
        return;
    grids[static_cast<size_t>(idx)]->enabled = !grids[static_cast<size_t>(idx)]->enabled;
}

// The list keeps ownership; the pointer dies with its entry.
TGridEntry* TGridSettings::findBoxGrid(int32_t width, int32_t height) const
{
    for (const auto& grid : grids)
        if (grid->mode == grBox && grid->boxWidth == width && grid->boxHeight == height)
            return grid.get();
    return nullptr;
}

// Scans from the back, so with entries 1 and 4 enabled the result is 4.
int32_t TGridSettings::findLowestEnabledIndex() const
{
    for (int32_t i = static_cast<int32_t>(grids.size()) - 1; i >= 0; --i)
        if (grids[static_cast<size_t>(i)]->enabled)
            return i;
    return -1;
}
