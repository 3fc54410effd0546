#pragma once

#include <QString>

#include <cstdint>

class TCustomIniFile;
class TMemIniFile;
class TRegIniFile;

// Lets settings code store its values in the settings store or in an INI
// file without knowing which; sections and value names are the same in both.
// The facade owns neither store: create the store, then the facade over it,
// and free them in reverse order.
class TPropertyContainerFacade
{
public:
    explicit TPropertyContainerFacade(TRegIniFile* regIniFile);
    explicit TPropertyContainerFacade(TMemIniFile* iniFile);

    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    int32_t ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const;
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    void WriteBool(const QString& section, const QString& ident, bool value);
    void WriteInteger(const QString& section, const QString& ident, int32_t value);
    void WriteString(const QString& section, const QString& ident, const QString& value);

    bool valueExists(const QString& section, const QString& ident) const;
    // Writes an INI file's content to disk; nothing for the settings store,
    // which writes when its key is closed. Empty on success, else the error.
    QString updateFile();

private:
    TCustomIniFile* FStore = nullptr;
    TMemIniFile* FIniFile = nullptr; // set when the store is an INI file, which writes on request
};
