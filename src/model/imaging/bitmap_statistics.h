#pragma once

// TBitmapStatistics: how often each of the 256 colour indexes is used in
// indexed frames, and what follows from it (used and unused colours, an
// ordering by usage, runs of unused indexes). Counts only ever grow until
// reset, so several frames, containers or projects can be added up.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/types.h"

class TFrame;
class TFrameContainer;
class TFramePlanes;

// A run of consecutive palette indexes, both ends inclusive.
struct TRange
{
    int32_t startIndex = 0;
    int32_t endIndex = 0;
    int32_t length = 0;

    friend bool operator==(const TRange&, const TRange&) = default;
};
using TBlockArray = std::vector<TRange>;

// What the statistics need of a tile library: all tiles laid out left to
// right and top to bottom in one new colour frame (and an alpha frame when the
// library has alpha), both handed to the caller. tilesPerLine -1 lets the
// library choose the sheet width. The tile-map engine implements this.
class ITileSheetProvider
{
public:
    virtual ~ITileSheetProvider() = default;
    virtual void createTileFrames(const TRGBTable8& colorTable, const TRGBTable8& alphaTable,
                                  std::unique_ptr<TFrame>& colorFrame, std::unique_ptr<TFrame>& alphaFrame,
                                  int32_t tilesPerLine) = 0;
};

// What the statistics read of one project layer; the project implements it.
class IStatisticsLayer
{
public:
    virtual ~IStatisticsLayer() = default;
    // False for a group layer.
    virtual bool hasFrames() const = 0;
    // The stored flag that all frames of the layer share one colour table.
    virtual bool isIndexedColorTablesEqual() const = 0;
    // None when the layer has no frames.
    virtual const TFramePlanes* framePlanes() const = 0;
};

// What the statistics read of a project; the project implements it.
class IStatisticsProject
{
public:
    virtual ~IStatisticsProject() = default;
    virtual bool isTileMappingEnabled() const = 0;
    // The tile library of a tile-map project; none otherwise.
    virtual ITileSheetProvider* tileLibrary() const = 0;
    // The layer stack's stored flag that all layers share one colour table.
    virtual bool isLayerColorPalettesEqual() const = 0;
    // The layers in list order, top layer first.
    virtual std::vector<const IStatisticsLayer*> layers() const = 0;
    // None when there is no active layer.
    virtual const IStatisticsLayer* activeLayer() const = 0;
    // Counted from 1.
    virtual int32_t getActiveFrameIndex() const = 0;
};

class TBitmapStatistics
{
public:
    // Counts every index.
    TBitmapStatistics();
    // Skips transparentColorToIgnore.
    explicit TBitmapStatistics(int32_t transparentColorToIgnore);

    void reset();

    // Each adds to the counts; missing sources count nothing.
    void update(const TFrame* frame);
    // Every frame number once; a single-image container counts its one frame
    // once per number.
    void update(const TFrameContainer* frameContainer);
    void update(const IStatisticsProject& project);
    void update(ITileSheetProvider* tileLibrary);

    // Moves the counts along a palette swap map (entry i names the old index
    // whose colour moved to i, -1 for none).
    void applySwap(const TIntArray8& swapMap);
    // Most used first; afterwards colorCounts follows sortedIndices, not the
    // colour indexes.
    void sort();
    // Runs of unused indexes, longest first.
    void detectedUnusedBlocks();

    const TIntArray8& colorCounts() const { return FColorCounts; }
    void setColorCounts(const TIntArray8& value) { FColorCounts = value; }
    const TIntArray8& sortedIndices() const { return FSortedIndices; }
    const TBoolArray8& usedColors() const { return FUsedColors; }
    void setUsedColors(const TBoolArray8& value) { FUsedColors = value; }
    const TBoolArray8& unusedColors() const { return FUnusedColors; }
    void setUnusedColors(const TBoolArray8& value) { FUnusedColors = value; }
    int32_t usedColorCount() const { return FUsedColorCount; }
    const TBlockArray& unusedBlocks() const { return FUnusedBlocks; }
    int32_t transparentColor() const { return FTransparentColor; }
    void setTransparentColor(int32_t value) { FTransparentColor = value; }
    bool ignoreTransparentColor() const { return FIgnoreTransparentColor; }
    void setIgnoreTransparentColor(bool value) { FIgnoreTransparentColor = value; }

private:
    void updateUsedFlags();
    void updateUsedColorCount();

    TIntArray8 FColorCounts{};
    TIntArray8 FSortedIndices{};
    TBoolArray8 FUsedColors{};
    TBoolArray8 FUnusedColors{};
    int32_t FUsedColorCount = 0;
    TBlockArray FUnusedBlocks;
    int32_t FTransparentColor = -1;
    bool FIgnoreTransparentColor = false;
};
