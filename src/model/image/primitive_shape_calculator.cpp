#include "model/image/primitive_shape_calculator.h"

#include <algorithm>

void TPrimitiveShapeCalculator::reset()
{
    FDots.clear();
    FDotCount = 0;
    FScanlineAreas.clear();
    FContentArea = TRectangle{};
    FOverallArea = TRectangle{};
}

TPoint TPrimitiveShapeCalculator::getDot(int32_t index) const
{
    if (index < 0 || index >= FDotCount)
        return UndefinedPoint;
    return FDots[static_cast<size_t>(index)];
}

void TPrimitiveShapeCalculator::initScanlineAreas(int32_t rowCount)
{
    FScanlineAreas.assign(static_cast<size_t>(std::max(rowCount, 0)), TScanlineArea{});
}

void TPrimitiveShapeCalculator::updateAreas()
{
    FContentArea = TRectangle{};
    FOverallArea = TRectangle{};
    for (size_t row = 0; row < FScanlineAreas.size(); ++row) {
        const TScanlineArea& span = FScanlineAreas[row];
        if (span.width <= 0)
            continue;
        const auto y = static_cast<int32_t>(row);
        FContentArea.include(TPoint{span.offset, y});
        FContentArea.include(TPoint{span.offset + span.width - 1, y});
    }
    if (FDotCount > 0) {
        FContentArea = TRectangle{};
        for (int32_t i = 0; i < FDotCount; ++i)
            FContentArea.include(FDots[static_cast<size_t>(i)]);
    }
    if (!FContentArea.isEmpty())
        FOverallArea = TRectangle::fromValues(0, 0, FContentArea.left + FContentArea.width,
                                              FContentArea.top + FContentArea.height);
}

void TPrimitiveShapeCalculator::removeEmptyScanlines()
{
    std::erase_if(FScanlineAreas, [](const TScanlineArea& span) { return span.width <= 0; });
}
