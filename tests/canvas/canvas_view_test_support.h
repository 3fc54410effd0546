/*
 * Supplies the view tests with a hub that logs pointer calls in the order they arrive and answers
 * a view's questions from public fields, and with a fixture that installs it. The usual order in a
 * test is makeCurrentProject, then makeView, then calls or events on the view, and last a look at
 * the log or at shownAt. A test may change the hub's fields at any point, and the next question
 * gets the new answer. Teardown goes backwards: views, hub, current project, base.
 */
#pragma once

// A canvas view on a real project for the view tests: the input hub is a
// recorder, the project is current while the fixture lives, and the view is
// laid out offscreen at a fixed size.

#include <QApplication>
#include <QLayout>

#include <memory>
#include <vector>

#include "canvas/canvas_input.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/screen_bitmap.h"
#include "core/current_project.h"
#include "model/render/render_test_support.h"

// Records what a view hands to the input hub and answers for the tool in use.
class TRecordingCanvasInput : public ICanvasInput
{
public:
    // One logged call. What a callback does not receive keeps its default, so a move or a double
    // click shows embNone.
    struct TCall
    {
        QString name;
        TExtendedMouseButton button = embNone;
        TShiftState shift;
        TFloatPoint projectPos;
        TPoint canvasPos;
    };

    void cursorDown(TExtendedMouseButton button, TShiftState extraKeys, TFloatPoint projectPos,
                    TPoint canvasPos) override
    {
        calls.push_back({QStringLiteral("down"), button, extraKeys, projectPos, canvasPos});
    }
    // No button changes in a move; the ones held down can be read from the shift state.
    void cursorMove(TShiftState extraKeys, TFloatPoint projectPos, TPoint canvasPos) override
    {
        calls.push_back({QStringLiteral("move"), embNone, extraKeys, projectPos, canvasPos});
    }
    void cursorUp(TExtendedMouseButton button, TShiftState extraKeys, TFloatPoint projectPos,
                  TPoint canvasPos) override
    {
        calls.push_back({QStringLiteral("up"), button, extraKeys, projectPos, canvasPos});
    }
    void cursorEnter() override { calls.push_back(named(QStringLiteral("enter"))); }
    void cursorLeave() override { calls.push_back(named(QStringLiteral("leave"))); }
    void cursorDoubleCick(TFloatPoint projectPos, TPoint canvasPos) override
    {
        calls.push_back({QStringLiteral("double"), embNone, {}, projectPos, canvasPos});
    }
    // The key comes by reference, but only its value is copied and the caller's variable stays as
    // it was.
    void keyDown(uint16_t& key, TShiftState) override { keysDown.push_back(key); }
    void KeyUp(uint16_t&, TShiftState) override {}
    // Keeps the area alone; the flag is dropped, so a test cannot check it.
    void repositionViews(const TRectangle& areaToEnsure, bool) override { repositioned.push_back(areaToEnsure); }
    bool ignoreViewUpdates() const override { return ignoreUpdates; }
    TDrawingAreaFrame* getActiveDrawingArea() const override { return activeView; }
    std::vector<int32_t> stereoDrawingShiftValues() const override { return stereoShifts; }
    bool toolAutoScrollsNow() const override { return autoScrolls; }
    void toolRefreshOperation() override {}
    QString toolHint() const override { return hint; }
    int32_t toolCursor() const override { return cursor; }

    static TCall named(const QString& name)
    {
        TCall call;
        call.name = name;
        return call;
    }
    // Reduces the log to its names, so one comparison covers the order and also shows that no
    // further call came in.
    std::vector<QString> names() const
    {
        std::vector<QString> result;
        for (const TCall& call : calls)
            result.push_back(call.name);
        return result;
    }

    // Grows through the whole test unless the test clears it.
    std::vector<TCall> calls;
    std::vector<uint16_t> keysDown;
    std::vector<TRectangle> repositioned;
    bool ignoreUpdates = false;
    TDrawingAreaFrame* activeView = nullptr;
    std::vector<int32_t> stereoShifts;
    bool autoScrolls = false;
    QString hint;
    int32_t cursor = 0;
};

class CanvasViewTestBase : public RenderTestBase
{
protected:
    void SetUp() override
    {
        RenderTestBase::SetUp();
        SetCanvasInput(&input);
    }
    void TearDown() override
    {
        // Views go first, while the hub and the current project they were built with are still
        // set.
        views.clear();
        SetCanvasInput(nullptr);
        CurrentProject = nullptr;
        RenderTestBase::TearDown();
    }

    // A current project of one layer whose pixel (x, y) takes colour index value(x, y).
    TProject& makeCurrentProject(int32_t width, int32_t height,
                                 const std::function<uint8_t(int32_t, int32_t)>& value)
    {
        TProject& project = makeProject(width, height, 1);
        TProjectLayer& layer = layerOf(project, 0);
        setPalette(layer, DistinctColors());
        fill(colors(layer), value);
        // Set last, when palette and pixels are already in place.
        CurrentProject = &project;
        return project;
    }

    // A view of that identifier laid out at width x height.
    TDrawingAreaFrame& makeView(const QString& canvasId, int32_t width, int32_t height,
                                const std::function<void(TDrawingAreaFrame&)>& configure = {})
    {
        auto view = std::make_unique<TDrawingAreaFrame>(nullptr, canvasId);
        view->applyStandardConfiguration();
        view->allowBelowOne = true;
        view->panAroundCanvas = false;
        // Runs after the defaults and before initialize, so a test can override the flags above in
        // time.
        if (configure)
            configure(*view);
        view->initialize();
        view->resize(width, height);
        view->show();
        // Without a forced layout and a round of events the sizes could still change after the
        // return.
        view->layout()->activate();
        QApplication::processEvents();
        // Only the pointer moves; the view keeps its address, so references handed out earlier
        // survive the vector's growth.
        views.push_back(std::move(view));
        return *views.back();
    }

    // The colour shown at a project pixel's first canvas pixel.
    static uint32_t shownAt(const TDrawingAreaFrame& view, int32_t projectX, int32_t projectY)
    {
        // At 4x a project pixel covers a 4x4 block and its top left corner is read. The pixel must
        // lie within the bitmap.
        const TPoint canvas = view.projectToCanvas(TFloatPoint::from(projectX, projectY));
        return pixelAt(view.screenBitmap(), canvas.x, canvas.y);
    }

    // Declared before the views and therefore destroyed after them.
    TRecordingCanvasInput input;
    std::vector<std::unique_ptr<TDrawingAreaFrame>> views;
};
