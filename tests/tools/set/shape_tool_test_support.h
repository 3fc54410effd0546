#pragma once

// Shared by the tests of the brush-outlined shape tools: a 40 x 30 project
// with one frame and an undo history, a 1 x 1 brush of colour Ink, the tool
// manager over the registered tools and offscreen views to drive the mouse on.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <set>
#include <utility>
#include <vector>

#include "../../support/fake_ui_services.h"
#include "../../support/frame_test_support.h"
#include "../framework/tool_test_support.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_queries.h"
#include "platform/gui/key_state.h"
#include "platform/gui/virtual_keys.h"
#include "platform/private_work_folder.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/tool_settings.h"
#include "tools/set/tool_registration.h"

namespace shape_tool_test {

constexpr uint8_t Ink = 7;

using TPixelSet = std::set<std::pair<int32_t, int32_t>>;

class ShapeToolTest : public ToolFrameworkTest
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        ToolFrameworkTest::SetUp();
        CurrentProject = nullptr;
        project.reset();
        TOperationHistory::installProjectHistoryFactory();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(40, 30, 2));
        project->setActiveFrameIndex(1);
        CurrentProject = project.get();
        SharedGlobalUIValues = &FUiValues;
        SetCurrentProjectQueries(&FProjectQueries);
        InstallPaintModeSettings();
        ToolSettings() = TToolSettings{};
        SetNamedShortcuts(&shortcuts);
        framework().applyNamedShortcuts(shortcuts);
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(1, 1));
        CurrentBitmapBrush->setColors(Ink, 0);

        workView = std::make_unique<TDrawingAreaFrame>(nullptr, TDrawingAreaFrame::WorkWindowId);
        workView->applyStandardConfiguration();
        workView->initialize();
        workView->resize(320, 240);
        workView->show();
        workView->setZoomFactor(4);
        framework().setMagnifyFrame(workView.get());
        framework().setActiveDrawingArea(workView.get());
        TToolCreationTable table;
        RegisterCanvasTools(table);
        InitializeToolManager(framework(), table);
    }

    void TearDown() override
    {
        FinalizeToolManager();
        workView.reset();
        ToolFrameworkTest::TearDown();
        TearDownPaintModeSettings();
        SharedGlobalUIValues = nullptr;
        SetCurrentProjectQueries(nullptr);
        SetNamedShortcuts(nullptr);
        ToolSettings() = TToolSettings{};
        SetProjectHistoryFactory(nullptr);
        UndoDataFiles::setWriterFactory(nullptr);
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    // Mouse actions at the centre of pixel (x, y).
    void press(int32_t x, int32_t y, TExtendedMouseButton button = embLeft)
    {
        const TFloatPoint at = TFloatPoint::from(x + 0.5, y + 0.5);
        framework().cursorDown(button, {}, at, workView->projectToCanvas(at));
    }
    void move(int32_t x, int32_t y)
    {
        const TFloatPoint at = TFloatPoint::from(x + 0.5, y + 0.5);
        framework().cursorMove({}, at, workView->projectToCanvas(at));
    }
    void release(int32_t x, int32_t y, TExtendedMouseButton button = embLeft)
    {
        const TFloatPoint at = TFloatPoint::from(x + 0.5, y + 0.5);
        framework().cursorUp(button, {}, at, workView->projectToCanvas(at));
    }
    void drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    {
        press(x1, y1);
        move(x2, y2);
        release(x2, y2);
    }
    void key(uint16_t virtualKey, bool down)
    {
        uint16_t k = virtualKey;
        if (down)
            framework().keyDown(k, {});
        else
            framework().KeyUp(k, {});
    }
    // A key as the window system reports it (the held-key state).
    void holdKey(Qt::Key qtKey, bool down)
    {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&FKeyTarget, &event);
    }
    void tap(uint16_t virtualKey)
    {
        key(virtualKey, true);
        key(virtualKey, false);
    }

    TFrame& frame(int32_t index = 1)
    {
        return *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, index);
    }
    TOperationHistory& history() { return *TOperationHistory::of(*project); }
    TPixelSet inked(int32_t index = 1)
    {
        TPixelSet pixels;
        TFrame& f = frame(index);
        for (int32_t y = 0; y < f.height(); ++y)
            for (int32_t x = 0; x < f.width(); ++x)
                if (f.getPixel(x, y) == Ink)
                    pixels.insert({x, y});
        return pixels;
    }
    // The outline of a rectangle between two corners (both included).
    static TPixelSet RectangleOutline(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        TPixelSet pixels;
        for (int32_t x = left; x <= right; ++x) {
            pixels.insert({x, top});
            pixels.insert({x, bottom});
        }
        for (int32_t y = top; y <= bottom; ++y) {
            pixels.insert({left, y});
            pixels.insert({right, y});
        }
        return pixels;
    }

    std::unique_ptr<TDrawingAreaFrame> workView;
    TFakeUiServices ui;
    TDefaultNamedShortcuts shortcuts;

private:
    QTemporaryDir FCache;
    TSharedGlobalUIValues FUiValues;
    TProjectQueries FProjectQueries;
    TKeyStateTracker FTracker;
    QWidget FKeyTarget;
};

} // namespace shape_tool_test
