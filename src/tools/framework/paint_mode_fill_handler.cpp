/*
 * Changes one row of a filled area according to the active paint mode. The row passes through a
 * fixed chain: a scratch copy of the mask is thinned by dithering and the transparency lock, the
 * plane to write is chosen, one row operation runs, and then alpha is merged and erased background
 * restored. Later steps trust the thinned mask, so their order matters. Mode, colours, palettes
 * and project come from the base class and must be set before the first row.
 */
#include "tools/framework/paint_mode_fill_handler.h"

#include <algorithm>
#include <cstring>

#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_pattern.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/anti_aliasing.h"
#include "tools/framework/math_lib.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/rgba_processing.h"

// Both buffers are sized once for the longest run, so apply allocates nothing per row. FFullAlpha
// stays at 255 throughout and plays the part a brush's alpha row would have.
TPaintModeFillHandler::TPaintModeFillHandler() : FMask(TFrame::MaxRunLength), FFullAlpha(TFrame::MaxRunLength, 255)
{
}

TPaintModeFillHandler::~TPaintModeFillHandler() = default;

void TPaintModeFillHandler::apply(uint8_t* toModifyColor, uint8_t* toModifyAlpha, const uint8_t* mask,
                                  int32_t count, int32_t x, int32_t y)
{
    // The scratch mask holds MaxRunLength pixels, so a longer row is cut there and its remaining
    // pixels stay unchanged. A negative count becomes 0 and returns below.
    count = std::clamp(count, 0, TFrame::MaxRunLength);
    if (count == 0 || toModifyColor == nullptr || mask == nullptr)
        return;
    uint8_t* rowMask = FMask.data();
    std::memcpy(rowMask, mask, static_cast<size_t>(count));
    // The halftone operation receives the active halftone level itself, so its mask is not thinned
    // by that level beforehand.
    if (FPaintMode != PMHalftone)
        ditherMask(rowMask, count, x, y);

    const TPlaneEditMode editMode =
        FProject != nullptr ? FProject->layerStack()->planeEditMode() : pemColorOnly;
    uint8_t* color = toModifyColor;
    // The separate alpha row is passed on only when both planes are edited. For alpha-only
    // editing, color points at the alpha row instead, so the same row operations write alpha
    // indexes and leave the colour plane alone.
    uint8_t* alpha = editMode == pemColorAndAlpha ? toModifyAlpha : nullptr;
    if (editMode == pemAlphaOnly && toModifyAlpha != nullptr)
        color = toModifyAlpha;

    // The lock gets the caller's real colour and alpha rows, not the redirected pointer, and must
    // run before any write so that it judges the pixels as they were before this fill.
    applyTransparencyLock(rowMask, toModifyColor, toModifyAlpha, count);

    const uint8_t c = fillColor();
    switch (FPaintMode) {
    // Mixing applies only while both planes are edited. Opacity is scaled to a whole percentage,
    // rounding down: 128 * 100 / 255 gives 50.
    case PMPaint:
        if (alpha != nullptr && FPaintModeSettings != nullptr && FPaintModeSettings->mixPaintOnAlpha)
            applyMix(color, rowMask, c, getOpacity255() * 100 / 255, count);
        else
            applyColor(color, rowMask, c, count);
        break;
    case PMHalftone:
        if (FPaintModeSettings != nullptr)
            applyHalftone(color, rowMask, count, x, y, FPaintModeSettings->getActiveHalftoneLevel());
        break;
    case PMFormula: applyFormula(color, rowMask, count, x, y); break;
    case PMErase: applyErase(color, alpha, rowMask, count); break;
    case PMBackgroundColor: applyBackgroundColor(color, alpha, rowMask, count, x, y); break;
    case PMBrighten: applyBrighten(color, rowMask, count); break;
    case PMShiftHue: applyHueShift(color, rowMask, count); break;
    case PMShiftSaturation: applySaturationShift(color, rowMask, count); break;
    case PMTranslucent: applyTranslucence(color, rowMask, count); break;
    case PMColorize:
    case PMHue: applyBlendMode(color, rowMask, c, count); break;
    case PMDifference: applyDifference(color, rowMask, count); break;
    case PMHighPass:
    case PMLowPass:
    case PMBlur:
    case PMLightEdgesSE:
    case PMLightEdgesNW:
    case PMEmboss:
    case PMEmboss2: applyFilter(color, rowMask, count, x, y, false); break;
    case PMGray: applyGray(color, rowMask, count); break;
    case PMInvert: applyInvert(color, rowMask, count); break;
    case PMRub: applyRubThrough(color, alpha, rowMask, count, x, y); break;
    case PMShade: applyShade(color, alpha, rowMask, count); break;
    case PMMultiShade: applyMultiShade(color, toModifyAlpha, rowMask, count); break;
    case PMSelection: applySelection(rowMask, count, x, y); break;
    // A fill has no brush to smear, blend, cycle or replace with: plain colour.
    case PMNone:
    case PMPaintOverrideAlphaByTransparentColor:
    case PMFullErase:
    case PMColorMixin:
    case PMCycle:
    case PMBlurAdditive:
    case PMSingleColor:
    case PMReplace:
    case PMSmear:
    case PMBlend: applyColor(color, rowMask, c, count); break;
    }

    if (FProject == nullptr || !FProject->isAlphaEnabled())
        return;
    // Erase has already changed the alpha in its own operation, and merging here would add the
    // fill's alpha on top of that. The background mode is likewise left out when the project's
    // background is fixed.
    if (editMode == pemColorAndAlpha && FPaintMode != PMErase &&
        !(FPaintMode == PMBackgroundColor && FProject->isBackgroundFixed()))
        mergeFillAlpha(toModifyAlpha, rowMask, count, FInverseOperation);
    // Comes last because it needs the alpha values left by the operation and the merge.
    RestoreBackgroundWhereErased(*FProject, toModifyColor, toModifyAlpha, rowMask, count, x, y);
}

void TPaintModeFillHandler::ditherMask(uint8_t* mask, int32_t count, int32_t x, int32_t y) const
{
    if (FPaintModeSettings == nullptr || !FPaintModeSettings->ditherWhileDrawing)
        return;
    const double level = FPaintModeSettings->getActiveHalftoneLevel();
    const THalftonePattern& pattern = FPaintModeSettings->halftonePattern().pattern();
    // The two inverse flags cancel each other: with exactly one set, pixels of pattern weight 1
    // are dropped, otherwise those of weight 0. The pattern is looked up by project position, so
    // neighbouring rows line up.
    const int32_t clearedWeight = (FInverseOperation != FPaintModeSettings->ditherInverse) ? 1 : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (mask[i] != 0 && pattern.getWeight(x + i, y, level) == clearedWeight)
            mask[i] = 0;
    }
}

// The direction is a parameter instead of being read from FInverseOperation because a plain erase
// must take alpha away while that flag is off. Zero opacity and the modes listed below leave the
// row unchanged.
void TPaintModeFillHandler::mergeFillAlpha(uint8_t* alpha, const uint8_t* mask, int32_t count, bool inverse)
{
    if (alpha == nullptr || FProject == nullptr || !FProject->isAlphaEnabled())
        return;
    const int32_t opacity = getOpacity255();
    if (opacity < 1 || FPaintMode == PMRub || FPaintMode == PMShade || FPaintMode == PMMultiShade ||
        FPaintMode == PMSelection)
        return;
    if (inverse)
        TRgbaProcessing::applyInverseAlphaUnion(alpha, FFullAlpha.data(), mask, count, opacity,
                                                FAlphaPalette.data(), FAlphaPalette.data());
    else
        TRgbaProcessing::applyAlphaUnion(alpha, FFullAlpha.data(), mask, count, opacity, FAlphaPalette.data(),
                                         FAlphaPalette.data());
}

// --- Row operations -------------------------------------------------------------------------------

void TPaintModeFillHandler::applyFormula(uint8_t* toModifyColor, const uint8_t* mask, int32_t count, int32_t x,
                                         int32_t y)
{
    TMathLib* mathLib = MathLib();
    if (mathLib == nullptr || FProject == nullptr)
        return;
    // Both gradient ends stay 0 in the formula unless the selected gradient is a range gradient.
    int32_t gs = 0;
    int32_t ge = 0;
    const TGradientCollection* gradients = FProject->getGradients();
    if (const TGradient* gradient = gradients != nullptr ? gradients->selectedGradient() : nullptr;
        gradient != nullptr && gradient->isRangeGradient()) {
        gs = gradient->getFirstSlot()->paletteIndex;
        ge = gradient->getLastSlot()->paletteIndex;
    }
    const int32_t width = FProject->getWidth();
    const int32_t height = FProject->getHeight();
    for (int32_t i = 0; i < count; ++i) {
        if (mask[i] == 0)
            continue;
        // The fill pixel's own position stands for the brush position too.
        toModifyColor[i] = mathLib->calculateResult(toModifyColor[i], FForegroundColor, x + i, y, width, height,
                                                    x + i, y, width, height, gs, ge, FForegroundColor,
                                                    FBackgroundColor, colorTable(), gradients);
    }
}

void TPaintModeFillHandler::applyErase(uint8_t* toModifyColor, uint8_t* toModifyAlpha, const uint8_t* mask,
                                       int32_t count)
{
    if (FProject == nullptr)
        return;
    // Without alpha, erasing means writing the transparent index, or the background colour when
    // the project has none (a negative index).
    if (!FProject->isAlphaEnabled()) {
        const uint8_t erased =
            FProjectTransparentColor >= 0 ? static_cast<uint8_t>(FProjectTransparentColor) : FBackgroundColor;
        for (int32_t i = 0; i < count; ++i) {
            if (mask[i] != 0)
                toModifyColor[i] = erased;
        }
        return;
    }
    if (FProject->layerStack()->planeEditMode() != pemColorAndAlpha || toModifyAlpha == nullptr)
        return;
    // With alpha, the colour row is left alone. The inverse flag sets the alpha index to 0
    // whatever the opacity, while the plain case below removes alpha according to the opacity.
    if (FInverseOperation) {
        for (int32_t i = 0; i < count; ++i) {
            if (mask[i] != 0)
                toModifyAlpha[i] = 0;
        }
        return;
    }
    mergeFillAlpha(toModifyAlpha, mask, count, true);
}

void TPaintModeFillHandler::applyDifference(uint8_t* toModifyColor, const uint8_t* mask, int32_t count)
{
    // One fill colour: the answer depends on the pixel's index alone.
    const uint8_t c = fillColor();
    mapMaskedPixels(toModifyColor, mask, count,
                    [this, c](uint8_t index) { return colorTable().getDifferenceColor(index, c, -1); });
}

void TPaintModeFillHandler::applyTranslucence(uint8_t* toModifyColor, const uint8_t* mask, int32_t count)
{
    if (FPaintModeSettings == nullptr)
        return;
    const uint8_t c = fillColor();
    // The strength is the mode's own setting, not the opacity. The fill colour goes in first and
    // the existing pixel second, the reverse of the difference call above.
    const int32_t percent = FPaintModeSettings->Translucent;
    mapMaskedPixels(toModifyColor, mask, count, [this, c, percent](uint8_t index) {
        return colorTable().getTranslucentColor(c, index, percent, -1);
    });
}
