/*
 * Drives the new-project dialog, the preset manager and the preset editor through their widgets,
 * then checks the presets, messages and project list they leave behind. The fixture starts the
 * shared services on a temporary folder before a test and takes them down afterwards, so stored
 * values do not pass from one test to the next. Message boxes are answered by a callback that
 * collects their texts. Tests that are not about project creation itself swap in a counting
 * configurer, while the others let the dialog build a real project. The last test stands apart
 * from the fixture and checks which links may be opened.
 */
#include "ui/dialogs/dlg_create_project.h"
#include "ui/dialogs/new_project_values.h"
#include "ui/dialogs/project_preset_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "fileformats/file_accessor_manager.h"
#include "model/color/color_processing.h"
#include "model/color/default_palette.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "platform/known_folders.h"
#include "projectio/project_configurations.h"
#include "projectio/project_manager.h"
#include "projectio/project_preset.h"
#include "support/frame_test_support.h"
#include "ui/common/dialog_presenters.h"

namespace {

class NewProjectDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(FFolder.isValid());
        // Both folders are redirected before the services start, so nothing started below can read
        // or write the user's own settings or documents.
        TSettingsStore::setRootFolder(FFolder.filePath(QStringLiteral("config")));
        SetDocumentsFolderOverride(FFolder.filePath(QStringLiteral("documents")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        TOperationHistory::installProjectHistoryFactory();
        InitializeBitmapBrush();
        CreateDefaultPalette();
        CreateFileAccessorManager({});
        CreateProjectManager();
        // The answer is read when a message appears, not when the presenter is installed, so a
        // test may change messageAnswer at any time before the click that asks.
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return int32_t{messageAnswer};
        });
    }
    void TearDown() override
    {
        // The presenter holds a pointer to this fixture and must go before the fixture does. The
        // services then follow roughly in the reverse order of their creation, with the folders
        // they use released last.
        SetMessagePresenter({});
        FreeProjectManager();
        FreeFileAccessorManager();
        TearDownBitmapBrush();
        SetProjectHistoryFactory(nullptr);
        TearDownAppEventQueue();
        TearDownTextResources();
        SetDocumentsFolderOverride(QString());
        TSettingsStore::setRootFolder(QString());
    }

    // A dialog whose configuration only records that it was asked.
    std::unique_ptr<TDlgCreateProject> dialogWithFakeConfigure(bool answer)
    {
        auto dialog = std::make_unique<TDlgCreateProject>();
        // The answer is copied into the callback and stays fixed for this dialog, while the
        // counter is reached through the fixture. The dialog must therefore not outlive the test
        // object.
        dialog->setProjectConfigurer([this, answer](TProject&, TProjectPreset&, const TProjectSettings&) {
            ++configured;
            return answer;
        });
        // An empty optional stands for a library closed without a choice. The count tells whether
        // the library was asked for at all.
        dialog->setPaletteFileChooser([this](QWidget*, const QString&) -> std::optional<QString> {
            ++libraryOpened;
            return std::nullopt;
        });
        return dialog;
    }

    // Appends a preset and returns a reference to it. The list holds pointers, so the reference
    // stays good when later additions make the list grow.
    static TProjectPreset& addPreset(TProjectConfigurations& list, const QString& title, const QString& id = {})
    {
        auto preset = std::make_unique<TProjectPreset>();
        preset->title = title;
        // Without a given id the preset keeps the one it was constructed with, which the duplicate
        // test later uses to find it.
        if (!id.isEmpty())
            preset->id = id;
        list.presets().push_back(std::move(preset));
        return *list.presets().back();
    }

    // Removed from disk with the fixture object, hence after TearDown has stopped the services
    // that use it.
    QTemporaryDir FFolder;
    QStringList messages;
    // The button reported for each message; tests that must confirm a question set it to mrYes
    // first.
    int32_t messageAnswer = mrOk;
    int configured = 0;
    int libraryOpened = 0;
};

// --- New-project dialog ------------------------------------------------------------------------

TEST_F(NewProjectDialogsTest, TileMapsUpTo32000PixelsAreAcceptedOneTileMoreIsRefusedAndTheDialogStays)
{
    struct Case
    {
        int tiles;
        bool accepted;
    };
    // With tiles of 160 pixels, 200 tiles give 32000 pixels and 201 give 32160. The height is 200
    // tiles in both rounds, so it sits exactly on the limit and must not cause a refusal by
    // itself.
    for (const Case c : {Case{200, true}, Case{201, false}}) {
        messages.clear();
        configured = 0;
        auto dialog = dialogWithFakeConfigure(true);
        dialog->show();
        // Index 1 is the tile map medium, for which the canvas boxes count tiles instead of
        // pixels.
        dialog->ComboBoxMediaType->setCurrentIndex(1);
        dialog->spinTileWidth->setValue(160);
        dialog->spinTileHeight->setValue(160);
        dialog->spinCanvasWidth->setValue(c.tiles);
        dialog->spinCanvasHeight->setValue(200);
        dialog->OKBtn->click();
        // The size is checked before the configurer is called: a refusal leaves the count at 0 and
        // the dialog open for a correction.
        EXPECT_EQ(configured, c.accepted ? 1 : 0) << c.tiles;
        EXPECT_EQ(dialog->isVisible(), !c.accepted) << c.tiles;
        EXPECT_EQ(messages, c.accepted ? QStringList{} : QStringList{QStringLiteral("The Project Width or Height is too large!")});
    }
}

TEST_F(NewProjectDialogsTest, AnUnusedStoredBackgroundShowsNoneAndIsWrittenBackAsNoBackground)
{
    TProjectPreset stored;
    // Loading first fills the other fields with the current values, so the background mode is the
    // one thing this test changes.
    TNewProjectValues::loadLastValues(stored);
    stored.backgroundPresetMode = bpmColor0_unused;
    TNewProjectValues::storeLastValues(stored, QString());
    auto dialog = dialogWithFakeConfigure(true);
    dialog->show();
    EXPECT_EQ(dialog->ComboBoxBackground->currentIndex(), 0);
    dialog->OKBtn->click();
    TProjectPreset written;
    TNewProjectValues::loadLastValues(written);
    // The mode is written back from what the box shows, so index 0 becomes bpmNoBackground and the
    // stored unused mode does not survive an OK.
    EXPECT_EQ(written.backgroundPresetMode, bpmNoBackground);
}

TEST_F(NewProjectDialogsTest, FileWithoutAPaletteFileOpensTheLibraryAndCancelLeavesNoFile)
{
    auto dialog = dialogWithFakeConfigure(true);
    dialog->show();
    // Index 2 is the file entry. The change handler is called by hand on the next line, and the
    // count of 1 shows that setting the index did not open the library as well.
    dialog->comboboxColorPalette->setCurrentIndex(2);
    dialog->comboboxColorPaletteChange();
    EXPECT_EQ(libraryOpened, 1);
    // A cancelled library leaves the file entry chosen with a placeholder for its name, and the
    // preset falls back to the default palette without a message.
    EXPECT_EQ(dialog->comboboxColorPalette->currentIndex(), 2);
    EXPECT_EQ(dialog->comboboxColorPalette->itemText(2), QStringLiteral("File: ---"));
    EXPECT_EQ(dialog->presetData().paletteData, DefaultPalette);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(NewProjectDialogsTest, ChannelDepthsReduceThePreviewAndDefineTheDepths)
{
    TProjectPreset stored;
    TNewProjectValues::loadLastValues(stored);
    stored.channelBitDepthSettings = TChannelBitDepthSettings{5, 6, 5, 8};
    TNewProjectValues::storeLastValues(stored, QString());
    auto dialog = dialogWithFakeConfigure(true);
    dialog->show();
    EXPECT_EQ(dialog->labelRGBAChannels->text(), QStringLiteral("5-6-5-8"));
    // The expected table goes through the same reduction as the dialog's. It takes three depths,
    // so the alpha depth of 8 shows in the label but plays no part here.
    TRGBTable8 reduced = DefaultPalette;
    TColorProcessing::rebitTableChannels(reduced, 5, 6, 5);
    EXPECT_EQ(dialog->presetData().paletteData, reduced);
    // Entry 17 sits in row 1, column 1 of the 160-pixel preview.
    const TRGBTableEntry& entry = reduced[17];
    // Sixteen entries share a row of 160 pixels, so each square is 10 pixels wide. Entry 17 is 1 *
    // 16 + 1 and covers pixels 10 to 19 both ways, with 15 in the middle.
    EXPECT_EQ(dialog->previewImage().pixel(15, 15), qRgb(entry.red, entry.green, entry.blue));
    dialog->OKBtn->click();
    EXPECT_TRUE(dialog->presetData().channelBitDepthDefined);
}

TEST_F(NewProjectDialogsTest, TheProposedNameAdvancesOnlyWithASuccessfulCreation)
{
    QString first;
    {
        TDlgCreateProject dialog;
        dialog.show();
        first = dialog.EditProjectName->text();
        dialog.CancelBtn->click();
    }
    EXPECT_TRUE(first.startsWith(QStringLiteral("Untitled ")));
    // "Untitled " is nine characters long, so the rest is the number: "Untitled 3" gives 3, and
    // the last dialog must then propose "Untitled 4".
    const int number = first.mid(9).toInt();
    TProject* made = nullptr;
    {
        // This dialog keeps its own configurer, because the number moves on only when a project is
        // really made.
        TDlgCreateProject dialog;
        dialog.show();
        EXPECT_EQ(dialog.EditProjectName->text(), first) << "a cancel draws no number";
        dialog.spinCanvasWidth->setValue(8);
        dialog.spinCanvasHeight->setValue(8);
        dialog.OKBtn->click();
        EXPECT_EQ(dialog.result(), mrOk);
        // The pointer is used after the dialog is destroyed, so the project must not belong to the
        // dialog.
        made = dialog.project;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->fileName(), first);
    EXPECT_EQ(made->getWidth(), 8);
    // Never shown, which also proves that the name is proposed on construction.
    TDlgCreateProject next;
    EXPECT_EQ(next.EditProjectName->text(), QStringLiteral("Untitled %1").arg(number + 1));
}

TEST_F(NewProjectDialogsTest, AFailedConfigurationReportsMemoryAndLeavesNoProject)
{
    auto dialog = dialogWithFakeConfigure(false);
    dialog->show();
    dialog->OKBtn->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Not enough Memory available!")});
    EXPECT_EQ(dialog->result(), mrCancel);
    EXPECT_EQ(dialog->project, nullptr);
    // The project manager starts empty for this test, so a count of 0 means that the half-made
    // project was taken out again.
    EXPECT_EQ(ProjectManager()->getCount(), 0);
}

TEST_F(NewProjectDialogsTest, MemoryRunningOutAnywhereInTheCreationReportsItAndLeavesTheListAsItWas)
{
    TProjectManager& projects = *ProjectManager();
    // An unrelated open project, there to show that a failed creation removes its own project and
    // no other.
    TProject* open = projects.createNewProject();
    // Memory runs out at every pixel block the new project asks for, one
    // after the other, until the creation gets through.
    bool created = false;
    // The first round fails at the first block, the next at the second, and so on. The bound of
    // 100 ends the loop if creation never gets through, and the check after the loop then fails.
    for (int32_t successes = 0; successes < 100 && !created; ++successes) {
        SCOPED_TRACE(successes);
        messages.clear();
        TDlgCreateProject dialog;
        dialog.show();
        dialog.spinCanvasWidth->setValue(8);
        dialog.spinCanvasHeight->setValue(6);
        dialog.spinFrameCount->setValue(3);
        {
            // The inner block confines the failure to the click, so the checks below and the
            // dialog's destruction allocate normally.
            TAllocationFailure failure(successes);
            dialog.OKBtn->click();
        }
        // Success and lack of memory both close the dialog, unlike a refused size, so the result
        // is what tells them apart.
        EXPECT_FALSE(dialog.isVisible());
        if (dialog.result() == mrOk) {
            created = true;
            ASSERT_NE(dialog.project, nullptr);
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(projects.getCount(), 2);
            EXPECT_EQ(dialog.project->getWidth(), 8);
            EXPECT_EQ(dialog.project->getFrameCount(), 3);
            break;
        }
        EXPECT_EQ(dialog.result(), mrCancel);
        EXPECT_EQ(messages, QStringList{QStringLiteral("Not enough Memory available!")});
        EXPECT_EQ(dialog.project, nullptr);
        // Fatal, because the next line reads entry 0. Comparing the pointer shows that the earlier
        // project itself is still there, not just some project.
        ASSERT_EQ(projects.getCount(), 1);
        EXPECT_EQ(projects.getProject(0), open);
    }
    EXPECT_TRUE(created);
}

// --- Preset manager and editor -------------------------------------------------------------------

TEST_F(NewProjectDialogsTest, DeletingASelectionKeepsTheFirstDefaultPreset)
{
    TProjectConfigurations list;
    addPreset(list, QStringLiteral("Default"), TNewProjectValues::DefaultPresetId);
    addPreset(list, QStringLiteral("Alpha"));
    addPreset(list, QStringLiteral("Beta"));
    TDlgProjectPresetManagement dialog;
    dialog.projectConfigurations = &list;
    dialog.show();
    dialog.listBoxPresets->setCurrentRow(0);
    // The default preset is part of the selection on purpose: three rows are selected, two are
    // deleted and the default one stays.
    dialog.listBoxPresets->selectAll();
    // Must be set before the click, which asks for confirmation and gets its reply at once.
    messageAnswer = mrYes;
    dialog.btnDelete->click();
    ASSERT_EQ(list.presets().size(), 1U);
    EXPECT_EQ(list.presets()[0]->id, TNewProjectValues::DefaultPresetId);
    EXPECT_EQ(dialog.listBoxPresets->count(), 1);
}

TEST_F(NewProjectDialogsTest, DuplicateAddsAnApostrophedCopyUnderANewIdInTitleOrder)
{
    TProjectConfigurations list;
    const QString spritesId = addPreset(list, QStringLiteral("Sprites")).id;
    addPreset(list, QStringLiteral("Tiles"));
    TDlgProjectPresetManagement dialog;
    dialog.projectConfigurations = &list;
    // Has to be set before the dialog is shown, since it decides which row is selected and so what
    // the duplicate button copies.
    dialog.preselectedPreset = list.getById(spritesId);
    dialog.show();
    dialog.btnDuplicate->click();
    ASSERT_EQ(dialog.listBoxPresets->count(), 3);
    EXPECT_EQ(dialog.listBoxPresets->item(0)->text(), QStringLiteral("Sprites"));
    EXPECT_EQ(dialog.listBoxPresets->item(1)->text(), QStringLiteral("Sprites'"));
    EXPECT_EQ(dialog.listBoxPresets->item(2)->text(), QStringLiteral("Tiles"));
    EXPECT_NE(list.presets()[1]->id, spritesId);
    // The list file already holds the copy.
    TProjectConfigurations saved;
    // A second list reads the stored presets while the dialog is still open, so the copy must be
    // saved by the button itself and not on closing.
    saved.loadPresets();
    EXPECT_EQ(saved.presets().size(), 3U);
}

TEST_F(NewProjectDialogsTest, EditorShowsOnlyDefinedGroupsAndKeepsAColourBackground)
{
    TDlgProjectPresetEdit dialog;
    // This is the dialog's own preset. Values set before show() fill the controls, and after OK
    // the results are read through the same reference.
    TProjectPreset& preset = dialog.selectedPreset();
    preset.canvasWidth = 320;
    // A canvas size counts as defined only when both sides are set. With a height of 0 the group
    // opens unchecked, and OK clears the leftover width of 320 too.
    preset.canvasHeight = 0;
    preset.backgroundPresetMode = bpmColor;
    preset.backgroundColor = 0x12AB34;
    dialog.show();
    EXPECT_FALSE(dialog.checkBoxCanvasSize->isChecked());
    EXPECT_FALSE(dialog.spinCanvasWidth->isEnabled());
    EXPECT_TRUE(dialog.checkBoxBackground->isChecked());
    EXPECT_EQ(dialog.ComboBoxBackground->currentIndex(), 4);
    EXPECT_TRUE(dialog.shapeBackgroundColor->isVisible());
    dialog.OKBtn->click();
    EXPECT_EQ(preset.backgroundPresetMode, bpmColor);
    EXPECT_EQ(preset.backgroundColor, 0x12AB34U);
    EXPECT_EQ(preset.canvasWidth, 0);
}

TEST_F(NewProjectDialogsTest, UncheckedGroupsLeaveNoValueThatWouldCheckThemAgain)
{
    TDlgProjectPresetEdit dialog;
    TProjectPreset& preset = dialog.selectedPreset();
    preset.channelBitDepthDefined = true;
    preset.imageFileType = QStringLiteral("png");
    preset.animationFileType = QStringLiteral("gif");
    preset.pixelSize = TPoint{2, 3};
    dialog.show();
    for (QCheckBox* box : {dialog.checkBoxRGBAChannels, dialog.checkBoxImageFileType, dialog.checkBoxAnimationFileType,
                           dialog.checkBoxPixelRatio}) {
        // The first check proves that the stored value opened the group as checked; only then does
        // unchecking it mean anything.
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
        box->setChecked(false);
    }
    dialog.OKBtn->click();
    // The editor derives each check mark from these values. A remaining "png", for example, would
    // check its group again the next time the preset is opened, so unchecking has to clear the
    // value itself.
    EXPECT_FALSE(preset.channelBitDepthDefined);
    EXPECT_TRUE(preset.imageFileType.isEmpty());
    EXPECT_TRUE(preset.animationFileType.isEmpty());
    EXPECT_EQ(preset.pixelSize.x, 0);
}

TEST(NoteLinksTest, OnlyWebLinksLeaveTheProgram)
{
    struct Case
    {
        const char* link;
        bool openable;
    };
    // Only the web schemes pass. QUrl keeps schemes in lower case, so "HTTP" counts as http, and
    // the bare path at the end has no scheme at all and is refused.
    for (const Case c : {Case{"https://example.org/a", true}, Case{"HTTP://example.org", true},
                         Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                         Case{"smb://host/share", false}, Case{"/usr/bin/xterm", false}})
        EXPECT_EQ(IsOpenableNoteLink(QUrl(QString::fromLatin1(c.link))), c.openable) << c.link;
}

} // namespace
