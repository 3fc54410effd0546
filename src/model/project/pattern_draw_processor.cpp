#include "model/project/pattern_draw_processor.h"

#include <algorithm>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"
#include "model/project/project.h"

void TPatternDrawProcessor::updateSettings(const TPatternRepeatSettings& settings, const TProject& project)
{
    FSettings = settings;
    FSettings.patternWidth = project.getWidth();
    FSettings.patternHeight = project.getHeight();
    FSettings.patternRepeatX = std::max(1, FSettings.patternRepeatX);
    FSettings.patternRepeatY = std::max(1, FSettings.patternRepeatY);
}

void TPatternDrawProcessor::applyPatternRepeat(TFrame* colorFrame, TFrame* alphaFrame, TBooleanMap* modificationMap,
                                               const TRectangle& modifiedArea) const
{
    const int32_t cellWidth = FSettings.patternWidth;
    const int32_t cellHeight = FSettings.patternHeight;
    if (cellWidth <= 0 || cellHeight <= 0 || modifiedArea.width <= 0 || modifiedArea.height <= 0)
        return;
    // The modified pixels, folded into the first cell.
    TRectangle cellArea = modifiedArea;
    if (cellArea.width >= cellWidth || cellArea.height >= cellHeight) {
        cellArea = TRectangle::fromValues(0, 0, cellWidth, cellHeight);
    } else {
        cellArea.left = ((cellArea.left % cellWidth) + cellWidth) % cellWidth;
        cellArea.top = ((cellArea.top % cellHeight) + cellHeight) % cellHeight;
        cellArea.width = std::min(cellArea.width, cellWidth - cellArea.left);
        cellArea.height = std::min(cellArea.height, cellHeight - cellArea.top);
    }
    if (colorFrame != nullptr)
        repeatInFrame(*colorFrame, cellArea, modificationMap);
    if (alphaFrame != nullptr)
        repeatInFrame(*alphaFrame, cellArea, modificationMap);
}

void TPatternDrawProcessor::repeatInFrame(TFrame& frame, const TRectangle& cellArea,
                                          TBooleanMap* modificationMap) const
{
    std::vector<uint8_t> row(static_cast<size_t>(cellArea.width));
    for (int32_t y = 0; y < cellArea.height; ++y) {
        frame.getPixels(cellArea.left, cellArea.top + y, row.data(), cellArea.width);
        for (int32_t cellY = 0; cellY < FSettings.patternRepeatY; ++cellY)
            for (int32_t cellX = 0; cellX < FSettings.patternRepeatX; ++cellX) {
                if (cellX == 0 && cellY == 0)
                    continue;
                const int32_t x = cellX * FSettings.patternWidth + cellArea.left;
                const int32_t targetY = cellY * FSettings.patternHeight + cellArea.top + y;
                frame.setPixels(x, targetY, row.data(), cellArea.width);
                if (modificationMap != nullptr)
                    for (int32_t i = 0; i < cellArea.width; ++i)
                        modificationMap->setValue(x + i, targetY);
            }
    }
}
