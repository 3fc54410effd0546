#include "app/application_services.h"

#include <QFile>

#include <exception>

#include "app/brush_preview_state.h"
#include "app/preference_module.h"
#include "app/palette_file_loader.h"
#include "app/qt_ui_services.h"
#include "canvas/canvas_input.h"
#include "canvas/input_utils.h"
#include "canvas/selection_pattern_generator.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/language.h"
#include "core/message_timer.h"
#include "core/plugin_settings.h"
#include "core/preferences.h"
#include "core/settings_migration.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "fileformats/avi_codec_chooser.h"
#include "fileformats/file_accessor_manager.h"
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
#include "model/render/render_services.h"
#include "model/tilemap/common_operation_event_handler.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "model/project/project_queries.h"
#include "projectio/base_tile_settings_file_io.h"
#include "projectio/brush_container.h"
#include "projectio/project_manager.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_creation_table.h"
#include "tools/framework/tool_manager.h"
#include "tools/set/tool_registration.h"
#include "ui/dialogs/avi_codec_dialog.h"
#include "ui/dialogs/layer_flattening_question_service.h"
#include "ui/dialogs/sprite_sheet_dialog_service.h"

namespace {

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
            if (TProjectManager* manager = ProjectManager())
                manager->emergencyBackup();
        } catch (...) {
        }
    }
    std::abort();
}
TSpriteSheetDialogService SpriteSheetDialogService;
TAviCodecDialogService AviCodecDialogService;
TLayerFlatteningQuestionService LayerFlatteningQuestionService;
const TBrushPreviewState BrushPreviewStateService;

} // namespace

TApplicationServices::TApplicationServices(const QStringList& arguments)
    : FToolCreationTable(std::make_unique<TToolCreationTable>()),
      FNamedShortcuts(std::make_unique<TDefaultNamedShortcuts>())
{
    // The window system first, so that every message of the start-up reaches the user.
    FUiServices = std::make_unique<TQtUiServices>();
    SetUiServices(FUiServices.get());
    // The answers about the project being edited, for the code below the project.
    FProjectQueries = std::make_unique<TProjectQueries>();
    SetCurrentProjectQueries(FProjectQueries.get());

    // The first start of this major version takes over the previous one's
    // files and settings, before anything reads them. The shortcut tables
    // that rename stored commands join here once they exist.
    MigrateSettingsFromPreviousVersion({});

    SetDebugLogEnabled(HasCommandLineSwitch(arguments, u'l'));
    InitializeMessageTimerModule();
    InitializeAppEventQueue();
    InitializeTextResources(ProgramFolder());
    InitializePreferenceModule();
    InitializeGlobalColorTable();
    InitializeBitmapBrush();
    InitializeUiEvents();
    // The input hub of the canvas views, then every tool of the set.
    InitializeDrawingFramework();
    SetCanvasInput(DrawingFramework());
    RegisterCanvasTools(*FToolCreationTable);
    InitializeToolManager(*DrawingFramework(), *FToolCreationTable);
    InitializeCieLabCache();
    // Pen pressure and eraser from the window system's tablet events.
    InitializeInputUtils();
    InitializeColorBlendModes();
    // The marching ants of every selection outline move together.
    TSelectionPatternGenerator::startAnimation();
    // Every project gets its canvas elements.
    InstallCanvasElementFactory();
    InitializeColorSorters();
    InitializeOperationHistory();
    // Undo and redo of tile-map projects whose connected projects are missing are refused.
    InstallCommonOperationEventHandler();
    // Every layer stack shows the brush under the cursor inside its composition.
    SetBrushPreviewState(&BrushPreviewStateService);
    InstallBrushPreviewOverlays();
    // Projects get their floating selection and overlays; the frame clipboard.
    InitializeSelectionServices();
    // Every file format, with the plug-ins of the folder "plugins" beside the program.
    CreateFileAccessorManager({CombinePath(ProgramFolder(), QStringLiteral("plugins")), QString()});
    // The sprite-sheet formats ask for the grid through the dialogs.
    SetSpriteSheetDialogs(&SpriteSheetDialogService);
    // AVI exports ask for the compressor through the dialog.
    SetAviCodecChooser(&AviCodecDialogService);
    // A layer merge whose colours do not fit the palettes asks through the dialog.
    SetLayerFlatteningQuestion(&LayerFlatteningQuestionService);
    // The tile-map export writes the tile set and the maps through the formats.
    FTileExportAccessors =
        std::make_unique<TTileExportFileAccessors>(*FileAccessorManager(), &TBaseTileSettingsFileIo::saveToFile);
    SetTileExportAccessors(FTileExportAccessors.get());
    // Layers get effect stacks; effects read palette files through the file formats.
    InstallLayerEffectStacks();
    SetPaletteFiles(&PaletteFileLoader);
    // The broker first; the project manager then installs itself as its list
    // of open projects.
    InitializeTileMapOperationBroker(nullptr);
    // The named shortcuts the canvas keys are looked up by: the defaults,
    // until the shortcut table of the menus takes their place.
    SetNamedShortcuts(FNamedShortcuts.get());
    DrawingFramework()->applyNamedShortcuts(*FNamedShortcuts);
    CreateProjectManager();
    // The external-project effect finds the projects it shows among the open ones.
    SetOpenProjects(ProjectManager());
    // Every project gets its own brush container; the global one and its
    // restore handler on the bus.
    InstallProjectBrushContainers();
    CreateBrushContainer();
    // An internal error that nothing caught saves every unsaved project first.
    FPreviousTerminateHandler = std::set_terminate(EmergencyTerminateHandler);

    // Every start begins a new debug log; then the external tools are read.
    QFile::remove(GetDebugLogFileName());
    LoadPluginSettings();
}

TApplicationServices::~TApplicationServices()
{
    SavePreferences();
    std::set_terminate(FPreviousTerminateHandler);
    FreeBrushContainer();
    RemoveProjectBrushContainers();
    SetOpenProjects(nullptr);
    FreeProjectManager();
    SetNamedShortcuts(nullptr);
    TearDownTileMapOperationBroker();
    SetTileExportAccessors(nullptr);
    FTileExportAccessors.reset();
    SetSpriteSheetDialogs(nullptr);
    SetLayerFlatteningQuestion(nullptr);
    SetAviCodecChooser(nullptr);
    FreeFileAccessorManager();
    TearDownSelectionServices();
    SetBrushPreviewState(nullptr);
    RemoveCommonOperationEventHandler();
    TearDownOperationHistory();
    SetPaletteFiles(nullptr);
    SetLayerEffectStackFactory({});
    TearDownColorSorters();
    RemoveCanvasElementFactory();
    TSelectionPatternGenerator::stopAnimation();
    TearDownColorBlendModes();
    TearDownInputUtils();
    TearDownCieLabCache();
    FinalizeToolManager();
    SetCanvasInput(nullptr);
    FinalizeDrawingFramework();
    TearDownUiEvents();
    TearDownBitmapBrush();
    TearDownGlobalColorTable();
    TearDownPreferenceModule();
    TearDownLanguage();
    TearDownTextResources();
    TearDownAppEventQueue();
    TearDownMessageTimerModule();
    SetCurrentProjectQueries(nullptr);
    FProjectQueries.reset();
    SetUiServices(nullptr);
    FUiServices.reset();
}
