#pragma once

// TPaintModeFillHandler: the effective paint mode on one row of an area being
// filled (flood fills, shape fills in paint mode). There is no brush image:
// modes that need a drawing colour take the foreground colour (the background
// colour with the inverse flag), the opacity comes without pen pressure, and
// the rows are the caller's, read from the current frames and written back
// whole by it.
//
// Set up for one fill: paint-mode settings, colours and opacity (setters of
// the base), then the base prepare with the project, the colour frame's
// palette, the mode and the inverse flag.

#include <cstdint>
#include <vector>

#include "tools/framework/paint_mode_handler.h"

class TPaintModeFillHandler : public TPaintModeHandler
{
public:
    TPaintModeFillHandler();
    ~TPaintModeFillHandler() override;

    // One row of count pixels at project position (x, y); toModifyAlpha is
    // null when the layer has no alpha plane. The mask is left as given.
    void apply(uint8_t* toModifyColor, uint8_t* toModifyAlpha, const uint8_t* mask, int32_t count, int32_t x,
               int32_t y);

    // --- Row operations (masked pixels only) -----------------------------------------------
    void applyFormula(uint8_t* toModifyColor, const uint8_t* mask, int32_t count, int32_t x, int32_t y);
    void applyErase(uint8_t* toModifyColor, uint8_t* toModifyAlpha, const uint8_t* mask, int32_t count);
    void applyDifference(uint8_t* toModifyColor, const uint8_t* mask, int32_t count);
    void applyTranslucence(uint8_t* toModifyColor, const uint8_t* mask, int32_t count);

private:
    // The drawing colour: background with the inverse flag, else foreground.
    uint8_t fillColor() const { return FInverseOperation ? FBackgroundColor : FForegroundColor; }
    void ditherMask(uint8_t* mask, int32_t count, int32_t x, int32_t y) const;
    // The fill's alpha (255 at every pixel) united into, or taken from, the alpha row.
    void mergeFillAlpha(uint8_t* alpha, const uint8_t* mask, int32_t count, bool inverse);

    std::vector<uint8_t> FMask;
    std::vector<uint8_t> FFullAlpha;
};
