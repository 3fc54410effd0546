#pragma once

// The arithmetic of the print dialog, without the window: how large one
// frame is on paper and where each frame of a range goes. Every measure is
// in hundredths of a millimetre. Frames sit side by side in rows, 2 mm
// apart both ways, from the top-left corner of the printable area; a page
// holds as many whole rows and columns as fit, and at least one frame.

#include <QString>

#include <cstdint>

enum class TPrintFrameSizing : int32_t { ByWidth, ByResolution, ByFramesPerRow };

struct TPrintPage
{
    // A4 with 25 mm margins.
    int32_t width = 21000;
    int32_t height = 29700;
    int32_t marginLeft = 2500;
    int32_t marginTop = 2500;
    int32_t marginRight = 2500;
    int32_t marginBottom = 2500;

    int32_t usableWidth() const { return width - marginRight - marginLeft; }
    int32_t usableHeight() const { return height - marginBottom - marginTop; }
};

struct TPrintRequest
{
    TPrintPage page;
    int32_t projectWidth = 1;
    int32_t projectHeight = 1;
    TPrintFrameSizing sizing = TPrintFrameSizing::ByWidth;
    // Millimetres, project pixels per inch, frames per row.
    int32_t imageWidthMm = 70;
    int32_t dpi = 80;
    int32_t framesPerRow = 5;
    // 1-based, inclusive; a first frame after the last means none.
    int32_t firstFrame = 1;
    int32_t lastFrame = 1;
};

// Where one printed frame goes: its page (from 0) and its top-left corner on the page.
struct TPrintPlacement
{
    int32_t page = 0;
    int32_t left = 0;
    int32_t top = 0;
};

class TPrintLayout
{
public:
    static constexpr int32_t Gap = 200;

    explicit TPrintLayout(const TPrintRequest& request);

    const TPrintRequest& request() const { return FRequest; }
    int32_t frameWidth() const { return FFrameWidth; }
    int32_t frameHeight() const { return FFrameHeight; }
    // The whole columns and rows that fit, 0 when none does (and while a frame side is below 1).
    int32_t columns() const { return FColumns; }
    int32_t rows() const { return FRows; }
    // Columns times rows, at least 1; 0 while a frame side is below 1.
    int32_t framesPerPage() const;
    int32_t frameCount() const;
    int32_t pageCount() const;
    // Both frame sides at least 1 and at least one frame in the range.
    bool canPrint() const;
    // Frame number n of the range, counted from 0.
    TPrintPlacement placement(int32_t n) const;

    // "70x35": the frame's width and height in whole millimetres.
    QString frameSizeText() const;
    QString pageSizeText() const;

private:
    TPrintRequest FRequest;
    int32_t FFrameWidth = 0;
    int32_t FFrameHeight = 0;
    int32_t FColumns = 0;
    int32_t FRows = 0;
};
