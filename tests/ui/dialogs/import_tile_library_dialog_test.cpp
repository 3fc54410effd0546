/*
 * Calls runImport on the tile library dialog without showing it, with a callback standing in for
 * the colour placement question. Tile count, undo steps and palette are noted beforehand, so a
 * cancelled import can be shown to change none of them and a completed one to arrive as a single
 * step. Message boxes are caught by a presenter that stores their text.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>

#include <optional>
#include <vector>

#include "fileformats/file_accessor_manager.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile_import.h"
#include "support/tile_map_test_support.h"
#include "ui/common/dialog_presenters.h"
#include "ui/dialogs/dlg_import_tile_library.h"

namespace {

class ImportTileLibraryDialogTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the project support exists for as
        // long as the parts added here.
        TileMapTestBase::SetUp();
        ASSERT_TRUE(folder.isValid());
        CreateFileAccessorManager({});
        // Captures the fixture, so TearDown replaces it before the message list goes away.
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages.push_back(text);
            return int32_t(mrOk);
        });
    }
    void TearDown() override
    {
        SetMessagePresenter({});
        FreeFileAccessorManager();
        TileMapTestBase::TearDown();
    }

    // A 32 x 16 sheet of two 16-px tiles in colours the project lacks.
    QString twoTileSheet()
    {
        QImage image(32, 16, QImage::Format_Indexed8);
        // Index 0 is not used by any pixel. The left tile is filled with index 1 and the right one
        // with index 2.
        image.setColorTable({qRgb(0, 0, 0), qRgb(250, 20, 30), qRgb(20, 240, 60)});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                image.setPixel(x, y, x < 16 ? 1 : 2);
        const QString path = folder.filePath(QStringLiteral("sheet.png"));
        // A fatal assertion cannot be used in a function that returns a value, so a failed save is
        // reported and the path returned all the same.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QTemporaryDir folder;
    std::vector<QString> messages;
};

TEST_F(ImportTileLibraryDialogTest, CancellingTheColourPlacementImportsNothingAndSaysNothing)
{
    TProject& project = makeProject(64, 32, 1, 16, 16);
    const ITileLibrary& library = *engineOf(project).tileLibrary();
    const int32_t tilesBefore = library.getTileCount();
    const int32_t stepsBefore = historyOf(project).getCount();
    // A copy of the table, not a reference, so it keeps the old colours for the comparison.
    const TRGBTable8 paletteBefore = *frameOf(project).getRgbTablePtr();

    TDlgImportTileLibrary dialog;
    dialog.project = &project;
    dialog.fileName = twoTileSheet();
    dialog.radioButtonImportColors->setChecked(true);
    int32_t asked = 0;
    // An empty answer stands for a cancelled placement. The counter shows that the question was
    // really asked, once.
    dialog.chooseColors = [&asked](TProject&, const TFrame&) -> std::optional<TTileImportPalette> {
        ++asked;
        return std::nullopt;
    };
    EXPECT_FALSE(dialog.runImport());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(library.getTileCount(), tilesBefore);
    EXPECT_EQ(historyOf(project).getCount(), stepsBefore);
    EXPECT_EQ(*frameOf(project).getRgbTablePtr(), paletteBefore);

    // Placed, the colours come in with the tiles as one step.
    dialog.chooseColors = [](TProject&, const TFrame& image) -> std::optional<TTileImportPalette> {
        return TTileImport::takeImagePalette(image);
    };
    // The same dialog object runs again, so the cancelled attempt must not have spoiled its state.
    EXPECT_TRUE(dialog.runImport());
    EXPECT_EQ(library.getTileCount(), tilesBefore + 2);
    EXPECT_EQ(historyOf(project).getCount(), stepsBefore + 1);
    // The sheet's palette was taken over as it was, so its index 1 is now index 1 in the project.
    const TRGBTableEntry red = (*frameOf(project).getRgbTablePtr())[1];
    EXPECT_EQ(red.red, 250);
    EXPECT_EQ(red.green, 20);
    EXPECT_EQ(red.blue, 30);
}

} // namespace
