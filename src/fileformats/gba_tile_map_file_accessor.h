#pragma once

// GBA screen maps: the map width and height as little-endian 32-bit values,
// then one 16-bit screen entry per cell, row by row, top row first: tile
// index in bits 0-9, mirror X in bit 10, mirror Y in bit 11; bits 12-15 are
// written 0 and ignored on reading. Reading fills a map that already has the
// right size; the stored size is not read. One map per file.

#include "fileformats/tile_map_file_accessor.h"

class TGBATileMapFileAccessor : public TTileMapFileAccessor
{
public:
    // Tile indexes a screen entry can hold.
    static constexpr int32_t MaxTileIndex = 0x3FF;

    // Always true; the file is not looked at.
    bool getInfo(const QString& fileName) override;
    QString getFileExtension() const override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    // A short file fails and keeps the rows read before.
    bool loadFromFile(const QString& fileName, TTileMap& map) override;
    // A map holding an index above 1023 is refused and nothing is written;
    // the file is replaced only once it is complete.
    bool saveToFile(const QString& fileName, const TTileMap& map) override;
    // Not supported: false without an error text.
    bool loadFromFile(const QString& fileName, const QList<TTileMap*>& maps) override;
    bool saveToFile(const QString& fileName, const QList<TTileMap*>& maps) override;
};
