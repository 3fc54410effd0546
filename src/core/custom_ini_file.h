#pragma once

#include <QString>

#include <cstdint>

// What the INI file and the settings store have in common: text values by
// section and name, with integers and Booleans stored as text on top of them.
// Integers are signed decimal (reading also takes "$hex" and "0x"), Booleans
// "0" or "1"; a missing value or text that does not parse reads as the
// caller's default, and any non-zero integer reads as true.
class TCustomIniFile
{
public:
    virtual ~TCustomIniFile() = default;

    virtual QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const = 0;
    virtual void WriteString(const QString& section, const QString& ident, const QString& value) = 0;
    virtual bool ValueExists(const QString& section, const QString& ident) const = 0;

    int32_t ReadInteger(const QString& section, const QString& ident, int32_t defaultValue) const;
    void WriteInteger(const QString& section, const QString& ident, int32_t value);
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
    void WriteBool(const QString& section, const QString& ident, bool value);
};
