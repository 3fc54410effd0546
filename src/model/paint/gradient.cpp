#include "model/paint/gradient.h"

#include "base/boolean_map.h"
#include "base/rounding.h"
#include "model/color/color_processing.h"
#include "model/imaging/color_sorter.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

// Euclidean distance over red, green and blue, rounded half to even.
int32_t RgbDistance(const TRGBTableEntry& a, const TRGBTableEntry& b)
{
    // update stores distances made by this function and mixThroughAutoSlots compares new ones with
    // them, so both must use the same rounding. Black to (10, 20, 20) gives 30.
    const double distance = TColorProcessing::getDistanceRGB(a.red, a.green, a.blue, b.red, b.green, b.blue);
    return static_cast<int32_t>(RoundHalfToEven(distance));
}

// Black for an index outside the table: slots loaded from files may hold any number.
TRGBTableEntry EntryOf(const TRGBTable8& table, int32_t index)
{
    // This also covers -1, the index of an automatic slot that has no colour yet.
    if (index < 0 || index > 255)
        return TRGBTableEntry{};
    return table[static_cast<size_t>(index)];
}

// The fourth member of the entries is ignored, so it cannot split a run of equal colours.
bool SameRgb(const TRGBTableEntry& a, const TRGBTableEntry& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

uint8_t ClampChannel(double value)
{
    // Rounds before clamping and in 64 bits: 254.6 becomes 255, and -3 becomes 0 instead of
    // wrapping to a bright value.
    return static_cast<uint8_t>(std::clamp<int64_t>(RoundHalfToEven(value), 0, 255));
}

} // namespace

// --- TGradientSlot -------------------------------------------------------------

void TGradientSlot::assign(const TGradientSlot& other)
{
    // The four links are not copied, as they point at slots of the other gradient. Whoever copies
    // slots must call updateSlotLinks afterwards.
    paletteIndex = other.paletteIndex;
    colorFromPalette = other.colorFromPalette;
    calculatedColor = other.calculatedColor;
    isKeyIndex = other.isKeyIndex;
    slotIndex = other.slotIndex;
    autoRampColorDistance = other.autoRampColorDistance;
}

// Colours and the ramp distance are left out because update derives them; two slots can be equal
// while showing different palettes.
bool TGradientSlot::equals(const TGradientSlot& other) const
{
    return paletteIndex == other.paletteIndex && isKeyIndex == other.isKeyIndex && slotIndex == other.slotIndex;
}

// --- Construction and copying ---------------------------------------------------

TGradient::TGradient(TFrameContainerType planeType)
    : FPlaneType(planeType)
    , FHiddenSlot(std::make_unique<TGradientSlot>())
    , FId(QUuid::createUuid().toString(QUuid::WithBraces).toUpper())
{
    // Callers can read this slot without a null test: index 0 serves as the colour of an empty
    // gradient, and slot index -1 tells it from slots in the list.
    FHiddenSlot->paletteIndex = 0;
    FHiddenSlot->slotIndex = -1;
    // Following a link of the hidden slot never leaves it.
    FHiddenSlot->previousKeySlot = FHiddenSlot.get();
    FHiddenSlot->nextKeySlot = FHiddenSlot.get();
    FHiddenSlot->nextDifferentSlot = FHiddenSlot.get();
    FHiddenSlot->previousDifferentSlot = FHiddenSlot.get();
    updateSlotLinks();
}

// Delegating gives the copy a hidden slot and an id of its own before the content is taken over.
TGradient::TGradient(const TGradient& otherGradient)
    : TGradient(otherGradient.FPlaneType)
{
    assign(otherGradient);
}

TGradient::~TGradient() = default;

void TGradient::assign(const TGradient& other)
{
    // Without this test a self-assignment would clear the very slots it is about to copy.
    if (&other == this)
        return;
    title = other.title;
    speed = other.speed;
    multiShadeEnabled = other.multiShadeEnabled;
    cycleEnabled = other.cycleEnabled;
    FRangeGradient = other.FRangeGradient;
    FMinColorDistance = other.FMinColorDistance;
    FPlaneType = other.FPlaneType;
    // The id and the cycle position stay those of this gradient; they are not part of the copied
    // content.
    FSlots.clear();
    for (const auto& slot : other.FSlots) {
        auto copy = std::make_unique<TGradientSlot>();
        copy->assign(*slot);
        FSlots.push_back(std::move(copy));
    }
    // The fresh copies have no links into this list until this call, which also works out the
    // range flag again.
    updateSlotLinks();
}

// The id and cycle position are not compared. The size test must precede the slot loop, which uses
// one index for both lists.
bool TGradient::equals(const TGradient& other) const
{
    if (title != other.title || speed != other.speed || multiShadeEnabled != other.multiShadeEnabled
        || cycleEnabled != other.cycleEnabled || FRangeGradient != other.FRangeGradient
        || FMinColorDistance != other.FMinColorDistance || FPlaneType != other.FPlaneType
        || FSlots.size() != other.FSlots.size())
        return false;
    for (size_t i = 0; i < FSlots.size(); ++i)
        if (!FSlots[i]->equals(*other.FSlots[i]))
            return false;
    return true;
}

// --- Slot list --------------------------------------------------------------------

TGradientSlot* TGradient::getSlot(int32_t index) const
{
    // The result is never null. Since one hidden slot answers for all positions outside, callers
    // should not write to it.
    if (index < 0 || index >= getLength())
        return FHiddenSlot.get();
    return slotAt(index);
}

int32_t TGradient::indexOfSlot(const TGradientSlot* slot) const
{
    // Compares addresses, not content, so equal slots are told apart and the hidden slot gives -1.
    for (int32_t i = 0; i < getLength(); ++i)
        if (slotAt(i) == slot)
            return i;
    return -1;
}

TGradientSlot* TGradient::addSlot()
{
    // A negative position means the end of the list.
    return insertSlot(-1);
}

void TGradient::appendKeySlots(const std::vector<int32_t>& paletteIndexes)
{
    for (const int32_t paletteIndex : paletteIndexes) {
        auto slot = std::make_unique<TGradientSlot>();
        slot->paletteIndex = paletteIndex;
        slot->isKeyIndex = true;
        FSlots.push_back(std::move(slot));
    }
    // Links are rebuilt once for the whole batch; doing it per slot would walk the growing list
    // again and again.
    updateSlotLinks();
    FCalculationRequired = true;
}

TGradientSlot* TGradient::insertSlot(int32_t insertBefore)
{
    auto slot = std::make_unique<TGradientSlot>();
    // Taken before the move, which empties the unique_ptr. The list owns the slot, and the pointer
    // stays valid while other slots come and go, because growth moves the owners and not the
    // slots.
    TGradientSlot* result = slot.get();
    if (insertBefore < 0 || insertBefore >= getLength())
        FSlots.push_back(std::move(slot));
    else
        FSlots.insert(FSlots.begin() + insertBefore, std::move(slot));
    updateSlotLinks();
    FCalculationRequired = true;
    return result;
}

void TGradient::removeSlot(int32_t index)
{
    if (index < 0 || index >= getLength())
        return;
    FSlots.erase(FSlots.begin() + index);
    FCalculationRequired = true;
    // The neighbours may still point to the slot just destroyed, so nothing may follow a link
    // before this call.
    updateSlotLinks();
}

void TGradient::moveSlot(int32_t slot, int32_t destinationPos)
{
    // destinationPos is the position in the finished list. Moving slot 0 of A B C D to 2 first
    // leaves B C D and then gives B C A D.
    if (slot < 0 || slot >= getLength() || destinationPos < 0 || destinationPos >= getLength())
        return;
    auto moved = std::move(FSlots[static_cast<size_t>(slot)]);
    FSlots.erase(FSlots.begin() + slot);
    FSlots.insert(FSlots.begin() + destinationPos, std::move(moved));
    updateSlotLinks();
}

void TGradient::clear()
{
    FSlots.clear();
}

void TGradient::setRange(uint8_t pos1, uint8_t pos2)
{
    FSlots.clear();
    // The range includes both ends and keeps its direction: 5 to 2 gives 5, 4, 3, 2, and equal
    // ends give one slot.
    const int32_t step = pos2 >= pos1 ? 1 : -1;
    // The end is tested after adding the slot, and the counter is wider than a byte, so ranges
    // that reach 0 or 255 stop without wrapping.
    for (int32_t index = pos1;; index += step) {
        auto slot = std::make_unique<TGradientSlot>();
        slot->paletteIndex = index;
        slot->isKeyIndex = true;
        FSlots.push_back(std::move(slot));
        if (index == pos2)
            break;
    }
    FCurrentCycleIndex = 0;
    updateSlotLinks();
}

void TGradient::flip()
{
    FCurrentCycleIndex = 0;
    // The ramp distances belong to the positions, not to the slots.
    std::vector<int32_t> distances;
    // Saved by position before the reversal: distances 0, 10, 30 keep that order while the slots
    // under them turn round.
    for (const auto& slot : FSlots)
        distances.push_back(slot->autoRampColorDistance);
    std::reverse(FSlots.begin(), FSlots.end());
    for (size_t i = 0; i < FSlots.size(); ++i)
        FSlots[i]->autoRampColorDistance = distances[i];
    // Previous and next have changed sides, and slotIndex is stale as well.
    updateSlotLinks();
}

void TGradient::sort(TColorSorter& sorter)
{
    TRGBTable8 colors{};
    // The sorter works on a table of 256 entries, so at most the first 256 slots take part. Their
    // colours are those of the last update.
    const int32_t sortable = std::min(getLength(), 256);
    for (int32_t i = 0; i < sortable; ++i) {
        const TRGBTableEntry& color = slotAt(i)->colorFromPalette;
        colors[static_cast<size_t>(i)] = TRGBTableEntry{color.red, color.green, color.blue, 0};
    }
    TColorTable table;
    table.setPalette(colors);
    const TIntArray8 swapMap = sorter.sort(table);

    std::vector<std::unique_ptr<TGradientSlot>> ordered;
    // Slots are moved out of the old list, so one named twice by the map must not be taken again:
    // its pointer would be null.
    std::vector<bool> taken(FSlots.size(), false);
    for (int32_t entry = 0; entry < 256; ++entry) {
        // -1 in a swap map leaves the entry where it is.
        const int32_t source = swapMap[static_cast<size_t>(entry)] < 0 ? entry : swapMap[static_cast<size_t>(entry)];
        // Sources from sortable upwards are the unused black entries of the table and have no
        // slot. With three slots, a map starting 2, 0, 1 puts the old third slot first.
        if (source >= sortable || taken[static_cast<size_t>(source)])
            continue;
        taken[static_cast<size_t>(source)] = true;
        ordered.push_back(std::move(FSlots[static_cast<size_t>(source)]));
    }
    // Slots the map did not place keep their order behind the sorted ones.
    for (size_t i = 0; i < FSlots.size(); ++i)
        if (!taken[i])
            ordered.push_back(std::move(FSlots[i]));
    FSlots = std::move(ordered);
    updateSlotLinks();
}

void TGradient::fixateAutoSlots()
{
    // The index that update found for an automatic slot becomes its fixed one, so later palette
    // changes no longer pick a new nearest colour for it.
    for (const auto& slot : FSlots)
        slot->isKeyIndex = true;
    updateSlotLinks();
}

int32_t TGradient::findNextKeySlotIndex(int32_t start) const
{
    // The start position itself is included, so a caller looking for the following key must pass
    // its position plus 1.
    for (int32_t i = std::max(start, 0); i < getLength(); ++i)
        if (slotAt(i)->isKeyIndex)
            return i;
    return -1;
}

void TGradient::updateSlotLinks()
{
    const int32_t length = getLength();
    // There is nothing to link. An empty list counts as a range, as does a single slot in
    // followsRangeRule.
    if (length == 0) {
        FRangeGradient = true;
        return;
    }
    TGradientSlot* first = slotAt(0);
    TGradientSlot* last = slotAt(length - 1);
    // Slots before the first key link to the first slot, key or not, so that the link is never
    // null.
    TGradientSlot* keyBefore = first;
    for (int32_t k = 0; k < length; ++k) {
        TGradientSlot* slot = slotAt(k);
        slot->slotIndex = k;
        // Set before keyBefore moves on, so a key links to the key before it and not to itself,
        // apart from the first slot. With keys at 0 and 3, slots 1 to 3 all get 0.
        slot->previousKeySlot = keyBefore;
        if (slot->isKeyIndex)
            keyBefore = slot;
        // A neighbour of the same colour shares its nearest different slot.
        if (k == 0)
            slot->previousDifferentSlot = first;
        else if (SameRgb(slotAt(k - 1)->colorFromPalette, slot->colorFromPalette))
            slot->previousDifferentSlot = slotAt(k - 1)->previousDifferentSlot;
        else
            slot->previousDifferentSlot = slotAt(k - 1);
    }
    // The mirrored pass from the end: it needs the slots behind to be done first, as
    // nextDifferentSlot is passed on from the right neighbour. For colours A A B B, slots 0 and 1
    // both get slot 2.
    TGradientSlot* keyAfter = last;
    for (int32_t k = length - 1; k >= 0; --k) {
        TGradientSlot* slot = slotAt(k);
        slot->nextKeySlot = keyAfter;
        if (slot->isKeyIndex)
            keyAfter = slot;
        if (k == length - 1)
            slot->nextDifferentSlot = last;
        else if (SameRgb(slotAt(k + 1)->colorFromPalette, slot->colorFromPalette))
            slot->nextDifferentSlot = slotAt(k + 1)->nextDifferentSlot;
        else
            slot->nextDifferentSlot = slotAt(k + 1);
    }
    // Kept current here so that scrollGradientColors can rely on the flag after edits that rebuild
    // the links.
    FRangeGradient = followsRangeRule();
}

// A range is made of keys whose indexes rise or fall by exactly 1, such as 7, 6, 5. One automatic
// slot rules it out, as its index depends on the palette.
bool TGradient::followsRangeRule() const
{
    const int32_t length = getLength();
    if (length <= 1)
        return true;
    const int32_t first = slotAt(0)->paletteIndex;
    bool ascending = true;
    bool descending = true;
    for (int32_t i = 0; i < length; ++i) {
        const TGradientSlot* slot = slotAt(i);
        if (!slot->isKeyIndex)
            return false;
        // Both directions are tested in one pass, in 64 bits because loaded indexes may lie near
        // the integer limits.
        ascending = ascending && int64_t{slot->paletteIndex} == int64_t{first} + i;
        descending = descending && int64_t{slot->paletteIndex} == int64_t{first} - i;
    }
    return ascending || descending;
}

// --- Queries by palette index -------------------------------------------------------

int32_t TGradient::getPositionOfColor(uint8_t color) const
{
    // An index may occur in several slots; the first position wins.
    for (int32_t i = 0; i < getLength(); ++i)
        if (slotAt(i)->paletteIndex == color)
            return i;
    return -1;
}

TGradientSlot* TGradient::findNearestPaletteIndexSlot(int32_t startPaletteIndex) const
{
    if (isEmpty())
        return nullptr;
    TGradientSlot* best = slotAt(0);
    // The strict comparison below gives ties to the earlier slot. If all indexes are 256 or more
    // away, the first slot remains the answer.
    int64_t bestDifference = 256;
    for (int32_t i = 0; i < getLength(); ++i) {
        const int64_t difference = std::llabs(int64_t{slotAt(i)->paletteIndex} - startPaletteIndex);
        if (difference == 0)
            return slotAt(i);
        if (difference < bestDifference) {
            bestDifference = difference;
            best = slotAt(i);
        }
    }
    return best;
}

uint8_t TGradient::getNeighbourPaletteIndex(uint8_t startPaletteIndex, int32_t direction) const
{
    int32_t index = startPaletteIndex;
    // An alpha gradient that lacks the index starts from the slot with the nearest one. Other
    // plane types fall through to the search below, fail there and return the index unchanged.
    if (FPlaneType == fctAlpha && !containsColorIndex(startPaletteIndex)) {
        if (isEmpty())
            return startPaletteIndex;
        index = findNearestPaletteIndexSlot(startPaletteIndex)->paletteIndex;
    }
    int32_t position = -1;
    for (int32_t i = 0; i < getLength() && position < 0; ++i)
        if (slotAt(i)->paletteIndex == index)
            position = i;
    if (position < 0)
        return startPaletteIndex;
    // Steps stop at the ends instead of wrapping: with slots 10, 20, 30, a start at 20 gives 30
    // for direction 5 and 10 for -1. The 64-bit sum allows a direction of any size.
    int64_t target = int64_t{position} + direction;
    target = direction <= 0 ? std::max<int64_t>(target, 0) : std::min<int64_t>(target, getLength() - 1);
    // As a byte: a slot without index (-1) gives 255.
    return static_cast<uint8_t>(slotAt(static_cast<int32_t>(target))->paletteIndex & 0xFF);
}

bool TGradient::hasDistinctEntries() const
{
    TBoolArray8 seen{};
    for (const auto& slot : FSlots) {
        // Indexes outside the palette, such as -1 of unresolved automatic slots, do not count as
        // duplicates of each other.
        if (slot->paletteIndex < 0 || slot->paletteIndex > 255)
            continue;
        bool& flag = seen[static_cast<size_t>(slot->paletteIndex)];
        if (flag)
            return false;
        flag = true;
    }
    return true;
}

bool TGradient::hasAutoSlots() const
{
    return std::any_of(FSlots.begin(), FSlots.end(), [](const auto& slot) { return !slot->isKeyIndex; });
}

// --- Lookups by position ---------------------------------------------------------------

int32_t TGradient::getPaletteIndex(uint8_t index) const
{
    // Guards the modulo below against a length of 0. Positions past the end wrap round: with 5
    // slots, 7 reads slot 2.
    if (isEmpty())
        return 0;
    return slotAt(index % getLength())->paletteIndex;
}

TGradientSlot* TGradient::getSlotNormalized(double indexNormalized) const
{
    // 0 stands for the first slot and 1 for the last; 0.6 with 5 slots gives 2.4 and so slot 2.
    // Values above 1 stay on the last slot, while a negative value that rounds below 0 ends at the
    // hidden slot.
    double value = std::min(indexNormalized, 1.0);
    // Anything below -1 lands outside the list just as -1 does; this also
    // keeps NaN and huge values out of the integer conversion.
    if (!(value >= -1.0))
        value = -1.0;
    return getSlot(static_cast<int32_t>(RoundHalfAwayFromZero(value * (getLength() - 1))));
}

int32_t TGradient::getPaletteIndexScaled(float scale) const
{
    return getSlotNormalized(scale)->paletteIndex;
}

TGradientSlot* TGradient::getSlotHalftone(double indexNormalized, int32_t x, int32_t y,
                                          const THalftonePattern* halftonePattern) const
{
    const int32_t length = getLength();
    if (length == 0)
        return FHiddenSlot.get();
    if (length == 1)
        return slotAt(0);
    const double v = std::isnan(indexNormalized) ? 0.0 : std::clamp(indexNormalized, 0.0, 1.0);
    // Without a pattern the slots are bands of equal width: with 4 slots, 0.6 gives 2.4 and so
    // slot 2. The upper bound catches 1.0, which would give 4.
    if (!halftonePattern)
        return slotAt(std::min(static_cast<int32_t>(v * length), length - 1));

    const double slotWidth = 1.0 / length;
    const double half = slotWidth / 2;
    // With a pattern, base is the slot whose centre lies at or before the position. With 4 slots,
    // 0.6 gives (0.6 - 0.125) * 4 = 1.9, so slot 1, to be mixed with slot 2.
    int32_t base = std::max(static_cast<int32_t>((v - half) * length), 0);
    // The last slot has no successor to mix with, so the pair before it is used. At least two
    // slots exist here, which keeps base from going negative.
    if (base == length - 1)
        --base;
    TGradientSlot* atBase = slotAt(base);
    // An automatic slot is bracketed by the keys around it; if base is a key itself, it is the
    // lower end.
    TGradientSlot* lowKey = atBase->isKeyIndex ? atBase : atBase->previousKeySlot;
    TGradientSlot* highKey = atBase->nextKeySlot;
    if (lowKey->isHiddenSlot() || highKey->isHiddenSlot())
        return FHiddenSlot.get();

    // Keys sit at the centre of their slots, but the first is stretched to 0 and the last to 1 so
    // that the ends are reached. With 4 keys, 0.5 lies halfway between the centres 0.375 and
    // 0.625.
    const double low = lowKey == slotAt(0) ? 0.0 : lowKey->slotIndex * slotWidth + half;
    const double high = highKey == slotAt(length - 1) ? 1.0 : (highKey->slotIndex + 1) * slotWidth - half;
    const double fraction = v < low ? 0.0 : (v > high ? 1.0 : (v - low) / (high - low));
    // Neighbouring keys have no slot between them, so the pattern alone picks one of the two.
    if (highKey->slotIndex - lowKey->slotIndex <= 1)
        return halftonePattern->getWeight(x, y, fraction) == 1 ? highKey : lowKey;
    return mixThroughAutoSlots(lowKey, highKey, v, low, slotWidth, fraction, x, y, *halftonePattern);
}

// Between two keys with automatic slots: finds the two slots whose ramp
// distances enclose the interpolated colour and mixes them.
TGradientSlot* TGradient::mixThroughAutoSlots(TGradientSlot* lowKey, TGradientSlot* highKey, double position,
                                              double low, double slotWidth, double fraction, int32_t x, int32_t y,
                                              const THalftonePattern& pattern) const
{
    const int32_t steps = highKey->slotIndex - lowKey->slotIndex;
    const TRGBTableEntry& from = lowKey->colorFromPalette;
    const TRGBTableEntry& to = highKey->colorFromPalette;
    const TRGBTableEntry mixed{ClampChannel(from.red + (to.red - from.red) * fraction),
                               ClampChannel(from.green + (to.green - from.green) * fraction),
                               ClampChannel(from.blue + (to.blue - from.blue) * fraction), 0};
    // Measured from the low key like the stored ramp distances, so the two can be compared.
    // Halfway from black to blue 200 the target is 100.
    const int32_t target = RgbDistance(from, mixed);

    // The position counted in slots gives just the starting point for the walks; the distances
    // decide, because nearest palette colours need not be evenly spaced.
    float u = static_cast<float>((position - low) / (steps * slotWidth));
    u = std::clamp(u, 0.0f, 1.0f);
    TGradientSlot* lower = slotAt(lowKey->slotIndex + static_cast<int32_t>(u * steps));
    // The walks skip slots of equal colour; they must not leave the pair of keys.
    while (lower != lowKey && lower->slotIndex > lowKey->slotIndex && target < lower->autoRampColorDistance)
        lower = lower->previousDifferentSlot;
    // A link can lead past the low key when its colour equals that of the slots next to it, hence
    // this correction and the one for the high key below.
    if (lower->slotIndex < lowKey->slotIndex)
        lower = lowKey;
    // The upper slot must move at least one step away from the lower one, or there would be
    // nothing to mix; at the high key it cannot.
    TGradientSlot* upper = lower;
    while (upper->slotIndex < highKey->slotIndex && (upper->autoRampColorDistance < target || upper == lower))
        upper = upper->nextDifferentSlot;
    if (upper->slotIndex > highKey->slotIndex)
        upper = highKey;

    double weight = 0.0;
    // If both are keys, no automatic slot lies between the chosen ones, so the plain position is
    // used as the weight.
    if (lower->isKeyIndex && upper->isKeyIndex) {
        weight = u;
    } else {
        // The low key counts as 0: its own stored distance belongs to the ramp that ends at it,
        // not to the one starting there.
        const int32_t lowerDistance = lower == lowKey ? 0 : lower->autoRampColorDistance;
        const int32_t span = upper->autoRampColorDistance - lowerDistance;
        // With distances 80 and 120 and a target of 90 the weight is 0.25. Slots at equal or
        // falling distances would give a useless divisor, so the lower one is taken.
        weight = span >= 1 ? static_cast<double>(target - lowerDistance) / span : 0.0;
    }
    return pattern.getWeight(x, y, weight) == 1 ? upper : lower;
}

int32_t TGradient::getPaletteIndexHalftone(double indexNormalized, int32_t x, int32_t y,
                                           const THalftonePattern* halftonePattern) const
{
    return getSlotHalftone(indexNormalized, x, y, halftonePattern)->paletteIndex;
}

TGradientSlot* TGradient::getSlotFixedPattern(const TRectangle& gradientArea, int32_t x, int32_t y,
                                              bool inverseDirection, const THalftonePattern* halftonePattern,
                                              TPatternOrientation orientation) const
{
    const int32_t length = getLength();
    if (length == 0)
        return FHiddenSlot.get();
    const bool horizontal = orientation == pdHorizontal;
    // Points before the area are treated as its first pixel. "Along" follows the gradient and
    // "across" runs at right angles to it, whatever the orientation.
    const int64_t along = std::max<int64_t>(
        horizontal ? int64_t{x} - gradientArea.left : int64_t{y} - gradientArea.top, 0);
    const int64_t across = horizontal ? int64_t{y} - gradientArea.top : int64_t{x} - gradientArea.left;
    const int32_t extent = horizontal ? gradientArea.width : gradientArea.height;

    // An empty area has no borders to draw (and no step to divide by).
    if (extent <= 0)
        return slotAt(inverseDirection ? length - 1 : 0);
    // For an extent of 100 and 4 slots the step is 25. Position 40 then gives (40 - 12.5) / 25 =
    // 1.1, so slots 1 and 2 with their border at 50.
    const double step = static_cast<double>(extent) / length;
    const int64_t lowPos = std::clamp<int64_t>(static_cast<int64_t>((along - step / 2) / step), 0, length - 1);
    // At the far end both become the last slot, and the choice below makes no difference.
    const int64_t highPos = std::min<int64_t>(lowPos + 1, length - 1);

    // Without a pattern the band has no width, so d is never inside it: the border is sharp and
    // the null pointer is not touched.
    const int32_t size = halftonePattern ? halftonePattern->getDirectionSize(orientation) : 0;
    // The pattern's transition band is centred on the border of the two slots.
    const int64_t d = along - (RoundHalfToEven(highPos * step) - size / 2);
    int64_t chosen = highPos;
    // With size 8 and the border at 50 the band covers 46 to 53: 40 takes the lower slot, 60 the
    // higher, and 48 reads the pattern at 2.
    if (d < 0) {
        chosen = lowPos;
    } else if (d < size) {
        const TPatternOrientation own = halftonePattern->orientation();
        // If the pattern was made for the other direction its axes are exchanged, so that d still
        // runs along its transition.
        const bool readAlongX = horizontal ? own == pdHorizontal : own != pdVertical;
        const auto dx = static_cast<int32_t>(readAlongX ? d : across);
        const auto dy = static_cast<int32_t>(readAlongX ? across : d);
        chosen = halftonePattern->getInt(dx, dy) == 0 ? lowPos : highPos;
    }
    // Mirrored as the last step, so the borders and the pattern are worked out the same way for
    // both directions: of 4 slots, 1 becomes 2.
    if (inverseDirection)
        chosen = length - 1 - chosen;
    return slotAt(static_cast<int32_t>(chosen));
}

int32_t TGradient::getPaletteIndexFixedPattern(const TRectangle& gradientArea, int32_t x, int32_t y,
                                               bool inverseDirection, const THalftonePattern* halftonePattern,
                                               TPatternOrientation orientation) const
{
    return getSlotFixedPattern(gradientArea, x, y, inverseDirection, halftonePattern, orientation)->paletteIndex;
}

// --- Lookups by colour -------------------------------------------------------------------

TGradientSlot* TGradient::findBestMatchingEntry(int32_t red, int32_t green, int32_t blue, int32_t firstSlotIdx,
                                                int32_t lastSlotIdx) const
{
    // The range is cut to the list, so callers may pass any bounds. If nothing is left, the hidden
    // slot is returned.
    const int32_t first = std::max(firstSlotIdx, 0);
    const int32_t last = std::min(lastSlotIdx, getLength() - 1);
    TGradientSlot* best = FHiddenSlot.get();
    double bestDistance = 268435456.0;
    for (int32_t i = first; i <= last; ++i) {
        const TRGBTableEntry& color = slotAt(i)->colorFromPalette;
        const double distance =
            TColorProcessing::getPerceivedDistance(red, green, blue, color.red, color.green, color.blue);
        // Equally near slots go to the first one, which keeps results stable when a colour occurs
        // twice.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = slotAt(i);
        }
    }
    return best;
}

TGradientSlot* TGradient::findBestMatchingEntry(int32_t red, int32_t green, int32_t blue) const
{
    return findBestMatchingEntry(red, green, blue, 0, getLength() - 1);
}

TGradientSlot* TGradient::findBestMatchingEntry(const TRGBTableEntry& color) const
{
    return findBestMatchingEntry(color.red, color.green, color.blue);
}

TGradientSlot* TGradient::findBestMatchingEntryHalftone(uint8_t R, uint8_t G, uint8_t B, int32_t imageX,
                                                        int32_t imageY,
                                                        const THalftonePattern* halftonePattern) const
{
    int32_t channels[3] = {R, G, B};
    // An empty pattern reads level 0, which would darken every colour.
    if (halftonePattern && !halftonePattern->isEmpty()) {
        // Level 0.5 leaves the colour alone. With a minimum distance of 32, level 0.75 adds 8 to
        // all three channels, which can tip the search to a neighbouring slot and so produces the
        // dithering.
        const double offset = (halftonePattern->getFloatLevel(imageX, imageY) - 0.5) * FMinColorDistance;
        for (int32_t& channel : channels)
            channel = ClampChannel(channel + offset);
    }
    return findBestMatchingEntry(channels[0], channels[1], channels[2]);
}

// --- Colours and cycling ------------------------------------------------------------------

void TGradient::update(const TRGBTable8& rgbTable)
{
    // This copy of the palette is needed for its nearest-colour search.
    TColorTable table;
    table.setPalette(rgbTable);
    int32_t lastKey = -1;
    for (int32_t k = 0; k < getLength(); ++k) {
        TGradientSlot* slot = slotAt(k);
        if (slot->isKeyIndex) {
            // The ramp is filled when its closing key is reached, since both ends must be known.
            // Neighbouring keys have nothing to fill.
            if (lastKey >= 0 && lastKey < k - 1) {
                const TRGBTableEntry start = EntryOf(rgbTable, slotAt(lastKey)->paletteIndex);
                const TRGBTableEntry end = EntryOf(rgbTable, slot->paletteIndex);
                for (int32_t j = lastKey + 1; j < k; ++j) {
                    // With keys at 0 and 4, slot 1 gets 0.25: a channel from 0 to 200 becomes 50.
                    // Truncation goes towards the start value, so a falling channel from 200 to 0
                    // gives 150.
                    const double f = static_cast<double>(j - lastKey) / (k - lastKey);
                    const auto channel = [f](uint8_t s, uint8_t e) {
                        return static_cast<uint8_t>(s + static_cast<int32_t>(std::trunc((e - s) * f)));
                    };
                    TGradientSlot* automatic = slotAt(j);
                    automatic->calculatedColor = TRGBTableEntry{channel(start.red, end.red),
                                                                channel(start.green, end.green),
                                                                channel(start.blue, end.blue), 0};
                    // The ramp can show only colours the palette has, so the ideal colour is kept
                    // in calculatedColor and replaced by its nearest entry for display.
                    const uint8_t nearest = table.getNearestColor(automatic->calculatedColor, -1);
                    automatic->paletteIndex = nearest;
                    automatic->colorFromPalette = rgbTable[nearest];
                    // Uses the colour actually found, not the ideal one, because
                    // mixThroughAutoSlots mixes what is visible.
                    automatic->autoRampColorDistance = RgbDistance(start, automatic->colorFromPalette);
                }
                // The closing key holds the length of the whole ramp, the upper bound for the walk
                // in mixThroughAutoSlots.
                slot->autoRampColorDistance = RgbDistance(start, end);
            }
            lastKey = k;
            slot->colorFromPalette = EntryOf(rgbTable, slot->paletteIndex);
        } else {
            // Starts as unresolved and is filled in when the next key comes. Automatic slots
            // before the first or after the last key stay black with index -1.
            slot->paletteIndex = -1;
            slot->colorFromPalette = TRGBTableEntry{};
        }
        slot->calculatedColor = slot->colorFromPalette;
    }
    // Must follow the colours: the links to different slots compare colorFromPalette.
    updateSlotLinks();
    FCalculationRequired = false;
}

void TGradient::scrollGradientColors(TRGBTable8& rgbTable) const
{
    // Scrolling moves a block of neighbouring palette entries, so it needs a gradient that is a
    // plain range.
    if (!FRangeGradient || getLength() < 2)
        return;
    const int32_t first = getFirstSlot()->paletteIndex;
    const int32_t last = getLastSlot()->paletteIndex;
    if (first < 0 || first > 255 || last < 0 || last > 255)
        return;
    // Saved first because the shift overwrites it. For a range 4 to 6 holding A, B, C the result
    // is C, A, B.
    const TRGBTableEntry kept = rgbTable[static_cast<size_t>(last)];
    // Both loops start at the last slot's entry, so a colour is read before its place is
    // overwritten.
    if (first < last)
        for (int32_t i = last; i > first; --i)
            rgbTable[static_cast<size_t>(i)] = rgbTable[static_cast<size_t>(i - 1)];
    else
        for (int32_t i = last; i < first; ++i)
            rgbTable[static_cast<size_t>(i)] = rgbTable[static_cast<size_t>(i + 1)];
    rgbTable[static_cast<size_t>(first)] = kept;
}

int32_t TGradient::resetCycleIndex()
{
    FCurrentCycleIndex = 0;
    return getFirstSlot()->paletteIndex;
}

void TGradient::setCycleIndex(int32_t cycleIndex)
{
    // In an empty list the upper bound is -1; with the maximum taken last the result is still 0.
    FCurrentCycleIndex = std::max(0, std::min(cycleIndex, getLength() - 1));
}

int32_t TGradient::getCycledNextPaletteIndex(bool turnAround)
{
    const int32_t lastPosition = getLength() - 1;
    // "At or beyond" also catches a position left over from a longer list. Turning round restarts
    // at 0, otherwise the cycle stays on the last slot; in an empty list it ends at 0 and reads
    // the hidden slot.
    if (FCurrentCycleIndex >= lastPosition)
        FCurrentCycleIndex = turnAround ? 0 : std::max(lastPosition, 0);
    else
        ++FCurrentCycleIndex;
    return getSlot(FCurrentCycleIndex)->paletteIndex;
}

int32_t TGradient::getCycledPreviousPaletteIndex(bool turnAround)
{
    // The counterpart of the forward step: from 0 it jumps to the last slot or stays, depending on
    // turnAround.
    if (FCurrentCycleIndex <= 0)
        FCurrentCycleIndex = turnAround ? std::max(getLength() - 1, 0) : 0;
    else
        --FCurrentCycleIndex;
    return getSlot(FCurrentCycleIndex)->paletteIndex;
}

// --- The frame operation that maps onto a gradient ----------------------------------------

void TFrame::remapColors(const TGradient& gradient, const TBooleanMap* mask, int32_t transparentColor)
{
    // The best match depends just on the palette entry, so it is found once for each of the 256
    // entries, not for each pixel. An empty gradient yields the hidden slot's index throughout.
    TByteArray8 map{};
    for (int32_t i = 0; i < 256; ++i)
        map[static_cast<size_t>(i)] =
            static_cast<uint8_t>(gradient.findBestMatchingEntry(getRgbTableEntry(i))->paletteIndex & 0xFF);
    std::vector<uint8_t> rowPixels(static_cast<size_t>(FWidth));
    for (int32_t y = 0; y < FHeight; ++y) {
        getPixels(0, y, rowPixels.data(), FWidth);
        for (int32_t x = 0; x < FWidth; ++x) {
            uint8_t& pixel = rowPixels[static_cast<size_t>(x)];
            // The comparison is made as integers, so a transparentColor outside 0 to 255 excludes
            // no pixel. A null mask lets all pixels through.
            if (pixel != transparentColor && (!mask || mask->getValue(x, y)))
                pixel = map[pixel];
        }
        // The full row is written back, with skipped pixels unchanged. Just the indexes are
        // remapped; the frame's palette stays as it is.
        setPixels(0, y, rowPixels.data(), FWidth);
    }
}
