#pragma once

// TTileExportFileAccessors: what the tile-map export writes through, taken
// from the format registry. The tile set goes to the writing image accessor
// of the asked type id, the maps to the tile-map accessor of that type id;
// each is wrapped once and the wrapper kept for as long as this object.
//
// The registry's accessors are shared, so before an image accessor is handed
// out it is unbound from any project (the last one may be gone) and reset.
// Exceptions of a writer end as its error text, never in the export.
//
// The tile-code file belongs to the project files, which build on the
// formats: its writer is passed in. UI thread only.

#include <QString>

#include <functional>
#include <map>
#include <memory>

#include "model/tilemap/tile_export_accessors.h"

class TFileAccessorManager;
class TImageFileAccessor;
class TTileMapFileAccessor;

class TTileExportFileAccessors : public ITileExportAccessors
{
public:
    // Writes the codes of the library's tiles; empty on success, else the error text.
    using TTileCodeWriter = std::function<QString(const QString& fileName, const ITileLibrary& tiles)>;

    // The registry must outlive this object.
    TTileExportFileAccessors(const TFileAccessorManager& registry, TTileCodeWriter saveTileCodes);
    ~TTileExportFileAccessors() override;
    TTileExportFileAccessors(const TTileExportFileAccessors&) = delete;
    TTileExportFileAccessors& operator=(const TTileExportFileAccessors&) = delete;

    ITileExportImageWriter* getImageFileAccessor(const QString& fileTypeId) override;
    ITileExportMapWriter* getTileMapFileAccessor(const QString& fileTypeId) override;
    QString saveTileCodes(const QString& fileName, ITileLibrary& tiles) override;

private:
    const TFileAccessorManager& FRegistry;
    TTileCodeWriter FSaveTileCodes;
    std::map<const TImageFileAccessor*, std::unique_ptr<ITileExportImageWriter>> FImageWriters;
    std::map<const TTileMapFileAccessor*, std::unique_ptr<ITileExportMapWriter>> FMapWriters;
};
