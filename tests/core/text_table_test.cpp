/*
 * Checks how texts are looked up by key and how a language file changes them. The fixture points
 * the text resources at a temporary folder, and the tests read the outcome through GetText, its
 * formatting and shortcut variants, and the two tables behind them. Failed lookups go to a
 * reporter that the fixture swaps for one filling a list, so both the fallback text and the report
 * can be compared. Tables, language and reporter are global, which is why the fixture resets them
 * after each test.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/app_event_queue.h"
#include "core/language.h"
#include "base/string_map.h"
#include "core/text_table.h"
#include "core/ui_events.h"

namespace {

// Repeats the report word for word, because the tests compare whole messages.
const QString MissingMessage(const QString& key)
{
    return "Internal Error! The Text Value for " + key
           + " could not be found in the internal Translation Map.";
}

// Builds the text table from a temporary program folder, optionally with a
// language file, and collects the missing-text reports.
class TextTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The callback captures the fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        SetMissingTextReporter([this](const QString& message) { reported.push_back(message); });
    }
    void TearDown() override
    {
        // Some tests have already torn down one of these themselves, so both calls must bear being
        // repeated.
        TearDownLanguage();
        TearDownTextResources();
        SetMissingTextReporter({});
    }
    // Not part of SetUp, because the language file has to exist before the resources are
    // initialized. A null pointer means that no file is written.
    void start(const QByteArray* languageFile = nullptr)
    {
        if (languageFile) {
            // The file object lives only in this block: its destructor closes the file, so the
            // content is on disk before it is read below.
            QFile file(folder.filePath("tessary.lang"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*languageFile);
        }
        InitializeTextResources(folder.path());
    }

    QTemporaryDir folder;
    QStringList reported;
};

TEST_F(TextTableTest, WithoutLanguageFileEnglishStays)
{
    start();
    EXPECT_EQ(LanguageName(), "en");
    EXPECT_EQ(FormTextTable(), nullptr);
    // The path is given even though no file exists there.
    EXPECT_EQ(LanguageFileName(), folder.filePath("tessary.lang"));
    EXPECT_EQ(GetText("STRING_CONST.0193"), "A plugin is still running!");
}

TEST_F(TextTableTest, LanguageFileOverridesRemovesAndAddsTexts)
{
    // The doubled backslashes put a literal \r\n into the file, which loading turns into a real
    // line break. The line without a separator is skipped without a report.
    const QByteArray file =
        "tessary.languagename^=de\r\n"
        "STRING_CONST.0009=Vorschau\r\n"
        "STRING_CONST.0193=\r\n"
        "STRING_CONST.hint.title=Erst\r\n"
        "STRING_CONST.hint.title=Hinweis...\r\n"
        "STRING_CONST.0149=Zeile eins\\r\\nZeile zwei\r\n"
        "a line without separator\r\n"
        "TDlgExample.listBox.Items-Count^=1\r\n";
    start(&file);

    EXPECT_EQ(LanguageName(), "de");
    EXPECT_EQ(GetText("STRING_CONST.0009"), "Vorschau");
    EXPECT_EQ(GetText("STRING_CONST.hint.title"), "Hinweis..."); // the later line wins
    EXPECT_EQ(GetText("STRING_CONST.0149"), "Zeile eins\r\nZeile zwei");
    EXPECT_EQ(GetText("STRING_CONST.000D"), "Not enough Memory available!"); // untouched
    EXPECT_TRUE(reported.isEmpty());

    // An empty value removes the English text.
    EXPECT_EQ(GetText("STRING_CONST.0193"), "** Could not get Text **");
    EXPECT_EQ(reported, QStringList{MissingMessage("STRING_CONST.0193")});

    // Every entry also lands in the form-text table, the removal included.
    ASSERT_NE(FormTextTable(), nullptr);
    EXPECT_EQ(FormTextTable()->get("TDlgExample.listBox.Items-Count^"), "1");
    EXPECT_EQ(FormTextTable()->get("STRING_CONST.0009"), "Vorschau");
    // This text was not in the file, so the form-text table lacks it although GetText finds it:
    // that table holds file entries only.
    EXPECT_EQ(FormTextTable()->get("STRING_CONST.000D"), "");
    EXPECT_EQ(TextTable()->get("TDlgExample.listBox.Items-Count^"), "1");
}

TEST_F(TextTableTest, LanguageFileWithoutNameGivesEmptyName)
{
    const QByteArray file = "STRING_CONST.0009=Anteprima\r\n";
    start(&file);
    // The name becomes empty instead of staying at "en", while the texts are still taken over.
    EXPECT_EQ(LanguageName(), "");
    EXPECT_EQ(GetText("STRING_CONST.0009"), "Anteprima");

    TearDownLanguage();
    EXPECT_EQ(FormTextTable(), nullptr);
}

TEST_F(TextTableTest, MissingKeyIsReportedOnEveryRequestAndNotAdded)
{
    start();
    const int countBefore = TextTable()->getNumberOfItems();
    EXPECT_EQ(GetText("STRING_CONST.noSuchKey"), "** Could not get Text **");
    EXPECT_EQ(GetText("STRING_CONST.noSuchKey"), "** Could not get Text **");
    // Two requests give two equal reports; repeats are not merged.
    EXPECT_EQ(reported, QStringList(2, MissingMessage("STRING_CONST.noSuchKey")));
    EXPECT_EQ(TextTable()->getNumberOfItems(), countBefore);

    // Keys are case-sensitive.
    EXPECT_EQ(GetText("string_const.0009"), "** Could not get Text **");
}

TEST_F(TextTableTest, MissingKeyReachesTheUserThroughTheBus)
{
    start();
    // With no reporter set, the report goes out as a popup event on the global queue instead.
    SetMissingTextReporter({});
    InitializeAppEventQueue();
    QString shownText;
    // Starts with a value other than the expected mtError, so the check below fails if the handler
    // never runs.
    TMsgDlgType shownType = mtCustom;
    TMsgDlgButtons shownButtons;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& e) {
        return dynamic_cast<const TMessagePopupEvent*>(&e) != nullptr;
    };
    // The static_cast relies on the filter above letting only popups through. The values are
    // copied out, so they can still be checked once the queue is gone.
    handler->onEmbeddedAppEventProcess = [&](TAppEvent& e) {
        auto& popup = static_cast<TMessagePopupEvent&>(e);
        shownText = popup.text();
        shownType = popup.msgDlgType();
        shownButtons = popup.msgDlgButtons();
    };
    AppEventQueue()->addHandler(std::move(handler));

    EXPECT_EQ(GetText("STRING_CONST.gone"), "** Could not get Text **");
    TearDownAppEventQueue();

    EXPECT_EQ(shownText, MissingMessage("STRING_CONST.gone"));
    EXPECT_EQ(shownType, mtError);
    EXPECT_EQ(shownButtons, (TMsgDlgButtons{mbOK}));
}

TEST_F(TextTableTest, GetTextFormattedReplacesPlaceholdersInTurn)
{
    const QByteArray file =
        "test.two=%1 and %2\r\n"
        "test.ten=%1|%10\r\n";
    start(&file);

    const QString checkFailed =
        GetTextFormatted("STRING_CONST.tileMapping.error.integrityCheckFailed", {"P", "L", "M", "7"});
    EXPECT_TRUE(checkFailed.contains("Project: P\r\nLayer: L\r\nMap: M\r\nTile position: 7\r\n"));
    EXPECT_FALSE(checkFailed.contains('%'));

    struct Case { const char* key; QStringList args; QString expected; };
    // Arguments are put in one after the other over the whole text. With {"%2", "y"}, "%1 and %2"
    // first becomes "%2 and %2" and then "y and y". In "%1|%10" the first step already yields
    // "a|a0", so "j" finds no placeholder.
    const Case cases[] = {
        {"test.two", {}, "%1 and %2"},               // no arguments: untouched
        {"test.two", {"x"}, "x and %2"},             // placeholder without argument stays
        {"test.two", {"%2", "y"}, "y and y"},        // an argument is replaced again later
        {"test.ten", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "a|a0"}, // %1 also hits %10
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTextFormatted(c.key, c.args), c.expected) << c.key;
    EXPECT_TRUE(reported.isEmpty());

    EXPECT_EQ(GetTextFormatted("test.absent", {"x"}), "** Could not get Text **");
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(TextTableTest, GetTextWithShortCutDropsEmptyBrackets)
{
    const QByteArray file = "test.hint=Tool (%1) or () here\r\n";
    start(&file);
    // Shortcut 0 has an empty name, which leaves "()" to be removed; the space before it stays.
    EXPECT_EQ(GetTextWithShortCut("STRING_CONST.tool.moveCanvas.toolbox.hint", 0), "Pan Tool ");
    EXPECT_EQ(GetTextWithShortCut("STRING_CONST.tool.moveCanvas.toolbox.hint", 0x4053), "Pan Tool (Ctrl+S)");
    // Brackets that were empty from the start go too, and the spaces around both pairs remain,
    // hence the double blanks.
    EXPECT_EQ(GetTextWithShortCut("test.hint", 0), "Tool  or  here");
    EXPECT_EQ(GetTextWithShortCut("STRING_CONST.tool.crop.transform.usage.hint", 0x0D),
              "Modify Area. Hit Enter to finish.");
}

TEST_F(TextTableTest, ShortCutNamesFollowTheLanguage)
{
    const QByteArray file =
        "STRING_CONST.general.shortCut.ctrlKey=Strg\r\n"
        "STRING_CONST.general.shortCut.appsKey=Menutaste\r\n";
    start(&file);

    struct Case { uint16_t shortCut; QString text; };
    // A modifier key on its own takes its name from the text table, with or without its own
    // modifier bit: 0x11 and 0x4011 both give "Strg". In a combination the standard names stay, so
    // 0x4053 is "Ctrl+S" and 0x405B ends in "LWin", not "Left WinKey".
    const Case cases[] = {
        {0x5B, "Left WinKey"}, {0x5C, "Right WinKey"}, {0x11, "Strg"}, {0x4011, "Strg"},
        {0x10, "Shift"},       {0x2010, "Shift"},      {0x12, "Alt"},  {0x8012, "Alt"},
        {0x4053, "Ctrl+S"},    {0x405B, "Ctrl+LWin"},   {0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortCutToTextLocalized(c.shortCut), c.text) << c.shortCut;

    EXPECT_EQ(TextToShortCutLocalized("Left WinKey"), 0x5B);
    EXPECT_EQ(TextToShortCutLocalized("Right WinKey"), 0x5C);
    // Goes through whatever name the table gives this key, so the way back must know the
    // translated name.
    EXPECT_EQ(TextToShortCutLocalized(ShortCutToTextLocalized(0x5D)), 0x5D);
    // The translated modifier names are not parsed; the standard parser decides.
    EXPECT_EQ(TextToShortCutLocalized("Strg"), 0);
    EXPECT_EQ(TextToShortCutLocalized("Ctrl"), 0x11);
    EXPECT_EQ(TextToShortCutLocalized("Ctrl+S"), 0x4053);
}

TEST_F(TextTableTest, TearDownEmptiesTheTable)
{
    start();
    TearDownTextResources();
    EXPECT_EQ(TextTable(), nullptr);
}

} // namespace
