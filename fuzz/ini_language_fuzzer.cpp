// INI files and language text files (key=value lines); what one load gives
// is saved and must load back the same.

#include <QStringList>

#include "base/string_map.h"
#include "core/ini_file.h"
#include "fuzz_support.h"

namespace {

// The lookups only exercise the parser and their results are dropped. The slices cap them at 32
// sections of 64 names, to bound the time a large input takes.
void CheckIniFile(const QString& path)
{
    TMemIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString& section : sections.mid(0, 32)) {
        QStringList names;
        ini.ReadSection(section, names);
        for (const QString& name : names.mid(0, 64))
            ini.ReadString(section, name, QStringLiteral("-"));
    }
    const QString copy = FuzzFile(QStringLiteral("out.ini"), ini.fileBytes());
    TMemIniFile again(copy);
    QStringList before;
    QStringList after;
    // Compares the full text lists, so the order counts too.
    ini.GetStrings(before);
    again.GetStrings(after);
    FUZZ_CHECK(before == after);
}

// The first load may fail; whatever the map then holds must still save and load without an error.
void CheckLanguageFile(const QString& path)
{
    TStringMap map;
    map.load(path);
    const QString copy = FuzzFolder() + QStringLiteral("/out.lang");
    FUZZ_CHECK(map.save(copy).isEmpty());
    TStringMap again;
    FUZZ_CHECK(again.load(copy).isEmpty());
    // Checked first, so that each index below is valid in both maps.
    FUZZ_CHECK(again.getNumberOfItems() == map.getNumberOfItems());
    for (int32_t i = 0; i < map.getNumberOfItems(); ++i) {
        FUZZ_CHECK(again.getKey(i) == map.getKey(i));
        FUZZ_CHECK(again.getValue(i) == map.getValue(i));
        // Looking up by key must find the same value as reading by position, so two items with one
        // key but different values would fail here.
        FUZZ_CHECK(again.get(map.getKey(i)) == map.getValue(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    const QString path = FuzzFile(QStringLiteral("in.txt"), data, size);
    CheckIniFile(path);
    CheckLanguageFile(path);
    return 0;
}
