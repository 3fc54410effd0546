/*
 * Passes each read and write on to one store through its base class, so the same calling code runs
 * over either kind. A null store is tolerated: reads then answer the caller's default and writes
 * are dropped without a sign. An INI file is also kept under its own type, because the final write
 * to disk goes through that pointer.
 */
#include "core/settings.h"

#include "core/ini_file.h"
#include "core/reg_ini_file.h"

TPropertyContainerFacade::TPropertyContainerFacade(TRegIniFile* regIniFile) : FStore(regIniFile) {}

// Both members point to the same object. The other constructor leaves FIniFile null, which is how
// updateFile tells the two kinds of store apart.
TPropertyContainerFacade::TPropertyContainerFacade(TMemIniFile* iniFile) : FStore(iniFile), FIniFile(iniFile) {}

bool TPropertyContainerFacade::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return FStore ? FStore->ReadBool(section, ident, defaultValue) : defaultValue;
}

int32_t TPropertyContainerFacade::ReadInteger(const QString& section, const QString& ident,
                                              int32_t defaultValue) const
{
    return FStore ? FStore->ReadInteger(section, ident, defaultValue) : defaultValue;
}

QString TPropertyContainerFacade::ReadString(const QString& section, const QString& ident,
                                             const QString& defaultValue) const
{
    return FStore ? FStore->ReadString(section, ident, defaultValue) : defaultValue;
}

void TPropertyContainerFacade::WriteBool(const QString& section, const QString& ident, bool value)
{
    if (FStore)
        FStore->WriteBool(section, ident, value);
}

void TPropertyContainerFacade::WriteInteger(const QString& section, const QString& ident, int32_t value)
{
    if (FStore)
        FStore->WriteInteger(section, ident, value);
}

void TPropertyContainerFacade::WriteString(const QString& section, const QString& ident, const QString& value)
{
    if (FStore)
        FStore->WriteString(section, ident, value);
}

bool TPropertyContainerFacade::valueExists(const QString& section, const QString& ident) const
{
    return FStore && FStore->ValueExists(section, ident);
}

QString TPropertyContainerFacade::updateFile()
{
    // Empty also comes back when there is no INI file, so it means "no error", not "something was
    // written".
    return FIniFile ? FIniFile->UpdateFile() : QString();
}
