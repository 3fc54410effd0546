/*
 * Checks how translated lines from a string map reach the lists and memos of a form. A key joins
 * the class of the window or marked frame, the control's object name and the property, then adds a
 * count entry and numbered line entries. The fixture holds an empty table and a dialog with one
 * combo on a panel; each test fills the table, calls TranslateForm and reads the widgets back. The
 * designed lines stay unless the stored count fits them.
 */
#include "ui/common/form_translation.h"

#include "base/string_map.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QListWidget>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

QStringList ItemsOf(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    return items;
}

class FormTranslationTest : public ::testing::Test
{
protected:
    FormTranslationTest()
    {
        dialog.setObjectName("DlgExport");
        panel->setObjectName("panel");
        combo->setObjectName("cbFormat");
        combo->addItems({"One", "Two", "Three"});
    }

    // Writes the count apart from the lines, so a test can make them disagree. For key K and two
    // lines the entries are "K-Count^", "K-0" and "K-1".
    void putList(const QString& key, const QString& count, const QStringList& lines)
    {
        table.put(key + "-Count^", count);
        for (int i = 0; i < lines.size(); ++i)
            table.put(key + "-" + QString::number(i), lines.at(i));
    }

    TStringMap table;
    QDialog dialog;
    QWidget* panel = new QWidget(&dialog);
    // Placed on a panel, still keyed under the window.
    QComboBox* combo = new QComboBox(panel);
};

TEST_F(FormTranslationTest, KeysFollowTheWindowNotTheVisualParent)
{
    // The class name leads the key, not the object name "DlgExport", and the panel between window
    // and combo leaves no trace.
    EXPECT_EQ(TranslationKeyPrefix(&dialog), "QDialog");
    EXPECT_EQ(TranslationKeyPrefix(combo), "QDialog.cbFormat");
    dialog.setObjectName(QString());
    // An unnamed window changes the prefix of its controls as well: the combo loses its own name
    // from the key.
    EXPECT_EQ(TranslationKeyPrefix(combo), "untitled");
}

TEST_F(FormTranslationTest, MatchingCountReplacesTheLines)
{
    // The count agrees with the three designed items although just two lines are given; the count
    // decides, not the number of line entries.
    putList("QDialog.cbFormat.Items", "3", {"Eins", "Zwei"});
    TranslateForm(&dialog, &table);
    // A missing line entry gives an empty line.
    EXPECT_EQ(ItemsOf(*combo), (QStringList{"Eins", "Zwei", ""}));
}

TEST_F(FormTranslationTest, OtherOrMissingCountsKeepTheDesignedLines)
{
    // Three ways to miss the count of 3: another number, a text that is no number, and an empty
    // text.
    for (const QString& count : {QString("4"), QString("three"), QString()}) {
        // Starts from an empty table, so no entries of the previous round remain.
        table = TStringMap();
        putList("QDialog.cbFormat.Items", count, {"Eins", "Zwei", "Drei"});
        TranslateForm(&dialog, &table);
        EXPECT_EQ(ItemsOf(*combo), (QStringList{"One", "Two", "Three"})) << count.toStdString();
    }
    // A null table is accepted and changes nothing.
    TranslateForm(&dialog, nullptr);
    EXPECT_EQ(ItemsOf(*combo), (QStringList{"One", "Two", "Three"}));
}

TEST_F(FormTranslationTest, OddTagKeepsOwnListsButContentsAreTranslated)
{
    // An odd tag on the combo keeps its lines though count and key fit. The frame below also has
    // an odd tag, yet the list inside it is translated.
    combo->setProperty("tag", 3);
    auto* frame = new QFrame(&dialog);
    frame->setObjectName("frameOptions");
    MarkAsTranslationFrame(frame);
    frame->setProperty("tag", 1);
    auto* list = new QListWidget(frame);
    list->setObjectName("lbModes");
    list->addItems({"Fast", "Good"});
    putList("QDialog.cbFormat.Items", "3", {"Eins", "Zwei", "Drei"});
    // The list sits in a marked frame, so its key starts with the frame's class instead of
    // QDialog.
    putList("QFrame.lbModes.Items", "2", {"Schnell", "Gut"});

    TranslateForm(&dialog, &table);

    EXPECT_EQ(ItemsOf(*combo), (QStringList{"One", "Two", "Three"}));
    EXPECT_EQ(list->item(0)->text(), "Schnell");
    EXPECT_EQ(list->item(1)->text(), "Gut");
}

TEST_F(FormTranslationTest, FrameGetsTheSameLinesInEveryWindow)
{
    putList("QFrame.memo.Lines", "2", {"Erste", "Zweite"});
    QDialog other;
    other.setObjectName("DlgOther");
    // One set of entries serves both windows, because neither the window's name nor the frame's
    // own name is part of the key.
    for (QDialog* window : {&dialog, &other}) {
        auto* frame = new QFrame(window);
        frame->setObjectName("frameHelp");
        MarkAsTranslationFrame(frame);
        auto* memo = new QPlainTextEdit(frame);
        memo->setObjectName("memo");
        memo->setPlainText("First\nSecond");
        TranslateForm(window, &table);
        EXPECT_EQ(memo->toPlainText(), "Erste\nZweite");
    }
}

} // namespace
