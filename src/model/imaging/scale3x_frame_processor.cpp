/*
 * Applies Scale3x to the planes of one frame or of all frames, the second overload checking the
 * planes as a whole and then calling the first for each frame number.
 */
#include "model/imaging/scale3x_frame_processor.h"

#include "model/imaging/frame_enlargement.h"

void TScale3xFrameProcessor::process(const TFramePlanes& sourceFramePlanes, int32_t sourceIndex,
                                     TFramePlanes& destFramePlanes, int32_t destIndex) const
{
    if (sourceFramePlanes.contains(fctAlpha) != destFramePlanes.contains(fctAlpha))
        return;
    for (TFrameContainerType type : AllFrameContainerTypes) {
        const TFrame* source = sourceFramePlanes.getFrame(type, sourceIndex);
        TFrame* dest = destFramePlanes.getFrame(type, destIndex);
        // A plane absent on either side is skipped, so the other planes are still enlarged.
        if (source != nullptr && dest != nullptr)
            Scale3xFrame(*source, *dest);
    }
}

void TScale3xFrameProcessor::process(const TFramePlanes& sourceFramePlanes, TFramePlanes& destFramePlanes) const
{
    // Equal counts guarantee that each source frame has a partner of the same number.
    if (sourceFramePlanes.contains(fctAlpha) != destFramePlanes.contains(fctAlpha)
        || sourceFramePlanes.getFrameCount() != destFramePlanes.getFrameCount())
        return;
    for (int32_t f = 1; f <= sourceFramePlanes.getFrameCount(); ++f)
        process(sourceFramePlanes, f, destFramePlanes, f);
}
