/*
 * Finds which item of a group a shortcut should check. Both functions return the checked index
 * unchanged for shortcut 0 or when no item matches; they differ only when the checked item already
 * has the shortcut, where one moves on and the other stays.
 */
#include "ui/panels/tool_group_cycling.h"

namespace {

int32_t FirstWithShortCut(const std::vector<TShortCut>& itemShortCuts, TShortCut shortCut, int32_t fallback)
{
    for (size_t i = 0; i < itemShortCuts.size(); ++i) {
        if (itemShortCuts[i] == shortCut)
            return static_cast<int32_t>(i);
    }
    return fallback;
}

bool IsValidIndex(const std::vector<TShortCut>& itemShortCuts, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < itemShortCuts.size();
}

} // namespace

int32_t RotateCheckedItemByShortCut(const std::vector<TShortCut>& itemShortCuts, int32_t checkedIndex,
                                    TShortCut shortCut)
{
    if (shortCut == 0)
        return checkedIndex;
    if (!IsValidIndex(itemShortCuts, checkedIndex) || itemShortCuts[checkedIndex] != shortCut)
        return FirstWithShortCut(itemShortCuts, shortCut, checkedIndex);
    const auto count = static_cast<int32_t>(itemShortCuts.size());
    // Stopping before count leaves out the checked item itself. With shortcuts A, A, B and item 1
    // checked, A tries index 2, then wraps to 0 and returns it.
    for (int32_t step = 1; step < count; ++step) {
        const int32_t index = (checkedIndex + step) % count;
        if (itemShortCuts[index] == shortCut)
            return index;
    }
    return checkedIndex;
}

int32_t CheckItemByShortCut(const std::vector<TShortCut>& itemShortCuts, int32_t checkedIndex, TShortCut shortCut)
{
    if (shortCut == 0)
        return checkedIndex;
    if (IsValidIndex(itemShortCuts, checkedIndex) && itemShortCuts[checkedIndex] == shortCut)
        return checkedIndex;
    return FirstWithShortCut(itemShortCuts, shortCut, checkedIndex);
}
