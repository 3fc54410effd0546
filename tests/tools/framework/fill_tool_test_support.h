#pragma once

// Shared by the tests of the fill tools: a 40 x 30 project of five frames
// with its history and the standard canvas elements, offscreen work and
// preview views at zoom 4, the drawing colours, the fill and paint-mode
// settings, the named shortcuts, a key-state tracker, and the tool manager
// over the tools a test registers. Cursor helpers click pixel centres.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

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
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_settings.h"

class FillToolTest : public ToolFrameworkTest
{
protected:
    static constexpr uint8_t Ink = 7;
    static constexpr uint8_t Paper = 3;

    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    // Fills the tool table; called once from SetUp.
    virtual void registerTools(TToolCreationTable& table) = 0;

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
        ASSERT_TRUE(project->setSize(40, 30, 5));
        project->setActiveFrameIndex(1);
        CurrentProject = project.get();
        FUiValues.setForegroundDrawingColor(Ink);
        FUiValues.setBackgroundDrawingColor(Paper);
        SharedGlobalUIValues = &FUiValues;
        SetCurrentProjectQueries(&FProjectQueries);
        InitializeToolSettings();
        InstallPaintModeSettings();
        SetNamedShortcuts(&FShortcuts);
        framework().applyNamedShortcuts(FShortcuts);
        framework().setPaintMode(PMPaint);

        workView = makeView(TDrawingAreaFrame::WorkWindowId);
        previewView = makeView(TDrawingAreaFrame::PreviewWindowId);
        framework().setMagnifyFrame(workView.get());
        framework().setAnimationFrame(previewView.get());
        framework().setActiveDrawingArea(workView.get());
        TToolCreationTable table;
        registerTools(table);
        InitializeToolManager(framework(), table);
        project->backupActiveFrameData();
    }

    void TearDown() override
    {
        FinalizeToolManager();
        previewView.reset();
        workView.reset();
        ToolFrameworkTest::TearDown();
        TearDownPaintModeSettings();
        TearDownToolSettings();
        SharedGlobalUIValues = nullptr;
        SetCurrentProjectQueries(nullptr);
        SetNamedShortcuts(nullptr);
        SetProjectHistoryFactory(nullptr);
        UndoDataFiles::setWriterFactory(nullptr);
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    std::unique_ptr<TDrawingAreaFrame> makeView(const QString& id)
    {
        auto view = std::make_unique<TDrawingAreaFrame>(nullptr, id);
        view->applyStandardConfiguration();
        view->initialize();
        view->resize(320, 240);
        view->show();
        view->setZoomFactor(4);
        return view;
    }

    // At the centre of pixel (x, y).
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
        press(x, y, button);
        release(x, y, button);
    }
    // A key as the window system sends it (the key-state tracker sees it).
    void key(Qt::Key qtKey, bool down)
    {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&FKeyTarget, &event);
    }
    // A key through the drawing framework's key handlers.
    void frameworkKey(uint16_t virtualKey, bool down)
    {
        uint16_t k = virtualKey;
        if (down)
            framework().keyDown(k, {});
        else
            framework().KeyUp(k, {});
    }
    void pressEscape()
    {
        frameworkKey(27, true);
        frameworkKey(27, false);
    }

    TFrame& frame(int32_t index, TFrameContainerType plane = fctIndexedColor)
    {
        return *project->layerStack()->activeLayer()->framePlanes()->getFrame(plane, index);
    }
    TOperationHistory& history() { return *TOperationHistory::of(*project); }
    std::vector<std::vector<uint8_t>> allFrames()
    {
        std::vector<std::vector<uint8_t>> frames;
        for (int32_t f = 1; f <= project->getFrameCount(); ++f)
            frames.push_back(PixelsOf(frame(f)));
        return frames;
    }
    TCanvasTool* activeTool() { return manager().getActiveTool(true); }
    TShapeFillModeSettings& fillSettings() { return *ShapeFillModeSettings(); }

    // A selected gradient of the palette entries 10 .. 14 for the gradient fills.
    TGradient& selectGradient()
    {
        TGradientCollection& gradients = *project->getGradients();
        TGradient* gradient = gradients.addGradient();
        gradient->setRange(10, 14);
        gradient->update(*frame(1).getRgbTablePtr());
        gradients.setSelectedGradient(gradient);
        return *gradient;
    }

    std::unique_ptr<TDrawingAreaFrame> workView;
    std::unique_ptr<TDrawingAreaFrame> previewView;

private:
    QTemporaryDir FCache;
    TSharedGlobalUIValues FUiValues;
    TProjectQueries FProjectQueries;
    TDefaultNamedShortcuts FShortcuts;
    TKeyStateTracker FTracker;
    QWidget FKeyTarget;
};
