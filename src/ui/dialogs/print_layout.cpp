/*
 * Works out the frame size on paper and the whole columns and rows once, in the constructor; the
 * other methods derive page counts and positions from these. The width comes from the chosen
 * sizing, the height from the project's proportions. A frame side below 1 makes framesPerPage
 * return 0, which the other methods take as nothing to print.
 */
#include "ui/dialogs/print_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Casting a double outside the range of int32_t is undefined, so the value is limited first.
int32_t ClampToInt(double value)
{
    return static_cast<int32_t>(std::clamp(std::trunc(value), double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

} // namespace

TPrintLayout::TPrintLayout(const TPrintRequest& request) : FRequest(request)
{
    const int32_t usableWidth = request.page.usableWidth();
    const int32_t usableHeight = request.page.usableHeight();
    switch (request.sizing) {
    case TPrintFrameSizing::ByWidth:
        FFrameWidth = ClampToInt(double(request.imageWidthMm) * 100);
        break;
    // 320 pixels at 80 dpi are 4 inches or 101.6 mm, which gives 10100.
    case TPrintFrameSizing::ByResolution:
        // Whole millimetres.
        FFrameWidth = request.dpi > 0
                          ? ClampToInt(std::trunc(double(request.projectWidth) / request.dpi * 25.4) * 100)
                          : 0;
        break;
    case TPrintFrameSizing::ByFramesPerRow:
        // Each frame pays for one gap, the last one too: 16000 across 5 frames is 3200 less 200,
        // so 3000, and the division below finds 5 columns again.
        FFrameWidth = request.framesPerRow > 0 ? ClampToInt(double(usableWidth) / request.framesPerRow - Gap) : 0;
        break;
    }
    FFrameHeight = request.projectWidth > 0
                       ? ClampToInt(double(int64_t{request.projectHeight} * FFrameWidth / request.projectWidth))
                       : 0;
    if (FFrameWidth < 1 || FFrameHeight < 1)
        return;
    // Whole rows and columns of frames with their gaps.
    FColumns = std::max(usableWidth / (FFrameWidth + Gap), 0);
    FRows = std::max(usableHeight / (FFrameHeight + Gap), 0);
}

int32_t TPrintLayout::framesPerPage() const
{
    if (FFrameWidth < 1 || FFrameHeight < 1)
        return 0;
    // A frame larger than the printable area either way gets a page of its own.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{FColumns} * FRows, 1, std::numeric_limits<int32_t>::max()));
}

int32_t TPrintLayout::frameCount() const
{
    return std::max(FRequest.lastFrame - FRequest.firstFrame + 1, 0);
}

int32_t TPrintLayout::pageCount() const
{
    const int32_t perPage = framesPerPage();
    // Rounds up: 11 frames at 5 to a page need 3 pages.
    return perPage > 0 ? (frameCount() + perPage - 1) / perPage : 0;
}

bool TPrintLayout::canPrint() const
{
    return framesPerPage() > 0 && frameCount() > 0;
}

TPrintPlacement TPrintLayout::placement(int32_t n) const
{
    TPrintPlacement result;
    const int32_t perPage = framesPerPage();
    if (perPage <= 0 || n < 0)
        return result;
    result.page = n / perPage;
    const int32_t onPage = n % perPage;
    // One frame to a page (no whole column or row fits) sits at the corner.
    const int32_t columns = std::max(FColumns, 1);
    // With 5 columns, frame 7 of a page lands in column 2 of row 1, both counted from 0.
    result.left = FRequest.page.marginLeft + onPage % columns * (FFrameWidth + Gap);
    result.top = FRequest.page.marginTop + onPage / columns * (FFrameHeight + Gap);
    return result;
}

QString TPrintLayout::frameSizeText() const
{
    return QString::number(FFrameWidth / 100) + QLatin1Char('x') + QString::number(FFrameHeight / 100);
}

QString TPrintLayout::pageSizeText() const
{
    return QString::number(FRequest.page.width / 100) + QLatin1Char('x') + QString::number(FRequest.page.height / 100);
}
