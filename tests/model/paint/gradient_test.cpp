/*
 * Exercises a single gradient: its slot list, the interpolation of automatic slots between keys,
 * the lookups that painting uses, colour cycling, and the remapping of a frame. A slot is either a
 * key with a fixed palette index or an automatic slot whose index update derives from the keys
 * around it. Tests therefore set a layout, which rebuilds the slot links, and then call update
 * with a palette before they check colours or dithering. Most palettes are gray ramps in which
 * entry i has gray i, so expected indexes can be worked out by hand.
 */
#include "model/paint/gradient.h"

#include "base/boolean_map.h"
#include "model/imaging/color_sorter.h"
#include "model/image/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// Palette entry i is gray i unless set otherwise.
TRGBTable8 GrayTable()
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = TRGBTableEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return table;
}

// Slots from a list: n >= 0 a key slot of index n, -1 an automatic slot.
void SetSlots(TGradient& gradient, const std::vector<int32_t>& layout)
{
    // Clearing first lets one test give the same gradient several layouts in turn.
    gradient.clear();
    for (int32_t index : layout) {
        TGradientSlot* slot = gradient.addSlot();
        slot->paletteIndex = index;
        slot->isKeyIndex = index >= 0;
    }
    // Needed after the loop because addSlot returns the slot before its index and key flag are
    // set; the links to neighbouring keys depend on those flags.
    gradient.updateSlotLinks();
}

// Lists the indexes in slot order, so a single comparison checks length, order and content.
std::vector<int32_t> IndexesOf(const TGradient& gradient)
{
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i < gradient.getLength(); ++i)
        indexes.push_back(gradient.getSlot(i)->paletteIndex);
    return indexes;
}

} // namespace

TEST(Gradient, EmptyGradientAnswersWithHiddenSlot)
{
    TGradient gradient(fctIndexedColor);
    // The hidden slot answers in place of a null pointer when there is no real slot, so callers
    // may read its paletteIndex, which is 0.
    TGradientSlot* hidden = gradient.hiddenSlot();
    EXPECT_TRUE(hidden->isHiddenSlot());
    EXPECT_EQ(hidden->paletteIndex, 0);
    EXPECT_EQ(gradient.getSlot(0), hidden);
    EXPECT_EQ(gradient.getFirstSlot(), hidden);
    EXPECT_EQ(gradient.getLastSlot(), hidden);
    EXPECT_EQ(gradient.getSlotNormalized(0.5), hidden);
    THalftonePattern pattern;
    // A real pattern makes sure the empty case is handled on the dithering path too, not just when
    // no pattern is given.
    pattern.setBayer4();
    EXPECT_EQ(gradient.getSlotHalftone(0.5, 1, 1, &pattern), hidden);
    // Positions are taken modulo the length, so a length of zero needs an answer of its own before
    // the division.
    EXPECT_EQ(gradient.getPaletteIndex(3), 0);
    EXPECT_EQ(gradient.getPaletteIndexHalftone(0.3, 0, 0, &pattern), 0);
    EXPECT_EQ(gradient.getPaletteIndexFixedPattern(TRectangle::fromValues(10, 10), 1, 1, false, &pattern,
                                                   pdVertical),
              0);
    EXPECT_EQ(gradient.findBestMatchingEntry(1, 2, 3), hidden);
    // The exception among these lookups: it returns null, not the hidden slot, so its result must
    // be checked before use.
    EXPECT_EQ(gradient.findNearestPaletteIndexSlot(4), nullptr);
    EXPECT_EQ(gradient.resetCycleIndex(), 0);
    EXPECT_EQ(gradient.getCycledNextPaletteIndex(true), 0);
    EXPECT_EQ(gradient.getCycledPreviousPaletteIndex(false), 0);
    EXPECT_TRUE(gradient.isRangeGradient());
    // With no slots to step through, the start index comes back unchanged.
    EXPECT_EQ(gradient.getNeighbourPaletteIndex(7, 1), 7);
}

TEST(Gradient, NewGradientDefaultsAndIdentity)
{
    TGradient gradient(fctAlpha);
    EXPECT_EQ(gradient.planeType(), fctAlpha);
    EXPECT_EQ(gradient.speed, 25);
    EXPECT_FALSE(gradient.calculationRequired());
    EXPECT_TRUE(gradient.id().startsWith(u'{'));
    EXPECT_TRUE(gradient.id().endsWith(u'}'));
    // The braces enclose the usual 36 characters of a UUID, 32 hex digits and 4 hyphens, which
    // makes 38.
    EXPECT_EQ(gradient.id().size(), 38);
    TGradient other(fctAlpha);
    EXPECT_NE(gradient.id(), other.id());
}

TEST(Gradient, SlotListKeepsPositionsAndFlags)
{
    TGradient gradient(fctIndexedColor);
    gradient.addSlot()->paletteIndex = 1;
    EXPECT_TRUE(gradient.calculationRequired());
    // Resets the flag that addSlot raised, as the gradient does not lower it by itself without an
    // update or a new range.
    gradient.setCalculationRequired(false);
    gradient.addSlot()->paletteIndex = 3;
    // Position 1 puts the slot between the two existing ones, while -1 appends, so the order
    // becomes 1, 2, 3, 4.
    gradient.insertSlot(1)->paletteIndex = 2;
    gradient.insertSlot(-1)->paletteIndex = 4;
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{1, 2, 3, 4}));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(gradient.getSlot(i)->slotIndex, i);
    EXPECT_EQ(gradient.indexOfSlot(gradient.getSlot(2)), 2);
    // The hidden slot is not part of the list and so has no position.
    EXPECT_EQ(gradient.indexOfSlot(gradient.hiddenSlot()), -1);

    // The target is the position after the move: slot 0 ends at position 3 and the others each
    // move up by one.
    gradient.moveSlot(0, 3);
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{2, 3, 4, 1}));
    EXPECT_EQ(gradient.getSlot(3)->slotIndex, 3);
    gradient.setCalculationRequired(false);
    // Here -1 does not mean the last slot, as it does for inserting. Both positions are refused,
    // and the calculation flag stays down because nothing changed.
    gradient.removeSlot(-1);
    gradient.removeSlot(9);
    EXPECT_FALSE(gradient.calculationRequired());
    // Takes out index 3 and renumbers what follows, so the last slot now reports position 2.
    gradient.removeSlot(1);
    EXPECT_TRUE(gradient.calculationRequired());
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{2, 4, 1}));
    EXPECT_EQ(gradient.getSlot(2)->slotIndex, 2);
}

TEST(Gradient, SetRangeBuildsKeySlotsTowardsTheEnd)
{
    TGradient gradient(fctIndexedColor);
    // Equal ends make one slot, not two. Each later call replaces the slots of the one before.
    gradient.setRange(7, 7);
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{7}));
    EXPECT_TRUE(gradient.getSlot(0)->isKeyIndex);
    gradient.setRange(9, 6);
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{9, 8, 7, 6}));
    EXPECT_TRUE(gradient.isRangeGradient());
    // The slots are all keys, so there is nothing to interpolate and no calculation is requested.
    EXPECT_FALSE(gradient.calculationRequired());
    // Ranges ending at 255 are the edge case: a byte counter would wrap to 0 before passing the
    // end.
    gradient.setRange(254, 255);
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{254, 255}));
    gradient.setRange(0, 255);
    EXPECT_EQ(gradient.getLength(), 256);
}

TEST(Gradient, RangeRule)
{
    struct Case
    {
        std::vector<int32_t> layout;
        bool isRange;
    };
    // Indexes must step by one in a single direction, so 5, 6, 3 and 3, 3 fail. A key next to an
    // automatic slot fails as well, while a lone automatic slot and an empty gradient pass.
    const std::vector<Case> cases = {
        {{5, 6, 3}, false}, {{5, 4, 3}, true}, {{3, 4, 5}, true}, {{3, 3}, false},
        {{-1, 4}, false},   {{4, -1}, false},  {{-1}, true},      {{}, true},
    };
    for (const Case& c : cases) {
        TGradient gradient(fctIndexedColor);
        SetSlots(gradient, c.layout);
        EXPECT_EQ(gradient.isRangeGradient(), c.isRange) << ::testing::PrintToString(c.layout);
    }
    // A first slot made automatic after the fact.
    TGradient gradient(fctIndexedColor);
    gradient.setRange(5, 3);
    // The indexes still read 5, 4, 3, so the key flag alone decides the result.
    gradient.getSlot(0)->isKeyIndex = false;
    gradient.updateSlotLinks();
    EXPECT_FALSE(gradient.isRangeGradient());
}

TEST(Gradient, UpdateInterpolatesAutomaticSlots)
{
    // Just a few entries are set and the rest stay black. The grays 80 and 175 lie near the
    // expected blends without matching them, which keeps the calculated colour and the palette
    // colour apart.
    TRGBTable8 table{};
    table[10] = TRGBTableEntry{0, 0, 0, 0};
    table[20] = TRGBTableEntry{255, 255, 255, 0};
    table[30] = TRGBTableEntry{80, 80, 80, 0};
    table[40] = TRGBTableEntry{175, 175, 175, 0};
    for (int32_t i : {0, 1, 2})
        table[static_cast<size_t>(i)] = TRGBTableEntry{255, 255, 255, 0};
    TGradient gradient(fctIndexedColor);
    // The keys in slots 1 and 4 are three steps apart, so each step adds 255 / 3 = 85: slot 2 gets
    // gray 85 and slot 3 gets 170.
    SetSlots(gradient, {-1, 10, -1, -1, 20, -1});
    gradient.update(table);
    EXPECT_FALSE(gradient.calculationRequired());

    const TGradientSlot* third = gradient.getSlot(2);
    EXPECT_EQ(third->calculatedColor, (TRGBTableEntry{85, 85, 85, 0}));
    // Entry 30 has gray 80, 5 away from the wanted 85. The slot keeps both colours:
    // calculatedColor holds the blend, colorFromPalette the entry chosen for it.
    EXPECT_EQ(third->paletteIndex, 30);
    EXPECT_EQ(third->colorFromPalette, table[30]);
    EXPECT_EQ(third->autoRampColorDistance, 139); // sqrt(3) x 80 = 138.56
    const TGradientSlot* fourth = gradient.getSlot(3);
    EXPECT_EQ(fourth->calculatedColor, (TRGBTableEntry{170, 170, 170, 0}));
    EXPECT_EQ(fourth->paletteIndex, 40);
    // A key's distance is measured from the previous key, not from the slot beside it: 255 x
    // sqrt(3) = 441.7, rounded to 442. From slot 3 with gray 175 it would be 139.
    EXPECT_EQ(gradient.getSlot(4)->autoRampColorDistance, 442); // black to white
    EXPECT_EQ(gradient.getSlot(4)->colorFromPalette, table[20]);
    EXPECT_EQ(gradient.getSlot(4)->calculatedColor, table[20]);
    // Automatic slots outside the keys end without index.
    for (int32_t outside : {0, 5}) {
        EXPECT_EQ(gradient.getSlot(outside)->paletteIndex, -1);
        EXPECT_EQ(gradient.getSlot(outside)->colorFromPalette, TRGBTableEntry{});
    }
    EXPECT_FALSE(gradient.isRangeGradient());
}

TEST(Gradient, UpdateTreatsIndexesOutsideThePaletteAsBlack)
{
    TRGBTable8 table = GrayTable();
    TGradient gradient(fctIndexedColor);
    // Index 300 is beyond the 256 entries, so reading the table with it unchecked would go out of
    // bounds.
    SetSlots(gradient, {300, -1, 255});
    gradient.getSlot(0)->paletteIndex = 300; // as a file may hold it
    gradient.update(table);
    EXPECT_EQ(gradient.getSlot(0)->colorFromPalette, TRGBTableEntry{});
    // Halfway from black to white is 127.5, cut to 127, so the outside index takes part in the
    // blend as black.
    EXPECT_EQ(gradient.getSlot(1)->calculatedColor, (TRGBTableEntry{127, 127, 127, 0}));
}

TEST(Gradient, LinksFollowKeysAndColourChanges)
{
    TRGBTable8 table = GrayTable();
    // Entries 1 and 2 now look the same, so slots 0 and 1 differ in index but not in colour. This
    // separates the links to keys from the links to different colours.
    table[2] = table[1];
    TGradient gradient(fctIndexedColor);
    SetSlots(gradient, {1, 2, -1, 5});
    gradient.update(table);
    // Slot 2 became index 3 or 4 (gray 2.67 rounded by the search), different from slot 1's colour.
    const TGradientSlot* s0 = gradient.getSlot(0);
    const TGradientSlot* s1 = gradient.getSlot(1);
    const TGradientSlot* s2 = gradient.getSlot(2);
    const TGradientSlot* s3 = gradient.getSlot(3);
    // Links are not null at the ends: the first slot, having no key before it, points to itself,
    // and so does the last slot for the next key.
    EXPECT_EQ(s0->previousKeySlot, s0);
    EXPECT_EQ(s2->previousKeySlot, s1);
    EXPECT_EQ(s2->nextKeySlot, s3);
    EXPECT_EQ(s3->nextKeySlot, s3);
    EXPECT_EQ(s0->nextDifferentSlot, s2); // slots 0 and 1 share a colour
    EXPECT_EQ(s1->previousDifferentSlot, s0); // none before: the first slot
    EXPECT_EQ(s2->previousDifferentSlot, s1);
    // With no other colour after it, the last slot answers itself.
    EXPECT_EQ(s3->nextDifferentSlot, s3);
}

TEST(Gradient, AssignAndEquals)
{
    TGradient source(fctAlpha);
    // Each field is given a value other than its default, so one that assign forgot would show up
    // in equals.
    source.setRange(3, 6);
    source.title = QStringLiteral("Sky");
    source.speed = 3;
    source.cycleEnabled = true;
    source.setCycleIndex(2);
    TGradient copy(source);
    EXPECT_EQ(copy.planeType(), fctAlpha);
    EXPECT_TRUE(copy.equals(source));
    // Identity and cycle position are not copied: the copy has a new identifier and starts cycling
    // at 0 although the source stands at 2.
    EXPECT_NE(copy.id(), source.id());
    EXPECT_EQ(copy.currentCycleIndex(), 0);
    // The copy owns separate slots, and its links must lead to those; links taken over as they are
    // would point into the source.
    EXPECT_NE(copy.getSlot(0), source.getSlot(0));
    EXPECT_EQ(copy.getSlot(1)->previousKeySlot, copy.getSlot(0));

    // Each change runs on a new copy, so one difference at a time has to break equality. The
    // lambdas capture nothing and therefore convert to plain function pointers that fit one
    // vector.
    for (auto change : std::vector<void (*)(TGradient&)>{
             [](TGradient& g) { g.title = QStringLiteral("x"); }, [](TGradient& g) { g.speed = 4; },
             [](TGradient& g) { g.multiShadeEnabled = true; }, [](TGradient& g) { g.cycleEnabled = false; },
             [](TGradient& g) { g.getSlot(1)->paletteIndex = 9; }, [](TGradient& g) { g.removeSlot(0); }}) {
        TGradient changed(source);
        change(changed);
        EXPECT_FALSE(changed.equals(source));
    }
    TGradient otherPlane(fctIndexedColor);
    // A gradient takes over the plane type on assignment, whereas a collection keeps its own.
    otherPlane.assign(source);
    EXPECT_EQ(otherPlane.planeType(), fctAlpha);
}

TEST(Gradient, FlipKeepsRampDistancesInPlace)
{
    TGradient gradient(fctIndexedColor);
    SetSlots(gradient, {1, 2, 3});
    // Distances 0, 10, 20 mark the positions, so it can be seen whether they travel with the
    // slots.
    for (int32_t i = 0; i < 3; ++i)
        gradient.getSlot(i)->autoRampColorDistance = 10 * i;
    gradient.setCycleIndex(2);
    // The indexes swap ends, but the distances stay with their positions, and the cycle position
    // goes from 2 back to 0.
    gradient.flip();
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(gradient.getSlot(0)->autoRampColorDistance, 0);
    EXPECT_EQ(gradient.getSlot(2)->autoRampColorDistance, 20);
    EXPECT_EQ(gradient.getSlot(2)->slotIndex, 2);
    EXPECT_EQ(gradient.currentCycleIndex(), 0);
    EXPECT_TRUE(gradient.isRangeGradient());
}

TEST(Gradient, SortOrdersSlotsByTheirColours)
{
    TRGBTable8 table = GrayTable();
    TGradient gradient(fctIndexedColor);
    // Index 200 occurs twice to show how equal colours are ordered.
    SetSlots(gradient, {40, 200, 90, 200});
    gradient.update(table);
    // Kept as a pointer to the first of the two equal slots. After sorting it stands at position
    // 0, so equal colours keep their order.
    const TGradientSlot* brightest = gradient.getSlot(1);
    TColorSorterByBrightness sorter;
    gradient.sort(sorter);
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{200, 200, 90, 40}));
    EXPECT_EQ(gradient.getSlot(0), brightest); // the slot objects move, not copies
    EXPECT_EQ(gradient.getSlot(3)->slotIndex, 3);

    // A sorter limited to some entries leaves the others where they are.
    TColorSorterByBrightness partial;
    // The selection counts slot positions, not palette indexes: positions 2 and 3, holding 30 and
    // 40, are sorted among themselves, brightest first.
    TBoolArray8 selection{};
    selection[2] = selection[3] = true;
    partial.applySelection(selection);
    SetSlots(gradient, {10, 20, 30, 40});
    gradient.update(table);
    gradient.sort(partial);
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{10, 20, 40, 30}));
}

TEST(Gradient, FixateAndKeySearch)
{
    TGradient gradient(fctIndexedColor);
    SetSlots(gradient, {-1, 4, -1, -1});
    EXPECT_TRUE(gradient.hasAutoSlots());
    // The search includes the slot it starts from, as the later call from 2 that answers 2 shows;
    // with no key from there to the end it gives -1.
    EXPECT_EQ(gradient.findNextKeySlotIndex(0), 1);
    EXPECT_EQ(gradient.findNextKeySlotIndex(2), -1);
    // Sets an index by hand in place of an update. Fixating then makes the slot a key and keeps
    // the 5.
    gradient.getSlot(2)->paletteIndex = 5;
    gradient.fixateAutoSlots();
    EXPECT_FALSE(gradient.hasAutoSlots());
    EXPECT_EQ(gradient.findNextKeySlotIndex(2), 2);
    EXPECT_EQ(gradient.getSlot(2)->paletteIndex, 5);
}

TEST(Gradient, QueriesByPaletteIndex)
{
    TGradient gradient(fctIndexedColor);
    // Index 20 stands at positions 1 and 3, so the searches show that the first match wins, and
    // the entries are not distinct.
    SetSlots(gradient, {10, 20, 30, 20});
    EXPECT_EQ(gradient.getPositionOfColor(20), 1);
    EXPECT_TRUE(gradient.containsColorIndex(30));
    EXPECT_FALSE(gradient.containsColorIndex(0));
    EXPECT_EQ(gradient.findNearestPaletteIndexSlot(20), gradient.getSlot(1));
    EXPECT_EQ(gradient.findNearestPaletteIndexSlot(15), gradient.getSlot(0)); // tie: earlier slot
    // Index 30 is 4 away from 26 and index 20 is 6 away, so slot 2 is nearer.
    EXPECT_EQ(gradient.findNearestPaletteIndexSlot(26), gradient.getSlot(2));
    EXPECT_FALSE(gradient.hasDistinctEntries());

    struct Case
    {
        uint8_t start;
        int32_t direction;
        uint8_t expected;
    };
    // The step starts at the first slot holding the index, so 20 goes to 30 or 10. It stops at the
    // ends: 10 stays 10 with direction -5. Direction 0 and an index not held, like 25, return the
    // start.
    for (const Case& c : std::vector<Case>{{20, 1, 30}, {20, -1, 10}, {10, -5, 10}, {30, 7, 20}, {20, 0, 20}, {25, 1, 25}})
        EXPECT_EQ(gradient.getNeighbourPaletteIndex(c.start, c.direction), c.expected)
            << int(c.start) << " " << c.direction;

    // The alpha plane steps from the nearest slot when the start is not held.
    TGradient alpha(fctAlpha);
    // Index 120 is not held; 128 is nearest, so the steps go from its slot to 255 or to 0.
    SetSlots(alpha, {0, 128, 255});
    EXPECT_EQ(alpha.getNeighbourPaletteIndex(120, 1), 255);
    EXPECT_EQ(alpha.getNeighbourPaletteIndex(120, -1), 0);
    // A neighbour without index answers as a byte: 255.
    SetSlots(gradient, {10, -1});
    EXPECT_EQ(gradient.getNeighbourPaletteIndex(10, 1), 255);
    // There is no slot before the first, so the start itself is returned.
    EXPECT_EQ(gradient.getNeighbourPaletteIndex(10, -1), 10);

    // Automatic slots do not count as repeats of each other, but the two keys with 255 do.
    SetSlots(gradient, {255, -1, -1, 255});
    EXPECT_FALSE(gradient.hasDistinctEntries());
    SetSlots(gradient, {-1, -1, 3});
    EXPECT_TRUE(gradient.hasDistinctEntries());
}

TEST(Gradient, LookupsByPosition)
{
    TGradient gradient(fctIndexedColor);
    SetSlots(gradient, {5, 6, 7});
    EXPECT_EQ(gradient.getPaletteIndex(4), 6); // modulo the length
    // The value is scaled by the last position, not the length: 0.5 x 2 = 1. Values above 1, such
    // as 7.0 below, end on the last slot.
    EXPECT_EQ(gradient.getSlotNormalized(0.5), gradient.getSlot(1));
    EXPECT_EQ(gradient.getSlotNormalized(7.0), gradient.getSlot(2));
    EXPECT_EQ(gradient.getPaletteIndexScaled(0.0f), 5);
    SetSlots(gradient, {5, 6, 7, 8});
    EXPECT_EQ(gradient.getSlotNormalized(0.5), gradient.getSlot(2)); // 1.5 rounds away from zero
    SetSlots(gradient, {5, 6});
    // With two slots the value is the position: -0.6 rounds to -1, which is before the first slot,
    // while -0.4 rounds to 0.
    EXPECT_EQ(gradient.getSlotNormalized(-0.6), gradient.hiddenSlot());
    EXPECT_EQ(gradient.getSlotNormalized(-0.4), gradient.getSlot(0));
    // Converting a double this large, or a NaN, to an integer is undefined in C++, so both have to
    // be caught before the conversion.
    EXPECT_EQ(gradient.getSlotNormalized(-1e300), gradient.hiddenSlot());
    EXPECT_EQ(gradient.getSlotNormalized(std::nan("")), gradient.hiddenSlot());
}

TEST(Gradient, HalftoneLookupBetweenAdjacentKeys)
{
    TGradient gradient(fctIndexedColor);
    SetSlots(gradient, {10, 20});
    gradient.update(GrayTable());
    // Without a pattern: the slot at the integer part of v x length.
    EXPECT_EQ(gradient.getPaletteIndexHalftone(0.49, 0, 0, nullptr), 10);
    // 0.5 x 2 = 1 reaches slot 1, while 0.49 x 2 = 0.98 stays on slot 0. A value of 1.0 gives 2,
    // one past the end, and is held at the last slot.
    EXPECT_EQ(gradient.getPaletteIndexHalftone(0.5, 0, 0, nullptr), 20);
    EXPECT_EQ(gradient.getPaletteIndexHalftone(1.0, 0, 0, nullptr), 20);

    THalftonePattern pattern;
    pattern.setBayer16();
    // Counts how many cells of one 16 x 16 tile pick the upper key; over a whole tile this share
    // shows the mixing ratio.
    auto countHigh = [&](double v) {
        int32_t high = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                high += gradient.getPaletteIndexHalftone(v, x, y, &pattern) == 20 ? 1 : 0;
        return high;
    };
    EXPECT_EQ(countHigh(0.0), 0);
    // The count follows v x 256: 0.5 gives 128 and 0.25 gives 64. At 0 and 1 a single key fills
    // the tile.
    EXPECT_EQ(countHigh(0.5), 128);
    EXPECT_EQ(countHigh(1.0), 256);
    EXPECT_EQ(countHigh(0.25), 64);

    SetSlots(gradient, {42});
    // A lone slot has no partner to mix with, so the pattern has no effect.
    EXPECT_EQ(gradient.getPaletteIndexHalftone(0.7, 0, 0, &pattern), 42);
}

TEST(Gradient, HalftoneLookupThroughAutomaticSlots)
{
    // Key black, three automatic grays, key white.
    TGradient gradient(fctIndexedColor);
    // Four steps from 0 to 255 are 63.75 each; the blends 63.75, 127.5 and 191.25 are cut to 63,
    // 127 and 191.
    SetSlots(gradient, {0, -1, -1, -1, 255});
    gradient.update(GrayTable());
    EXPECT_EQ(IndexesOf(gradient), (std::vector<int32_t>{0, 63, 127, 191, 255}));

    THalftonePattern pattern;
    pattern.setBayer16();
    // Each level mixes two neighbouring slots, and the mix darkens nowhere
    // along the gradient.
    double previousMean = -1;
    // Dividing by 64 is exact in binary, so the loop meets 1.0 precisely and tests both ends.
    for (int32_t step = 0; step <= 64; ++step) {
        const double v = step / 64.0;
        std::set<int32_t> positions;
        double sum = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const TGradientSlot* slot = gradient.getSlotHalftone(v, x, y, &pattern);
                positions.insert(slot->slotIndex);
                sum += slot->paletteIndex;
            }
        ASSERT_LE(positions.size(), 2u) << v;
        // A set is ordered, so its first and last elements are the lowest and highest position; a
        // difference of at most 1 means neighbouring slots.
        EXPECT_LE(*positions.rbegin() - *positions.begin(), 1) << v;
        const double mean = sum / 256;
        // Starting from -1 lets the first level pass; after that the mean index of the tile must
        // not fall as v grows.
        EXPECT_GE(mean, previousMean) << v;
        previousMean = mean;
    }
    EXPECT_EQ(gradient.getPaletteIndexHalftone(0.0, 3, 3, &pattern), 0);
    EXPECT_EQ(gradient.getPaletteIndexHalftone(1.0, 3, 3, &pattern), 255);
}

TEST(Gradient, HalftoneWalkStaysBetweenItsKeys)
{
    // Stale ramp distances (as after palette edits without update) would send
    // the backward walk past the lower key, and round in circles on the first slot.
    TGradient gradient(fctIndexedColor);
    // The keys are slots 0, 1 and 4, and the automatic slots 2 and 3 lie between keys 1 and 4.
    SetSlots(gradient, {5, 6, -1, -1, 9});
    const TRGBTableEntry white{255, 255, 255, 0}, black{}, gray{128, 128, 128, 0};
    // Colours are written straight into the slots because update would compute matching distances.
    // Slots 1 and 2 are both black, so the link from slot 2 to a different colour jumps over key 1
    // to slot 0.
    const std::vector<TRGBTableEntry> colors = {white, black, black, gray, white};
    const std::vector<int32_t> distances = {500, 0, 500, 300, 442};
    for (int32_t i = 0; i < 5; ++i) {
        gradient.getSlot(i)->colorFromPalette = colors[static_cast<size_t>(i)];
        gradient.getSlot(i)->autoRampColorDistance = distances[static_cast<size_t>(i)];
    }
    // Has to follow the colour changes, since the links to different colours are found by
    // comparing colours.
    gradient.updateSlotLinks();
    // Checks the setup itself: without this link past the lower key the test would prove nothing.
    ASSERT_EQ(gradient.getSlot(2)->previousDifferentSlot, gradient.getSlot(0));
    THalftonePattern pattern;
    pattern.setBayer4();
    std::set<int32_t> positions;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            positions.insert(gradient.getSlotHalftone(0.55, x, y, &pattern)->slotIndex);
    // Slot 0 must not turn up although the link leads there: the walk back ends at key 1, and 3 is
    // the other partner.
    EXPECT_EQ(positions, (std::set<int32_t>{1, 3}));
}

TEST(Gradient, FixedPatternDrawsTransitionAtSlotBorders)
{
    TGradient gradient(fctIndexedColor);
    SetSlots(gradient, {10, 20, 30});
    // A vertical transition 4 rows tall whose border is one row higher in column 1.
    THalftonePattern edge;
    // Two columns of four rows: column 0 switches from low to high at row 2, column 1 at row 1.
    edge.resize(2, 4);
    for (int32_t y = 0; y < 4; ++y) {
        edge.setInt(0, y, y >= 2 ? 255 : 0);
        edge.setInt(1, y, y >= 1 ? 255 : 0);
    }
    // Applying the pattern's own image makes it a fixed vertical one. The asserts stop the test
    // otherwise, because the expected rows below hold just for this kind of pattern.
    ASSERT_TRUE(edge.apply(*edge.getAsImage()));
    ASSERT_EQ(edge.patternType(), ptFixed);
    ASSERT_EQ(edge.orientation(), pdVertical);

    // Slots 10 rows tall; each band of 4 rows starts 2 rows above a border.
    const TRectangle area = TRectangle::fromValues(0, 0, 8, 30);
    // Collects the index of each of the 30 rows at one x, so a whole column can be compared at
    // once.
    auto column = [&](int32_t x, bool inverse, const THalftonePattern* pattern) {
        std::vector<int32_t> indexes;
        for (int32_t y = 0; y < 30; ++y)
            indexes.push_back(gradient.getPaletteIndexFixedPattern(area, x, y, inverse, pattern, pdVertical));
        return indexes;
    };
    std::vector<int32_t> sharp(30, 10);
    std::fill(sharp.begin() + 10, sharp.begin() + 20, 20);
    std::fill(sharp.begin() + 20, sharp.end(), 30);
    // The band around the border at row 10 covers rows 8 to 11. Column 0 switches at its row 2,
    // which is row 10, and so gives the same result as no pattern.
    EXPECT_EQ(column(0, false, &edge), sharp);
    EXPECT_EQ(column(0, false, nullptr), sharp);
    // Column 1 switches one row earlier, at band row 1, so rows 9 and 19 already show the next
    // slot.
    std::vector<int32_t> early = sharp;
    early[9] = 20;
    early[19] = 30;
    // The pattern is two columns wide and repeats, so x = 3 reads column 1.
    EXPECT_EQ(column(3, false, &edge), early);
    // Inverse runs from the last slot to the first: row 0 shows 30 and row 29 shows 10. The
    // transition is still early, with row 9 already on the middle slot.
    const std::vector<int32_t> inverse = column(3, true, &edge);
    EXPECT_EQ(inverse[0], 30);
    EXPECT_EQ(inverse[9], 20);
    EXPECT_EQ(inverse[29], 10);

    // Above the area counts as its first row; an empty area stays on the first slot.
    EXPECT_EQ(gradient.getPaletteIndexFixedPattern(area, 3, -50, false, &edge, pdVertical), 10);
    EXPECT_EQ(gradient.getPaletteIndexFixedPattern(TRectangle::fromValues(0, 0, 8, 0), 3, 5, false, &edge,
                                                   pdVertical),
              10);
    // A horizontal fill reads the vertical pattern transposed.
    const TRectangle wide = TRectangle::fromValues(0, 0, 30, 8);
    // With the axes swapped, x = 9 is band row 1 and y picks the column: y = 0 reads column 0,
    // still low, and y = 3 reads column 1, already high.
    EXPECT_EQ(gradient.getPaletteIndexFixedPattern(wide, 9, 0, false, &edge, pdHorizontal), 10);
    EXPECT_EQ(gradient.getPaletteIndexFixedPattern(wide, 9, 3, false, &edge, pdHorizontal), 20);
}

TEST(Gradient, BestMatchByColour)
{
    TRGBTable8 table = GrayTable();
    // Two entries with the same red give two slots that match equally well.
    table[7] = TRGBTableEntry{200, 0, 0, 0};
    table[8] = TRGBTableEntry{200, 0, 0, 0};
    TGradient gradient(fctIndexedColor);
    SetSlots(gradient, {0, 7, 8, 255});
    gradient.update(table);
    EXPECT_EQ(gradient.findBestMatchingEntry(190, 10, 10)->slotIndex, 1); // tie: earlier slot
    EXPECT_EQ(gradient.findBestMatchingEntry(TRGBTableEntry{250, 250, 250, 0})->slotIndex, 3);
    // The two extra numbers limit the slots searched. White in slot 3 is left out, and the red in
    // slot 1 is nearer to light gray than black is.
    EXPECT_EQ(gradient.findBestMatchingEntry(250, 250, 250, 0, 2)->slotIndex, 1);
    // A first slot after the last leaves nothing to search, so the hidden slot answers; limits
    // outside the list, like -5 and 99, are cut to the slots that exist.
    EXPECT_EQ(gradient.findBestMatchingEntry(1, 1, 1, 3, 2), gradient.hiddenSlot());
    EXPECT_EQ(gradient.findBestMatchingEntry(1, 1, 1, -5, 99)->slotIndex, 0);

    // The halftone offset moves the colour by (level - 0.5) x 128 per channel.
    SetSlots(gradient, {0, 100, 255});
    gradient.update(GrayTable());
    THalftonePattern pattern;
    // Two cells with the extreme levels 0 and 255 give the largest shift in each direction.
    pattern.resize(2, 1);
    pattern.setInt(0, 0, 0);
    pattern.setInt(1, 0, 255);
    // Level 0 shifts 60 by -64 to -4, nearest to 0. Level 255 shifts it by +64 to 124, nearest to
    // 100.
    EXPECT_EQ(gradient.findBestMatchingEntryHalftone(60, 60, 60, 0, 0, &pattern)->paletteIndex, 0);
    EXPECT_EQ(gradient.findBestMatchingEntryHalftone(60, 60, 60, 1, 0, &pattern)->paletteIndex, 100);
    // Without a pattern the colour stays at 60, which is 40 from 100 and 60 from 0. An empty
    // pattern has no cells to read and is treated the same way.
    EXPECT_EQ(gradient.findBestMatchingEntryHalftone(60, 60, 60, 0, 0, nullptr)->paletteIndex, 100);
    THalftonePattern empty;
    EXPECT_EQ(gradient.findBestMatchingEntryHalftone(60, 60, 60, 0, 0, &empty)->paletteIndex, 100);
}

TEST(Gradient, CyclingPositions)
{
    TGradient gradient(fctIndexedColor);
    SetSlots(gradient, {4, 5, 6});
    EXPECT_EQ(gradient.resetCycleIndex(), 4);
    // With false the call answers the current position without moving; with true it steps first
    // and then answers. From position 0 a step back wraps to 6, and the steps forward then give 4
    // and 5.
    EXPECT_EQ(gradient.getCycledPreviousPaletteIndex(false), 4);
    EXPECT_EQ(gradient.getCycledPreviousPaletteIndex(true), 6);
    EXPECT_EQ(gradient.getCycledNextPaletteIndex(false), 6);
    EXPECT_EQ(gradient.getCycledNextPaletteIndex(true), 4);
    EXPECT_EQ(gradient.getCycledNextPaletteIndex(true), 5);
    // Positions outside the list are clamped to its ends, 2 and 0, rather than wrapped.
    gradient.setCycleIndex(99);
    EXPECT_EQ(gradient.currentCycleIndex(), 2);
    gradient.setCycleIndex(-4);
    EXPECT_EQ(gradient.currentCycleIndex(), 0);
}

TEST(Gradient, ScrollMovesRangeColoursTowardsTheLastSlot)
{
    TRGBTable8 table = GrayTable();
    TGradient gradient(fctIndexedColor);
    gradient.setRange(9, 6);
    gradient.scrollGradientColors(table);
    // Entries 9..6 held 9, 8, 7, 6: every colour moves one entry towards 6,
    // the colour of entry 6 wraps to 9.
    EXPECT_EQ(table[9].red, 6);
    EXPECT_EQ(table[8].red, 9);
    EXPECT_EQ(table[7].red, 8);
    EXPECT_EQ(table[6].red, 7);
    EXPECT_EQ(table[5].red, 5);
    EXPECT_EQ(table[10].red, 10);

    // A fresh table is needed because scrolling changes the table passed in.
    table = GrayTable();
    gradient.setRange(2, 4);
    gradient.scrollGradientColors(table);
    // In a rising range the colours move upwards: entry 3 gets 2, entry 4 gets 3, and the colour
    // of entry 4 wraps to entry 2.
    EXPECT_EQ((std::vector<int32_t>{table[2].red, table[3].red, table[4].red}), (std::vector<int32_t>{4, 2, 3}));

    // Not a range, or a single slot: nothing moves.
    table = GrayTable();
    // Indexes 2 and 4 are two apart and so form no range; the single comparison at the end covers
    // both calls that must change nothing.
    SetSlots(gradient, {2, 4});
    gradient.scrollGradientColors(table);
    gradient.setRange(3, 3);
    gradient.scrollGradientColors(table);
    EXPECT_TRUE(RgbTablesEqual(table, GrayTable()));
}

TEST(Gradient, FrameRemapsOntoTheGradient)
{
    TFrame frame;
    frame.resize(4, 1);
    frame.setPalette(GrayTable(), fpsOverrideBackup);
    for (int32_t x = 0; x < 4; ++x)
        frame.setPixel(x, 0, static_cast<uint8_t>(x * 80)); // 0, 80, 160, 240
    TGradient gradient(fctIndexedColor);
    // Two keys far apart make the nearest slot plain: 80 is 70 from 10 but 170 from 250, and 240
    // is only 10 from 250.
    SetSlots(gradient, {10, 250});
    gradient.update(GrayTable());

    // Without a mask all pixels are candidates except those with index 160. That pixel would
    // otherwise become 250, so its staying at 160 shows that it was skipped.
    frame.remapColors(gradient, nullptr, 160);
    EXPECT_EQ(frame.getPixel(0, 0), 10);
    EXPECT_EQ(frame.getPixel(1, 0), 10);
    EXPECT_EQ(frame.getPixel(2, 0), 160); // the transparent colour stays
    EXPECT_EQ(frame.getPixel(3, 0), 250);
    // Remapping rewrites pixel indexes and leaves the frame's palette as it was.
    EXPECT_TRUE(RgbTablesEqual(*frame.getRgbTablePtr(), GrayTable()));

    // The first remap has overwritten the pixels, so they are set again before the mask is tried.
    for (int32_t x = 0; x < 4; ++x)
        frame.setPixel(x, 0, static_cast<uint8_t>(x * 80));
    TBooleanMap mask;
    // The mask starts all false and selects only pixel 3, so pixel 0 keeps 0 where the unmasked
    // call gave 10.
    mask.resize(4, 1, false);
    mask.setValue(3, 0);
    // No byte pixel can equal -1, so this call has no transparent index.
    frame.remapColors(gradient, &mask, -1);
    EXPECT_EQ(frame.getPixel(0, 0), 0);
    EXPECT_EQ(frame.getPixel(3, 0), 250);
}
