/*
 * Turns stored 1-based frame settings into the ranges exports use, and counts file numbers as
 * zero-padded text.
 */
#include "ui/mainwindow/export_frame_range.h"

#include <algorithm>

#include "model/project/project.h"

TExportFrameRange ExportFrameRange(const TFrameExportSettings& settings, int32_t frameCount)
{
    TExportFrameRange range;
    // Also keeps the bounds of the clamp below in order, which needs a frameCount of at least 1.
    if (!settings.hasIndivdualFrameRange() || frameCount < 1)
        return range;
    const int32_t first = std::clamp(settings.firstFrame, 1, frameCount);
    // With 10 frames, a stored 4 to 20 gives 4 to 10, hence firstFrame 3 and framesToProcess 7.
    const int32_t last = settings.lastFrame < first ? frameCount : std::min(settings.lastFrame, frameCount);
    range.firstFrame = first - 1;
    range.framesToProcess = last - first + 1;
    return range;
}

TImageSeriesFrames ImageSeriesFrames(const TFrameExportSettings& settings, int32_t frameCount)
{
    TImageSeriesFrames frames;
    frames.first = settings.firstFrame < 1 ? 1 : std::min(settings.firstFrame, frameCount);
    frames.last = settings.lastFrame < 1 ? frameCount : std::min(settings.lastFrame, frameCount);
    return frames;
}

TImageSeriesNumbering::TImageSeriesNumbering(const QString& startIndexText) : FWidth(startIndexText.size())
{
    bool isNumber = false;
    const int64_t number = startIndexText.toLongLong(&isNumber);
    FNumber = isNumber ? number : 0;
}

QString TImageSeriesNumbering::current() const
{
    // "007" counts on as "008"; a number longer than the width is not cut.
    return QString::number(FNumber).rightJustified(FWidth, u'0');
}
