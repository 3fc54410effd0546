#pragma once

#include <QString>

#include "core/custom_ini_file.h"
#include <QStringList>

#include <cstdint>

// One open key of the settings store (see TSettingsStore), read and written
// like an INI file: its sub-keys are the sections, their values the entries.
// Integers are stored as signed decimal text, Booleans as "0" or "1"; a
// missing value or text that does not parse reads as the caller's default.
// Changes are written to disk by `UpdateFile` and when the key is closed
// (destroyed); several open keys of one tree share the same content.
class TRegIniFile : public TCustomIniFile
{
public:
    // keyPath like "\Software\Velnara\Tessary 8" or a key below it.
    explicit TRegIniFile(const QString& keyPath);
    ~TRegIniFile() override;

    TRegIniFile(const TRegIniFile&) = delete;
    TRegIniFile& operator=(const TRegIniFile&) = delete;

    const QString& keyPath() const { return FKeyPath; }

    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const override;
    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    bool ValueExists(const QString& section, const QString& ident) const override;
    // Value names of the sub-key, in the order they were first written.
    void ReadSection(const QString& section, QStringList& names) const;
    // Names of the direct sub-keys of this key.
    void ReadSections(QStringList& names) const;
    // Removes the sub-key with all its sub-keys.
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);

    // Writes pending changes; false when the store could not be written.
    bool UpdateFile();

private:
    QString section(const QString& name) const;

    QString FKeyPath;
};
