/*
 * Composes the error text that tile-map accessors keep in FLastError, its parts separated by CR
 * LF.
 */
#include "fileformats/tile_map_file_accessor.h"

#include "core/text_table.h"

void TTileMapFileAccessor::setError(const QString& textKey, const QString& fileName, const QString& reason)
{
    FLastError = GetText(textKey) + QStringLiteral("\r\n") + fileName;
    if (!reason.isEmpty())
        FLastError += QStringLiteral("\r\n") + reason;
}
