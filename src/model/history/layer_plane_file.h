#pragma once

// The pixels and colour tables of a frame range of a layer's planes, kept in
// an undo block file of their own (one file per layer and direction):
//   width, height, frame count, plane bits (four int32 LE), then for every
//   present plane in type order and every frame of the range: the current
//   colour table (1024 bytes), the backup colour table (1024 bytes) and the
//   pixels, rows top down.
// Reading checks the stored size, frame count and planes against the target
// before it changes anything, and puts a frame back only once it was read
// completely.

#include <QString>

#include <cstdint>

class TFramePlanes;

namespace LayerPlaneFile
{
// Frames firstFrame .. firstFrame + frameCount - 1 of every plane. Empty on
// success, else the block writer's error text (the file is then incomplete).
QString write(const QString& fileName, const TFramePlanes& planes, int32_t firstFrame, int32_t frameCount);
// Puts the stored frames back into the same frame numbers of the planes. Empty
// on success, else the error text; frames read before the error stay restored.
QString read(const QString& fileName, TFramePlanes& planes, int32_t firstFrame, int32_t frameCount);
} // namespace LayerPlaneFile
