/*
 * Checks the export of a tile library: the settings panel on its own, then the dialog that holds
 * it, up to the images found on disk. File choices and messages go through presenter hooks, which
 * the fixture replaces with lambdas that record each request and answer from its members, so no
 * native dialog is needed. A test prepares the answers first, shows the dialog and clicks
 * ButtonExport; afterwards it compares result(), the folder and the settings stored in the
 * project.
 */
#include "ui/dialogs/tile_set_export.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

#include "core/text_table.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "fileformats/tile_export_file_accessors.h"
#include "support/tile_map_test_support.h"
#include "ui/common/dialog_presenters.h"
#include "ui/dialogs/frame_export_tile_library_settings.h"

namespace {

class TileSetExportTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        TileMapTestBase::SetUp();
        // A fatal failure here leaves SetUp at once, and googletest then skips the test body.
        ASSERT_TRUE(out.isValid());
        CreateFileAccessorManager({});
        // Built on the file accessor manager, which therefore has to be created first.
        accessors = std::make_unique<TTileExportFileAccessors>(*FileAccessorManager(),
                                                               [](const QString&, const ITileLibrary&) {
                                                                   return QString();
                                                               });
        SetTileExportAccessors(accessors.get());
        // Plays the file dialog. answerFiles is used up from the front, and once it is empty
        // answerFile answers each further request. An unset answer returns nullopt, which the
        // caller sees as a cancel.
        SetFileDialogPresenter([this](QWidget*, const TFileDialogRequest& request) -> std::optional<TFileDialogAnswer> {
            requests.push_back(request);
            // Copied before the erase below, which would otherwise destroy or shift the entry
            // being read.
            const std::optional<QString> file = !answerFiles.empty() ? answerFiles.front() : answerFile;
            if (!answerFiles.empty())
                answerFiles.erase(answerFiles.begin());
            if (!file)
                return std::nullopt;
            return TFileDialogAnswer(*file, pickedType);
        });
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages.push_back(text);
            return int32_t(mrYes);
        });
    }
    void TearDown() override
    {
        // Both hooks captured this, so they are removed while the fixture still lives. The global
        // pointer is cleared before the accessors are destroyed, and the manager they were built
        // on goes after them.
        SetMessagePresenter({});
        SetFileDialogPresenter({});
        SetTileExportAccessors(nullptr);
        accessors.reset();
        FreeFileAccessorManager();
        TileMapTestBase::TearDown();
    }

    // A tile-map project holding three distinct 8 x 8 tiles.
    TProject& threeTiles()
    {
        TProject& project = makeProject(24, 8, 1, 8, 8, out.filePath(QStringLiteral("level.tsr")));
        for (uint8_t color : {uint8_t(1), uint8_t(2), uint8_t(3)})
            addSolidTile(project, color);
        return project;
    }
    static void setSettings(TProject& project, void (*change)(TExportSettings&))
    {
        TExportSettings settings = engineOf(project).exportSettings();
        change(settings);
        engineOf(project).setExportSettings(settings);
    }

    QTemporaryDir out;
    // Owned here while a plain pointer to it is registered globally, so it has to live until that
    // pointer is cleared.
    std::unique_ptr<TTileExportFileAccessors> accessors;
    std::optional<QString> answerFile;
    // Answered in turn before answerFile, with the type picked (0: the one preselected).
    std::vector<QString> answerFiles;
    // Counted from 1, like the filterIndex of a request.
    int32_t pickedType = 0;
    std::vector<TFileDialogRequest> requests;
    std::vector<QString> messages;
};

TEST_F(TileSetExportTest, PanelShowsTheStoredChoiceAndHandsBackOnlyWhatItEdits)
{
    TProject& host = makeProject(16, 16, 1, 8, 8, QStringLiteral("/work/host.tsr"));
    TProject& sheet = makeProject(16, 16, 1, 8, 8, QStringLiteral("/work/sheet.tsr"));
    engineOf(host).connectedMapProjects().add(sheet.uid(), sheet.fileName());
    // One project was added, yet the list holds two. Together with the two built-in choices that
    // makes the four entries expected below, with the added sheet last at index 3.
    ASSERT_EQ(engineOf(host).connectedMapProjects().getProjects().size(), 2);

    struct TCase
    {
        const char* name;
        bool perTile;
        QString projectUid;
        int expectedItem;
    };
    const TCase cases[] = {
        {"one image", false, QString(), TFrameExportTileLibrarySettings::itDefaultTileSet},
        {"file per tile", true, QString(), TFrameExportTileLibrarySettings::itFilePerTile},
        {"sharing project's image", false, sheet.uid(), 3},
        {"project no longer sharing", false, QStringLiteral("{gone}"), TFrameExportTileLibrarySettings::itDefaultTileSet},
    };
    for (const TCase& c : cases) {
        TExportSettings stored = engineOf(host).exportSettings();
        stored.oneImageFilePerTile = c.perTile;
        stored.tileLibraryProjectUid = c.projectUid;
        // Values to recognise again: 7 has to show in the spin box even while it is disabled, and
        // the folder has to pass through getSettings() untouched.
        stored.limitTilesPerLineInLibrary = 7;
        stored.destinationDirectory = QStringLiteral("/work/out");
        engineOf(host).setExportSettings(stored);

        TFrameExportTileLibrarySettings panel;
        panel.initialize(&host);
        ASSERT_EQ(panel.ComboBoxTileLibraryImageType->count(), 4) << c.name;
        EXPECT_EQ(panel.ComboBoxTileLibraryImageType->currentIndex(), c.expectedItem) << c.name;
        EXPECT_EQ(panel.spinEditMaxTilesPerLine->isEnabled(), c.expectedItem == 0) << c.name;
        EXPECT_EQ(panel.spinEditMaxTilesPerLine->value(), 7) << c.name;

        const TExportSettings shown = panel.getSettings();
        EXPECT_EQ(shown.oneImageFilePerTile, c.perTile) << c.name;
        // A stored uid that matches no sharing project selects the default entry, so it comes back
        // empty and not as {gone}.
        EXPECT_EQ(shown.tileLibraryProjectUid, c.expectedItem == 3 ? sheet.uid() : QString()) << c.name;
        EXPECT_EQ(shown.destinationDirectory, QStringLiteral("/work/out")) << c.name << ": kept as it was";
    }

    // A project sharing with nobody offers the two built-in choices only.
    TFrameExportTileLibrarySettings alone;
    alone.initialize(&sheet);
    EXPECT_EQ(alone.ComboBoxTileLibraryImageType->count(), 2);
}

// The limit is 32000 divided by the tile width, rounded down: 32000 / 12 is about 2666.7 and gives
// 2666, since 2667 columns would be 32004 pixels wide. A width of 256 divides evenly into 125.
TEST_F(TileSetExportTest, TileColumnsStopWhereTheImageWouldPass32000Pixels)
{
    const struct
    {
        int tileWidth;
        int maximum;
    } cases[] = {{12, 2666}, {8, 4000}, {256, 125}};
    for (const auto& c : cases) {
        TProject& project = makeProject(c.tileWidth, 8, 1, c.tileWidth, 8);
        TFrameExportTileLibrarySettings panel;
        panel.initialize(&project);
        EXPECT_EQ(panel.spinEditMaxTilesPerLine->maximum(), c.maximum) << c.tileWidth;
    }
}

TEST_F(TileSetExportTest, ExportWritesTheTileSetAsThePanelSays)
{
    TProject& project = threeTiles();
    const int tiles = engineOf(project).tileLibrary()->getTileCount();
    // Given without an extension: the export adds the one of the chosen type, so both the file and
    // the stored name end in tiles.png.
    answerFile = out.filePath(QStringLiteral("tiles"));

    TDlgExportTileLibrary dialog;
    dialog.project = &project;
    // Modal but shown without exec(), so control stays with the test, which clicks the button
    // itself and then reads result().
    dialog.setModal(true);
    dialog.show();
    dialog.exportSettings->spinEditMaxTilesPerLine->setValue(2);
    dialog.ButtonExport->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_TRUE(messages.empty());

    const QImage written(out.filePath(QStringLiteral("tiles.png")));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.width(), 2 * 8);
    // Adding 1 before halving rounds the rows up, so a half-filled last row counts too: three
    // tiles at two per row give (3 + 1) / 2 = 2 rows, 16 pixels high.
    EXPECT_EQ(written.height(), ((tiles + 1) / 2) * 8);
    const TExportSettings stored = engineOf(project).exportSettings();
    EXPECT_EQ(stored.limitTilesPerLineInLibrary, 2);
    EXPECT_EQ(stored.tileLibraryFileName, out.filePath(QStringLiteral("tiles.png")));
    EXPECT_EQ(stored.tileLibraryFileType, QStringLiteral("png"));
    EXPECT_TRUE(project.unsavedChanges());

    // One file per tile, the column count greyed out and left alone.
    TDlgExportTileLibrary perTile;
    // Works on the same project, so it starts from the settings the first export stored, including
    // the limit of 2.
    perTile.project = &project;
    perTile.setModal(true);
    perTile.show();
    perTile.exportSettings->ComboBoxTileLibraryImageType->setCurrentIndex(
        TFrameExportTileLibrarySettings::itFilePerTile);
    EXPECT_FALSE(perTile.exportSettings->spinEditMaxTilesPerLine->isEnabled());
    answerFile = out.filePath(QStringLiteral("one.png"));
    perTile.ButtonExport->click();
    EXPECT_EQ(perTile.result(), mrOk);
    // The one name picked becomes the common start of a file for each tile, hence the pattern and
    // the count.
    EXPECT_EQ(QDir(out.path()).entryList({QStringLiteral("one*.png")}, QDir::Files).size(), tiles);
    EXPECT_TRUE(engineOf(project).exportSettings().oneImageFilePerTile);
    EXPECT_EQ(engineOf(project).exportSettings().limitTilesPerLineInLibrary, 2);
}

// The stored type is preselected and the type picked writes a bare name;
// a blank name is refused with a word and the dialog comes back.
TEST_F(TileSetExportTest, ThePickedTypeWritesTheTileSetAndABlankNameIsAskedAgain)
{
    TProject& project = threeTiles();
    const TFileAccessorManager::TImageList& writers = FileAccessorManager()->tileLibraryWriteFileAccessors();
    // Types are numbered from 1, hence the + 1 below; 0 is left for a type that was not found and
    // fails the assertion.
    int32_t png = 0;
    int32_t bmp = 0;
    for (size_t i = 0; i < writers.size(); ++i) {
        if (writers[i]->getFileTypeId() == QStringLiteral("png"))
            png = static_cast<int32_t>(i) + 1;
        if (writers[i]->getFileTypeId() == QStringLiteral("bmp"))
            bmp = static_cast<int32_t>(i) + 1;
    }
    ASSERT_TRUE(png > 0 && bmp > 0);
    // The first answer is a blank name inside the folder, the second a usable one, so a single
    // click leads to two requests. Both come back with bmp as the picked type.
    answerFiles = {out.filePath(QStringLiteral(" ")), out.filePath(QStringLiteral("tiles"))};
    pickedType = bmp;

    TDlgExportTileLibrary dialog;
    dialog.project = &project;
    dialog.setModal(true);
    dialog.show();
    dialog.ButtonExport->click();
    EXPECT_EQ(dialog.result(), mrOk);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].filterIndex, png);
    // The refused name is offered again without its folder.
    EXPECT_EQ(requests[1].fileName, QStringLiteral(" "));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].endsWith(GetText(QStringLiteral("STRING_CONST.general.error.fileNameBlank"))));
    // One file in all: the blank name wrote nothing, and the bare name took its extension from the
    // picked type although png was preselected.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("tiles.bmp")});
    EXPECT_EQ(engineOf(project).exportSettings().tileLibraryFileType, QStringLiteral("bmp"));
}

TEST_F(TileSetExportTest, CancelledFileChoiceLeavesTheDialogOpenAndNothingStored)
{
    TProject& project = threeTiles();
    // Building the project may have marked it as changed; starting from false ties the last check
    // to the export.
    project.setUnsavedChanges(false);
    const TExportSettings before = engineOf(project).exportSettings();
    // With no queued files either, the presenter now reports a cancel.
    answerFile.reset();

    TDlgExportTileLibrary dialog;
    dialog.project = &project;
    dialog.setModal(true);
    dialog.show();
    // Flips a setting away from its stored value. Without this the comparison with before would
    // hold even if the dialog had stored its fields.
    dialog.exportSettings->checkBoxAutoSaveOnProjectSave->setChecked(!before.autoSaveTileLibraryOnProjectSave);
    dialog.ButtonExport->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(engineOf(project).exportSettings().equals(before));
    EXPECT_FALSE(project.unsavedChanges());
    EXPECT_TRUE(QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty());
}

} // namespace
