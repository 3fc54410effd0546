// The main window as the program builds it: which dialog slots it fills,
// that every item and button waiting for a dialog is usable exactly while
// its slot is filled, what each opener asks its dialog, and the layer-effects
// dialog reached through its key.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QFile>
#include <QPoint>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QSet>
#include <QTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "app/app_tool_host.h"
#include "app/main_window_setup.h"
#include "app/tile_set_window_setup.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/input_utils.h"
#include "canvas/canvas_events.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "model/history/layer_operation.h"
#include "model/history/layer_plane_file.h"
#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_settings.h"
#include "model/project/time_line.h"
#include "model/render/layer_effect_renderer.h"
#include "model/render/layer_effect_stack.h"
#include "projectio/brush_container.h"
#include "projectio/font_manager.h"
#include "projectio/project_manager.h"
#include "support/modal_dialog_answer.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/tool_manager.h"
#include "model/render/drop_shadow_effect_renderer.h"
#include "platform/gui/drawing_tablet.h"
#include "ui/common/color_dialog_util.h"
#include "ui/dialogs/dlg_create_project.h"
#include "ui/common/tooling_form.h"
#include "ui/dialogs/dlg_create_text_brush.h"
#include "ui/dialogs/dlg_drawing_grid_settings.h"
#include "ui/dialogs/dlg_gradient_select.h"
#include "ui/dialogs/dlg_gradients.h"
#include "ui/dialogs/dlg_layer_render_options.h"
#include "ui/dialogs/dlg_preferences.h"
#include "ui/dialogs/dlg_print.h"
#include "ui/dialogs/dlg_replace_pixels.h"
#include "ui/dialogs/dlg_single_color_edit.h"
#include "ui/dialogs/effect_settings_panels.h"
#include "ui/dialogs/frame_gradient_list.h"
#include "ui/dialogs/project_settings_page.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/dialogs/frame_count_dialogs.h"
#include "ui/panels/frame_time_line.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/panels/dlg_tile_palette.h"
#include "projectio/project_preset.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile_map_engine.h"
#include <QLabel>
#include "ui/mainwindow/panel_image.h"
#include "ui/panels/dlg_tool_options.h"
#include "ui/panels/snap_grid_symmetry_panels.h"
#include "ui/panels/tool_settings_panel.h"
#include "ui/panels/dlg_brush_container.h"
#include "ui/panels/dlg_create_3d_animation.h"
#include "ui/mainwindow/upper_control_panel.h"
#include "ui/mainwindow/workspace_controller.h"
#include "core/keyboard_shortcuts.h"
#include "core/reg_ini_file.h"
#include "model/project/pattern_draw_processor.h"
#include "ui/dialogs/dlg_number_edit.h"
#include "ui/dialogs/dlg_pattern_draw_settings.h"
#include "ui/dialogs/dlg_shortcut_changed_info.h"
#include "ui/panels/dlg_resize_project.h"

#include "main_form_test_support.h"

namespace {

// A slot that answers "cancelled".
template <typename R, typename... A>
void Fill(std::function<R(A...)>& slot)
{
    // The generic lambda takes whatever arguments the slot passes and ignores them. A slot with a
    // result gets its value-initialised answer: a null pointer, false, zero or an empty optional.
    // For a void slot the constexpr branch is dropped, since R{} could not be returned there.
    slot = [](A...) -> R {
        if constexpr (!std::is_void_v<R>)
            return R{};
    };
}

// One row of the table below: a slot's name with two plain function pointers, one asking whether
// that slot is filled in a given set and one filling it. The lambdas capture nothing, so they
// convert to pointers, and a loop can treat slots of different signatures alike.
struct TSlotCase
{
    // The member's own spelling, made by the macro's stringising. It is matched as text against
    // the second column of SlotItems and against ProgramSlots, so those have to use the same
    // spelling.
    const char* slot;
    bool (*filled)(const TMainFormDialogSlots&);
    void (*fill)(TMainFormDialogSlots&);
};

// Makes a row from the member name alone. The text and both accesses come from one token, so they
// cannot drift apart, and a member that is renamed or removed stops this table from compiling.
#define SLOT_CASE(name)                                                                                              \
    TSlotCase                                                                                                        \
    {                                                                                                                \
        #name, [](const TMainFormDialogSlots& s) { return bool(s.name); }, [](TMainFormDialogSlots& s) { Fill(s.name); } \
    }

// The tests walk this table instead of the struct itself. A slot added to TMainFormDialogSlots
// needs a row here, or no loop below fills it or notices that the program did.
const TSlotCase AllSlots[] = {
    SLOT_CASE(createProject),          SLOT_CASE(saveAllOptions),        SLOT_CASE(projectSettings),
    SLOT_CASE(print),                  SLOT_CASE(preferences),           SLOT_CASE(saveWorkspaceAs),
    SLOT_CASE(manageWorkspaces),       SLOT_CASE(editGradients),         SLOT_CASE(frameRange),
    SLOT_CASE(resizeCanvas),           SLOT_CASE(copyFrameToSpareFrame), SLOT_CASE(swapWithSpareFrame),
    SLOT_CASE(editLayerProperties),    SLOT_CASE(toggleAlphaPlane),      SLOT_CASE(modifySelectionBorder),
    SLOT_CASE(patternDrawSettings),    SLOT_CASE(stereoDrawSettings),    SLOT_CASE(frameCount),
    SLOT_CASE(insertFrames),           SLOT_CASE(create3dAnimation),     SLOT_CASE(createSpriteSheet),
    SLOT_CASE(animBrushSettings),      SLOT_CASE(brushTransparentColor), SLOT_CASE(colorQuantization),
    SLOT_CASE(replaceSwapColors),      SLOT_CASE(changeColorChannelBits), SLOT_CASE(generateColorPalette),
    SLOT_CASE(colorConstraintSettings), SLOT_CASE(paletteLibrary),       SLOT_CASE(remapColors),
    SLOT_CASE(reduceColors),           SLOT_CASE(removeColors),          SLOT_CASE(importColors),
    SLOT_CASE(toggleColorSelectEditArea), SLOT_CASE(showTileSet),        SLOT_CASE(tileMappingSettings),
    SLOT_CASE(connectedTileMapProjects), SLOT_CASE(importTiles),         SLOT_CASE(exportTiles),
    SLOT_CASE(exportTileMappingData),  SLOT_CASE(frameExportSettings),   SLOT_CASE(saveAsSingleImages),
    SLOT_CASE(loadSingleImages),       SLOT_CASE(playbackFrameEntry),    SLOT_CASE(textBrush),
    SLOT_CASE(selectGradient),         SLOT_CASE(animationSpeed),        SLOT_CASE(lightTableSettings),
    SLOT_CASE(layerEffects),           SLOT_CASE(aboutBox),
};

#undef SLOT_CASE

// Each menu item, hidden key and button that opens a dialog of another
// window, with its slot.
const std::pair<const char*, const char*> SlotItems[] = {
    {"miCreateProjectFromImages", "loadSingleImages"},
    {"miLoadAnimationAsSingleImages", "loadSingleImages"},
    {"miSaveAnimationAsSingleImages", "saveAsSingleImages"},
    {"miCreateProject", "createProject"},
    {"miProjectSettings", "projectSettings"},
    {"miPrint", "print"},
    {"miPreferences", "preferences"},
    {"miSaveWindowLayoutAs", "saveWorkspaceAs"},
    {"miSaveWorkspaceAsPM", "saveWorkspaceAs"},
    {"miWindowLayoutSettings", "manageWorkspaces"},
    {"miManageWorkspacesPM", "manageWorkspaces"},
    {"miEditGradients", "editGradients"},
    {"miClearFrameRanges", "frameRange"},
    {"miDeleteFrames", "frameRange"},
    {"miRevertFrames", "frameRange"},
    {"miCountColorsUsed", "frameRange"},
    {"shortCutClearRequester", "frameRange"},
    {"miResizeFrame", "resizeCanvas"},
    {"miEnableSpareFrame", "copyFrameToSpareFrame"},
    {"miFrameSwapSpareFrame", "swapWithSpareFrame"},
    {"miEditLayerProperties", "editLayerProperties"},
    {"miAlphaLayerEnabled", "toggleAlphaPlane"},
    {"miModifySelection", "modifySelectionBorder"},
    {"miPatternDrawSettings", "patternDrawSettings"},
    {"miStereoDrawSettings", "stereoDrawSettings"},
    {"miNumberOfFrames", "frameCount"},
    {"miInsertFrames", "insertFrames"},
    {"miCreate3dAnimation", "create3dAnimation"},
    {"miCreateSpriteSheet", "createSpriteSheet"},
    {"miAnimBrushSettings", "animBrushSettings"},
    {"miChangeBrushTransparentColor", "brushTransparentColor"},
    {"miReplaceSwapColors", "replaceSwapColors"},
    {"miChangeColorChannelBits", "changeColorChannelBits"},
    {"miGenerateColorPalette", "generateColorPalette"},
    {"miColorConstraintSettings", "colorConstraintSettings"},
    {"miLoadColorPaletteFromPaletteFile", "paletteLibrary"},
    {"miImportColorsfromBrush", "importColors"},
    {"miRemapFrameRangeColors", "remapColors"},
    {"miRemapFramesToGradient", "remapColors"},
    {"miResampleFrameColors", "remapColors"},
    {"miReduceColors", "reduceColors"},
    {"miRemoveDuplicateColorsByBlacken", "removeColors"},
    {"miRemoveDuplicateColorsByCompacting", "removeColors"},
    {"miRemoveUnusedColorsByBlacken", "removeColors"},
    {"miRemoveUnusedColorsByCompact", "removeColors"},
    {"shortCutToggleSelectEditColorArea", "toggleColorSelectEditArea"},
    {"miShowTilePaletteWindow", "showTileSet"},
    {"miTurnProjectIntoTileMaps", "tileMappingSettings"},
    {"miTileMapingSettings", "tileMappingSettings"},
    {"miConnectedTileMapProjects", "connectedTileMapProjects"},
    {"miImportTiles", "importTiles"},
    {"miExportTiles", "exportTiles"},
    {"miTileMapDataExport", "exportTileMappingData"},
    {"shortCutAnimationSpeedSetting", "animationSpeed"},
    {"shortCutLightTableSettings", "lightTableSettings"},
    {"shortCutOpenLayerEffectsSettings", "layerEffects"},
    {"shortCutTextBrushTool", "textBrush"},
    {"btnTextBrush", "textBrush"},
    {"btnSelectGradient", "selectGradient"},
    {"miAboutProgram", "aboutBox"},
};

// Falls back to tlUndefined when no tool is active, so a comparison with an expected tool fails
// with a readable value instead of dereferencing null.
TToolIdentifier ActiveTool()
{
    const TCanvasTool* tool = ToolManager()->getActiveTool(true);
    return tool != nullptr ? tool->getId() : tlUndefined;
}

// Runs each test on a window made by CreateMainWindow, so that the slots under test are the ones
// the program fills in. The helpers open a project, exchange slots, look up items by object name
// and drain the application's event queue, so that a test can check results right after an action.
class DialogSlotsTest : public MainFormFixture
{
protected:
    // SetUp below assigns the form itself, from the builder the program uses.
    bool createsFormInSetUp() const override { return false; }
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // A failed ASSERT inside the base SetUp returns only from that function. Without this
        // check the window would be built on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        form = CreateMainWindow(plainStart());
        form->workView()->resize(400, 300);
        // The window takes input from its first idle moment on.
        form->appOnIdle();
    }

    // Makes an 8 by 8 project with the given number of frames and brings it into the window. The
    // queue is drained before returning, so whatever the switch has posted is done when the test
    // goes on. The expected sizes in the tests below start from this 8 by 8.
    TProject* openProject(int32_t frames)
    {
        TProject* project = ProjectManager()->createNewProject(8, 8, frames, false, false);
        form->switchProject(project, false);
        AppEventQueue()->processQueuedEvents();
        return project;
    }
    // The program's slots with the given ones over them.
    void useSlots(const std::function<void(TMainFormDialogSlots&)>& change)
    {
        // setDialogSlots takes a whole set, so the change is made on a copy of the present one.
        // Slots the callback does not touch keep the program's dialogs, and a callback may also
        // empty a slot by assigning {} to it.
        TMainFormDialogSlots dialogs = form->dialogSlots();
        change(dialogs);
        form->setDialogSlots(std::move(dialogs));
    }
    // The names in SlotItems belong to different kinds of objects, so the lookup tries the form's
    // menu actions, then any child QAction, then a child widget such as btnTextBrush. An unknown
    // name records a failure and returns false, so a misspelt item cannot pass as merely disabled.
    bool usable(const char* name) const
    {
        const QString objectName = QString::fromLatin1(name);
        QAction* action = form->menuAction(objectName);
        if (action == nullptr)
            action = form->findChild<QAction*>(objectName);
        if (action != nullptr)
            return action->isEnabled();
        const QWidget* widget = form->findChild<QWidget*>(objectName);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. The null
        // check in the return statement is therefore still needed.
        EXPECT_NE(widget, nullptr) << name;
        return widget != nullptr && widget->isEnabled();
    }
    // Looks only among the form's menu actions, which here include the hidden shortCut entries.
    // The queue is drained after the trigger, so an opener that posts an event has also run by the
    // time this returns. When a dialog opens modally, the call comes back after it has closed, so
    // its answer has to be arranged beforehand.
    void trigger(const char* name) const
    {
        QAction* action = form->menuAction(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
        AppEventQueue()->processQueuedEvents();
    }
    // Also checks that the button is enabled, since Qt does not deliver a simulated click to a
    // disabled widget and the test would then fail later with a less clear message.
    QToolButton* lowerButton(const char* name) const
    {
        auto* button = form->lowerPanel()->findChild<QToolButton*>(QString::fromLatin1(name));
        EXPECT_TRUE(button != nullptr && button->isEnabled()) << name;
        return button;
    }
    // The number of steps in the undo history. The tests compare it with a value taken earlier, so
    // they do not depend on what opening the project may have recorded.
    static int32_t steps(const TProject& project) { return TOperationHistory::of(project)->getCount(); }

    // The layer as it is stored: its effects and every plane of its frames.
    QByteArray layerBytes(const TProjectLayer& layer) const
    {
        // The effects go out as text pairs and the planes as a file, joined into one byte string.
        // Two calls that return equal bytes mean that the layer would be stored alike, which is
        // how the effects test shows that Cancel and undo leave nothing behind.
        TEffectOptionMap effects;
        WriteLayerEffects(*TLayerEffectStack::of(layer), 1, effects);
        QByteArray bytes;
        // Copying into std::map sorts the pairs by key. Equal effects then give equal bytes
        // whatever order the option map iterates in.
        for (const auto& [key, value] : std::map<QString, QString>(effects.begin(), effects.end()))
            bytes += (key + u'=' + value + u'\n').toUtf8();
        const QString planes = documents.filePath(QStringLiteral("layer.planes"));
        // The frame range is 1 to frameCount, both included. write returns an error text, so an
        // empty string means success. The file name is the same on each call, which works because
        // the content is read back before the next call overwrites it.
        EXPECT_EQ(LayerPlaneFile::write(planes, *layer.framePlanes(), 1, layer.framePlanes()->frameCount()), QString());
        QFile file(planes);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return bytes + file.readAll();
    }
};

} // namespace

// The slots whose dialogs the program has; the rest wait for theirs.
const QSet<QString> ProgramSlots{
    QStringLiteral("modifySelectionBorder"), QStringLiteral("layerEffects"),      QStringLiteral("frameRange"),
    QStringLiteral("remapColors"),           QStringLiteral("reduceColors"),      QStringLiteral("createSpriteSheet"),
    QStringLiteral("toggleAlphaPlane"),      QStringLiteral("copyFrameToSpareFrame"),
    QStringLiteral("swapWithSpareFrame"),    QStringLiteral("brushTransparentColor"),
    QStringLiteral("changeColorChannelBits"), QStringLiteral("colorQuantization"),  QStringLiteral("removeColors"),
    QStringLiteral("editGradients"),         QStringLiteral("selectGradient"),
    QStringLiteral("editLayerProperties"),   QStringLiteral("lightTableSettings"),
    QStringLiteral("toggleColorSelectEditArea"), QStringLiteral("frameCount"),  QStringLiteral("insertFrames"),
    QStringLiteral("animationSpeed"),        QStringLiteral("loadSingleImages"),  QStringLiteral("saveAsSingleImages"),
    QStringLiteral("stereoDrawSettings"),    QStringLiteral("frameExportSettings"), QStringLiteral("createProject"),
    QStringLiteral("saveAllOptions"),        QStringLiteral("projectSettings"),  QStringLiteral("paletteLibrary"),
    QStringLiteral("generateColorPalette"),  QStringLiteral("colorConstraintSettings"),
    QStringLiteral("showTileSet"),
    QStringLiteral("tileMappingSettings"),   QStringLiteral("importTiles"),       QStringLiteral("exportTiles"),
    QStringLiteral("importColors"),          QStringLiteral("connectedTileMapProjects"),
    QStringLiteral("exportTileMappingData"),
    QStringLiteral("animBrushSettings"),
    QStringLiteral("create3dAnimation"),     QStringLiteral("textBrush"),
    QStringLiteral("preferences"),           QStringLiteral("resizeCanvas"),
    QStringLiteral("patternDrawSettings"),   QStringLiteral("playbackFrameEntry"),
    QStringLiteral("replaceSwapColors"),     QStringLiteral("print"),
    QStringLiteral("saveWorkspaceAs"),       QStringLiteral("manageWorkspaces"),
    QStringLiteral("aboutBox")};

// Checks the set of filled slots in both directions: a slot that is filled but not listed fails
// the comparison just as one that is listed but empty. The second half checks that the window's
// items agree with that list.
TEST_F(DialogSlotsTest, TheProgramFillsTheSlotsOfItsDialogsAndKeepsTheWindowsOwnSelectionBorder)
{
    QSet<QString> filled;
    for (const TSlotCase& slot : AllSlots)
        if (slot.filled(form->dialogSlots()))
            filled << QString::fromLatin1(slot.slot);
    EXPECT_EQ(filled, ProgramSlots);

    // With a project open, the items of these are the only ones usable.
    openProject(1);
    // A project has to be open here, because without one the project menus are locked and their
    // items are disabled whatever their slots hold.
    for (const auto& [item, slot] : SlotItems) {
        const bool expected = ProgramSlots.contains(QString::fromLatin1(slot));
        EXPECT_EQ(usable(item), expected) << item;
    }
}

// Follows the brush container window from start-up, through its View item, to its use as the
// source for stepping through brushes.
TEST_F(DialogSlotsTest, TheBrushContainerWindowIsMadeAtStartUpAndShownFromTheViewMenu)
{
    ASSERT_NE(FontManager(), nullptr);
    EXPECT_NE(FontManager()->systemFont(), nullptr) << "the shipped system font is read at start-up";
    EXPECT_EQ(form->findChild<TDlgCreate3DAnimation*>(), nullptr) << "made on first use";
    EXPECT_EQ(form->findChild<TDlgCreateTextBrush*>(), nullptr) << "made on first use";
    TDlgBrushContainer* window = BrushContainerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(ToolingForms().contains(window));
    EXPECT_STREQ(window->metaObject()->className(), "TDlgBrushContainer") << "workspaces find it by its class";
    QAction* show = form->menuAction(QStringLiteral("miShowBrushContainer"));
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isEnabled());
    // A first start arranges it with the other tool windows; the item toggles it.
    const bool shownAtStart = window->isVisible();
    // The test does not assume whether the window starts visible: it checks that one trigger flips
    // the state and that the tick agrees with it. The later trigger shows the window again if this
    // one hid it, since the next part needs it visible.
    show->trigger();
    EXPECT_NE(window->isVisible(), shownAtStart);
    EXPECT_EQ(show->isChecked(), window->isVisible());
    if (!window->isVisible())
        show->trigger();
    ASSERT_TRUE(window->isVisible());

    // The wheel option "brush from container" steps through it.
    TBrushContainer& global = *GlobalBrushContainer();
    // Emptying the container first leaves the brush added below as its one entry, so a step of 1
    // has a single brush to arrive at.
    global.clear();
    TBitmapBrush stored;
    // A 3 by 5 brush with one frame and an indexed-colour plane. The unequal sides make it
    // recognisable: a width of 3 after the step tells that this brush became the current one.
    ASSERT_TRUE(stored.resize(3, 5, 1, TPlaneTypeSet{fctIndexedColor}));
    global.addEntry(stored);
    // The entry was put into the container directly, behind the window's back, so the window has
    // to load the data again before it can step to it.
    window->loadBrushContainerData();
    TAppToolHost host;
    host.cycleSelectedBrush(1);
    EXPECT_EQ(CurrentBitmapBrush->width(), 3);
    show->trigger();
    EXPECT_FALSE(window->isVisible());
}

// Makes a text brush from the bitmap font twice, first without and then with colour remapping,
// while a recorder listens for notifications. Both rounds write to the same list, so the single
// expected entry also shows that one of the two rounds stays silent.
TEST_F(DialogSlotsTest, ABitmapFontTextInOtherColoursPointsToTheColorsMenuUnlessRemapped)
{
    openProject(1);
    QStringList notices;
    auto recorder = std::make_unique<TEmbeddedAppEventHandler>();
    // The recorder claims notification events and no others, so the rest still reach their usual
    // handlers. The cast in the process callback relies on this filter.
    recorder->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TNotificationDisplayEvent*>(&event) != nullptr;
    };
    recorder->onEmbeddedAppEventProcess = [&](TAppEvent& event) {
        notices << static_cast<const TNotificationDisplayEvent&>(event).regId();
    };
    // The queue takes ownership of the handler. The returned pointer is kept just to remove it
    // again, which has to happen before the test ends because the handler writes to the local
    // list.
    TAppEventHandler* added = AppEventQueue()->addHandler(std::move(recorder));
    // The shipped system font is drawn in its own colours, not the new project's.
    for (const bool remap : {false, true}) {
        // Queued before the trigger, because the dialog runs its own event loop inside the trigger
        // call. The timer fires in that loop, when the dialog is the active modal widget. remap is
        // captured by value.
        QTimer::singleShot(0, [remap] {
            auto* dialog = qobject_cast<TDlgCreateTextBrush*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(dialog->radioButtonBitmapFont->isEnabled()) << "the fonts folder holds a font";
            dialog->radioButtonBitmapFont->setChecked(true);
            dialog->checkBoxRemapColors->setChecked(remap);
            dialog->memoInputText->setPlainText(QStringLiteral("AB"));
            dialog->OKBtn->click();
        });
        trigger("shortCutTextBrushTool");
        // Both rounds end with the dotted freehand tool, so the notice does not stand in the way
        // of using the new brush.
        EXPECT_EQ(ActiveTool(), tlPaintDotted) << remap;
    }
    AppEventQueue()->removeHandler(added);
    EXPECT_EQ(notices, QStringList{QStringLiteral("importBrushColorsWhenCreatingBitmapFontBrush")});
}

// Fills one slot at a time and checks every item against it. With frameRange filled, for example,
// miDeleteFrames, miCountColorsUsed and the other frameRange rows must be enabled, while all
// remaining rows must be disabled.
TEST_F(DialogSlotsTest, EachItemIsUsableExactlyWhileItsSlotIsFilled)
{
    openProject(1);
    for (const TSlotCase& filledSlot : AllSlots) {
        SCOPED_TRACE(filledSlot.slot);
        // A fresh set on each round, so the slot filled in the round before is empty again. This
        // shows that items are switched off as well as on.
        TMainFormDialogSlots dialogs;
        filledSlot.fill(dialogs);
        form->setDialogSlots(dialogs);
        // The names are compared as text with qstrcmp, since the two tables hold separate literals
        // whose addresses need not match.
        for (const auto& [item, slot] : SlotItems)
            EXPECT_EQ(usable(item), qstrcmp(slot, filledSlot.slot) == 0) << item;
    }
    // "Save all modified" saves projects with a project file without its dialog.
    form->setDialogSlots({});
    EXPECT_TRUE(usable("miSaveModifiedProjects"));
}

// Changes the slots twice while the menus are locked, first to none and then to two. The window
// has to remember the last set and apply it when the project lifts the lock.
TEST_F(DialogSlotsTest, SlotsChangedWhileNoProjectIsOpenTakeEffectWithTheFirstProject)
{
    // Without a project its menus are locked: the slots change behind the lock.
    ASSERT_TRUE(form->projectSpecificMenuEntriesLocked());
    form->setDialogSlots({});
    TMainFormDialogSlots dialogs;
    for (const TSlotCase& slot : AllSlots)
        if (qstrcmp(slot.slot, "frameRange") == 0 || qstrcmp(slot.slot, "print") == 0)
            slot.fill(dialogs);
    form->setDialogSlots(dialogs);
    // The first three belong to filled slots and must still be disabled by the lock.
    // miEditGradients has an empty slot, so it has two reasons to be disabled.
    for (const char* item : {"miDeleteFrames", "miCountColorsUsed", "miPrint", "miEditGradients"})
        EXPECT_FALSE(usable(item)) << item;
    // Opening a project lifts the lock. From here an item's state depends on its slot alone, so
    // exactly the frameRange and print rows are usable.
    openProject(1);
    for (const auto& [item, slot] : SlotItems)
        EXPECT_EQ(usable(item), qstrcmp(slot, "frameRange") == 0 || qstrcmp(slot, "print") == 0) << item;
}

// The item stays usable without its dialog, as the slot table test shows. Here it meets a project
// that has no file yet: no file dialog may appear and the project has to keep its unsaved mark.
TEST_F(DialogSlotsTest, WithoutTheOptionsDialogANeverSavedProjectIsNotSavedUnasked)
{
    TProject* project = openProject(1);
    // Empties this one slot and keeps the program's others, so the missing dialog is the single
    // difference from the normal window.
    useSlots([](TMainFormDialogSlots& dialogs) { dialogs.saveAllOptions = {}; });
    project->setUnsavedChanges(true);
    trigger("miSaveModifiedProjects");
    EXPECT_TRUE(dialogTitles.isEmpty());
    EXPECT_TRUE(project->unsavedChanges());
}

// Uses the program's own slots and checks that both dialogs get the current project. Print is
// opened twice to see whether its dialog object survives between calls.
TEST_F(DialogSlotsTest, ReplaceAndPrintOpenTheirDialogsOnTheCurrentProjectAndPrintKeepsItsDialog)
{
    TProject* project = openProject(3);
    const TProject* replacing = nullptr;
    // The answer is arranged before the trigger, because the trigger does not return until the
    // dialog has closed. The callback then runs while the dialog is open, reads what it needs and
    // closes it with a button.
    WhenModalOpen<TDlgReplacePixels>([&](TDlgReplacePixels& dialog) {
        replacing = dialog.project;
        dialog.btnCancel->click();
    });
    trigger("miReplaceSwapColors");
    EXPECT_EQ(replacing, project);

    std::vector<const TDlgPrint*> printing;
    QString lastFrames;
    for (int round = 0; round < 2; ++round) {
        WhenModalOpen<TDlgPrint>([&](TDlgPrint& dialog) {
            // The addresses are kept for comparison and are not dereferenced after the dialog has
            // closed. Two equal ones mean that the second print met the same dialog object.
            printing.push_back(&dialog);
            // The highest selectable last frame is the project's frame count, 3 here. It is copied
            // out as text while the dialog is open.
            lastFrames = QString::number(dialog.spinEditLastFrame->maximum());
            EXPECT_EQ(dialog.project, project);
            dialog.btnCancel->click();
        });
        trigger("miPrint");
    }
    ASSERT_EQ(printing.size(), 2u);
    EXPECT_EQ(printing[0], printing[1]);
    EXPECT_EQ(lastFrames, QStringLiteral("3"));
}

// Replaces several slots with stubs that note their name, then uses each opener. Most stubs answer
// as if cancelled, so the project stays as it is and the openers can run one after another on it.
TEST_F(DialogSlotsTest, MenuItemsKeysAndButtonsCallTheirSlots)
{
    TProject* project = openProject(3);
    QStringList calls;
    const auto note = [&calls](const char* name) { calls << QString::fromLatin1(name); };
    useSlots([&](TMainFormDialogSlots& dialogs) {
        // The two image items share this slot and differ in its argument: a null target asks for a
        // new project, and a project asks for frames to append to it. The noted names keep the two
        // apart.
        dialogs.loadSingleImages = [&](TProject* target) -> std::optional<TSingleImagesAnswer> {
            note(target == nullptr ? "loadSingleImages(new)" : "loadSingleImages(append)");
            return std::nullopt;
        };
        dialogs.projectSettings = [&](TProject& target) {
            EXPECT_EQ(&target, project);
            note("projectSettings");
            return false;
        };
        dialogs.print = [&](TProject& target) {
            EXPECT_EQ(&target, project);
            note("print");
        };
        dialogs.preferences = [&] { note("preferences"); };
        dialogs.saveWorkspaceAs = [&](TProject* current) {
            EXPECT_EQ(current, project);
            note("saveWorkspaceAs");
            return false;
        };
        dialogs.manageWorkspaces = [&](TProject* current) {
            EXPECT_EQ(current, project);
            note("manageWorkspaces");
            return false;
        };
        // The one stub that reports success, since the tool change checked after the loop follows
        // from a brush that was made.
        dialogs.textBrush = [&] {
            note("textBrush");
            return true;
        };
        dialogs.insertFrames = [&](TProject&) -> std::optional<TInsertFramesAnswer> {
            note("insertFrames");
            return std::nullopt;
        };
        dialogs.resizeCanvas = [&](TProject&) {
            note("resizeCanvas");
            return false;
        };
    });
    // The order matters at the end: the text brush row comes last, so the tool it selects is still
    // active when the test checks it after the loop.
    const std::pair<const char*, const char*> items[] = {
        {"miCreateProjectFromImages", "loadSingleImages(new)"},
        {"miLoadAnimationAsSingleImages", "loadSingleImages(append)"},
        {"miProjectSettings", "projectSettings"},
        {"miPrint", "print"},
        {"miPreferences", "preferences"},
        {"miSaveWindowLayoutAs", "saveWorkspaceAs"},
        {"miWindowLayoutSettings", "manageWorkspaces"},
        {"shortCutTextBrushTool", "textBrush"},
    };
    for (const auto& [item, expected] : items) {
        // The list is emptied for each item and compared as a whole, so a slot called twice would
        // give, for example, "print print" and fail.
        calls.clear();
        trigger(item);
        EXPECT_EQ(calls.join(u' ').toStdString(), expected) << item;
    }
    // The text brush made, the dotted freehand tool paints with it.
    EXPECT_EQ(ActiveTool(), tlPaintDotted);

    calls.clear();
    // These two actions belong to the workspace pop-up, so they are fetched from its controller.
    // They reach the same slots as the two menu items tested above.
    form->workspaces()->popupAction(QStringLiteral("miSaveWorkspaceAsPM"))->trigger();
    form->workspaces()->popupAction(QStringLiteral("miManageWorkspacesPM"))->trigger();
    // With Ctrl held, the button asks for the number of frames instead of inserting one at once.
    // The stub cancels, so the count stays at 3.
    QTest::mouseClick(lowerButton("InsertFrameBtn"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(calls.join(u' ').toStdString(), "saveWorkspaceAs manageWorkspaces insertFrames");
    EXPECT_EQ(project->getFrameCount(), 3);

    // Two resize requests of the views waiting together open the dialog once.
    calls.clear();
    AppEventQueue()->enqueue(std::make_unique<TSimpleOperationTriggerEvent>(trResizeProject));
    AppEventQueue()->enqueue(std::make_unique<TSimpleOperationTriggerEvent>(trResizeProject));
    // Both requests are in the queue before it is processed, so the second has to be dropped or
    // merged with the first. Processing between the two calls would not test this.
    AppEventQueue()->processQueuedEvents();
    EXPECT_EQ(calls.join(u' ').toStdString(), "resizeCanvas");
}

// Three openers share the frameRange slot, and the test records what each passes to it. The stub
// returns whatever answer holds at that moment: empty, and so cancelled, for the first two
// requests, and a real range for the third.
TEST_F(DialogSlotsTest, FrameRangeOpenersAskWithTheirRequests)
{
    TProject* project = openProject(5);
    std::vector<TFrameRangeRequest> requests;
    std::optional<TFrameRangeAnswer> answer;
    useSlots([&](TMainFormDialogSlots& dialogs) {
        dialogs.frameRange = [&](TProject& target, const TFrameRangeRequest& request) {
            EXPECT_EQ(&target, project);
            requests.push_back(request);
            return answer;
        };
    });

    // Shift+K: the clear requester, its range found and the current frame preferred.
    trigger("shortCutClearRequester");
    ASSERT_EQ(requests.size(), 1u);
    // The classifier is the name under which a request is told from the others. Each opener must
    // bring its own: clearFrames, deleteFrames and delay.
    EXPECT_EQ(requests[0].registryClassifier, QStringLiteral("clearFrames"));
    EXPECT_TRUE(requests[0].autoSelectRange);
    EXPECT_TRUE(requests[0].preferCurrentFrame);
    EXPECT_TRUE(requests[0].allowLayerSelectionChange);
    EXPECT_EQ(requests[0].layerSelection, flsCurrent);

    // Ctrl on "-" asks which frames to delete; cancelled, none go.
    QTest::mousePress(lowerButton("DeleteFrameBtn"), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseRelease(lowerButton("DeleteFrameBtn"), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].registryClassifier, QStringLiteral("deleteFrames"));
    EXPECT_EQ(project->getFrameCount(), 5);

    // Ctrl on "A": the range remembered under "delay", the layers fixed; its
    // frames take the active frame's delay as one step.
    project->delays[1] = 70;
    // Frames 2 to 4, both included. Frame 1 is active and gives its delay of 70, and frame 5 lies
    // outside the range and shows where the change has to stop.
    answer = TFrameRangeAnswer{2, 4, flsSelected};
    const int32_t before = steps(*project);
    QTest::mouseClick(lowerButton("AllDelayBtn"), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].registryClassifier, QStringLiteral("delay"));
    EXPECT_FALSE(requests[2].allowLayerSelectionChange);
    EXPECT_FALSE(requests[2].autoSelectRange);
    for (const int32_t frame : {2, 3, 4})
        EXPECT_EQ(project->delays[static_cast<size_t>(frame)], 70) << frame;
    // Frame 5 keeps its own delay. The check relies on that delay not being 70, which is why the
    // value set above has to differ from what a new frame gets.
    EXPECT_NE(project->delays[5], 70);
    EXPECT_EQ(steps(*project), before + 1);
    // One undo takes back the whole range, so the three frames were recorded together. Frame 3, in
    // the middle, stands for them.
    TOperationHistory::of(*project)->undo();
    EXPECT_NE(project->delays[3], 70);
}

// Both playback buttons share one slot for entering a number. The test checks the limits and the
// screen position they pass, then that each answer becomes a separate undo step.
TEST_F(DialogSlotsTest, StartAndEndButtonsTakeTheNumberTheirDialogReturnsAsOneStep)
{
    TProject* project = openProject(5);
    std::vector<TNumberEntryRequest> requests;
    int32_t typed = 3;
    useSlots([&](TMainFormDialogSlots& dialogs) {
        // typed is captured by reference, so the test can change the answer between the two
        // clicks.
        dialogs.playbackFrameEntry = [&](const TNumberEntryRequest& request) {
            requests.push_back(request);
            return typed;
        };
    });
    QToolButton* start = lowerButton("StartBtn");
    QToolButton* end = lowerButton("EndBtn");
    const int32_t before = steps(*project);

    QTest::mouseClick(start, Qt::LeftButton);
    AppEventQueue()->processQueuedEvents();
    ASSERT_EQ(requests.size(), 1u);
    // Before any change playback covers the whole project, so the start button offers 1 here and
    // the end button offers 5 below. Both accept values from 1 to the frame count of 5.
    EXPECT_EQ(requests[0].value, 1);
    EXPECT_EQ(requests[0].minimum, 1);
    EXPECT_EQ(requests[0].maximum, 5);
    // The point handed over as the dialog's bottom left is the button's top-left corner in screen
    // coordinates, which puts the entry directly above the button.
    EXPECT_EQ(requests[0].bottomLeft, start->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(project->timeLine()->playbackStartFrame(), 3);
    EXPECT_EQ(start->text(), QStringLiteral("3"));

    typed = 4;
    QTest::mouseClick(end, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].value, 5);
    EXPECT_EQ(requests[1].bottomLeft, end->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(project->timeLine()->playbackEndFrame(), 4);
    EXPECT_EQ(project->timeLine()->playbackStartFrame(), 3);
    EXPECT_EQ(steps(*project), before + 2);

    // Two steps were recorded, so one undo restores the end from 4 to 5 and leaves the start at 3.
    TOperationHistory::of(*project)->undo();
    EXPECT_EQ(project->timeLine()->playbackEndFrame(), 5);
    EXPECT_EQ(project->timeLine()->playbackStartFrame(), 3);
}

// Checks where two small dialogs are placed and what the window does with the gradient list's
// two-part answer.
TEST_F(DialogSlotsTest, SpeedDialogOpensAtTheUnitButtonAndTheGradientListBesideTheGradient)
{
    TProject* project = openProject(2);
    std::vector<std::optional<QPoint>> speedAnchors;
    std::vector<QPoint> listAnchors;
    TGradientListAnswer listAnswer;
    int32_t editorOpened = 0;
    useSlots([&](TMainFormDialogSlots& dialogs) {
        // The position is optional: the button passes the point where the dialog's bottom-right
        // corner goes, while the key passes nothing.
        dialogs.animationSpeed = [&](TProject& target, std::optional<QPoint> bottomRight) {
            EXPECT_EQ(&target, project);
            speedAnchors.push_back(bottomRight);
            return true;
        };
        dialogs.selectGradient = [&](const QPoint& topLeft) {
            listAnchors.push_back(topLeft);
            return listAnswer;
        };
        dialogs.editGradients = [&] { ++editorOpened; };
    });

    QToolButton* unit = lowerButton("DelayBtn");
    QTest::mouseClick(unit, Qt::LeftButton);
    trigger("shortCutAnimationSpeedSetting");
    ASSERT_EQ(speedAnchors.size(), 2u);
    EXPECT_EQ(speedAnchors[0], std::optional<QPoint>(unit->mapToGlobal(unit->rect().topRight())));
    EXPECT_EQ(speedAnchors[1], std::nullopt) << "the key leaves the place to the dialog";

    TGradientCollection* gradients = project->getGradients();
    ASSERT_NE(gradients, nullptr);
    // A second gradient is needed for index 1 to be valid, and index 0 is selected first so that
    // the choice makes a visible difference.
    while (gradients->getCount() < 2)
        gradients->addGradient();
    gradients->setGradientIndex(0);
    QToolButton* list = form->upperPanel()->selectGradientButton();
    listAnswer.gradientIndex = 1;
    QTest::mouseClick(list, Qt::LeftButton);
    ASSERT_EQ(listAnchors.size(), 1u);
    EXPECT_EQ(listAnchors[0], form->upperPanel()->gradientImage()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(gradients->selectedGradient(), gradients->getGradient(1));
    EXPECT_EQ(editorOpened, 0);
    // An index of -1 stands for no choice and the flag asks for the gradient editor. The selection
    // therefore stays on gradient 1 while the editor is opened once.
    listAnswer = TGradientListAnswer{-1, true};
    QTest::mouseClick(list, Qt::LeftButton);
    EXPECT_EQ(gradients->selectedGradient(), gradients->getGradient(1));
    EXPECT_EQ(editorOpened, 1);
}

// Three routes lead to the same creation slot: the deferred start-up, the menu item and the button
// on the home screen. One counter follows them, so each step must raise it by exactly one.
TEST_F(DialogSlotsTest, CreateTheHomeScreensNewProjectAndTheStartUpAskTheCreationDialog)
{
    int32_t asked = 0;
    useSlots([&](TMainFormDialogSlots& dialogs) {
        dialogs.createProject = [&asked]() -> TProject* {
            ++asked;
            return nullptr;
        };
    });
    // The deferred start-up offers a new project when the preference says so.
    Preferences.NewOnStartup = true;
    // The start-up actions run from the event loop some time after the window is made, so the wait
    // has to spin that loop. The stub and the preference are set before it, which is early enough
    // for the start-up to see both.
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->postStartUpActionsDone(); }, 5000));
    EXPECT_EQ(asked, 1);
    trigger("miCreateProject");
    EXPECT_EQ(asked, 2);
    auto* homeNewProject = form->findChild<QPushButton*>(QStringLiteral("btnNewProject"));
    ASSERT_NE(homeNewProject, nullptr);
    homeNewProject->click();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(ProjectManager()->getCount(), 0) << "cancelled, no project";
}

// Uses stubs that do real work: one makes a project that the window must then switch to, and the
// other returns the chosen way of saving, which the test changes between two attempts.
TEST_F(DialogSlotsTest, CreateAndSaveAllModifiedAskTheirDialogsOnceFilled)
{
    QStringList calls;
    TProject* created = nullptr;
    std::optional<TSaveProjectOption> option;
    useSlots([&](TMainFormDialogSlots& dialogs) {
        dialogs.createProject = [&] {
            calls << QStringLiteral("createProject");
            created = ProjectManager()->createNewProject(4, 4, 1, false, false);
            return created;
        };
        dialogs.saveAllOptions = [&] {
            calls << QStringLiteral("saveAllOptions");
            return option;
        };
    });
    trigger("miCreateProject");
    EXPECT_EQ(calls.join(u' ').toStdString(), "createProject");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(CurrentProject, created);

    // A never-saved project: the options first; cancelled, nothing is saved.
    created->setUnsavedChanges(true);
    calls.clear();
    trigger("miSaveModifiedProjects");
    EXPECT_EQ(calls.join(u' ').toStdString(), "saveAllOptions");
    // This is the list inherited from the fixture, not a local one. It has to be empty because the
    // cancelled options end the save before anything further is asked.
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(created->unsavedChanges());

    // New project files: the project save dialog names the file.
    option = spCreateProject;
    // The file name the save dialog will return. It has to be set before the trigger, as the
    // dialog is answered while the trigger runs.
    chosenFile = documents.filePath(QStringLiteral("saved.tsr"));
    trigger("miSaveModifiedProjects");
    // The titles are joined and compared whole, so a second file dialog would fail the test as
    // well.
    EXPECT_EQ(dialogTitles.join(u' ').toStdString(), "Save Project");
    EXPECT_TRUE(QFile::exists(*chosenFile));
    EXPECT_FALSE(created->unsavedChanges());
}

// Adds a drop shadow in the dialog twice, closing it first with Cancel and then with OK. The
// stored bytes of the layer are compared, so a change to its effects or to any of its planes would
// show.
TEST_F(DialogSlotsTest, LayerEffectsOkIsOneSettingsStepAndCancelLeavesTheLayerAsItWas)
{
    TProject* project = openProject(2);
    TProjectLayer* layer = project->layerStack()->activeLayer();
    const QByteArray before = layerBytes(*layer);
    const int32_t stepsBefore = steps(*project);
    // Arranges the next dialog's handling and returns at once, so it has to be called before the
    // trigger. The flag is captured by value because the callback runs later.
    const auto addDropShadowAnd = [](bool ok) {
        WhenModalOpen<TDlgLayerRenderOptions>([ok](TDlgLayerRenderOptions& dialog) {
            // The effect is picked by the id stored with each entry, so the test does not depend
            // on the order or the wording of the list.
            dialog.typeCombo()->setCurrentIndex(dialog.typeCombo()->findData(TLayerEffectStack::DropShadowEffectId));
            dialog.addEffect();
            if (ok)
                dialog.accept();
            else
                dialog.reject();
        });
    };

    addDropShadowAnd(false);
    trigger("shortCutOpenLayerEffectsSettings");
    // The effect had already been added in the dialog when it was cancelled, so the count and the
    // bytes show that it was taken back from the layer too, without leaving an undo step.
    EXPECT_EQ(steps(*project), stepsBefore);
    EXPECT_EQ(layerBytes(*layer), before);

    addDropShadowAnd(true);
    trigger("shortCutOpenLayerEffectsSettings");
    const auto& effects = TLayerEffectStack::of(*layer)->getEffectRenderers();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects.front()->getTypeIdentifier(), TLayerEffectStack::DropShadowEffectId);
    ASSERT_EQ(steps(*project), stepsBefore + 1);
    // Steps are counted from zero, so the new one sits at the index equal to the old count: with 0
    // steps before, it is step 0. The ASSERT on the count above makes sure that this index exists.
    EXPECT_NE(dynamic_cast<TLayerOperation*>(TOperationHistory::of(*project)->getOperation(stepsBefore)), nullptr);
    TOperationHistory::of(*project)->undo();
    EXPECT_EQ(layerBytes(*layer), before);
}

// Opens a colour chooser from three places: the shared colour function, the drop shadow panel and
// the drawing grid dialog. Each must bring up the program's own editor with the expected set of
// stored picks.
TEST_F(DialogSlotsTest, ColourChoosersOpenTheSingleColourEditorWithTheirPicksAndNeverThePlatformDialog)
{
    TProject* project = openProject(1);
    TProjectLayer* layer = project->layerStack()->activeLayer();
    QStringList opened;
    const auto cancelNextDialog = [&opened] {
        // Waits for a QDialog of any class, not just the expected editor. Another dialog is then
        // noted by its class name and closed, so the mistake shows in the final comparison instead
        // of leaving the test stuck in a modal loop.
        WhenModalOpen<QDialog>([&opened](QDialog& dialog) {
            auto* editor = qobject_cast<TDlgSingleColorEdit*>(&dialog);
            opened << (editor != nullptr ? editor->registryIdentifierPicks()
                                         : QString::fromLatin1(dialog.metaObject()->className()));
            dialog.reject();
        });
    };

    uint32_t rgb = 0x102030;
    cancelNextDialog();
    EXPECT_FALSE(TColorDialogUtil::selectColor(rgb));

    // The effect is added straight to the layer's stack, since the settings panel needs an
    // existing renderer to work on and the effects dialog is not under test here.
    auto* shadow = static_cast<TDropShadowEffectRenderer*>(TLayerEffectStack::of(*layer)->addEffectRenderer(
        TLayerEffectStack::DropShadowEffectId, project, layer));
    ASSERT_NE(shadow, nullptr);
    TFrameDropShadowEffectOptions shadowPanel;
    shadowPanel.initialize(shadow);
    cancelNextDialog();
    shadowPanel.colorSwatch()->click();

    // The dialog is not run modally. Its buttons are pressed on the object itself, so the colour
    // editor is the one modal dialog the callback meets.
    TDlgDrawingGridSettings grid(*project, form.get());
    grid.btnAdd->click();
    cancelNextDialog();
    grid.GridColorShape->click();
    grid.reject();

    // The order follows the three openings above. The grid has its own set of picks, rulers, while
    // the other two share the general one.
    EXPECT_EQ(opened.join(u' ').toStdString(),
              "colorEdit.picks.general colorEdit.picks.general colorEdit.picks.rulers");
    // Every editor was cancelled, so the colour passed by reference to the first one must still
    // hold its starting value.
    EXPECT_EQ(rgb, 0x102030u);
}

// Edits palette entry 5 with a listener attached, first with OK and then with Cancel. The recorded
// reports show what the listener hears during typing and at the end.
TEST_F(DialogSlotsTest, TheToolHostEditsAPaletteEntryInTheEditorWithTheListenerLive)
{
    TProject* project = openProject(1);
    TAppToolHost host;
    std::vector<int32_t> heard;
    // Each report adds two numbers: the entry's index, then the colour packed as red, green, blue.
    // 255, 128, 0 becomes 0xFF8000.
    const IToolHost::TColorListener listener = [&heard](uint8_t r, uint8_t g, uint8_t b, int32_t index) {
        heard.push_back(index);
        heard.push_back((r << 16) | (g << 8) | b);
    };
    const auto typeAnd = [&heard](bool ok) {
        WhenModalOpen<TDlgSingleColorEdit>([ok, &heard](TDlgSingleColorEdit& dialog) {
            EXPECT_EQ(dialog.registryIdentifierPicks(), QStringLiteral("colorEdit.picks.general"));
            EXPECT_EQ(dialog.ColLabel->text(), QStringLiteral("5"));
            // The size is taken before typing, so the wait ends with the first report that the
            // typing causes and not because of an earlier one.
            const size_t before = heard.size();
            QTest::keyClicks(dialog.EditRGB, QStringLiteral("ff8000"));
            // The live report follows the typing after a short pause.
            EXPECT_TRUE(QTest::qWaitFor([&heard, before] { return heard.size() > before; }, 5000));
            // Closing comes after the wait, so in both runs the listener has already heard the
            // typed colour before the dialog ends.
            ok ? dialog.accept() : dialog.reject();
        });
    };
    const TRGBTableEntry blue{0, 0, 255, 0};
    typeAnd(true);
    const std::optional<TRGBTableEntry> chosen =
        host.editSingleColor(*project, 5, blue, QStringLiteral("colorEdit.picks.general"), listener);
    // ASSERT, because reading the value of an empty optional on the next line would be undefined.
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (TRGBTableEntry{255, 128, 0, 0}));
    // Six characters were typed, yet one report arrived. The pause gathers them, and accepting the
    // dialog adds no second report of the same colour.
    EXPECT_EQ(heard, (std::vector<int32_t>{5, 0xFF8000}));

    heard.clear();
    typeAnd(false);
    EXPECT_FALSE(host.editSingleColor(*project, 5, blue, QStringLiteral("colorEdit.picks.general"), listener));
    // Cancel has to undo the live effect, so the listener hears 0xFF8000 from the typing and then
    // the starting blue, 0x0000FF, for the same entry.
    EXPECT_EQ(heard, (std::vector<int32_t>{5, 0xFF8000, 5, 0x0000FF})) << "Cancel reports the old colour";
}

// "Gradients..." opens the manager on the project, whose "Select" makes its
// choice the project's gradient; the "..." button's picker takes a gradient
// with one press, and its "Gradient Manager..." opens the manager.
TEST_F(DialogSlotsTest, GradientManagerAndPickerChangeTheProjectsGradient)
{
    TProject* project = openProject(1);
    TGradientCollection* gradients = project->getGradients();
    // The test picks the entries at 2 and 1, so three gradients have to exist. Starting from index
    // 0 makes both choices real changes.
    while (gradients->getCount() < 3)
        gradients->addGradient();
    gradients->setGradientIndex(0);

    WhenModalOpen<TDlgGradients>([&](TDlgGradients& manager) {
        TFrameGradientList* list = manager.frameGradientList;
        // The manager must work on the project's own collection. That makes the entry pressed next
        // comparable with the gradient at the same index after the dialog closes.
        ASSERT_EQ(list->gradients(), gradients);
        list->entryPressed(list->entries()[2]);
        manager.OKBtn->click();
    });
    trigger("miEditGradients");
    EXPECT_EQ(gradients->selectedGradient(), gradients->getGradient(2));

    QToolButton* button = form->upperPanel()->selectGradientButton();
    // The picker is looked up as the active modal widget after a short delay, because the mouse
    // click below blocks until it closes. Pressing an entry is enough to close it, so there is no
    // button to click.
    QTimer::singleShot(20, [&] {
        auto* picker = qobject_cast<TDlgGradientSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->pos(), form->upperPanel()->gradientImage()->mapToGlobal(QPoint(0, 0)));
        picker->frameGradientList->entryPressed(picker->frameGradientList->entries()[1]);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(gradients->selectedGradient(), gradients->getGradient(1));

    bool managerOpened = false;
    QTimer::singleShot(20, [&] {
        auto* picker = qobject_cast<TDlgGradientSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        // The manager opens while the picker's button click is still being handled, so its answer
        // is arranged here, inside the timer callback and before that click.
        WhenModalOpen<TDlgGradients>([&](TDlgGradients& manager) {
            managerOpened = true;
            manager.BitBtn2->click();
        });
        picker->btnGradientManager->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(managerOpened);
    // The manager was left without a selection being taken over, so the gradient chosen in the
    // picker stays.
    EXPECT_EQ(gradients->selectedGradient(), gradients->getGradient(1));
}

// Finds the tool options window among the tool windows, checks that a panel is wired to the tools
// and that the View item controls visibility.
TEST_F(DialogSlotsTest, ToolOptionsWindowComesWithItsPanelsAndItsViewItem)
{
    std::vector<TDlgToolOptions*> windows;
    for (TToolingForm* toolWindow : ToolingForms())
        if (auto* options = qobject_cast<TDlgToolOptions*>(toolWindow))
            windows.push_back(options);
    // Exactly one is expected, and the ASSERT also protects the call of front(), which is
    // undefined on an empty vector.
    ASSERT_EQ(windows.size(), 1U);
    TDlgToolOptions& options = *windows.front();
    // A panel comes when its tab first shows; the symmetry panel's button is wired to the centre tool.
    openProject(4);
    // The window has to be shown for the panel to be made. Its earlier visibility is remembered
    // and put back, so the View item part starts from the state the program gave it.
    const bool wasShown = options.isVisible();
    options.show();
    options.selectTab(TDlgToolOptions::tabSymmetry);
    auto* symmetry = qobject_cast<TFrameSymmetrySettings*>(options.currentSettingsElement());
    ASSERT_NE(symmetry, nullptr);
    symmetry->btnPlaceSymmetryCenter->click();
    EXPECT_EQ(ActiveTool(), tlSetSymmetryCenter);
    options.setVisible(wasShown);

    // The View item shows and hides the window, ticked while it is shown.
    EXPECT_TRUE(usable("miShowToolOptions"));
    const bool shownAtStart = options.isVisible();
    trigger("miShowToolOptions");
    EXPECT_NE(options.isVisible(), shownAtStart);
    EXPECT_EQ(form->menuAction(QStringLiteral("miShowToolOptions"))->isChecked(), options.isVisible());
    trigger("miShowToolOptions");
    // Two triggers cancel out, whichever state the window started in.
    EXPECT_EQ(options.isVisible(), shownAtStart);
}

// Walks through the frame strip and the real frame dialogs on one project. The parts build on each
// other: the frame clicked in the strip is the one whose delay is checked at the end.
TEST_F(DialogSlotsTest, TheStripFollowsTheProjectAndTheTimelineKeysAndFrameDialogsAct)
{
    TProject* project = openProject(4);
    TFrameTimeLine* strip = form->lowerPanel()->timeLine();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->project(), project);
    // None of these keys has a row in SlotItems. They act on the project directly, so an open
    // project is enough to enable them.
    for (const char* key : {"shortCutSetAsPlaybackLimit", "shortCutResetPlaybackLimit", "shortCutReverseFrames",
                            "shortCutKeyFrameProperties", "shortCutSelectAllFrames", "shortCutSelectNoFrames",
                            "shortCutAudioTrackSettings"})
        EXPECT_TRUE(usable(key)) << key;
    trigger("shortCutSelectAllFrames");
    // Frames are counted from 1, so selecting all four gives 1 to 4.
    EXPECT_EQ(project->timeLine()->selection().getSelectionIndexes(false), (TIntegerArray{1, 2, 3, 4}));
    trigger("shortCutSelectNoFrames");
    EXPECT_TRUE(project->timeLine()->selection().isEmpty());

    // A click on a box makes its frame the active one.
    strip->resize(400, 28);
    // The strip gets a definite size and is painted at once instead of waiting for a paint event.
    // The box to click is read from its layout only after that.
    strip->paintTimeLine();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->layout().frameBoxRect(3).center());
    EXPECT_EQ(project->getActiveFrameIndex(), 3);

    WhenModalOpen<TDlgFrameCount>([](TDlgFrameCount& dialog) {
        dialog.FrameSpin->setValue(6);
        dialog.OKBtn->click();
    });
    trigger("miNumberOfFrames");
    EXPECT_EQ(project->getFrameCount(), 6);

    WhenModalOpen<TDlgAnimationSpeed>([](TDlgAnimationSpeed& dialog) {
        dialog.spinEditFps->setValue(30);
        dialog.btnOk->click();
    });
    lowerButton("DelayBtn")->click();
    AppEventQueue()->processQueuedEvents();
    // 30 frames per second gives 1000 / 30 = 33.3, stored as the whole number 33. Frame 3 is the
    // active one since the click on its box.
    EXPECT_EQ(project->delays[3], 33);
}

// Opens the settings twice, cancelled and then accepted. The thumbnail option starts out as true
// and the project as unchanged, so either outcome can be seen.
TEST_F(DialogSlotsTest, ProjectSettingsOkGivesTheProjectTheEditedSettingsAndMarksItChanged)
{
    TProject* project = openProject(1);
    project->projectSettings()->setStoreThumbnail(true);
    // Cleared after the option was set, so any change mark that call may have left does not count
    // as the dialog's doing.
    project->setUnsavedChanges(false);
    // Cancel first: nothing changes.
    WhenModalOpen<TDlgProjectSettings>([](TDlgProjectSettings& dialog) {
        dialog.frameProjectSettings->checkBoxStoreThumbnailPreview->setChecked(false);
        dialog.Button2->click();
    });
    trigger("miProjectSettings");
    EXPECT_TRUE(project->projectSettings()->storeThumbnail());
    EXPECT_FALSE(project->unsavedChanges());

    WhenModalOpen<TDlgProjectSettings>([](TDlgProjectSettings& dialog) {
        // The second dialog shows the project's value again, not the one unticked and cancelled
        // before.
        EXPECT_TRUE(dialog.frameProjectSettings->checkBoxStoreThumbnailPreview->isChecked());
        // isVisible is true only while all parent widgets are shown too, so this has to be asked
        // while the dialog is open.
        EXPECT_TRUE(dialog.frameProjectSettings->panelPixelSize->isVisible());
        dialog.frameProjectSettings->checkBoxStoreThumbnailPreview->setChecked(false);
        dialog.OkBtn->click();
    });
    trigger("miProjectSettings");
    EXPECT_FALSE(project->projectSettings()->storeThumbnail());
    EXPECT_TRUE(project->unsavedChanges());
}

// Runs the real creation dialog. The size typed there has to arrive in the project, and a second,
// cancelled run must leave the number of projects at 1.
TEST_F(DialogSlotsTest, CreateOpensTheCreationDialogAndSwitchesToTheProjectItMade)
{
    WhenModalOpen<TDlgCreateProject>([](TDlgCreateProject& dialog) {
        dialog.spinCanvasWidth->setValue(24);
        dialog.spinCanvasHeight->setValue(12);
        dialog.OKBtn->click();
    });
    trigger("miCreateProject");
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(ProjectManager()->getCount(), 1);
    EXPECT_EQ(CurrentProject->getWidth(), 24);
    EXPECT_EQ(CurrentProject->getHeight(), 12);

    WhenModalOpen<TDlgCreateProject>([](TDlgCreateProject& dialog) { dialog.CancelBtn->click(); });
    trigger("miCreateProject");
    EXPECT_EQ(ProjectManager()->getCount(), 1);
}

// The tile set window exists from the start but stays hidden. The test opens it first with a plain
// project and then with a tile map project, and last checks its keys.
TEST_F(DialogSlotsTest, TheTileSetWindowComesWithTheMainWindowAndShowsATileMapProjectsTiles)
{
    TDlgTilePalette* tiles = TileSetWindow();
    ASSERT_NE(tiles, nullptr);
    EXPECT_STREQ(tiles->metaObject()->className(), "TDlgTilePalette");
    EXPECT_TRUE(ToolingForms().contains(tiles));
    EXPECT_FALSE(tiles->isVisible());

    // A plain project: the window takes it but has nothing to show.
    openProject(1);
    trigger("miShowTilePaletteWindow");
    // The window reports no project for one without tiles, even after its item was triggered.
    EXPECT_EQ(tiles->project(), nullptr);

    TProject* project = ProjectManager()->createNewProject(64, 32, 1, false, false);
    TProjectPreset preset;
    preset.tileWidth = 8;
    preset.tileHeight = 8;
    // The tile map is set up before the window switches to the project, so the tile set window
    // sees a tile map project from its first notice on. With 8 by 8 tiles the 64 by 32 canvas
    // divides evenly into 8 columns and 4 rows.
    ProjectManager()->initTileMapProject(*project, preset, true);
    form->switchProject(project, false);
    AppEventQueue()->processQueuedEvents();
    for (const char* item : {"miShowTilePaletteWindow", "miImportTiles", "miExportTiles", "miTileMapingSettings"})
        EXPECT_TRUE(usable(item)) << item;
    trigger("miShowTilePaletteWindow");
    EXPECT_TRUE(tiles->isVisible());
    EXPECT_EQ(tiles->project(), project);
    // The label is compared with the library's own count, so the test does not fix how many tiles
    // a new tile map project starts with.
    EXPECT_EQ(tiles->tileCountLabel()->text(),
              QString::number(TTileMapEngine::of(*project)->tileLibrary()->getTileCount()));

    // Active, the window hands its keys to the main window's dispatcher.
    tiles->activate();
    // Activation reaches the window as an event, so the loop has to run before the dispatcher can
    // know the window's keys.
    QApplication::processEvents();
    TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(form.get());
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_TRUE(dispatcher->windowSpecificShortcuts().contains(ShortCutFromKeySequence(QKeySequence(Qt::Key_Insert))));
    EXPECT_TRUE(dispatcher->windowSpecificShortcuts().contains(ShortCutFromKeySequence(QKeySequence(Qt::Key_Delete))));
    EXPECT_EQ(tiles->keyedActions().size(), 5);
}

// Changes two preferences in the real dialog. Both are given known values first, since Preferences
// is shared by the whole program and may hold something else.
TEST_F(DialogSlotsTest, PreferencesOkKeepsTheNewPatternSizeAndANewPenApiRenewsTheBackEnd)
{
    Preferences.transparencyPatternSquareSize = 8;
    Preferences.tabletType = ttWinTab;
    // Puts the tablet type set above into effect, so the back-end marked next is the one for
    // ttWinTab.
    TInputUtils::applyTabletType();
    ASSERT_NE(TInputUtils::getDrawingTablet(false), nullptr);
    // A mark on the back-end tells whether it is still the same one.
    TInputUtils::getDrawingTablet(false)->FOnSurfaceEnter = [](int32_t, int32_t, uint8_t) {};
    WhenModalOpen<TDlgPreferences>([](TDlgPreferences& dialog) {
        dialog.comboBoxTransparencyPatternSize->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user. A
        // handler connected to that signal would not run without this emit.
        emit dialog.comboBoxTransparencyPatternSize->activated(2);
        dialog.radioButtonWinApiTablet->setChecked(true);
        dialog.OkBtn->click();
    });
    trigger("miPreferences");
    EXPECT_EQ(Preferences.transparencyPatternSquareSize, 16);
    EXPECT_EQ(Preferences.tabletType, ttWinApi);
    // The mark was a callback set on the old back-end. Finding it empty shows that a new object
    // has taken its place.
    EXPECT_FALSE(TInputUtils::getDrawingTablet(false)->FOnSurfaceEnter);
    EXPECT_TRUE(messages.contains(GetText(QStringLiteral("STRING_CONST.warning.preferenceChangeNeedsRestart"))));
    // The preference is global, so it is put back for whatever runs after this test.
    Preferences.tabletType = ttWinTab;
}

// Runs three canvas dialogs on one project, and the expected sizes carry on from part to part: 8
// by 8 becomes 4 by 8, and then 12 by 16 with the pattern.
TEST_F(DialogSlotsTest, TheCanvasDialogsResizeSetTheRangeAndChangeThePatternGrid)
{
    TProject* project = openProject(5);
    project->setUnsavedChanges(false);

    // The work view's resize button and the menu item open the same dialog.
    int32_t resizeDialogs = 0;
    WhenModalOpen<TDlgResizeProject>([&](TDlgResizeProject& dialog) {
        ++resizeDialogs;
        dialog.BitBtn2->click();
    });
    // The button is found by its caption among the work view's buttons. The count of 1 after the
    // loop shows that a dialog opened from it.
    for (QPushButton* button : form->workView()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Resize"))
            button->click();
    AppEventQueue()->processQueuedEvents();
    EXPECT_EQ(resizeDialogs, 1);
    WhenModalOpen<TDlgResizeProject>([](TDlgResizeProject& dialog) {
        // Only the width is set to 50 percent: 8 becomes 4 and the height stays 8, so the two are
        // not tied together here.
        dialog.spinEditWidthPercent->setValue(50);
        dialog.btnOk->click();
    });
    trigger("miResizeFrame");
    EXPECT_EQ(project->getWidth(), 4);
    EXPECT_EQ(project->getHeight(), 8);
    EXPECT_TRUE(project->unsavedChanges());

    // The start button's number entry sits above the button and sets the start.
    QToolButton* start = lowerButton("StartBtn");
    WhenModalOpen<TDlgNumberEdit>([start](TDlgNumberEdit& dialog) {
        EXPECT_EQ(dialog.value(), 1);
        // The dialog's lower edge has to be at least 20 pixels above the top of the button,
        // measured in screen coordinates and with the window frame included.
        EXPECT_LE(dialog.frameGeometry().bottom(), start->mapToGlobal(QPoint(0, 0)).y() - 20);
        dialog.SpinEdit->setValue(2);
        dialog.OkBtn->click();
    });
    QTest::mouseClick(start, Qt::LeftButton);
    AppEventQueue()->processQueuedEvents();
    EXPECT_EQ(project->timeLine()->playbackStartFrame(), 2);
    EXPECT_EQ(start->text(), QStringLiteral("2"));

    // OK on the pattern settings switches pattern drawing on with them.
    WhenModalOpen<TDlgPatternDrawSettings>([](TDlgPatternDrawSettings& dialog) {
        dialog.SpinEditHorizontalRepeat->setValue(3);
        dialog.SpinEditVerticalRepeat->setValue(2);
        dialog.OkBtn->click();
    });
    trigger("miPatternDrawSettings");
    EXPECT_TRUE(project->isPatternDrawingEnabled());
    // While pattern drawing is on, the project's size covers all repeats: 4 times 3 is 12 wide and
    // 8 times 2 is 16 high. The height check thus also confirms the vertical repeat.
    EXPECT_EQ(project->getPatternDrawProcessor()->getSettings().patternRepeatX, 3);
    EXPECT_EQ(project->getWidth(), 12);
    EXPECT_EQ(project->getHeight(), 16);
}

// Writes shortcut records as an earlier start would have left them, lets the deferred start-up
// find them, and checks both the notice and what is stored afterwards.
TEST_F(DialogSlotsTest, AKeyLeftOnAChangedDefaultIsToldOnceAtStartUp)
{
    // The last start gave the first command with a key another default, and
    // the user still has that one.
    const TKeyboardShortcuts& defaults = *DefaultKeyboardShortcuts();
    TKeyboardShortcut changed;
    // Takes the first command that has both a key and a name, so the test does not depend on a
    // particular command. The record is copied, and the ASSERT below stops the test if none was
    // found.
    for (const TKeyboardShortcut& record : defaults.records())
        if (record.shortCut != 0 && !record.name.isEmpty()) {
            changed = record;
            break;
        }
    ASSERT_TRUE(changed.found());
    // The earlier default has to differ from the present one, so Q is used unless the command has
    // Q now, and then W.
    const TShortCut old = changed.shortCut == 'Q' ? 'W' : 'Q';
    {
        // The inner block ends the registry object's life before the start-up reads the same
        // section, so both values are written by then.
        TRegIniFile registry(GetRegistryRootKey());
        // The entry with the D_ prefix holds the default as it was last seen, and the plain name
        // holds the user's key. Both get the old key: the default has changed since, and the user
        // has not chosen anything else.
        registry.WriteString(QStringLiteral("ShortCuts"), QStringLiteral("D_") + changed.name, QString::number(old));
        registry.WriteString(QStringLiteral("ShortCuts"), changed.name, QString::number(old));
    }
    int32_t shown = 0;
    QString listed;
    WhenModalOpen<TDlgShortcutChangedInfo>([&](TDlgShortcutChangedInfo& dialog) {
        ++shown;
        listed = dialog.memoModifiedDefaultShortcuts->toPlainText();
        dialog.OKBtn->click();
    });
    // The window already exists, but its start-up actions are deferred to the event loop. The
    // records written above and the arranged answer are therefore both in place when those actions
    // run during this wait.
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->postStartUpActionsDone(); }, 5000));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(listed.startsWith(QStringLiteral("Operation: ") + changed.fullHierarchyCaption)) << listed.toStdString();
    // The user's table took the new default, so the next start tells nothing.
    EXPECT_TRUE(TDlgShortcutChangedInfo::changedDefaults(defaults).empty());
    // The user's key has moved from the old default to the present one.
    EXPECT_EQ(KeyboardShortcuts()->findByName(changed.name).shortCut, changed.shortCut);
}
