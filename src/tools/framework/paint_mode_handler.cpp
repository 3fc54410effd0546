/*
 * Applies the rules of the paint modes to rows of palette indexes and alpha indexes, changing
 * pixels in place where the mask byte is set. prepare() has to run before the row operations: it
 * settles the effective mode and stores the planes, transparent index, alpha palette, kernel and
 * blend that they read. Operations whose result depends on a pixel's own index alone go through
 * mapMaskedPixels(), while those that need a position, a neighbour or a second frame run their own
 * loop. No row operation applies the transparency lock itself, so the mask has to be narrowed with
 * applyTransparencyLock() beforehand.
 */
#include "tools/framework/paint_mode_handler.h"

#include "base/boolean_map.h"
#include "core/shared_drawing_state.h"
#include "model/color/color_blend.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/imaging/halftone_pattern.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/i_tile_map_engine.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/math_lib.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/pen_pressure_translator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// The mask of the pixels shading may change: transparent ones (alpha 0 where
// an alpha row is given, else the layer's transparent index) stay.
std::vector<uint8_t> ShadeMask(const uint8_t* row, const uint8_t* alphaRow, const uint8_t* mask, int32_t count,
                               const std::array<uint8_t, 256>& alphaPalette, int32_t transparentIndex)
{
    std::vector<uint8_t> shadeMask(mask, mask + count);
    // With an alpha row the colour index is not looked at. Without one, a transparentIndex of -1
    // equals no 8-bit index, so the copied mask stays as it was.
    for (int32_t i = 0; i < count; ++i)
        if (alphaRow ? alphaPalette[alphaRow[i]] == 0 : row[i] == transparentIndex)
            shadeMask[static_cast<size_t>(i)] = 0;
    return shadeMask;
}

// The modes that getEffectivePaintMode() may turn into erasing or background painting when the
// drawing colour is transparent or the operation is inverse.
bool IsSolidColorMode(TPaintMode mode)
{
    return mode == PMPaint || mode == PMCycle || mode == PMSingleColor;
}

// Dereferences the project and its layer stack unchecked, so callers test the project for null
// first.
TPlaneEditMode EditModeOf(const TProject* project)
{
    return project->layerStack()->planeEditMode();
}

// Reads `count` + 2 pixels of row y around x .. x + count - 1; positions
// outside the frame repeat its nearest edge pixel.
void ReadRowWithBorder(const TFrame& frame, int32_t x, int32_t y, int32_t count, uint8_t* out)
{
    const int32_t width = frame.width();
    // Slot 0 of out stands for position x - 1. With width 10, x = 0 and count = 4, first is 0 and
    // last is 4: five pixels are read into out[1] onwards, and the loop below fills out[0] with
    // pixel 0.
    const int32_t first = std::max(0, x - 1);
    const int32_t last = std::min(width - 1, x + count);
    if (first <= last)
        frame.getPixels(first, y, out + (first - (x - 1)), last - first + 1);
    for (int32_t p = x - 1; p < first; ++p)
        out[p - (x - 1)] = frame.getPixel(0, y);
    // The same on the right: with width 10, x = 8 and count = 2, last is 9 and position 10 repeats
    // pixel 9 in out[3].
    for (int32_t p = last + 1; p <= x + count; ++p)
        out[p - (x - 1)] = frame.getPixel(width - 1, y);
}

// A filter's weights, divisor and bias as whole numbers (every filter has
// whole ones), so that a pixel's sums are exact in integer arithmetic.
struct TWholeFilter
{
    std::array<int32_t, 9> weights{};
    int64_t divisor = 0;
    int64_t bias = 0;
};

// Entries 0 to 8 are the weights, 9 the divisor and 10 the bias. The casts drop fractions, so a
// new kernel in filterFor() must keep to whole numbers.
TWholeFilter WholeFilterOf(const TConvolutionMatrix& filter)
{
    TWholeFilter whole;
    for (size_t k = 0; k < whole.weights.size(); ++k)
        whole.weights[k] = static_cast<int32_t>(filter[k]);
    whole.divisor = static_cast<int64_t>(filter[9]);
    whole.bias = static_cast<int64_t>(filter[10]);
    return whole;
}

// sum / divisor + bias rounded half away from zero, at most 255; the low
// byte makes a negative value wrap.
uint8_t FilterChannel(int32_t sum, const TWholeFilter& filter)
{
    // The bias joins the numerator so that rounding happens once, on the whole value. The divisor
    // must not be 0; applyFilter() returns early in that case.
    int64_t numerator = sum + filter.bias * filter.divisor;
    int64_t divisor = filter.divisor;
    // Adding half a divisor rounds correctly only for a positive divisor, so the sign is moved to
    // the numerator.
    if (divisor < 0) {
        numerator = -numerator;
        divisor = -divisor;
    }
    // Doubling both sides keeps the half exact in integers: sum 1000, divisor 9 and bias 0 give
    // (2000 + 9) / 18 = 111.
    const int64_t magnitude = (2 * (numerator < 0 ? -numerator : numerator) + divisor) / (2 * divisor);
    // Only the upper end is limited: 300 becomes 255, whereas -3 passes through and its low byte
    // is 253.
    const int64_t value = std::min<int64_t>(255, numerator < 0 ? -magnitude : magnitude);
    return static_cast<uint8_t>(value & 0xFF);
}

} // namespace

TPaintModeHandler::TPaintModeHandler()
{
    // Starts as the identity, so an alpha index counts as its own alpha value until prepare()
    // finds an alpha frame with a palette.
    std::iota(FAlphaPalette.begin(), FAlphaPalette.end(), 0);
}

// Defined here, where TColorTable is a complete type, because the unique_ptr member needs that to
// delete it.
TPaintModeHandler::~TPaintModeHandler() = default;

// Called by colorTable() when no table exists yet. Calling it again would replace the table and
// lose the palette that prepare() put in.
void TPaintModeHandler::makeColorTable() const
{
    FColorTable = std::make_unique<TColorTable>();
}

// Returns the amount as set. The brighten, hue and saturation operations pass it through
// signedAmount() to give it the direction of the operation.
int32_t TPaintModeHandler::getPaintModeScale(TPaintMode mode) const
{
    if (!FPaintModeSettings)
        return 0;
    switch (mode) {
    case PMBrighten:
        return FPaintModeSettings->Brighten;
    case PMTranslucent:
        return FPaintModeSettings->Translucent;
    case PMShiftHue:
        return FPaintModeSettings->Hue;
    case PMShiftSaturation:
        return FPaintModeSettings->Saturation;
    default:
        return 0;
    }
}

// The sharpening and blurring kernels have weights that add up to their divisor, so an even area
// keeps its colour. The edge and emboss weights add up to 0: an even area becomes 0 with bias 0,
// and 128 in each channel with bias 128. The empty default has divisor 0, which makes
// applyFilter() do nothing.
TConvolutionMatrix TPaintModeHandler::filterFor(TPaintMode mode)
{
    switch (mode) {
    case PMHighPass:
        return TConvolutionMatrix{-1, -1, -1, -1, 9, -1, -1, -1, -1, 1, 0};
    case PMLowPass:
        return TConvolutionMatrix{0, 1, 0, 1, 1, 1, 0, 1, 0, 5, 0};
    case PMBlur:
    case PMBlurAdditive:
        return TConvolutionMatrix{1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 0};
    case PMLightEdgesSE:
        return TConvolutionMatrix{1, 1, 1, 1, -2, -1, 1, -1, -1, 1, 0};
    case PMLightEdgesNW:
        return TConvolutionMatrix{-1, -1, 1, -1, -2, 1, 1, 1, 1, 1, 0};
    case PMEmboss:
        return TConvolutionMatrix{1, 1, 1, 1, -2, -1, 1, -1, -1, 1, 128};
    case PMEmboss2:
        return TConvolutionMatrix{-1, -1, 1, -1, -2, 1, 1, 1, 1, 1, 128};
    default:
        return {};
    }
}

TPaintMode TPaintModeHandler::getEffectivePaintMode(const TProject* project, TPaintMode mode, bool& inverseOperation)
{
    if (!project)
        return mode;
    TPaintMode m = mode;
    const TPenPressureTranslator* pen = PenPressureTranslator();
    // This comes before the other rules because they read the inverse flag, which the pen's eraser
    // end may update here.
    if (pen && pen->isEraserInUse())
        pen->applyEraserOption(m, inverseOperation, project->isAlphaEnabled());
    const ITileMapEngine* tiles = project->tileMapEngine();
    // While tiles are being placed the requested mode no longer matters; only the inverse flag
    // decides between erasing and replacing.
    if (project->isTileMappingEnabled() && tiles && tiles->isPlacingTiles())
        return inverseOperation ? PMFullErase : PMReplace;

    const TPlaneEditMode editMode = EditModeOf(project);
    // PMPaint under the inverse flag, editing colour and alpha, becomes PMErase if the background
    // colour is transparent and the project has no fixed background. With a fixed background it
    // becomes PMBackgroundColor, which applyBackgroundColor() carries out by restoring that
    // background. Without the shared UI values the background colour counts as opaque.
    if (inverseOperation && (IsSolidColorMode(m) || m == PMReplace)) {
        if (editMode != pemColorAndAlpha)
            return PMBackgroundColor;
        const bool backgroundTransparent = SharedGlobalUIValues && SharedGlobalUIValues->isBackgroundColorTransparent();
        return backgroundTransparent && !project->isBackgroundFixed() ? PMErase : PMBackgroundColor;
    }
    // PMReplace is absent here, unlike in the inverse case, so it stays PMReplace even with a
    // transparent foreground colour.
    if (!inverseOperation && editMode == pemColorAndAlpha && IsSolidColorMode(m) && SharedGlobalUIValues &&
        SharedGlobalUIValues->isForegroundColorTransparent())
        return PMErase;
    return m;
}

// Collects what the row operations need, as unowned pointers into the project, so it must run
// again once those planes or the selection may have been replaced. Colours, opacity and settings
// are not touched; they come through their setters. Without rgbTable the colour table keeps its
// former palette.
void TPaintModeHandler::prepare(TProject* project, const TRGBTable8* rgbTable, TPaintMode mode, bool inverseOperation)
{
    FProject = project;
    if (rgbTable)
        colorTable().setPalette(*rgbTable);
    // The eraser end's second-colour choice holds for the whole operation.
    FPaintMode = getEffectivePaintMode(project, mode, inverseOperation);
    // Stored after getEffectivePaintMode(), which takes the flag by reference and may have changed
    // it. Storing it earlier would let the shading and shift operations run in the wrong
    // direction.
    FInverseOperation = inverseOperation;
    FInitialPaintMode = mode;
    FFilter = filterFor(FPaintMode);
    // Everything left from the previous operation is cleared before the return for a null project,
    // so no plane or mask of an earlier project stays in use.
    FColorBlend = nullptr;
    FProjectTransparentColor = -1;
    FProjectMask = nullptr;
    FModificationMap = nullptr;
    FProjectColorFrame = FProjectAlphaFrame = nullptr;
    FProjectColorBackupFrame = FProjectAlphaBackupFrame = nullptr;
    std::iota(FAlphaPalette.begin(), FAlphaPalette.end(), 0);

    // FColorBlend is set for PMColorize and PMHue only; in other modes it stays null and
    // applyBlendMode() leaves the row alone.
    if (const TColorBlendManager* blends = GetColorBlendManager()) {
        if (FPaintMode == PMColorize)
            FColorBlend = blends->getTrueColorBlendMode(QStringLiteral("color"));
        else if (FPaintMode == PMHue)
            FColorBlend = blends->getTrueColorBlendMode(QStringLiteral("hue"));
    }
    // Placed before the null-project return, so a formula is also initialised when there is no
    // project.
    if (FPaintMode == PMFormula && MathLib() && MathLib()->formula())
        MathLib()->initActiveFormula(FInverseOperation);
    if (!project)
        return;

    if (const TProjectLayer* layer = project->layerStack()->activeLayer())
        FProjectTransparentColor = layer->transparentColor();
    // Without alpha both alpha pointers stay null and the palette stays the identity. The palette
    // matters because transparency is judged by the alpha value FAlphaPalette[index], not by the
    // index itself.
    if (project->isAlphaEnabled()) {
        const TProjectLayer* layer = project->layerStack()->activeLayerWithFrames();
        TFrame* alphaFrame = layer && layer->framePlanes() ? layer->framePlanes()->getFrame(fctAlpha, 1) : nullptr;
        if (alphaFrame)
            FAlphaPalette = alphaFrame->getGrayScalePalette();
        FProjectAlphaFrame = project->getSelectedFramePlane(fctAlpha);
        FProjectAlphaBackupFrame = project->getPlaneBackupFrame(fctAlpha);
    }
    FProjectColorFrame = project->getSelectedFramePlane(fctIndexedColor);
    FProjectColorBackupFrame = project->getPlaneBackupFrame(fctIndexedColor);
    FModificationMap = project->modificationMap();
    FProjectMask = project->pixelSelection() ? project->pixelSelection()->map() : nullptr;
}

// Guards the operations that may write colour and alpha together. It is false only when the
// project has alpha and a single plane is being edited.
bool TPaintModeHandler::editsColorAndAlphaOrNoAlpha() const
{
    return !FProject || !FProject->isAlphaEnabled() || EditModeOf(FProject) == pemColorAndAlpha;
}

// --- Transparency lock ------------------------------------------------------------------

bool TPaintModeHandler::keepsTransparentPixels(TPaintMode mode)
{
    // The listed modes answer before the settings are read, so they keep transparent pixels even
    // when no settings are installed or the lock is off.
    switch (mode) {
    case PMColorMixin:
    case PMLowPass:
    case PMBlur:
    case PMBlurAdditive:
    case PMShade:
    case PMMultiShade:
        return true;
    default: {
        const TPaintModeSettings* settings = PaintModeSettings();
        return settings && settings->transparencyLockEnabled && settings->transparencyLockType == tlTransparent;
    }
    }
}

bool TPaintModeHandler::paintsOnlyTransparentPixels()
{
    const TPaintModeSettings* settings = PaintModeSettings();
    return settings && settings->transparencyLockEnabled && settings->transparencyLockType == tlImage;
}

int32_t TPaintModeHandler::transparentIndexForLock() const
{
    return FProjectTransparentColor;
}

// The cases are tested in order. A project with alpha whose layer has no transparent index yields
// 0, or -1 without alpha; editing alpha alone yields 0 even if the layer has a transparent index.
int32_t TPaintModeHandler::colorToSkip() const
{
    if (!FProject)
        return FProjectTransparentColor;
    if (EditModeOf(FProject) == pemAlphaOnly)
        return 0;
    if (FProjectTransparentColor >= 0)
        return FProjectTransparentColor;
    return FProject->isAlphaEnabled() ? 0 : -1;
}

void TPaintModeHandler::applyTransparencyLock(uint8_t* mask, const uint8_t* color, const uint8_t* alpha,
                                              int32_t count) const
{
    // Both flags can be set at once, for instance PMBlur under the tlImage lock. Transparent and
    // opaque pixels are then both protected and the whole mask is cleared.
    const bool keepTransparent = keepsTransparentPixels(FPaintMode);
    const bool onlyTransparent = paintsOnlyTransparentPixels();
    if (!keepTransparent && !onlyTransparent)
        return;
    const int32_t lockIndex = transparentIndexForLock();
    if (!alpha && lockIndex < 0) {
        // Nothing on this row can be transparent.
        if (onlyTransparent)
            std::fill(mask, mask + count, uint8_t{0});
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (mask[i] == 0)
            continue;
        const bool transparent = alpha ? FAlphaPalette[alpha[i]] == 0 : (lockIndex >= 0 && color[i] == lockIndex);
        // A transparent pixel is dropped when transparent ones are kept, an opaque one when only
        // transparent ones may change.
        if (transparent ? keepTransparent : onlyTransparent)
            mask[i] = 0;
    }
}

// --- Row operations -----------------------------------------------------------------------

void TPaintModeHandler::applyColor(uint8_t* toModifyColor, const uint8_t* mask, uint8_t color, int32_t count)
{
    // A select rather than a branch: the loop vectorises over long rows.
    for (int32_t i = 0; i < count; ++i)
        toModifyColor[i] = mask[i] != 0 ? color : toModifyColor[i];
}

// A transparent pixel has no visible colour to mix with, so it takes the paint colour in full.
// Other pixels get the palette's answer for the mix at the given percentage.
void TPaintModeHandler::applyMix(uint8_t* toModifyColor, const uint8_t* mask, uint8_t color, int32_t percentage,
                                 int32_t count)
{
    const int32_t transparent = FProjectTransparentColor;
    mapMaskedPixels(toModifyColor, mask, count, [&](uint8_t c) {
        if (c == transparent)
            return color;
        return colorTable().getTranslucentColor(color, c, percentage, transparent);
    });
}

// Blends the paint colour with each pixel's RGB colour and looks up the nearest palette entry,
// leaving out the transparent index. If either side is the transparent index there is nothing to
// blend, and the paint index is written directly.
void TPaintModeHandler::applyBlendMode(uint8_t* toModifyColor, const uint8_t* mask, uint8_t color, int32_t count)
{
    if (!FColorBlend)
        return;
    const int32_t transparent = FProjectTransparentColor;
    const TRGBTableEntry blendIn = colorTable().getColorEntry(color);
    mapMaskedPixels(toModifyColor, mask, count, [&](uint8_t c) {
        if (c == transparent || color == transparent)
            return color;
        const TRGBTableEntry base = colorTable().getColorEntry(c);
        // Loaded afresh for each index, because getBlendValue() overwrites these with its result.
        int32_t r = blendIn.red, g = blendIn.green, b = blendIn.blue;
        FColorBlend->getBlendValue(base.red, base.green, base.blue, r, g, b);
        // Without the clamp the cast to 8 bits would wrap: 260 would become 4, a dark channel
        // instead of a full one.
        return colorTable().getNearestColor(static_cast<uint8_t>(std::clamp(r, 0, 255)),
                                            static_cast<uint8_t>(std::clamp(g, 0, 255)),
                                            static_cast<uint8_t>(std::clamp(b, 0, 255)), transparent);
    });
}

// Moves each pixel along the selected gradient. alphaMask is the alpha row used to find
// transparent pixels, not a second mask of pixels to change.
void TPaintModeHandler::applyShade(uint8_t* toModifyColor, const uint8_t* alphaMask, const uint8_t* mask,
                                   int32_t count)
{
    const TGradientCollection* gradients = FProject ? FProject->getGradients() : nullptr;
    const TGradient* gradient = gradients ? gradients->selectedGradient() : nullptr;
    if (!gradient)
        return;
    // The range is cut towards zero: 2.7 gives 2 steps, or -2 under the inverse operation, and
    // anything below 1 gives 0.
    const int32_t steps = signedAmount(static_cast<int32_t>(std::trunc(getShadeRange())));
    const std::vector<uint8_t> shadeMask =
        ShadeMask(toModifyColor, alphaMask, mask, count, FAlphaPalette, FProjectTransparentColor);
    mapMaskedPixels(toModifyColor, shadeMask.data(), count,
                    [&](uint8_t c) { return gradient->getNeighbourPaletteIndex(c, steps); });
}

// Works as applyShade() does, except that each index looks up its own gradient. The first one
// containing the colour decides, and a colour found in none is kept.
void TPaintModeHandler::applyMultiShade(uint8_t* toModifyColor, const uint8_t* alphaMask, const uint8_t* mask,
                                        int32_t count)
{
    const TGradientCollection* gradients = FProject ? FProject->getGradients() : nullptr;
    if (!gradients)
        return;
    const int32_t steps = signedAmount(static_cast<int32_t>(std::trunc(getShadeRange())));
    const std::vector<uint8_t> shadeMask =
        ShadeMask(toModifyColor, alphaMask, mask, count, FAlphaPalette, FProjectTransparentColor);
    mapMaskedPixels(toModifyColor, shadeMask.data(), count, [&](uint8_t c) {
        const TGradient* gradient = gradients->findFirstMultiShadeGradientWithColor(c);
        return gradient ? gradient->getNeighbourPaletteIndex(c, steps) : c;
    });
}

void TPaintModeHandler::applyBackgroundColor(uint8_t* toModifyColor, uint8_t* toModifyAlpha, const uint8_t* mask,
                                             int32_t count, int32_t x, int32_t y)
{
    // Without a fixed background this is plain painting of the colour row, and the alpha row stays
    // unchanged.
    if (!FProject || !FProject->isBackgroundFixed()) {
        applyColor(toModifyColor, mask, FBackgroundColor, count);
        return;
    }
    if (!editsColorAndAlphaOrNoAlpha())
        return;
    FProject->restoreBackground(x, y, count, mask, 0, toModifyColor, toModifyAlpha);
}

// Clears colour and alpha together, so it does nothing while a single plane of an alpha project is
// edited. With transparent index 5, masked pixels become 5.
void TPaintModeHandler::applyFullErase(uint8_t* toModifyColor, uint8_t* toModifyAlpha, const uint8_t* mask,
                                       int32_t count)
{
    if (!editsColorAndAlphaOrNoAlpha())
        return;
    // A layer without a transparent index is erased to the background colour;
    // an alpha row always becomes fully transparent.
    const uint8_t color = FProjectTransparentColor >= 0 ? static_cast<uint8_t>(FProjectTransparentColor)
                                                        : FBackgroundColor;
    for (int32_t i = 0; i < count; ++i) {
        if (mask[i] == 0)
            continue;
        toModifyColor[i] = color;
        if (toModifyAlpha)
            toModifyAlpha[i] = 0;
    }
}

// An amount of 10 brightens by 10, or by -10 under the inverse operation. Without settings the
// amount is 0.
void TPaintModeHandler::applyBrighten(uint8_t* toModifyColor, const uint8_t* mask, int32_t count)
{
    const int32_t amount = signedAmount(getPaintModeScale(PMBrighten));
    const int32_t skip = colorToSkip();
    mapMaskedPixels(toModifyColor, mask, count,
                    [&](uint8_t c) { return colorTable().getBrighterColor(c, amount, skip); });
}

void TPaintModeHandler::applyHueShift(uint8_t* toModifyColor, const uint8_t* mask, int32_t count)
{
    const int32_t amount = signedAmount(getPaintModeScale(PMShiftHue));
    const int32_t skip = colorToSkip();
    mapMaskedPixels(toModifyColor, mask, count,
                    [&](uint8_t c) { return colorTable().getHueShiftedColor(c, amount, skip); });
}

void TPaintModeHandler::applySaturationShift(uint8_t* toModifyColor, const uint8_t* mask, int32_t count)
{
    const int32_t amount = signedAmount(getPaintModeScale(PMShiftSaturation));
    const int32_t skip = colorToSkip();
    mapMaskedPixels(toModifyColor, mask, count,
                    [&](uint8_t c) { return colorTable().getSaturationShiftedColor(c, amount, skip); });
}

// The inverse flag plays no part here or in applyGray(), since neither has an amount to turn
// negative.
void TPaintModeHandler::applyInvert(uint8_t* toModifyColor, const uint8_t* mask, int32_t count)
{
    const int32_t skip = colorToSkip();
    mapMaskedPixels(toModifyColor, mask, count,
                    [&](uint8_t c) { return colorTable().getInvertedColor(c, skip); });
}

void TPaintModeHandler::applyGray(uint8_t* toModifyColor, const uint8_t* mask, int32_t count)
{
    const int32_t skip = colorToSkip();
    mapMaskedPixels(toModifyColor, mask, count,
                    [&](uint8_t c) { return colorTable().getGrayColor(c, skip); });
}

// Copies the masked pixels from the same position of the spare frame.
void TPaintModeHandler::applyRubThrough(uint8_t* toModifyColor, uint8_t* toModifyAlpha, const uint8_t* mask,
                                        int32_t count, int32_t x, int32_t y)
{
    if (!FProject || !FProject->isSpareFrameEnabled() || !editsColorAndAlphaOrNoAlpha())
        return;
    // Past the guard above, another edit mode than colour and alpha can only mean a project
    // without alpha, where the main edit plane is the source.
    const TPlaneEditMode editMode = EditModeOf(FProject);
    const TFrame* spareColor = FProject->getSpareFrame(
        editMode == pemColorAndAlpha ? fctIndexedColor : FProject->layerStack()->mainEditPlane());
    if (!spareColor)
        return;
    std::vector<uint8_t> spare(static_cast<size_t>(count));
    spareColor->getPixels(x, y, spare.data(), count);
    for (int32_t i = 0; i < count; ++i)
        if (mask[i] != 0)
            toModifyColor[i] = spare[static_cast<size_t>(i)];

    const TFrame* spareAlpha = FProject->getSpareFrame(fctAlpha);
    if (editMode != pemColorAndAlpha || !spareAlpha || !toModifyAlpha)
        return;
    // The buffer is reused, so the spare colours must already be in the row before the alpha
    // values overwrite them.
    spareAlpha->getPixels(x, y, spare.data(), count);
    for (int32_t i = 0; i < count; ++i)
        if (mask[i] != 0)
            toModifyAlpha[i] = spare[static_cast<size_t>(i)];
}

void TPaintModeHandler::applyFilter(uint8_t* toModifyColor, const uint8_t* mask, int32_t count, int32_t x, int32_t y,
                                    bool additive)
{
    if (!FProject || count <= 0 || FFilter[9] == 0)
        return;
    // Reading the backup frame keeps repeated passes from filtering their own result. The additive
    // variant reads the current frame, so its effect builds up.
    const TFrame* source = additive ? FProject->getSelectedFramePlane() : FProject->getPlaneBackupFrameSelected();
    if (!source || source->width() <= 0 || source->height() <= 0)
        return;

    // Rows above, own and below, each with one pixel either side, as RGB.
    const int32_t span = count + 2;
    // Edge rows stand in for missing ones: at height 100 and y = 99 the rows read are 98, 99 and
    // 99.
    const int32_t rowYs[3] = {std::max(0, y - 1), y, std::min(source->height() - 1, y + 1)};
    std::vector<uint8_t> indexes(static_cast<size_t>(span));
    std::vector<TRGBTableEntry> rgb(static_cast<size_t>(3 * span));
    const TRGBTable8& table = colorTable().rgbTable();
    for (int32_t r = 0; r < 3; ++r) {
        ReadRowWithBorder(*source, x, rowYs[r], count, indexes.data());
        // The offset of 1 skips the border pixel at x - 1. The two border pixels themselves still
        // come from the frame.
        if (additive && r == 1)
            std::copy(toModifyColor, toModifyColor + count, indexes.begin() + 1);
        for (int32_t p = 0; p < span; ++p)
            rgb[static_cast<size_t>(r * span + p)] = table[indexes[static_cast<size_t>(p)]];
    }

    const TWholeFilter filter = WholeFilterOf(FFilter);
    const int32_t skip = colorToSkip();
    // Writing in place is possible because the sums read only the rgb copy, so a changed pixel
    // does not affect its right neighbour.
    for (int32_t i = 0; i < count; ++i) {
        if (mask[i] == 0)
            continue;
        int32_t red = 0, green = 0, blue = 0;
        for (int32_t k = 0; k < 9; ++k) {
            const int32_t weight = filter.weights[static_cast<size_t>(k)];
            // Column i + 1 is the pixel itself because of the border. For k = 5 this is row 1,
            // column i + 2: the right neighbour.
            const TRGBTableEntry& e = rgb[static_cast<size_t>((k / 3) * span + i + (k % 3))];
            red += weight * e.red;
            green += weight * e.green;
            blue += weight * e.blue;
        }
        toModifyColor[i] = colorTable().getNearestColor(FilterChannel(red, filter), FilterChannel(green, filter),
                                                        FilterChannel(blue, filter), skip);
    }
}

// Changes the project's selection map, not the picture: masked pixels are added, or removed under
// the inverse operation.
void TPaintModeHandler::applySelection(const uint8_t* mask, int32_t count, int32_t x, int32_t y)
{
    if (!FProject || !FProject->isPixelSelectionEnabled() || !FProject->pixelSelection()->map())
        return;
    TBooleanMap& selection = *FProject->pixelSelection()->map();
    for (int32_t i = 0; i < count; ++i) {
        if (mask[i] == 0)
            continue;
        if (FInverseOperation)
            selection.clearValue(x + i, y);
        else
            selection.setValue(x + i, y);
    }
}

void TPaintModeHandler::applyHalftone(uint8_t* toModifyColor, const uint8_t* mask, int32_t count, int32_t x,
                                      int32_t y, double level)
{
    if (!FPaintModeSettings)
        return;
    const THalftonePattern& pattern = FPaintModeSettings->halftonePattern().pattern();
    // Either flag swaps the two colours; both together still swap them once and do not cancel out.
    const bool swapped = FPaintModeSettings->ditherInverse || FInverseOperation;
    for (int32_t i = 0; i < count; ++i) {
        if (mask[i] == 0)
            continue;
        // The pattern is sampled at the frame position, not the row position, so neighbouring rows
        // and separate runs line up.
        const bool on = pattern.getWeight(x + i, y, level) != 0;
        toModifyColor[i] = (on != swapped) ? FForegroundColor : FBackgroundColor;
    }
}

// Mixes each pixel half and half with its colour in the backup frame. The result depends on two
// indexes, so the per-index cache of mapMaskedPixels() cannot be used. Pixels whose backup colour
// is the skipped index stay as they are.
void TPaintModeHandler::applyColorMixin(uint8_t* toModifyColor, const uint8_t* mask, int32_t count, int32_t x,
                                        int32_t y)
{
    if (!FProjectColorBackupFrame)
        return;
    std::vector<uint8_t> original(static_cast<size_t>(count));
    FProjectColorBackupFrame->getPixels(x, y, original.data(), count);
    const int32_t skip = colorToSkip();
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t o = original[static_cast<size_t>(i)];
        if (mask[i] != 0 && o != skip)
            toModifyColor[i] = colorTable().getTranslucentColor(o, toModifyColor[i], 50, skip);
    }
}
