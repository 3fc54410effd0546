#pragma once

#include <QByteArray>
#include <QString>

class TChunkFileCreator;
class TChunkFileReader;
class TFrame;
class TTileMap;

// One indexed frame or one tile map as a run-length packed chunk. The chunks
// carry no size: the reader must already hold a frame or map of the stored
// size. Each routine answers an error text, empty on success.

// The packed pixels under `name`, then the frame's colour table as "RGB8".
QString WriteFrameChunk(TChunkFileCreator& chunkFileCreator, const QByteArray& name, const TFrame& frame);
// After the caller has read the chunk name: the pixels, then the colour table
// when an "RGB8" chunk of 1032 bytes follows.
QString ReadFrameChunk(TChunkFileReader& chunkFileReader, TFrame& frame);

// The packed cells (index 16-bit little-endian, mirror X, mirror Y).
QString WriteTileMapChunk(TChunkFileCreator& chunkFileCreator, const QByteArray& name, const TTileMap& tileMap);
QString ReadTileMapChunk(TChunkFileReader& chunkFileReader, TTileMap& tileMap);
