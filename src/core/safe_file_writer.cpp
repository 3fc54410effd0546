#include "core/safe_file_writer.h"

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
