/*
 * Builds the failure text that the palette loaders leave in FLastError.
 */
#include "fileformats/palette_file_accessor.h"

#include "core/text_table.h"

void TPaletteFileAccessor::setError(const QString& textKey, const QString& fileName)
{
    FLastError = GetText(textKey) + QStringLiteral("\r\n") + fileName;
}
