#include "projectio/project_entry_limits.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/custom_ini_file.h"
#include "model/project/project_layer_stack.h"
#include "projectio/project_file_formats.h"
#include "projectio/project_settings_keys.h"

namespace {

constexpr int32_t MaxSide = 32000;
constexpr int32_t MaxTiles = 65536;
// Headers and colour tables beside the pixels of an image entry.
constexpr uint64_t HeaderAllowance = 64 * 1024;

int32_t ReadClamped(const TCustomIniFile& ini, const QString& section, const QString& key, int32_t defaultValue,
                    int32_t low, int32_t high)
{
    return std::clamp(ini.ReadInteger(section, key, defaultValue), low, high);
}

// The number in `text` when it is one, else -1.
int32_t NumberOf(const QString& text)
{
    bool ok = false;
    const int32_t value = text.toInt(&ok);
    return ok ? value : -1;
}

} // namespace

TProjectEntryLimits::TProjectEntryLimits(const TCustomIniFile& settings, float version) : FVersion(version)
{
    using namespace ProjectSettingsKeys;
    FWidth = ReadClamped(settings, SettingsSection, QStringLiteral("width"), 16, 1, MaxSide);
    FHeight = ReadClamped(settings, SettingsSection, QStringLiteral("height"), 16, 1, MaxSide);
    FFrames = ReadClamped(settings, SettingsSection, QStringLiteral("frameCount"), 1, 1, TProjectLayerStack::MaxFrames);
    FLayers = ReadClamped(settings, LayersSection, QStringLiteral("layerCount"), 0, 0, TProjectLayerStack::MaxLayers);
    FTileMap = settings.ReadString(SettingsSection, QStringLiteral("projectType"), QString()) == QStringLiteral("tileMap");
    FTileWidth = ReadClamped(settings, SettingsSection, QStringLiteral("tileMapping.tileWidth"), 16, 1, FWidth);
    FTileHeight = ReadClamped(settings, SettingsSection, QStringLiteral("tileMapping.tileHeight"), 16, 1, FHeight);
    const int32_t tiles = settings.ReadInteger(SettingsSection, QStringLiteral("tileMapping.tilesCount"), -1);
    FTiles = tiles < 1 || tiles > MaxTiles ? MaxTiles : tiles;
}

uint64_t TProjectEntryLimits::animationLimit(int32_t width, int32_t height, int32_t frames)
{
    // The FLC writer's worst rows: byte runs take at most 2 x width + 1 bytes,
    // word deltas 3 x width + 8. Each frame adds its headers and a colour
    // table; the file adds its header and the ring frame back to the first.
    const uint64_t worstFrame = uint64_t(height) * (3 * uint64_t(width) + 8) + 2048;
    return 128 + (uint64_t(frames) + 1) * worstFrame;
}

std::optional<uint64_t> TProjectEntryLimits::limitOf(const QString& entryName) const
{
    const uint64_t pixels = uint64_t(FWidth) * uint64_t(FHeight);
    if (entryName == ProjectEntries::Mask)
        return (uint64_t(FWidth) + 31) / 32 * 4 * uint64_t(FHeight) + HeaderAllowance;
    // An indexed PNG may store its rows uncompressed, each behind a filter byte.
    if (entryName == ProjectEntries::SpareFrame || entryName == ProjectEntries::SpareFrameAlpha)
        return 2 * pixels + uint64_t(FHeight) + HeaderAllowance;
    if (entryName == ProjectEntries::Brushes)
        return BrushesLimit;
    if (FTileMap)
        if (const std::optional<uint64_t> limit = tileMapLimitOf(entryName))
            return limit;
    if (FVersion < ProjectSettingsKeys::FirstLayeredFileVersion) {
        if (entryName == QStringLiteral("~tessary.tsd") || entryName == QStringLiteral("~tessary.alpha.tsd"))
            return LegacyAnimationLimit;
        return std::nullopt;
    }
    return layeredLimitOf(entryName);
}

std::optional<uint64_t> TProjectEntryLimits::layeredLimitOf(const QString& entryName) const
{
    static const QRegularExpression animation(QStringLiteral("^~tessary\\.layer-(\\d{1,4})(\\.alpha)?\\.tsd$"));
    const QRegularExpressionMatch match = animation.match(entryName);
    if (!match.hasMatch())
        return std::nullopt;
    const int32_t position = NumberOf(match.captured(1));
    const QString canonical = QStringLiteral("~tessary.layer-%1%2.tsd").arg(position).arg(match.captured(2));
    if (position < 0 || position >= FLayers || canonical != entryName)
        return std::nullopt;
    // The main layer of a project with a spare frame stores one frame more.
    return animationLimit(FWidth, FHeight, FFrames + 1);
}

std::optional<uint64_t> TProjectEntryLimits::tileMapLimitOf(const QString& entryName) const
{
    if (entryName == ProjectEntries::TileCodes)
        return 2 * uint64_t(FTiles);
    if (entryName == ProjectEntries::TileLibrary || entryName == ProjectEntries::TileLibraryAlpha) {
        // A sheet of whole lines of tiles holds at most twice the tiles, each
        // row padded to four bytes, behind the bitmap header and palette.
        return 2 * uint64_t(FTiles) * (uint64_t(FTileWidth) + 3) * uint64_t(FTileHeight) + HeaderAllowance;
    }
    static const QRegularExpression layered(QStringLiteral("^~layer-(\\d{1,4})~tilemap-(\\d{1,5})\\.stm$"));
    static const QRegularExpression legacy(QStringLiteral("^~tilemap-(\\d{1,5})\\.stm$"));
    int32_t frame = -1;
    const bool layeredFile = FVersion >= ProjectSettingsKeys::FirstLayeredFileVersion;
    if (const QRegularExpressionMatch match = (layeredFile ? layered : legacy).match(entryName); match.hasMatch()) {
        frame = NumberOf(match.captured(layeredFile ? 2 : 1));
        const QString canonical = layeredFile
                                      ? ProjectEntries::layerTileMap(NumberOf(match.captured(1)), frame)
                                      : ProjectEntries::legacyTileMap(frame);
        if (canonical != entryName || (layeredFile && NumberOf(match.captured(1)) >= FLayers))
            return std::nullopt;
    }
    if (frame < 1 || (layeredFile && frame > FFrames))
        return std::nullopt;
    // "STMP", the map size, then four bytes per cell of the canvas.
    const uint64_t cells = (uint64_t(FWidth) / FTileWidth + 1) * (uint64_t(FHeight) / FTileHeight + 1);
    return 8 + 4 * cells;
}
