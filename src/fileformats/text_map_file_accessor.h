#pragma once

// Text tile maps (export only): one line per map row, top row first, the
// tile indexes of the row as decimal numbers joined by "," (no spaces, no
// comma at the end, mirror flags left out), every line ending in CR LF.

#include "fileformats/tile_map_file_accessor.h"

class TTextMapFileAccessor : public TTileMapFileAccessor
{
public:
    bool getInfo(const QString& fileName) override;
    QString getFileExtension() const override;
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    // Not supported: false without an error text.
    bool loadFromFile(const QString& fileName, TTileMap& map) override;
    // Replaces the file only once it is complete; on failure lastError holds
    // the file system's message.
    bool saveToFile(const QString& fileName, const TTileMap& map) override;
    bool loadFromFile(const QString& fileName, const QList<TTileMap*>& maps) override;
    bool saveToFile(const QString& fileName, const QList<TTileMap*>& maps) override;

    static QByteArray toText(const TTileMap& map);
};
