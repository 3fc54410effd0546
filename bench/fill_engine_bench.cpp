// The fill engine beside its yardsticks, each pair on the same pixels:
// - area detection of a uniform 4096 x 4096 frame and of a maze of one-pixel
//   corridors, against a plain scan-line flood fill that recolours the bytes;
// - the contour gradient of a 4000 x 4000 disc, against a bare loop calling
//   GetDirectionIndex and std::sqrt once per mask pixel;
// - the outline gradient of a 1000 x 1000 disc, against the contour gradient
//   of the same disc.
// Compare the times of each pair from one run.

#include "base/boolean_map.h"
#include "base/float_point.h"
#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/flood_fill_area_detector.h"
#include "tools/framework/structure_fill_handler.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// Named as well: the benchmark files may share one unity translation unit.
namespace fill_engine {
namespace {

// --- Area detection ------------------------------------------------------------

// The textbook scan-line flood fill: recolours the 4-connected area of the
// start pixel's colour in a byte buffer, spans kept on a stack.
void ScanlineFill(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int32_t startX, int32_t startY,
                  uint8_t newColor)
{
    const uint8_t oldColor = pixels[size_t(startY) * width + startX];
    // Without this exit the loop would never end: recoloured pixels would still match the old
    // colour and be pushed again and again.
    if (oldColor == newColor)
        return;
    struct Seed
    {
        int32_t x, y;
    };
    std::vector<Seed> stack{{startX, startY}};
    while (!stack.empty()) {
        const Seed seed = stack.back();
        stack.pop_back();
        uint8_t* row = pixels.data() + size_t(seed.y) * width;
        // The same run can be pushed from several neighbouring spans. If an earlier seed has
        // already recoloured it, nothing is left to do here.
        if (row[seed.x] != oldColor)
            continue;
        // A seed can lie anywhere in its run, so the span grows in both directions; left and right
        // are both inclusive.
        int32_t left = seed.x;
        while (left > 0 && row[left - 1] == oldColor)
            --left;
        int32_t right = seed.x;
        while (right + 1 < width && row[right + 1] == oldColor)
            ++right;
        for (int32_t x = left; x <= right; ++x)
            row[x] = newColor;
        // Looking only at the columns from left to right keeps the fill 4-connected, as diagonal
        // neighbours are not reached. A run that continues beyond these columns is completed when
        // its seed is popped and widened.
        for (int32_t dy : {-1, 1}) {
            const int32_t y = seed.y + dy;
            if (y < 0 || y >= height)
                continue;
            const uint8_t* next = pixels.data() + size_t(y) * width;
            bool inRun = false;
            for (int32_t x = left; x <= right; ++x) {
                const bool matches = next[x] == oldColor;
                // Pushes one seed per run, at its first matching column. With left = 3 and
                // neighbours match, match, wall, match, match, the seeds are at 3 and 6.
                if (matches && !inRun)
                    stack.push_back({x, y});
                inRun = matches;
            }
        }
    }
}

// A perfect maze of one-pixel corridors and walls (odd positions are cells),
// carved by a depth-first walk: colour 1 corridor, 0 wall.
std::vector<uint8_t> MakeMaze(int32_t size)
{
    std::vector<uint8_t> pixels(size_t(size) * size, 0);
    // The fixed seed makes every call with the same size return the same maze, so the detector and
    // its reference work on equal pixels.
    std::mt19937 random(11);
    struct Cell
    {
        int32_t x, y;
    };
    // An explicit stack takes the place of recursion, since the walk can get very deep: a size of
    // 2047 has 1023 * 1023 cells.
    std::vector<Cell> stack{{1, 1}};
    pixels[size_t(size) + 1] = 1;
    // The steps of two, read in pairs, go right, left, down and up. Starting from (1, 1) they
    // reach only odd positions, leaving a wall pixel between neighbouring cells.
    const int32_t dx[] = {2, -2, 0, 0};
    const int32_t dy[] = {0, 0, 2, -2};
    while (!stack.empty()) {
        const Cell cell = stack.back();
        int32_t options[4];
        int32_t count = 0;
        for (int32_t d = 0; d < 4; ++d) {
            const int32_t nx = cell.x + dx[d];
            const int32_t ny = cell.y + dy[d];
            // Only uncarved cells qualify, so each is entered once and the corridors form no
            // loops. The bounds leave the outermost ring as wall; for size 2047 the last cell is
            // at 2045.
            if (nx > 0 && ny > 0 && nx < size - 1 && ny < size - 1 && pixels[size_t(ny) * size + nx] == 0)
                options[count++] = d;
        }
        // Dead end: go back one cell and try its remaining directions. The walk is over when even
        // the start cell has none left.
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int32_t d = options[random() % count];
        // Half a step is the wall between the two cells. Going left from (5, 3) opens (4, 3) here
        // and the cell (3, 3) on the next line.
        pixels[size_t(cell.y + dy[d] / 2) * size + cell.x + dx[d] / 2] = 1;
        pixels[size_t(cell.y + dy[d]) * size + cell.x + dx[d]] = 1;
        stack.push_back({cell.x + dx[d], cell.y + dy[d]});
    }
    return pixels;
}

// A project whose one frame holds the given pixels, with a detector set up to search it from (1,
// 1) into the map. The detector keeps working with the address of the map, so an instance must
// stay where it was built. As the last member it is destroyed first, before the map and the
// project.
struct TDetectionBench
{
    explicit TDetectionBench(const std::vector<uint8_t>& pixels, int32_t size) : bytes(pixels), size(size)
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        project.setSize(size, size, 1);
        project.setActiveFrameIndex(1);
        TFrame& frame = *project.getSelectedFramePlane(fctIndexedColor);
        for (int32_t y = 0; y < size; ++y)
            frame.setPixels(0, y, pixels.data() + size_t(y) * size, size);
        map.resize(size, size, false);
        detector.setStartLayer(project.layerStack()->activeLayer());
        detector.setMap(&map);
        // Has to name the frame made active above, because that is the one whose plane received
        // the pixels.
        detector.setFrameIndex(1);
        detector.setIsolate(true);
        // This pixel has colour 1 in both inputs: the uniform frame is all 1, and the maze is
        // carved starting from this cell.
        detector.setStartPosition({1, 1});
    }

    std::vector<uint8_t> bytes;
    int32_t size;
    TProject project;
    TBooleanMap map;
    TFloodFillAreaDetector detector;
};

constexpr int32_t UniformSize = 4096;
// An odd size puts the last cell at 2045 and leaves column and row 2046 as the closing wall.
constexpr int32_t MazeSize = 2047;

void BM_FillEngine_DetectUniform4096(benchmark::State& state)
{
    // The temporary vector may go away after this line, as the constructor has copied its bytes
    // into the frame.
    TDetectionBench bench(std::vector<uint8_t>(size_t(UniformSize) * UniformSize, 1), UniformSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.detector.process());
    state.SetItemsProcessed(state.iterations() * int64_t{UniformSize} * UniformSize);
}
BENCHMARK(BM_FillEngine_DetectUniform4096)->Unit(benchmark::kMillisecond);

void BM_FillEngine_ScanlineUniform4096_Reference(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(UniformSize) * UniformSize, 1);
    // Equals the starting colour of the buffer, so the first pass paints 2; painting 1 would
    // return at once.
    uint8_t color = 1;
    for (auto _ : state) {
        // Recolouring back and forth keeps every pass a full fill.
        color = color == 1 ? 2 : 1;
        ScanlineFill(pixels, UniformSize, UniformSize, 1, 1, color);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{UniformSize} * UniformSize);
}
BENCHMARK(BM_FillEngine_ScanlineUniform4096_Reference)->Unit(benchmark::kMillisecond);

void BM_FillEngine_DetectMaze2047(benchmark::State& state)
{
    TDetectionBench bench(MakeMaze(MazeSize), MazeSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.detector.process());
}
BENCHMARK(BM_FillEngine_DetectMaze2047)->Unit(benchmark::kMillisecond);

void BM_FillEngine_ScanlineMaze2047_Reference(benchmark::State& state)
{
    // Built once outside the loop, so carving the maze is not part of the measured time.
    std::vector<uint8_t> pixels = MakeMaze(MazeSize);
    // The walls (0) stay; the corridors switch between 1 and 2.
    uint8_t color = 1;
    for (auto _ : state) {
        color = color == 1 ? 2 : 1;
        ScanlineFill(pixels, MazeSize, MazeSize, 1, 1, color);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillEngine_ScanlineMaze2047_Reference)->Unit(benchmark::kMillisecond);

// --- Contour and outline gradients -------------------------------------------

struct TGradientBench
{
    explicit TGradientBench(int32_t size) : size(size)
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        project.setSize(size, size, 1);
        project.setActiveFrameIndex(1);
        TGradientCollection* gradients = project.gradients(fctIndexedColor);
        TGradient* gradient = gradients->addGradient();
        gradient->setRange(16, 47);
        // fill() passes the handler the project and no gradient, so the gradient is chosen here,
        // once, ahead of timing.
        gradients->setSelectedGradient(gradient);
        map.resize(size, size, false);
        const double radius = size / 2.0;
        for (int32_t y = 0; y < size; ++y) {
            // Rows are measured at their pixel centres. For size 1000, row 0 has dy = -499.5 and
            // half = 22.36, which gives left = 478 and right = 522, a run of 44 pixels.
            const double dy = y + 0.5 - radius;
            const double half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
            // Rounding inwards at both ends keeps the run within the circle. The right end is
            // exclusive, so the width is right - left.
            const auto left = static_cast<int32_t>(std::ceil(radius - half));
            const auto right = static_cast<int32_t>(std::floor(radius + half));
            if (right > left)
                map.fill(left, y, right - left, true);
        }
        center = TPoint{size / 2, size / 2};
    }
    // Paints the disc into the active frame with the given mode. Each call builds and prepares a
    // new handler, so preparation is part of the measured time along with apply().
    void fill(TShapeFillMode mode)
    {
        TStructureFillHandler handler(nullptr);
        handler.prepare(&project, &brush, mode, false, false);
        handler.apply(*project.getSelectedFramePlane(fctIndexedColor), nullptr, map, center, center, map.getSize());
    }

    int32_t size;
    TProject project;
    TBitmapBrush brush;
    TBooleanMap map;
    TPoint center;
};

void BM_FillEngine_ContourGradientDisc4000(benchmark::State& state)
{
    TGradientBench bench(4000);
    for (auto _ : state)
        bench.fill(ftContourGradient);
}
BENCHMARK(BM_FillEngine_ContourGradientDisc4000)->Unit(benchmark::kMillisecond);

void BM_FillEngine_DirectionAndDistanceLoop4000_Reference(benchmark::State& state)
{
    TGradientBench bench(4000);
    // The handler itself supplies the sector count for this mask size, so the reference does not
    // rely on a number of its own.
    const int32_t sectors = TStructureFillHandler::getContourSectorCount(bench.map.getSize());
    std::vector<uint8_t> mask(size_t(bench.size));
    for (auto _ : state) {
        double sum = 0;
        for (int32_t y = 0; y < bench.size; ++y) {
            // Unpacks one mask row into a byte per pixel, so the inner loop needs just a byte
            // test. This unpacking is part of the reference time.
            bench.map.getAsBytes(0, y, bench.size, mask.data());
            for (int32_t x = 0; x < bench.size; ++x) {
                // Skips the corners outside the disc, about a fifth of the square, so the costly
                // calls run once per mask pixel.
                if (mask[size_t(x)] == 0)
                    continue;
                const double dx = x - bench.center.x;
                const double dy = y - bench.center.y;
                // Adding both results to a sum that is used after the loops keeps the compiler
                // from removing either calculation.
                sum += GetDirectionIndex(bench.center.x, bench.center.y, x, y, sectors) + std::sqrt(dx * dx + dy * dy);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FillEngine_DirectionAndDistanceLoop4000_Reference)->Unit(benchmark::kMillisecond);

void BM_FillEngine_OutlineGradientDisc1000(benchmark::State& state)
{
    TGradientBench bench(1000);
    for (auto _ : state)
        bench.fill(ftOutlineGradient);
}
BENCHMARK(BM_FillEngine_OutlineGradientDisc1000)->Unit(benchmark::kMillisecond);

void BM_FillEngine_ContourGradientDisc1000_Reference(benchmark::State& state)
{
    // The same size as in the outline benchmark gives the same disc, so the two differ only in the
    // fill mode.
    TGradientBench bench(1000);
    for (auto _ : state)
        bench.fill(ftContourGradient);
}
BENCHMARK(BM_FillEngine_ContourGradientDisc1000_Reference)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace fill_engine
