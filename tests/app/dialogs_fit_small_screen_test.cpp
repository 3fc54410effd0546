// Every dialog of the program opened on the smallest screen it supports:
// 800 x 500 of the program's pixels (1,600 x 1,000 at a display scale of 2).

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLayout>
#include <QDialog>
#include <QPushButton>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/initial_app_behavior_dialog.h"
#include "core/app_event_queue.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"
#include "ui/common/screen_fitting.h"
#include "ui/common/window_layout_manager.h"
#include "ui/dialogs/avi_codec_dialog.h"
#include "ui/dialogs/color_conversion_dialogs.h"
#include "ui/dialogs/dlg_about_box.h"
#include "ui/dialogs/dlg_anim_brush_settings.h"
#include "ui/dialogs/dlg_anim_strip_layout.h"
#include "ui/dialogs/dlg_anim_strip_size.h"
#include "ui/dialogs/dlg_ask_layer_flattening_options.h"
#include "ui/dialogs/dlg_basic_color_palette.h"
#include "ui/dialogs/dlg_choose_duplicated_keyboard_shortcut.h"
#include "ui/dialogs/dlg_color_constraint_settings.h"
#include "ui/dialogs/dlg_color_import.h"
#include "ui/dialogs/dlg_color_palette.h"
#include "ui/dialogs/dlg_create_color_palette.h"
#include "ui/dialogs/dlg_create_project.h"
#include "ui/dialogs/dlg_create_text_brush.h"
#include "ui/dialogs/dlg_drawing_grid_settings.h"
#include "ui/dialogs/dlg_edit_gradient.h"
#include "ui/dialogs/dlg_edit_keyboard_shortcut.h"
#include "ui/dialogs/dlg_find_keyboard_shortcuts.h"
#include "ui/dialogs/dlg_frame_range.h"
#include "ui/dialogs/dlg_gradients.h"
#include "ui/dialogs/dlg_halftone_pattern_management.h"
#include "ui/dialogs/dlg_import_tile_library.h"
#include "ui/dialogs/dlg_keyboard_shortcuts.h"
#include "ui/dialogs/dlg_layer_render_options.h"
#include "ui/dialogs/dlg_layer_settings.h"
#include "ui/dialogs/dlg_light_table_settings.h"
#include "ui/dialogs/dlg_number_edit.h"
#include "ui/dialogs/dlg_palette_management.h"
#include "ui/dialogs/dlg_pattern_draw_settings.h"
#include "ui/dialogs/dlg_preferences.h"
#include "ui/dialogs/dlg_print.h"
#include "ui/dialogs/dlg_reduce_colors.h"
#include "ui/dialogs/dlg_replace_pixels.h"
#include "ui/dialogs/dlg_save_all_options.h"
#include "ui/dialogs/dlg_selection_border_modification.h"
#include "ui/dialogs/dlg_shortcut_changed_info.h"
#include "ui/dialogs/dlg_single_color_edit.h"
#include "ui/dialogs/dlg_startup_tips.h"
#include "ui/dialogs/dlg_stereo_draw_settings.h"
#include "ui/dialogs/dlg_tile_map_connected_projects.h"
#include "ui/dialogs/dlg_tile_mapping_data_export.h"
#include "ui/dialogs/dlg_window_layouts.h"
#include "ui/dialogs/frame_count_dialogs.h"
#include "ui/dialogs/frame_export_settings.h"
#include "ui/dialogs/image_series_dialogs.h"
#include "ui/dialogs/project_preset_dialogs.h"
#include "ui/dialogs/project_settings_page.h"
#include "ui/dialogs/tile_set_export.h"
#include "ui/dialogs/tile_settings_dialogs.h"
#include "ui/dialogs/time_line_dialogs.h"
#include "ui/panels/dlg_create_3d_animation.h"
#include "ui/panels/dlg_formula_settings.h"
#include "ui/panels/dlg_resize_project.h"
#include "ui/panels/dlg_rotation_position.h"
#include "ui/panels/dlg_tile_map_engine_settings.h"

#include "main_form_test_support.h"

namespace {

// The smallest screen, in the program's pixels.
constexpr QSize SmallestScreen(800, 500);

// One row of the table of dialogs: a label for failure messages and a way to build the dialog.
// Holding a factory rather than a finished dialog lets the test build them one after another, so
// that the table itself opens no window.
struct DialogEntry
{
    // Only the pointer is kept, so the text must live as long as the row; the string literals used
    // in the table do.
    const char* name;
    // Each call builds a new dialog, which belongs to the caller and is deleted through QDialog's
    // virtual destructor.
    std::function<std::unique_ptr<QDialog>()> make;
};

// Builds a row for a dialog that needs nothing but its constructor arguments. T is named by the
// caller, while the argument types are deduced.
template <typename T, typename... A>
DialogEntry Entry(const char* name, A&&... arguments)
{
    // The lambda outlives this call, so [=] copies the arguments into it instead of referring to
    // them. An object that must not be copied, such as the project, therefore has to come in as
    // std::ref, which converts back to a plain reference in the constructor call. Since
    // std::function needs a copyable callable, a move-only argument would not compile here.
    return {name, [=] { return std::unique_ptr<QDialog>(new T(arguments...)); }};
}

// Tells whether a scroll area lies between the widget and the window. A button in such a place may
// lie beyond the visible part and still be reached by scrolling, so its position says nothing
// about whether the dialog fits.
bool InsideScrollArea(const QWidget& widget, const QWidget& window)
{
    // The walk starts at the parent and stops before the window, so neither the widget itself nor
    // the window counts as the scroll area. For a button in a page in a viewport in a QScrollArea,
    // the third step finds it. Item views and text editors match too, as they derive from
    // QAbstractScrollArea.
    for (const QWidget* parent = widget.parentWidget(); parent != nullptr && parent != &window;
         parent = parent->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(parent) != nullptr)
            return true;
    return false;
}

// Adds an open project to the main form's fixture, since many of the dialogs take a project in
// their constructor.
class DialogsFitSmallScreenTest : public MainFormFixture
{
protected:
    TProject* openProject()
    {
        // A small project is enough, because the tests measure windows and not pictures.
        TProject* project = ProjectManager()->createNewProject(64, 32, 2, false, false);
        form->switchProject(project, false);
        // Handles what the switch may have left in the program's own queue now, so that it does
        // not arrive while a dialog is being measured. This queue is separate from Qt's, which
        // processEvents() serves further down.
        AppEventQueue()->processQueuedEvents();
        return project;
    }
};

// Opened as the program opens them (shown, so that each fills its controls),
// then fitted to the smallest screen: each lies inside it with a window
// manager's frame around it, at no less than the height its wrapped texts need.
TEST_F(DialogsFitSmallScreenTest, EveryDialogFitsTheSmallestScreen)
{
    TProject* project = openProject();
    // The same project as a reference, for the constructors that take one; it is passed on with
    // std::ref, because Entry would otherwise try to copy the project.
    TProject& p = *project;
    const QMargins frame = TypicalWindowFrame;
    // What a framed window may fill: with a frame of 8 at the left and right, for example, 784 of
    // the 800 pixels of width would remain.
    const QSize framedRoom(SmallestScreen.width() - frame.left() - frame.right(),
                           SmallestScreen.height() - frame.top() - frame.bottom());
    // Empty positions are enough to open the dialog for adding a workspace; Entry copies them into
    // its row.
    const TAppWindowPositions positions{};
    // A new dialog of the program needs a row here to be covered, as nothing collects the dialogs
    // by itself. The factories run only in the loop below, but their arguments are evaluated here,
    // so the project must already be open.
    const std::vector<DialogEntry> dialogs = {
        Entry<TDlgInitialAppBehaviorDefinition>("initial behaviour", nullptr),
        Entry<TDlgAviCodec>("AVI codec", nullptr),
        Entry<TDlgColorQuantization>("colour quantization", nullptr),
        Entry<TDlgTransparentColor>("transparent colour", nullptr),
        Entry<TDlgModifyColorChannel>("modify colour channel", std::ref(p), nullptr),
        Entry<TDlgColorChannels>("colour channels", nullptr),
        Entry<TDlgAboutBox>("about", nullptr, QString(), TDlgAboutBox::PrimaryScreenHeight(), SmallestScreen),
        Entry<TDlgAnimBrushSettings>("animated brush", nullptr),
        Entry<TDlgAnimStripLayout>("strip layout", nullptr),
        Entry<TDlgAnimStripSize>("strip size", nullptr),
        Entry<TDlgAskLayerFlatteningOptions>("layer flattening", nullptr),
        Entry<TDlgBasicColorPalette>("basic palette", nullptr),
        Entry<TDlgChooseDuplicatedKeyboardShortcut>("duplicated shortcut", nullptr),
        Entry<TDlgColorConstraintSettings>("colour constraints", nullptr),
        Entry<TDlgColorImport>("colour import", nullptr, std::ref(p)),
        Entry<TDlgColorPalette>("colour palette", std::ref(p), nullptr),
        Entry<TDlgCreateColorPalette>("create palette", std::ref(p), nullptr),
        Entry<TDlgCreateProject>("create project", nullptr),
        Entry<TDlgCreateTextBrush>("text brush", nullptr),
        Entry<TDlgDrawingGridSettings>("drawing grid", std::ref(p), nullptr),
        {"edit gradient",
         [project] {
             // Written out because this editor needs a call after its construction, which Entry
             // cannot make. It gets the project's first gradient before it is shown.
             auto editor = std::make_unique<TDlgEditGradient>(nullptr, project, false);
             editor->setGradient(project->getGradients()->getGradient(0));
             return std::unique_ptr<QDialog>(std::move(editor));
         }},
        Entry<TDlgEditKeyboardShortcut>("edit shortcut", nullptr),
        Entry<TDlgFindKeyboardShortCuts>("find shortcut", nullptr),
        Entry<TDlgFrameRange>("frame range", project, nullptr),
        Entry<TDlgGradients>("gradients", nullptr, std::ref(p)),
        Entry<TDlgHalftonePatternManagement>("halftone patterns", nullptr),
        Entry<TDlgImportTileLibrary>("import tile library", nullptr),
        Entry<TDlgKeyboardShortCuts>("keyboard shortcuts", nullptr),
        Entry<TDlgLayerRenderOptions>("layer render options", nullptr),
        Entry<TDlgLayerSettings>("layer settings", nullptr),
        Entry<TDlgLightTableSettings>("light table", nullptr),
        Entry<TDlgNumberEdit>("number edit", nullptr),
        Entry<TDlgPaletteManagement>("palette management", nullptr),
        Entry<TDlgPatternDrawSettings>("pattern drawing", std::ref(p), nullptr),
        Entry<TDlgPreferences>("preferences", nullptr),
        Entry<TDlgPrint>("print", nullptr),
        Entry<TDlgReduceColors>("reduce colours", project, nullptr),
        Entry<TDlgReplacePixels>("replace pixels", nullptr),
        Entry<TDlgSaveAllOptions>("save all options", nullptr),
        Entry<TDlgSelectionBorderModification>("selection border", nullptr),
        Entry<TDlgShortcutChangedInfo>("shortcut changed", nullptr),
        Entry<TDlgSingleColorEdit>("single colour", nullptr, project, QStringLiteral("colorEdit.picks.test")),
        Entry<TDlgStartupTips>("start-up tips", nullptr),
        Entry<TDlgStereoDrawSettings>("stereo drawing", nullptr),
        Entry<TDlgCreateNewConnectedTileMapProject>("new connected tile map", nullptr),
        Entry<TDlgTileMapConnectedProjects>("connected tile maps", nullptr),
        Entry<TDlgTileMappingDataExport>("tile mapping export", nullptr),
        Entry<TDlgAddWindowLayout>("add workspace", std::ref(*WindowLayoutManager()), positions, QString(), project,
                                   nullptr),
        Entry<TDlgWindowLayoutSettings>("workspaces", std::ref(*WindowLayoutManager()), project, nullptr),
        Entry<TDlgFrameCount>("frame count", nullptr),
        Entry<TDlgInsertFrames>("insert frames", nullptr),
        Entry<TDlgAnimationSpeed>("animation speed", project, nullptr),
        Entry<TDlgFrameExportSettings>("frame export", nullptr),
        Entry<TDlgSaveAnimationAsSingleImages>("save single images", nullptr),
        Entry<TDlgLoadAnimationFromSingleImages>("load single images", nullptr),
        Entry<TDlgProjectPresetEdit>("preset edit", nullptr),
        Entry<TDlgProjectPresetManagement>("preset management", nullptr),
        Entry<TDlgProjectSettings>("project settings", nullptr),
        Entry<TDlgExportTileLibrary>("export tile library", nullptr),
        Entry<TDlgTileSettings>("tile settings", nullptr),
        Entry<TDlgTileSetWindowSettings>("tile set window", nullptr),
        Entry<TDlgEditKeyFrame>("key frame", nullptr),
        Entry<TDlgEditAudioFile>("audio file", nullptr),
        Entry<TDlgCreate3DAnimation>("3D animation", nullptr),
        Entry<TDlgFormulaSettings>("formula", nullptr),
        Entry<TDlgResizeProject>("resize project", std::ref(p), nullptr),
        Entry<TDlgRotationPosition>("rotation", std::ref(p), 8, 8, nullptr),
        Entry<TDlgTileMapEngineSettings>("tile map engine", nullptr),
    };
    for (const DialogEntry& entry : dialogs) {
        // Adds the dialog's name to any failure in this round, including one reported from inside
        // a called function.
        SCOPED_TRACE(entry.name);
        std::unique_ptr<QDialog> dialog = entry.make();
        // show() returns at once, whereas exec() would wait for somebody to close the dialog.
        dialog->show();
        // Lets Qt deliver the pending show and layout events, so that the fitting works on the
        // dialog as it stands once opened.
        QApplication::processEvents();
        // The whole screen is passed, not the room within a frame: leaving space for the frame is
        // part of what is tested.
        FitWindowIntoArea(*dialog, SmallestScreen);
        // QWidget::size() leaves out the window manager's frame, hence the comparison with a room
        // from which the frame is already taken.
        const QSize size = dialog->size();
        // A frameless dialog draws its own border inside its size, so it may use the full 800 x
        // 500.
        const bool framed = !dialog->windowFlags().testFlag(Qt::FramelessWindowHint);
        const QSize room = framed ? framedRoom : SmallestScreen;
        EXPECT_LE(size.width(), room.width()) << entry.name << " is " << size.width() << " wide";
        EXPECT_LE(size.height(), room.height()) << entry.name << " is " << size.height() << " high";
        // Wrapped text needs more height the narrower it gets: a label of two lines at 600 wide
        // may take three at 400. The check therefore uses the width after fitting, and is skipped
        // for a layout whose height does not depend on its width.
        if (const QLayout* layout = dialog->layout(); layout != nullptr && layout->hasHeightForWidth()) {
            EXPECT_LE(layout->minimumHeightForWidth(size.width()), size.height()) << entry.name << ": wrapped text cut";
        }
        // The buttons outside scrolling parts (OK, Cancel, ...) lie inside the window.
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // isVisibleTo() leaves out buttons that would stay hidden even with the dialog shown,
            // such as those on a tab page that is not selected.
            if (!button->isVisibleTo(dialog.get()) || InsideScrollArea(*button, *dialog))
                continue;
            // A button's own position is relative to its direct parent, so it is mapped to the
            // dialog's coordinates first. In a dialog 470 high, a button 25 high at y = 440 ends
            // at row 464 and fits; at y = 450 it would end at 474, past the last row, 469.
            const QRect place(button->mapTo(dialog.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(dialog->rect().contains(place))
                << entry.name << ": \"" << button->text().toStdString() << "\" at " << place.y() << " of "
                << size.height();
        }
        // The dialog is deleted at the end of this round, before the next one is built.
        dialog->hide();
    }
}

// Qt's own dialogs, which the program opens as they come: their least size fits.
TEST_F(DialogsFitSmallScreenTest, TheFileAndColourDialogsFitTheSmallestScreen)
{
    const QMargins frame = TypicalWindowFrame;
    const QSize room(SmallestScreen.width() - frame.left() - frame.right(),
                     SmallestScreen.height() - frame.top() - frame.bottom());
    QFileDialog files(nullptr, QStringLiteral("Save"), QString());
    files.setAcceptMode(QFileDialog::AcceptSave);
    QColorDialog colours;
    // The list holds plain pointers to the two local dialogs and owns neither.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&files, &colours}) {
        // These dialogs are never shown, so the style and font that their size hints depend on are
        // applied here explicitly.
        dialog->ensurePolished();
        // Takes the larger value in each direction, as either can keep a window from shrinking: a
        // hint of 500 x 300 and a set minimum of 400 x 350 give 500 x 350.
        const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
        EXPECT_LE(least.width(), room.width()) << dialog->metaObject()->className();
        EXPECT_LE(least.height(), room.height()) << dialog->metaObject()->className();
    }
}

} // namespace
