// The start-up installs the canvas input hub, the tools, the tablet back-end,
// the marching ants, the canvas elements of every project and the named
// shortcuts, the paint tools' services (post-processing, pen pressure, paint
// modes, formulas, tool settings, brush preview), and the shut-down removes
// them again. The main window shows a project in the work view and the preview,
// with the tool palette and the upper panel as its only tool bar.

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QApplication>
#include <QWheelEvent>

#include "app/application_services.h"
#include "app/main_window_setup.h"
#include "canvas/canvas_element_stack.h"
#include "canvas/canvas_input.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/project_playback.h"
#include "canvas/input_utils.h"
#include "canvas/selection_pattern_generator.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "core/preferences.h"
#include "model/project/project.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "model/project/i_frame_modification_processing.h"
#include "model/render/render_services.h"
#include "platform/gui/cursor_table.h"
#include "tools/framework/drawing_framework.h"
#include "ui/common/tooling_form.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/mainwindow/upper_control_panel.h"
#include "ui/panels/preview_window.h"
#include "ui/panels/work_window.h"
#include "tools/framework/math_lib.h"
#include "tools/framework/mouse_wheel_processing.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/pen_pressure_translator.h"
#include "tools/framework/tool_brush_preview_state.h"
#include "tools/framework/tool_creation_table.h"
#include "tools/framework/tool_host.h"
#include "tools/framework/tool_settings.h"
#include "ui/common/color_dialog_util.h"
#include "ui/common/window_layout_manager.h"
#include "ui/mainwindow/main_form.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_manager.h"

namespace {

const QStringList PlainStart{QStringLiteral("tessary")};

class CanvasStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
    }
    void TearDown() override
    {
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
};

} // namespace

TEST_F(CanvasStartupTest, InstallsTheCanvasServicesAndRemovesThemAgain)
{
    {
        TApplicationServices services(PlainStart);
        ASSERT_NE(DrawingFramework(), nullptr);
        EXPECT_EQ(CanvasInput(), DrawingFramework());
        EXPECT_NE(ToolManager(), nullptr);
        EXPECT_NE(TInputUtils::getDrawingTablet(false), nullptr);
        EXPECT_TRUE(TSelectionPatternGenerator::isAnimating());
        ASSERT_NE(NamedShortcuts(), nullptr);
        EXPECT_NE(NamedShortcuts()->shortCutOf(QStringLiteral("shortCutMoveViewRight")), 0);
        EXPECT_EQ(DrawingFramework()->lockPressureShortCut(),
                  NamedShortcuts()->shortCutOf(QStringLiteral("shortCutLockPressure")));

        // The paint tools' services.
        EXPECT_TRUE(static_cast<bool>(FrameModificationServices().createProcessing));
        EXPECT_TRUE(static_cast<bool>(FrameModificationServices().antiAliasModifiedPixels));
        EXPECT_NE(PenPressureTranslator(), nullptr);
        EXPECT_NE(PaintModeSettings(), nullptr);
        EXPECT_NE(MathLib(), nullptr);
        EXPECT_NE(ShapeFillModeSettings(), nullptr);
        EXPECT_NE(dynamic_cast<const TToolBrushPreviewState*>(BrushPreviewState()), nullptr);
        EXPECT_NE(InstalledToolHost(), nullptr);
        ASSERT_NE(ToolManager()->findTool(tlPaintContinuous), nullptr);
        EXPECT_NE(ToolManager()->findTool(tlPaintDotted), nullptr);
        EXPECT_NE(ToolManager()->findTool(tlTemporarySelectionDrawing), nullptr);
        EXPECT_EQ(ToolManager()->getActiveTool(true), ToolManager()->findTool(tlPaintContinuous));
        // Every slot of the creation order holds its tool.
        for (const TToolIdentifier identifier : TToolCreationTable::creationOrder()) {
            SCOPED_TRACE(identifier);
            EXPECT_NE(ToolManager()->findTool(identifier), nullptr);
        }

        TProject project;
        TCanvasElementStack* stack = CanvasElementStackOf(&project);
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->elements().size(), 13u);
        EXPECT_NE(stack->findElement(QStringLiteral("CANVAS_ELEMENT_TOOL_INTEROPERATOR")), nullptr);
        EXPECT_NE(TProjectPlayback::of(&project), nullptr);
        EXPECT_NE(MouseWheelProcessing(), nullptr);
        EXPECT_NE(KeyboardShortcuts(), nullptr);
        EXPECT_TRUE(HasPaletteEntryPicker());
        EXPECT_NE(WindowLayoutManager(), nullptr);
        EXPECT_NE(DefaultKeyboardShortcuts(), nullptr);
        EXPECT_EQ(services.startedSteps().last(), QStringLiteral("mouse wheel"));
    }
    EXPECT_EQ(DrawingFramework(), nullptr);
    EXPECT_EQ(CanvasInput(), nullptr);
    EXPECT_EQ(ToolManager(), nullptr);
    EXPECT_FALSE(TSelectionPatternGenerator::isAnimating());
    EXPECT_EQ(NamedShortcuts(), nullptr);
    EXPECT_FALSE(static_cast<bool>(FrameModificationServices().createProcessing));
    EXPECT_EQ(PenPressureTranslator(), nullptr);
    EXPECT_EQ(PaintModeSettings(), nullptr);
    EXPECT_EQ(MathLib(), nullptr);
    EXPECT_EQ(ShapeFillModeSettings(), nullptr);
    EXPECT_EQ(BrushPreviewState(), nullptr);
    EXPECT_EQ(InstalledToolHost(), nullptr);
    TProject project;
    EXPECT_EQ(CanvasElementStackOf(&project), nullptr);
    EXPECT_EQ(project.playback(), nullptr);
    EXPECT_EQ(MouseWheelProcessing(), nullptr);
    EXPECT_EQ(KeyboardShortcuts(), nullptr);
    EXPECT_FALSE(HasPaletteEntryPicker());
    EXPECT_EQ(WindowLayoutManager(), nullptr);
}

TEST_F(CanvasStartupTest, TheMainWindowShowsAProjectInBothViewsAndMovesItByKey)
{
    TApplicationServices services(PlainStart);
    {
        auto window = CreateMainWindow(PlainStart);
        TProject* project = ProjectManager()->createNewProject(64, 64, 1, false, false);
        ASSERT_NE(project, nullptr);
        window->switchProject(project, true);
        window->appOnIdle();
        ASSERT_EQ(CurrentProject, project);
        EXPECT_EQ(window->workView()->getCanvasId(), QStringLiteral("workWindow"));
        EXPECT_EQ(window->previewView()->getCanvasId(), QStringLiteral("previewWindow"));
        // Each view lives in its tool window; the tool windows exist in creation order.
        ASSERT_NE(window->workWindow(), nullptr);
        ASSERT_NE(window->previewWindow(), nullptr);
        EXPECT_TRUE(window->workWindow()->isAncestorOf(window->workView()));
        EXPECT_TRUE(window->previewWindow()->isAncestorOf(window->previewView()));
        const QList<TToolingForm*> forms = ToolingForms();
        EXPECT_LT(forms.indexOf(window->workWindow()), forms.indexOf(window->previewWindow()));
        EXPECT_GE(forms.indexOf(window->workWindow()), 0);
        // Keys go through the menu's own dispatch; the upper panel carries the drawing state.
        EXPECT_NE(TMenuShortcutDispatcher::of(window.get()), nullptr);
        EXPECT_NE(window->upperPanel(), nullptr);
        EXPECT_EQ(DrawingFramework()->magnifyFrame(), window->workView());
        EXPECT_EQ(DrawingFramework()->animationFrame(), window->previewView());
        // The window's menu keys are the table's defaults; the cursors are registered.
        EXPECT_GT(DefaultKeyboardShortcuts()->count(), 0);
        EXPECT_EQ(NamedShortcuts()->shortCutOf(QStringLiteral("shortCutTemporaryRelativeZoomTool")),
                  KeyboardShortcuts()->findByName(QStringLiteral("shortCutTemporaryRelativeZoomTool")).shortCut);
        EXPECT_EQ(RegisteredProgramCursorCount(), 59);
        // The tool palette stands beside the views; the only tool bar is the upper panel's row.
        EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("toolbox")), nullptr);
        const QList<QToolBar*> bars = window->findChildren<QToolBar*>();
        ASSERT_EQ(bars.size(), 1);
        EXPECT_EQ(bars.first()->objectName(), QStringLiteral("upperControlsBar"));
        EXPECT_TRUE(bars.first()->isAncestorOf(window->upperPanel()));
        // The palette's bus handler is installed: a tool chosen elsewhere shows on its group button.
        ToolManager()->setActiveTool(tlOvalSelection);
        QApplication::processEvents();
        const QWidget* selectionButton = window->findChild<QWidget*>(QStringLiteral("btnSelectionTools"));
        ASSERT_NE(selectionButton, nullptr);
        EXPECT_EQ(selectionButton->property("iconIndex").toInt(), 140);
        EXPECT_TRUE(window->menuAction(QStringLiteral("miKeyboradShortCuts"))->isEnabled());

        // Zoomed in far enough that the view shows less than the project, the
        // Right arrow moves the view's centre right.
        window->workView()->setZoomFactorAndCenter(16, TFloatPoint(20, 32));
        const TFloatPoint before = window->workView()->getZoomCenter();
        QTest::keyClick(window.get(), Qt::Key_Right);
        EXPECT_GT(window->workView()->getZoomCenter().Fx, before.Fx);

        // A notch of the wheel over the window reaches the wheel actions and stays there.
        const TMouseWheelOptions option = Preferences.mouseWheelOption;
        Preferences.mouseWheelOption = mwoSwitchColor;
        const int32_t colour = SharedGlobalUIValues->foregroundDrawingColor();
        QWheelEvent notch(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window.get(), &notch);
        EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), (colour + 1) % 256);
        Preferences.mouseWheelOption = option;
    }
    EXPECT_EQ(DrawingFramework()->magnifyFrame(), nullptr);
    EXPECT_EQ(DrawingFramework()->animationFrame(), nullptr);
    EXPECT_EQ(RegisteredProgramCursorCount(), 0);
    CurrentProject = nullptr;
}
