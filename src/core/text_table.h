#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TStringMap;

// The table of user-visible texts by key: the built-in English texts,
// overridden by the language file beside the program. Built once at
// start-up, user-interface thread only.

// Null before InitializeTextResources and after TearDownTextResources.
TStringMap* TextTable();

// Fills the table with the English texts, then applies "tessary.lang" from
// programFolder (see InitializeLanguage).
void InitializeTextResources(const QString& programFolder);
void TearDownTextResources();

// The text of the key. A missing key is reported (see SetMissingTextReporter)
// on every request and gives the placeholder "** Could not get Text **".
QString GetText(const QString& key);
// "%1" .. "%n" replaced by args, one after the other, each step working on
// the result of the previous one; placeholders without an argument stay.
QString GetTextFormatted(const QString& key, const QStringList& args);
// "%1" replaced by the shortcut's text, then every "()" removed.
QString GetTextWithShortCut(const QString& key, uint16_t shortCut);

// Shortcut texts with translated names for the Windows keys and for the
// modifier keys alone.
QString ShortCutToTextLocalized(uint16_t shortCut);
uint16_t TextToShortCutLocalized(const QString& text);

// Receives the internal-error message for a missing key. The default shows
// an error box through the event bus (a TMessagePopupEvent with OK);
// passing an empty function restores it.
using TMissingTextReporter = std::function<void(const QString& message)>;
void SetMissingTextReporter(TMissingTextReporter reporter);
