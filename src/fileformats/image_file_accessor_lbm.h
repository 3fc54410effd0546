#pragma once

// 256-colour IFF images: "lbm" writes the chunky FORM "PBM ", its heir "iff"
// the interleaved-bitplane FORM "ILBM"; both read either form (the FORM type
// in the file decides). The palette goes to CMAP and the range gradients of
// the bound project to CRNG colour-cycling chunks, which are read back into
// gradients.

#include <QByteArray>

#include "fileformats/format_bytes.h"
#include "fileformats/image_file_accessor.h"

class TImageFileAccessorLbm : public TImageFileAccessor
{
public:
    // Gradients taken from one file at most.
    static constexpr int32_t MaxRanges = 64;

    QString getFileInfo(const QString& fileName) override;
    using TImageFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override { return QStringLiteral("lbm"); }
    QString getFileTypeId() const override { return QStringLiteral("lbm"); }
    bool isReadSupported() const override { return true; }
    bool isWriteSupported() const override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool canLoadPalette() override { return true; }
    // The FORM type written.
    virtual QByteArray getFormType() const { return QByteArrayLiteral("PBM "); }

    const QByteArray& subType() const { return FSubType; }
    bool compressed() const { return FCompressed; }
    bool maskBitplane() const { return FMaskBitplane; }

    // ByteRun1 packing of one row; literals in chunky rows stop one byte
    // short of a following run, as the classic writers do.
    static void PackRow(const uint8_t* row, int32_t length, bool chunky, QByteArray& out);
    // Unpacks at least length bytes into row (which holds length bytes;
    // run excess is dropped). False when the data end first.
    static bool UnpackRow(formatbytes::TByteReader& reader, uint8_t* row, int32_t length);

protected:
    QString parseInfo(const QByteArray& bytes);

    QByteArray FSubType;
    bool FCompressed = false;
    bool FMaskBitplane = false;
};

class TImageFileAccessorIff : public TImageFileAccessorLbm
{
public:
    QString getFileBoxDescription() const override;
    QString getFileExtension() const override { return QStringLiteral("iff"); }
    QString getFileTypeId() const override { return QStringLiteral("iff"); }
    QByteArray getFormType() const override { return QByteArrayLiteral("ILBM"); }
};
