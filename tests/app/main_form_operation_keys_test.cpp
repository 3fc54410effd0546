// Escape cancels the stroke being dragged, also when the keyboard is with
// the main, work or full-screen window itself rather than the canvas.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "app/application_services.h"
#include "app/main_window_setup.h"
#include "canvas/drawing_area_frame.h"
#include "core/preferences.h"
#include "core/current_project.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/tool_manager.h"
#include "ui/mainwindow/main_form.h"
#include "ui/panels/full_screen_window.h"
#include "ui/panels/work_window.h"

namespace {

// Drags a simulated mouse stroke over a canvas and checks that Escape, sent to a window instead of
// the canvas, puts the painted pixels back. The fixture starts the services, then the main window,
// then a 64 by 64 project, and takes the window down before the services. The test repeats press,
// move, Escape and release for three keyboard targets. Results are read from the project's stored
// frame data, not from the screen.
const QStringList PlainStart{QStringLiteral("tessary")};

class MainFormOperationKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folders are redirected before the services and the window are constructed, so both
        // start with the temporary locations in place.
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        services = std::make_unique<TApplicationServices>(PlainStart);
        // The start-up tips would wait for an answer.
        Preferences.showStartupTips = false;
        window = CreateMainWindow(PlainStart);
        window->show();
        // The arranged work window is a narrow column on the small test
        // screen; the strokes below need the project's corner in sight.
        window->workView()->window()->resize(480, 480);
        TProject* project = ProjectManager()->createNewProject(64, 64, 1, false, false);
        ASSERT_NE(project, nullptr);
        window->switchProject(project, true);
        // SetUp runs no event loop, so the idle step is called by hand before the enabled state is
        // checked.
        window->appOnIdle();
        ASSERT_TRUE(window->isEnabled());
        ToolManager()->setActiveTool(tlPaintContinuous);
        window->menuAction(QStringLiteral("shortCutSelectNextColor"))->trigger();
        background = pixel(20, 20);
        // The sample was taken before any stroke. It must differ from the drawing colour, or a
        // cancelled stroke would look the same as a painted one.
        ASSERT_NE(background, SharedGlobalUIValues->foregroundDrawingColor());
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
    static QPoint at(const TDrawingAreaFrame& view, const TFloatPoint& projectPos)
    {
        // The view's own projection is used, so one project position works for both the work view
        // and the full-screen view.
        const TPoint point = view.projectToCanvas(projectPos);
        return {point.x, point.y};
    }
    // A stroke from (20, 20) to (30, 20), the left button still held.
    void dragStroke(TDrawingAreaFrame& view)
    {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&view, &enter);
        // The half aims at the middle of a pixel: 20.5 lies halfway between the edges 20 and 21 of
        // pixel 20.
        QTest::mousePress(view.paintBox(), Qt::LeftButton, Qt::NoModifier, at(view, TFloatPoint(20.5, 20.5)));
        QTest::mouseMove(view.paintBox(), at(view, TFloatPoint(30.5, 20.5)));
        // This proves the stroke reached the project. Without it the checks after Escape would
        // also pass when nothing had been painted.
        ASSERT_EQ(pixel(30, 20), SharedGlobalUIValues->foregroundDrawingColor());
    }
    static void release(TDrawingAreaFrame& view)
    {
        QTest::mouseRelease(view.paintBox(), Qt::LeftButton, Qt::NoModifier, at(view, TFloatPoint(30.5, 20.5)));
    }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    // Members are destroyed in reverse order, so the window goes before the services and both
    // before the temporary folders, even without TearDown's resets.
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TMainForm> window;
    uint8_t background = 0;
};

} // namespace

TEST_F(MainFormOperationKeysTest, EscapeCancelsTheDraggedStrokeWhereverTheKeyboardIs)
{
    struct TCase
    {
        const char* where;
        bool fullScreen;
        // A function rather than a pointer, so the target is looked up after the switch to full
        // screen.
        std::function<QWidget*(TMainForm&)> keyboard;
    };
    const TCase cases[] = {
        {"main window", false, [](TMainForm& form) -> QWidget* { return &form; }},
        {"work window", false, [](TMainForm& form) -> QWidget* { return form.workWindow(); }},
        {"full-screen window", true, [](TMainForm&) -> QWidget* { return FullScreenMagnifyWindow(); }},
    };
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.where);
        if (entry.fullScreen) {
            window->toggleFullScreen();
            // The offscreen platform activates no window by itself.
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(FullScreenMagnifyWindow(), &activate);
            QCoreApplication::processEvents();
        }
        TDrawingAreaFrame& view =
            entry.fullScreen ? *FullScreenMagnifyWindow()->drawingAreaFrame() : *window->workView();
        dragStroke(view);
        QTest::keyClick(entry.keyboard(*window), Qt::Key_Escape);
        // Both ends of the stroke are checked, so restoring only the last painted part would fail.
        EXPECT_EQ(pixel(20, 20), background);
        EXPECT_EQ(pixel(30, 20), background);
        release(view);
        // Nothing more is painted by the rest of the drag.
        EXPECT_EQ(pixel(30, 20), background);
        if (entry.fullScreen)
            window->toggleFullScreen();
    }
}
