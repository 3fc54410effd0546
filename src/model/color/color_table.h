#pragma once

#include "base/hash_map.h"
#include "base/types.h"
#include "model/color/nearest_answer_cache.h"
#include "model/color/nearest_color_search.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TColorTable;

// Produces the swap map that orders a whole palette by colour. The colour
// sorters register it at start-up; until then `sort` leaves the table alone.
using TPaletteSortFunction = std::function<TIntArray8(const TColorTable&)>;

// A 256-entry palette with cached nearest-colour searches by perceived
// distance and the palette edits of tools, paint modes and dialogs.
//
// Two settings shape every write of a single entry: the channel bit depths
// (entries are reduced to the project's bits per channel) and grayOnly (the
// table of an alpha plane, whose entries are grays). Every change of the
// entries empties both caches, so cached answers always belong to the
// current entries. User-interface thread only: no locks.
class TColorTable
{
public:
    TColorTable();

    // --- State -----------------------------------------------------------

    void invalidateCaches();
    const TRGBTable8* getRGBTablePtr() const { return &FRGBTable; }
    const TRGBTable8& rgbTable() const { return FRGBTable; }
    // Nothing happens (caches kept) when the entries are already these.
    void setPalette(const TRGBTable8& rgbTable);
    TByteArray8 getBrightnessValues() const;
    void rebitChannels(int32_t redBits, int32_t greenBits, int32_t blueBits);

    bool grayOnly() const { return FGrayOnly; }
    void setGrayOnly(bool value) { FGrayOnly = value; }
    const TChannelBitDepthSettings& channelBitDepthSettings() const { return FChannelBitDepthSettings; }
    void setChannelBitDepthSettings(const TChannelBitDepthSettings& value) { FChannelBitDepthSettings = value; }

    // --- Nearest-colour searches (lowest index wins ties) ----------------
    // colorToSkip is an index, or -1 for none.

    uint8_t getNearestColor(uint8_t r, uint8_t g, uint8_t b, uint8_t startIndex, uint8_t endIndex,
                            int32_t colorToSkip);
    uint8_t getNearestColor(uint8_t r, uint8_t g, uint8_t b, int32_t colorToSkip);
    uint8_t getNearestColor(const TRGBTableEntry& entry, int32_t colorToSkip);
    uint8_t getNearestColor(uint32_t colorRGB, int32_t colorToSkip);
    // The same search without the answer cache, for callers that keep their
    // own answers (a whole-image remap, nearest_color_memo.h).
    uint8_t findNearestColor(uint8_t r, uint8_t g, uint8_t b, uint8_t startIndex, uint8_t endIndex,
                             int32_t colorToSkip) const;

    uint8_t getNearestColorHsb(int32_t h, int32_t s, int32_t b, int32_t colorToSkip);
    uint8_t getNearestColorHsb(int32_t h, int32_t s, int32_t b, uint8_t startIndex, uint8_t endIndex,
                               int32_t colorToSkip);

    uint8_t getNearestColorAlphaResolve(uint8_t backgroundColorIndex, uint8_t r, uint8_t g, uint8_t b,
                                        uint8_t alpha, uint8_t maxAlphaToBeTransparent,
                                        int32_t colorToSkip);
    // The colour getNearestColorAlphaResolve looks for when it blends: the
    // pixel at `alpha` over the background entry.
    TRGBTableEntry blendOverEntry(uint8_t backgroundColorIndex, uint8_t r, uint8_t g, uint8_t b,
                                  uint8_t alpha) const;
    // Flags startIndex and every other index (but colorToSkip) within
    // `tolerance` perceived distance of it.
    TByteArray8 getNearestColorsByTolerance(uint8_t startIndex, double tolerance, int32_t colorToSkip);
    // Uncached and without skip; the highest index wins ties.
    uint8_t findBestMatchFromTail(uint8_t r, uint8_t g, uint8_t b) const;

    // --- Derived colours: each returns the nearest index -----------------

    uint8_t getBrighterColor(uint8_t index, int32_t percent, int32_t colorToSkip);
    uint8_t getHueShiftedColor(uint8_t index, int32_t percent, int32_t colorToSkip);
    uint8_t getSaturationShiftedColor(uint8_t index, int32_t percent, int32_t colorToSkip);
    uint8_t getTranslucentColor(uint8_t index1, uint8_t index2, int32_t percent, int32_t colorToSkip);
    uint8_t getGrayColor(uint8_t index1, int32_t colorToSkip);
    uint8_t getInvertedColor(uint8_t index1, int32_t colorToSkip);
    uint8_t getDifferenceColor(uint8_t index1, uint8_t index2, int32_t colorToSkip);
    // scale runs 0..1 from index1 to index2.
    uint8_t getBetweenColor(uint8_t index1, uint8_t index2, double scale, int32_t colorToSkip);

    // --- Entries -----------------------------------------------------------

    void setColorRGB(uint8_t index, uint32_t colorRGB);
    void setColorRGB(uint8_t index, int32_t r, int32_t g, int32_t b);
    void setColorHSB(uint8_t index, int32_t h, int32_t s, int32_t v);
    void setColorHSL(uint8_t index, int32_t h, int32_t s, int32_t l);
    void setColorEntry(uint8_t index, const TRGBTableEntry& entry);

    uint32_t getColorRGB(uint8_t index) const;
    void getColorRGB(uint8_t index, int32_t& r, int32_t& g, int32_t& b) const;
    TRGBTableEntry getColorEntry(uint8_t index) const { return FRGBTable[index]; }
    uint32_t getWebColor(uint8_t index) const { return getColorRGB(index); }
    void getColorHSB(uint8_t index, int32_t& h, int32_t& s, int32_t& v) const;
    void getColorHSL(uint8_t index, int32_t& h, int32_t& s, int32_t& l) const;
    void getColorLAB(uint8_t index, float& cieL, float& cieA, float& cieB) const;

    // Entries index..254 move up; the old entry 255 is dropped.
    void insertColor(uint8_t index, const TRGBTableEntry& rgbTableEntry);
    // Entries after index move down; entry 255 keeps its value.
    TRGBTableEntry deleteColor(uint8_t index);
    void copy(uint8_t source, uint8_t dest);
    void swap(uint8_t source, uint8_t dest);
    // swapMap[i] names the old index whose colour moves to i, -1 for none.
    void applySwapMap(const TIntArray8& swapMap);
    // True when every one of the first colorCount colours of rgbTable has an
    // exact match here.
    bool includes(const TRGBTable8& rgbTable, int32_t colorCount);

    // --- Whole-table and selection edits -----------------------------------

    // startIndex -1 means the whole table. Returns the swap map of the moves.
    TIntArray8 flip(int32_t startIndex, int32_t endIndex);
    TIntArray8 flipHorizontal(const TBoolArray8& selection, int32_t lineWidth);
    void gray(int32_t startIndex, int32_t endIndex);
    void gray(const TBoolArray8& selection);
    void Invert();
    void Invert(const TBoolArray8& selection);
    void fillRgb(const TBoolArray8& selection, int32_t r, int32_t g, int32_t b);
    void fillWithGrayRamp();
    void createGrayRamp(int32_t channelBits);

    // Ramps between the entries index and index + length - 1, writing every
    // step-th entry between them (step 16 walks a column of a 16-wide grid).
    void ramp(int32_t index, int32_t length, int32_t step);
    void RampHSV(int32_t index, int32_t length, int32_t step);
    void RampHSL(int32_t index, int32_t length, int32_t step);
    // Ramps between the first and the last selected entry.
    void ramp(const TBoolArray8& selection);
    void RampHSV(const TBoolArray8& selection);
    void RampHSL(const TBoolArray8& selection);

    // Orders the palette by colour through the registered sorter.
    void sort();
    static void setPaletteSorter(TPaletteSortFunction sorter);

    // Cache sizes, for tests and diagnostics.
    size_t nearestColorCacheCount() const { return FNearestColorCache.size(); }
    size_t processingCacheCount() const { return FProcessingCache.size(); }

private:
    enum class TRampSpace { rgb, hsb, hsl };

    // The entries' search data, brought up to date by the first search after
    // a change.
    const TNearestColorSearch& search() const;

    uint8_t nearestByHsl(int32_t h, int32_t s, int32_t l, uint8_t startIndex, uint8_t endIndex,
                         int32_t colorToSkip);
    uint8_t shiftedColor(int32_t kind, uint8_t index, int32_t percent, int32_t colorToSkip);
    void storeAnswer(THashMap<int64_t, uint8_t>& cache, int64_t key, uint8_t answer);
    void readComponents(uint8_t index, TRampSpace space, int32_t (&components)[3]) const;
    void writeComponents(uint8_t index, TRampSpace space, const int32_t (&components)[3]);
    void rampRange(int32_t index, int32_t length, int32_t step, TRampSpace space);
    void rampSelection(const TBoolArray8& selection, TRampSpace space);
    void installRaw(const TRGBTable8& entries);

    TRGBTable8 FRGBTable{};
    TNearestAnswerCache FNearestColorCache;
    THashMap<int64_t, uint8_t> FProcessingCache;
    bool FGrayOnly = false;
    TChannelBitDepthSettings FChannelBitDepthSettings;
    mutable TNearestColorSearch FSearch; // a cache: brought up to date by const searches too
    mutable bool FSearchValid = false;
};

// Palette selections on the clipboard as the text
// "PALETTE-SELECTION:0=#RRGGBB;1=#RRGGBB;..." (positions in list order).
class TClipboardUtils
{
public:
    static QString paletteSelectionText(const std::vector<uint32_t>& colors);
    // Replaces the clipboard text through the UI services (core/ui_services.h).
    static void storeRGBColors(const std::vector<uint32_t>& colors);
};
