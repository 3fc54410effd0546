#pragma once

// TColorImportMapping: places the colours of a foreign palette into a
// project palette. Colours the project already holds are matched; the others
// ("missing") go to slots the user clicks, or "Auto" puts them into the
// longest runs of unused slots. Two index maps, kept inverse to each other,
// link imported colours and project slots; the final palette is the project
// palette with the placed colours written in.

#include <cstdint>
#include <vector>

#include "base/numeric.h"
#include "base/pixel_types.h"
#include "model/imaging/bitmap_statistics.h"

class TColorImportMapping
{
public:
    enum TLeftState : uint8_t { lsNone, lsOnlyTransparent, lsSome };

    // projectUse counts the project's colours (its transparentColor is the
    // project's transparent index, -1 for none); importUse the imported ones
    // (its transparentColor the import's transparent index or -1).
    TColorImportMapping(const TRGBTable8& projectTable, const TBitmapStatistics& projectUse,
                        const TRGBTable8& importTable, const TBitmapStatistics& importUse);

    // Links the first missing colour that suits the slot (force: a click, which
    // may give a used slot an unequal colour).
    void assignColor(int32_t slot, bool force);
    void unassignColor(int32_t slot);
    void resetMapping();
    void assignPresentColors();
    // Present colours first, then the missing ones into the unused runs, longest first.
    void autoPlace();
    // "Reset": the present colours only.
    void reset();
    // Every used, unmapped colour to the slot of its nearest final colour.
    void mapLeftToNearest();

    const TRGBTable8& finalTable() const { return FFinalRgbTable; }
    const TIntArray8& importToProject() const { return FImportToProjectColorMap; }
    const TIntArray8& projectToImport() const { return FProjectToImportColorMap; }
    const std::vector<int32_t>& missingColors() const { return FMissingColors; }
    int32_t requiredCount() const { return FRequiredColors; }
    int32_t presentCount() const { return FPresentColors; }
    int32_t addedCount() const { return FAddedColors; }
    int32_t leftCount() const { return static_cast<int32_t>(FMissingColors.size()); }
    bool allPresent() const { return FPresentColors == FRequiredColors; }
    TLeftState leftState() const;
    bool isMatching(int32_t slot) const { return FMatchingProjectColors[slot]; }

private:
    void rebuildMissingColors();
    bool usedInImport(int32_t index) const;
    bool usedInProject(int32_t slot) const;
    bool sameColor(const TRGBTableEntry& a, const TRGBTableEntry& b) const;

    TRGBTable8 FRGBTableProject{};
    TRGBTable8 FRGBTableToImport{};
    TRGBTable8 FFinalRgbTable{};
    TBoolArray8 FProjectUsed{};
    TBoolArray8 FImportUsed{};
    int32_t FProjectTransparent = -1;
    int32_t FImportTransparent = -1;
    TBlockArray FUnusedBlocks;
    TBoolArray8 FMatchingProjectColors{};
    TIntArray8 FImportToProjectColorMap{};
    TIntArray8 FProjectToImportColorMap{};
    // Whether each mapped slot's link counted as present.
    TBoolArray8 FCountedPresent{};
    std::vector<int32_t> FMissingColors;
    int32_t FRequiredColors = 0;
    int32_t FPresentColors = 0;
    int32_t FAddedColors = 0;
};
