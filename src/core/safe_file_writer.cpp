#include "core/safe_file_writer.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

TSafeFileWriter::TSafeFileWriter(const QString& targetFileName)
    : FTarget(targetFileName), FFile(targetFileName)
{
    // Never fall back to writing the target in place: that is what this class avoids.
    FFile.setDirectWriteFallback(false);
}

bool TSafeFileWriter::open()
{
    FError.clear();
    if (!FFile.open(QIODevice::WriteOnly)) {
        FError = FFile.errorString();
        return false;
    }
    return true;
}

bool TSafeFileWriter::write(const char* data, qint64 length)
{
    if (!FFile.isOpen()) {
        if (FError.isEmpty())
            FError = QStringLiteral("File not open");
        return false;
    }
    if (length <= 0)
        return true;
    if (FFile.write(data, length) != length) {
        FError = FFile.errorString();
        FFile.cancelWriting();
        return false;
    }
    return true;
}

bool TSafeFileWriter::write(const QByteArray& data)
{
    return write(data.constData(), data.size());
}

QString TSafeFileWriter::commit()
{
    if (!FError.isEmpty()) {
        cancel();
        return FError;
    }
    if (!FFile.isOpen())
        return FError = QStringLiteral("File not open");
    if (!FFile.commit()) {
        FError = FFile.errorString();
        if (FError.isEmpty())
            FError = QStringLiteral("Could not replace ") + FTarget;
    }
    return FError;
}

void TSafeFileWriter::cancel()
{
    if (FFile.isOpen()) {
        FFile.cancelWriting();
        FFile.commit(); // discards the temporary file after cancelWriting
    }
}

QString TSafeFileWriter::errorString() const
{
    return FError;
}

QString WriteFileReplacing(const QString& targetFileName, const QByteArray& content)
{
    TSafeFileWriter writer(targetFileName);
    if (!writer.open())
        return writer.errorString();
    writer.write(content);
    return writer.commit();
}

QString TemporaryFileNameBeside(const QString& targetFileName)
{
    return QStringLiteral("%1.~%2.tmp").arg(targetFileName).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                 QLatin1Char('0'));
}

QString ReplaceFileWithTemporary(const QString& temporaryFileName, const QString& targetFileName)
{
    // rename() replaces an existing target atomically on the same file system.
    if (std::rename(QFile::encodeName(temporaryFileName).constData(), QFile::encodeName(targetFileName).constData())
        == 0)
        return QString();
    const QString error = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(temporaryFileName);
    return error.isEmpty() ? QStringLiteral("Could not replace ") + targetFileName : error;
}
