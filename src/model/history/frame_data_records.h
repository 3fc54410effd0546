#pragma once

// The "FRAM" records that keep the frames a frame deletion removes: one per
// layer, frame and plane, little-endian, back to back in an undo block file:
//   0    tag, the UTF-16 code units "FRAM"        (8 bytes)
//   8    record length, header included: 2188 + width x height (uint32)
//   12   layer id, UTF-16, zero-terminated, at most 48 code units (104 bytes)
//   116  frame number, 1-based (int32)
//   120  plane type (0 colour, 1 alpha), then 3 bytes of padding
//   124  area left, top, width, height (4 x int32)
//   140  the frame's current colour table (1024 bytes)
//   1164 the frame's backup colour table (1024 bytes)
//   2188 the pixels: height rows of width indexes, from (left, top + r)
//
// The "TMAP" records that keep the tile maps of those frames in a tile-map
// project, one per layer and frame, in a file of their own:
//   0    tag, the UTF-16 code units "TMAP"        (8 bytes)
//   8    record length, header included: 136 + width x height x 4 (uint32)
//   12   layer id, as above                       (104 bytes)
//   116  frame number, 1-based (int32)
//   120  area left, top, width, height in tiles (4 x int32)
//   136  the cells: height rows of width cells from (left, top + r), each the
//        tile index (uint16) and the mirror X and mirror Y bytes
//
// Reading checks every length, plane type and area before it uses them: a
// record whose length does not match its area, or whose area lies outside
// the frame or map, ends the reading with an error.

#include <QString>

#include <cstdint>

#include "base/rectangle.h"
#include "model/image/plane_types.h"

class ITileMapEngine;
class TFileReader;
class TFileWriter;
class TProjectLayer;
class TProjectLayerStack;

inline constexpr int32_t FrameRecordHeaderSize = 2188;
inline constexpr int32_t FrameRecordIdCodeUnits = 48;
inline constexpr int32_t MapRecordHeaderSize = 136;

class TLayerDataSerializer
{
public:
    explicit TLayerDataSerializer(TFileWriter& fileWriter) : FFileWriter(fileWriter) {}

    // One record per plane of the set that the layer has, in plane order.
    // Empty on success, else the writer's error text (the first failure ends it).
    QString write(const TProjectLayer& layer, TPlaneTypeSet planeTypes, const TRectangle& area,
                  int32_t frameIndex);

private:
    TFileWriter& FFileWriter;
};

class TLayerDataDeserializer
{
public:
    explicit TLayerDataDeserializer(TFileReader& fileReader) : FFileReader(fileReader) {}

    // Puts every record back into its layer, plane and frame; a record whose
    // layer, plane or frame is missing is skipped by its length. Empty on
    // success (also at the end of the data), else the error text.
    QString read(TProjectLayerStack& layerStack);

private:
    TFileReader& FFileReader;
};

class TTileMapDataSerializer
{
public:
    explicit TTileMapDataSerializer(TFileWriter& fileWriter) : FFileWriter(fileWriter) {}

    // One record of the layer's map of the frame over the tile area (clipped to
    // the map); nothing for a layer without such a map. Empty on success, else
    // the writer's error text.
    QString write(const ITileMapEngine& engine, const QString& layerId, const TRectangle& area, int32_t frameIndex);

private:
    TFileWriter& FFileWriter;
};

class TTileMapDataDeserializer
{
public:
    explicit TTileMapDataDeserializer(TFileReader& fileReader) : FFileReader(fileReader) {}

    // Puts every record's cells back into the engine's map of its layer and
    // frame; a record without such a map is skipped by its length. Empty on
    // success (also at the end of the data), else the error text.
    QString read(ITileMapEngine& engine);

private:
    TFileReader& FFileReader;
};
