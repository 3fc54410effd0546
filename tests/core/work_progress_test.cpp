// How far a piece of work came, told in parts: the steps of a work fill
// its progress in turn, and the steps of a command fill one progress bar.

#include <gtest/gtest.h>

#include "core/progress.h"
#include "core/work_progress.h"

TEST(WorkProgressTest, EachStepFillsItsPartOfTheWork)
{
    TWorkProgress progress;
    const TWorkSpan whole(progress);
    whole.tell(1, 4);
    EXPECT_EQ(progress.percent(), 25);
    // A step from 20 to 60 %, and the second half of that step.
    const TWorkSpan step = whole.part(20, 60);
    step.tell(0, 10);
    EXPECT_EQ(progress.percent(), 20);
    step.tell(5, 10);
    EXPECT_EQ(progress.percent(), 40);
    step.part(50, 100).tell(1, 2);
    EXPECT_EQ(progress.percent(), 50);
    // Told beyond its units, or of none, a step is done; never past the work's end.
    step.tell(30, 10);
    EXPECT_EQ(progress.percent(), 60);
    step.tell(0, 0);
    EXPECT_EQ(progress.percent(), 60);
    progress.tell(250);
    EXPECT_EQ(progress.percent(), 100);

    EXPECT_FALSE(step.stopped());
    progress.stop();
    EXPECT_TRUE(step.part(0, 10).stopped());
    // A span without a work tells nothing and never stops.
    const TWorkSpan none;
    none.tell(1, 2);
    EXPECT_FALSE(none.stopped());
}

TEST(WorkProgressTest, SharesOfTheBarNestInnermostLast)
{
    EXPECT_EQ(TProgressShare::shown(40), 40);
    {
        const TProgressShare fetching(0, 30);
        EXPECT_EQ(TProgressShare::shown(50), 15);
        EXPECT_EQ(TProgressShare::shown(100), 30);
    }
    {
        const TProgressShare pasting(30, 100);
        EXPECT_EQ(TProgressShare::shown(0), 30);
        const TProgressShare reading(0, 50);
        EXPECT_EQ(TProgressShare::shown(100), 65);
        EXPECT_EQ(TProgressShare::shown(50), 47);
    }
    EXPECT_EQ(TProgressShare::shown(40), 40);
}
