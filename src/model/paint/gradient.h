#pragma once

// A gradient: an ordered run of palette entries of one plane. Key slots hold
// the indexes the user chose; automatic slots between two keys take the
// palette entry nearest to the interpolated colour. Lookups that find nothing
// answer with the hidden slot (palette index 0), so callers always get a slot.

#include "base/rectangle.h"
#include "base/types.h"
#include "model/imaging/halftone_pattern.h"
#include "model/image/plane_types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TColorSorter;

class TGradientSlot
{
public:
    // Copies everything but the links.
    void assign(const TGradientSlot& other);
    // Same palette index, key flag and position.
    bool equals(const TGradientSlot& other) const;
    bool isHiddenSlot() const { return slotIndex == -1; }

    int32_t paletteIndex = -1; // -1: none
    TRGBTableEntry colorFromPalette{};
    TRGBTableEntry calculatedColor{};
    bool isKeyIndex = false;
    int32_t slotIndex = 0;
    // Links kept current by the gradient; never null inside a gradient.
    TGradientSlot* previousKeySlot = nullptr;
    TGradientSlot* nextKeySlot = nullptr;
    TGradientSlot* nextDifferentSlot = nullptr;
    TGradientSlot* previousDifferentSlot = nullptr;
    int32_t autoRampColorDistance = 0;
};

class TGradient
{
public:
    explicit TGradient(TFrameContainerType planeType);
    // A copy with an identifier of its own.
    explicit TGradient(const TGradient& otherGradient);
    TGradient& operator=(const TGradient&) = delete;
    ~TGradient();

    // Copies everything but the identifier, the cycle position and the
    // calculation flag.
    void assign(const TGradient& other);
    bool equals(const TGradient& other) const;

    // --- Slot list ---------------------------------------------------------

    int32_t getLength() const { return static_cast<int32_t>(FSlots.size()); }
    bool isEmpty() const { return FSlots.empty(); }
    // The hidden slot outside the list.
    TGradientSlot* getSlot(int32_t index) const;
    TGradientSlot* getFirstSlot() const { return getSlot(0); }
    TGradientSlot* getLastSlot() const { return getSlot(getLength() - 1); }
    int32_t indexOfSlot(const TGradientSlot* slot) const;
    // A new automatic slot without index.
    TGradientSlot* addSlot();
    // Appends a key slot for each palette index; the links are updated once.
    void appendKeySlots(const std::vector<int32_t>& paletteIndexes);
    // A negative (or too large) position appends.
    TGradientSlot* insertSlot(int32_t insertBefore);
    // Positions outside the list are ignored.
    void removeSlot(int32_t index);
    void moveSlot(int32_t slot, int32_t destinationPos);
    void clear();
    // Key slots pos1, pos1 +- 1, ..., pos2.
    void setRange(uint8_t pos1, uint8_t pos2);
    void flip();
    void sort(TColorSorter& sorter);
    void fixateAutoSlots();
    // -1 when there is no key slot at or after start.
    int32_t findNextKeySlotIndex(int32_t start) const;
    // Renumbers the slots, refreshes their links and the range flag; for
    // callers that set slot fields directly.
    void updateSlotLinks();

    // --- Queries by palette index -------------------------------------------

    int32_t getPositionOfColor(uint8_t color) const;
    bool containsColorIndex(uint8_t color) const { return getPositionOfColor(color) >= 0; }
    // Null when the gradient has no slots.
    TGradientSlot* findNearestPaletteIndexSlot(int32_t startPaletteIndex) const;
    uint8_t getNeighbourPaletteIndex(uint8_t startPaletteIndex, int32_t direction) const;
    bool hasDistinctEntries() const;
    bool hasAutoSlots() const;

    // --- Lookups by position (palette index 0 when empty) --------------------

    int32_t getPaletteIndex(uint8_t index) const;
    TGradientSlot* getSlotNormalized(double indexNormalized) const;
    int32_t getPaletteIndexScaled(float scale) const;
    // Mixes two neighbouring slots through the pattern at image pixel (x, y).
    TGradientSlot* getSlotHalftone(double indexNormalized, int32_t x, int32_t y,
                                   const THalftonePattern* halftonePattern) const;
    int32_t getPaletteIndexHalftone(double indexNormalized, int32_t x, int32_t y,
                                    const THalftonePattern* halftonePattern) const;
    // Draws the fixed transition pattern across the borders of the slots laid
    // over the area.
    TGradientSlot* getSlotFixedPattern(const TRectangle& gradientArea, int32_t x, int32_t y,
                                       bool inverseDirection, const THalftonePattern* halftonePattern,
                                       TPatternOrientation orientation) const;
    int32_t getPaletteIndexFixedPattern(const TRectangle& gradientArea, int32_t x, int32_t y,
                                        bool inverseDirection, const THalftonePattern* halftonePattern,
                                        TPatternOrientation orientation) const;

    // --- Lookups by colour (perceived distance, earliest slot wins ties) -----

    TGradientSlot* findBestMatchingEntry(int32_t red, int32_t green, int32_t blue, int32_t firstSlotIdx,
                                         int32_t lastSlotIdx) const;
    TGradientSlot* findBestMatchingEntry(int32_t red, int32_t green, int32_t blue) const;
    TGradientSlot* findBestMatchingEntry(const TRGBTableEntry& color) const;
    TGradientSlot* findBestMatchingEntryHalftone(uint8_t R, uint8_t G, uint8_t B, int32_t imageX, int32_t imageY,
                                                 const THalftonePattern* halftonePattern) const;

    // --- Colours and cycling --------------------------------------------------

    // Recomputes the slot colours and the automatic slots from a palette.
    void update(const TRGBTable8& rgbTable);
    // One step of palette colour cycling over a range gradient.
    void scrollGradientColors(TRGBTable8& rgbTable) const;
    int32_t resetCycleIndex();
    void setCycleIndex(int32_t cycleIndex);
    int32_t getCycledNextPaletteIndex(bool turnAround);
    int32_t getCycledPreviousPaletteIndex(bool turnAround);

    bool calculationRequired() const { return FCalculationRequired; }
    void setCalculationRequired(bool value) { FCalculationRequired = value; }
    int32_t currentCycleIndex() const { return FCurrentCycleIndex; }
    bool isRangeGradient() const { return FRangeGradient; }
    TGradientSlot* hiddenSlot() const { return FHiddenSlot.get(); }
    const QString& id() const { return FId; }
    void setId(const QString& value) { FId = value; }
    TFrameContainerType planeType() const { return FPlaneType; }

    int32_t speed = 25;
    bool multiShadeEnabled = false;
    bool cycleEnabled = false;
    QString title;

private:
    bool followsRangeRule() const;
    TGradientSlot* slotAt(int32_t index) const { return FSlots[static_cast<size_t>(index)].get(); }
    TGradientSlot* mixThroughAutoSlots(TGradientSlot* lowKey, TGradientSlot* highKey, double position,
                                       double low, double slotWidth, double fraction, int32_t x, int32_t y,
                                       const THalftonePattern& pattern) const;

    TFrameContainerType FPlaneType;
    std::vector<std::unique_ptr<TGradientSlot>> FSlots;
    bool FCalculationRequired = false;
    int32_t FCurrentCycleIndex = 0;
    std::unique_ptr<TGradientSlot> FHiddenSlot;
    int32_t FMinColorDistance = 128;
    bool FRangeGradient = false;
    QString FId;
};
