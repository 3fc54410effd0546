#pragma once

// Shared by the filled shape and filled polygon tests: a 40 x 30 project of
// three frames with an undo history and the standard canvas elements, the
// fill and paint-mode settings, the registered tools (the prepared shape
// fill tool among them) and a work view at zoom 4, driven through the
// drawing framework with press, move, release and key helpers.

#include <QTemporaryDir>

#include "../../support/fake_ui_services.h"
#include "../../support/frame_test_support.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_queries.h"
#include "platform/private_work_folder.h"
#include "tool_test_support.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_settings.h"

class FilledShapeToolTest : public ToolFrameworkTest
{
protected:
    static constexpr uint8_t Ink = 7;
    static constexpr uint8_t Paper = 3;

    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    void SetUp() override
    {
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        ToolFrameworkTest::SetUp();
        CurrentProject = nullptr;
        project.reset();
        TProjectPartFactories factories;
        factories.canvasElements = [](TProject& owner) -> std::unique_ptr<IProjectCanvasElements> {
            return CreateStandardCanvasElements(owner);
        };
        SetProjectPartFactories(factories);
        TOperationHistory::installProjectHistoryFactory();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(40, 30, 3));
        project->setActiveFrameIndex(1);
        CurrentProject = project.get();
        SharedGlobalUIValues = &FUiValues;
        FUiValues.setForegroundDrawingColor(Ink);
        FUiValues.setBackgroundDrawingColor(Paper);
        SetCurrentProjectQueries(&FProjectQueries);
        InstallPaintModeSettings();
        InitializeToolSettings();
        SetNamedShortcuts(&FShortcuts);
        framework().applyNamedShortcuts(FShortcuts);
        framework().setPaintMode(PMPaint);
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
        addTools(table);
        InitializeToolManager(framework(), table);
    }

    void TearDown() override
    {
        FinalizeToolManager();
        workView.reset();
        ToolFrameworkTest::TearDown();
        TearDownToolSettings();
        TearDownPaintModeSettings();
        SharedGlobalUIValues = nullptr;
        SetCurrentProjectQueries(nullptr);
        SetNamedShortcuts(nullptr);
        SetProjectHistoryFactory(nullptr);
        UndoDataFiles::setWriterFactory(nullptr);
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    // Tools of the test itself, beside the registered ones.
    virtual void addTools(TToolCreationTable& /*table*/) {}

    // The centre of pixel (x, y).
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
    void click(int32_t x, int32_t y, TExtendedMouseButton button = embLeft)
    {
        move(x, y);
        press(x, y, button);
        release(x, y, button);
    }
    void key(uint16_t virtualKey, bool down)
    {
        uint16_t k = virtualKey;
        if (down)
            framework().keyDown(k, {});
        else
            framework().KeyUp(k, {});
    }

    TFrame& frame(int32_t index = 1)
    {
        return *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, index);
    }
    TOperationHistory& history() { return *TOperationHistory::of(*project); }
    TCanvasTool* activeTool() { return manager().getActiveTool(true); }
    // Row y of frame 1 as text: '#' for Ink, '.' for anything else.
    std::string inkRow(int32_t y, int32_t fromX, int32_t toX)
    {
        std::string text;
        for (int32_t x = fromX; x <= toX; ++x)
            text += frame().getPixel(x, y) == Ink ? '#' : '.';
        return text;
    }

    std::unique_ptr<TDrawingAreaFrame> workView;
    TFakeUiServices ui;

private:
    QTemporaryDir FCache;
    TSharedGlobalUIValues FUiValues;
    TProjectQueries FProjectQueries;
    TDefaultNamedShortcuts FShortcuts;
};
