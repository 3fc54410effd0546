// A stroke of 1,000 dabs of a 32 x 32 round brush through the paint-mode draw
// handler, in Paint, Translucent, Blur, Formula and alpha Erase at opacity
// 128, each beside a plain loop that writes the same pixels by the same rule
// straight into the frame memory. Before measuring, each pair is run once and
// the outputs compared; a difference fails the benchmark.

#include "core/settings_store.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/math_lib.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/rgba_processing.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "bench_services.h"

namespace {

// Times a brush stroke in two ways, after first checking that both give the same picture.
// EnsureServices sets up the global settings, tables and formula that both ways read, and
// TStrokeScene builds the picture, the brush and the dab positions. StrokeThroughHandler sends the
// dabs through the draw handler, while TPlainStroke writes them straight into the frames and reads
// the backup frames the scene made. SameOutput runs each on its own scene and compares the colour
// and alpha planes. The mode travels as a number from StrokeModes through the benchmark argument.
constexpr int32_t ProjectSize = 256;
constexpr int32_t BrushSize = 32;
constexpr int32_t DabCount = 1000;
// In the plain loop this affects only the alpha erase, through FTakenAlpha; its Paint case writes
// the brush colour unchanged and Translucent goes by TranslucentPercent.
constexpr int32_t Opacity = 128;
constexpr uint8_t BrushColor = 200;
// Marks the brush pixels outside the round shape. The plain loop skips them in all five modes, so
// index 0 cannot serve as a painting colour here.
constexpr uint8_t BrushKey = 0;
constexpr int32_t TransparentIndex = 0;
constexpr int32_t TranslucentPercent = 50;
const char* const ScanlineFormula = "if( (y mod 2) == 1, a, b )";

// The values are passed as benchmark arguments and cast back from state.range(0), so a reported
// mode:2 is smBlur.
enum TStrokeMode { smPaint, smTranslucent, smBlur, smFormula, smAlphaErase };

// Alpha erase has no paint mode of its own: it is PMErase on a scene built with an alpha plane.
TPaintMode PaintModeOf(TStrokeMode mode)
{
    switch (mode) {
    case smPaint: return PMPaint;
    case smTranslucent: return PMTranslucent;
    case smBlur: return PMBlur;
    case smFormula: return PMFormula;
    case smAlphaErase: return PMErase;
    }
    return PMNone;
}

// The services the handler reaches for, at the start of every run.
void EnsureServices()
{
    // Static, so the folder lasts until the program ends and every call points the settings at the
    // same place.
    static QTemporaryDir folder;
    TSettingsStore::setRootFolder(folder.filePath(QStringLiteral("config")));
    EnsureEventBusAndTexts();
    InstallPaintModeSettings();
    InstallRgbaProcessingTables();
    InstallMathLib();
    TMathLib& lib = *MathLib();
    // Each benchmark run calls this function again, so the formula is looked up by title first;
    // without the search the list would gain another copy per call.
    const auto own = std::find_if(lib.formulas().begin(), lib.formulas().end(),
                                  [](const auto& formula) { return formula->title == QStringLiteral("bench"); });
    if (own == lib.formulas().end()) {
        auto formula = std::make_unique<TFormula>();
        formula->title = QStringLiteral("bench");
        formula->formulaIndexed = ScanlineFormula;
        lib.formulas().push_back(std::move(formula));
        // The list owns the formula now and the local pointer is empty after the move, so the
        // address is taken from the list.
        lib.setFormula(lib.formulas().back().get());
    } else {
        lib.setFormula(own->get());
    }
    // Has to equal the percentage the plain loop passes to getTranslucentColor, or the outputs
    // could differ.
    PaintModeSettings()->Translucent = TranslucentPercent;
}

// A gray-ramp project with a busy picture (and alpha ramp for the erase), the
// round brush and the dab positions of a winding stroke.
struct TStrokeScene
{
    explicit TStrokeScene(bool withAlpha)
    {
        TRGBTable8 gray{};
        for (int32_t i = 0; i < 256; ++i)
            gray[static_cast<size_t>(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        project.setSize(ProjectSize, ProjectSize, 1);
        project.setActiveFrameIndex(1);
        project.setTransparentColorIndex(TransparentIndex);
        TFrame& color = *project.getSelectedFramePlane(fctIndexedColor);
        color.setPalette(gray, fpsOverrideBackup);
        // The same table as the frame's, so the plain loop blends and averages the colours that
        // the picture uses.
        palette.setPalette(gray);
        // The indexes run from 20 to 219, so the picture never holds the transparent index 0. At
        // (255, 255) the sum 2040 leaves 40 after the modulo, which gives 60.
        for (int32_t y = 0; y < ProjectSize; ++y)
            for (int32_t x = 0; x < ProjectSize; ++x)
                color.setPixel(x, y, static_cast<uint8_t>(20 + (x * 3 + y * 5) % 200));
        if (withAlpha) {
            project.enableAlpha(true, 8);
            project.layerStack()->setPlaneEditMode(pemColorAndAlpha);
            TFrame& alpha = *project.getSelectedFramePlane(fctAlpha);
            // The ramp covers alpha 0, which the plain erase treats as a case of its own, as well
            // as partial and full alpha.
            for (int32_t y = 0; y < ProjectSize; ++y)
                for (int32_t x = 0; x < ProjectSize; ++x)
                    alpha.setPixel(x, y, static_cast<uint8_t>((x + 2 * y) % 256));
        }
        // Must follow the filling of the planes: the plain stroke reads this backup as the picture
        // before the stroke.
        project.backupActiveFrameData();
        project.clearModificationMap();

        brush.resize(BrushSize, BrushSize, 1, TPlaneTypeSet{fctIndexedColor});
        brush.setColors(BrushColor, BrushKey);
        const double radius = BrushSize / 2.0;
        for (int32_t y = 0; y < BrushSize; ++y)
            for (int32_t x = 0; x < BrushSize; ++x) {
                // Distances are measured from pixel centres. At (0, 0) both offsets are -15.5 and
                // their squares add up to 480.5, above 256, so the corner gets the key; at (0, 15)
                // the sum is 240.5 and the pixel is painted.
                const double dx = x + 0.5 - radius;
                const double dy = y + 0.5 - radius;
                brush.getCurrentFrame(fctIndexedColor)->setPixel(x, y, dx * dx + dy * dy <= radius * radius
                                                                           ? BrushColor
                                                                           : BrushKey);
            }
        // Positions stay within 10 to 210, so a 32-pixel brush reaches at most 241 in a 256-pixel
        // picture. The plain loop does no clipping and depends on this. The first dab lies at
        // (110, 210).
        for (int32_t i = 0; i < DabCount; ++i) {
            const double t = i / static_cast<double>(DabCount);
            dabs.push_back({static_cast<int32_t>(110 + 100 * std::sin(t * 6.283 * 2)),
                            static_cast<int32_t>(110 + 100 * std::cos(t * 6.283 * 3))});
        }
    }

    TProject project;
    TBitmapBrush brush;
    TColorTable palette;
    std::vector<TPoint> dabs;
};

// Sets everything the stroke depends on, then calls prepare, prepareStroke, paintBrush for each
// dab and finalizeStroke in that order. All of it runs inside the timed loop, so the result
// includes the setup and the finish as well as the dabs.
void StrokeThroughHandler(TStrokeScene& scene, TPaintModeDrawHandler& handler, TStrokeMode mode)
{
    handler.setPaintModeSettings(PaintModeSettings());
    handler.setOpacity255(Opacity);
    handler.setForegroundColor(BrushColor);
    // Must match the literal 50 that TPlainStroke::run hands to calculateResult.
    handler.setBackgroundColor(50);
    handler.prepare(&scene.project, &scene.brush, scene.dabs.front(), PaintModeOf(mode), false, false);
    handler.prepareStroke();
    for (const TPoint& dab : scene.dabs)
        handler.paintBrush(dab);
    handler.finalizeStroke();
}

// The same pixels by the same rules, straight on the frame memory: the
// picture before the stroke is read, the frame written.
class TPlainStroke
{
public:
    // Keeps a reference to the scene and bare pointers to its frames, so the scene must outlive
    // this object. The alpha pointers stay null when the project has no alpha, so smAlphaErase
    // needs a scene built with withAlpha.
    TPlainStroke(TStrokeScene& scene, TStrokeMode mode) : FScene(scene), FMode(mode)
    {
        TProject& project = scene.project;
        FColor = project.getSelectedFramePlane(fctIndexedColor);
        FColorBefore = project.getPlaneBackupFrame(fctIndexedColor);
        if (project.isAlphaEnabled()) {
            FAlpha = project.getSelectedFramePlane(fctAlpha);
            FAlphaBefore = project.getPlaneBackupFrame(fctAlpha);
        }
        // Without a selected range gradient both ends stay 0, and the formula receives those
        // zeros.
        if (const TGradient* gradient = project.getGradients() ? project.getGradients()->selectedGradient() : nullptr;
            gradient != nullptr && gradient->isRangeGradient()) {
            FGradientStart = gradient->getFirstSlot()->paletteIndex;
            FGradientEnd = gradient->getLastSlot()->paletteIndex;
        }
        FTakenAlpha = TRgbaProcessing::product(255, static_cast<uint8_t>(Opacity));
    }

    // Apart from Paint, which copies the brush, each mode derives its pixels from the backup and
    // not from what an earlier dab wrote. Overlapping dabs therefore do not build up, and repeated
    // calls on one scene do the same work with the same result.
    void run()
    {
        if (FMode == smFormula)
            MathLib()->initActiveFormula(false);
        // The brush is read as one block of BrushSize bytes per row, so its rows must lie back to
        // back.
        const uint8_t* brush = FScene.brush.getCurrentFrame(fctIndexedColor)->picture().getPointer(0);
        for (const TPoint& dab : FScene.dabs) {
            for (int32_t r = 0; r < BrushSize; ++r) {
                const int32_t y = dab.y + r;
                const uint8_t* brushRow = brush + r * BrushSize;
                uint8_t* out = rowOf(*FColor, y) + dab.x;
                const uint8_t* before = rowOf(*FColorBefore, y) + dab.x;
                switch (FMode) {
                case smPaint:
                    for (int32_t i = 0; i < BrushSize; ++i)
                        if (brushRow[i] != BrushKey)
                            out[i] = brushRow[i];
                    break;
                case smTranslucent:
                    for (int32_t i = 0; i < BrushSize; ++i)
                        if (brushRow[i] != BrushKey)
                            out[i] = FScene.palette.getTranslucentColor(brushRow[i], before[i], TranslucentPercent,
                                                                        TransparentIndex);
                    break;
                case smBlur:
                    for (int32_t i = 0; i < BrushSize; ++i)
                        if (brushRow[i] != BrushKey)
                            out[i] = blurred(dab.x + i, y);
                    break;
                case smFormula:
                    for (int32_t i = 0; i < BrushSize; ++i)
                        if (brushRow[i] != BrushKey)
                            out[i] = MathLib()->calculateResult(before[i], brushRow[i], dab.x + i, y, ProjectSize,
                                                                ProjectSize, i, r, BrushSize, BrushSize,
                                                                FGradientStart, FGradientEnd, BrushColor, 50,
                                                                FScene.palette, FScene.project.getGradients());
                    break;
                case smAlphaErase: {
                    uint8_t* alphaOut = rowOf(*FAlpha, y) + dab.x;
                    const uint8_t* alphaBefore = rowOf(*FAlphaBefore, y) + dab.x;
                    for (int32_t i = 0; i < BrushSize; ++i) {
                        if (brushRow[i] == BrushKey)
                            continue;
                        const uint8_t a = alphaBefore[i];
                        const uint8_t left = a == 0 ? 0 : TRgbaProcessing::remove(a, FTakenAlpha);
                        alphaOut[i] = left;
                        // A pixel with no alpha left also loses its colour index; one with some
                        // alpha left keeps its colour.
                        if (left == 0)
                            out[i] = TransparentIndex;
                    }
                    break;
                }
                }
            }
        }
    }

private:
    static uint8_t* rowOf(const TFrame& frame, int32_t y)
    {
        // Takes one byte per pixel and width() bytes per row; the offset is computed in 64 bits so
        // that a large frame cannot overflow it.
        return frame.picture().getPointer(0) + static_cast<int64_t>(y) * frame.width();
    }
    // The 3 x 3 average of the picture before, edges repeated, to the nearest colour.
    uint8_t blurred(int32_t x, int32_t y)
    {
        int32_t sum[3] = {0, 0, 0};
        for (int32_t dy = -1; dy <= 1; ++dy) {
            // With the scene's dabs the coordinates read here run from 9 to 242, so the clamp
            // matters only for dabs placed nearer the border.
            const uint8_t* line = rowOf(*FColorBefore, std::clamp(y + dy, 0, ProjectSize - 1));
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const TRGBTableEntry entry = FScene.palette.getColorEntry(line[std::clamp(x + dx, 0, ProjectSize - 1)]);
                sum[0] += entry.red;
                sum[1] += entry.green;
                sum[2] += entry.blue;
            }
        }
        uint8_t channel[3];
        // Rounds to the nearest whole value, halves upwards. At (10, 10) the nine indexes lie
        // between 92 and 108 and add up to 900, which gives gray 100.
        for (int32_t c = 0; c < 3; ++c)
            channel[c] = static_cast<uint8_t>(std::min(255, static_cast<int32_t>(std::floor(sum[c] / 9.0 + 0.5))));
        return FScene.palette.getNearestColor(channel[0], channel[1], channel[2], TransparentIndex);
    }

    TStrokeScene& FScene;
    TStrokeMode FMode;
    TFrame* FColor = nullptr;
    TFrame* FColorBefore = nullptr;
    TFrame* FAlpha = nullptr;
    TFrame* FAlphaBefore = nullptr;
    int32_t FGradientStart = 0;
    int32_t FGradientEnd = 0;
    uint8_t FTakenAlpha = 0;
};

// Both ways once on scenes of their own; true when the frames agree.
bool SameOutput(TStrokeMode mode)
{
    const bool alpha = mode == smAlphaErase;
    // Two scenes, so that neither way starts from pixels the other has written.
    TStrokeScene byHandler(alpha);
    TStrokeScene byLoop(alpha);
    TPaintModeDrawHandler handler;
    StrokeThroughHandler(byHandler, handler, mode);
    TPlainStroke(byLoop, mode).run();
    for (TFrameContainerType plane : {fctIndexedColor, fctAlpha}) {
        const TFrame* a = byHandler.project.getSelectedFramePlane(plane);
        const TFrame* b = byLoop.project.getSelectedFramePlane(plane);
        // A plane absent from both projects counts as equal; one absent from a single project
        // counts as a difference.
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !a->equals(*b)))
            return false;
    }
    return true;
}

// The comparison and the scene setup come before the timing loop and are not measured. One scene
// and one handler serve all iterations, so later strokes run over a picture that is already
// painted.
void BM_StrokeHandler(benchmark::State& state)
{
    EnsureServices();
    const auto mode = static_cast<TStrokeMode>(state.range(0));
    if (!SameOutput(mode)) {
        state.SkipWithError("the handler and the plain loop differ");
        return;
    }
    TStrokeScene scene(mode == smAlphaErase);
    TPaintModeDrawHandler handler;
    for (auto _ : state)
        StrokeThroughHandler(scene, handler, mode);
    // Counts dabs as items, so the reported rate is dabs per second in both benchmarks.
    state.SetItemsProcessed(state.iterations() * DabCount);
}

// Makes no comparison itself; a difference shows up as an error on BM_StrokeHandler for the same
// mode.
void BM_StrokePlainLoop(benchmark::State& state)
{
    EnsureServices();
    const auto mode = static_cast<TStrokeMode>(state.range(0));
    TStrokeScene scene(mode == smAlphaErase);
    TPlainStroke stroke(scene, mode);
    for (auto _ : state)
        stroke.run();
    state.SetItemsProcessed(state.iterations() * DabCount);
}

// Gives both benchmarks the same mode numbers 0 to 4, so each handler result has a plain-loop
// result with the same argument.
void StrokeModes(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("mode");
    for (TStrokeMode mode : {smPaint, smTranslucent, smBlur, smFormula, smAlphaErase})
        bench->Arg(mode);
    bench->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_StrokeHandler)->Apply(StrokeModes);
BENCHMARK(BM_StrokePlainLoop)->Apply(StrokeModes);
