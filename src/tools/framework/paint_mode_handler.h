#pragma once

// The pixel rules of the paint modes that need no brush image, one row at a
// time. A row is count pixels of one frame: 8-bit palette indexes (colour
// plane), 8-bit alpha indexes (alpha plane; null without one) and a byte mask
// of the same length (non-zero = change this pixel). Rows hold at most
// TFrame::MaxRunLength pixels. The brush and fill handlers derive from this.

#include "base/enumerations.h"
#include "base/numeric.h"
#include "base/pixel_types.h"

#include <array>
#include <cstdint>
#include <memory>

class TBooleanMap;
class TColorBlend;
class TColorTable;
class TFrame;
class TPaintModeSettings;
class TProject;

class TPaintModeHandler
{
public:
    TPaintModeHandler();
    virtual ~TPaintModeHandler();
    TPaintModeHandler(const TPaintModeHandler&) = delete;
    TPaintModeHandler& operator=(const TPaintModeHandler&) = delete;

    virtual int32_t getOpacity255() const { return FOpacity255; }
    virtual double getShadeRange() const { return 1.0; }
    // The settings' amount of PMBrighten, PMTranslucent, PMShiftHue and
    // PMShiftSaturation; 0 for other modes or without settings.
    virtual int32_t getPaintModeScale(TPaintMode mode) const;
    // Foreground where the halftone pattern is on at level (0..1) for pixel
    // (x + i, y), background where it is off; swapped by the settings'
    // ditherInverse or the inverse operation.
    virtual void applyHalftone(uint8_t* toModifyColor, const uint8_t* mask, int32_t count, int32_t x, int32_t y,
                               double level);

    // Takes the project's planes, selection and palette for one operation.
    // rgbTable (optional) replaces the private palette copy. project may be
    // null: the mode is then applied as asked.
    void prepare(TProject* project, const TRGBTable8* rgbTable, TPaintMode mode, bool inverseOperation);

    // The mode really applied when `mode` is asked for with the inverse flag
    // (eraser end of the pen, tile placement, transparent drawing colours).
    // The flag is updated where the pen's eraser end asks for the second colour.
    static TPaintMode getEffectivePaintMode(const TProject* project, TPaintMode mode, bool& inverseOperation);

    // --- Transparency lock and colour to skip --------------------------------

    // Whether transparent pixels stay as they are under `mode` (always for
    // the modes that mix neighbours; for every mode under the lock's
    // tlTransparent type). Reads the global settings.
    static bool keepsTransparentPixels(TPaintMode mode);
    // The lock of type tlImage: only transparent pixels may change.
    static bool paintsOnlyTransparentPixels();
    // The index that counts as transparent for the lock, -1 for none.
    int32_t transparentIndexForLock() const;
    // The index palette searches leave out, -1 for none.
    int32_t colorToSkip() const;
    // Clears the mask bytes of the pixels the lock protects under the
    // effective mode. alpha may be null; transparent pixels are those of alpha
    // value 0 where an alpha row is given, else those of the lock's index.
    void applyTransparencyLock(uint8_t* mask, const uint8_t* color, const uint8_t* alpha, int32_t count) const;

    // --- Row operations (only where mask[i] != 0) -----------------------------

    void applyColor(uint8_t* toModifyColor, const uint8_t* mask, uint8_t color, int32_t count);
    void applyMix(uint8_t* toModifyColor, const uint8_t* mask, uint8_t color, int32_t percentage, int32_t count);
    void applyBlendMode(uint8_t* toModifyColor, const uint8_t* mask, uint8_t color, int32_t count);
    void applyShade(uint8_t* toModifyColor, const uint8_t* alphaMask, const uint8_t* mask, int32_t count);
    void applyMultiShade(uint8_t* toModifyColor, const uint8_t* alphaMask, const uint8_t* mask, int32_t count);
    void applyBackgroundColor(uint8_t* toModifyColor, uint8_t* toModifyAlpha, const uint8_t* mask, int32_t count,
                              int32_t x, int32_t y);
    void applyFullErase(uint8_t* toModifyColor, uint8_t* toModifyAlpha, const uint8_t* mask, int32_t count);
    void applyBrighten(uint8_t* toModifyColor, const uint8_t* mask, int32_t count);
    void applyHueShift(uint8_t* toModifyColor, const uint8_t* mask, int32_t count);
    void applySaturationShift(uint8_t* toModifyColor, const uint8_t* mask, int32_t count);
    void applyInvert(uint8_t* toModifyColor, const uint8_t* mask, int32_t count);
    void applyGray(uint8_t* toModifyColor, const uint8_t* mask, int32_t count);
    void applyRubThrough(uint8_t* toModifyColor, uint8_t* toModifyAlpha, const uint8_t* mask, int32_t count,
                         int32_t x, int32_t y);
    // Convolution with the effective mode's kernel over the backup frame (or,
    // when additive, the current frame with this row's colours in place).
    void applyFilter(uint8_t* toModifyColor, const uint8_t* mask, int32_t count, int32_t x, int32_t y,
                     bool additive);
    void applySelection(const uint8_t* mask, int32_t count, int32_t x, int32_t y);
    void applyColorMixin(uint8_t* toModifyColor, const uint8_t* mask, int32_t count, int32_t x, int32_t y);

    // --- State ----------------------------------------------------------------

    TPaintMode paintMode() const { return FPaintMode; }
    TPaintMode initialPaintMode() const { return FInitialPaintMode; }
    bool inverseOperation() const { return FInverseOperation; }
    TProject* project() const { return FProject; }
    // Made on first use: most tools that own a handler never paint in a mode.
    TColorTable& colorTable() const
    {
        if (!FColorTable)
            makeColorTable();
        return *FColorTable;
    }
    const TConvolutionMatrix& filter() const { return FFilter; }
    int32_t projectTransparentColor() const { return FProjectTransparentColor; }
    const std::array<uint8_t, 256>& alphaPalette() const { return FAlphaPalette; }

    void setOpacity255(int32_t value) { FOpacity255 = value; }
    uint8_t foregroundColor() const { return FForegroundColor; }
    void setForegroundColor(uint8_t value) { FForegroundColor = value; }
    uint8_t backgroundColor() const { return FBackgroundColor; }
    void setBackgroundColor(uint8_t value) { FBackgroundColor = value; }
    TPaintModeSettings* paintModeSettings() const { return FPaintModeSettings; }
    void setPaintModeSettings(TPaintModeSettings* settings) { FPaintModeSettings = settings; }

    // The kernel of a filter mode: 3 x 3 weights (row above, own row, row
    // below; left to right), divisor, bias. All zero for other modes.
    static TConvolutionMatrix filterFor(TPaintMode mode);

protected:
    void makeColorTable() const;

    // Applies a rule that depends on the pixel's own index only to the masked
    // pixels, computing each index once per row: a 32000-pixel row costs at
    // most 256 palette searches.
    template <typename Rule>
    static void mapMaskedPixels(uint8_t* row, const uint8_t* mask, int32_t count, Rule rule)
    {
        std::array<int16_t, 256> answers;
        answers.fill(-1);
        for (int32_t i = 0; i < count; ++i) {
            if (mask[i] == 0)
                continue;
            int16_t& answer = answers[row[i]];
            if (answer < 0)
                answer = static_cast<int16_t>(rule(row[i]));
            row[i] = static_cast<uint8_t>(answer);
        }
    }

    // An amount that turns negative under the inverse operation.
    int32_t signedAmount(int32_t amount) const { return FInverseOperation ? -amount : amount; }
    bool editsColorAndAlphaOrNoAlpha() const;

    int32_t FOpacity255 = 255;
    uint8_t FForegroundColor = 0;
    uint8_t FBackgroundColor = 0;
    bool FInverseOperation = false;
    TPaintModeSettings* FPaintModeSettings = nullptr; // not owned
    TPaintMode FPaintMode = PMNone;
    TPaintMode FInitialPaintMode = PMNone;
    mutable std::unique_ptr<TColorTable> FColorTable; // through colorTable()
    std::array<uint8_t, 256> FAlphaPalette{};
    TFrame* FProjectColorFrame = nullptr;
    TFrame* FProjectAlphaFrame = nullptr;
    TFrame* FProjectColorBackupFrame = nullptr;
    TFrame* FProjectAlphaBackupFrame = nullptr;
    TBooleanMap* FModificationMap = nullptr;
    TProject* FProject = nullptr;
    TConvolutionMatrix FFilter;
    int32_t FProjectTransparentColor = -1;
    TBooleanMap* FProjectMask = nullptr;
    const TColorBlend* FColorBlend = nullptr; // not owned
};
