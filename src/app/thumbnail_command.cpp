#include "app/thumbnail_command.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

#include "platform/regular_file.h"

namespace {

constexpr qint64 BmpHeaderSize = 54;
// The preview's longer side is 256 pixels at 32 bits; anything far beyond is no preview.
constexpr qint64 MaximumPreviewSize = 16 * 1024 * 1024;

// The bitmap in front of the project file; null when it has none.
QImage ReadLeadingBitmap(const QString& fileName)
{
    QFile file(fileName);
    if (!OpenRegularFileForReading(file).isOpen())
        return {};
    const QByteArray header = file.read(6);
    if (header.size() < 6 || !header.startsWith("BM"))
        return {};
    const qint64 size = qFromLittleEndian<quint32>(header.constData() + 2);
    if (size < BmpHeaderSize || size > MaximumPreviewSize || size > file.size())
        return {};
    file.seek(0);
    return QImage::fromData(file.read(size), "BMP");
}

} // namespace

int RunThumbnailCommand(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return 2;
    bool sizeOk = true;
    const int size = arguments.size() > 2 ? arguments[2].toInt(&sizeOk) : 256;
    if (!sizeOk || size < 1)
        return 2;
    QImage preview = ReadLeadingBitmap(arguments[0]);
    if (preview.isNull())
        return 1;
    // The preview is drawn over white: its alpha bytes carry nothing.
    preview = preview.convertToFormat(QImage::Format_RGB32);
    if (preview.width() > size || preview.height() > size)
        preview = preview.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return preview.save(arguments[1], "PNG") ? 0 : 1;
}
