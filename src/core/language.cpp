/*
 * Reads the language file twice, once into a map of its own and once over the shared text table,
 * provided that table already exists. Each initialisation replaces the map, so a pointer from
 * FormTextTable dies with the next initialisation or tear-down.
 */
#include "core/language.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

#include "base/string_map.h"
#include "core/text_table.h"

namespace {

std::unique_ptr<TStringMap> GlobalFormTextTable;
QString GlobalLanguageName = QStringLiteral("en");
QString GlobalLanguageFileName;

} // namespace

TStringMap* FormTextTable()
{
    return GlobalFormTextTable.get();
}

QString LanguageName()
{
    return GlobalLanguageName;
}

QString LanguageFileName()
{
    return GlobalLanguageFileName;
}

void InitializeLanguage(const QString& programFolder)
{
    GlobalLanguageName = QStringLiteral("en");
    GlobalLanguageFileName = QDir(programFolder).filePath(QStringLiteral("tessary.lang"));
    GlobalFormTextTable.reset();
    if (!QFileInfo(GlobalLanguageFileName).isFile())
        return;

    // Load errors are ignored: what was read before a failure stays in effect.
    GlobalFormTextTable = std::make_unique<TStringMap>();
    GlobalFormTextTable->load(GlobalLanguageFileName);
    GlobalLanguageName = GlobalFormTextTable->get(QStringLiteral("tessary.languagename^"));
    if (TStringMap* texts = TextTable())
        texts->load(GlobalLanguageFileName);
}

void TearDownLanguage()
{
    // Only the map goes; the language name and the file name keep their last values.
    GlobalFormTextTable.reset();
}
