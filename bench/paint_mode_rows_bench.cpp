// The paint modes' row rules on rows of 32,000 pixels (the widest frame),
// each beside its yardstick: a plain masked write for the modes that write a
// colour, or a plain per-pixel loop doing the same computation with the same
// colour-table, gradient, pattern and formula calls for the modes that
// compute colours. Both sides start from the same row and mask every time.

#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "base/boolean_map.h"
#include "model/color/color_blend.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_pattern.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/math_lib.h"
#include "tools/framework/paint_mode_fill_handler.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/rgba_processing.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench_services.h"

// Named as well: the benchmark files may share one unity translation unit.
namespace paint_mode_rows {
namespace {

// A shared fixture holds a project of random pixels, a pristine row and a mask, and sets the
// global services again whenever a benchmark asks for it. BM_ModeRow sends the row through the
// fill handler, while BM_Yardstick picks a per-pixel function for the same mode and hands it to
// RunLoop. Both copy the pristine row into a work buffer in each iteration, so that copy is part
// of both timings. A static initializer registers the benchmarks, with a loop counterpart only for
// modes that compute colours.
constexpr int32_t RowWidth = 32000;
// Both are palette indices, not colours; the colour behind them comes from the random palette.
constexpr uint8_t Foreground = 200;
constexpr uint8_t Background = 10;

// One project of 32,000 x 3 random pixels with a random palette, the
// services the modes need, and the row and mask every run starts from.
struct TRowBench
{
    TRowBench()
    {
        installServices();
        // The fixed seed gives the same palette and pixels in each run, which keeps timings
        // comparable.
        std::mt19937 random(24);
        for (auto& entry : palette)
            entry = {uint8_t(random()), uint8_t(random()), uint8_t(random()), 0};
        // Three rows give the measured row 1 a neighbour above and below for the 3 x 3 filters.
        project.setSize(RowWidth, 3, 1);
        project.setActiveFrameIndex(1);
        project.setColorPalette(TProjectLayerStack::AllLayersId, 1, palette, fpsOverrideBackup);
        TFrame& frame = *project.getSelectedFramePlane(fctIndexedColor);
        std::vector<uint8_t> pixels(RowWidth);
        for (int32_t y = 0; y < 3; ++y) {
            for (uint8_t& p : pixels)
                p = uint8_t(random());
            frame.setPixels(0, y, pixels.data(), RowWidth);
        }
        // Taken once the pixels are in place, because the filter yardsticks read their neighbours
        // from this backup.
        project.backupActiveFrameData();
        project.createSpareFrame();
        project.enablePixelSelection(true);
        row.resize(RowWidth);
        frame.getPixels(0, 1, row.data(), RowWidth);
        mask.assign(RowWidth, 1);
        // Clears pixels 0, 7, 14 and so on, which cuts the row into runs of six. Of the 32,000
        // pixels 4,572 are masked out and 27,428 are written.
        for (int32_t i = 0; i < RowWidth; i += 7)
            mask[static_cast<size_t>(i)] = 0;
        table.setPalette(palette);
    }

    // At the start of every run: the services and the modes' settings.
    void installServices()
    {
        // The temporary folder is set before the settings are installed, which keeps the benchmark
        // off the user's own settings folder.
        TSettingsStore::setRootFolder(store.path());
        EnsureBlendModesAndEffectStacks();
        SharedGlobalUIValues = &uiValues;
        InstallPaintModeSettings();
        InstallRgbaProcessingTables();
        InstallMathLib();
        TPaintModeSettings& settings = *PaintModeSettings();
        // The yardsticks repeat these amounts as literals, 25 for brightness, hue and saturation
        // and 63 for translucency. A change here needs the same change in BM_Yardstick, or the two
        // sides compute different things.
        settings.Brighten = 25;
        settings.Translucent = 63;
        settings.Saturation = 25;
        settings.Hue = 25;
        settings.halftonePattern().pattern().setBayer8();
        // Level 128 of 256 is the 0.5 that the halftone yardstick passes to getWeight.
        settings.setActiveHalftoneLevel256(128);
        // The formula is looked up by its title; if none matches, the active formula stays as it
        // was.
        for (const auto& formula : MathLib()->formulas())
            if (formula->title == QStringLiteral("Exclusive"))
                MathLib()->setFormula(formula.get());
    }

    // Declared first and so destroyed last, after the project and the tables.
    QTemporaryDir store;
    TSharedGlobalUIValues uiValues;
    TProject project;
    TRGBTable8 palette{};
    TColorTable table;
    std::vector<uint8_t> row;
    std::vector<uint8_t> mask;
};

TRowBench& Bench()
{
    // Built on the first call, so the fixture costs nothing while benchmarks are only being
    // registered.
    static TRowBench bench;
    // The services are globals that other benchmarks may have pointed elsewhere, so they are set
    // again on each call and not just on construction.
    bench.installServices();
    return bench;
}

void BM_ModeRow(benchmark::State& state, TPaintMode mode)
{
    TRowBench& b = Bench();
    TPaintModeFillHandler handler;
    handler.setPaintModeSettings(PaintModeSettings());
    handler.setForegroundColor(Foreground);
    handler.setBackgroundColor(Background);
    handler.setOpacity255(255);
    // Stays outside the timed loop, so whatever a mode sets up here is not counted.
    handler.prepare(&b.project, &b.palette, mode, false);
    std::vector<uint8_t> work(RowWidth);
    for (auto _ : state) {
        std::memcpy(work.data(), b.row.data(), RowWidth);
        // The row is applied at x 0, y 1, the place the fixture read it from.
        handler.apply(work.data(), nullptr, b.mask.data(), RowWidth, 0, 1);
        benchmark::DoNotOptimize(work.data());
    }
}

// --- Yardsticks ------------------------------------------------------------------------

template <typename PerPixel>
void RunLoop(benchmark::State& state, PerPixel perPixel)
{
    TRowBench& b = Bench();
    std::vector<uint8_t> work(RowWidth);
    for (auto _ : state) {
        std::memcpy(work.data(), b.row.data(), RowWidth);
        // The function gets the current value and the index, and its result replaces the pixel. As
        // a template parameter, each lambda gets a loop of its own that the compiler can inline
        // into.
        for (int32_t i = 0; i < RowWidth; ++i)
            if (b.mask[static_cast<size_t>(i)] != 0)
                work[static_cast<size_t>(i)] = perPixel(work[static_cast<size_t>(i)], i);
        benchmark::DoNotOptimize(work.data());
    }
}

void BM_PlainMaskedWrite(benchmark::State& state)
{
    RunLoop(state, [](uint8_t, int32_t) { return Foreground; });
}

uint8_t FilterPixel(const TFrame& frame, TColorTable& table, const TConvolutionMatrix& k, int32_t x, int32_t y)
{
    double sum[3] = {0, 0, 0};
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            // The first nine elements are the weights row by row: dx = 1, dy = 0 reads element 5.
            const double w = k[static_cast<size_t>((dy + 1) * 3 + dx + 1)];
            if (w == 0)
                continue;
            // At the border the edge pixel is repeated: for x = 0 and dx = -1 column 0 is read
            // again.
            const int32_t px = std::clamp(x + dx, 0, frame.width() - 1);
            const int32_t py = std::clamp(y + dy, 0, frame.height() - 1);
            const TRGBTableEntry e = table.getColorEntry(frame.getPixel(px, py));
            sum[0] += w * e.red;
            sum[1] += w * e.green;
            sum[2] += w * e.blue;
        }
    uint8_t c[3];
    // Element 9 divides the sum and element 10 is added to it. A result of 300 is capped at 255,
    // while one below zero keeps its low byte, so -3 becomes 253.
    for (int32_t i = 0; i < 3; ++i)
        c[i] = uint8_t(std::min(255L, std::lround(sum[i] / k[9] + k[10])) & 0xFF);
    return table.getNearestColor(c[0], c[1], c[2], -1);
}

void BM_Yardstick(benchmark::State& state, TPaintMode mode)
{
    TRowBench& b = Bench();
    TColorTable& t = b.table;
    // Filters read from the backup and not from the work row, so pixels already filtered do not
    // feed into their neighbours.
    const TFrame& backup = *b.project.getPlaneBackupFrame(fctIndexedColor);
    const TGradient* gradient = b.project.getGradients()->selectedGradient();
    const TConvolutionMatrix kernel = TPaintModeHandler::filterFor(mode);
    switch (mode) {
    case PMHalftone: {
        const THalftonePattern& pattern = PaintModeSettings()->halftonePattern().pattern();
        RunLoop(state, [&](uint8_t, int32_t i) { return pattern.getWeight(i, 1, 0.5) ? Foreground : Background; });
        break;
    }
    case PMFormula:
        // The formula is initialised once before the loop, so only the per-pixel calls are timed.
        MathLib()->initActiveFormula(false);
        RunLoop(state, [&](uint8_t c, int32_t i) {
            return MathLib()->calculateResult(c, Foreground, i, 1, RowWidth, 3, i, 1, RowWidth, 3, 0, 255,
                                              Foreground, Background, t, b.project.getGradients());
        });
        break;
    case PMBrighten:
        RunLoop(state, [&](uint8_t c, int32_t) { return t.getBrighterColor(c, 25, -1); });
        break;
    case PMTranslucent:
        RunLoop(state, [&](uint8_t c, int32_t) { return t.getTranslucentColor(Foreground, c, 63, -1); });
        break;
    case PMShiftHue:
        RunLoop(state, [&](uint8_t c, int32_t) { return t.getHueShiftedColor(c, 25, -1); });
        break;
    case PMShiftSaturation:
        RunLoop(state, [&](uint8_t c, int32_t) { return t.getSaturationShiftedColor(c, 25, -1); });
        break;
    case PMDifference:
        RunLoop(state, [&](uint8_t c, int32_t) { return t.getDifferenceColor(c, Foreground, -1); });
        break;
    case PMGray:
        RunLoop(state, [&](uint8_t c, int32_t) { return t.getGrayColor(c, -1); });
        break;
    case PMInvert:
        RunLoop(state, [&](uint8_t c, int32_t) { return t.getInvertedColor(c, -1); });
        break;
    case PMColorize:
    case PMHue: {
        const QString blendId = mode == PMHue ? QStringLiteral("hue") : QStringLiteral("color");
        const TColorBlend* blend = GetColorBlendManager()->getTrueColorBlendMode(blendId);
        const TRGBTableEntry fg = t.getColorEntry(Foreground);
        RunLoop(state, [&](uint8_t c, int32_t) {
            const TRGBTableEntry base = t.getColorEntry(c);
            // Starts as the foreground colour and is overwritten with the blended one, which is
            // clamped because it has to fit into bytes.
            int32_t r = fg.red, g = fg.green, bl = fg.blue;
            blend->getBlendValue(base.red, base.green, base.blue, r, g, bl);
            return t.getNearestColor(uint8_t(std::clamp(r, 0, 255)), uint8_t(std::clamp(g, 0, 255)),
                                     uint8_t(std::clamp(bl, 0, 255)), -1);
        });
        break;
    }
    case PMHighPass:
    case PMLowPass:
    case PMBlur:
    case PMLightEdgesSE:
    case PMLightEdgesNW:
    case PMEmboss:
    case PMEmboss2:
        RunLoop(state, [&](uint8_t, int32_t i) { return FilterPixel(backup, t, kernel, i, 1); });
        break;
    case PMShade:
        RunLoop(state, [&](uint8_t c, int32_t) { return gradient->getNeighbourPaletteIndex(c, 1); });
        break;
    case PMMultiShade:
        RunLoop(state, [&](uint8_t c, int32_t) {
            // A colour found in no multi-shade gradient leaves the pixel unchanged.
            const TGradient* g = b.project.getGradients()->findFirstMultiShadeGradientWithColor(c);
            return g ? g->getNeighbourPaletteIndex(c, 1) : c;
        });
        break;
    case PMSelection: {
        TBooleanMap& selection = *b.project.pixelSelection()->map();
        RunLoop(state, [&](uint8_t c, int32_t i) {
            // The work goes into the selection map; returning c leaves the row as it was.
            selection.setValue(i, 1);
            return c;
        });
        break;
    }
    default:
        BM_PlainMaskedWrite(state);
        break;
    }
}

// Modes whose rule is a plain (or copied) write are measured against the plain masked write.
bool ComputesColours(TPaintMode mode)
{
    // Has to match the cases of BM_Yardstick. A mode missing here gets no loop counterpart, and
    // one listed only here would be timed as a plain masked write.
    switch (mode) {
    case PMHalftone: case PMFormula: case PMBrighten: case PMTranslucent: case PMShiftHue:
    case PMShiftSaturation: case PMDifference: case PMGray: case PMInvert: case PMColorize: case PMHue:
    case PMHighPass: case PMLowPass: case PMBlur: case PMLightEdgesSE: case PMLightEdgesNW: case PMEmboss:
    case PMEmboss2: case PMShade: case PMMultiShade: case PMSelection:
        return true;
    default:
        return false;
    }
}

// Indexed by the numeric value of TPaintMode, so the order has to follow that enumeration. A name
// too few would leave a null pointer at the end, which the string building below cannot take.
const char* const ModeNames[TPaintModeCount] = {
    "None", "Paint", "PaintOverrideAlpha", "Halftone", "Formula", "Erase", "FullErase", "BackgroundColor",
    "Brighten", "Translucent", "ColorMixin", "Cycle", "Colorize", "ShiftHue", "ShiftSaturation", "Difference",
    "HighPass", "LowPass", "Blur", "BlurAdditive", "LightEdgesSE", "LightEdgesNW", "Emboss", "Emboss2", "Gray",
    "Rub", "SingleColor", "Invert", "Shade", "MultiShade", "Replace", "Smear", "Blend", "Selection", "Hue"};

// The variable exists to run the registration during static initialisation, before main starts the
// benchmarks.
const bool Registered = [] {
    benchmark::RegisterBenchmark("PaintModeRow/PlainMaskedWrite", BM_PlainMaskedWrite);
    for (int32_t m = 0; m < TPaintModeCount; ++m) {
        const auto mode = static_cast<TPaintMode>(m);
        // Index 3 gives PaintModeRow/Halftone and, since that mode computes colours,
        // PaintModeRow/Halftone/Loop as well.
        benchmark::RegisterBenchmark((std::string("PaintModeRow/") + ModeNames[m]).c_str(), BM_ModeRow, mode);
        if (ComputesColours(mode))
            benchmark::RegisterBenchmark((std::string("PaintModeRow/") + ModeNames[m] + "/Loop").c_str(),
                                         BM_Yardstick, mode);
    }
    return true;
}();

} // namespace
} // namespace paint_mode_rows
