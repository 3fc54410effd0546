// The cell grid of pattern drawing with its shift modes: which cell holds a
// pixel, and how a change in one cell is copied into every cell, checked
// against a plain model of the shifted grid.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/pattern_draw_processor.h"
#include "model/project/project.h"
#include "project_test_support.h"

namespace {

using PatternDrawProcessorTest = ProjectTestBase;

// A processor whose cells are width x height (a project of that size with pattern drawing off).
TPatternDrawProcessor MakeProcessor(int32_t width, int32_t height, TPatternRepeatShiftMode mode, int32_t shiftValue,
                                    int32_t shiftDivider)
{
    TProject project;
    // EXPECT is used because ASSERT returns without a value, which a function with a result does
    // not allow.
    EXPECT_TRUE(project.setSize(width, height, 1));
    TPatternRepeatSettings settings;
    settings.shiftMode = mode;
    settings.shiftValue = shiftValue;
    settings.shiftDivider = shiftDivider;
    TPatternDrawProcessor processor;
    // The project ends with this function, so the returned processor works from the cell size
    // stored in its settings by this call.
    processor.updateSettings(settings, project);
    return processor;
}

// Division that rounds down instead of towards zero, so pixels left of or above a shifted cell
// fall into the cell before it. For -2 / 12 the plain operator gives 0, while this gives -((2 +
// 11) / 12) = -1. The divisor b must be positive.
int32_t FloorDiv(int32_t a, int32_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The model: column c (or row r) is shifted by c (or r) times the shift,
// wrapped into a cell; the cell of a pixel is found by floor division.
TPoint ModelCellStart(const TPatternRepeatSettings& s, int32_t x, int32_t y)
{
    const int32_t w = s.patternWidth;
    const int32_t h = s.patternHeight;
    const auto shift = [&](int32_t n, int32_t size) {
        // A divider of 2 or more overrides the shift value. Multiplying before dividing keeps
        // rounding from adding up: for size 9, divider 2 and column 3 it gives 27 / 2 = 13,
        // wrapped to 4, where three shifts of 4 would wrap to 3. A negative shift stays negative
        // after %, which does no harm because the floor division below finds the right cell from
        // any start that is whole cells away.
        return (s.shiftDivider >= 2 ? n * size / s.shiftDivider : n * s.shiftValue) % size;
    };
    if (s.shiftMode == prsmVertical) {
        // Columns keep their straight left edges, so the column follows from x alone and must be
        // known before its shift.
        const int32_t column = FloorDiv(x, w);
        const int32_t b = shift(column, h);
        // With cells of 20 x 12 and a shift of 3, pixel (25, 1) is in column 1 with b = 3;
        // FloorDiv(-2, 12) is -1, so the cell starts at 3 - 12 = -9.
        return TPoint{w * column, b + h * FloorDiv(y - b, h)};
    }
    if (s.shiftMode == prsmHorizontal) {
        const int32_t row = FloorDiv(y, h);
        const int32_t a = shift(row, w);
        // The same with the axes swapped: pixel (3, 13) is in row 1 with a = 7, FloorDiv(-4, 20)
        // is -1, and the cell starts at 7 - 20 = -13.
        return TPoint{a + w * FloorDiv(x - a, w), h * row};
    }
    return TPoint{w * FloorDiv(x, w), h * FloorDiv(y, h)};
}

// Shift settings without a cell size, so that tests with different cells can share them and take
// the expected places from the model.
struct ShiftCase
{
    const char* name;
    TPatternRepeatShiftMode mode;
    int32_t value;
    int32_t divider;
};

// The entry with -5 gives starts above the canvas: with cells 6 high, column 1 has one cell from
// -5 to 0 and the next from 1 to 6.
const ShiftCase ShiftCases[] = {
    {"no shift", prsmNone, 0, 0},
    {"columns 3 lower", prsmVertical, 3, 0},
    {"columns half a cell lower", prsmVertical, 99, 2},
    {"columns 5 higher", prsmVertical, -5, 0},
    {"rows 7 to the right", prsmHorizontal, 7, 0},
    {"rows a third of a cell to the right", prsmHorizontal, 0, 3},
};

TEST_F(PatternDrawProcessorTest, CellsOfPixelsFollowTheShift)
{
    // The expected corners are written out by hand, so this test checks the processor without
    // relying on the model.
    struct Case
    {
        const char* name;
        TPatternRepeatShiftMode mode;
        int32_t value;
        int32_t divider;
        TPoint pixel;
        // Top left corner of the expected cell; it is negative where the canvas edge cuts a
        // shifted cell.
        TPoint cell;
    };
    // Cells of 20 x 12.
    const Case cases[] = {
        {"plain grid", prsmNone, 0, 0, {45, 30}, {40, 24}},
        {"column 1 three lower, above its first cell", prsmVertical, 3, 0, {25, 1}, {20, -9}},
        {"column 1 three lower, in its first cell", prsmVertical, 3, 0, {25, 3}, {20, 3}},
        {"column 0 is not shifted", prsmVertical, 3, 0, {5, 1}, {0, 0}},
        {"divider 2 shifts by half a cell, whatever the value", prsmVertical, 5, 2, {25, 7}, {20, 6}},
        {"column 2 with divider 2 wraps to no shift", prsmVertical, 5, 2, {45, 7}, {40, 0}},
        {"row 1 seven to the right, left of its first cell", prsmHorizontal, 7, 0, {3, 13}, {-13, 12}},
        {"row 1 seven to the right, in its second cell", prsmHorizontal, 7, 0, {30, 13}, {27, 12}},
    };
    for (const Case& c : cases) {
        const TPatternDrawProcessor processor = MakeProcessor(20, 12, c.mode, c.value, c.divider);
        EXPECT_EQ(processor.getPatternAreaStart(c.pixel.x, c.pixel.y), c.cell) << c.name;
        // The area keeps its full 20 x 12 even when part of the cell lies outside the canvas.
        EXPECT_EQ(processor.getPatternArea(c.pixel.x, c.pixel.y), TRectangle::fromValues(c.cell, 20, 12)) << c.name;
    }
}

TEST_F(PatternDrawProcessorTest, AChangeInOneCellReachesEveryCellAndTheCutOnesAtTheEdges)
{
    constexpr int32_t W = 9;
    constexpr int32_t H = 6;
    // The change: a 3 x 2 area inside the cell that holds (13, 9), away from the first cell.
    for (const ShiftCase& shift : ShiftCases) {
        SCOPED_TRACE(shift.name);
        const TPatternDrawProcessor processor = MakeProcessor(W, H, shift.mode, shift.value, shift.divider);
        const TPatternRepeatSettings& settings = processor.getSettings();
        TFrame color;
        TFrame alpha;
        // 32 and 23 are not multiples of 9 and 6, so the last column and row of cells are cut even
        // without a shift.
        ASSERT_TRUE(color.resize(32, 23));
        ASSERT_TRUE(alpha.resize(32, 23));
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                // The cast wraps at 256, which makes the values repeat after 8 rows. A cell has
                // only 6 rows, so its pixels still differ from each other and a copy from the
                // wrong offset shows up.
                color.setPixel(x, y, static_cast<uint8_t>(x + 32 * y));
                // The smallest value is 255 - 31 - 22 = 202, so nothing wraps and the alpha
                // pattern differs from the colour pattern.
                alpha.setPixel(x, y, static_cast<uint8_t>(255 - x - y));
            }
        const TPoint cell = ModelCellStart(settings, 13, 9);
        const TRectangle change = TRectangle::fromValues(13, 9, 3, 2);
        // The expectation below knows one source cell only, so the change must not reach into a
        // second one. It fits exactly for rows shifted by 7: that cell covers columns 7 to 15 and
        // the change ends at 15.
        ASSERT_LE(change.left + change.width, cell.x + W);
        ASSERT_LE(change.top + change.height, cell.y + H);
        // The repeat writes into the frames themselves, so the source pixels must be kept aside
        // for comparison.
        const TFrame colorBefore(color);
        const TFrame alphaBefore(alpha);

        processor.applyPatternRepeat(&color, &alpha, nullptr, change);

        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const TPoint start = ModelCellStart(settings, x, y);
                // Offset of the pixel inside its own cell. Pixels with the same offset are copies
                // of each other, whatever the shift.
                const int32_t dx = x - start.x;
                const int32_t dy = y - start.y;
                const bool copied = dx >= change.left - cell.x && dx < change.left - cell.x + change.width
                                    && dy >= change.top - cell.y && dy < change.top - cell.y + change.height;
                // A pixel whose offset lies in the changed area takes its value from the source
                // cell; other pixels must keep what they had. Inside the source cell itself both
                // choices name the same pixel.
                const int32_t sourceX = copied ? cell.x + dx : x;
                const int32_t sourceY = copied ? cell.y + dy : y;
                ASSERT_EQ(color.getPixel(x, y), colorBefore.getPixel(sourceX, sourceY)) << x << "," << y;
                ASSERT_EQ(alpha.getPixel(x, y), alphaBefore.getPixel(sourceX, sourceY)) << x << "," << y;
            }
    }
}

TEST_F(PatternDrawProcessorTest, OnlyPixelsMarkedInTheModificationMapAreCopied)
{
    const TPatternDrawProcessor processor = MakeProcessor(8, 8, prsmHorizontal, 3, 0);
    TFrame frame;
    ASSERT_TRUE(frame.resize(24, 24));
    // Only the first cell gets the value 7, so a 7 found elsewhere afterwards must have been
    // copied.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            frame.setPixel(x, y, 7);
    TBooleanMap marks;
    ASSERT_TRUE(marks.resize(24, 24, false));
    marks.setValue(2, 2);
    marks.setValue(5, 6);
    // The area covers the whole cell, which leaves it to the map to pick the two pixels that
    // travel.
    processor.applyPatternRepeat(&frame, nullptr, &marks, TRectangle::fromValues(0, 0, 8, 8));
    int32_t sevens = 0;
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x)
            if (frame.getPixel(x, y) == 7)
                ++sevens;
    // The cell's own 64, plus the two marked pixels in every other cell that shows them.
    int32_t expected = 64;
    // The copies are counted pixel by pixel because the edges cut some of them off. Row 1 is
    // shifted by 3, so its cells start at -5, 3, 11 and 19; offset 2 appears at 5, 13 and 21,
    // while -3 is outside.
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            const TPoint start = ModelCellStart(processor.getSettings(), x, y);
            const TPoint offset{x - start.x, y - start.y};
            // The first cell is left out, since its two marked pixels are already among the 64.
            if ((start.x != 0 || start.y != 0) && (offset == TPoint{2, 2} || offset == TPoint{5, 6}))
                ++expected;
        }
    EXPECT_EQ(sevens, expected);
    // Row 1 has a cell starting at (3, 8), so this pixel has offset (0, 2), which is not marked.
    EXPECT_EQ(frame.getPixel(3, 10), 0) << "an unmarked pixel of another cell keeps its value";
}

// A selection mask repeats like a frame: the set and the clear bits of the
// first cell reach every cell, with or without a shift.
TEST_F(PatternDrawProcessorTest, ASelectionMaskRepeatsItsFirstCellOverEveryCell)
{
    for (const ShiftCase& shift : ShiftCases) {
        SCOPED_TRACE(shift.name);
        const TPatternDrawProcessor processor = MakeProcessor(8, 8, shift.mode, shift.value, shift.divider);
        const TPatternRepeatSettings& settings = processor.getSettings();
        TBooleanMap selection;
        // 21 x 19 leaves cut cells at the right and at the bottom for cells of 8 x 8.
        ASSERT_TRUE(selection.resize(21, 19, false));
        selection.setValue(1, 1);
        selection.setValue(6, 3);
        // Clear in the first cell, so cleared wherever its copies land.
        selection.fill(TRectangle::fromValues(9, 9, 12, 10), true);

        // Without a map, clear bits are copied like set ones, so the filled block must vanish
        // except where copies of the two set bits land.
        processor.applyPatternRepeat(selection, nullptr, TRectangle::fromValues(0, 0, 8, 8));

        for (int32_t y = 0; y < 19; ++y)
            for (int32_t x = 0; x < 21; ++x) {
                const TPoint start = ModelCellStart(settings, x, y);
                const TPoint offset{x - start.x, y - start.y};
                const bool copied = offset == TPoint{1, 1} || offset == TPoint{6, 3};
                ASSERT_EQ(selection.getValue(x, y), copied)
                    << x << "," << y;
            }
    }

    // With a modification map only the marked bits travel; the others keep theirs.
    const TPatternDrawProcessor processor = MakeProcessor(8, 8, prsmNone, 0, 0);
    TBooleanMap selection;
    TBooleanMap marks;
    ASSERT_TRUE(selection.resize(16, 8, false));
    ASSERT_TRUE(marks.resize(16, 8, false));
    selection.setValue(1, 1);
    selection.setValue(6, 3);
    // Offset (2, 2) is clear in the first cell, so this bit would be lost if unmarked bits were
    // copied too.
    selection.setValue(8 + 2, 2);
    marks.setValue(1, 1);
    // Only (1, 1) is marked: it is copied to (9, 1), while the set bit at (6, 3) stays behind.
    processor.applyPatternRepeat(selection, &marks, TRectangle::fromValues(0, 0, 8, 8));
    EXPECT_TRUE(selection.getValue(8 + 1, 1));
    EXPECT_FALSE(selection.getValue(8 + 6, 3)) << "not marked";
    EXPECT_TRUE(selection.getValue(8 + 2, 2)) << "clear but unmarked in the first cell";
}

TEST_F(PatternDrawProcessorTest, SwitchingOnWithAShiftTilesTheCanvasWithShiftedCells)
{
    TProject project;
    ASSERT_TRUE(project.setSize(10, 8, 1));
    TFrame& frame = *project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1);
    // The values run from 0 to 79 without wrapping, so each one tells which column and row of the
    // cell it came from.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x)
            frame.setPixel(x, y, static_cast<uint8_t>(x + 10 * y));
    TPatternRepeatSettings settings;
    settings.patternRepeatX = 3;
    settings.patternRepeatY = 2;
    settings.shiftMode = prsmVertical;
    settings.shiftValue = 3;
    // The settings go in before the switch: enabling multiplies the 10 x 8 canvas by the repeat
    // counts 3 and 2, which gives 30 x 16.
    project.getPatternDrawProcessor()->updateSettings(settings, project);
    ASSERT_TRUE(project.enablePatternDrawing(true));

    // The frame is looked up again, so the check does not rest on a reference taken before the
    // canvas grew.
    const TFrame& tiled = *project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1);
    ASSERT_EQ(tiled.width(), 30);
    ASSERT_EQ(tiled.height(), 16);
    const TPatternRepeatSettings& cells = project.getPatternDrawProcessor()->getSettings();
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            const TPoint start = ModelCellStart(cells, x, y);
            // Pixel (10, 0) is in column 1, shifted down by 3, so its cell starts at (10, -5). Its
            // offset is (0, 5) and the value expected is 0 + 10 * 5 = 50.
            ASSERT_EQ(tiled.getPixel(x, y), (x - start.x) + 10 * (y - start.y)) << x << "," << y;
        }

    // While it is on, new settings divide the canvas by the repeat counts.
    settings.patternRepeatX = 5;
    project.getPatternDrawProcessor()->updateSettings(settings, project);
    // The canvas now has 30 columns, and 30 / 5 gives 6; the height is still 16 / 2 = 8.
    EXPECT_EQ(project.getPatternDrawProcessor()->getSettings().patternWidth, 6);
    EXPECT_EQ(project.getPatternDrawProcessor()->getSettings().patternHeight, 8);
}

TEST_F(PatternDrawProcessorTest, ANewProcessorRepeatsFiveByFiveWithoutCellsYet)
{
    const TPatternRepeatSettings settings = TPatternDrawProcessor().getSettings();
    EXPECT_EQ(settings.patternRepeatX, 5);
    EXPECT_EQ(settings.patternRepeatY, 5);
    EXPECT_EQ(settings.shiftMode, prsmNone);
    EXPECT_EQ(settings.shiftValue, 0);
    EXPECT_EQ(settings.shiftDivider, 0);
    // The cell size stays 0 until updateSettings derives it from a project. ModelCellStart divides
    // by it, so it must not be used on settings in this state.
    EXPECT_EQ(settings.patternWidth, 0);
    EXPECT_EQ(settings.patternHeight, 0);
}

// A canvas narrower than the repeat count would divide into cells of 0
// pixels; the cells stay at least 1 x 1 and every pixel repeats.
TEST_F(PatternDrawProcessorTest, ACanvasSmallerThanTheRepeatCountHasOnePixelCells)
{
    TProject project;
    ASSERT_TRUE(project.setSize(1, 1, 1));
    TPatternRepeatSettings settings;
    settings.patternRepeatX = 3;
    settings.patternRepeatY = 3;
    TPatternDrawProcessor& processor = *project.getPatternDrawProcessor();
    processor.updateSettings(settings, project);
    // The 1 x 1 canvas becomes 3 x 3, and from here on cells are derived by dividing the canvas
    // instead of taking its size.
    ASSERT_TRUE(project.enablePatternDrawing(true));
    ASSERT_EQ(project.getWidth(), 3);

    settings.patternRepeatX = 5;
    settings.patternRepeatY = 5;
    // 3 / 5 is 0 in whole numbers, which would make the cell search divide by zero, so the size is
    // raised to 1.
    processor.updateSettings(settings, project);
    EXPECT_EQ(processor.getSettings().patternWidth, 1);
    EXPECT_EQ(processor.getSettings().patternHeight, 1);
    EXPECT_EQ(processor.getPatternArea(2, 1), TRectangle::fromValues(2, 1, 1, 1));

    TFrame frame;
    ASSERT_TRUE(frame.resize(3, 3));
    frame.setPixel(1, 1, 9);
    // The change sits in the middle cell, so the copies have to go left and up as well as right
    // and down.
    processor.applyPatternRepeat(&frame, nullptr, nullptr, TRectangle::fromValues(1, 1, 1, 1));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(frame.getPixel(x, y), 9) << x << "," << y;
}

TEST_F(PatternDrawProcessorTest, AChangeSplitsIntoOnePieceForEachCellItTouches)
{
    const TPatternDrawProcessor processor = MakeProcessor(4, 4, prsmNone, 0, 0);
    TFrame color;
    TFrame alpha;
    ASSERT_TRUE(color.resize(10, 10));
    ASSERT_TRUE(alpha.resize(10, 10));
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            // Colours run from 0 to 99 and alpha from 200 down to 101, so neither wraps and a
            // pixel taken from the wrong place or plane is noticed.
            color.setPixel(x, y, static_cast<uint8_t>(x + 10 * y));
            alpha.setPixel(x, y, static_cast<uint8_t>(200 - x - 10 * y));
        }
    TBooleanMap marks;
    ASSERT_TRUE(marks.resize(10, 10, false));
    // This mark falls into the second piece only, which starts at (4, 2), and so appears there at
    // (1, 1).
    marks.setValue(5, 3);

    // Columns 2..6, rows 2..4 touch the cells at (0, 0), (4, 0), (0, 4) and (4, 4).
    const TPatternAttributesList pieces =
        processor.splitToPatternPieces(color, &alpha, &marks, TRectangle::fromValues(2, 2, 5, 3));
    ASSERT_EQ(pieces.size(), 4u);
    // For each piece: the corner of its cell, where the change begins inside that cell, and how
    // much of the change the cell holds. The second cell starts at column 4 and the change covers
    // columns 4 to 6 and rows 2 to 3 there, hence offset (0, 2) and size 3 x 2. The order matters:
    // pieces come row by row, from left to right.
    const struct
    {
        TPoint cell, offset, size;
    } expected[] = {
        {{0, 0}, {2, 2}, {2, 2}}, {{4, 0}, {0, 2}, {3, 2}}, {{0, 4}, {2, 0}, {2, 1}}, {{4, 4}, {0, 0}, {3, 1}}};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const TPatternAttributes& piece = *pieces[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(piece.patternAreaWithinImage, TRectangle::fromValues(expected[i].cell, 4, 4));
        EXPECT_EQ(piece.modifiedPixelStartOffset, expected[i].offset);
        EXPECT_EQ(piece.dataSize, expected[i].size);
        // The three pointers are followed in the loops below, so a missing one has to end the test
        // here.
        ASSERT_NE(piece.colorData, nullptr);
        ASSERT_NE(piece.alphaData, nullptr);
        ASSERT_NE(piece.modificationMap, nullptr);
        // The data of a piece starts at its own (0, 0), so the frame position is the cell corner
        // plus the offset; for the second piece that is (4, 0) + (0, 2) = (4, 2).
        const TPoint origin{expected[i].cell.x + expected[i].offset.x, expected[i].cell.y + expected[i].offset.y};
        for (int32_t y = 0; y < expected[i].size.y; ++y)
            for (int32_t x = 0; x < expected[i].size.x; ++x) {
                EXPECT_EQ(piece.colorData->getPixel(x, y), color.getPixel(origin.x + x, origin.y + y));
                EXPECT_EQ(piece.alphaData->getPixel(x, y), alpha.getPixel(origin.x + x, origin.y + y));
                EXPECT_EQ(piece.modificationMap->getValue(x, y), marks.getValue(origin.x + x, origin.y + y));
            }
    }

    const TPatternAttributesList withoutExtras =
        processor.splitToPatternPieces(color, nullptr, nullptr, TRectangle::fromValues(8, 8, 5, 5));
    // Columns and rows 8 to 12 are asked for, but the frame ends at 9, which leaves 2 x 2 pixels
    // in the cell at (8, 8).
    ASSERT_EQ(withoutExtras.size(), 1u) << "clipped to the frame";
    EXPECT_EQ(withoutExtras[0]->dataSize, (TPoint{2, 2}));
    // Planes that were not passed in stay null in the piece, so users of a piece must test them
    // before reading.
    EXPECT_EQ(withoutExtras[0]->alphaData, nullptr);
    EXPECT_EQ(withoutExtras[0]->modificationMap, nullptr);

    // The second rectangle is the limit: columns 0 to 4 and rows 0 to 3. Of the piece in cell (4,
    // 0) only column 4 with rows 2 and 3 is left, so its size is 1 x 2.
    const TPatternAttributesList clipped = processor.calculateCoveringPatternPositions(
        TRectangle::fromValues(2, 2, 5, 3), TRectangle::fromValues(0, 0, 5, 4));
    ASSERT_EQ(clipped.size(), 2u) << "the pieces below row 3 are clipped away";
    EXPECT_EQ(clipped[1]->dataSize, (TPoint{1, 2}));
    EXPECT_EQ(clipped[0]->colorData, nullptr) << "positions carry no pixels";
}

} // namespace
