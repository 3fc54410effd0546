#pragma once

// The drawing grids of a project, as plain records: the project owns them,
// the canvas draws them, the project file and the preferences store them.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

enum TGridEntryMode : int32_t { grBox, grPattern, grSingleVerticalRule };

class TGridEntry
{
public:
    // Cells of a pattern: at most 16384 are used (128 x 128, for one).
    static constexpr int32_t PatternCapacity = 16385;

    struct TGridLines
    {
        bool left = false;
        bool top = false;
    };

    uint32_t color = 0;
    bool enabled = false;
    TGridEntryMode mode = grBox;
    bool horizontalRule = false;
    bool verticalRule = false;
    int32_t singleVerticalRulePos = 0;
    // Zoom range in which the grid shows; 0 = no limit.
    int32_t zoomStartLimit = 0;
    int32_t zoomEndLimit = 0;
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t patternWidth = 0;
    int32_t patternHeight = 0;
    // Region numbers, patternWidth per row.
    std::array<uint8_t, PatternCapacity> pattern{};
    std::array<TGridLines, PatternCapacity> patternGridLines{};

    // Every field, both arrays included.
    void assign(const TGridEntry& other) { *this = other; }
};

class TGridSettings
{
public:
    bool enabled = false;
    bool showPatternRepeatGrid = false;
    uint32_t patternRepeatGridColor = 0;
    std::vector<std::unique_ptr<TGridEntry>> grids;

    int32_t getEnabledGridCount() const;
    // Indexes outside the list are ignored.
    void toggleGridEntry(int32_t idx);
    // The first box grid of that cell size, enabled or not; null when none.
    TGridEntry* findBoxGrid(int32_t width, int32_t height) const;
    // The last enabled entry (the lowest on display); -1 when none is enabled.
    int32_t findLowestEnabledIndex() const;
};
