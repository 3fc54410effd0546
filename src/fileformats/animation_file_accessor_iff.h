#pragma once

// IFF ANIM animations of compression method 5 (byte vertical delta): the
// first frame is a whole ILBM picture, every later one a delta applied to the
// frame `interleave` before it. Read only. Of more than three frames the
// last two (the loop frames) are left out. A file that ends before the length
// its outer FORM gives is refused, so that a cut-short file never loads with
// fewer frames than it holds.

#include <QByteArray>

#include <vector>

#include "fileformats/animation_file_accessor.h"

class TAnimationFileAccessorIff : public TAnimationFileAccessor
{
public:
    QString getFileInfo(const QString& fileName) override;
    using TAnimationFileAccessor::getFileInfo;
    QString readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes) override;
    QString writePlanes(const QString&, TFramePlanes&, TPlaneTypeSet) override { return QString(); }
    QString writeTrueColorPlanes(const QString&, TFramePlanes&, TPlaneTypeSet) override { return QString(); }
    QString getFileBoxDescription() override;
    QString getFileExtension() override { return QStringLiteral("iff"); }
    QString getFileTypeId() override { return QStringLiteral("iffani"); }
    bool isReadSupported() override { return true; }
    bool isWriteSupported() override { return false; }
    bool isAppendingSupported() override { return true; }
    bool mustWritePlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }
    bool mustReadPlanesWithDifferentFiles(TPlaneTypeSet) override { return true; }

private:
    struct TForm
    {
        int64_t payload; // after the form type
        int64_t end;
        bool headerWhole; // id, length and type are all in the file
    };
    QString parse(const QByteArray& bytes, const QString& fileName);
    QString decodeBody(const QByteArray& bytes, TFrame& frame);
    QString applyDelta(const QByteArray& bytes, const TForm& form, TFrame& frame);

    std::vector<TForm> FForms;
    // The file ends before the end its outer FORM header gives.
    bool FCutShort = false;
    bool FCompressed = false;
    TRGBTable8 FRGBTable{};
};
