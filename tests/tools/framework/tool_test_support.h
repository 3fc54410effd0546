/*
 * Builds the surroundings a tool needs and turns what happens there into lists a test can compare.
 * The fixture's SetUp creates the global services and the project; a test then calls startTools,
 * which must come before manager() or tool() is used. Calls to the tools end up in one shared log,
 * view updates in the framework's renders and tool events in toolEvents, so the order of calls
 * across several tools can be checked. TearDown takes everything down again in roughly the reverse
 * order, because the parts refer to each other.
 */
#pragma once

// Shared by the tool framework tests: a tool that records every call it gets,
// a canvas view with fixed geometry, and a fixture with the event bus, the
// global brush, the drawing framework, a tool manager over recording tools
// and a current project whose element stack holds the two tool
// interoperators.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "canvas/canvas_element_stack.h"
#include "canvas/canvas_view_information.h"
#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_parts.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_creation_table.h"
#include "tools/framework/tool_interoperator_canvas_overlay.h"
#include "tools/framework/tool_manager.h"

inline QString PositionText(const TFloatPoint& position)
{
    // Tested first so that an unset position is readable in the log; a set one such as (2.5, 3)
    // becomes "2.5,3".
    if (position.isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("%1,%2").arg(position.Fx).arg(position.Fy);
}

// Writes every call into a log shared by all tools of a test, prefixed with
// the tool's identifier ("1 start 1 @2.5,3").
class TRecordingTool : public TCanvasTool
{
public:
    TRecordingTool(TDrawingFramework& framework, TToolIdentifier id, QStringList& log)
        : TCanvasTool(framework), FId(id), FLog(log)
    {
    }

    // Adds the default processor (the usual last one).
    void useDefaultProcessor() { addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this)); }
    // Takes ownership. Call it before useDefaultProcessor if the default one is to stay last.
    void addProcessor(std::unique_ptr<TCursorActionProcessor> processor)
    {
        addCursorActionProcessor(std::move(processor));
    }

    // The three stroke methods only log and paint nothing, so the log shows exactly which strokes
    // the cursor handling asked for.
    void beginStroke(const TFloatPoint& position) override { record("begin " + PositionText(position)); }
    void continueStroke(const TFloatPoint& position) override { record("continue " + PositionText(position)); }
    void endStroke(const TFloatPoint& position) override { record("end " + PositionText(position)); }
    void postProcessAndStoreChanges() override {}
    // The base class still prepares itself, but its result is dropped: prepareResult decides, so a
    // test can make a tool refuse.
    bool prepare() override
    {
        TCanvasTool::prepare();
        record(QStringLiteral("prepare"));
        return prepareResult;
    }
    // Logs first, then resets the tool's state; a stop for a tool switch reads "1 stop 1" for tool
    // 1.
    void stop(bool toolSwitch) override
    {
        record(QStringLiteral("stop %1").arg(toolSwitch ? 1 : 0));
        reset();
    }
    void finish() override { record(QStringLiteral("finish")); }
    TToolIdentifier getId() const override { return FId; }
    QString getHint() const override { return QStringLiteral("hint %1").arg(FId); }
    // Every key is logged, but only consumedKey is reported as handled.
    bool processKeyToggle(uint16_t key, TShiftState, bool down) override
    {
        record(QStringLiteral("key %1 %2").arg(key).arg(down ? "down" : "up"));
        return key == consumedKey;
    }
    void cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& position) override
    {
        // Logged before the base class acts, so this line stands ahead of any stroke lines the
        // call leads to. The move and end methods keep the same order.
        record(QStringLiteral("start %1 @").arg(drawAction) + PositionText(position));
        TCanvasTool::cursorStartDraw(drawAction, position);
    }
    void cursorMove(const TFloatPoint& position) override
    {
        record("move @" + PositionText(position));
        TCanvasTool::cursorMove(position);
    }
    void cursorEndDraw(const TFloatPoint& position) override
    {
        record("up @" + PositionText(position));
        TCanvasTool::cursorEndDraw(position);
    }
    bool isDrawTool() const override { return drawTool; }
    bool isBrushDrawTool() const override { return brushDrawTool; }

    using TCanvasTool::FRequiresLayerWithFrames;
    using TCanvasTool::FRespectLayerLock;
    using TCanvasTool::FRespectLayerVisibility;
    using TCanvasTool::FStopOnOtherMouseButton;
    using TCanvasTool::FSupportsDoubleClick;
    using TCanvasTool::FAutoScroll;
    using TCanvasTool::FAllowsTemporaryLayerMover;
    using TCanvasTool::FAllowsTemporaryPipette;

    bool prepareResult = true;
    bool drawTool = false;
    bool brushDrawTool = false;
    uint16_t consumedKey = 0;

private:
    // The + binds tighter than <<, so identifier and text are joined and each call adds a single
    // entry.
    void record(const QString& text) { FLog << QStringLiteral("%1 ").arg(FId) + text; }

    TToolIdentifier FId;
    // Only a reference: the list has to outlive the tool. The fixture ensures this by finalizing
    // the tool manager before its members go.
    QStringList& FLog;
};

// A view with fixed geometry: the visible canvas (50, 50, 200, 100) shows
// the project from (0, 0) at `scale`.
class TFakeCanvasView : public ICanvasViewInformation
{
public:
    explicit TFakeCanvasView(QString id = QStringLiteral("workWindow"), float scale = 1) : FId(id), FScale(scale) {}
    // Announces the end of the view while its members still exist.
    ~TFakeCanvasView() override { TCanvasViewLifetime::notifyDestroyed(this); }

    TRectangle getCanvasArea() const override { return TRectangle::fromValues(0, 0, 300, 200); }
    TRectangle getVisibleCanvasArea() const override { return TRectangle::fromValues(50, 50, 200, 100); }
    TRectangle getVisibleProjectArea() const override { return getViewPortProject(); }
    TRectangle getViewPortCanvas() const override { return TRectangle::fromValues(50, 50, 200, 100); }
    TRectangle getViewPortProject() const override
    {
        // The canvas size divided by the scale, with fractions cut off: scale 2 gives 100 x 50,
        // scale 3 gives 66 x 33. The scale must not be 0.
        return TRectangle::fromValues(0, 0, static_cast<int32_t>(200 / FScale), static_cast<int32_t>(100 / FScale));
    }
    float getScale() const override { return FScale; }
    TPoint getPixelSize() const override { return {1, 1}; }
    QString getCanvasId() const override { return FId; }
    // The button state must match exactly: a view captured with the button down answers false when
    // asked without requiring it.
    bool isCursorCaptured(bool requireMouseDown) const override { return captured && requireMouseDown == buttonDown; }
    void captureCursor() override
    {
        captured = true;
        // Counts calls, not changes, so a second capture without a release in between is visible
        // to the test.
        ++captures;
    }
    void releaseCursorCapture() override
    {
        captured = false;
        ++releases;
    }

    bool captured = false;
    bool buttonDown = false;
    int captures = 0;
    int releases = 0;

private:
    QString FId;
    float FScale;
};

// Records every view update before doing it.
class TRecordingFramework : public TDrawingFramework
{
public:
    struct TRender
    {
        QString canvasId;
        TRectangleList pixelAreas;
        TRectangleList overlayAreas;
    };

    std::vector<TRender> renders;

protected:
    void renderView(TDrawingAreaFrame& view, const TRectangleList* pixelAreas,
                    const TRectangleList& overlayAreas) override
    {
        // The areas are copied, as the caller's lists need not last. A null pixelAreas is stored
        // as an empty list, so the two cases look the same here.
        renders.push_back({view.getCanvasId(), pixelAreas != nullptr ? *pixelAreas : TRectangleList(), overlayAreas});
        TDrawingFramework::renderView(view, pixelAreas, overlayAreas);
    }
};

class ToolFrameworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeBitmapBrush();
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            // Accepts tool events only, which is what makes the unchecked cast in the next
            // callback valid.
            return dynamic_cast<const TToolEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            toolEvents.push_back(static_cast<TToolEvent&>(event).toolIdentifier());
        };
        AppEventQueue()->addHandler(std::move(handler));
        TProjectPartFactories factories;
        factories.canvasElements = [](TProject&) -> std::unique_ptr<IProjectCanvasElements> {
            auto stack = std::make_unique<TCanvasElementStack>();
            stack->addElement(std::make_unique<TToolInteroperatorCanvasOverlay>(
                TToolInteroperatorCanvasOverlay::ToolInteroperatorId,
                TToolInteroperatorCanvasOverlay::ToolInteroperatorZOrder));
            auto temporary = std::make_unique<TToolInteroperatorCanvasOverlay>(
                TToolInteroperatorCanvasOverlay::TemporaryToolInteroperatorId,
                TToolInteroperatorCanvasOverlay::TemporaryToolInteroperatorZOrder);
            // Starts disabled, so just the regular interoperator is enabled until something
            // switches this one on.
            temporary->setEnabled(false);
            stack->addElement(std::move(temporary));
            return stack;
        };
        // Has to precede the creation of the project, which gets its element stack from this
        // factory.
        SetProjectPartFactories(factories);
        project = std::make_unique<TProject>();
        project->setSize(64, 32, 1);
        CurrentProject = project.get();
        InitializeDrawingFramework(std::make_unique<TRecordingFramework>());
    }

    void TearDown() override
    {
        // Goes first, because the tools were built with a reference to the drawing framework.
        FinalizeToolManager();
        FinalizeDrawingFramework();
        // Cleared before the project is freed, so the global never points at a deleted project.
        CurrentProject = nullptr;
        project.reset();
        SetProjectPartFactories({});
        TearDownBitmapBrush();
        TearDownAppEventQueue();
    }

    // The cast holds because SetUp installs a TRecordingFramework.
    TRecordingFramework& framework() { return static_cast<TRecordingFramework&>(*DrawingFramework()); }
    TToolManager& manager() { return *ToolManager(); }
    TCanvasElementStack& stack() { return *dynamic_cast<TCanvasElementStack*>(project->canvasElementStack()); }
    TCanvasElement& temporaryInteroperator()
    {
        return *stack().findElement(TToolInteroperatorCanvasOverlay::TemporaryToolInteroperatorId);
    }

    // Starts the tool manager over recording tools with these identifiers.
    void startTools(std::initializer_list<TToolIdentifier> ids,
                    const std::function<void(TRecordingTool&)>& setUp = nullptr)
    {
        TToolCreationTable table;
        for (TToolIdentifier id : ids) {
            // Captures id and setUp by value, so the creator does not depend on the loop variable
            // or the caller's argument.
            table.add(id, [this, id, setUp](TDrawingFramework& drawingFramework) {
                auto tool = std::make_unique<TRecordingTool>(drawingFramework, id, log);
                // Runs for every tool before it is handed over, which is the place to add
                // processors or set flags.
                if (setUp)
                    setUp(*tool);
                return tool;
            });
        }
        InitializeToolManager(framework(), table);
        // Drops whatever was logged while the manager started, so a test's expectations begin with
        // its own calls.
        log.clear();
    }
    // The identifier must be one given to startTools: the result is dereferenced unchecked, and
    // that table creates recording tools only.
    TRecordingTool& tool(TToolIdentifier id) { return *static_cast<TRecordingTool*>(manager().findTool(id)); }

    std::unique_ptr<TProject> project;
    QStringList log;
    // Unlike log, this is not cleared by startTools.
    std::vector<TToolIdentifier> toolEvents;
};
