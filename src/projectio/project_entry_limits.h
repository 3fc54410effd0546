#pragma once

// The entries a project container may hold and how large each may be, as
// far as its settings tell. A load extracts only these entries, so a crafted
// file cannot make it unpack more than the pictures the settings describe.

#include <QString>

#include <cstdint>
#include <optional>

class TCustomIniFile;

class TProjectEntryLimits
{
public:
    // The settings entry, read whole into memory, and the small entries
    // whose size the settings do not fix.
    static constexpr uint64_t SettingsLimit = uint64_t{16} << 20;
    static constexpr uint64_t BrushesLimit = uint64_t{64} << 20;
    // The one animation of a project older than layers, whose settings
    // carry no size.
    static constexpr uint64_t LegacyAnimationLimit = uint64_t{256} << 20;

    // `settings`: the settings entry; `version`: its format version.
    TProjectEntryLimits(const TCustomIniFile& settings, float version);

    // The most bytes the entry can hold; none for a name the project does
    // not use (including the settings entry, which is read beforehand).
    std::optional<uint64_t> limitOf(const QString& entryName) const;

    // The largest a layer animation (FLC) of `frames` frames can be.
    static uint64_t animationLimit(int32_t width, int32_t height, int32_t frames);

private:
    std::optional<uint64_t> layeredLimitOf(const QString& entryName) const;
    std::optional<uint64_t> tileMapLimitOf(const QString& entryName) const;

    float FVersion;
    int32_t FWidth;
    int32_t FHeight;
    int32_t FFrames;
    int32_t FLayers;
    bool FTileMap;
    int32_t FTileWidth;
    int32_t FTileHeight;
    int32_t FTiles;
};
