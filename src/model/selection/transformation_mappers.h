#pragma once

// The two pixel mappers of the transformations: they read the source frames
// (plane 0 colour indexes, plane 1 alpha) at the positions of the provider's
// transformation map and write frame targetFrameIndex of the target planes.
// Alpha is mapped only when both the source and the target have an alpha
// plane. Target pixels without a source take the source's transparent
// colour index (0 when it has none) and alpha 0.
//
// Nearest neighbour is the live preview and the default; bilinear
// interpolates the four neighbouring source colours and maps the result back
// to the palette, never choosing the transparent index.

#include <memory>

#include "model/color/color_table.h"
#include "model/selection/floating_pixels_overlay.h"

class TNearestNeighbourTransformationMapper : public ITransformationMapper
{
public:
    // The target takes the source colour table. Without a map the source is
    // copied: the whole frame when the provider's target limit is empty, else
    // the limit's size, read from (-x, -y) of a negative target position.
    void transform(const ITransformationProvider& provider, IFrameProvider& source, TFramePlanes& target,
                   int32_t targetFrameIndex) override;
};

class TBilinearTransformationMapper : public ITransformationMapper
{
public:
    TBilinearTransformationMapper();
    ~TBilinearTransformationMapper() override;

    // The caller has given the target frame the source's colours. Without a
    // map the whole source frame is copied.
    void transform(const ITransformationProvider& provider, IFrameProvider& source, TFramePlanes& target,
                   int32_t targetFrameIndex) override;

private:
    // Kept for the mapper's lifetime for its cached nearest-colour searches.
    std::unique_ptr<TColorTable> FTargetColorTable;
};
