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

namespace {

int32_t SpanEnd(const TScanlineArea& span)
{
    return span.offset + span.width - 1;
}

} // namespace

void TPrimitiveShapeCalculator::calculateOutlineDots()
{
    if (FDotCount > 0)
        return;
    FDots.clear();
    // Enough for a shape whose rows change by at most a pixel or so; the list
    // grows beyond that when rows swing in and out.
    updateAreas();
    FDots.reserve(static_cast<size_t>(2 * int64_t(FContentArea.width) + 2 * int64_t(FContentArea.height) + 8));
    const auto rowCount = static_cast<int32_t>(FScanlineAreas.size());
    const auto span = [&](int32_t row) -> const TScanlineArea& { return FScanlineAreas[static_cast<size_t>(row)]; };
    const auto filled = [&](int32_t row) { return row >= 0 && row < rowCount && span(row).width > 0; };
    // Adds the dots of row from one position to the other, both included, kept
    // inside the row's own pixels. The list grows as far as the trace needs:
    // a shape whose rows swing in and out has far more outline than its box.
    const auto trace = [&](int32_t row, int32_t from, int32_t to) {
        const int32_t first = span(row).offset;
        const int32_t last = SpanEnd(span(row));
        from = std::clamp(from, first, last);
        to = std::clamp(to, first, last);
        const int32_t step = from <= to ? 1 : -1;
        for (int32_t x = from;; x += step) {
            FDots.push_back(TPoint{x, row});
            if (x == to)
                break;
        }
    };

    // Down the right edge.
    bool firstRow = true;
    int32_t a = 0;
    for (int32_t row = 0; row + 1 < rowCount; ++row) {
        if (!filled(row) || !filled(row + 1))
            continue;
        const int32_t e = SpanEnd(span(row));
        if (firstRow) {
            trace(row, span(row).offset, e);
            firstRow = false;
        } else if (a < e) {
            trace(row, a + 1, e);
        } else if (a == e) {
            trace(row, a, a);
        } else {
            const int32_t next = SpanEnd(span(row + 1));
            trace(row, a - 1, next < a - 1 ? next + 1 : next);
        }
        a = e;
    }
    // Back up the left edge.
    firstRow = true;
    for (int32_t row = rowCount - 1; row >= 1; --row) {
        if (!filled(row) || !filled(row - 1))
            continue;
        const int32_t f = span(row).offset;
        if (firstRow) {
            trace(row, SpanEnd(span(row)), f);
            firstRow = false;
        } else if (f < a) {
            trace(row, a - 1, f);
        } else if (f == a) {
            trace(row, a, a);
        } else {
            const int32_t previous = span(row - 1).offset;
            trace(row, a + 1, previous > a + 1 ? previous - 1 : previous);
        }
        a = f;
    }
    // A shape of one row is its own outline.
    if (FDots.empty()) {
        for (int32_t row = 0; row < rowCount; ++row) {
            if (filled(row)) {
                trace(row, span(row).offset, SpanEnd(span(row)));
                break;
            }
        }
    }
    FDotCount = static_cast<int32_t>(FDots.size());
    updateAreas();
}
