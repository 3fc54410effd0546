#pragma once

#include <QString>

class TStringMap;

// The optional language file "tessary.lang" beside the program: its entries
// override the texts of the text table and carry the window texts.

// Every entry of the language file; null when there is none.
TStringMap* FormTextTable();
// "en" without a language file, else the file's "tessary.languagename^"
// value (empty when the file lacks it).
QString LanguageName();
QString LanguageFileName();

// Reads programFolder + "tessary.lang" when it exists into FormTextTable and
// into the text table (which must exist). Read errors are ignored: entries
// read before a failure stay in effect.
void InitializeLanguage(const QString& programFolder);
void TearDownLanguage();
