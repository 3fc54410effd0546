#include "core/settings.h"

#include "core/ini_file.h"
#include "core/reg_ini_file.h"

TPropertyContainerFacade::TPropertyContainerFacade(TRegIniFile* regIniFile) : FRegIniFile(regIniFile) {}

TPropertyContainerFacade::TPropertyContainerFacade(TMemIniFile* iniFile) : FIniFile(iniFile) {}

bool TPropertyContainerFacade::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    if (FRegIniFile)
        return FRegIniFile->ReadBool(section, ident, defaultValue);
    if (FIniFile)
        return FIniFile->ReadBool(section, ident, defaultValue);
    return defaultValue;
}

int32_t TPropertyContainerFacade::ReadInteger(const QString& section, const QString& ident,
                                              int32_t defaultValue) const
{
    if (FRegIniFile)
        return FRegIniFile->ReadInteger(section, ident, defaultValue);
    if (FIniFile)
        return FIniFile->ReadInteger(section, ident, defaultValue);
    return defaultValue;
}

QString TPropertyContainerFacade::ReadString(const QString& section, const QString& ident,
                                             const QString& defaultValue) const
{
    if (FRegIniFile)
        return FRegIniFile->ReadString(section, ident, defaultValue);
    if (FIniFile)
        return FIniFile->ReadString(section, ident, defaultValue);
    return defaultValue;
}

void TPropertyContainerFacade::WriteBool(const QString& section, const QString& ident, bool value)
{
    if (FRegIniFile)
        FRegIniFile->WriteBool(section, ident, value);
    else if (FIniFile)
        FIniFile->WriteBool(section, ident, value);
}

void TPropertyContainerFacade::WriteInteger(const QString& section, const QString& ident, int32_t value)
{
    if (FRegIniFile)
        FRegIniFile->WriteInteger(section, ident, value);
    else if (FIniFile)
        FIniFile->WriteInteger(section, ident, value);
}

void TPropertyContainerFacade::WriteString(const QString& section, const QString& ident, const QString& value)
{
    if (FRegIniFile)
        FRegIniFile->WriteString(section, ident, value);
    else if (FIniFile)
        FIniFile->WriteString(section, ident, value);
}

bool TPropertyContainerFacade::valueExists(const QString& section, const QString& ident) const
{
    if (FRegIniFile)
        return FRegIniFile->ValueExists(section, ident);
    if (FIniFile)
        return FIniFile->ValueExists(section, ident);
    return false;
}

QString TPropertyContainerFacade::updateFile()
{
    return FIniFile ? FIniFile->UpdateFile() : QString();
}
