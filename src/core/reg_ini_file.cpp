/*
 * Maps INI-style calls onto a settings tree that is looked up by key path on each access, so the
 * object itself holds nothing but that path. Entry names and values are encoded on the way in and
 * decoded on the way out, which keeps the stored form hidden from callers.
 */
#include "core/reg_ini_file.h"

#include "core/ini_file.h"
#include "core/settings_store.h"


TRegIniFile::TRegIniFile(const QString& keyPath) : FKeyPath(keyPath) {}

TRegIniFile::~TRegIniFile()
{
    // The result is dropped here, so a caller that must know whether the write worked calls
    // UpdateFile itself before destruction.
    UpdateFile();
}

QString TRegIniFile::section(const QString& name) const
{
    return TSettingsStore::sectionOf(FKeyPath, name);
}

QString TRegIniFile::ReadString(const QString& sectionName, const QString& ident,
                                const QString& defaultValue) const
{
    const TMemIniFile& ini = TSettingsStore::tree(FKeyPath);
    const QString key = section(sectionName);
    const QString name = TSettingsStore::encodeName(ident);
    // An entry that exists but holds empty text is thereby told apart from a missing one and does
    // not turn into the default.
    if (!ini.hasKey(key, name))
        return defaultValue;
    return TSettingsStore::decode(ini.ReadString(key, name, QString()));
}

void TRegIniFile::WriteString(const QString& sectionName, const QString& ident, const QString& value)
{
    TSettingsStore::tree(FKeyPath).WriteString(section(sectionName), TSettingsStore::encodeName(ident),
                                               TSettingsStore::encodeValue(value));
}

bool TRegIniFile::ValueExists(const QString& sectionName, const QString& ident) const
{
    return TSettingsStore::tree(FKeyPath).hasKey(section(sectionName), TSettingsStore::encodeName(ident));
}

void TRegIniFile::ReadSection(const QString& sectionName, QStringList& names) const
{
    TSettingsStore::tree(FKeyPath).ReadSection(section(sectionName), names);
    for (QString& name : names)
        name = TSettingsStore::decode(name);
}

void TRegIniFile::ReadSections(QStringList& names) const
{
    names.clear();
    QStringList sections;
    TSettingsStore::tree(FKeyPath).ReadSections(sections);
    const QString own = section(QString());
    // The closing backslash keeps a sibling out: for the key "A", the section "AB\C" does not
    // match.
    const QString prefix = own.isEmpty() ? QString() : FoldAsciiCase(own) + u'\\';
    QStringList foldedNames;
    for (const QString& full : sections) {
        if (full.size() <= prefix.size() || !FoldAsciiCase(full).startsWith(prefix))
            continue;
        // Below the key "A", both "A\B" and "A\B\C" give "B", which is listed once, spelled as
        // first met.
        const QString child = full.mid(prefix.size()).section(u'\\', 0, 0);
        if (!foldedNames.contains(FoldAsciiCase(child))) {
            foldedNames.append(FoldAsciiCase(child));
            names.append(child);
        }
    }
}

void TRegIniFile::EraseSection(const QString& sectionName)
{
    if (sectionName.isEmpty())
        return; // the key itself is not a sub-key of itself
    TSettingsStore::deleteKey(FKeyPath + u'\\' + sectionName);
}

void TRegIniFile::DeleteKey(const QString& sectionName, const QString& ident)
{
    TSettingsStore::tree(FKeyPath).DeleteKey(section(sectionName), TSettingsStore::encodeName(ident));
}

bool TRegIniFile::UpdateFile()
{
    return TSettingsStore::flush(FKeyPath);
}
