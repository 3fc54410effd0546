#include "app/application_services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <unistd.h>

#include "app/app_tool_host.h"
#include "app/brush_preview_overlays.h"
#include "app/documents_folder_setup.h"
#include "app/system_compatibility.h"
#include "app/update_checker.h"
#include "app/preference_module.h"
#include "app/palette_file_loader.h"
#include "app/qt_ui_services.h"
#include "canvas/canvas_input.h"
#include "canvas/input_utils.h"
#include "canvas/project_playback.h"
#include "canvas/selection_pattern_generator.h"
#include "core/app_event_queue.h"
#include "core/build_settings.h"
#include "core/current_project.h"
#include "core/file_commit.h"
#include "core/file_gate.h"
#include "core/file_utils.h"
#include "core/keyboard_shortcuts.h"
#include "core/language.h"
#include "core/message_timer.h"
#include "core/open_temporary_files.h"
#include "core/plugin_settings.h"
#include "core/preferences.h"
#include "core/registry_tools.h"
#include "core/scratch_folder.h"
#include "core/settings_migration.h"
#include "core/text_table.h"
#include "core/message_dialog_types.h"
#include "core/ui_services.h"
#include "core/ui_events.h"
#include "fileformats/avi_codec_chooser.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/pattern_image_reader.h"
#include "fileformats/sprite_sheet_dialogs.h"
#include "fileformats/tile_export_file_accessors.h"
#include "model/color/cie_lab_cache.h"
#include "model/color/color_blend.h"
#include "model/history/operation_history.h"
#include "model/selection/selection_services.h"
#include "model/imaging/color_sorter.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/global_palette.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/layer_flattening_question.h"
#include "model/render/multi_threading_utils.h"
#include "model/render/render_services.h"
#include "model/tilemap/common_operation_event_handler.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "model/project/project_queries.h"
#include "projectio/base_tile_settings_file_io.h"
#include "projectio/brush_container.h"
#include "projectio/font_manager.h"
#include "projectio/project_manager.h"
#include "model/project/project_parts.h"
#include "platform/gui/audio_player.h"
#include "platform/gui/audio_player_loader.h"
#include "platform/gui/display_end_watch.h"
#include "platform/fatal_signal_guard.h"
#include "platform/signal_rescue.h"
#include "platform/termination_signal_guard.h"
#include "platform/private_work_folder.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/math_lib.h"
#include "tools/framework/modification_processing.h"
#include "tools/framework/pen_pressure_translator.h"
#include "tools/framework/tool_brush_preview_state.h"
#include "tools/framework/tool_host.h"
#include "tools/framework/tool_settings.h"
#include "tools/framework/mouse_wheel_processing.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/table_named_shortcuts.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_creation_table.h"
#include "tools/framework/tool_manager.h"
#include "tools/set/spray_tool.h"
#include "tools/set/tool_registration.h"
#include "ui/common/color_dialog_util.h"
#include "ui/common/window_layout_manager.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/avi_codec_dialog.h"
#include "ui/dialogs/dlg_basic_color_palette.h"
#include "ui/dialogs/dlg_notification.h"
#include "ui/dialogs/layer_flattening_question_service.h"
#include "ui/dialogs/sprite_sheet_dialog_service.h"

namespace {

void InstallProjectPlaybackFactory(std::function<IAudioPlayer*()> audioPlayer)
{
    TPlaybackServices services;
    services.audioPlayer = std::move(audioPlayer);
    services.display = std::make_shared<TCanvasPlaybackDisplay>([] {
        TDrawingFramework* framework = DrawingFramework();
        return framework == nullptr ? TPlaybackViews{}
                                    : TPlaybackViews{framework->magnifyFrame(), framework->animationFrame()};
    });
    TProjectPartFactories factories = ProjectPartFactories();
    factories.playback = ProjectPlaybackFactory(std::move(services));
    SetProjectPartFactories(std::move(factories));
}

void RemoveProjectPlaybackFactory()
{
    TProjectPartFactories factories = ProjectPartFactories();
    factories.playback = nullptr;
    SetProjectPartFactories(std::move(factories));
}


// A switch is the letter after "-" or "/", in any case; the first argument is the program.
bool HasCommandLineSwitch(const QStringList& arguments, QChar letter)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.size() == 2 && (argument[0] == u'-' || argument[0] == u'/')
            && argument[1].toLower() == letter.toLower())
            return true;
    }
    return false;
}

const TPaletteFileLoader PaletteFileLoader;

// The top-level handler of internal errors: emergency backups of every
// unsaved project, then the program ends.
[[noreturn]] void EmergencyTerminateHandler()
{
    static bool running = false;
    if (!running) {
        running = true;
        try {
            // A save the error broke off leaves none of its files.
            RemoveOpenTemporaryFiles();
            if (TProjectManager* manager = ProjectManager())
                manager->emergencyBackup();
        } catch (...) {
        }
    }
    std::abort();
}

// How long a crashed program waits for its backups before it goes.
constexpr int CrashBackupTimeLimitMs = 30000;

// The unsaved projects saved as after an exception, without a word on the
// screen: the program ends right after. Standard error tells which backups
// were written and which projects have none.
void WriteEmergencyBackupsBeforeTheEnd()
{
    try {
        // The save that was running, if any, is abandoned: its files go,
        // and nothing of it holds the backups back.
        RemoveOpenTemporaryFiles();
        const TOwnFilesScope ownFiles;
        if (TProjectManager* manager = ProjectManager())
            std::fputs(EmergencyBackupReport(manager->writeEmergencyBackups()).toLocal8Bit().constData(), stderr);
    } catch (...) {
    }
}

// Runs in the copy of a program that a signal ends: no window to tell it in
// and no render workers (the copy has only this thread).
void WriteEmergencyBackupsInCopy()
{
    SetUiServices(nullptr);
    TMultiThreadingUtils::runOnCallingThreadOnly();
    WriteEmergencyBackupsBeforeTheEnd();
}

// How long the interface thread has to begin the backups when the session
// ends; a program held by long work saves in a copy after that.
constexpr int TerminationSaveDeadlineMs = 2000;

// Set while the program runs. When the X server goes (the usual end of a
// desktop session), the window system's connection calls exit() from the
// event loop: the projects are saved then, with every object still alive,
// but with no window left to show anything in.
std::atomic<bool> SaveAtExit{false};

// The status of a program that exit() ended while it ran.
constexpr int EndedWhileRunningStatus = 1;

// The display went: the backups are written while every object lives, and
// the program ends at once.
[[noreturn]] void WriteEmergencyBackupsAtDisplayEnd()
{
    SaveAtExit.store(false);
    SetUiServices(nullptr);
    WriteEmergencyBackupsBeforeTheEnd();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(EndedWhileRunningStatus);
}

void WriteEmergencyBackupsAtExit()
{
    if (!SaveAtExit.exchange(false))
        return;
    SetUiServices(nullptr);
    WriteEmergencyBackupsBeforeTheEnd();
    // The tear-down of the running program is not for exit(): the static
    // objects would free the projects after the windows and views their
    // canvas elements point to. The program ends here instead.
    std::fflush(stdout);
    _exit(EndedWhileRunningStatus);
}
TSpriteSheetDialogService SpriteSheetDialogService;
TAviCodecDialogService AviCodecDialogService;
TLayerFlatteningQuestionService LayerFlatteningQuestionService;

TApplicationServices::TStepObserver StepObserver;

const QString PreferencesStep = QStringLiteral("preferences");

} // namespace

TApplicationServices::TApplicationServices(const QStringList& arguments, const QString& factoryDataFolder)
    : FToolCreationTable(std::make_unique<TToolCreationTable>()),
      FNamedShortcuts(std::make_unique<TDefaultNamedShortcuts>())
{
    FInitialized = startAll(arguments, factoryDataFolder);
}

bool TApplicationServices::step(const QString& name, const std::function<bool()>& start, std::function<void()> stop)
{
    if (StepObserver)
        StepObserver(name, true);
    if (!start())
        return false;
    FSteps.push_back({name, std::move(stop)});
    return true;
}

bool TApplicationServices::startAll(const QStringList& arguments, const QString& factoryDataFolder)
{
    // Each start begins a new debug log, before anything writes to it.
    step(QStringLiteral("debug log"), [&] {
        QFile::remove(GetDebugLogFileName());
        SetDebugLogEnabled(HasCommandLineSwitch(arguments, u'l'));
        return true;
    });
    // The window system first, so that every message of the start-up reaches the user.
    step(QStringLiteral("window system"), [this] {
        FUiServices = std::make_unique<TQtUiServices>();
        SetUiServices(FUiServices.get());
        return true;
    }, [this] {
        SetUiServices(nullptr);
        FUiServices.reset();
    });
    // The answers about the project being edited, for the code below the project.
    step(QStringLiteral("project queries"), [this] {
        FProjectQueries = std::make_unique<TProjectQueries>();
        SetCurrentProjectQueries(FProjectQueries.get());
        return true;
    }, [this] {
        SetCurrentProjectQueries(nullptr);
        FProjectQueries.reset();
    });
    // The first start of this major version takes over the previous one's
    // files and settings, before anything reads them. The shortcut tables
    // that rename stored commands join here once they exist.
    step(QStringLiteral("settings migration"), [] {
        MigrateSettingsFromPreviousVersion({});
        return true;
    });
    // From here on a file the user did not confirm is never replaced or
    // removed; the program's own folders keep their files untold, and so
    // do its scratch folders. The system's temporary folder is not its own:
    // users keep work there too.
    step(QStringLiteral("file gate"), [] {
        ArmFileGateWithOwnFolders([] { return QStringList{GetSettingsFolder(), GetUserDataFolder()}; });
        return true;
    }, DisarmFileGate);
    step(QStringLiteral("message timer"), [] {
        InitializeMessageTimerModule();
        return true;
    }, TearDownMessageTimerModule);
    step(QStringLiteral("system compatibility"), [this] {
        FSystemCompatibility = std::make_unique<TSystemCompatibility>();
        SetSystemCompatibility(FSystemCompatibility.get());
        return true;
    }, [this] {
        SetSystemCompatibility(nullptr);
        FSystemCompatibility.reset();
    });
    step(QStringLiteral("event bus"), [] {
        InitializeAppEventQueue();
        return true;
    }, TearDownAppEventQueue);
    step(QStringLiteral("notifications"), [] {
        InitializeNotifications();
        return true;
    }, TearDownNotifications);
    step(QStringLiteral("texts"), [] {
        InitializeTextResources(ProgramFolder());
        return true;
    }, [] {
        TearDownLanguage();
        TearDownTextResources();
    });
    const QString factoryData = factoryDataFolder.isEmpty() ? ProgramFolder() : factoryDataFolder;
    if (!step(QStringLiteral("write test"), CheckDocumentsFolderWritable))
        return false;
    // Saves of several files that an earlier run could not finish are put
    // back before anything else is saved; the user hears of them once the
    // windows show. From now on each such save is recorded while it runs.
    step(QStringLiteral("cut-short saves"), [] {
        const QString folder = CombinePath(GetSettingsFolder(), QStringLiteral("commits"));
        const QString told = PutBackCutShortCommits(folder);
        SetFileCommitRecordFolder(folder);
        if (!told.isEmpty()) {
            std::fprintf(stderr, "%s\n", told.toLocal8Bit().constData());
            QTimer::singleShot(0, QCoreApplication::instance(), [told] {
                if (IUiServices* services = InstalledUiServices())
                    services->showMessageDialog(told, mtWarning, {mbOK});
            });
        }
        return true;
    }, [] { SetFileCommitRecordFolder(QString()); });
    step(QStringLiteral("factory data"), [&] {
        CopyFactoryData(factoryData);
        return true;
    });
    step(QStringLiteral("preset merge"), [&] {
        MergeProjectPresets(factoryData);
        return true;
    });
    if (!step(QStringLiteral("preset check"), CheckProjectPresets))
        return false;

    // The stored formulas and the tool settings records, whose stored values
    // the preferences hand over when they load.
    step(QStringLiteral("formulas"), [] {
        InstallMathLib();
        return true;
    }, TearDownMathLib);
    step(QStringLiteral("tool settings"), [] {
        InitializeToolSettings();
        return true;
    }, TearDownToolSettings);
    // Every file format, with the plug-ins of the folder "plugins" beside the
    // program; before the preferences, whose load reads the halftone patterns.
    step(QStringLiteral("file formats"), [] {
        CreateFileAccessorManager({CombinePath(ProgramFolder(), QStringLiteral("plugins")), QString()});
        InstallPatternImageReader(FileAccessorManager());
        return true;
    }, [] {
        InstallPatternImageReader(nullptr);
        FreeFileAccessorManager();
    });
    // Only the system font is read now; the other fonts at the text dialog's first showing.
    step(QStringLiteral("fonts"), [] {
        if (!InitializeFontManager(GetFontsFolder()))
            if (IUiServices* services = InstalledUiServices())
                services->showMessageDialog(GetText(QStringLiteral("STRING_CONST.error.systemFontNotFound")), mtError,
                                            {mbOK});
        return true;
    }, FinalizeFontManager);
    step(PreferencesStep, [] {
        InitializePreferenceModule();
        return true;
    }, TearDownPreferenceModule);
    step(QStringLiteral("colour table"), [] {
        InitializeGlobalColorTable();
        return true;
    }, TearDownGlobalColorTable);
    step(QStringLiteral("global brush"), [] {
        InitializeBitmapBrush();
        return true;
    }, TearDownBitmapBrush);
    step(QStringLiteral("message popups"), [] {
        InitializeUiEvents();
        return true;
    }, TearDownUiEvents);
    // The input hub of the canvas views, then every tool of the set.
    step(QStringLiteral("drawing framework"), [] {
        InitializeDrawingFramework();
        SetCanvasInput(DrawingFramework());
        return true;
    }, [] {
        SetCanvasInput(nullptr);
        FinalizeDrawingFramework();
    });
    step(QStringLiteral("tools"), [this] {
        RegisterCanvasTools(*FToolCreationTable);
        InitializeToolManager(*DrawingFramework(), *FToolCreationTable);
        return true;
    }, FinalizeToolManager);
    // What the tools ask of the windows above them.
    // The spray scatters differently on every run.
    step(QStringLiteral("spray generator"), [] {
        SeedSprayGenerator(static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch()));
        return true;
    });
    step(QStringLiteral("tool host"), [this] {
        FToolHost = std::make_unique<TAppToolHost>();
        SetToolHost(FToolHost.get());
        return true;
    }, [this] {
        SetToolHost(nullptr);
        FToolHost.reset();
    });
    step(QStringLiteral("CIE-Lab cache"), [] {
        InitializeCieLabCache();
        return true;
    }, TearDownCieLabCache);
    // The daily update check reads the results of the last one here.
    step(QStringLiteral("update checker"), [this] {
        FUpdateChecker = std::make_unique<TUpdateChecker>(MakerSiteAddress());
        SetGlobalUpdateChecker(FUpdateChecker.get());
        return true;
    }, [this] {
        SetGlobalUpdateChecker(nullptr);
        FUpdateChecker.reset();
    });
    // Pen pressure and eraser from the window system's tablet events.
    step(QStringLiteral("input"), [] {
        InitializeInputUtils();
        return true;
    }, TearDownInputUtils);
    // Pen pressure as the tools and the opacity see it, fed by the tablet back-end.
    step(QStringLiteral("pen pressure"), [] {
        InstallPenPressureTranslator();
        return true;
    }, RemovePenPressureTranslator);
    // The pop-up sliders of the spin boxes; the windows attach theirs.
    step(QStringLiteral("track bars"), [] {
        InitializeTrackBarDecorators();
        return true;
    }, FinalizeTrackBarDecorators);
    step(QStringLiteral("blend modes"), [] {
        InitializeColorBlendModes();
        return true;
    }, TearDownColorBlendModes);
    // The marching ants of every selection outline move together.
    step(QStringLiteral("selection pattern"), [] {
        TSelectionPatternGenerator::startAnimation();
        return true;
    }, [] { TSelectionPatternGenerator::stopAnimation(); });
    // Every project gets its canvas elements.
    step(QStringLiteral("canvas elements"), [] {
        InstallCanvasElementFactory();
        return true;
    }, RemoveCanvasElementFactory);
    // Every project gets its playback, shown in the work view and the preview.
    step(QStringLiteral("playback"), [this] {
        InstallProjectPlaybackFactory([this]() -> IAudioPlayer* {
            // Loaded once; without its library playback is silent.
            if (!FAudioPlayerLoaded) {
                FAudioPlayerLoaded = true;
                FAudioPlayer = LoadAudioPlayer();
            }
            return FAudioPlayer.get();
        });
        return true;
    }, RemoveProjectPlaybackFactory);
    step(QStringLiteral("palette sorter"), [] {
        InitializeColorSorters();
        return true;
    }, TearDownColorSorters);
    step(QStringLiteral("operation history"), [] {
        InitializeOperationHistory();
        return true;
    }, TearDownOperationHistory);
    // History restores and anti-aliasing go through the tools' post-processing.
    step(QStringLiteral("frame modification"), [] {
        InstallFrameModificationServices();
        return true;
    }, [] { SetFrameModificationServices({}); });
    // Undo and redo of tile-map projects whose connected projects are missing are refused.
    step(QStringLiteral("tile-map undo guard"), [] {
        InstallCommonOperationEventHandler();
        return true;
    }, RemoveCommonOperationEventHandler);
    // Every layer stack shows the brush under the cursor inside its composition.
    step(QStringLiteral("brush preview"), [] {
        InstallToolBrushPreviewState();
        InstallBrushPreviewOverlays();
        return true;
    }, RemoveToolBrushPreviewState);
    // Projects get their floating selection and overlays; the frame clipboard.
    step(QStringLiteral("selection services"), [] {
        InitializeSelectionServices();
        return true;
    }, TearDownSelectionServices);
    // The formats and merges ask their questions through the dialogs.
    // Palette entries are picked in the basic palette pop-up.
    step(QStringLiteral("colour pickers"), [] {
        SetPaletteEntryPicker(&TDlgBasicColorPalette::pickIndex);
        return true;
    }, [] { SetPaletteEntryPicker({}); });
    step(QStringLiteral("format dialogs"), [] {
        SetSpriteSheetDialogs(&SpriteSheetDialogService);
        SetAviCodecChooser(&AviCodecDialogService);
        SetLayerFlatteningQuestion(&LayerFlatteningQuestionService);
        return true;
    }, [] {
        SetSpriteSheetDialogs(nullptr);
        SetLayerFlatteningQuestion(nullptr);
        SetAviCodecChooser(nullptr);
    });
    // The tile-map export writes the tile set and the maps through the formats.
    step(QStringLiteral("tile export"), [this] {
        FTileExportAccessors = std::make_unique<TTileExportFileAccessors>(*FileAccessorManager(),
                                                                          &TBaseTileSettingsFileIo::saveToFile);
        SetTileExportAccessors(FTileExportAccessors.get());
        return true;
    }, [this] {
        SetTileExportAccessors(nullptr);
        FTileExportAccessors.reset();
    });
    // Layers get effect stacks; effects read palette files through the file formats.
    step(QStringLiteral("layer effects"), [] {
        InstallLayerEffectStacks();
        SetPaletteFiles(&PaletteFileLoader);
        return true;
    }, [] {
        SetPaletteFiles(nullptr);
        SetLayerEffectStackFactory({});
    });
    // The broker first; the project manager then installs itself as its list
    // of open projects.
    step(QStringLiteral("tile-map broker"), [] {
        InitializeTileMapOperationBroker(nullptr);
        return true;
    }, TearDownTileMapOperationBroker);
    // The named shortcuts the canvas keys are looked up by: the defaults,
    // until the shortcut table of the menus takes their place.
    step(QStringLiteral("keyboard shortcuts"), [] {
        InitializeKeyboardShortcuts();
        return true;
    }, TearDownKeyboardShortcuts);
    // The canvas keys are looked up in the shortcut table, which the main
    // window fills from its menu; names it lacks keep their defaults.
    step(QStringLiteral("named shortcuts"), [this] {
        FTableNamedShortcuts = std::make_unique<TTableNamedShortcuts>(*KeyboardShortcuts(), FNamedShortcuts.get());
        SetNamedShortcuts(FTableNamedShortcuts.get());
        DrawingFramework()->applyNamedShortcuts(*FTableNamedShortcuts);
        return true;
    }, [this] {
        SetNamedShortcuts(nullptr);
        FTableNamedShortcuts.reset();
    });
    // What saves, loads and undo data of instances that were killed left in
    // the temporary and cache folders; the folders of running instances stay.
    step(QStringLiteral("abandoned scratch folders"), [] {
        RemoveAbandonedScratchFolders();
        RemoveAbandonedWorkFolders();
        return true;
    });
    // The external-project effect finds the projects it shows among the open ones.
    step(QStringLiteral("project manager"), [] {
        CreateProjectManager();
        SetOpenProjects(ProjectManager());
        return true;
    }, [] {
        // A running tool holds canvas elements of its project: it stops
        // before the projects go.
        if (TToolManager* manager = ToolManager()) {
            manager->releaseTemporaryTool();
            manager->stopActiveTool();
        }
        SetOpenProjects(nullptr);
        FreeProjectManager();
    });
    // The stored window layouts (workspaces).
    step(QStringLiteral("window layouts"), [] {
        InitializeWindowLayoutManager();
        return true;
    }, TearDownWindowLayoutManager);
    // Every project gets its own brush container; the global one and its
    // restore handler on the bus.
    step(QStringLiteral("brush container"), [] {
        InstallProjectBrushContainers();
        CreateBrushContainer();
        return true;
    }, [] {
        FreeBrushContainer();
        RemoveProjectBrushContainers();
    });
    // An internal error that nothing caught saves every unsaved project first.
    step(QStringLiteral("emergency backup"), [this] {
        FPreviousTerminateHandler = std::set_terminate(EmergencyTerminateHandler);
        // A crash as well: the signals that end the program save first.
        InstallFatalSignalGuard(WriteEmergencyBackupsInCopy, CrashBackupTimeLimitMs);
        // And the end of the session (log-out, a closed terminal, Ctrl+C):
        // the interface thread saves, as the process is sound.
        InstallTerminationSignalGuard({WriteEmergencyBackupsBeforeTheEnd, WriteEmergencyBackupsInCopy,
                                       TerminationSaveDeadlineMs, CrashBackupTimeLimitMs});
        static const bool atExitRegistered = std::atexit(WriteEmergencyBackupsAtExit) == 0;
        SaveAtExit.store(atExitRegistered);
        // Whatever a save went on writing while the rescue ran is abandoned too.
        SetLastActBeforeSignalEnd([] { RemoveOpenTemporaryFiles(); });
        // The end of the display is seen before exit() where the window system tells of it.
        WatchForDisplayEnd(WriteEmergencyBackupsAtDisplayEnd);
        return true;
    }, [this] {
        WatchForDisplayEnd(nullptr);
        SetLastActBeforeSignalEnd(nullptr);
        SaveAtExit.store(false);
        RemoveTerminationSignalGuard();
        RemoveFatalSignalGuard();
        std::set_terminate(FPreviousTerminateHandler);
    });
    step(QStringLiteral("external tools"), [] {
        LoadPluginSettings();
        return true;
    });
    step(QStringLiteral("file-type registration"), [] {
        TRegistryTools::applyDefaultFileTypeRegistration();
        return true;
    });
    // Last of all, so that its filter is asked first: the wheel of every window.
    step(QStringLiteral("mouse wheel"), [] {
        InitializeMouseWheelProcessing();
        return true;
    }, TearDownMouseWheelProcessing);
    return true;
}

QStringList TApplicationServices::startedSteps() const
{
    QStringList names;
    for (const TStep& started : FSteps)
        names.append(started.name);
    return names;
}

void TApplicationServices::setStepObserver(TStepObserver observer)
{
    StepObserver = std::move(observer);
}

TApplicationServices::~TApplicationServices()
{
    if (startedSteps().contains(PreferencesStep))
        SavePreferences();
    while (!FSteps.empty()) {
        TStep last = std::move(FSteps.back());
        FSteps.pop_back();
        if (StepObserver)
            StepObserver(last.name, false);
        if (last.stop)
            last.stop();
    }
}
