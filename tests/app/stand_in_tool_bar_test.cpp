// The stand-in tool bar of the main window: it offers the registered tools
// and the paint modes, sets the drawing colours and a square brush, and the
// window's Undo and Redo take back and repeat a stroke.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLayout>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/application_services.h"
#include "app/stand_in_tool_bar.h"
#include "app/main_window_setup.h"
#include "canvas/drawing_area_frame.h"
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
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_manager.h"
#include "ui/mainwindow/main_form.h"

namespace {

// Drives a real main window and checks each tool bar control by the shared state it changes:
// active tool, paint mode, drawing colours, current brush and project pixels. The fixture
// redirects the settings and documents folders, starts the services, then builds the window and
// gives it a 64 by 64 project. Tests look controls up by object name and paint through mouse
// events sent to the work view's paint box. Much of this state is global, so teardown takes the
// window down before the services.
const QStringList PlainStart{QStringLiteral("tessary")};

class StandInToolBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        // Both folders are redirected before the services start, because that start already loads
        // preferences and copies factory data into the documents folder.
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        services = std::make_unique<TApplicationServices>(PlainStart);
        window = CreateMainWindow(PlainStart);
        window->show();
        // Lays the child widgets out at once instead of waiting for the event loop, so the work
        // view has its size before the project arrives.
        window->layout()->activate();
        TProject* project = ProjectManager()->createNewProject(64, 64, 1, false, false);
        ASSERT_NE(project, nullptr);
        window->switchProject(project, true);
        ASSERT_EQ(CurrentProject, project);
        // The window takes input from its first idle moment on.
        window->appOnIdle();
        ASSERT_TRUE(window->isEnabled());
        bar = window->findChild<TStandInToolBar*>();
        ASSERT_NE(bar, nullptr);
    }
    void TearDown() override
    {
        // The window goes while the services it was built on still run. CurrentProject is global
        // and would otherwise carry over into the next test.
        window.reset();
        CurrentProject = nullptr;
        services.reset();
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    // Gives null when no child has both this type and this object name.
    template <typename T> T* control(const char* name) const
    {
        return bar->findChild<T*>(QString::fromLatin1(name));
    }
    static void setSpin(QSpinBox* box, int value)
    {
        box->setValue(value);
    }
    // Reads the indexed plane of layer 0, frame 1, so the result is a colour index that compares
    // directly with the spin box values.
    uint8_t pixel(int32_t x, int32_t y) const
    {
        return CurrentProject->layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1)->getPixel(x, y);
    }
    // Takes project coordinates and lets the view map them, so the tests hold at whatever zoom or
    // scroll it has. The event is delivered before the call returns. "button" is the one that
    // changed, "buttons" those held afterwards: a release passes left and none.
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
    // Owned by the window, so valid only until TearDown resets it.
    TStandInToolBar* bar = nullptr;
};

} // namespace

TEST_F(StandInToolBarTest, OffersEveryRegisteredToolAndEveryPaintMode)
{
    auto* tools = control<QComboBox>("toolChoice");
    auto* modes = control<QComboBox>("paintModeChoice");
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(tools->count(), static_cast<int>(ToolManager()->tools().size()));
    const int dotted = tools->findData(static_cast<int>(tlPaintDotted));
    ASSERT_GE(dotted, 0);
    EXPECT_GE(tools->findData(static_cast<int>(tlPaintContinuous)), 0);
    EXPECT_EQ(tools->currentData().toInt(), static_cast<int>(tlPaintContinuous));

    // Emitting the signal does not move the box's current row, so the handler must work from the
    // row it is handed.
    tools->activated(dotted);
    EXPECT_EQ(ToolManager()->getActiveTool(true)->getId(), tlPaintDotted);

    EXPECT_EQ(modes->count(), TPaintModeCount);
    modes->activated(modes->findData(static_cast<int>(PMTranslucent)));
    EXPECT_EQ(DrawingFramework()->paintMode(), PMTranslucent);
}

TEST_F(StandInToolBarTest, BrushBecomesASquareOfTheForegroundIndex)
{
    setSpin(control<QSpinBox>("foregroundIndex"), 7);
    setSpin(control<QSpinBox>("backgroundIndex"), 9);
    setSpin(control<QSpinBox>("brushSize"), 5);
    EXPECT_EQ(SharedGlobalUIValues->foregroundDrawingColor(), 7);
    EXPECT_EQ(SharedGlobalUIValues->backgroundDrawingColor(), 9);
    ASSERT_NE(CurrentBitmapBrush, nullptr);
    EXPECT_EQ(CurrentBitmapBrush->width(), 5);
    EXPECT_EQ(CurrentBitmapBrush->height(), 5);
    const TFrame* frame = CurrentBitmapBrush->getFrame(fctIndexedColor, 1);
    ASSERT_NE(frame, nullptr);
    // Size 5 gives pixels 0 to 4, so these are opposite corners.
    EXPECT_EQ(frame->getPixel(0, 0), 7);
    EXPECT_EQ(frame->getPixel(4, 4), 7);

    // A new foreground recolours the brush at once.
    setSpin(control<QSpinBox>("foregroundIndex"), 12);
    EXPECT_EQ(CurrentBitmapBrush->getFrame(fctIndexedColor, 1)->getPixel(2, 2), 12);
}

// Their keys, Ctrl+Z and Ctrl+Y, are tried on the real program (tests/e2e).
TEST_F(StandInToolBarTest, UndoAndRedoTakeBackAndRepeatAStroke)
{
    setSpin(control<QSpinBox>("foregroundIndex"), 3);
    setSpin(control<QSpinBox>("brushSize"), 1);
    const uint8_t before = pixel(20, 20);
    // With index 3 already there, the later checks would pass without any stroke.
    ASSERT_NE(before, 3);
    // The cursor comes into the work view first.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(window->workView(), &enter);

    // The .5 aims at the middle of a pixel, so rounding to widget coordinates stays within pixel
    // 20.
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, TFloatPoint(20.5, 20.5));
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, TFloatPoint(30.5, 20.5));
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, TFloatPoint(30.5, 20.5));
    EXPECT_EQ(pixel(20, 20), 3);
    EXPECT_EQ(pixel(30, 20), 3);

    window->menuAction(QStringLiteral("miUndo"))->trigger();
    // One undo clears both ends, so press, move and release form a single step.
    EXPECT_EQ(pixel(20, 20), before);
    EXPECT_EQ(pixel(30, 20), before);
    EXPECT_TRUE(window->menuAction(QStringLiteral("miRedo"))->isEnabled());
    window->menuAction(QStringLiteral("miRedo"))->trigger();
    EXPECT_EQ(pixel(20, 20), 3);
    EXPECT_EQ(pixel(30, 20), 3);
}
