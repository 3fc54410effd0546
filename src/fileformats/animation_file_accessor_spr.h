#pragma once

// The program's own simple sprite format: a short header, then per frame its
// delay, its full palette and its raw rows, and an optional "TRANSP" trailer
// with the transparent colour index. An alpha plane is a second SPR file
// (the ".alpha" side file).

#include "fileformats/animation_file_accessor.h"

class TAnimationFileAccessorSpr : public TAnimationFileAccessor
{
public:
    static constexpr int32_t HeaderSize = 9;
    static constexpr int32_t PaletteSize = 768;

    QString getFileInfo(const QString& fileName) override;
    using TAnimationFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writeTrueColorPlanes(const QString&, TFramePlanes&, TPlaneTypeSet) override { return QString(); }
    QString getFileBoxDescription() override;
    QString getFileExtension() override { return QStringLiteral("spr"); }
    QString getFileTypeId() override { return QStringLiteral("spr"); }
    bool isReadSupported() override { return true; }
    bool isWriteSupported() override { return true; }
    bool isAppendingSupported() override { return true; }
    bool isAreaSaveSupported() override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
};
