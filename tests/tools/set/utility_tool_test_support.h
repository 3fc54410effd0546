/*
 * Lets a test act as the user and watch what the tools do in return. The mouse helpers take
 * project coordinates, work out the matching canvas position through workView and pass both to the
 * drawing framework, which drives the active tool. What a tool asks of the application ends up in
 * the recording host, and its message popups in a string list. SetUp puts the project, shared
 * state, host and popup handler in place before it starts the tool manager, and TearDown removes
 * the host last.
 */
#pragma once

// Shared by the tests of the utility tools: a project of three layers (index
// 0 on top, colour 0 transparent) with the standard canvas elements and a
// history, both offscreen views, every registered tool, held keys through the
// key tracker, and a tool host that records the calls the tools make upwards.

#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <optional>

#include "../framework/project_tool_test_support.h"
#include "tools/framework/tool_host.h"
#include "tools/set/tool_registration.h"

class TRecordingToolHost : public IToolHost
{
public:
    void setOpacity(int32_t percent) override { opacities.push_back(percent); }
    void useCustomBrushHandle() override { ++customHandleCalls; }
    void selectPaletteColor(int32_t index, bool foreground) override
    {
        // The sign tells the two colours apart, and the extra -1 keeps index 0 distinct:
        // foreground 5 is stored as 5, background 5 as -6 and background 0 as -1.
        selectedPaletteColors.push_back(foreground ? index : -index - 1);
    }
    void ensureStencilTab() override { ++stencilTabCalls; }
    void cycleSelectedBrush(int32_t) override {}
    // Plays a whole editing session within one call: it records the request, sends the preview if
    // one is set, runs inEditor and returns editorAnswer. The test must fill those three fields
    // before the tool calls.
    std::optional<TRGBTableEntry> editSingleColor(TProject&, int32_t index, TRGBTableEntry color,
                                                  const QString& picksKey,
                                                  const TColorListener& listener) override
    {
        editedIndexes.push_back(index);
        editedStartColors.push_back(color);
        editedPicksKeys.push_back(picksKey);
        if (previewColor)
            listener(previewColor->red, previewColor->green, previewColor->blue, index);
        // Runs after the preview and before the answer, so a test can look at the state while the
        // edit is still open.
        if (inEditor)
            inEditor();
        return editorAnswer;
    }

    std::vector<int32_t> opacities;
    int customHandleCalls = 0;
    std::vector<int32_t> selectedPaletteColors;
    int stencilTabCalls = 0;
    std::vector<int32_t> editedIndexes;
    std::vector<TRGBTableEntry> editedStartColors;
    QStringList editedPicksKeys;
    std::optional<TRGBTableEntry> previewColor;
    std::optional<TRGBTableEntry> editorAnswer;
    std::function<void()> inEditor;
};

class UtilityToolTest : public ProjectToolTest
{
protected:
    void SetUp() override
    {
        beginSetUp();
        // A fatal assertion in a helper only leaves that helper, so SetUp has to check and stop by
        // itself.
        if (HasFatalFailure())
            return;
        InstallCanvasElementFactory();
        createProject(40, 40, 2);
        if (HasFatalFailure())
            return;
        // Two more layers join the one the new project already has, giving the three asserted
        // below.
        layers().appendLayer(TProjectLayer::ltMultiFrame);
        layers().appendLayer(TProjectLayer::ltMultiFrame);
        ASSERT_EQ(layers().count(), 3);
        // Index 0 is transparent on every layer (a new project's first layer has none).
        layers().setTransparentColor(0);
        layers().setActiveLayer(layer(0), true);
        project->setActiveFrameIndex(1);
        project->backupActiveFrameData();
        CurrentProject = project.get();
        installSharedState(tssDefaults);
        ToolSettings().pipette.layerSelection = 2;
        SetToolHost(&host);
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(1, 1));
        CurrentBitmapBrush->setColors(1, 0);

        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // The handler accepts popup events only, which is what makes the static_cast in the
        // process callback valid. It captures the fixture, so it must not be called once the
        // fixture is gone.
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            popups << static_cast<TMessagePopupEvent&>(event).text();
        };
        AppEventQueue()->addHandler(std::move(handler));

        showViews(true);
        startToolManager(RegisterCanvasTools);
        manager().setActiveTool(tlPaintContinuous);
    }

    void TearDown() override
    {
        // A key left held by a test must not count as held in the next one.
        keyTracker().clear();
        ProjectToolTest::TearDown();
        // The host is a member of the fixture, so the global pointer to it is cleared before the
        // fixture dies, but only after the base class has shut down.
        SetToolHost(nullptr);
    }

    TProjectLayerStack& layers() { return *project->layerStack(); }
    TProjectLayer* layer(int32_t index) { return layers().layer(index); }
    TFrame& frameOf(int32_t index, TFrameContainerType plane = fctIndexedColor)
    {
        return *layer(index)->framePlanes()->getFrame(plane, project->getActiveFrameIndex());
    }

    // At the centre of pixel (x, y) unless a fractional position is given.
    void press(double x, double y, TExtendedMouseButton button = embLeft)
    {
        const TFloatPoint at = at_(x, y);
        framework().cursorDown(button, {}, at, workView->projectToCanvas(at));
    }
    void move(double x, double y)
    {
        const TFloatPoint at = at_(x, y);
        framework().cursorMove({}, at, workView->projectToCanvas(at));
    }
    void release(double x, double y, TExtendedMouseButton button = embLeft)
    {
        const TFloatPoint at = at_(x, y);
        framework().cursorUp(button, {}, at, workView->projectToCanvas(at));
    }
    void click(double x, double y, TExtendedMouseButton button = embLeft)
    {
        move(x, y);
        press(x, y, button);
        release(x, y, button);
    }
    void pressAndReleaseKey(uint16_t virtualKey)
    {
        frameworkKey(virtualKey, true);
        frameworkKey(virtualKey, false);
    }
    // Runs an event loop instead of sleeping, so that timers and queued events still fire during
    // the wait.
    static void waitMs(int milliseconds)
    {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    TToolIdentifier activeToolId() { return manager().getActiveTool(false)->getId(); }

    TRecordingToolHost host;
    QStringList popups;

private:
    // Whole numbers mean the pixel's centre.
    static TFloatPoint at_(double x, double y)
    {
        // Both coordinates must be whole for the shift: (3, 4) becomes (3.5, 4.5), while (3, 4.5)
        // is passed on unchanged.
        const bool whole = x == static_cast<int32_t>(x) && y == static_cast<int32_t>(y);
        return whole ? TFloatPoint::from(x + 0.5, y + 0.5) : TFloatPoint::from(x, y);
    }
};
