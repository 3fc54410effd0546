/*
 * Checks growing, shrinking and the two border operations on boolean masks in two ways. Small
 * masks drawn as text are loaded, processed in place and drawn again, so expected results can be
 * compared as pictures. Larger random masks are compared with a brute-force neighbourhood search
 * that shares no code with the operations. Operations come from the factory in the table tests and
 * are constructed directly where a test needs the concrete type, and process runs them on the
 * mask.
 */
#include "model/image/boolean_map_operations.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

using TBMO = TBooleanMapOperations;

// A mask from rows of '#' (set) and '.' (clear).
void Load(TBooleanMap& map, const QStringList& rows)
{
    // The width comes from the first row, so the list must not be empty and its rows should be
    // equally long. A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(map.resize(rows.first().size(), rows.size(), false));
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == u'#')
                map.setValue(x, y);
}

// The inverse of Load: a mask loaded and drawn without an operation gives the same rows, so a
// failed comparison prints both pictures.
QStringList Rows(const TBooleanMap& map)
{
    QStringList rows;
    for (int y = 0; y < map.getHeight(); ++y) {
        QString row;
        for (int x = 0; x < map.getWidth(); ++x)
            row += map.getValue(x, y) ? u'#' : u'.';
        rows << row;
    }
    return rows;
}

// Runs one operation from start to finish on a fresh mask. The unique pointer keeps ownership here
// while process borrows the raw pointer, and the result is read from the same map because process
// changes it in place.
QStringList Apply(TBMO::TSelectionBorderModifcationMode mode, int32_t size, TBMO::TShapeType shape,
                  const QStringList& input)
{
    TBooleanMap map;
    Load(map, input);
    auto operation = TBMO::createOperation(mode, size, shape);
    EXPECT_TRUE(TBMO::process(map, operation.get()));
    return Rows(map);
}

// Both figures sit in the middle of a 7 x 7 mask, so growing the dot by 2 reaches columns 1 to 5
// and never touches the edge. Clipping is tested by separate cases with their own masks.
const QStringList Dot = {".......", ".......", ".......", "...#...", ".......", ".......", "......."};
const QStringList Block = {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."};

struct TCase
{
    const char* name;
    TBMO::TSelectionBorderModifcationMode mode;
    int32_t size;
    TBMO::TShapeType shape;
    QStringList input;
    QStringList expected;
};

TEST(BooleanMapOperations, OperationsByModeSizeAndPen)
{
    // For size 2, take the dot at (3, 3). Its edge and corner neighbours span 2 to 4, and a 3 x 3
    // square stamped on them reaches 1 to 5, filling a 5 x 5 block. With the round pen the stamp
    // at (2, 2) is a plus, which reaches (1, 2) and (2, 1) but not (1, 1), so the four outer
    // corners stay clear. Size 1 adds edge neighbours only and ignores the pen.
    const TCase cases[] = {
        {"grow 1 adds the edge ring only, no corners", TBMO::sbmmGrow, 1, TBMO::stSquare, Block,
         {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
        {"grow 1 of a dot is a plus whatever the pen", TBMO::sbmmGrow, 1, TBMO::stCircle, Dot,
         {".......", ".......", "...#...", "..###..", "...#...", ".......", "......."}},
        {"grow 2 square stamps 3 x 3 at edge and corner neighbours", TBMO::sbmmGrow, 2, TBMO::stSquare, Dot,
         {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
        {"grow 2 round stamps the 3 x 3 oval at edge and corner neighbours", TBMO::sbmmGrow, 2, TBMO::stCircle,
         Dot, {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
        {"shrink 1 takes the border off a block", TBMO::sbmmShrink, 1, TBMO::stSquare, Block,
         {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
        {"shrink 1 removes a one-pixel line", TBMO::sbmmShrink, 1, TBMO::stCircle,
         {"......", ".####.", "......"}, {"......", "......", "......"}},
        {"inside border 1 keeps the pixels touching an unset edge neighbour", TBMO::sbmmInsideBorder, 1,
         TBMO::stSquare, Block, {".......", ".......", "..###..", "..#.#..", "..###..", ".......", "......."}},
        {"outside border 1 is the ring that grow 1 adds", TBMO::sbmmOutsideBorder, 1, TBMO::stSquare, Block,
         {".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."}},
        {"pixels beyond the edge count as not set", TBMO::sbmmShrink, 1, TBMO::stSquare,
         {"###.", "###.", "###.", "...."}, {"....", ".#..", "....", "...."}},
        {"growing at the edge clips the stamps", TBMO::sbmmGrow, 2, TBMO::stSquare, {"#...", "....", "...."},
         {"###.", "###.", "###."}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Apply(c.mode, c.size, c.shape, c.input), c.expected) << c.name;
}

TEST(BooleanMapOperations, RoundPenOfSizeTwoIsAPlus)
{
    TBMO::TOperationGrow grow(2, TBMO::stCircle);
    TBooleanMap in;
    TBooleanMap out;
    Load(in, {"..."});
    // The pen is read only after prepare has run. The mask is one clear row, smaller than the pen,
    // which shows that the pen's size does not come from the mask.
    ASSERT_TRUE(grow.prepare(in, out));
    EXPECT_EQ(Rows(grow.shape()), (QStringList{".#.", "###", ".#."}));
}

TEST(BooleanMapOperations, EmptyMaskAndNullOperationChangeNothing)
{
    // With nothing set there is no border to find, so the outside border must stay empty as well.
    for (auto mode : {TBMO::sbmmGrow, TBMO::sbmmShrink, TBMO::sbmmInsideBorder, TBMO::sbmmOutsideBorder}) {
        const QStringList empty = {"....", "....", "...."};
        EXPECT_EQ(Apply(mode, 3, TBMO::stCircle, empty), empty) << mode;
    }
    TBooleanMap map;
    Load(map, Block);
    // A null operation counts as success, not as an error, and must leave the mask as it was.
    EXPECT_TRUE(TBMO::process(map, nullptr));
    EXPECT_EQ(Rows(map), Block);
}

// Square pens of size n >= 2 grow by the chessboard distance n and shrink to
// the pixels farther than n from any unset pixel (the edge counts as unset).
TEST(BooleanMapOperations, SquarePensMatchChessboardDistanceOnRandomMasks)
{
    // The fixed seed gives the same masks on each run, so a failure can be repeated from the
    // printed round and position.
    std::mt19937 random(7);
    const int size = 24;
    // Even rounds set about 8 percent of the pixels, leaving room to grow; odd rounds set about 70
    // percent, so that shrinking has solid areas to work on.
    for (int round = 0; round < 12; ++round) {
        TBooleanMap map;
        ASSERT_TRUE(map.resize(size, size, false));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (random() % 100 < (round % 2 == 0 ? 8 : 70))
                    map.setValue(x, y);
        // True when a pixel in the square reaching n around (x, y), itself included, has the given
        // value. Positions outside count as unset: with n = 2, x = 1 looks at column -1, so such a
        // pixel is near an unset one and must vanish when shrunk.
        const auto near = [&](int x, int y, int n, bool value) {
            for (int dy = -n; dy <= n; ++dy)
                for (int dx = -n; dx <= n; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    const bool inside = nx >= 0 && ny >= 0 && nx < size && ny < size;
                    if ((inside ? map.getValue(nx, ny) : false) == value)
                        return true;
                }
            return false;
        };
        // Size 1 is left out because it adds no corners and so does not follow the chessboard
        // distance.
        for (int n : {2, 3}) {
            TBooleanMap grown;
            TBooleanMap shrunk;
            // The operations work on copies, since near still needs the unchanged source mask for
            // the comparison.
            ASSERT_TRUE(grown.assign(map));
            ASSERT_TRUE(shrunk.assign(map));
            TBMO::TOperationGrow grow(n, TBMO::stSquare);
            TBMO::TOperationShrink shrink(n, TBMO::stSquare);
            ASSERT_TRUE(TBMO::process(grown, &grow));
            ASSERT_TRUE(TBMO::process(shrunk, &shrink));
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    ASSERT_EQ(grown.getValue(x, y), near(x, y, n, true)) << round << " grow " << n << " @" << x
                                                                         << "," << y;
                    ASSERT_EQ(shrunk.getValue(x, y), !near(x, y, n, false))
                        << round << " shrink " << n << " @" << x << "," << y;
                }
        }
    }
}

} // namespace
