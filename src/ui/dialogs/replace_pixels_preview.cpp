/*
 * Works out which palette indexes a replace affects and previews the change directly in the
 * frame's pixels. The first show copies the frame; each later one restores from that copy before
 * changing anything, and finish restores and drops it.
 */
#include "ui/dialogs/replace_pixels_preview.h"

#include <cstring>

#include "base/boolean_map.h"
#include "base/memory.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"

TByteArray8 BuildReplaceTargetSet(const TRGBTable8& palette, uint8_t targetIndex, int32_t tolerance,
                                  int32_t transparentColor)
{
    if (tolerance <= 0) {
        TByteArray8 only{};
        // Without a tolerance just the index itself is taken, so other entries of the same colour
        // stay out.
        only[targetIndex] = 1;
        return only;
    }
    TColorTable table;
    table.setPalette(palette);
    return table.getNearestColorsByTolerance(targetIndex, tolerance, transparentColor);
}

TReplacePixelsPreview::TReplacePixelsPreview(TFrame& frame) : FFrame(frame) {}

TReplacePixelsPreview::~TReplacePixelsPreview() = default;

bool TReplacePixelsPreview::show(const TReplacePixelsChoice& choice, const TBooleanMap* mask,
                                 int32_t transparentColor)
{
    if (!FBackup) {
        auto copy = std::make_unique<TFrame>(FFrame);
        // A copy whose size differs is no usable backup, so nothing is changed or kept.
        if (copy->width() != FFrame.width() || copy->height() != FFrame.height())
            return false;
        FBackup = std::move(copy);
    }
    // Without this, each preview would build on the result of the one before.
    restore();
    // Tolerance and transparent colour only matter for a replace; a swap exchanges exactly two
    // indexes.
    if (choice.swap)
        FFrame.swapColors(choice.targetIndex, choice.sourceIndex, mask);
    else
        FFrame.replaceColors(
            BuildReplaceTargetSet(*FFrame.getRgbTablePtr(), choice.targetIndex, choice.tolerance, transparentColor),
            choice.sourceIndex, mask);
    return true;
}

void TReplacePixelsPreview::restore()
{
    // Equal block sizes keep the copy below within both buffers.
    if (!FBackup || FFrame.picture().getSize() == 0 || FBackup->picture().getSize() != FFrame.picture().getSize())
        return;
    // Only the pixels change, so a copy of the block puts the frame back.
    std::memcpy(FFrame.picture().getPointer(), FBackup->picture().getPointer(),
                static_cast<size_t>(FFrame.picture().getSize()));
}

void TReplacePixelsPreview::finish()
{
    // Needs the backup, so it comes before the reset.
    restore();
    FBackup.reset();
}
