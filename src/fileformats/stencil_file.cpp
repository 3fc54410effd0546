#include "fileformats/stencil_file.h"

#include <QByteArray>

#include "core/buffered_file.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"

namespace {
constexpr int32_t StencilFileSize = 256;
}

TStencilFileAccessor::TStencilFileAccessor()
    : ZFile(std::make_unique<TFile>())
{
}

TStencilFileAccessor::~TStencilFileAccessor() = default;

void TStencilFileAccessor::load(TBoolArray8& flags, const QString& fileName, QString& error)
{
    error.clear();
    ZFile->assignName(fileName);
    if (ZFile->hasError()) {
        error = GetText(QStringLiteral("STRING_CONST.0040"));
        ZFile->close();
        return;
    }
    const int32_t size = ZFile->size();
    if (ZFile->hasError()) {
        error = GetText(QStringLiteral("STRING_CONST.0040"));
    } else if (size != StencilFileSize) {
        error = GetText(QStringLiteral("STRING_CONST.003F"));
    } else {
        uint8_t bytes[StencilFileSize];
        int32_t bytesRead = 0;
        ZFile->read(bytes, StencilFileSize, bytesRead);
        if (ZFile->hasError() || bytesRead != StencilFileSize) {
            error = GetText(QStringLiteral("STRING_CONST.0040"));
        } else {
            // Any byte but 0 protects its colour.
            for (size_t i = 0; i < flags.size(); ++i)
                flags[i] = bytes[i] != 0;
        }
    }
    ZFile->close();
}

void TStencilFileAccessor::save(const TBoolArray8& flags, const QString& fileName, QString& error)
{
    error.clear();
    QByteArray bytes(StencilFileSize, '\0');
    for (size_t i = 0; i < flags.size(); ++i)
        bytes[static_cast<qsizetype>(i)] = flags[i] ? 1 : 0;
    // The old file stays whole until the new one is complete.
    if (!WriteFileReplacing(fileName, bytes).isEmpty())
        error = GetText(QStringLiteral("STRING_CONST.0041"));
}
