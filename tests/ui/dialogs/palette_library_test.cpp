/*
 * Checks the palette library from its parts upwards: the small colour bar drawn for a palette, the
 * search for palette files in a folder, and the dialog that lists them and hands back a file. The
 * tests write real palette files into a temporary folder, with a seed in the green channel that
 * tells one file from another. The documents folder is redirected there too, so the dialog's
 * default folder lies inside it.
 */
#include "ui/dialogs/color_palette_manager.h"
#include "ui/dialogs/dlg_palette_management.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "fileformats/file_accessor_manager.h"
#include "platform/known_folders.h"
#include "ui/controls/color_slot_renderer.h"

namespace {

// A JASC palette whose entry i is (i, seed, 255 - i).
void WritePalette(const QString& fileName, int seed)
{
    // The folders must exist first, as QFile creates a file but not its parents.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    // A failure here leaves just this helper; the calling test goes on and fails later on the
    // missing palette.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray text = "JASC-PAL\r\n0100\r\n256\r\n";
    for (int i = 0; i < 256; ++i)
        text += QByteArray::number(i) + ' ' + QByteArray::number(seed) + ' ' + QByteArray::number(255 - i) + "\r\n";
    file.write(text);
}

class PaletteLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        SetDocumentsFolderOverride(FFolder.filePath(QStringLiteral("documents")));
        // Started after the folder is redirected and freed before the redirection ends.
        CreateFileAccessorManager({});
    }
    void TearDown() override
    {
        FreeFileAccessorManager();
        SetDocumentsFolderOverride(QString());
    }
    QString path(const QString& name) const { return FFolder.filePath(name); }

    QTemporaryDir FFolder;
};

TEST(MinimalTableBarTest, TheClosingRunOfEntry255IsLeftOutAndWideBarsNarrowTheirSlots)
{
    TRGBTable8 table{};
    for (int i = 0; i < 246; ++i)
        table[static_cast<size_t>(i)] = TRGBTableEntry{static_cast<uint8_t>(i + 1), 0, 0, 0};
    // Entries 246 to 255 are all zero and equal entry 255, so this closing run is dropped and 246
    // entries remain.
    EXPECT_EQ(TColorSlotRenderer::minimalEntryCount(table), 246);
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = TRGBTableEntry{static_cast<uint8_t>(i), 1, 2, 0};
    // Here all entries differ, so the run is entry 255 alone and 255 entries remain.
    EXPECT_EQ(TColorSlotRenderer::minimalEntryCount(table), 255);
    // 512 / 255 gives 2 pixels a slot. For 16 entries the division would give 32, but a slot is at
    // most 8 wide.
    EXPECT_EQ(TColorSlotRenderer::minimalSlotWidth(255, 512), 2);
    EXPECT_EQ(TColorSlotRenderer::minimalSlotWidth(16, 512), 8);
    // When all entries are equal, the closing run is the whole table.
    EXPECT_EQ(TColorSlotRenderer::minimalEntryCount(TRGBTable8{}), 0);

    QImage bar;
    TColorSlotRenderer::renderMinimalTableBar(table, bar, Qt::white, 512, 12);
    EXPECT_EQ(bar.pixel(0, 0), qRgb(0, 1, 2));
    // With 2-pixel slots, x = 3 falls into slot 1 and x = 509 into slot 254. Row 9 is the last one
    // of the bar.
    EXPECT_EQ(bar.pixel(3, 9), qRgb(1, 1, 2));
    EXPECT_EQ(bar.pixel(509, 0), qRgb(254, 1, 2));
    // Entry 255 never shows, nor anything below the 10-pixel bar.
    EXPECT_EQ(bar.pixel(510, 0), qRgb(255, 255, 255));
    EXPECT_EQ(bar.pixel(0, 10), qRgb(255, 255, 255));
}

TEST_F(PaletteLibraryTest, ListsReadablePalettesLessThanThreeLevelsDownSortedOrdinally)
{
    WritePalette(path(QStringLiteral("lib/alpha.pal")), 1);
    WritePalette(path(QStringLiteral("lib/Zeta.pal")), 2);
    WritePalette(path(QStringLiteral("lib/a/b/two-down.pal")), 3);
    // Three folders below the start is one too deep, so this file must be missing from the titles.
    WritePalette(path(QStringLiteral("lib/a/b/c/three-down.pal")), 4);
    QFile text(path(QStringLiteral("lib/notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no palette\n");
    // Closing flushes the text to disk before the search reads the folder.
    text.close();

    TColorPaletteManager manager;
    manager.loadPalettes(path(QStringLiteral("lib")), 100);
    manager.sort();
    QStringList titles;
    for (const auto& palette : manager.palettes())
        titles << palette->title;
    // Titles are paths relative to the searched folder, compared by character code: "Z" comes
    // before "a", and "a/" before "al" because the slash precedes letters.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Zeta.pal"), QStringLiteral("a/b/two-down.pal"),
                                   QStringLiteral("alpha.pal")}));
    // Green holds the seed, so 2 proves that Zeta.pal was really read and moved together with its
    // title.
    EXPECT_EQ(manager.palettes()[0]->RGBTable[10].green, 2);
}

TEST_F(PaletteLibraryTest, ReadsAtMostTheGivenNumberOfPalettes)
{
    for (int i = 0; i < 150; ++i)
        WritePalette(path(QStringLiteral("many/p%1.pal").arg(i)), i);
    TColorPaletteManager manager;
    manager.loadPalettes(path(QStringLiteral("many")), TDlgPaletteManagement::MaxPaletteFiles);
    EXPECT_EQ(manager.palettes().size(), 100U);
}

TEST_F(PaletteLibraryTest, AFolderWithoutPalettesShowsTheTextAndKeepsOkDisabled)
{
    QDir().mkpath(path(QStringLiteral("empty")));
    TDlgPaletteManagement dialog;
    dialog.show();
    // Set after show(), because the visibility checks below need a shown window.
    dialog.setFolder(path(QStringLiteral("empty")));
    EXPECT_TRUE(dialog.entries().empty());
    EXPECT_TRUE(dialog.labelNoPaletteFileFound->isVisible());
    EXPECT_FALSE(dialog.scrollBox->isVisible());
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
}

TEST_F(PaletteLibraryTest, PreselectedFileOpensItsFolderSelectedAndADoubleClickAnswersIt)
{
    WritePalette(path(QStringLiteral("set/one.pal")), 1);
    WritePalette(path(QStringLiteral("set/two.pal")), 2);
    TDlgPaletteManagement dialog;
    // Must be set before show(), which takes both the folder and the selected entry from it.
    dialog.selectedPaletteFile = path(QStringLiteral("set/two.pal"));
    dialog.show();
    EXPECT_EQ(QDir(dialog.folder()), QDir(path(QStringLiteral("set"))));
    ASSERT_EQ(dialog.entries().size(), 2U);
    EXPECT_TRUE(dialog.entries()[1]->isSelected());
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    // The other entry is double-clicked, so the answer must replace the preselected file and close
    // the dialog without the OK button.
    QTest::mouseDClick(dialog.entries()[0], Qt::LeftButton);
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(dialog.selectedPaletteFile, dialog.entries()[0]->managedPalette()->fileName);
    EXPECT_TRUE(dialog.selectedPaletteFile.endsWith(QStringLiteral("one.pal")));
    // Without a preselected file the user's palettes folder is listed.
    TDlgPaletteManagement plain;
    plain.show();
    EXPECT_EQ(QDir(plain.folder()), QDir(GetPalettesFolder()));
}

} // namespace
