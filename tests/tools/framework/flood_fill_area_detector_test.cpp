/*
 * Checks which pixels a flood fill marks from a start point, both for the connected area and for
 * all matching pixels of the picture. Pictures are written as rows of characters, painted into
 * frame 1 of a small project, and the resulting map is read back as rows of '#' and '.'. One
 * detector serves a whole test, and its tolerance, clip area, mask, stop colour, layers and planes
 * stay set between runs until they are changed. The last test compares the detector with a simple
 * flood of its own on random pictures.
 */
#include "tools/framework/flood_fill_area_detector.h"

#include <gtest/gtest.h>

#include <QString>

#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"

namespace {

// Palette: index i is (i, 0, 0), except the tolerance entries below.
constexpr uint8_t Start = 100;      // (100, 0, 0)
// The difference is the integer mean over the three channels: (132 - 100) / 3 is 10 and (133 -
// 100) / 3 is 11. The two entries therefore sit on either side of a tolerance of 10.
constexpr uint8_t Near = 120;       // (132, 0, 0): mean difference 10
constexpr uint8_t Far = 121;        // (133, 0, 0): mean difference 11

TRGBTable8 RedRamp()
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = {uint8_t(i), 0, 0, 0};
    // These two replace the ramp values, so the indexes 120 and 121 no longer stand for a red of
    // 120 and 121.
    table[Near] = {132, 0, 0, 0};
    table[Far] = {133, 0, 0, 0};
    return table;
}

class FloodFillAreaDetectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp.
        TearDownTextResources();
        TearDownAppEventQueue();
    }

    // Rows of digits and letters: '0'..'9' are indexes 0..9, 's' Start, 'n' Near, 'f' Far.
    TProjectLayer* makeProject(const std::vector<std::string>& rows)
    {
        // The first row sets the width, so there must be at least one row and all rows need the
        // same length.
        const auto width = static_cast<int32_t>(rows.front().size());
        const auto height = static_cast<int32_t>(rows.size());
        EXPECT_TRUE(project.setSize(width, height, 1));
        // Frames are counted from 1, and the project has only this one.
        project.setActiveFrameIndex(1);
        TProjectLayer* layer = project.layerStack()->activeLayer();
        paint(layer, rows);
        // The detector refuses a map whose size differs from the picture, so the map is resized
        // along with the project.
        map.resize(width, height, false);
        return layer;
    }
    static uint8_t indexOf(char c)
    {
        switch (c) {
        case 's': return Start;
        case 'n': return Near;
        case 'f': return Far;
        // Any other character is taken as a digit, without a check.
        default: return static_cast<uint8_t>(c - '0');
        }
    }
    void paint(TProjectLayer* layer, const std::vector<std::string>& rows)
    {
        TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, 1);
        // Tolerance is judged by palette colours, not by index distance, so the frame needs this
        // palette for Near and Far to mean anything.
        frame->setPalette(RedRamp(), fpsOverrideBackup);
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                frame->setPixel(int32_t(x), int32_t(y), indexOf(rows[y][x]));
    }
    TRectangle detect(TProjectLayer* layer, TPoint start, bool isolate)
    {
        // Sets only what differs from call to call. Tolerance, clip area, mask, stop colour,
        // layers and planes keep the values of earlier runs, so a test has to reset them itself.
        detector.setStartLayer(layer);
        detector.setMap(&map);
        detector.setStartPosition(start);
        detector.setIsolate(isolate);
        return detector.process();
    }
    std::vector<std::string> marks() const
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < map.getHeight(); ++y) {
            std::string row;
            for (int32_t x = 0; x < map.getWidth(); ++x)
                row += map.getValue(x, y) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    TProject project;
    TBooleanMap map;
    TFloodFillAreaDetector detector;
};

TEST_F(FloodFillAreaDetectorTest, ToleranceTakesMeanDifferenceOfTenAndRefusesEleven)
{
    TProjectLayer* layer = makeProject({"snsfns"});
    detector.setTolerance(10);
    detect(layer, {0, 0}, true);
    // The connected fill passes the Near pixel and ends at the Far one, so the matching pixels
    // behind it stay unmarked. The run over the whole picture below finds them.
    EXPECT_EQ(marks(), std::vector<std::string>({"###..."}));
    detect(layer, {0, 0}, false);
    EXPECT_EQ(marks(), std::vector<std::string>({"###.##"}));
    // Without tolerance only the start index itself matches.
    detector.setTolerance(0);
    detect(layer, {0, 0}, false);
    // Without tolerance the Near pixels drop out as well, leaving the three pixels of the start
    // index.
    EXPECT_EQ(marks(), std::vector<std::string>({"#.#..#"}));
}

TEST_F(FloodFillAreaDetectorTest, DiagonalNeighboursStayApart)
{
    TProjectLayer* layer = makeProject({"10", "01"});
    const TRectangle touched = detect(layer, {0, 0}, true);
    // The two pixels of index 1 touch only at a corner, and the fill spreads only sideways, up and
    // down.
    EXPECT_EQ(marks(), std::vector<std::string>({"#.", ".."}));
    EXPECT_EQ(touched, TRectangle::fromValues(0, 0, 1, 1));
    // Over the whole picture both corners match, so the reported area spans the full 2 x 2
    // although only two of its pixels are marked.
    EXPECT_EQ(detect(layer, {0, 0}, false), TRectangle::fromValues(0, 0, 2, 2));
    EXPECT_EQ(marks(), std::vector<std::string>({"#.", ".#"}));
}

TEST_F(FloodFillAreaDetectorTest, IsolatedFillFollowsWindingPathsAndReportsItsExtent)
{
    TProjectLayer* layer = makeProject({
        "0000000",
        "1111110",
        "0000010",
        "0111010",
        "0100010",
        "0000000",
    });
    // From the corner the path runs right, down, back along the bottom row, up the left edge and
    // into the hook in the middle. A fill that only worked downwards would miss the last part. The
    // reported area is the extent of the marks, not their number.
    EXPECT_EQ(detect(layer, {0, 0}, true), TRectangle::fromValues(0, 0, 7, 6));
    EXPECT_EQ(marks(), std::vector<std::string>({
                           "#######",
                           "......#",
                           "#####.#",
                           "#...#.#",
                           "#.###.#",
                           "#######",
                       }));
}

TEST_F(FloodFillAreaDetectorTest, StopColourLetsEverythingElseThroughAndKeepsTheStart)
{
    TProjectLayer* layer = makeProject({"31235", "44443", "33333"});
    detector.setStopColor(3);
    detect(layer, {0, 0}, true);
    // The start pixel has the stop colour itself and is still marked. From there 1, 2 and the row
    // of 4s are all let through, while the 5 in the upper right corner is enclosed by 3s and never
    // reached.
    EXPECT_EQ(marks(), std::vector<std::string>({"###..", "####.", "....."}));
}

TEST_F(FloodFillAreaDetectorTest, ClipAndMaskLimitTheArea)
{
    TProjectLayer* layer = makeProject({"0000", "0000", "0000"});
    // A clip area without the start: nothing, and the map is left as it was.
    map.setValue(3, 2);
    detector.setClipRect(TRectangle::fromValues(2, 0, 2, 3));
    EXPECT_TRUE(detect(layer, {0, 0}, true).isEmpty());
    EXPECT_TRUE(map.getValue(3, 2));

    detector.setClipRect(TRectangle::fromValues(1, 1, 2, 2));
    detect(layer, {1, 1}, true);
    EXPECT_EQ(marks(), std::vector<std::string>({"....", ".##.", ".##."}));

    // An empty rectangle lifts the clip area, so only the mask limits the next runs.
    detector.setClipRect(TRectangle());
    TBooleanMap mask;
    mask.resize(4, 3, false);
    mask.fill(TRectangle::fromValues(0, 0, 2, 3), true);
    // This hole in the mask blocks the direct way down the first column. The fill has to go round
    // it through (1, 1) to reach (0, 2).
    mask.clearValue(0, 1);
    detector.setMask(&mask);
    detect(layer, {1, 0}, true);
    EXPECT_EQ(marks(), std::vector<std::string>({"##..", ".#..", "##.."}));
    // A start outside the mask fills nothing.
    EXPECT_TRUE(detect(layer, {0, 1}, true).isEmpty());
    // Unlike a start outside the clip area, a start outside the mask leaves the map cleared: the
    // marks of the previous run are gone.
    EXPECT_EQ(marks(), std::vector<std::string>({"....", "....", "...."}));
}

TEST_F(FloodFillAreaDetectorTest, FailedPreconditionsLeaveTheMapUntouched)
{
    TProjectLayer* layer = makeProject({"00", "00"});
    struct Case
    {
        const char* name;
        // Breaks a single setting after the loop has set all of them to valid values.
        std::function<void()> spoil;
    };
    TBooleanMap wrongSize;
    wrongSize.resize(3, 2, false);
    const std::vector<Case> cases = {
        {"no start layer", [&] { detector.setStartLayer(nullptr); }},
        {"no map", [&] { detector.setMap(nullptr); }},
        {"map of another size", [&] { detector.setMap(&wrongSize); }},
        {"frame 0", [&] { detector.setFrameIndex(0); }},
        {"frame beyond the last", [&] { detector.setFrameIndex(2); }},
        {"start outside", [&] { detector.setStartPosition({2, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map.clear();
        // With valid settings every pixel would be marked, as the picture has one colour. This
        // single mark therefore reveals both a clearing and a filling of the map.
        map.setValue(1, 1);
        detector.setStartLayer(layer);
        detector.setMap(&map);
        detector.setStartPosition({0, 0});
        // Has to be set again in each round, because two of the cases leave an invalid frame index
        // behind.
        detector.setFrameIndex(1);
        detector.setIsolate(true);
        c.spoil();
        EXPECT_TRUE(detector.process().isEmpty());
        EXPECT_EQ(marks(), std::vector<std::string>({"..", ".#"}));
    }
}

TEST_F(FloodFillAreaDetectorTest, TransparentPixelsOfAnUpperLayerAreJudgedByTheLayerBelow)
{
    TProjectLayer* lower = makeProject({"5555", "5555"});
    TProjectLayer* upper = project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_NE(upper, nullptr);
    // Index 0 in the upper layer is see-through from here on, so those pixels are judged by the
    // lower layer when both are tested.
    upper->setTransparentColor(0);
    paint(upper, {"0070", "0000"});
    // The layers are listed from top to bottom.
    detector.layersToTest() = {upper, lower};
    detect(upper, {0, 0}, true);
    // Seen through the upper layer the start is 5; the 7 on top blocks.
    EXPECT_EQ(marks(), std::vector<std::string>({"##.#", "####"}));

    // Judged by the upper layer alone, its transparent 0s are the area.
    detector.layersToTest().clear();
    detect(upper, {0, 0}, true);
    EXPECT_EQ(marks(), std::vector<std::string>({"##.#", "####"}));
    paint(lower, {"5555", "5556"});
    detector.layersToTest() = {upper, lower};
    detect(upper, {0, 0}, true);
    // The 6 now shows through at (3, 1) and blocks. The pixel above it still shows 5, but it is
    // cut off by the 7 on its left and the 6 below.
    EXPECT_EQ(marks(), std::vector<std::string>({"##..", "###."}));
}

TEST_F(FloodFillAreaDetectorTest, AlphaPlaneIsComparedBesideTheColour)
{
    TProjectLayer* layer = makeProject({"1111", "1111"});
    ASSERT_TRUE(project.enableAlpha(true, 8));
    // The colour plane is the same everywhere, so any border in the results comes from the alpha
    // values.
    TFrame* alpha = layer->framePlanes()->getFrame(fctAlpha, 1);
    for (int32_t x = 0; x < 4; ++x) {
        alpha->setPixel(x, 0, 255);
        alpha->setPixel(x, 1, 255);
    }
    // In the third column the upper pixel differs from 255 by 5 and the lower one by 55. Without
    // tolerance both block the way to the last column; a tolerance of 10 opens the upper one, and
    // the fill reaches the last column through it.
    alpha->setPixel(2, 0, 250);
    alpha->setPixel(2, 1, 200);
    detector.setPlanesToProcess({fctIndexedColor, fctAlpha});
    detect(layer, {0, 0}, true);
    EXPECT_EQ(marks(), std::vector<std::string>({"##..", "##.."}));
    detector.setTolerance(10);
    detect(layer, {0, 0}, true);
    EXPECT_EQ(marks(), std::vector<std::string>({"####", "##.#"}));
    // The alpha plane alone.
    detector.setTolerance(0);
    detector.setPlanesToProcess({fctAlpha});
    detect(layer, {3, 1}, false);
    // The start has alpha 255 and the whole picture is searched, so all pixels but the two in the
    // third column match.
    EXPECT_EQ(marks(), std::vector<std::string>({"##.#", "##.#"}));
}

// A plain breadth-first flood as the reference: on random pictures wider than
// one mark word, with clip areas and masks that start and end mid-word.
TEST_F(FloodFillAreaDetectorTest, MatchesAReferenceFloodOnRandomPictures)
{
    // A fixed seed gives the same pictures in every run, so a failing round can be repeated.
    std::mt19937 random(7);
    const int32_t width = 150;
    const int32_t height = 40;
    std::vector<std::string> rows(height, std::string(width, '0'));
    TProjectLayer* layer = makeProject(rows);
    TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, 1);
    TBooleanMap mask;
    mask.resize(width, height, false);

    for (int32_t round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                frame->setPixel(x, y, random() % 4 == 0 ? 1 : 0);
        // Every four rounds cover all combinations: odd rounds use a mask, and the third and
        // fourth of each group use a clip area.
        const bool useMask = round % 2 == 1;
        mask.clear();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (random() % 8 != 0)
                    mask.setValue(x, y);
        const int32_t left = int32_t(random() % 70);
        const int32_t top = int32_t(random() % 10);
        // The width and height are at least 1 and never reach past the picture: with left = 60,
        // the width is between 1 and 90.
        const TRectangle clip = round % 4 < 2 ? TRectangle()
                                              : TRectangle::fromValues(left, top, 1 + int32_t(random() % (width - left)),
                                                                       1 + int32_t(random() % (height - top)));
        // The empty rectangle means no clipping for the detector, so the reference needs the full
        // picture spelled out.
        const TRectangle bounds = clip.isEmpty() ? TRectangle::fromValues(0, 0, width, height) : clip;
        TPoint start{bounds.left + int32_t(random() % bounds.width), bounds.top + int32_t(random() % bounds.height)};
        // The mask leaves out about one pixel in eight. The start must not be one of them, or
        // nothing would be filled and the round would test little.
        if (useMask)
            mask.setValue(start.x, start.y);
        const uint8_t startIndex = frame->getPixel(start.x, start.y);
        auto qualifies = [&](int32_t x, int32_t y) {
            // The area check has to come first: the flood below also asks about neighbours outside
            // the picture, and only this check keeps getPixel() from being called with them.
            return bounds.isInArea(x, y) && frame->getPixel(x, y) == startIndex && (!useMask || mask.getValue(x, y));
        };

        for (bool isolate : {true, false}) {
            TBooleanMap expected;
            expected.resize(width, height, false);
            if (isolate) {
                std::deque<TPoint> queue{start};
                expected.setValue(start.x, start.y);
                while (!queue.empty()) {
                    const TPoint p = queue.front();
                    queue.pop_front();
                    for (TPoint n : {TPoint{p.x - 1, p.y}, TPoint{p.x + 1, p.y}, TPoint{p.x, p.y - 1}, TPoint{p.x, p.y + 1}}) {
                        if (qualifies(n.x, n.y) && !expected.getValue(n.x, n.y)) {
                            // Marked when queued, not when taken out, so no pixel enters the queue
                            // twice.
                            expected.setValue(n.x, n.y);
                            queue.push_back(n);
                        }
                    }
                }
            } else {
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        if (qualifies(x, y))
                            expected.setValue(x, y);
            }
            detector.setClipRect(clip);
            // Null is passed on purpose in even rounds, as the detector would otherwise keep the
            // mask of the round before.
            detector.setMask(useMask ? &mask : nullptr);
            const TRectangle touched = detect(layer, start, isolate);
            EXPECT_TRUE(map.equalsOther(expected)) << (isolate ? "isolated" : "global");
            TRectangle expectedArea = expected.getMinArea();
            expectedArea.include(start);
            // The detector has to report the tight extent of the marked pixels, not the clip area
            // it searched.
            EXPECT_EQ(touched, expectedArea);
        }
    }
}

} // namespace
