#pragma once

// The ground the tool tests driven through offscreen views stand on: a private
// cache folder, a current project with an undo history, the shared drawing
// state, the paint-mode and tool settings, the named shortcuts, work and
// preview views at zoom 4, a key-state tracker and the tool manager. A
// fixture's SetUp calls the steps it needs, with its own between them;
// TearDown takes all of them down again.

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

class ProjectToolTest : public ToolFrameworkTest
{
protected:
    // How the tool settings start: as a fresh start-up sets them, or plain defaults.
    enum TToolSettingsStart { tssInitialized, tssDefaults };

    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }

    // --- SetUp steps, in this order -------------------------------------------------------
    // The cache folder and the framework fixture, without its project.
    void beginSetUp()
    {
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        ToolFrameworkTest::SetUp();
        CurrentProject = nullptr;
        project.reset();
    }
    // New projects get the standard canvas elements.
    static void installStandardCanvasElements()
    {
        TProjectPartFactories factories;
        factories.canvasElements = [](TProject& owner) -> std::unique_ptr<IProjectCanvasElements> {
            return CreateStandardCanvasElements(owner);
        };
        SetProjectPartFactories(factories);
    }
    // A project with a history, not yet current.
    void createProject(int32_t width, int32_t height, int32_t frameCount)
    {
        TOperationHistory::installProjectHistoryFactory();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(width, height, frameCount));
    }
    // Frame 1 active, the project current.
    void activateProject()
    {
        project->setActiveFrameIndex(1);
        CurrentProject = project.get();
    }
    void installSharedState(TToolSettingsStart toolSettingsStart)
    {
        FToolSettingsStart = toolSettingsStart;
        SharedGlobalUIValues = &FUiValues;
        SetCurrentProjectQueries(&FProjectQueries);
        InstallPaintModeSettings();
        if (toolSettingsStart == tssInitialized)
            InitializeToolSettings();
        else
            ToolSettings() = TToolSettings{};
        SetNamedShortcuts(&shortcuts);
        framework().applyNamedShortcuts(shortcuts);
    }
    // The work view, and the preview view when asked for, bound to the framework.
    void showViews(bool withPreview)
    {
        workView = makeView(TDrawingAreaFrame::WorkWindowId);
        if (withPreview)
            previewView = makeView(TDrawingAreaFrame::PreviewWindowId);
        framework().setMagnifyFrame(workView.get());
        if (withPreview)
            framework().setAnimationFrame(previewView.get());
        framework().setActiveDrawingArea(workView.get());
    }
    void startToolManager(const std::function<void(TToolCreationTable&)>& addTools)
    {
        TToolCreationTable table;
        addTools(table);
        InitializeToolManager(framework(), table);
    }

    void TearDown() override
    {
        FinalizeToolManager();
        previewView.reset();
        workView.reset();
        ToolFrameworkTest::TearDown();
        TearDownPaintModeSettings();
        if (FToolSettingsStart == tssInitialized)
            TearDownToolSettings();
        SharedGlobalUIValues = nullptr;
        SetCurrentProjectQueries(nullptr);
        SetNamedShortcuts(nullptr);
        if (FToolSettingsStart == tssDefaults)
            ToolSettings() = TToolSettings{};
        SetProjectHistoryFactory(nullptr);
        UndoDataFiles::setWriterFactory(nullptr);
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    static std::unique_ptr<TDrawingAreaFrame> makeView(const QString& id)
    {
        auto view = std::make_unique<TDrawingAreaFrame>(nullptr, id);
        view->applyStandardConfiguration();
        view->initialize();
        view->resize(320, 240);
        view->show();
        view->setZoomFactor(4);
        return view;
    }

    // --- Driving --------------------------------------------------------------------------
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
    // A key through the drawing framework's key handlers.
    void frameworkKey(uint16_t virtualKey, bool down, TShiftState extraKeys = {})
    {
        uint16_t key = virtualKey;
        if (down)
            framework().keyDown(key, extraKeys);
        else
            framework().KeyUp(key, extraKeys);
    }
    // A key as the window system sends it: only the held-key state sees it.
    void holdKey(Qt::Key qtKey, bool down)
    {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&FKeyTarget, &event);
    }

    // --- Looking -------------------------------------------------------------------------
    TFrame& frame(int32_t index = 1, TFrameContainerType plane = fctIndexedColor)
    {
        return *project->layerStack()->activeLayer()->framePlanes()->getFrame(plane, index);
    }
    std::vector<std::vector<uint8_t>> allFrames()
    {
        std::vector<std::vector<uint8_t>> frames;
        for (int32_t f = 1; f <= project->getFrameCount(); ++f)
            frames.push_back(PixelsOf(frame(f)));
        return frames;
    }
    TOperationHistory& history() { return *TOperationHistory::of(*project); }
    TCanvasTool* activeTool() { return manager().getActiveTool(true); }
    TSharedGlobalUIValues& uiValues() { return FUiValues; }
    TKeyStateTracker& keyTracker() { return FTracker; }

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
    TDefaultNamedShortcuts shortcuts;

private:
    QTemporaryDir FCache;
    TSharedGlobalUIValues FUiValues;
    TProjectQueries FProjectQueries;
    TKeyStateTracker FTracker;
    QWidget FKeyTarget;
    TToolSettingsStart FToolSettingsStart = tssDefaults;
};
