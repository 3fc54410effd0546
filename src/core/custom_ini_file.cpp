/*
 * Layers integer and Boolean access over the virtual ReadString and WriteString, so typed values
 * reach the derived store as text.
 */
#include "core/custom_ini_file.h"

#include "core/ini_file.h"

int32_t TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const
{
    int32_t value = 0;
    return TryParseIniInteger(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int32_t value)
{
    WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    // The default passes through ReadInteger as 1 or 0, and the comparison turns it back into the
    // same Boolean.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}
