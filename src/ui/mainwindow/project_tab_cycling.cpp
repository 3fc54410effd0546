/*
 * Steps to the neighbouring project tab in a ring, passing over one tab without a project.
 */
#include "ui/mainwindow/project_tab_cycling.h"

int32_t ProjectTabAfterStep(int32_t tabCount, int32_t selected, bool forward,
                            const std::function<bool(int32_t index)>& holdsProject)
{
    if (tabCount < 3)
        return -1;
    const int32_t step = forward ? 1 : -1;
    // In C++ the remainder keeps the sign: with 5 tabs, index -1 gives -1, then 4, the last tab.
    const auto wrapped = [tabCount](int32_t index) { return ((index % tabCount) + tabCount) % tabCount; };
    int32_t index = wrapped(selected + step);
    if (!holdsProject(index))
        index = wrapped(index + step);
    return index;
}
