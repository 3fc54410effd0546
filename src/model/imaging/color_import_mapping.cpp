/*
 * Links the used colours of an imported palette to slots of a project palette. The constructor
 * fixes which colours are used, which project slots already hold an imported colour and where the
 * unused runs lie. Linking and unlinking then change the two index maps, the final palette and the
 * present and added counters together, and rebuild the list of missing colours from the maps.
 * Automatic placement starts from a cleared mapping, links equal colours first and fills unused
 * runs afterwards.
 */
#include "model/imaging/color_import_mapping.h"

#include <algorithm>
#include <climits>

// Counts are read by colour index, so neither statistics object may have been sorted beforehand.
TColorImportMapping::TColorImportMapping(const TRGBTable8& projectTable, const TBitmapStatistics& projectUse,
                                         const TRGBTable8& importTable, const TBitmapStatistics& importUse)
    : FRGBTableProject(projectTable), FRGBTableToImport(importTable)
{
    FProjectTransparent = projectUse.transparentColor();
    FImportTransparent = importUse.transparentColor();
    for (int32_t i = 0; i < 256; ++i) {
        FProjectUsed[i] = projectUse.colorCounts()[i] > 0;
        FImportUsed[i] = importUse.colorCounts()[i] > 0;
    }
    // The project's runs of unused slots, longest first.
    TBitmapStatistics runs;
    // Unused slots are worked out from the counts because setColorCounts does not refresh the
    // flags of a statistics object.
    TBoolArray8 unused{};
    for (int32_t i = 0; i < 256; ++i)
        unused[i] = projectUse.colorCounts()[i] <= 0;
    runs.setUnusedColors(unused);
    runs.detectedUnusedBlocks();
    FUnusedBlocks = runs.unusedBlocks();

    for (int32_t i = 0; i < 256; ++i) {
        if (!FImportUsed[i])
            continue;
        ++FRequiredColors;
        // The import's transparent colour counts as matching only if both palettes use the same
        // transparent index and hold the same colour there. An equal colour in an ordinary slot
        // would not be transparent.
        if (i == FImportTransparent &&
            (i != FProjectTransparent || !sameColor(FRGBTableProject[i], FRGBTableToImport[i])))
            continue;
        // Only the lowest equal slot is flagged, so a colour repeated in the project palette gives
        // one match and not several.
        for (int32_t slot = 0; slot < 256; ++slot)
            if (sameColor(FRGBTableProject[slot], FRGBTableToImport[i])) {
                FMatchingProjectColors[slot] = true;
                break;
            }
    }
    resetMapping();
}

bool TColorImportMapping::sameColor(const TRGBTableEntry& a, const TRGBTableEntry& b) const
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool TColorImportMapping::usedInImport(int32_t index) const
{
    return FImportUsed[index];
}

bool TColorImportMapping::usedInProject(int32_t slot) const
{
    return FProjectUsed[slot];
}

void TColorImportMapping::resetMapping()
{
    FImportToProjectColorMap.fill(-1);
    FProjectToImportColorMap.fill(-1);
    FCountedPresent.fill(false);
    FPresentColors = 0;
    FAddedColors = 0;
    FFinalRgbTable = FRGBTableProject;
    rebuildMissingColors();
}

void TColorImportMapping::rebuildMissingColors()
{
    // Built anew from the map in ascending index order, so the maps must be updated before this is
    // called.
    FMissingColors.clear();
    for (int32_t i = 0; i < 256; ++i)
        if (usedInImport(i) && FImportToProjectColorMap[i] == -1)
            FMissingColors.push_back(i);
    // The transparent colour goes last.
    const auto transparent = std::find(FMissingColors.begin(), FMissingColors.end(), FImportTransparent);
    // The rotation keeps the order of the others: {2, 5, 9} with 5 transparent becomes {2, 9, 5}.
    // A transparent index of -1 is not found and changes nothing.
    if (FMissingColors.size() >= 2 && transparent != FMissingColors.end())
        std::rotate(transparent, transparent + 1, FMissingColors.end());
}

void TColorImportMapping::assignColor(int32_t slot, bool force)
{
    if (slot < 0 || slot > 255 || FMissingColors.empty() || FProjectToImportColorMap[slot] != -1)
        return;
    int32_t color = -1;
    bool present = false;
    if (slot == FProjectTransparent && FImportTransparent != -1) {
        // The transparent slot takes only the import's transparent colour.
        if (FImportToProjectColorMap[FImportTransparent] != -1 || !usedInImport(FImportTransparent))
            return;
        color = FImportTransparent;
        present = true;
    } else if (FMatchingProjectColors[slot]) {
        // An equal colour still waiting is preferred over the front of the list. If it has been
        // placed already, a used slot takes another colour only when forced.
        for (int32_t candidate : FMissingColors)
            if (sameColor(FRGBTableToImport[candidate], FRGBTableProject[slot])) {
                color = candidate;
                present = true;
                break;
            }
        if (color == -1) {
            if (usedInProject(slot) && !force)
                return;
            color = FMissingColors.front();
        }
    } else {
        color = FMissingColors.front();
        present = sameColor(FRGBTableToImport[color], FRGBTableProject[slot]);
    }
    // Automatic placement never overwrites a colour the project uses.
    if (!force && usedInProject(slot) && !present)
        return;
    FImportToProjectColorMap[color] = slot;
    FProjectToImportColorMap[slot] = color;
    // Remembers which counter this link raised, so that unassignColor lowers the same one.
    FCountedPresent[slot] = present;
    // The transparent slot keeps the project's own colour; only the link is recorded.
    if (slot != FProjectTransparent)
        FFinalRgbTable[slot] = FRGBTableToImport[color];
    ++(present ? FPresentColors : FAddedColors);
    rebuildMissingColors();
}

void TColorImportMapping::unassignColor(int32_t slot)
{
    if (slot < 0 || slot > 255 || FProjectToImportColorMap[slot] == -1)
        return;
    const int32_t color = FProjectToImportColorMap[slot];
    --(FCountedPresent[slot] ? FPresentColors : FAddedColors);
    FFinalRgbTable[slot] = FRGBTableProject[slot];
    FImportToProjectColorMap[color] = -1;
    FProjectToImportColorMap[slot] = -1;
    FCountedPresent[slot] = false;
    rebuildMissingColors();
}

void TColorImportMapping::assignPresentColors()
{
    for (int32_t slot = 0; slot < 256; ++slot)
        if (slot == FProjectTransparent || (FProjectToImportColorMap[slot] == -1 && FMatchingProjectColors[slot]))
            assignColor(slot, false);
}

void TColorImportMapping::reset()
{
    resetMapping();
    assignPresentColors();
}

void TColorImportMapping::autoPlace()
{
    resetMapping();
    assignPresentColors();
    for (const TRange& run : FUnusedBlocks) {
        // Slots already taken by present colours are passed over, because assignColor refuses a
        // linked slot. The missing list shrinks with each link, which ends the loop early.
        for (int32_t slot = run.startIndex; slot <= run.endIndex && !FMissingColors.empty(); ++slot)
            assignColor(slot, false);
        if (FMissingColors.empty())
            break;
    }
}

void TColorImportMapping::mapLeftToNearest()
{
    // Distances are squared RGB differences, at most 3 * 255 * 255 = 195075, and the lowest slot
    // wins a tie. Several colours may share a slot, so only the import-to-project map is written;
    // the missing list, the reverse map and the counters stay as they were.
    for (int32_t color : FMissingColors) {
        int32_t best = 0;
        int32_t bestDistance = INT32_MAX;
        for (int32_t slot = 0; slot < 256; ++slot) {
            const int32_t r = FRGBTableToImport[color].red - FFinalRgbTable[slot].red;
            const int32_t g = FRGBTableToImport[color].green - FFinalRgbTable[slot].green;
            const int32_t b = FRGBTableToImport[color].blue - FFinalRgbTable[slot].blue;
            const int32_t distance = r * r + g * g + b * b;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = slot;
            }
        }
        FImportToProjectColorMap[color] = best;
    }
}

TColorImportMapping::TLeftState TColorImportMapping::leftState() const
{
    if (FMissingColors.empty())
        return lsNone;
    if (FMissingColors.size() == 1 && FMissingColors.front() == FImportTransparent)
        return lsOnlyTransparent;
    return lsSome;
}
