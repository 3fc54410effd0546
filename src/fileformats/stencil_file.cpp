#include "fileformats/stencil_file.h"

#include <QByteArray>
#include <QFile>

#include "core/file_utils.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"

namespace {

constexpr int32_t StencilFileSize = 256;

QString Text(const char* textId)
{
    return GetText(QString::fromLatin1(textId));
}

} // namespace

void TStencilFileAccessor::load(TBoolArray8& flags, const QString& fileName, QString& error)
{
    error.clear();
    QFile file(fileName);
    const QString refusal = OpenUserFileForReading(file);
    if (!refusal.isEmpty()) {
        error = FileErrorText(Text("STRING_CONST.0040"), fileName, refusal);
        return;
    }
    const qint64 size = file.size();
    if (size != StencilFileSize) {
        error = FileErrorText(Text("STRING_CONST.003F"), fileName,
                              size < StencilFileSize ? FileEndsEarlyText() : QString());
        return;
    }
    const QByteArray bytes = file.read(StencilFileSize);
    if (bytes.size() != StencilFileSize) {
        error = FileErrorText(Text("STRING_CONST.0040"), fileName, file.errorString());
        return;
    }
    // Any byte but 0 protects its colour.
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = bytes[qsizetype(i)] != 0;
}

void TStencilFileAccessor::save(const TBoolArray8& flags, const QString& fileName, QString& error)
{
    error.clear();
    QByteArray bytes(StencilFileSize, '\0');
    for (size_t i = 0; i < flags.size(); ++i)
        bytes[static_cast<qsizetype>(i)] = flags[i] ? 1 : 0;
    // The old file stays whole until the new one is complete; the writer's
    // text names the file, says why and that the old one is unchanged.
    const QString writeError = WriteFileReplacing(fileName, bytes);
    if (!writeError.isEmpty())
        error = Text("STRING_CONST.0041") + QStringLiteral("\r\n") + writeError;
}
