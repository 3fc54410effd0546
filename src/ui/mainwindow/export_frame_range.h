#pragma once

#include <QString>

#include <cstdint>

struct TFrameExportSettings;

// The frames an animation export hands its writer: the 0-based first frame
// and the count (0: every frame).
struct TExportFrameRange
{
    int32_t firstFrame = 0;
    int32_t framesToProcess = 0;
};

// The stored range clamped to the project; a last frame before the first
// writes from the first to the project's last frame, never past it.
TExportFrameRange ExportFrameRange(const TFrameExportSettings& settings, int32_t frameCount);

// The 1-based frames of an image series: unset ends (below 1) are the
// project's first and last frame.
struct TImageSeriesFrames
{
    int32_t first = 1;
    int32_t last = 1;
};
TImageSeriesFrames ImageSeriesFrames(const TFrameExportSettings& settings, int32_t frameCount);

// The numbers of an image series' file names: counted from the start text
// as an integer (0 when it is not one), each left-padded with "0" to the
// start text's length.
class TImageSeriesNumbering
{
public:
    explicit TImageSeriesNumbering(const QString& startIndexText);

    QString current() const;
    void advance() { ++FNumber; }

private:
    int64_t FNumber = 0;
    qsizetype FWidth = 0;
};
