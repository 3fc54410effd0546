/*
 * Loads the text resources from an empty temporary folder and checks the texts compiled into the
 * program. The fixture collects each report of a missing text in a list, so a test can tell a key
 * that has its text from one that fell back to something else. The tests compare the table's keys
 * with the loaded table, then single texts word for word, then the line breaks inside them.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "core/builtin_texts.h"
#include "base/string_map.h"
#include "core/text_table.h"

namespace {

// Built from an empty folder, so no language file applies.
class BuiltinTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the resources load, so reports made during loading are collected too.
        // The lambda holds this fixture's address, so TearDown has to replace it before the
        // fixture is gone.
        SetMissingTextReporter([this](const QString& message) { reported.push_back(message); });
        ASSERT_TRUE(folder.isValid());
        InitializeTextResources(folder.path());
    }
    void TearDown() override
    {
        TearDownTextResources();
        SetMissingTextReporter({});
    }

    QTemporaryDir folder;
    QStringList reported;
};

TEST_F(BuiltinTextsTest, EveryBuiltinKeyGivesItsTextWithoutReport)
{
    QSet<QString> keys;
    for (const TBuiltinText& entry : BuiltinEnglishTexts()) {
        const QString key = QString::fromUtf16(entry.key);
        keys.insert(key);
        EXPECT_FALSE(GetText(key).isEmpty()) << key.toStdString();
    }
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
    // Every key is loaded once, the one key the table lists twice included.
    EXPECT_GE(keys.size(), 642);
    // The set collapses the key listed twice, so the array is one entry longer than the set, while
    // the loaded table has exactly as many items as the set.
    EXPECT_EQ(static_cast<int>(BuiltinEnglishTexts().size()), keys.size() + 1);
    EXPECT_EQ(TextTable()->getNumberOfItems(), keys.size());
}

TEST_F(BuiltinTextsTest, TextsStandWordForWord)
{
    struct Case { const char* key; QString text; };
    const Case cases[] = {
        {"STRING_CONST.", "STRING_CONST"},
        {"STRING_CONST.fileBoxDescription.iff", "IFF - Amiga IFF Animation"},
        {"STRING_CONST.102a", "All Files|*.*|All supported Files"},
        {"STRING_CONST.1001", "Project "},
        {"STRING_CONST.0148", " exists!"},
        {"STRING_CONST.018E", QString::fromUtf8("This File type can\u00b4t be used for this Operation!")},
        {"STRING_CONST.general.error.unzipFailed", "Could not unzip the specified File. \r\n"},
        {"STRING_CONST.102f", "If you continue all optional hint messages or questions that are set to "
                              "\"don't show again\" will be reset! Continue?"},
        {"STRING_CONST.tool.moveCanvas.toolbox.hint", "Pan Tool (%1)"},
        {"STRING_CONST.layers.blendMode.brighten", "Lighten"},
        {"animationWindow.singleFrameTitle", "Preview"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetText(c.key), c.text) << c.key;
}

TEST_F(BuiltinTextsTest, MultiLineTextsUseCrLf)
{
    const QString text = GetText("STRING_CONST.tileMapping.error.integrityCheckFailed");
    EXPECT_TRUE(text.startsWith("Tile Maps Displays and Tile Set Data are out of Sync. Integrity Check failed.\r\n\r\nProject: %1\r\n"));
    // A literal backslash sequence here would mean that the escapes were stored as typed and not
    // turned into line breaks.
    EXPECT_FALSE(text.contains("\\r\\n"));
}

TEST_F(BuiltinTextsTest, KeysOtherCallersNeedHaveTexts)
{
    EXPECT_FALSE(GetText("STRING_CONST.01DD").isEmpty());
    EXPECT_FALSE(GetText("STRING_CONST.general.error.fileNotOpened").isEmpty());
    EXPECT_TRUE(reported.isEmpty());
}

} // namespace
