#pragma once

// The format readers and writers the project and brush container files use
// for their entries, and the names of those entries.

#include <QString>

#include <memory>

class TImageFileAccessorPng;

namespace ProjectEntries {
inline const QString Settings = QStringLiteral("~tessary.tsr");
inline const QString TileLibrary = QStringLiteral("~tessary.tlc");
inline const QString TileLibraryAlpha = QStringLiteral("~tessary.tla");
inline const QString TileCodes = QStringLiteral("~tessary.tls");
inline const QString Mask = QStringLiteral("~tessary.msk");
inline const QString SpareFrame = QStringLiteral("~spare-frame.png");
// The alpha side file of the spare frame's PNG, which the entry list carries too.
inline const QString SpareFrameAlpha = QStringLiteral("~spare-frame.alpha.png");
inline const QString Brushes = QStringLiteral("~tessary.brc");

inline QString layerAnimation(int32_t position)
{
    return QStringLiteral("~tessary.layer-") + QString::number(position) + QStringLiteral(".tsd");
}
inline QString layerTileMap(int32_t position, int32_t frame)
{
    return QStringLiteral("~layer-") + QString::number(position) + QStringLiteral("~tilemap-")
           + QString::number(frame) + QStringLiteral(".stm");
}
inline QString legacyTileMap(int32_t frame)
{
    return QStringLiteral("~tilemap-") + QString::number(frame) + QStringLiteral(".stm");
}
} // namespace ProjectEntries

// Where the PNG codec library is bound from: the program folder unless set
// (tests point at the build folder).
void SetProjectFilePngLibraryFolder(const QString& folder);
std::unique_ptr<TImageFileAccessorPng> CreateProjectFilePngAccessor();
