#pragma once

// Shared by the filled shape and filled polygon tests: a 40 x 30 project of
// three frames with an undo history and the standard canvas elements, the
// fill and paint-mode settings, the prepared shape fill tool beside the
// tools the test adds, and a work view at zoom 4, driven through the
// drawing framework with press, move, release and key helpers.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <vector>

#include "../../support/fake_ui_services.h"
#include "../../support/frame_test_support.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_queries.h"
#include "platform/gui/key_state.h"
#include "platform/private_work_folder.h"
#include "tool_test_support.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/prepared_shape_fill_tool.h"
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
        table.add(tlPreparedShapeFill,
                  [](TDrawingFramework& drawing) { return std::make_unique<TPreparedShapeFillTool>(drawing); });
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

    // The tools under test; the prepared shape fill tool is there already.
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

    // A key as the window system sees it (the held-key state), not through the framework.
    void heldKey(Qt::Key qtKey, bool down)
    {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&FKeyTarget, &event);
    }

    TFrame& frame(int32_t index = 1)
    {
        return *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, index);
    }
    std::vector<std::vector<uint8_t>> allFrames()
    {
        std::vector<std::vector<uint8_t>> frames;
        for (int32_t f = 1; f <= project->getFrameCount(); ++f)
            frames.push_back(PixelsOf(frame(f)));
        return frames;
    }
    // A selected gradient of the palette entries 10 .. 14 for the gradient fills.
    void selectGradient()
    {
        TGradientCollection& gradients = *project->getGradients();
        TGradient* gradient = gradients.addGradient();
        gradient->setRange(10, 14);
        gradient->update(*frame(1).getRgbTablePtr());
        gradients.setSelectedGradient(gradient);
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
    TKeyStateTracker FTracker;
    QWidget FKeyTarget;
};
