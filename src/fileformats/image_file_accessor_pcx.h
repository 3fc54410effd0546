#pragma once

// 256-colour PC Paintbrush images: version 5, one 8-bit plane, run-length
// rows, the palette in the last 768 bytes. An alpha plane lives in the
// ".alpha" side file.

#include <QByteArray>

#include "fileformats/image_file_accessor.h"

class TImageFileAccessorPcx : public TImageFileAccessor
{
public:
    static constexpr int32_t HeaderSize = 128;
    static constexpr int32_t PaletteSize = 768;

    QString getFileInfo(const QString& fileName) override;
    using TImageFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override { return QStringLiteral("pcx"); }
    QString getFileTypeId() const override { return QStringLiteral("pcx"); }
    bool isReadSupported() const override { return true; }
    bool isWriteSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool canLoadPalette() override { return true; }

    bool compressed() const { return FCompressed; }

    // One row of pixels (already padded to an even length) as run-length
    // commands; runs never cross the row.
    static void EncodeRow(const uint8_t* pixels, int32_t count, QByteArray& out);

private:
    // Header and palette of the bytes; sets the file information.
    QString parse(const QByteArray& bytes);

    bool FCompressed = false;
    int32_t FBytesPerLine = 0;
};
