#pragma once

// TMX export: the tile maps of a project as one orthogonal map document in
// UTF-8 XML, with one tile set naming the exported tile-library image and
// one tile layer per map, written from the last map of the list to the
// first. Layer data is base64 of little-endian 32-bit global tile ids
// (0 for the empty tile, index + 1 otherwise; bit 31 mirror X, bit 30
// mirror Y) followed by CR LF. Tile codes are tile properties named "code".
// The tile library must be set before saving. Export only.

#include "fileformats/tile_map_file_accessor.h"

class TTmxFileAccessor : public TTileMapFileAccessor
{
public:
    TTmxFileAccessor();

    bool getInfo(const QString& fileName) override;
    QString getFileExtension() const override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    // Nothing is read: false.
    bool loadFromFile(const QString& fileName, TTileMap& map) override;
    // The one map as a list of one.
    bool saveToFile(const QString& fileName, const TTileMap& map) override;
    bool loadFromFile(const QString& fileName, const QList<TTileMap*>& maps) override;
    // False with lastError for an empty list, a missing library or a failed
    // write (the old file is then left whole).
    bool saveToFile(const QString& fileName, const QList<TTileMap*>& maps) override;

    // The layer bytes of one map, row by row.
    static QByteArray encodeLayer(const TTileMap& map);
    // The document; the library and at least one map are required.
    QByteArray toXml(const QList<TTileMap*>& maps) const;
};
