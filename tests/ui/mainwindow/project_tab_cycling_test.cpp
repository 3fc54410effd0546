/*
 * Tests stepping through a row of tabs of which some hold projects and others do not.
 * ProjectTabAfterStep takes the tab count, the selected index, the direction and a callback that
 * tells whether a tab holds a project, and answers with the index to select or -1. A table covers
 * single steps, and a loop that feeds each answer back in covers full rounds.
 */
#include "ui/mainwindow/project_tab_cycling.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TTabCase
{
    std::vector<bool> projects;
    int32_t selected;
    bool forward;
    int32_t expected;
};

TEST(ProjectTabCycling, StepsOverTheHomeTabAndWraps)
{
    // Skipping and wrapping can combine: from tab 3 of {false, true, true, true}, forward passes
    // the end to 0, which is no project, and lands on 1.
    const std::vector<TTabCase> cases = {
        // Fewer than three tabs: nothing.
        {{true, true}, 0, true, -1},
        {{false, true}, 1, false, -1},
        // Three projects after the home tab.
        {{false, true, true, true}, 1, true, 2},
        {{false, true, true, true}, 3, true, 1},
        {{false, true, true, true}, 1, false, 3},
        // Home in the middle and at the end.
        {{true, false, true}, 0, true, 2},
        {{true, false, true}, 2, false, 0},
        {{true, true, false}, 1, true, 0},
        // Without a home tab.
        {{true, true, true}, 2, true, 0},
        {{true, true, true}, 0, false, 2},
    };
    for (const TTabCase& c : cases) {
        const int32_t index = ProjectTabAfterStep(static_cast<int32_t>(c.projects.size()), c.selected, c.forward,
                                                  [&c](int32_t tab) { return c.projects[size_t(tab)]; });
        EXPECT_EQ(index, c.expected) << "selected " << c.selected << (c.forward ? " forward" : " backward");
    }
}

TEST(ProjectTabCycling, NextProjectVisitsEveryProjectAndNeverHome)
{
    const std::vector<bool> projects{true, false, true, true};
    int32_t selected = 0;
    std::vector<int32_t> visited;
    // Six steps make two rounds of the three projects, so the order must also hold after a wrap.
    for (int i = 0; i < 6; ++i) {
        selected = ProjectTabAfterStep(4, selected, true, [&projects](int32_t tab) { return projects[size_t(tab)]; });
        visited.push_back(selected);
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{2, 3, 0, 2, 3, 0}));
}

} // namespace
