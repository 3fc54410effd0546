#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "core/ui_events.h"

// The tile-map engine supplies these; the accessors only pass them on.
class ITileLibrary;
class TTileMap;

// Base of the tile-map file formats. Like the palette accessors it holds no
// file state; a failure returns false with its text kept in `lastError`.
class TTileMapFileAccessor
{
public:
    enum TAccessorOptions : uint8_t {
        // The exporter needs the tile library: store it in `tileLibrary` first.
        tmfaRequiresLibrary,
        // One file holds the maps of all layers: pass the list of a frame's maps.
        tmfaSupportsLayers,
    };
    using TAccessorOptionsSet = TEnumSet<TAccessorOptions, 2>;

    TTileMapFileAccessor() = default;
    virtual ~TTileMapFileAccessor() = default;

    TTileMapFileAccessor(const TTileMapFileAccessor&) = delete;
    TTileMapFileAccessor& operator=(const TTileMapFileAccessor&) = delete;

    virtual bool getInfo(const QString& fileName) = 0;
    // Without the dot.
    virtual QString getFileExtension() const = 0;
    virtual QString getFileBoxDescription() const = 0;
    virtual QString getFileTypeId() const = 0;
    // A single-map reader fills the map at the size it already has.
    virtual bool loadFromFile(const QString& fileName, TTileMap& map) = 0;
    virtual bool saveToFile(const QString& fileName, const TTileMap& map) = 0;
    // The maps belong to the caller.
    virtual bool loadFromFile(const QString& fileName, const QList<TTileMap*>& maps) = 0;
    virtual bool saveToFile(const QString& fileName, const QList<TTileMap*>& maps) = 0;

    const QString& lastError() const { return FLastError; }
    TAccessorOptionsSet options() const { return FOptions; }
    const std::shared_ptr<ITileLibrary>& tileLibrary() const { return FTileLibrary; }
    void setTileLibrary(std::shared_ptr<ITileLibrary> library) { FTileLibrary = std::move(library); }

protected:
    // The translated message of the key, a line break and the file name,
    // then the reason on a line of its own when there is one.
    void setError(const QString& textKey, const QString& fileName, const QString& reason = QString());

    QString FLastError;
    // Set by the heir's constructor.
    TAccessorOptionsSet FOptions;
    std::shared_ptr<ITileLibrary> FTileLibrary;
};
