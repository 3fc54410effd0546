/*
 * Checks how a time line keeps its key frames, frame settings and playback range in step while
 * frames are added, removed, swapped and copied. Frames are numbered from 1, and requests for key
 * frames outside the frame count give null. The tests first set a frame count, then create key
 * frames on demand through getKeyFrame(frame, true), then edit the line and read the shifted
 * entries and range back.
 */
#include "model/project/time_line.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

std::unique_ptr<TTimeLine> MakeTimeLine(int32_t frames, int32_t start, int32_t end)
{
    // The count has to come first: setFrameCount moves the end to the last frame, so 10 frames
    // with end 3 cut to 8 give end 8, and the range setters clamp to the count they find.
    auto timeLine = std::make_unique<TTimeLine>(nullptr);
    timeLine->setFrameCount(frames);
    timeLine->setPlaybackStartFrame(start);
    timeLine->setPlaybackEndFrame(end);
    return timeLine;
}

TEST(TimeLine, KeyFramesTakeNumberedTitlesAndCycleTheColors)
{
    TTimeLine timeLine(nullptr);
    timeLine.setFrameCount(20);
    TTimeLineKeyFrame* first = timeLine.getKeyFrame(1, true);
    EXPECT_EQ(first->title, QStringLiteral("#1"));
    EXPECT_EQ(first->color, 0x5757CFu);
    for (int32_t frame = 2; frame <= 14; ++frame)
        timeLine.getKeyFrame(frame, true);
    EXPECT_EQ(timeLine.getEntry(14)->title, QStringLiteral("#14"));
    // The 14th key frame has the first one's color again, so the cycle repeats after 13 steps.
    EXPECT_EQ(timeLine.getEntry(14)->color, 0x5757CFu);

    EXPECT_EQ(timeLine.getKeyFrame(0, true), nullptr);
    EXPECT_EQ(timeLine.getKeyFrame(21, true), nullptr);
    EXPECT_EQ(timeLine.getNumberOfKeyFrames(), 14);
}

TEST(TimeLine, TitlesCountTheKeyFramesPresent)
{
    TTimeLine timeLine(nullptr);
    timeLine.setFrameCount(5);
    for (int32_t frame = 1; frame <= 3; ++frame)
        timeLine.getKeyFrame(frame, true);
    timeLine.removeKeyFrame(2);
    // Two key frames are left after the removal, so the new one is number 3, whatever its frame.
    // The key frame on frame 3 already has that title: titles can repeat.
    EXPECT_EQ(timeLine.getKeyFrame(5, true)->title, QStringLiteral("#3"));
}

TEST(TimeLine, KeyFrameSearchWrapsAndSkipsTheStart)
{
    TTimeLine timeLine(nullptr);
    timeLine.setFrameCount(5);
    timeLine.getKeyFrame(2, true);
    EXPECT_EQ(timeLine.findNextKeyFramedIndex(5), 2);
    EXPECT_EQ(timeLine.findPreviousKeyFramedIndex(1), 2);
    EXPECT_EQ(timeLine.findNextKeyFramedIndex(2), -1);
}

TEST(TimeLine, PlaybackRangeFollowsInsertions)
{
    struct Case
    {
        int32_t frames, start, end, position, expectedStart, expectedEnd;
    };
    const Case cases[] = {
        {5, 2, 5, 3, 2, 6}, // before frame 3
        {5, 1, 2, 3, 1, 2}, // after the range
        {5, 1, 5, 6, 1, 6}, // appended behind a range that ended on the last frame
    };
    for (const Case& c : cases) {
        // The raw pointer has no owner until the next line, so nothing that can leave the loop may
        // come between them.
        TTimeLine& timeLine = *MakeTimeLine(c.frames, c.start, c.end).release();
        std::unique_ptr<TTimeLine> owner(&timeLine);
        timeLine.insertEntry(c.position);
        EXPECT_EQ(timeLine.getFrameCount(), c.frames + 1);
        EXPECT_EQ(timeLine.playbackStartFrame(), c.expectedStart) << c.position;
        EXPECT_EQ(timeLine.playbackEndFrame(), c.expectedEnd) << c.position;
    }
}

TEST(TimeLine, PlaybackRangeFollowsDeletions)
{
    struct Case
    {
        int32_t frames, start, end, position, count, expectedStart, expectedEnd;
    };
    // First case: both deleted frames lie before the range, so 4 to 6 becomes 2 to 4. Second case:
    // the whole range 1 to 6 is deleted, and it becomes the 4 frames that remain.
    const Case cases[] = {
        {6, 4, 6, 2, 2, 2, 4},
        {10, 1, 6, 1, 6, 1, 4},
    };
    for (const Case& c : cases) {
        TTimeLine& timeLine = *MakeTimeLine(c.frames, c.start, c.end).release();
        std::unique_ptr<TTimeLine> owner(&timeLine);
        timeLine.deleteEntries(c.position, c.count);
        EXPECT_EQ(timeLine.playbackStartFrame(), c.expectedStart);
        EXPECT_EQ(timeLine.playbackEndFrame(), c.expectedEnd);
    }
}

TEST(TimeLine, RangeSettersStayWithinTheFrames)
{
    const auto timeLine = MakeTimeLine(10, 1, 5);
    timeLine->setPlaybackStartFrame(20);
    EXPECT_EQ(timeLine->playbackStartFrame(), 10);
    EXPECT_EQ(timeLine->playbackEndFrame(), 10);
    const auto shorter = MakeTimeLine(10, 1, 3);
    shorter->setFrameCount(8);
    EXPECT_EQ(shorter->playbackEndFrame(), 8);
}

TEST(TimeLine, EntriesMoveWithTheirFrames)
{
    TTimeLine timeLine(nullptr);
    timeLine.setFrameCount(4);
    timeLine.getKeyFrame(1, true)->title = QStringLiteral("one");
    timeLine.getFrameSettings(1)->imageFileName = QStringLiteral("a.png");
    timeLine.insertEntries(1, 2);
    EXPECT_EQ(timeLine.getEntry(3)->title, QStringLiteral("one"));
    EXPECT_EQ(timeLine.getFrameSettings(3)->imageFileName, QStringLiteral("a.png"));
    timeLine.swap(3, 6);
    EXPECT_EQ(timeLine.getEntry(6)->title, QStringLiteral("one"));
    // Removes the 5 frames before the swapped entry, so frame 6 becomes frame 1.
    timeLine.deleteEntries(1, 5);
    EXPECT_EQ(timeLine.getFrameCount(), 1);
    EXPECT_EQ(timeLine.getEntry(1)->title, QStringLiteral("one"));

    TTimeLine copy(nullptr);
    copy.assign(timeLine);
    EXPECT_EQ(copy.getEntry(1)->title, QStringLiteral("one"));
    // The copy has an entry object of its own.
    EXPECT_NE(copy.getEntry(1), timeLine.getEntry(1));
}

} // namespace
