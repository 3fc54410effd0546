/*
 * Paints brush dabs into the selected frame, one row at a time, in the paint mode chosen for the
 * stroke. prepare must run first, because it takes over the project, brush, palettes and pressure
 * state that the later calls read; prepareStroke then captures the first smear brush where the
 * mode needs one. paintBrush turns one position into one or two paintDab calls, and paintDab reads
 * each row into shared buffers, narrows a mask, lets dispatch change the pixels and writes them
 * back through that mask. finalizeStroke restores the cycled brush colour or captures the next
 * smear brush at the last painted position.
 */
#include "tools/framework/paint_mode_draw_handler.h"

#include <algorithm>
#include <cstring>

#include "base/boolean_map.h"
#include "base/cpu_dispatch.h"
#include "base/rounding.h"
#include "core/current_project.h"
#include "model/color/color_blend.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/image/plane_types.h"
#include "model/imaging/halftone_pattern.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/anti_aliasing.h"
#include "tools/framework/math_lib.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/pen_pressure_translator.h"
#include "tools/framework/rgba_processing.h"

namespace {

// Every mode but these stamps only where the brush has paint.
bool TakesBrushShape(TPaintMode mode)
{
    return mode != PMPaintOverrideAlphaByTransparentColor && mode != PMFullErase && mode != PMReplace;
}

// Without a brush alpha plane the key colour is the brush's transparency:
// alpha 0 there and 255 elsewhere, the mask 0 and 1 (each when given).
void ShapeFromColorKey(const uint8_t* __restrict brushColor, uint8_t key, uint8_t* __restrict brushAlpha,
                       uint8_t* __restrict mask, int32_t count)
{
    if (brushAlpha != nullptr) {
        for (int32_t i = 0; i < count; ++i)
            brushAlpha[i] = brushColor[i] == key ? 0 : 255;
    }
    if (mask != nullptr) {
        for (int32_t i = 0; i < count; ++i)
            mask[i] = brushColor[i] == key ? 0 : 1;
    }
}

// The pixels from the first to the last non-zero byte; length 0 for none.
struct TRun
{
    int32_t first = 0;
    int32_t length = 0;
};

uint64_t MaskWord(const uint8_t* bytes)
{
    // Copying the bytes allows a read at any address, since the mask pointer need not be aligned
    // to eight. The word is only compared with zero, so byte order plays no part.
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Only the ends are trimmed and holes inside stay in the run: the mask 0 0 1 0 1 0 gives first 2
// and length 3. The passes that follow must therefore still test the mask of each pixel.
TRun MarkedRun(const uint8_t* mask, int32_t count)
{
    // Eight bytes at a time over the unmarked ends: the corners of a turned
    // or round brush leave long ones.
    int32_t first = 0;
    while (first + 8 <= count && MaskWord(mask + first) == 0)
        first += 8;
    while (first < count && mask[first] == 0)
        ++first;
    // On a row without marks first has already reached count, so neither loop below runs and the
    // length is 0.
    int32_t end = count;
    while (end - 8 >= first && MaskWord(mask + end - 8) == 0)
        end -= 8;
    while (end > first && mask[end - 1] == 0)
        --end;
    return {first, end - first};
}

// Whether a changed pixel has lost all its alpha; most rows have none.
bool AnyErased(const uint8_t* __restrict alpha, const uint8_t* __restrict mask, int32_t count)
{
    // The flags are gathered without a branch or an early exit, which keeps the loop simple enough
    // to vectorise.
    uint8_t erased = 0;
    for (int32_t i = 0; i < count; ++i)
        erased |= static_cast<uint8_t>(static_cast<int>(mask[i] != 0) & static_cast<int>(alpha[i] == 0));
    return erased != 0;
}

TGradient* SelectedGradient(const TProject* project)
{
    const TGradientCollection* gradients = project != nullptr ? project->getGradients() : nullptr;
    return gradients != nullptr ? gradients->selectedGradient() : nullptr;
}

} // namespace

TPaintModeDrawHandler::TPaintModeDrawHandler() = default;

// The row buffers grow with the widest dab so far, not to the widest row a
// frame may have when the handler is made: every brush tool holds one, most
// tools paint nothing in a run, and most dabs are small.
void TPaintModeDrawHandler::ensureRows(int32_t width)
{
    const auto size = static_cast<size_t>(std::max(width, 1));
    // The row buffers are resized together, so the size of one stands for all. Growing may move
    // them, so pointers from data() must be taken after this call.
    if (FMaskRow.size() >= size)
        return;
    for (std::vector<uint8_t>* row :
         {&FBrushColorRow, &FBrushAlphaRow, &FMaskRow, &FColorRow, &FAlphaRow, &FLockMask, &FSelectionRow})
        row->resize(size);
}

TPaintModeDrawHandler::~TPaintModeDrawHandler() = default;

// --- Stroke set-up ------------------------------------------------------------------------------

void TPaintModeDrawHandler::prepare(TProject* project, TBitmapBrush* brush, const TPoint& initialBrushPos,
                                    TPaintMode mode, bool inverseOperation, bool usePressure)
{
    const TFrame* colorFrame = project != nullptr ? project->getSelectedFramePlane(fctIndexedColor) : nullptr;
    TPaintModeHandler::prepare(project, colorFrame != nullptr ? colorFrame->getRgbTablePtr() : nullptr, mode,
                               inverseOperation);
    FInitialBrushPos = initialBrushPos;
    // Until a dab is painted there is no position to capture from; finalizeStroke would then drop
    // the smear brush instead of reading the canvas at a stale place.
    FBrushPaintPos = NoPosition;
    FBrush = brush;
    // The table turns the brush's alpha indexes into alpha values. A brush without alpha counts as
    // fully opaque on a project with alpha. With neither, the table stays as it was, and
    // mergeAlpha returns before reading it.
    if (brush != nullptr && brush->isAlphaEnabled()) {
        const TByteArray8& gray = brush->getCurrentFrame(fctAlpha)->getGrayScalePalette();
        std::copy(gray.begin(), gray.end(), FBrushAlphaPalette);
    } else if (project != nullptr && project->isAlphaEnabled()) {
        std::fill(std::begin(FBrushAlphaPalette), std::end(FBrushAlphaPalette), uint8_t{255});
    }
    // With one value throughout, mergeAlpha can remove the same amount from the whole row and need
    // not look at the brush's alpha.
    FBrushAlphaUniform = std::all_of(std::begin(FBrushAlphaPalette), std::end(FBrushAlphaPalette),
                                     [this](uint8_t value) { return value == FBrushAlphaPalette[0]; });
    // When each index equals its value, mergeAlpha can pass null in place of the palette for
    // uniform removal.
    FAlphaIndexesAreValues = true;
    for (size_t i = 0; i < FAlphaPalette.size(); ++i)
        FAlphaIndexesAreValues = FAlphaIndexesAreValues && FAlphaPalette[i] == i;
    // The flag is true only with a translator present, which is why later code uses the translator
    // after testing the flag alone.
    FUsePressure = usePressure && FPenPressureTranslator != nullptr;
    FModificationMap = project != nullptr ? project->modificationMap() : nullptr;
    const TGradient* gradient = SelectedGradient(project);
    // Cycling recolours the brush during the stroke; finalizeStroke uses this index to put the
    // starting slot's colour back.
    FColorCyclingGradientStart = gradient != nullptr ? gradient->currentCycleIndex() : 0;
}

void TPaintModeDrawHandler::prepareStroke()
{
    // The first capture has the full brush size and is taken at the start position, before any dab
    // has set FBrushPaintPos.
    FSmearStep = 0;
    if (FPaintMode == PMSmear || FPaintMode == PMBlend)
        captureSmearBrush(FInitialBrushPos);
}

void TPaintModeDrawHandler::setBrushColorToGradientSlot(const TGradientSlot* slot)
{
    // A slot with a negative palette index leaves the brush colour alone. The brush's own key
    // colour is handed back unchanged, so its shape stays the same.
    if (FBrush != nullptr && slot != nullptr && slot->paletteIndex >= 0)
        FBrush->setColors(static_cast<uint8_t>(slot->paletteIndex), FBrush->transparentColor());
}

void TPaintModeDrawHandler::applyStrokeScalingOperations(int32_t dotIdx, int32_t dotCount)
{
    if (FPaintMode != PMCycle || FInverseOperation || dotCount <= 1)
        return;
    if (const TGradient* gradient = SelectedGradient(FProject))
        setBrushColorToGradientSlot(gradient->getSlotNormalized(static_cast<double>(dotIdx) / (dotCount - 1)));
}

void TPaintModeDrawHandler::finalizeStroke()
{
    if (FPaintMode == PMCycle && !FInverseOperation) {
        if (const TGradient* gradient = SelectedGradient(FProject))
            setBrushColorToGradientSlot(gradient->getSlot(FColorCyclingGradientStart));
    } else if (FPaintMode == PMSmear || FPaintMode == PMBlend) {
        // The step is fractional but the capture uses its whole part, so the brush loses a pixel
        // only now and then: six calls give 0.90 and no shrinking, the seventh gives 1.05 and one
        // pixel.
        FSmearStep += 0.15;
        captureSmearBrush(FBrushPaintPos);
    }
}

// --- Dabs ---------------------------------------------------------------------------------------

TRectangle TPaintModeDrawHandler::paintBrush(const TPoint& brushTopLeftPos)
{
    TRectangle area;
    if (FPaintMode == PMSmear || FPaintMode == PMBlend) {
        // Without a captured brush nothing is drawn, but the position is still recorded below, so
        // finalizeStroke can make a capture there.
        if (FSmearBrush != nullptr && FBrush != nullptr) {
            // The captured canvas goes where the brush's handle is.
            const TPoint smearTopLeft = FSmearBrush->getOrigin(FBrush->getHandlePosition(brushTopLeftPos), false);
            // With alpha, the captured key colour means transparent canvas and has to be stamped
            // as alpha 0, which only the override mode does. Without alpha, plain painting skips
            // the key colour through the mask.
            const TPaintMode stampMode =
                FProject != nullptr && FProject->isAlphaEnabled() ? PMPaintOverrideAlphaByTransparentColor : PMPaint;
            area = paintDab(*FSmearBrush, smearTopLeft, stampMode);
            // The second pass mixes over the first, which works because paintDab reads the current
            // colour frame, not the backup, while FPaintMode is PMBlend.
            if (FPaintMode == PMBlend)
                area.include(paintDab(*FSmearBrush, smearTopLeft, PMColorMixin));
        }
    } else if (FBrush != nullptr) {
        area = paintDab(*FBrush, brushTopLeftPos, FPaintMode);
    }
    // paintDab has stored the corner it was given, which for a smear is that of the captured
    // brush. This puts back the brush's own corner, which finalizeStroke captures from.
    FBrushPaintPos = brushTopLeftPos;
    return area;
}

void TPaintModeDrawHandler::refreshPlaneFrames()
{
    // Needs a project; paintDab tests for one before calling. The frames are looked up again for
    // each dab, so none of these pointers has to outlive a change of frame or selection between
    // dabs.
    FProjectColorFrame = FProject->getSelectedFramePlane(fctIndexedColor);
    FProjectColorBackupFrame = FProject->getPlaneBackupFrame(fctIndexedColor);
    const bool alpha = FProject->isAlphaEnabled();
    FProjectAlphaFrame = alpha ? FProject->getSelectedFramePlane(fctAlpha) : nullptr;
    FProjectAlphaBackupFrame = alpha ? FProject->getPlaneBackupFrame(fctAlpha) : nullptr;
    const TPixelSelection* selection = FProject->pixelSelection();
    // Null means no active selection, and then every pixel is open to the dab.
    FProjectMask = selection != nullptr && selection->active() ? selection->map() : nullptr;
}

TPaintModeDrawHandler::TLockRule TPaintModeDrawHandler::lockRuleOf(TPaintMode mode) const
{
    TLockRule rule;
    rule.keepTransparent = keepsTransparentPixels(mode);
    // The two locks exclude each other, and keeping transparent pixels wins. applyLock relies on
    // this, because it tells them apart by keepTransparent alone.
    rule.onlyTransparent = !rule.keepTransparent && paintsOnlyTransparentPixels();
    rule.transparentIndex = transparentIndexForLock();
    return rule;
}

void TPaintModeDrawHandler::applyLock(const TLockRule& rule, uint8_t* mask, const uint8_t* color,
                                      const uint8_t* alpha, int32_t count)
{
    if (!rule.keepTransparent && !rule.onlyTransparent)
        return;
    const bool keepTransparent = rule.keepTransparent;
    if (alpha != nullptr) {
        for (int32_t i = 0; i < count; ++i) {
            // One comparison serves both locks. With keepTransparent true the pixels of alpha 0
            // are closed; with it false only the other lock can be on, and the pixels of alpha
            // above 0 are closed.
            if ((alpha[i] == 0) == keepTransparent)
                mask[i] = 0;
        }
        return;
    }
    const int32_t transparentIndex = rule.transparentIndex;
    // Without an alpha plane, transparency is known only by the transparent colour; if there is
    // none, the lock closes nothing.
    if (transparentIndex < 0 || color == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i) {
        if ((color[i] == transparentIndex) == keepTransparent)
            mask[i] = 0;
    }
}

// Stamps brush b with its top left corner at p. The mode m is the operation of this pass and may
// differ from FPaintMode, as it does for smears, so some choices below look at both. Returns the
// clipped rectangle, or an empty one when nothing could be painted.
TRectangle TPaintModeDrawHandler::paintDab(TBitmapBrush& b, const TPoint& p, TPaintMode m)
{
    if (FProject == nullptr)
        return EmptyRectangle;
    // The caller's Qt code may have left the vector registers in a state
    // that slows the dab's loops down.
    ClearUpperVectorHalves();
    FMixMemo.paint = -1; // the palette may change between dabs
    // Read again for each dab because cycling gives the brush a new colour between dots.
    FForegroundColor = b.color();
    FBrushPaintPos = p;

    TRectangle source = TRectangle::fromValues(0, 0, b.width(), b.height());
    TRectangle target = TRectangle::fromValues(p, b.width(), b.height());
    // Clipping moves both rectangles together, so brush column source.left + i still belongs to
    // canvas column target.left + i. A brush 10 wide at x = -3 leaves 7 columns, beginning at
    // brush column 3.
    target.clipAndDelta(source, FProject->getSizeAsRectangle());
    // An empty draw limit means that there is none, not that nothing may be painted.
    if (!FDrawLimit.isEmpty() && !target.isEmpty())
        target.clipAndDelta(source, FDrawLimit);
    if (target.isEmpty())
        return EmptyRectangle;

    refreshPlaneFrames();
    if (FProjectColorFrame == nullptr || FProjectColorBackupFrame == nullptr)
        return EmptyRectangle;
    const TFrame* brushColorFrame = b.getCurrentFrame(fctIndexedColor);
    const TFrame* brushAlphaFrame = b.getCurrentFrame(fctAlpha);
    if (brushColorFrame == nullptr)
        return EmptyRectangle;
    const uint8_t brushKey = b.transparentColor();
    // If either the pass or the chosen mode ignores the brush's shape, the whole rectangle is
    // opened further down.
    const bool modeTakesShape = TakesBrushShape(m) && TakesBrushShape(FPaintMode);

    const bool projectAlpha = FProject->isAlphaEnabled() && FProjectAlphaFrame != nullptr &&
                              FProjectAlphaBackupFrame != nullptr;
    const TPlaneEditMode editMode = FProject->layerStack()->planeEditMode();
    const bool alphaIsMainPlane = FProject->layerStack()->mainEditPlane() == fctAlpha;
    // Other modes start from the backup frame while dabs are written to the current one, so
    // overlapping dabs do not build on each other's colours. These three modes need what earlier
    // dabs left behind.
    const bool readCurrentColor = FPaintMode == PMBlurAdditive || FPaintMode == PMSmear || FPaintMode == PMBlend;
    const TFrame* colorSource = readCurrentColor ? FProjectColorFrame : FProjectColorBackupFrame;
    // With pressure on the opacity, alpha builds up from dab to dab, so it is read from the
    // current plane.
    const TFrame* alphaSource = pressureControlsOpacity() ? FProjectAlphaFrame : FProjectAlphaBackupFrame;
    // The modes left out settle the alpha in their own row operation. Merging the brush's alpha in
    // again afterwards would, for example, raise what PMErase has just lowered.
    const bool mergesBrushAlpha =
        m != PMPaintOverrideAlphaByTransparentColor && m != PMErase && m != PMFullErase && m != PMReplace &&
        !(m == PMBackgroundColor && FProject->isBackgroundFixed());
    const int32_t count = target.width;
    const auto rowBytes = static_cast<size_t>(std::max(count, 0));
    // The lock rules stay the same for the whole dab.
    const TLockRule dabLock = lockRuleOf(m);
    // mergeAlpha applies the lock of the chosen mode, which for a smear differs from the mode of
    // the stamping pass.
    FEffectiveModeLock = lockRuleOf(FPaintMode);

    // Must come before the data() calls below, since growing the buffers may move them.
    ensureRows(count);
    uint8_t* brushColor = FBrushColorRow.data();
    uint8_t* brushAlpha = FBrushAlphaRow.data();
    uint8_t* mask = FMaskRow.data();
    uint8_t* color = FColorRow.data();
    uint8_t* alpha = projectAlpha ? FAlphaRow.data() : nullptr;
    uint8_t* selection = FSelectionRow.data();

    for (int32_t r = 0; r < target.height; ++r) {
        const int32_t y = target.top + r;
        const int32_t brushY = source.top + r;
        brushColorFrame->getPixels(source.left, brushY, brushColor, count);
        if (brushAlphaFrame != nullptr) {
            brushAlphaFrame->getPixels(source.left, brushY, brushAlpha, count);
            if (TakesBrushShape(m))
                std::memcpy(mask, brushAlpha, rowBytes);
        } else {
            // The brush alpha only matters to alpha planes.
            ShapeFromColorKey(brushColor, brushKey, projectAlpha ? brushAlpha : nullptr,
                              TakesBrushShape(m) ? mask : nullptr, count);
        }
        if (!modeTakesShape)
            std::memset(mask, 1, rowBytes);

        // A round or sparse brush leaves the ends of its rows alone: the
        // passes below cover only the pixels from the first to the last one
        // the dab may change.
        const TRun run = MarkedRun(mask, count);
        if (run.length == 0)
            continue;
        const int32_t n = run.length;
        const int32_t x = target.left + run.first;
        uint8_t* const runMask = mask + run.first;
        uint8_t* const runColor = color + run.first;
        uint8_t* const runAlpha = alpha != nullptr ? alpha + run.first : nullptr;
        uint8_t* const runBrushAlpha = brushAlpha + run.first;

        colorSource->getPixels(x, y, runColor, n);
        if (runAlpha != nullptr)
            alphaSource->getPixels(x, y, runAlpha, n);

        // The lock is judged on the pixels as read, so it has to run before dispatch changes them.
        applyLock(dabLock, runMask, runColor, runAlpha, n);
        // PMSelection is exempt, so it can also reach pixels outside the present selection.
        if (FProjectMask != nullptr && m != PMSelection) {
            uint8_t* const runSelection = selection + run.first;
            FProjectMask->getAsBytes(x, y, n, runSelection);
            // Mask bytes copied from the brush's alpha can be any non-zero value, so the selection
            // is widened to 0xFF before the AND. With a plain 1, a brush alpha of 2 would give 0
            // and lose the pixel.
            for (int32_t i = 0; i < n; ++i)
                runMask[i] &= runSelection[i] != 0 ? 0xFF : 0;
        }
        // PMHalftone lays its pattern itself in applyHalftone, so it is not dithered here as well.
        if (m != PMHalftone)
            ditherMask(runMask, n, x, y);

        // Plane routing: alone, the alpha plane is edited like a colour plane.
        TDabRow row;
        row.color = runColor;
        // Null tells the row operations that there is no separate alpha to change, even where the
        // project has an alpha plane.
        row.alpha = editMode == pemColorAndAlpha ? runAlpha : nullptr;
        if (editMode == pemAlphaOnly && runAlpha != nullptr)
            row.color = runAlpha;
        row.brushColor = brushColor + run.first;
        row.brushAlpha = runBrushAlpha;
        row.mask = runMask;
        row.count = n;
        row.x = x;
        row.y = y;
        row.brushX = source.left + run.first;
        row.brushY = brushY;
        row.brushTransparentColor = brushKey;
        // The whole rectangle is open to this mode, but only the brush's
        // pixels with alpha change: the others keep what earlier dabs gave them.
        if (m == PMPaintOverrideAlphaByTransparentColor && row.alpha != nullptr) {
            for (int32_t i = 0; i < n; ++i)
                runMask[i] = runBrushAlpha[i] != 0 ? runMask[i] : 0;
        }
        dispatch(m, row);

        // Erasing on an alpha layer changes colours only where it restores the background.
        bool colorChanged = !(m == PMErase && row.alpha != nullptr);
        // When alpha is the main plane it has been edited as the row's plane and is written
        // further down instead.
        if (projectAlpha && !alphaIsMainPlane) {
            if (editMode == pemColorAndAlpha && mergesBrushAlpha)
                mergeAlpha(runAlpha, runBrushAlpha, runMask, n, FInverseOperation);
            if (editMode == pemColorAndAlpha || editMode == pemAlphaOnly)
                FProjectAlphaFrame->setPixelsMask(x, y, runAlpha, runMask, n);
            // Needs the final alpha, so it follows the merge. Pixels left at alpha 0 get the
            // background colour back, and then the colour has to be written even for PMErase,
            // which otherwise leaves it alone.
            if (AnyErased(runAlpha, runMask, n)) {
                RestoreBackgroundWhereErased(*FProject, runColor, runAlpha, runMask, n, x, y);
                colorChanged = true;
            }
        }
        // With alpha as the main plane the colour plane is not written at all.
        if (alphaIsMainPlane && runAlpha != nullptr)
            FProjectAlphaFrame->setPixelsMask(x, y, runAlpha, runMask, n);
        else if (colorChanged)
            FProjectColorFrame->setPixelsMask(x, y, runColor, runMask, n);
        if (FModificationMap != nullptr)
            markModified(runMask, n, x, y);
    }
    // This is the whole clipped rectangle, though the mask may have kept many of its pixels
    // unchanged.
    return target;
}

void TPaintModeDrawHandler::markModified(const uint8_t* mask, int32_t count, int32_t x, int32_t y)
{
    // By runs: a dab row is mostly one run, and the map sets a run word by word.
    int32_t first = 0;
    int32_t last = count - 1;
    while (first <= last && mask[first] == 0)
        ++first;
    while (last >= first && mask[last] == 0)
        --last;
    if (first > last)
        return;
    const auto length = static_cast<size_t>(last - first + 1);
    // A run without holes is set in one call. The mask 0 1 1 0 1 has a hole, so it goes through
    // the loop below and sets two pixels at offset 1 and one at offset 4.
    if (std::memchr(mask + first, 0, length) == nullptr) {
        FModificationMap->fill(x + first, y, last - first + 1, true);
        return;
    }
    int32_t i = first;
    while (i < count) {
        while (i < count && mask[i] == 0)
            ++i;
        const int32_t start = i;
        while (i < count && mask[i] != 0)
            ++i;
        if (i > start)
            FModificationMap->fill(x + start, y, i - start, true);
    }
}

// Closes mask pixels according to the halftone pattern. The pattern is asked at canvas positions,
// not brush positions, so neighbouring dabs line up.
void TPaintModeDrawHandler::ditherMask(uint8_t* mask, int32_t count, int32_t x, int32_t y) const
{
    if (FPaintModeSettings == nullptr)
        return;
    double level = 0;
    // Pressure comes before the setting, so it dithers even when ditherWhileDrawing is off.
    if (FUsePressure && FPenPressureTranslator->canApplyHalftone())
        level = FPenPressureTranslator->getHalftoneValue() / 256.0;
    else if (FPaintModeSettings->ditherWhileDrawing)
        level = FPaintModeSettings->getActiveHalftoneLevel();
    else
        return;
    const THalftonePattern& pattern = FPaintModeSettings->halftonePattern().pattern();
    // Normally the pixels of weight 0 are closed. The inverse operation or the inverse setting
    // alone closes those of weight 1 instead, and both together cancel out.
    const int32_t clearedWeight = (FInverseOperation != FPaintModeSettings->ditherInverse) ? 1 : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (mask[i] != 0 && pattern.getWeight(x + i, y, level) == clearedWeight)
            mask[i] = 0;
    }
}

// Joins the brush's alpha to the row's alpha, or takes it away when inverse is set. Called by
// paintDab after the row operation and by applyErase as the erasing itself; only pixels open in
// the mask are meant to change.
void TPaintModeDrawHandler::mergeAlpha(uint8_t* alpha, const uint8_t* brushAlpha, const uint8_t* mask,
                                       int32_t count, bool inverse)
{
    if (alpha == nullptr || FProject == nullptr || !FProject->isAlphaEnabled())
        return;
    const int32_t opacity = getOpacity255();
    // These modes keep the merged brush alpha out of the canvas, whatever the opacity.
    if (opacity < 1 || FPaintMode == PMRub || FPaintMode == PMShade || FPaintMode == PMMultiShade ||
        FPaintMode == PMSelection)
        return;
    // The lock of the effective mode, on a copy: the colour write keeps its own mask.
    const uint8_t* lockedMask = mask;
    if (FEffectiveModeLock.keepTransparent || FEffectiveModeLock.onlyTransparent) {
        std::memcpy(FLockMask.data(), mask, static_cast<size_t>(count));
        // No colour row is needed, because alpha is known to be non-null here and applyLock then
        // decides by alpha alone.
        applyLock(FEffectiveModeLock, FLockMask.data(), nullptr, alpha, count);
        lockedMask = FLockMask.data();
    }
    // Inverse with a uniform palette needs one amount for the row. The opacity is limited before
    // the cast to a byte, where 256 would otherwise wrap to 0.
    if (inverse && FBrushAlphaUniform)
        TRgbaProcessing::applyUniformAlphaRemoval(
            alpha, lockedMask, count,
            TRgbaProcessing::product(static_cast<uint8_t>(std::min(opacity, 255)), FBrushAlphaPalette[0]),
            FAlphaIndexesAreValues ? nullptr : FAlphaPalette.data());
    else if (inverse)
        TRgbaProcessing::applyInverseAlphaUnion(alpha, brushAlpha, lockedMask, count, opacity, FAlphaPalette.data(),
                                                FBrushAlphaPalette);
    else
        TRgbaProcessing::applyAlphaUnion(alpha, brushAlpha, lockedMask, count, opacity, FAlphaPalette.data(),
                                         FBrushAlphaPalette);
}

// Sends the row to the operation of mode m. Each operation changes only the row buffers here,
// apart from applySelection, which gets no colour or alpha; paintDab does the writing to the
// frames.
void TPaintModeDrawHandler::dispatch(TPaintMode m, const TDabRow& row)
{
    uint8_t* c = row.color;
    const uint8_t* mask = row.mask;
    const int32_t n = row.count;
    const uint8_t drawingColor = FInverseOperation ? FBackgroundColor : FForegroundColor;
    switch (m) {
    case PMPaint:
        // Pressure on the gradient comes first, then mixing, then plain paint. Mixing takes
        // percent, so an opacity of 128 becomes 50.
        if (FUsePressure && FPenPressureTranslator->canApplyGradientColor())
            applyGradientPressureSensitive(row);
        else if (row.alpha != nullptr && FPaintModeSettings != nullptr && FPaintModeSettings->mixPaintOnAlpha)
            applyMix(row, getOpacity255() * 100 / 255);
        else
            applyPaint(row);
        break;
    case PMPaintOverrideAlphaByTransparentColor:
        if (row.alpha != nullptr)
            applyPaintOverrideAlphaByTransparentColor(row, row.brushTransparentColor);
        else
            applyPaint(row);
        break;
    case PMHalftone: applyHalftone(row); break;
    case PMFormula: applyFormula(row); break;
    case PMErase: applyErase(row); break;
    case PMFullErase: applyFullErase(c, row.alpha, mask, n); break;
    case PMBackgroundColor: applyBackgroundColor(c, row.alpha, mask, n, row.x, row.y); break;
    case PMBrighten: applyBrighten(c, mask, n); break;
    case PMTranslucent: applyTranslucence(row); break;
    case PMColorMixin: applyColorMixin(c, mask, n, row.x, row.y); break;
    // A cycling stroke needs nothing special here: its colour was set on the brush before the dab
    // and arrives as the foreground colour.
    case PMCycle:
    case PMSingleColor: applyColor(c, mask, drawingColor, n); break;
    case PMColorize:
    case PMHue:
        // Only a custom brush has colours of its own to blend pixel by pixel. Other brushes, and
        // the inverse operation, blend with the single drawing colour.
        if (FBrush == nullptr || !FBrush->isCustom() || FInverseOperation)
            applyBlendMode(c, mask, drawingColor, n);
        else
            applyBlendMode(row);
        break;
    case PMShiftHue: applyHueShift(c, mask, n); break;
    case PMShiftSaturation: applySaturationShift(c, mask, n); break;
    case PMDifference: applyDifference(row); break;
    case PMHighPass:
    case PMLowPass:
    case PMBlur:
    case PMLightEdgesSE:
    case PMLightEdgesNW:
    case PMEmboss:
    case PMEmboss2: applyFilter(c, mask, n, row.x, row.y, false); break;
    case PMBlurAdditive: applyFilter(c, mask, n, row.x, row.y, true); break;
    case PMGray: applyGray(c, mask, n); break;
    case PMInvert: applyInvert(c, mask, n); break;
    case PMRub: applyRubThrough(c, row.alpha, mask, n, row.x, row.y); break;
    case PMShade: applyShade(c, row.alpha, mask, n); break;
    case PMMultiShade: applyMultiShade(c, row.alpha, mask, n); break;
    case PMReplace: applyReplace(row); break;
    case PMSelection: applySelection(mask, n, row.x, row.y); break;
    // Smears and blends do not arrive under their own names, since paintBrush gives paintDab the
    // stamping modes instead.
    case PMNone:
    case PMSmear:
    case PMBlend: break;
    }
}

// --- Row operations -----------------------------------------------------------------------------

void TPaintModeDrawHandler::applyPaint(const TDabRow& row)
{
    // Branch-free on unaliased rows, so that the loop vectorises.
    uint8_t* __restrict color = row.color;
    // The restrict promise holds because the rows lie in separate buffers, also when row.color
    // points to the alpha row.
    const uint8_t* __restrict brush = row.brushColor;
    const uint8_t* __restrict mask = row.mask;
    for (int32_t i = 0; i < row.count; ++i)
        color[i] = mask[i] != 0 ? brush[i] : color[i];
}

void TPaintModeDrawHandler::applyMix(const TDabRow& row, int32_t percent)
{
    for (int32_t i = 0; i < row.count; ++i) {
        if (row.mask[i] == 0)
            continue;
        // A transparent pixel has no colour to mix with, so it takes the brush's colour whole.
        if (row.color[i] == FProjectTransparentColor)
            row.color[i] = row.brushColor[i];
        else
            row.color[i] =
                colorTable().getTranslucentColor(row.brushColor[i], row.color[i], percent, FProjectTransparentColor);
    }
}

void TPaintModeDrawHandler::applyBlendMode(const TDabRow& row)
{
    if (FColorBlend == nullptr)
        return;
    for (int32_t i = 0; i < row.count; ++i) {
        if (row.mask[i] == 0)
            continue;
        if (row.color[i] == FProjectTransparentColor) {
            row.color[i] = row.brushColor[i];
            continue;
        }
        int32_t r = 0, g = 0, b = 0;
        colorTable().getColorRGB(row.brushColor[i], r, g, b);
        int32_t baseR = 0, baseG = 0, baseB = 0;
        colorTable().getColorRGB(row.color[i], baseR, baseG, baseB);
        // The brush's colour goes in through r, g and b and the blended one comes back in them.
        // They are clamped before the casts, as 260 would otherwise wrap to 4.
        FColorBlend->getBlendValue(baseR, baseG, baseB, r, g, b);
        row.color[i] = colorTable().getNearestColor(static_cast<uint8_t>(std::clamp(r, 0, 255)),
                                                    static_cast<uint8_t>(std::clamp(g, 0, 255)),
                                                    static_cast<uint8_t>(std::clamp(b, 0, 255)),
                                                    FProjectTransparentColor);
    }
}

void TPaintModeDrawHandler::applyPaintOverrideAlphaByTransparentColor(const TDabRow& row, uint8_t transparentColor)
{
    for (int32_t i = 0; i < row.count; ++i) {
        if (row.mask[i] == 0 || row.brushAlpha[i] == 0)
            continue;
        row.color[i] = row.brushColor[i];
        // The brush's key colour makes the canvas transparent instead of painting, which is how a
        // smear carries transparent canvas along.
        row.alpha[i] = row.brushColor[i] == transparentColor ? 0 : row.brushAlpha[i];
    }
}

void TPaintModeDrawHandler::applyReplace(const TDabRow& row)
{
    for (int32_t i = 0; i < row.count; ++i) {
        if (row.mask[i] == 0)
            continue;
        row.color[i] = row.brushColor[i];
        // The brush's alpha is copied as it is, without opacity or merging, so transparent parts
        // of the brush clear the canvas too.
        if (row.alpha != nullptr)
            row.alpha[i] = row.brushAlpha[i];
    }
}

void TPaintModeDrawHandler::applyHalftone(const TDabRow& row)
{
    double level = 0;
    // Pressure answers in percent and is brought to 0..1 here; without pressure or settings the
    // level stays 0.
    if (FUsePressure && FPenPressureTranslator->canApplyPaintModeScale(PMHalftone))
        level = FPenPressureTranslator->getPaintModeScale(PMHalftone) / 100.0;
    else if (FPaintModeSettings != nullptr)
        level = FPaintModeSettings->getActiveHalftoneLevel();
    applyHalftone(row.color, row.mask, row.count, row.x, row.y, level);
}

void TPaintModeDrawHandler::applyGradientPressureSensitive(const TDabRow& row)
{
    const TGradient* gradient = SelectedGradient(FProject);
    if (gradient == nullptr || FPaintModeSettings == nullptr || FPenPressureTranslator == nullptr)
        return;
    const double t = FPenPressureTranslator->getGradientLevel();
    const bool halftone = FPenPressureTranslator->useGradientHalftone();
    const THalftonePattern* pattern = halftone ? &FPaintModeSettings->halftonePattern().pattern() : nullptr;
    // Without the halftone the level is the same for the whole row, so the colour is looked up
    // just once.
    const auto scaled = static_cast<uint8_t>(gradient->getPaletteIndexScaled(static_cast<float>(t)));
    for (int32_t i = 0; i < row.count; ++i) {
        if (row.mask[i] == 0)
            continue;
        row.color[i] = halftone ? static_cast<uint8_t>(gradient->getPaletteIndexHalftone(t, row.x + i, row.y, pattern))
                                : scaled;
    }
}

void TPaintModeDrawHandler::applyFormula(const TDabRow& row)
{
    TMathLib* mathLib = MathLib();
    if (mathLib == nullptr || FProject == nullptr || FBrush == nullptr)
        return;
    // Both ends stay 0 in the formula unless a range gradient is selected.
    int32_t gs = 0;
    int32_t ge = 0;
    if (const TGradient* gradient = SelectedGradient(FProject); gradient != nullptr && gradient->isRangeGradient()) {
        gs = gradient->getFirstSlot()->paletteIndex;
        ge = gradient->getLastSlot()->paletteIndex;
    }
    const int32_t width = FProject->getWidth();
    const int32_t height = FProject->getHeight();
    const TGradientCollection* gradients = FProject->getGradients();
    for (int32_t i = 0; i < row.count; ++i) {
        if (row.mask[i] == 0)
            continue;
        // The formula gets canvas and brush positions side by side. On a clipped dab row.brushX
        // does not start at 0, so the brush position stays true to the unclipped brush.
        row.color[i] = mathLib->calculateResult(row.color[i], row.brushColor[i], row.x + i, row.y, width, height,
                                                row.brushX + i, row.brushY, FBrush->width(), FBrush->height(), gs,
                                                ge, FForegroundColor, FBackgroundColor, colorTable(), gradients);
    }
}

void TPaintModeDrawHandler::applyErase(const TDabRow& row)
{
    if (FProject == nullptr)
        return;
    if (!FProject->isAlphaEnabled()) {
        // Without alpha, erasing paints the transparent colour, or the background colour in a
        // project that has none.
        const uint8_t erased =
            FProjectTransparentColor >= 0 ? static_cast<uint8_t>(FProjectTransparentColor) : FBackgroundColor;
        for (int32_t i = 0; i < row.count; ++i) {
            if (row.mask[i] != 0)
                row.color[i] = erased;
        }
        return;
    }
    // With alpha, erasing works only while colour and alpha are edited together; in the other edit
    // modes the row stays as it was.
    if (FProject->layerStack()->planeEditMode() != pemColorAndAlpha || row.alpha == nullptr)
        return;
    // The inverse operation clears alpha outright and ignores opacity and the brush's alpha. The
    // normal one lowers it by both, through the inverse branch of mergeAlpha.
    if (FInverseOperation) {
        for (int32_t i = 0; i < row.count; ++i) {
            if (row.mask[i] != 0)
                row.alpha[i] = 0;
        }
        return;
    }
    mergeAlpha(row.alpha, row.brushAlpha, row.mask, row.count, true);
}

void TPaintModeDrawHandler::applyDifference(const TDabRow& row)
{
    const int32_t skip = colorToSkip();
    for (int32_t i = 0; i < row.count; ++i) {
        if (row.mask[i] == 0)
            continue;
        const uint8_t other = FInverseOperation ? FBackgroundColor : row.brushColor[i];
        row.color[i] = colorTable().getDifferenceColor(row.color[i], other, skip);
    }
}

void TPaintModeDrawHandler::applyTranslucence(const TDabRow& row)
{
    if (FPaintModeSettings == nullptr)
        return;
    const int32_t percent = getPaintModeScale(PMTranslucent);
    const int32_t skip = colorToSkip();
    for (int32_t i = 0; i < row.count; ++i) {
        if (row.mask[i] == 0)
            continue;
        const uint8_t paint = FInverseOperation ? FBackgroundColor : row.brushColor[i];
        // The memo keeps the answers for one paint colour, indexed by the canvas colour beneath.
        // It starts afresh when paintDab has reset it or when the percentage or skipped colour
        // changes; -1 marks an answer not yet worked out, which the 16-bit type keeps apart from
        // colour 255.
        if (FMixMemo.paint < 0 || FMixMemo.percent != percent || FMixMemo.skip != skip) {
            FMixMemo.paint = paint;
            FMixMemo.percent = percent;
            FMixMemo.skip = skip;
            FMixMemo.answers.fill(-1);
        }
        // The first colour met keeps the memo and others are worked out directly, so a brush of
        // many colours does not clear it at each pixel.
        if (paint != FMixMemo.paint) {
            row.color[i] = colorTable().getTranslucentColor(paint, row.color[i], percent, skip);
            continue;
        }
        int16_t& answer = FMixMemo.answers[row.color[i]];
        if (answer < 0)
            answer = colorTable().getTranslucentColor(paint, row.color[i], percent, skip);
        row.color[i] = static_cast<uint8_t>(answer);
    }
}

// --- Pressure overrides -------------------------------------------------------------------------

bool TPaintModeDrawHandler::pressureControlsOpacity() const
{
    return FUsePressure && FPenPressureTranslator->canApplyOpacity();
}

int32_t TPaintModeDrawHandler::getOpacity255() const
{
    if (!pressureControlsOpacity())
        return TPaintModeHandler::getOpacity255();
    // The translator answers in percent; dabs work in 0..255.
    const int32_t preset100 =
        static_cast<int32_t>(RoundHalfAwayFromZero(TPaintModeHandler::getOpacity255() * 100.0 / 255.0));
    // The preset of 128 goes in as 50 percent; if the translator answers 25, the result is 63.75,
    // rounded to 64.
    const int32_t percent = FPenPressureTranslator->getOpacityValue(preset100);
    return static_cast<int32_t>(RoundHalfAwayFromZero(percent * 255.0 / 100.0));
}

double TPaintModeDrawHandler::getShadeRange() const
{
    if (FPenPressureTranslator == nullptr || !FPenPressureTranslator->canApplyPaintModeScale(PMShade))
        return 1;
    const TGradient* gradient = SelectedGradient(FProject);
    const int32_t length = gradient != nullptr ? gradient->getLength() : 0;
    // At 50 percent a gradient of length 8 gives a range of 4. Small results, and the length 0 of
    // a missing gradient, are raised to 1.
    return std::max(1.0, FPenPressureTranslator->getPaintModeScale(PMShade) / 100.0 * length);
}

int32_t TPaintModeDrawHandler::getPaintModeScale(TPaintMode mode) const
{
    // A pressure value replaces the preset scale; it is not multiplied with it.
    if (FPenPressureTranslator != nullptr && FPenPressureTranslator->canApplyPaintModeScale(mode))
        return FPenPressureTranslator->getPaintModeScale(mode);
    return TPaintModeHandler::getPaintModeScale(mode);
}

// --- Smear brush ----------------------------------------------------------------------------------

void TPaintModeDrawHandler::captureSmearBrush(const TPoint& brushTopLeft)
{
    if (brushTopLeft == NoPosition || FBrush == nullptr || FProject == nullptr) {
        FSmearBrush.reset();
        return;
    }
    const int32_t width = FBrush->width();
    const int32_t height = FBrush->height();
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    const auto shrink = static_cast<int32_t>(FSmearStep);
    // The longer side loses the pixels and the shorter one follows in proportion: a 10 by 20 brush
    // shrunk by 3 becomes 17 high and 10 * 17 / 20 = 8 wide.
    if (width < height) {
        targetHeight = height - shrink;
        targetWidth = width * targetHeight / height;
    } else {
        targetWidth = width - shrink;
        targetHeight = height * targetWidth / width;
    }
    // A smear that has shrunk to nothing ends here.
    if (targetWidth <= 0 || targetHeight <= 0) {
        FSmearBrush.reset();
        return;
    }
    if (FSmearBrush == nullptr)
        FSmearBrush = std::make_unique<TBitmapBrush>();
    FSmearBrush->assignSettings(*FBrush);
    FSmearBrush->setCurrentFrameIndex(1);
    const bool projectAlpha = FProject->isAlphaEnabled();
    const TPlaneTypeSet planes = projectAlpha ? TPlaneTypeSet{fctIndexedColor, fctAlpha} : TPlaneTypeSet{fctIndexedColor};
    // The brush is first made at full size, so the rows below can use the same columns as the
    // original; the shrinking comes last.
    if (!FSmearBrush->resize(width, height, 1, planes)) {
        FSmearBrush.reset();
        return;
    }
    if (projectAlpha) {
        const ICurrentProjectQueries* queries = CurrentProjectQueries();
        // Eight bits are assumed when nobody can be asked for the project's alpha depth.
        FSmearBrush->enableAlpha(true, queries != nullptr ? queries->alphaBitDepth(*FProject) : 8);
    }

    // Placed with its handle under the brush's handle; only the part inside the project.
    TRectangle source = TRectangle::fromValues(0, 0, width, height);
    TRectangle area = TRectangle::fromValues(brushTopLeft, width, height);
    area.clipAndDelta(source, FProject->getSizeAsRectangle());
    // The capture reads the backup frames, not those the dabs write, so it picks up a stroke's
    // paint only once that has reached the backup.
    TFrame* canvasColor = FProject->getPlaneBackupFrame(fctIndexedColor);
    TFrame* canvasAlpha = projectAlpha ? FProject->getPlaneBackupFrame(fctAlpha) : nullptr;
    if (area.isEmpty() || canvasColor == nullptr) {
        FSmearBrush.reset();
        return;
    }
    TBooleanMap shape;
    // The map is read below as non-zero inside the brush's shape.
    FBrush->getFrameTransparency(shape, FBrush->currentFrameIndex());
    const uint8_t smearKey = FBrush->findUnusedColor();
    FSmearBrush->setColors(FBrush->color(), smearKey);
    // The rows below fill only the part inside the project, so the frames must not keep pixels of
    // an earlier capture.
    FSmearBrush->clearFrames();

    TFrame* smearColor = FSmearBrush->getCurrentFrame(fctIndexedColor);
    TFrame* smearAlpha = FSmearBrush->getCurrentFrame(fctAlpha);
    ensureRows(area.width);
    uint8_t* color = FColorRow.data();
    uint8_t* alpha = FAlphaRow.data();
    uint8_t* inside = FMaskRow.data();
    for (int32_t r = 0; r < area.height; ++r) {
        const int32_t y = area.top + r;
        const int32_t brushY = source.top + r;
        canvasColor->getPixels(area.left, y, color, area.width);
        shape.getAsBytes(source.left, brushY, area.width, inside);
        if (canvasAlpha != nullptr && smearAlpha != nullptr) {
            canvasAlpha->getPixels(area.left, y, alpha, area.width);
            for (int32_t i = 0; i < area.width; ++i) {
                // Pixels outside the shape get alpha 0, which
                // applyPaintOverrideAlphaByTransparentColor skips, so the canvas there is left
                // alone.
                if (inside[i] == 0) {
                    alpha[i] = 0;
                } else if (alpha[i] == 0) {
                    // Transparency is carried as the key colour at full alpha.
                    alpha[i] = 255;
                    color[i] = smearKey;
                }
            }
            smearAlpha->setPixels(source.left, brushY, alpha, area.width);
        } else {
            for (int32_t i = 0; i < area.width; ++i) {
                // Without alpha the key colour alone marks the outside, and ShapeFromColorKey
                // later closes those pixels.
                if (inside[i] == 0)
                    color[i] = smearKey;
            }
        }
        smearColor->setPixels(source.left, brushY, color, area.width);
    }
    // Scaling waits until the rows are filled, because they were placed by full-size coordinates.
    if (targetWidth != width || targetHeight != height)
        FSmearBrush->scale(targetWidth, targetHeight);
}
