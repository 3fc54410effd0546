#pragma once

// The project the project-file benchmarks save and load: 16 layers x 100
// frames of 320 x 240, sprites moving over a dithered field.

#include <cstdint>
#include <cstdlib>

#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "projectio/project_manager.h"

namespace
{

constexpr int32_t Layers = 16;
constexpr int32_t ManyLayers = 256;
constexpr int32_t Frames = 100;
constexpr int32_t Width = 320;
constexpr int32_t Height = 240;

// An ordered-dither ramp between two colours of the layer, the same in every
// frame of it.
inline void PaintRamp(TFrame& frame, int32_t layer)
{
    static constexpr uint8_t Bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const auto dark = static_cast<uint8_t>(16 + layer * 8);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const int32_t level = (x + y + layer * 20) * 16 / (Width + Height);
            frame.setPixel(x, y, static_cast<uint8_t>(dark + (level > Bayer[y & 3][x & 3] ? 1 : 0)));
        }
}

// 6 sprites of 24 x 24 crossing the ramp, each layer on its own path.
inline void PaintSprites(TFrame& frame, int32_t layer, int32_t frameIndex)
{
    for (int32_t sprite = 0; sprite < 6; ++sprite) {
        const int32_t left = (sprite * 53 + frameIndex * (2 + sprite) + layer * 11) % (Width - 24);
        const int32_t top = (sprite * 37 + frameIndex * (1 + sprite % 3) + layer * 7) % (Height - 24);
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x)
                if ((x - 12) * (x - 12) + (y - 12) * (y - 12) < 140)
                    frame.setPixel(left + x, top + y, static_cast<uint8_t>(200 + sprite * 4 + (x + y) % 4));
    }
}

// A new project of the manager with that many layers, painted as above.
inline TProject& CreateBenchProject(TProjectManager& manager, int32_t layers)
{
    TProject* project = manager.createNewProject(Width, Height, Frames, false, false);
    if (project == nullptr)
        std::abort();
    for (int32_t i = 1; i < layers; ++i)
        project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    TFrame ramp;
    if (!ramp.resize(Width, Height))
        std::abort();
    for (int32_t layer = 0; layer < layers; ++layer) {
        PaintRamp(ramp, layer);
        TFramePlanes& planes = *project->layerStack()->layer(layer)->framePlanes();
        for (int32_t f = 1; f <= Frames; ++f) {
            TFrame& frame = *planes.getFrame(fctIndexedColor, f);
            if (!frame.assign(ramp))
                std::abort();
            PaintSprites(frame, layer, f);
        }
    }
    project->backupActiveFrameData();
    return *project;
}

} // namespace
