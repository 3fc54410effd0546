#pragma once

// Tile maps for the tile-map objects of the Construct engines, export only:
// one map per file (compact JSON), or every map of a layer set as one
// "dictionary" file (indented) whose members "Layer_0", "Layer_1", ... hold
// the single-map texts of the maps from the last to the first.
//
// The cells are one text ("d"): runs of equal cells (same index and mirror
// flags) in row-major order, runs continuing across row ends, joined by ",";
// a run of more than one cell starts with its count and "x"; the empty tile
// is "-1", any other tile its index followed by "h" for mirror X and "v" for
// mirror Y. The tile library must be set before saving.

#include "fileformats/tile_map_file_accessor.h"

class TConstructJsonMapFileAccessor : public TTileMapFileAccessor
{
public:
    TConstructJsonMapFileAccessor();

    bool getInfo(const QString& fileName) override;
    QString getFileExtension() const override;
    // Nothing is read: false.
    bool loadFromFile(const QString& fileName, TTileMap& map) override;
    bool loadFromFile(const QString& fileName, const QList<TTileMap*>& maps) override;
    // One map per file; the dictionaries refuse it (false).
    bool saveToFile(const QString& fileName, const TTileMap& map) override;
    // The dictionaries only; the single-map formats refuse it (false).
    bool saveToFile(const QString& fileName, const QList<TTileMap*>& maps) override;

    static QByteArray encodeMapData(const TTileMap& map);
    // The single-map text of the format; the library must be set.
    virtual QByteArray writeMapJson(const TTileMap& map) const = 0;
    // The dictionary text of the maps.
    QByteArray writeDictionaryJson(const QList<TTileMap*>& maps) const;

protected:
    virtual bool isDictionary() const = 0;
    // False with lastError when the file cannot be replaced.
    bool writeFile(const QString& fileName, const QByteArray& content);
};

class TConstruct2JsonMapFileAccessor : public TConstructJsonMapFileAccessor
{
public:
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    QByteArray writeMapJson(const TTileMap& map) const override;

protected:
    bool isDictionary() const override { return false; }
};

class TConstruct2JsonMapLayerDictionaryFileAccessor : public TConstruct2JsonMapFileAccessor
{
public:
    TConstruct2JsonMapLayerDictionaryFileAccessor();
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;

protected:
    bool isDictionary() const override { return true; }
};

class TConstruct3JsonMapFileAccessor : public TConstructJsonMapFileAccessor
{
public:
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;
    QByteArray writeMapJson(const TTileMap& map) const override;

protected:
    bool isDictionary() const override { return false; }
};

class TConstruct3JsonMapLayerDictionaryFileAccessor : public TConstruct3JsonMapFileAccessor
{
public:
    TConstruct3JsonMapLayerDictionaryFileAccessor();
    QString getFileBoxDescription() const override;
    QString getFileTypeId() const override;

protected:
    bool isDictionary() const override { return true; }
};
