#pragma once

// STM, the program's own tile-map file: "STMP", the map width and height as
// little-endian 16-bit values (low 16 bits), then the cells row by row, top
// row first, 4 bytes each (16-bit tile index, mirror X byte, mirror Y byte).
// Reading fills a map that already has the right size; the stored size is
// not read. One map per file.

#include "fileformats/tile_map_file_accessor.h"

class TSimpleMapFileAccessor : public TTileMapFileAccessor
{
public:
    // True when the file starts with "STMP"; a file that cannot be opened
    // leaves "Error reading File!" and the reason in lastError.
    bool getInfo(const QString& fileName) override;
    QString getFileExtension() const override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    // A file shorter than the map fails after filling the cells it holds; a
    // longer one leaves its tail unread.
    bool loadFromFile(const QString& fileName, TTileMap& map) override;
    // Replaces the file only once it is complete.
    bool saveToFile(const QString& fileName, const TTileMap& map) override;
    // Not supported: false without an error text.
    bool loadFromFile(const QString& fileName, const QList<TTileMap*>& maps) override;
    bool saveToFile(const QString& fileName, const QList<TTileMap*>& maps) override;
};
