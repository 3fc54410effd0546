/*
 * Checks how settings travel between the project settings dialog, the page inside it and the
 * stored defaults. A test fills the dialog's settings before show, which loads them into the
 * page's controls. OK carries the edited values back into the dialog's settings, while Cancel
 * leaves those as they were. The fixture points the settings store at a temporary folder, so
 * defaults saved by a test stay out of the user's configuration.
 */
#include "ui/dialogs/project_settings_page.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/preference_records.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "model/project/project_settings.h"

namespace {

class ProjectSettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here makes googletest skip the test body, so no test runs against the
        // user's own settings folder.
        ASSERT_TRUE(FFolder.isValid());
        TSettingsStore::setRootFolder(FFolder.filePath(QStringLiteral("config")));
        InitializeTextResources(QString());
        InitializeAppEventQueue();
    }
    void TearDown() override
    {
        TearDownAppEventQueue();
        TearDownTextResources();
        TSettingsStore::setRootFolder(QString());
    }

    // googletest builds a new fixture for each test, so each gets an empty folder, deleted along
    // with the fixture.
    QTemporaryDir FFolder;
};

TEST_F(ProjectSettingsDialogTest, BackupCountIsZeroExactlyWhileTheBoxIsUnticked)
{
    TDlgProjectSettings dialog;
    dialog.projectSettings().setAutoBackupFiles(0);
    dialog.show();
    TFrameProjectSettings& page = *dialog.frameProjectSettings;
    EXPECT_FALSE(page.CheckBoxAutoBackupFiles->isChecked());
    // Ticked with a count, the spin shows it; unticking stores 0 whatever the spin shows.
    page.CheckBoxAutoBackupFiles->setChecked(true);
    page.SpinEditAutoBackupFiles->setValue(4);
    // Moves the control values into the page's own settings without closing the dialog, so the
    // count of 4 can be checked before the box is unticked.
    page.finalize();
    EXPECT_EQ(page.projectSettings().autoBackupFiles(), 4);
    page.CheckBoxAutoBackupFiles->setChecked(false);
    dialog.OkBtn->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(dialog.projectSettings().autoBackupFiles(), 0);
}

// Two values are left alone on purpose: the pixel width of 3 and the loop count of 7 must come
// back unchanged beside the edited ones, giving a pixel size of 3 x 5.
TEST_F(ProjectSettingsDialogTest, OkCarriesEveryEditedValueBack)
{
    TDlgProjectSettings dialog;
    dialog.projectSettings().setPixelSize(TPoint{3, 2});
    dialog.projectSettings().setGifLoopCount(7);
    dialog.show();
    TFrameProjectSettings& page = *dialog.frameProjectSettings;
    EXPECT_EQ(page.spinEditPixelWidth->value(), 3);
    EXPECT_EQ(page.GifLoopSpin->value(), 7);
    page.checkBoxStoreThumbnailPreview->setChecked(true);
    page.CursorHotSpotYSpin->setValue(31);
    page.spinEditPixelHeight->setValue(5);
    dialog.OkBtn->click();
    const TProjectSettings& out = dialog.projectSettings();
    EXPECT_TRUE(out.storeThumbnail());
    EXPECT_EQ(out.cursorHotSpotY(), 31);
    EXPECT_EQ(out.pixelSize(), (TPoint{3, 5}));
    EXPECT_EQ(out.gifLoopCount(), 7);
}

TEST_F(ProjectSettingsDialogTest, DefaultModeHidesSaveAsDefaultAndThePixelSize)
{
    for (const bool defaults : {false, true}) {
        TDlgProjectSettings dialog;
        // The mode is set before show, and each pass uses a new dialog. isVisible is true only
        // when the parents are visible too, so the panels can be judged only on a shown dialog.
        dialog.defaultSettingsMode = defaults;
        dialog.show();
        const TFrameProjectSettings& page = *dialog.frameProjectSettings;
        EXPECT_EQ(page.panelButtons->isVisible(), !defaults) << defaults;
        EXPECT_EQ(page.panelPixelSize->isVisible(), !defaults) << defaults;
    }
}

TEST_F(ProjectSettingsDialogTest, CancelAfterSaveAsDefaultKeepsTheCallersSettingsButStoresTheDefaults)
{
    TDlgProjectSettings dialog;
    dialog.projectSettings().setUseFps(false);
    dialog.show();
    TFrameProjectSettings& page = *dialog.frameProjectSettings;
    page.CheckBoxUseFps->setChecked(true);
    page.SpinEditAutoBackupTime->setValue(42);
    // Button1 stores the page's current values as defaults right away. Button2 then cancels, which
    // drops the edit from the dialog's settings but does not take back the stored defaults.
    page.Button1->click();
    dialog.Button2->click();
    EXPECT_EQ(dialog.result(), mrCancel);
    EXPECT_FALSE(dialog.projectSettings().useFps());
    TProjectDefaults stored;
    LoadProjectDefaults(stored, nullptr);
    EXPECT_TRUE(stored.useFps);
    EXPECT_EQ(stored.autoBackupTime, 42);
}

} // namespace
