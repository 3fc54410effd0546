/*
 * Drives the halftone pattern dialog with pattern files created in a temporary folder. The files
 * are empty: a reader stub makes up the pixels from the file name, the manager loads the folder,
 * and the dialog lists what the manager holds. The reader lookup, the manager pointer and the
 * settings folder are global, so the fixture sets them before each test and resets them
 * afterwards. The tests cover filtering, selection, the empty folder, the remembered position and
 * refilling on a density change.
 */
#include "ui/dialogs/dlg_halftone_pattern_management.h"

#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "model/image/frame.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "support/modal_dialog_answer.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// "fixed*" files read as a two-level (fixed) pattern, others as a ramp.
class TwoKindsReader : public IPatternImageReader
{
public:
    void reset() override {}
    // One reader serves every file, so the kind set here holds until the next file name arrives.
    void setFilename(const QString& fileName) override { fixed = fileName.contains(QStringLiteral("fixed")); }
    QString getFileInfo() override { return QString(); }
    int32_t getWidth() const override { return 4; }
    int32_t getHeight() const override { return 4; }
    QString loadImage(TFrame& colorFrame) override
    {
        // A grey palette where the index equals the brightness, so the pixel values below can be
        // read as grey levels.
        TRGBTable8 table{};
        for (int32_t i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = TRGBTableEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        colorFrame.setPalette(table, fpsOverrideBackup);
        // A fixed pattern gets two black columns and two white ones. Otherwise each pixel has its
        // own level, from 0 at the top left to 16 * 15 = 240 at the bottom right.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                colorFrame.setPixel(x, y, fixed ? (x < 2 ? 0 : 255) : uint8_t(16 * (y * 4 + x)));
        return QString();
    }
    bool fixed = false;
};

class HalftonePatternDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TSettingsStore::setRootFolder(dir.filePath(QStringLiteral("config")));
        // The lookup captures the fixture and hands out its reader, so it must be cleared before
        // the fixture goes. Names not ending in .png get no reader.
        TManagedHalftonePattern::setImageReaderLookup([this](const QString& fileName, QString&) {
            return fileName.endsWith(QStringLiteral(".png")) ? static_cast<IPatternImageReader*>(&reader) : nullptr;
        });
        SetHalftonePatternManager(&manager);
    }
    void TearDown() override
    {
        // The global pointer is cleared while the manager member still exists, so it never points
        // at a destroyed object.
        SetHalftonePatternManager(nullptr);
        TManagedHalftonePattern::setImageReaderLookup(nullptr);
        TSettingsStore::setRootFolder(QString());
    }
    // Opening for writing is enough to create the file, which stays empty and is closed when the
    // object goes out of scope. A failed assertion leaves only this helper, not the calling test.
    void write(const char* name) const
    {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList shownTitles(const TDlgHalftonePatternManagement& dialog) const
    {
        QStringList titles;
        for (const TFrameHalftonePatternManagementEntry* entry : dialog.entries())
            titles << entry->LabelName->text();
        return titles;
    }

    QTemporaryDir dir;
    TwoKindsReader reader;
    THalftonePatternManager manager;
};

} // namespace

TEST_F(HalftonePatternDialogTest, OnlyRepeatingHidesFixedPatternsAndTheCheckBox)
{
    write("dots.png");
    write("fixed edge.png");
    manager.loadPatterns(dir.path());
    TDlgHalftonePatternManagement dialog;
    // Set before show, which fills the list.
    dialog.patternTypes = {ptRepeating};
    dialog.show();
    EXPECT_EQ(shownTitles(dialog), QStringList{QStringLiteral("dots")});
    EXPECT_FALSE(dialog.checkBoxOnlyShowMatching->isVisible());
    EXPECT_FALSE(dialog.OKBtn->isEnabled());

    // Allowed and not hidden, the others show too.
    dialog.allowNonMatching = true;
    // Showing the other patterns takes both the permission and the cleared check box. The list is
    // then refilled explicitly.
    dialog.checkBoxOnlyShowMatching->setChecked(false);
    dialog.fillPatternList();
    EXPECT_EQ(shownTitles(dialog), (QStringList{"dots", "fixed edge"}));
}

TEST_F(HalftonePatternDialogTest, SelectionPreselectsAndOkAnswersTheListedPattern)
{
    write("a.png");
    write("b.png");
    manager.loadPatterns(dir.path());
    // A separate object that shares only the file name with the manager's pattern, so the
    // preselection has to match by file name and not by pointer.
    TManagedHalftonePattern preset;
    preset.setFileName(dir.filePath(QStringLiteral("b.png")));
    TDlgHalftonePatternManagement dialog;
    dialog.selectedHalftonePattern = &preset;
    dialog.show();
    ASSERT_EQ(dialog.entries().size(), 2u);
    EXPECT_TRUE(dialog.entries()[1]->selected());
    EXPECT_TRUE(dialog.OKBtn->isEnabled());
    dialog.selectPatternEntry(dialog.entries()[0]);
    EXPECT_FALSE(dialog.entries()[1]->selected());
    dialog.OKBtn->click();
    // After OK the dialog points at the manager's own pattern and no longer at the preset.
    EXPECT_EQ(dialog.selectedHalftonePattern, manager.pattern(0));
}

TEST_F(HalftonePatternDialogTest, EmptyFolderShowsTheNoticeAndKeepsOkDisabled)
{
    manager.loadPatterns(dir.path());
    TDlgHalftonePatternManagement dialog;
    dialog.show();
    EXPECT_TRUE(dialog.entries().empty());
    EXPECT_FALSE(dialog.scrollBox->isVisible());
    EXPECT_TRUE(dialog.labelNoPaletteFileFound->isVisible());
    EXPECT_EQ(dialog.labelNoPaletteFileFound->text(), QStringLiteral("No Pattern File found in selected Folder!"));
    EXPECT_FALSE(dialog.OKBtn->isEnabled());
}

TEST_F(HalftonePatternDialogTest, ReopensWhereTheUserLeftIt)
{
    write("a.png");
    manager.loadPatterns(dir.path());
    TRectangle left;
    // Set up before execute, which returns only once the dialog is closed. The handler has to
    // close it, or the test would hang.
    WhenModalOpen<TDlgHalftonePatternManagement>([&](TDlgHalftonePatternManagement& dialog) {
        TRectangle moved = dialog.getPosition();
        moved.left += 37;
        moved.top += 23;
        moved.width += 50;
        dialog.setPosition(moved);
        // Read back instead of reusing the requested rectangle, so the comparison uses what the
        // dialog really reports.
        left = dialog.getPosition();
        dialog.CancelBtn->click();
    });
    // The position is kept even on Cancel, and it outlives this temporary dialog: the second one
    // is a new object.
    EXPECT_EQ(TDlgHalftonePatternManagement().execute(), mrCancel);

    TRectangle reopened;
    WhenModalOpen<TDlgHalftonePatternManagement>([&](TDlgHalftonePatternManagement& dialog) {
        reopened = dialog.getPosition();
        dialog.CancelBtn->click();
    });
    TDlgHalftonePatternManagement().execute();
    EXPECT_EQ(reopened, left);
}

TEST_F(HalftonePatternDialogTest, ADensityChangeRefillsTheShownListAndSelectsTheCurrentPatternAgain)
{
    write("a.png");
    write("b.png");
    manager.loadPatterns(dir.path());
    TManagedHalftonePattern current;
    current.setFileName(dir.filePath(QStringLiteral("b.png")));
    TDlgHalftonePatternManagement dialog;
    dialog.selectedHalftonePattern = &current;
    dialog.show();
    // Moves the selection away from b, so the refill has something to reset.
    dialog.selectPatternEntry(dialog.entries()[0]);
    write("c.png");
    manager.loadPatterns(QString());
    QScreen* screen = dialog.screen();
    // Emitted by hand, without any real change to the screen. The refill picks up c.png and
    // selects b, the pattern the dialog was given, not a, which was selected since.
    emit screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch() * 1.5);
    ASSERT_EQ(shownTitles(dialog), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(dialog.entries()[1]->selected());
    EXPECT_FALSE(dialog.entries()[0]->selected());

    // A hidden dialog is filled when it is shown again.
    dialog.hide();
    write("d.png");
    manager.loadPatterns(QString());
    // The manager has loaded d.png by now, but the hidden dialog ignores the signal and still
    // holds three entries.
    emit screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch());
    EXPECT_EQ(dialog.entries().size(), 3u);
}
