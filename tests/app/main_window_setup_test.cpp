// The main window the program starts with: its tool palette and commands
// reach every tool the user picks, and its first brush paints at once, a
// stroke that Ctrl+Z and Ctrl+Y take back and repeat.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include "app/application_services.h"
#include "app/main_window_setup.h"
#include "canvas/drawing_area_frame.h"
#include "core/preferences.h"
#include "core/current_project.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/tool_manager.h"
#include "ui/common/tooling_form.h"
#include "ui/common/window_layout_manager.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/upper_control_panel.h"
#include "ui/mainwindow/workspace_controller.h"

namespace {

const QStringList PlainStart{QStringLiteral("tessary")};

TToolIdentifier ActiveTool()
{
    const TCanvasTool* tool = ToolManager()->getActiveTool(true);
    return tool != nullptr ? tool->getId() : tlUndefined;
}

class MainWindowSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        services = std::make_unique<TApplicationServices>(PlainStart);
        // The start-up tips would wait for an answer.
        Preferences.showStartupTips = false;
        window = CreateMainWindow(PlainStart);
        // The window manager maximises the main window late: until a test
        // says it got there, the window does not fill the maximised area.
        window->workspaces()->setMaximisedArea([this] { return maximisedArea; });
        window->show();
        window->layout()->activate();
        // The arranged work window is a narrow column on the small test
        // screen; the strokes below need the project's corner in sight.
        window->workView()->window()->resize(480, 480);
        TProject* project = ProjectManager()->createNewProject(64, 64, 1, false, false);
        ASSERT_NE(project, nullptr);
        window->switchProject(project, true);
        ASSERT_EQ(CurrentProject, project);
        // The window takes input from its first idle moment on.
        window->appOnIdle();
        ASSERT_TRUE(window->isEnabled());
    }
    void TearDown() override
    {
        window.reset();
        CurrentProject = nullptr;
        services.reset();
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    uint8_t pixel(int32_t x, int32_t y) const
    {
        return CurrentProject->layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1)->getPixel(x, y);
    }
    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const TFloatPoint& projectPos)
    {
        QWidget* box = window->workView()->paintBox();
        const TPoint at = window->workView()->projectToCanvas(projectPos);
        const QPointF local(at.x, at.y);
        QMouseEvent event(type, local, box->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &event);
    }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TMainForm> window;
    QRect maximisedArea{-10000, -10000, 30000, 30000};
};

} // namespace

TEST_F(MainWindowSetupTest, ThePaletteAndTheToolCommandsReachEveryToolTheUserPicks)
{
    std::set<TToolIdentifier> reached;
    const auto note = [&reached] {
        reached.insert(ActiveTool());
        ToolManager()->setActiveTool(tlPaintContinuous);
    };
    QWidget* palette = window->findChild<QWidget*>(QStringLiteral("toolbox"));
    ASSERT_NE(palette, nullptr);
    for (QAbstractButton* button : palette->findChildren<QAbstractButton*>()) {
        const QString name = button->objectName();
        if (!name.endsWith(QStringLiteral("Tool")) && !name.endsWith(QStringLiteral("Tools")))
            continue;
        button->click();
        note();
    }
    // Each group's popup offers its tools.
    for (const QMenu* popup : palette->findChildren<QMenu*>())
        for (QAction* item : popup->actions()) {
            item->trigger();
            note();
        }
    // The commands of the hidden menu, the Edit menu's transformations (on a
    // selection) and the Brush menu's brush tools.
    window->menuAction(QStringLiteral("miSelectAll"))->trigger();
    for (const char* name :
         {"shortCutQuickSelectionTool", "shortCutPickStencilFromCanvas", "shortCutPickLayerTool",
          "shortCutSetSymmetryCenterTool", "shortCutTileSelectionTool", "miFreeTransformSelection",
          "miRotateSelection", "miScaleSelection", "miSkewSelection", "miResizeBrush", "miBrushFreeTransform",
          "miSkewBrush", "miRotateBrushFree", "miBendBrushVertical", "miBendBrushHorizontal",
          "miSetBrushHandlePosition"}) {
        QAction* command = window->menuAction(QString::fromLatin1(name));
        ASSERT_NE(command, nullptr) << name;
        command->trigger();
        note();
    }

    // Only the helpers other tools hand their work to are not picked by hand.
    const std::set<TToolIdentifier> helpers{tlPreparedShapeFill, tlMoveSelection};
    for (const auto& tool : ToolManager()->tools()) {
        SCOPED_TRACE(tool->getId());
        EXPECT_NE(reached.count(tool->getId()) + helpers.count(tool->getId()), 0u);
    }
}

TEST_F(MainWindowSetupTest, TheFirstBrushPaintsAtOnceAndTheKeysUndoAndRedoTheStroke)
{
    // The round one-pixel tip of the upper panel, in the foreground colour.
    ASSERT_NE(CurrentBitmapBrush, nullptr);
    EXPECT_EQ(CurrentBitmapBrush->brushType(), BtOval);
    EXPECT_EQ(CurrentBitmapBrush->width(), 1);
    EXPECT_EQ(CurrentBitmapBrush->height(), 1);
    EXPECT_EQ(ActiveTool(), tlPaintContinuous);
    const uint8_t before = pixel(20, 20);
    // The next colour of the palette, as its key picks it.
    window->menuAction(QStringLiteral("shortCutSelectNextColor"))->trigger();
    const auto colour = static_cast<uint8_t>(SharedGlobalUIValues->foregroundDrawingColor());
    ASSERT_NE(before, colour);
    // The cursor comes into the work view first.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(window->workView(), &enter);

    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, TFloatPoint(20.5, 20.5));
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, TFloatPoint(30.5, 20.5));
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, TFloatPoint(30.5, 20.5));
    EXPECT_EQ(pixel(20, 20), colour);
    EXPECT_EQ(pixel(30, 20), colour);
    EXPECT_EQ(pixel(25, 21), before);

    // The keys go through the window's own key dispatch to the Edit menu,
    // from the main window as from the canvas.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pixel(20, 20), before);
    EXPECT_EQ(pixel(30, 20), before);
    QTest::keyClick(window->workView()->paintBox(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(pixel(20, 20), colour);
    EXPECT_EQ(pixel(30, 20), colour);
}

// The spin boxes' pop-up sliders start with the services, after the pen
// pressure and before the blend modes, and stop in reverse; the upper panel's
// boxes have theirs until the window closes.
TEST_F(MainWindowSetupTest, TheUpperPanelsBoxesHavePopupSlidersUntilTheWindowCloses)
{
    const QStringList started = services->startedSteps();
    const qsizetype trackBars = started.indexOf(QStringLiteral("track bars"));
    ASSERT_GT(trackBars, 0);
    EXPECT_EQ(started.at(trackBars - 1), QStringLiteral("pen pressure"));
    EXPECT_EQ(started.at(trackBars + 1), QStringLiteral("blend modes"));

    TUpperControlPanel* panel = window->upperPanel();
    for (QSpinBox* box : {panel->opacityBox(), panel->brushSizeBox()}) {
        ASSERT_NE(FindTrackBarDecorator(box), nullptr) << box->objectName().toStdString();
        EXPECT_EQ(FindTrackBarDecorator(box)->position(), tpAuto);
    }
    ASSERT_NE(FindTrackBarDecorator(panel->paintModeScaleBox()), nullptr);
    EXPECT_EQ(FindTrackBarDecorator(panel->paintModeScaleBox())->position(), tpRight);

    // A click into the opacity box opens its slider on the main window.
    QTest::mouseClick(panel->opacityBox()->findChild<QLineEdit*>(), Qt::LeftButton);
    ASSERT_TRUE(IsTrackBarShown(panel->opacityBox()));
    EXPECT_EQ(FindTrackBarDecorator(panel->opacityBox())->trackBarForm()->parentWidget(), window.get());

    ASSERT_TRUE(window->close());
    EXPECT_EQ(FindTrackBarDecorator(panel->opacityBox()), nullptr);
    EXPECT_EQ(FindTrackBarDecorator(panel->paintModeScaleBox()), nullptr);

    QStringList stopped;
    TApplicationServices::setStepObserver([&stopped](const QString& step, bool starting) {
        if (!starting)
            stopped.append(step);
    });
    window.reset();
    services.reset();
    TApplicationServices::setStepObserver({});
    const qsizetype stoppedAt = stopped.indexOf(QStringLiteral("track bars"));
    ASSERT_GT(stoppedAt, 0);
    EXPECT_EQ(stopped.at(stoppedAt - 1), QStringLiteral("blend modes"));
    EXPECT_EQ(stopped.at(stoppedAt + 1), QStringLiteral("pen pressure"));
}

TEST_F(MainWindowSetupTest, AFirstStartPlacesTheToolWindowsOnTheWorkSpaceNotOverTheMenus)
{
    // No workspace was stored: the first showing of the main window arranges
    // every tool window that exists by then, so none waits at the screen's corner.
    const QWidget* area = window->findChild<QWidget*>(QStringLiteral("panelAppWorkSpace"));
    ASSERT_NE(area, nullptr);
    const QRect workSpace = QRect(area->mapToGlobal(QPoint(0, 0)), area->size()).adjusted(-2, -2, 2, 2);
    for (const char* name : {"TDlgLayers", "TDlgFloatingPalette"}) {
        SCOPED_TRACE(name);
        const TToolingForm* found = nullptr;
        for (const TToolingForm* form : ToolingForms())
            if (QLatin1StringView(form->metaObject()->className()) == QLatin1StringView(name))
                found = form;
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->isVisible());
        EXPECT_TRUE(workSpace.contains(found->geometry().topLeft()));
    }
}

// The first start's arrangement, made before the window manager maximised
// the main window, follows the work space each time the window manager
// changes the main window, the work window in its column beside the left one.
class FirstArrangementTest : public MainWindowSetupTest
{
protected:
    void SetUp() override
    {
        MainWindowSetupTest::SetUp();
        // The start-up steps arrange once more at the first idle moments.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->postStartUpActionsDone(); }, 10000));
        ASSERT_TRUE(window->isMaximized());
        area = window->findChild<QWidget*>(QStringLiteral("panelAppWorkSpace"));
        ASSERT_NE(area, nullptr);
        for (TToolingForm* form : ToolingForms())
            if (QLatin1StringView(form->metaObject()->className()) == QLatin1StringView("TDlgLayers"))
                layers = form;
        ASSERT_NE(layers, nullptr);
        workSpaceChanges(area->geometry().adjusted(30, 20, -10, -40));
        expectArrangedOnWorkSpace();
    }

    // The window manager changes the main window: its work space changes
    // and the window reports it.
    void workSpaceChanges(const QRect& geometry)
    {
        area->setGeometry(geometry);
        QMoveEvent moved(window->pos(), window->pos());
        QCoreApplication::sendEvent(window.get(), &moved);
        QTest::qWait(20);
    }

    void expectArrangedOnWorkSpace() const
    {
        const QPoint corner = area->mapToGlobal(QPoint(0, 0));
        EXPECT_LE(std::abs(layers->geometry().left() - corner.x()), 2);
        EXPECT_LE(std::abs(layers->geometry().top() - corner.y()), 2);
        const QWidget* work = window->workView()->window();
        EXPECT_LE(std::abs(work->geometry().left() - layers->geometry().right() - 1), 2);
        EXPECT_LE(std::abs(work->geometry().top() - corner.y()), 2);
    }

    QWidget* area = nullptr;
    TToolingForm* layers = nullptr;
};

TEST_F(FirstArrangementTest, FollowsUntilAToolWindowIsPlacedOtherwise)
{
    layers->notePlacement();
    const QRect placed = layers->geometry();
    workSpaceChanges(area->geometry().adjusted(20, 20, -20, -20));
    EXPECT_EQ(layers->geometry(), placed);
}

// Once the main window fills the maximised area the arrangement stands: a
// window the user then moves through the window manager (which the program
// does not see as a placement) stays where they put it when the work space
// changes again, and so does the stored layout.
TEST_F(FirstArrangementTest, StandsOnceTheMainWindowIsMaximisedAndKeepsWhatTheUserMoved)
{
    maximisedArea = window->frameGeometry();
    workSpaceChanges(area->geometry().adjusted(10, 10, -10, -10));
    expectArrangedOnWorkSpace();

    layers->move(layers->pos() + QPoint(60, 60));
    const QRect moved = layers->geometry();
    workSpaceChanges(area->geometry().adjusted(20, 20, -20, -20));
    EXPECT_EQ(layers->geometry(), moved);
    window->workspaces()->storeDefaultLayoutAtExit();
    const TWindowPositionSettings stored =
        WindowLayoutManager()->getDefaultLayout().windowPositions[TAppWindowPositions::layers];
    EXPECT_EQ(stored.left, layers->getPosition().left);
    EXPECT_EQ(stored.top, layers->getPosition().top);
}
