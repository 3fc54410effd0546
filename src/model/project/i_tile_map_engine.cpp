/*
 * Holds one replaceable factory in a function-local static, built on first use, and runs it for
 * each project that asks for an engine.
 */
#include "model/project/i_tile_map_engine.h"

#include <utility>

namespace
{
TileMapEngineFactory& InstalledFactory()
{
    static TileMapEngineFactory factory;
    return factory;
}
} // namespace

void SetTileMapEngineFactory(TileMapEngineFactory factory)
{
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<ITileMapEngine> CreateTileMapEngine(TProject& project)
{
    if (!InstalledFactory())
        return nullptr;
    return InstalledFactory()(project);
}
