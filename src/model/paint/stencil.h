#pragma once

// TStencil: one protection flag per colour index of the edited plane.
// Pixels of protected colours are not painted over: while the stencil is in
// use the project turns it into the pixel selection mask.
//
// Whether any colour is protected is cached; writers of single flags only
// mark the cache stale, and readers that need the true state ask
// isEnabled(true).

#include <cstdint>

#include <QString>

#include "base/rectangle.h"
#include "base/types.h"

class TBooleanMap;
class TFrame;

class TStencil
{
public:
    TStencil();

    void assign(const TStencil& other);

    void clear();
    void invert();

    bool getStencil(uint8_t index) const { return FTable[index]; }
    void setStencil(uint8_t index);
    void clearStencil(uint8_t index);
    TBoolArray8 getStencil() const { return FTable; }
    // Refreshes the enabled flag at once; the cache validity is left as it is.
    void setStencil(const TBoolArray8& data);

    bool isEmpty() const;
    // Without update the cached answer is returned, even when stale.
    bool isEnabled(bool update);

    // 256 characters, "1" for a protected colour, "0" for a free one.
    QString toString() const;
    // Character i sets flag i (anything but "0" protects); flags beyond a
    // shorter text keep their values.
    void fromString(const QString& value);

    // The whole mask cleared, then set where the frame's colour is free.
    void applyToMask(TBooleanMap& mask, const TFrame& frame) const;
    // Within the area (clipped to the frame) the mask is set where the colour
    // is free and cleared where it is protected; the rest of the mask stays.
    void applyToMask(TBooleanMap& mask, const TFrame& frame, const TRectangle& area) const;
    // Sets (select) or clears the flags of every colour within tolerance
    // (0..255 over the RGB cube's diagonal) of colour start; tolerance 0 or
    // less touches colour start alone.
    void applyByTolerance(bool select, int32_t start, const TFrame& frame, int32_t tolerance);

    // Frame number the stencil was made for, -1 for none; only copied.
    int32_t frameIndex = -1;

private:
    void invalidate() { FEnabledFlagValid = false; }

    TBoolArray8 FTable{};
    bool FEnabled = false;
    bool FEnabledFlagValid = false;
};
