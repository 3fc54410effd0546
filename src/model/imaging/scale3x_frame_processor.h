#pragma once

// A frame processor that enlarges frames three times with the Scale3x rule,
// for frame providers of tools and dialogs that show pixel art enlarged.

#include "model/image/frame_provider.h"

class TScale3xFrameProcessor : public IFrameProcessor
{
public:
    int32_t getOutWidth(int32_t inWidth) const override { return 3 * inWidth; }
    int32_t getOutHeight(int32_t inHeight) const override { return 3 * inHeight; }
    // Nothing unless both planes have alpha or neither has.
    void process(const TFramePlanes& sourceFramePlanes, int32_t sourceIndex, TFramePlanes& destFramePlanes,
                 int32_t destIndex) const override;
    // Nothing unless the alpha presence and the frame count agree.
    void process(const TFramePlanes& sourceFramePlanes, TFramePlanes& destFramePlanes) const override;
};
