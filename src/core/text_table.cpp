/*
 * Holds one map from keys to user-visible texts and serves every lookup from it.
 * InitializeTextResources fills the map with the built-in English texts and then lets the language
 * module run over it. The getters build on LookUpText, which reports a missing key and supplies a
 * placeholder, so callers receive a text even before initialisation or after tear-down. The
 * shortcut functions translate key names through the same table and leave other shortcuts to the
 * general converters.
 */
#include "core/text_table.h"

#include <memory>
#include <string>

#include "core/builtin_texts.h"
#include "core/language.h"
#include "base/shortcut_text.h"
#include "base/string_map.h"
#include "core/ui_events.h"

namespace {

std::unique_ptr<TStringMap> GlobalTextTable;
TMissingTextReporter MissingTextReporter;

const QString NotFoundText = QStringLiteral("** Could not get Text **");

// An installed reporter replaces the popup entirely. With neither a reporter nor an event bus the
// message is dropped, so a lookup stays possible early in start-up or late in shutdown.
void ReportMissingText(const QString& message)
{
    if (MissingTextReporter) {
        MissingTextReporter(message);
        return;
    }
    if (TAppEventQueue* bus = AppEventQueue()) {
        TMessagePopupEvent popup(message, mtError, {mbOK});
        bus->process(&popup, false);
    }
}

// False, after reporting it, when the key has no text.
bool LookUpText(const QString& key, QString& text)
{
    // An entry whose text is empty counts as missing, because the result is judged by isEmpty
    // alone.
    text = GlobalTextTable ? GlobalTextTable->get(key) : QString();
    if (!text.isEmpty())
        return true;
    ReportMissingText(QStringLiteral("Internal Error! The Text Value for ") + key
                      + QStringLiteral(" could not ")
                      + QStringLiteral("be found in the internal Translation Map."));
    text = NotFoundText;
    return false;
}

// Virtual-key codes with a translated name of their own.
constexpr uint16_t VkShift = 0x10;
constexpr uint16_t VkControl = 0x11;
constexpr uint16_t VkMenu = 0x12; // Alt
constexpr uint16_t VkLeftWin = 0x5B;
constexpr uint16_t VkRightWin = 0x5C;
constexpr uint16_t VkApps = 0x5D;

} // namespace

TStringMap* TextTable()
{
    return GlobalTextTable.get();
}

void InitializeTextResources(const QString& programFolder)
{
    // Replaces any earlier table, so a pointer obtained from TextTable() before this call no
    // longer holds.
    GlobalTextTable = std::make_unique<TStringMap>();
    // The built-in texts are the program's own constants: the table refers to
    // them instead of holding copies.
    const auto constant = [](const char16_t* text) {
        // The QString points at the array itself, which must therefore outlive the table and every
        // string still sharing its data.
        return QString::fromRawData(reinterpret_cast<const QChar*>(text),
                                    static_cast<qsizetype>(std::char_traits<char16_t>::length(text)));
    };
    for (const TBuiltinText& entry : BuiltinEnglishTexts())
        GlobalTextTable->put(constant(entry.key), constant(entry.text));
    // Has to follow the loop, or the English texts would overwrite the translated ones.
    InitializeLanguage(programFolder);
}

void TearDownTextResources()
{
    GlobalTextTable.reset();
}

QString GetText(const QString& key)
{
    QString text;
    LookUpText(key, text);
    return text;
}

QString GetTextFormatted(const QString& key, const QStringList& args)
{
    QString text;
    // The placeholder is returned as it is, without inserting arguments.
    if (!LookUpText(key, text))
        return text;
    for (qsizetype i = 0; i < args.size(); ++i)
        text.replace(QLatin1Char('%') + QString::number(i + 1), args[i]);
    return text;
}

QString GetTextWithShortCut(const QString& key, uint16_t shortCut)
{
    QString text = GetTextFormatted(key, {ShortCutToTextLocalized(shortCut)});
    // An empty shortcut text turns "Undo (%1)" into "Undo ()", and this leaves "Undo " with its
    // trailing space.
    return text.remove(QStringLiteral("()"));
}

QString ShortCutToTextLocalized(uint16_t shortCut)
{
    switch (shortCut) {
    case VkLeftWin:
        return GetText(QStringLiteral("STRING_CONST.general.shortCut.leftWinKey"));
    case VkRightWin:
        return GetText(QStringLiteral("STRING_CONST.general.shortCut.rightWinKey"));
    case VkApps:
        return GetText(QStringLiteral("STRING_CONST.general.shortCut.appsKey"));
    case VkControl:
    // A modifier key pressed alone may arrive with its own modifier bit set; both forms get the
    // same name.
    case VkControl | ShortCutCtrlBit:
        return GetText(QStringLiteral("STRING_CONST.general.shortCut.ctrlKey"));
    case VkShift:
    case VkShift | ShortCutShiftBit:
        return GetText(QStringLiteral("STRING_CONST.general.shortCut.shiftKey"));
    case VkMenu:
    case VkMenu | ShortCutAltBit:
        return GetText(QStringLiteral("STRING_CONST.general.shortCut.altKey"));
    default:
        return ShortCutToText(shortCut);
    }
}

// Comparison is exact, including case, and only these three translated names are recognised here;
// all other text goes to TextToShortCut.
uint16_t TextToShortCutLocalized(const QString& text)
{
    if (text == GetText(QStringLiteral("STRING_CONST.general.shortCut.leftWinKey")))
        return VkLeftWin;
    if (text == GetText(QStringLiteral("STRING_CONST.general.shortCut.rightWinKey")))
        return VkRightWin;
    if (text == GetText(QStringLiteral("STRING_CONST.general.shortCut.appsKey")))
        return VkApps;
    return TextToShortCut(text);
}

void SetMissingTextReporter(TMissingTextReporter reporter)
{
    MissingTextReporter = std::move(reporter);
}
