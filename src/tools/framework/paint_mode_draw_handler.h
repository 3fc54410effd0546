#pragma once

// TPaintModeDrawHandler: stamps the brush ("a dab") into the edited planes of
// the active layer's current frame with the active paint mode. Every brush
// tool owns one: the stroke start prepares it, brush lines call paintBrush for
// each dot and finalizeStroke at each line end.
//
// A dab works row by row: clip to the project (and the draw limit), build the
// mask from the brush shape, apply the transparency lock, the pixel selection
// and halftone dithering, route the planes, run the mode's row operation,
// merge the brush alpha, write back through the mask and mark the
// modification map. The canvas rows come from the backup frames (the state
// before the stroke), so overlapping dabs of one stroke do not compound; the
// additive blur, smear and blend read the current frame instead.
//
// Calling order per stroke: the caller's fields (paint-mode settings,
// opacity, colours, translator), prepare, prepareStroke; per dot
// applyStrokeScalingOperations then paintBrush; finalizeStroke per line end.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/enumerations.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "tools/framework/paint_mode_handler.h"

class TBitmapBrush;
class TFrame;
class TGradientSlot;
class TPenPressureTranslator;
class TProject;

class TPaintModeDrawHandler : public TPaintModeHandler
{
public:
    // The position of no dab yet.
    static constexpr TPoint NoPosition{2147483647, 2147483647};

    // One row of a dab: canvas rows to change (alpha may be null), the brush
    // rows, the mask (non-zero = change), the project position of the first
    // pixel and the brush position it comes from.
    struct TDabRow
    {
        uint8_t* color = nullptr;
        uint8_t* alpha = nullptr;
        const uint8_t* brushColor = nullptr;
        const uint8_t* brushAlpha = nullptr;
        uint8_t* mask = nullptr;
        int32_t count = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t brushX = 0;
        int32_t brushY = 0;
        // The key colour of the brush being stamped (the smear brush has its own).
        uint8_t brushTransparentColor = 0;
    };

    TPaintModeDrawHandler();
    ~TPaintModeDrawHandler() override;

    // Set by the caller before prepare. The translator is not owned; null = no pressure.
    TPenPressureTranslator* FPenPressureTranslator = nullptr;
    // An extra clip area in project pixels; empty = no limit.
    TRectangle FDrawLimit;

    void prepare(TProject* project, TBitmapBrush* brush, const TPoint& initialBrushPos, TPaintMode mode,
                 bool inverseOperation, bool usePressure);
    // Resets the smear step; smear and blend capture the canvas under the brush.
    void prepareStroke();
    // Cycle mode: the brush colour walks the selected gradient along a line of dotCount dots.
    void applyStrokeScalingOperations(int32_t dotIdx, int32_t dotCount);
    // One dab with the brush's top-left at the position; the changed area (empty when none).
    TRectangle paintBrush(const TPoint& brushTopLeftPos);
    // Ends a brush line: the cycle colour returns, smear and blend shrink and re-capture.
    void finalizeStroke();

    TBitmapBrush* brush() const { return FBrush; }
    const TPoint& brushPaintPos() const { return FBrushPaintPos; }
    const TPoint& initialBrushPos() const { return FInitialBrushPos; }
    bool usePressure() const { return FUsePressure; }
    // The captured canvas of smear and blend; null when dropped.
    TBitmapBrush* smearBrush() const { return FSmearBrush.get(); }
    double smearStep() const { return FSmearStep; }
    // The frames the dabs write (current) and read (backup); alpha ones null without alpha.
    TFrame* projectColorFrame() const { return FProjectColorFrame; }
    TFrame* projectAlphaFrame() const { return FProjectAlphaFrame; }
    TFrame* projectColorBackupFrame() const { return FProjectColorBackupFrame; }
    TFrame* projectAlphaBackupFrame() const { return FProjectAlphaBackupFrame; }

    // --- Pressure overrides of the base ---------------------------------------------------
    int32_t getOpacity255() const override;
    double getShadeRange() const override;
    int32_t getPaintModeScale(TPaintMode mode) const override;

    // --- Row operations (masked pixels only) -----------------------------------------------
    using TPaintModeHandler::applyBlendMode;
    using TPaintModeHandler::applyHalftone;
    using TPaintModeHandler::applyMix;
    void applyPaint(const TDabRow& row);
    void applyMix(const TDabRow& row, int32_t percent);
    void applyBlendMode(const TDabRow& row);
    void applyPaintOverrideAlphaByTransparentColor(const TDabRow& row, uint8_t transparentColor);
    void applyReplace(const TDabRow& row);
    void applyHalftone(const TDabRow& row);
    void applyGradientPressureSensitive(const TDabRow& row);
    void applyFormula(const TDabRow& row);
    void applyErase(const TDabRow& row);
    void applyDifference(const TDabRow& row);
    void applyTranslucence(const TDabRow& row);

private:
    // Every row buffer holds at least `width` pixels.
    void ensureRows(int32_t width);
    // One dab of brush b at top-left p with dab mode m; the changed area.
    TRectangle paintDab(TBitmapBrush& b, const TPoint& p, TPaintMode m);
    // The current and backup frames and the selection mask, fresh for each dab.
    void refreshPlaneFrames();
    void dispatch(TPaintMode m, const TDabRow& row);
    // The transparency lock as a mode sees it.
    struct TLockRule
    {
        bool keepTransparent = false;
        bool onlyTransparent = false;
        int32_t transparentIndex = -1;
    };
    TLockRule lockRuleOf(TPaintMode mode) const;
    // Clears the protected pixels; alpha null = judged by the lock's transparent index.
    static void applyLock(const TLockRule& rule, uint8_t* mask, const uint8_t* color, const uint8_t* alpha,
                          int32_t count);
    void markModified(const uint8_t* mask, int32_t count, int32_t x, int32_t y);
    void ditherMask(uint8_t* mask, int32_t count, int32_t x, int32_t y) const;
    void mergeAlpha(uint8_t* alpha, const uint8_t* brushAlpha, const uint8_t* mask, int32_t count, bool inverse);
    bool pressureControlsOpacity() const;
    // The smear brush captured at a brush top-left; dropped for NoPosition.
    void captureSmearBrush(const TPoint& brushTopLeft);
    void setBrushColorToGradientSlot(const TGradientSlot* slot);

    TBitmapBrush* FBrush = nullptr;
    TPoint FInitialBrushPos{0, 0};
    bool FUsePressure = false;
    uint8_t FBrushAlphaPalette[256] = {};
    // Every entry of FBrushAlphaPalette is the same: the brush alpha needs no look-up.
    bool FBrushAlphaUniform = false;
    // The project's alpha indexes are the alpha values (FAlphaPalette maps each to itself).
    bool FAlphaIndexesAreValues = false;
    // The translucent mixes of one paint colour over each colour within the
    // current dab (-1: not asked yet): a dab asks the colour table the same
    // few questions for most of its pixels.
    struct TMixMemo
    {
        int32_t paint = -1;
        int32_t percent = 0;
        int32_t skip = 0;
        std::array<int16_t, 256> answers{};
    };
    TMixMemo FMixMemo;
    TPoint FBrushPaintPos = NoPosition;
    double FSmearStep = 0;
    std::unique_ptr<TBitmapBrush> FSmearBrush;
    int32_t FColorCyclingGradientStart = 0;
    // The lock of the effective mode during the current dab (alpha merging).
    TLockRule FEffectiveModeLock;

    // Row buffers of one dab.
    std::vector<uint8_t> FBrushColorRow, FBrushAlphaRow, FMaskRow, FColorRow, FAlphaRow, FLockMask, FSelectionRow;
};
