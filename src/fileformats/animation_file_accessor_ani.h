#pragma once

// Windows animated cursors: a RIFF "ACON" file with an "anih" header,
// optional "rate" and "seq " step tables and a "fram" list of "icon" chunks,
// each a whole icon or cursor file coded in memory by the icon accessor.
// The alpha plane lives inside the 32-bit icons, so one file holds every
// plane.

#include <QByteArray>

#include <array>
#include <vector>

#include "fileformats/animation_file_accessor.h"

class TImageFileAccessorIco;

struct TAniHeader
{
    uint32_t cbSizeOf = 0;
    uint32_t cFrames = 0;
    uint32_t cSteps = 0;
    uint32_t cx = 0;
    uint32_t cy = 0;
    uint32_t cBitCount = 0;
    uint32_t cPlanes = 0;
    uint32_t JifRate = 0;
    uint32_t flags = 0;
};

class TAnimationFileAccessorAni : public TAnimationFileAccessor
{
public:
    static constexpr int32_t MaxSteps = 256;
    static constexpr int64_t MaxIconSize = 512000;
    static constexpr int32_t CursorSide = 32;

    QString getFileInfo(const QString& fileName) override;
    using TAnimationFileAccessor::getFileInfo;
    QString loadAnimation(TFramePlanes& framePlanes) override;
    QString readPlanes(const QString&, TFramePlanes&, TPlaneTypeSet) override { return QString(); }
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writeTrueColorPlanes(const QString&, TFramePlanes&, TPlaneTypeSet) override { return QString(); }
    QString getFileBoxDescription() override;
    QString getFileExtension() override { return QStringLiteral("ani"); }
    QString getFileTypeId() override { return QStringLiteral("ani"); }
    bool isReadSupported() override { return true; }
    bool isWriteSupported() override { return true; }
    bool isAppendingSupported() override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return false; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return false; }

    const TAniHeader& header() const { return Fanih; }
    const std::vector<uint32_t>& rates() const { return FRates; }
    const std::vector<uint32_t>& steps() const { return FSeq; }

protected:
    QString sizeRefusal(TPoint size) const override;

private:
    QString parse(const QByteArray& bytes, const QString& fileName);
    // Decodes the icon of step k into frame FFirstFrame + k.
    bool decodeStep(const QByteArray& bytes, TFramePlanes& framePlanes, int32_t k, int32_t maskColor,
                    TImageFileAccessorIco& icon);

    TAniHeader Fanih;
    std::vector<uint32_t> FSeq;
    std::vector<uint32_t> FRates;
    // Offset and size of each icon's data.
    std::vector<std::pair<int64_t, int64_t>> FIcons;
    QByteArray FBytes;
};
