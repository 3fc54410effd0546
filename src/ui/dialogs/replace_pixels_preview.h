#pragma once

// What the replace pixels dialog changes, without the window: the set of
// palette indexes a replace takes and the live preview on one frame, which
// always starts again from the frame's pixels before the first preview so
// that it can be taken back without a trace.

#include <cstdint>
#include <memory>

#include "base/numeric.h"
#include "base/pixel_types.h"

class TBooleanMap;
class TFrame;

// The target index, and with a tolerance above 0 every other index whose
// colour lies within that CIEDE2000 distance of the target's colour. The
// transparent colour (-1: none) is only in the set when it is the target.
TByteArray8 BuildReplaceTargetSet(const TRGBTable8& palette, uint8_t targetIndex, int32_t tolerance,
                                  int32_t transparentColor);

struct TReplacePixelsChoice
{
    uint8_t targetIndex = 0;
    uint8_t sourceIndex = 0;
    int32_t tolerance = 0;
    bool swap = false;
};

class TReplacePixelsPreview
{
public:
    // The frame is not owned and must outlive the preview.
    explicit TReplacePixelsPreview(TFrame& frame);
    ~TReplacePixelsPreview();
    TReplacePixelsPreview(const TReplacePixelsPreview&) = delete;
    TReplacePixelsPreview& operator=(const TReplacePixelsPreview&) = delete;

    // Puts back the pixels from before the first preview, then replaces the
    // target set by the source index (or swaps the two indexes) where the
    // mask is set (null: everywhere). False, with the frame untouched, when
    // the copy of its pixels cannot be had.
    bool show(const TReplacePixelsChoice& choice, const TBooleanMap* mask, int32_t transparentColor);
    // The pixels from before the first preview; nothing without one.
    void restore();
    bool hasBackup() const { return FBackup != nullptr; }
    // Restores the frame and forgets the copy.
    void finish();

private:
    TFrame& FFrame;
    std::unique_ptr<TFrame> FBackup;
};
