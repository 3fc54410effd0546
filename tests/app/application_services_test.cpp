/*
 * Starts the application's services for real on an empty settings root and documents folder, and
 * checks what is in place while they live and what is left after they stop. The fixture redirects
 * both folders before a test and resets them afterwards, while the test itself creates the
 * services object, whose destructor runs before that reset. What a start should find, such as old
 * settings, a broken font or leftover folders, is written before the object is constructed. Calls
 * that block in a modal dialog are answered by a polling timer, which fires inside the dialog's
 * own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include "app/application_services.h"
#include "canvas/input_utils.h"
#include "platform/private_work_folder.h"
#include "tools/framework/tool_brush_preview_state.h"
#include "app/palette_file_loader.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/render/brush_overlay.h"
#include "model/selection/floating_pixels_overlay.h"
#include "model/selection/frame_clipboard.h"
#include "model/project/project.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/render_services.h"
#include "projectio/brush_container.h"
#include "projectio/brush_processing_storage.h"
#include "projectio/font_manager.h"
#include "projectio/project_manager.h"
#include "app/qt_ui_services.h"
#include "app/update_checker.h"
#include "core/app_event_queue.h"
#include "fileformats/avi_codec_chooser.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/sprite_sheet_dialogs.h"
#include "fileformats/tile_export_file_accessors.h"
#include "ui/dialogs/avi_codec_dialog.h"
#include "ui/dialogs/layer_flattening_question_service.h"
#include "ui/dialogs/sprite_sheet_dialog_service.h"
#include "ui/common/message_dialog.h"
#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/plugin_settings.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/color/cie_lab_cache.h"
#include "model/color/color_blend.h"
#include "model/color/color_table.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/global_palette.h"
#include "model/project/project_queries.h"
#include "model/project/i_project_history.h"
#include "model/tilemap/tile_export_accessors.h"
#include "model/tilemap/common_operation_event_handler.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "platform/known_folders.h"
#include "support/fake_ui_services.h"

namespace {

// The first entry takes the place of the program name, as in argv, so this is a start without
// options or files.
const QStringList PlainStart{QStringLiteral("tessary")};

// A new user's start: empty settings store and documents folder.
class StartupTest : public ::testing::Test
{
protected:
    // Both redirections must precede the services object, which reads settings and documents while
    // it is being constructed.
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so without valid
        // temporary folders no start takes place.
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
    }
    void TearDown() override
    {
        // The log switch is global and a start may turn it on, so it would carry over into the
        // next test.
        SetDebugLogEnabled(false);
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    // Members are destroyed after TearDown, so the folders still exist while the overrides are
    // taken back; then they are deleted with their contents.
    QTemporaryDir configRoot;
    QTemporaryDir documents;
};

// Runs `body` with a fake in place of the installed window-system services.
template <typename TBody>
void WithFakeUiServices(TBody body)
{
    // Noted before the fake exists and put back only after it is destroyed, so whatever the fake's
    // constructor and destructor do to the global pointer does not last.
    IUiServices* installed = InstalledUiServices();
    {
        TFakeUiServices fake;
        body(fake);
    }
    SetUiServices(installed);
}

// Every service and port that has an implementation is in place while the
// services run, and gone afterwards.
TEST_F(StartupTest, InstallsEveryImplementedServiceAndRemovesItAgain)
{
    {
        // Lives in an inner block so that the checks after the block see the state its destructor
        // leaves.
        TApplicationServices services(PlainStart);
        EXPECT_NE(dynamic_cast<TQtUiServices*>(InstalledUiServices()), nullptr);
        EXPECT_NE(dynamic_cast<TProjectQueries*>(CurrentProjectQueries()), nullptr);
        EXPECT_NE(AppEventQueue(), nullptr);
        // The marker is the answer for a missing entry, so any other text shows that the table was
        // loaded.
        EXPECT_NE(GetText(QStringLiteral("STRING_CONST.0193")), QStringLiteral("** Could not get Text **"));
        EXPECT_NE(CurrentBitmapBrush, nullptr);
        EXPECT_NE(GetActiveColorTable(), nullptr);
        EXPECT_NE(GlobalCieLabCache(), nullptr);
        EXPECT_NE(GetColorBlendManager(), nullptr);
        EXPECT_TRUE(IsProjectHistoryFactoryInstalled());
        EXPECT_NE(CommonOperationEventHandler(), nullptr);
        EXPECT_NE(TileMapOperationBroker(), nullptr);
        EXPECT_NE(ProjectManager(), nullptr);
        // Comparing addresses shows that the broker and the list of open projects use the one
        // manager, not a second instance.
        EXPECT_EQ(TileMapOperationBroker()->projectManager(), ProjectManager());
        EXPECT_EQ(OpenProjects(), ProjectManager());
        EXPECT_NE(GlobalBrushContainer(), nullptr);
        // The update checker reads its stored results before the tablet back-end starts.
        EXPECT_NE(GlobalUpdateChecker(), nullptr);
        // Demands neighbouring positions, so a step inserted between the two fails the test. If
        // both were missing, indexOf would give -1 twice, and -1 + 1 = 0 does not equal -1.
        EXPECT_EQ(services.startedSteps().indexOf(QStringLiteral("update checker")) + 1,
                  services.startedSteps().indexOf(QStringLiteral("input")));
        EXPECT_NE(TInputUtils::getDrawingTablet(false), nullptr);
        EXPECT_NE(BrushProcessingStorage(), nullptr);
        EXPECT_NE(dynamic_cast<const TPaletteFileLoader*>(PaletteFiles()), nullptr);
        ASSERT_NE(FileAccessorManager(), nullptr);
        EXPECT_NE(FileAccessorManager()->getImageFileAccessor(QStringLiteral("png"), true, true), nullptr);
        EXPECT_NE(dynamic_cast<TSpriteSheetDialogService*>(SpriteSheetDialogs()), nullptr);
        EXPECT_NE(dynamic_cast<TAviCodecDialogService*>(InstalledAviCodecChooser()), nullptr);
        EXPECT_NE(dynamic_cast<TLayerFlatteningQuestionService*>(LayerFlatteningQuestion()), nullptr);
        // The tile-map export reaches the registry's tile-set and map writers.
        ASSERT_NE(dynamic_cast<TTileExportFileAccessors*>(TileExportAccessors()), nullptr);
        EXPECT_NE(TileExportAccessors()->getTileMapFileAccessor(QStringLiteral("tmxmap")), nullptr);
        EXPECT_NE(TileExportAccessors()->getImageFileAccessor(QStringLiteral("png")), nullptr);
        {
            // The project sits in its own block so that it is gone before the services that
            // supplied its parts.
            TProject project(true);
            EXPECT_NE(TLayerEffectStack::of(*project.layerStack()->layer(0)), nullptr);
        }
        {
            TProject project;
            EXPECT_NE(TFloatingPixelDefinition::of(project), nullptr);
            EXPECT_NE(dynamic_cast<TBrushContainer*>(project.brushContainer()), nullptr);
            EXPECT_NE(TFloatingPixelsOverlay::find(project, TFloatingPixelsOverlay::ProjectFloatingSelectionId),
                      nullptr);
            // The brush preview is the first overlay of every stack.
            const auto& overlays = project.layerStack()->overlays().items();
            ASSERT_FALSE(overlays.empty());
            EXPECT_NE(dynamic_cast<TBrushOverlay*>(overlays.front().get()), nullptr);
        }
        EXPECT_NE(dynamic_cast<const TToolBrushPreviewState*>(BrushPreviewState()), nullptr);
        EXPECT_NE(FrameClipboard(), nullptr);

        // The message-popup handler answers through the window-system services.
        WithFakeUiServices([](TFakeUiServices& ui) {
            ui.messageAnswer = mrYes;
            // The event lives on the stack and its result is read as soon as process returns, so
            // the handler must have answered by then. The fake's preset answer stands in for a
            // user's click.
            TMessagePopupEvent popup(QStringLiteral("Continue?"), mtConfirmation, {mbYes, mbNo});
            AppEventQueue()->process(&popup, false);
            EXPECT_EQ(popup.msgDlgResult(), mrYes);
        });

        // The palette sorter orders a whole palette by colour.
        TRGBTable8 shuffled{};
        // 97 is odd and so shares no factor with 256: the products pass through all 256 red values
        // once, in the order 0, 97, 194, 35 and so on. Green and blue stay 0, which leaves a ramp
        // out of order for the sorter.
        for (int i = 0; i < 256; ++i)
            shuffled[static_cast<size_t>(i)].red = static_cast<uint8_t>(i * 97 % 256);
        TColorTable table;
        table.setPalette(shuffled);
        table.sort();
        // Checks only that the sort changed the table, not which order it chose.
        EXPECT_NE(table.rgbTable(), shuffled);
    }
    // The same accessors must answer null now, so that nothing still points to a destroyed service
    // when the next test starts its own.
    EXPECT_EQ(InstalledUiServices(), nullptr);
    EXPECT_EQ(CurrentProjectQueries(), nullptr);
    EXPECT_EQ(AppEventQueue(), nullptr);
    EXPECT_EQ(CurrentBitmapBrush, nullptr);
    EXPECT_EQ(GetActiveColorTable(), nullptr);
    EXPECT_EQ(GlobalCieLabCache(), nullptr);
    EXPECT_EQ(GetColorBlendManager(), nullptr);
    EXPECT_FALSE(IsProjectHistoryFactoryInstalled());
    EXPECT_EQ(CommonOperationEventHandler(), nullptr);
    EXPECT_EQ(TileMapOperationBroker(), nullptr);
    EXPECT_EQ(ProjectManager(), nullptr);
    EXPECT_EQ(OpenProjects(), nullptr);
    EXPECT_EQ(InstalledAviCodecChooser(), nullptr);
    EXPECT_EQ(LayerFlatteningQuestion(), nullptr);
    EXPECT_EQ(GlobalBrushContainer(), nullptr);
    EXPECT_EQ(GlobalUpdateChecker(), nullptr);
    EXPECT_EQ(TInputUtils::getDrawingTablet(false), nullptr);
    EXPECT_EQ(BrushProcessingStorage(), nullptr);
    EXPECT_EQ(PaletteFiles(), nullptr);
    EXPECT_EQ(FileAccessorManager(), nullptr);
    EXPECT_EQ(TileExportAccessors(), nullptr);
    EXPECT_EQ(SpriteSheetDialogs(), nullptr);
    EXPECT_EQ(FrameClipboard(), nullptr);
    EXPECT_EQ(BrushPreviewState(), nullptr);
}

TEST_F(StartupTest, NewUserHasBrushColouredPaletteFolderDialogClipboardAndBusyCursor)
{
    TApplicationServices services(PlainStart);

    ASSERT_NE(CurrentBitmapBrush, nullptr);
    EXPECT_EQ(CurrentBitmapBrush->width(), 10);

    // Without a project the default palette is active: generated colours, not black.
    const TRGBTable8& palette = GetActiveColorTable()->rgbTable();
    EXPECT_EQ(palette[0], (TRGBTableEntry{64, 64, 64, 0}));
    int coloured = 0;
    // An entry counts as coloured when its three channels are not all equal. Entry 0 with 64, 64,
    // 64 does not count, and up to 56 of the 256 entries may be grey.
    for (const TRGBTableEntry& entry : palette)
        coloured += (entry.red != entry.green || entry.green != entry.blue) ? 1 : 0;
    EXPECT_GE(coloured, 200);

    // The folder browser is the Qt folder dialog; the user picks a folder.
    QTemporaryDir picked;
    ASSERT_TRUE(picked.isValid());
    QString dialogTitle;
    QTimer poll;
    // SelectFolder does not return until the dialog closes, so the pick is made from here. Ticks
    // that come before the dialog is open find no modal file dialog and do nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialogTitle = dialog->windowTitle();
        // The dialog's folder model loads on its own time: accept once the
        // pick has taken hold, not before.
        const QString wanted = QDir(picked.path()).canonicalPath();
        const QStringList selected = dialog->selectedFiles();
        if (selected.size() != 1 || QDir(selected.first()).canonicalPath() != wanted) {
            // Asks for the folder and returns, which lets the dialog's event loop work; a later
            // tick checks again and repeats the request if it has not taken hold.
            dialog->setDirectory(picked.path());
            dialog->selectFile(picked.path());
            return;
        }
        // Stopped before accepting, so no further tick acts on a dialog that is closing.
        poll.stop();
        // accept is protected in QFileDialog but public in QDialog; being virtual, the call
        // through the base still reaches the override.
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, with its checks
    });
    poll.start(10);
    // Goes in as the documents folder and comes back as the pick, so the comparison below fails if
    // the dialog's answer is not written to it.
    QString folder = documents.path();
    EXPECT_TRUE(SelectFolder(nullptr, QStringLiteral("Pick the folder"), folder));
    EXPECT_EQ(dialogTitle, QStringLiteral("Pick the folder"));
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(picked.path()).canonicalPath());

    // Copying a palette selection reaches the system clipboard.
    TClipboardUtils::storeRGBColors({0xFF8000u, 0x000010u});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("PALETTE-SELECTION:0=#FF8000;1=#000010;"));

    // A running job shows the busy cursor until it ends.
    const int32_t job = CreateProgressId();
    // 40 leaves the job running and 100 ends it. The cursor is tested with ASSERT in between
    // because the next line dereferences it.
    ReportProgress(job, 40);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ReportProgress(job, 100);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// An unreadable system font is reported once; start-up goes on without it.
TEST_F(StartupTest, AnUnreadableSystemFontIsReportedOnceAndTheStartGoesOn)
{
    // The user's copy is newer than the shipped one, so it is not replaced.
    const QString fonts = QDir(documents.path()).filePath(QStringLiteral("Tessary - V8/fonts"));
    ASSERT_TRUE(QDir().mkpath(fonts));
    QFile broken(QDir(fonts).filePath(QStringLiteral("system-font.bmp")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    // setFileTime needs an open file, so it comes before close.
    ASSERT_TRUE(broken.setFileTime(QDateTime::currentDateTime().addYears(1), QFileDevice::FileModificationTime));
    broken.close();

    QStringList shown;
    QTimer poll;
    // The message box opens while the services are being constructed and holds the constructor up,
    // so this timer has to be running before that. A second box would be answered and recorded as
    // well.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // The box may hold other labels besides the message, so all texts that are not empty are
        // kept and the exact one is counted later.
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                shown << label->text();
        box->button(mbOK)->click();
    });
    poll.start(10);
    TApplicationServices services(PlainStart);
    poll.stop();
    EXPECT_TRUE(services.initialized());
    // Counts exact matches, so a repeated report would give 2; on failure the collected texts are
    // printed.
    EXPECT_EQ(shown.count(QStringLiteral("The System Font could not be loaded!")), 1) << shown.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(FontManager(), nullptr);
    // The manager itself must exist: only the font is missing, not the service that would hand it
    // out.
    EXPECT_EQ(FontManager()->systemFont(), nullptr);
}

// The previous version's settings are copied on the first start only, and
// before the preferences are loaded; stopping saves them with "AppDir".
TEST_F(StartupTest, SettingsMigrateOnceBeforeTheLoadAndStoppingSavesThem)
{
    const QString previousKey = QStringLiteral("\\Software\\Velnara\\Tessary 7");
    // The temporary object is destroyed at the end of this statement, before the services start.
    TRegIniFile(previousKey).WriteInteger(QStringLiteral("Preferences"), QStringLiteral("JPEGQuality"), 55);
    {
        TApplicationServices services(PlainStart);
        // 55 can only be here if the copy came before the load. The 66 that follows is set in
        // memory and reaches the store when the services stop at the end of the block.
        EXPECT_EQ(Preferences.JPEGQuality, 55);
        Preferences.JPEGQuality = 66;
    }
    EXPECT_TRUE(QFile::exists(TSettingsStore::treeFileName(GetRegistryRootKey())));
    EXPECT_FALSE(ReadRegistryString(QStringLiteral("Directories"), QStringLiteral("AppDir"), QString()).isEmpty());

    // Gives the old key a third value to tell the cases apart: a second migration would bring 44,
    // while 66 comes from the save at the previous stop.
    TRegIniFile(previousKey).WriteInteger(QStringLiteral("Preferences"), QStringLiteral("JPEGQuality"), 44);
    {
        TApplicationServices services(PlainStart);
        EXPECT_EQ(Preferences.JPEGQuality, 66);
    }
}

TEST_F(StartupTest, DebugLogSwitchAndAFreshLogAtEveryStart)
{
    const QString log = QDir(documents.path()).filePath(QStringLiteral("tessary.log"));
    const auto writeOldLog = [&] {
        QFile file(log);
        // Inside a lambda a fatal check leaves the lambda only, not the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\n");
    };
    // The two spellings cover both prefixes, dash and slash, and both cases of the letter.
    for (const QString& option : {QStringLiteral("-l"), QStringLiteral("/L")}) {
        writeOldLog();
        TApplicationServices services({QStringLiteral("tessary"), option});
        EXPECT_TRUE(IsDebugLogEnabled()) << option.toStdString();
        // The old log must be gone before anything is written; the WriteLog call then creates a
        // new one.
        EXPECT_FALSE(QFile::exists(log));
        WriteLog(QStringLiteral("started"), false);
        EXPECT_TRUE(QFile::exists(log));
    }
    writeOldLog();
    {
        // An option that merely begins with the letter does not switch logging on, yet the old log
        // is removed all the same.
        TApplicationServices services({QStringLiteral("tessary"), QStringLiteral("image.png"),
                                       QStringLiteral("-log")});
        EXPECT_FALSE(IsDebugLogEnabled());
        EXPECT_FALSE(QFile::exists(log));
    }
}

TEST_F(StartupTest, ExternalToolsAreReadFromPluginsIniBesideTheProgram)
{
    // This folder lies outside the fixture's temporary ones, so nothing else removes the file and
    // the test has to delete it itself.
    const QString ini = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins.ini"));
    {
        // The block's end closes the file, so its text has been written out before the services
        // read it.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[plugins]\nplugin1_name=Viewer\nplugin1_shortcut=Ctrl+F9\nplugin1_exe=/usr/bin/viewer\n");
    }
    {
        TApplicationServices services(PlainStart);
        EXPECT_EQ(PluginSettings.pplugincount, 1);
        EXPECT_EQ(PluginSettings.pplugins[0].pname, QStringLiteral("Viewer"));
    }
    QFile::remove(ini);
    {
        // PluginSettings is global and still held one entry; the count of 0 shows that a start
        // sets it anew.
        TApplicationServices services(PlainStart);
        EXPECT_EQ(PluginSettings.pplugincount, 0);
    }
}

} // namespace

namespace {

// What the preview shows before any tool exists: the global brush at the
// handle, and its stereo copy while the project draws stereo pairs.
TEST_F(StartupTest, TheBrushPreviewShowsTheGlobalBrushAndItsStereoCopy)
{
    TApplicationServices services(PlainStart);
    TProject project;
    project.setSize(200, 100, 1);
    auto* overlay = dynamic_cast<TBrushOverlay*>(project.layerStack()->overlays().find(TBrushOverlay::OverlayId));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->getRenderAreas().empty()) << "nothing before the first handle position";

    overlay->setVisible(true);
    overlay->setHandlePosition(TFloatPoint{20.0, 30.0});
    const std::vector<TRectangle> single = overlay->getRenderAreas();
    // Fatal because the lines below index the list; the same holds for the pair.
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].width, CurrentBitmapBrush->width());
    EXPECT_EQ(single[0].height, CurrentBitmapBrush->height());
    EXPECT_FALSE(overlay->replacesLayerPixels(project.layerStack()->activeLayer()));

    // Works on a copy of the settings: the changes take effect only when setSettings hands them
    // back.
    TStereoDrawSettings stereo = project.stereoDrawProcessor()->settings();
    stereo.mode = tdmCopy;
    stereo.offsetDelta = 3;
    project.stereoDrawProcessor()->setSettings(stereo);
    const std::vector<TRectangle> pair = overlay->getRenderAreas();
    ASSERT_EQ(pair.size(), 2u);
    // The copy is shifted sideways by the base offset plus the delta of 3 set above, and stays at
    // the same height.
    EXPECT_EQ(pair[1].left, single[0].left + stereo.baseOffset + 3);
    EXPECT_EQ(pair[1].top, single[0].top);
}

} // namespace

// A start removes the scratch folders that saves and loads of killed
// instances left in the temporary folder, but not a running instance's.
TEST_F(StartupTest, AStartRemovesTheScratchFoldersOfGoneInstances)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Supplies a process number that was just in use and is free again. Without waitpid the ended
    // child would remain as a zombie and its number would still count as existing.
    const pid_t child = fork();
    // _exit ends the child without running the exit handlers or flushing the output buffers it
    // inherited from the test program.
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    // The name carries the owner's process number. The two folders differ in that number: the
    // ended child's, and the test program's own, which is running.
    const QString gone = temp.filePath("tessary-save-" + QString::number(child) + "-a1b2c3");
    const QString running =
        temp.filePath("tessary-load-" + QString::number(QCoreApplication::applicationPid()) + "-d4e5f6");
    // The inner folder makes the abandoned one non-empty, so removing it has to take its contents
    // along.
    ASSERT_TRUE(QDir().mkpath(gone + "/sub") && QDir().mkpath(running));
    // The undo folders in the cache folder too.
    const QString goneUndo = temp.filePath("cache/tessary/run-" + QString::number(child) + "-a1b2c3");
    const QString runningUndo =
        temp.filePath("cache/tessary/run-" + QString::number(QCoreApplication::applicationPid()) + "-d4e5f6");
    ASSERT_TRUE(QDir().mkpath(goneUndo + "/sub") && QDir().mkpath(runningUndo));
    SetCacheFolderOverride(temp.filePath("cache"));
    // Qt takes the temporary folder from TMPDIR on Unix. Both redirections must come before the
    // start, which clears the folders while it is being constructed.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    {
        TApplicationServices services(PlainStart);
        EXPECT_TRUE(services.startedSteps().contains(QStringLiteral("abandoned scratch folders")));
        EXPECT_FALSE(QFileInfo::exists(gone));
        EXPECT_TRUE(QFileInfo::exists(running));
        EXPECT_FALSE(QFileInfo::exists(goneUndo));
        EXPECT_TRUE(QFileInfo::exists(runningUndo));
    }
    // The variable and the override apply to the whole process and would otherwise point later
    // tests at a folder that is deleted with this one.
    qunsetenv("TMPDIR");
    SetCacheFolderOverride(QString());
}
