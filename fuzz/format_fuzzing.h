#pragma once

// Reading and writing through the image and animation accessors the way the
// editor does, for the format targets: the header first, frames made only
// for sizes a fuzz run can afford, then the load. A round trip writes what
// was read with an accessor's writer and checks that it reads back the same.

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map.h"

class TAnimationFileAccessor;
class TImageFileAccessor;

// Larger pictures are legal but slow to fuzz: at most this many pixels in all
// frames of one read.
inline constexpr int64_t FuzzMaxPixels = int64_t{1} << 20;

struct TFuzzImage
{
    QString error;
    std::unique_ptr<TFrame> color;
    // When the file carries alpha (or the caller asked for it).
    std::unique_ptr<TFrame> alpha;
    bool ok() const { return error.isEmpty() && color != nullptr; }
};

// reset, name, header, frames of the file's size, load, as the editor's image
// import does. withAlpha 1 always reads an alpha frame (side files), 0 never,
// -1 when the accessor reports alpha.
TFuzzImage FuzzReadImage(TImageFileAccessor& accessor, const QString& path, int32_t withAlpha = -1);

// Writes the image's frames with the accessor into the scratch folder under
// the name; the write must succeed. Answers the path written.
QString FuzzWriteImage(TImageFileAccessor& accessor, const QString& name, const TFuzzImage& image);

// Same size and the same colour at every pixel; where both have an alpha
// frame, the same alpha, and colours only where it is not 0 (true-colour
// files keep no colour under full transparency).
void FuzzCheckSameImage(const TFuzzImage& first, const TFuzzImage& second);

struct TFuzzAnimation
{
    QString error;
    int32_t frameCount = 0;
    // Bound while reading: receives the file's delays and key frames.
    TProject* project = nullptr;
    std::unique_ptr<TFramePlanes> planes;
    bool ok() const { return error.isEmpty() && planes != nullptr; }
};

// One of two projects (slot 0 or 1) made once per process, since making one
// costs more than most reads: each use puts back its delays, sheet rows,
// cursor hot spot and video settings and gives its time line frameCount
// empty slots.
TProject& FuzzProject(int32_t slot, int32_t frameCount);

// reset, name, header, planes of the file's size and frame count, the
// project of the slot bound, load.
TFuzzAnimation FuzzReadAnimation(TAnimationFileAccessor& accessor, const QString& path, int32_t projectSlot);

// Writes every frame with the accessor, bound to the animation's project;
// the write must succeed. Answers the path written.
QString FuzzWriteAnimation(TAnimationFileAccessor& accessor, const QString& name, TFuzzAnimation& animation);

// The same frame count and, frame by frame, the same colours and alpha as
// FuzzCheckSameImage compares them.
void FuzzCheckSameFrames(const TFramePlanes& first, const TFramePlanes& second);
// The same colour at every pixel of two frames.
void FuzzCheckSameColors(const TFrame& first, const TFrame& second);

// Reads the file with the reader; when that succeeds, writes the image with
// each writer and checks that every copy reads back the same with the reader.
void FuzzImageRoundTrips(TImageFileAccessor& reader, const QString& path,
                         std::initializer_list<TImageFileAccessor*> writers);

// Maps made from the input for the tile-map writers that have no reader: a
// byte each of width and height (1..64) and of map count (1..4), a byte of
// opacity per map, then the cells of every map in turn, 3 bytes each (index
// little-endian, mirror X in bit 0 and mirror Y in bit 1 of the third);
// cells past the input stay empty. Bytes left over are the maps' names,
// separated by 0 bytes.
std::vector<std::unique_ptr<TTileMap>> FuzzTileMaps(const uint8_t* data, size_t size);
// A library of plain tiles of that size, tile 0 the empty one, some with codes.
std::shared_ptr<TTileLibrary> FuzzTileLibrary(int32_t tileWidth, int32_t tileHeight, int32_t count);
