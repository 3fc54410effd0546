#pragma once

// What the tile-map export writes through: an image writer for the tile set
// and a map writer for the maps, found by file type id, and the writer of the
// tile-code file. The file formats register the one implementation at
// start-up; without it every export answers the invalid-type texts.

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

#include "core/file_utils.h"

class ITileLibrary;
class TFrame;
class TTileMap;

class ITileExportImageWriter
{
public:
    virtual ~ITileExportImageWriter() = default;

    virtual QString getFileTypeId() const = 0;
    // Without the dot.
    virtual QString getFileExtension() const = 0;
    virtual void setFilename(const QString& fileName) = 0;
    // -1 for none.
    virtual void setTransparentColor(int32_t transparentColor) = 0;
    // Empty on success, else the error text.
    virtual QString writeImage(const TFrame& colorFrame, const TFrame* alphaFrame) = 0;
    // What a write to the file name set writes or removes beside it (its
    // palette, say); none unless the format has side files.
    virtual TFilesToWrite sideFilesWritten(bool /*withAlpha*/) { return {}; }
};

class ITileExportMapWriter
{
public:
    virtual ~ITileExportMapWriter() = default;

    // Without the dot.
    virtual QString getFileExtension() const = 0;
    // The format needs the tile library (set it before writing).
    virtual bool requiresLibrary() const = 0;
    // One file holds the maps of all layers of a frame.
    virtual bool supportsLayers() const = 0;
    virtual void setTileLibrary(std::shared_ptr<ITileLibrary> library) = 0;
    // False with the reason in lastError.
    virtual bool saveToFile(const QString& fileName, const TTileMap& map) = 0;
    virtual bool saveToFile(const QString& fileName, const QList<TTileMap*>& maps) = 0;
    virtual QString lastError() const = 0;
};

class ITileExportAccessors
{
public:
    virtual ~ITileExportAccessors() = default;

    // The writing image accessor of the type id, or none; the registry keeps it.
    virtual ITileExportImageWriter* getImageFileAccessor(const QString& fileTypeId) = 0;
    // The tile-map accessor of the type id, or none; the registry keeps it.
    virtual ITileExportMapWriter* getTileMapFileAccessor(const QString& fileTypeId) = 0;
    // Writes the tile codes of the library; empty on success, else the error text.
    virtual QString saveTileCodes(const QString& fileName, ITileLibrary& tiles) = 0;
};

// Installed at start-up by the file formats; null removes it.
void SetTileExportAccessors(ITileExportAccessors* accessors);
ITileExportAccessors* TileExportAccessors();
