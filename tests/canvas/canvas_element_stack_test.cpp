/*
 * Checks how a stack of canvas elements hands out cursor events, draws, and keeps account of the
 * areas that need repainting. Probe elements write handler calls, drawing and destruction into one
 * log owned by the fixture, and the tests compare that log with the expected order. Cursor events
 * go through a hit test, or straight to the element that holds the capture after a press. State
 * changes record areas under the identifier of the bound view, or under the empty one for an
 * unbound element, until finalizeRendering() clears them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas_element.h"
#include "canvas/canvas_element_stack.h"
#include "canvas/canvas_update_area_recorder.h"
#include "overlay_test_support.h"

namespace {

// An element with a fixed canvas area (project area = canvas area at zoom 1)
// that writes every call it gets into a shared log.
class TProbeElement : public TCanvasElement
{
public:
    // Keeps a reference to the log, which therefore has to outlive the element. Visible and
    // interactive from the start, so the probe takes part in drawing and hit tests.
    TProbeElement(const QString& id, int32_t zOrder, std::vector<std::string>& log, const TRectangle& area)
        : TCanvasElement(id, zOrder),
          FLog(log),
          FArea(area)
    {
        setVisible(true);
        setInteractive(true);
        const std::string name = id.toStdString();
        setCursorEnterEventHandler(
            [this, name](TCanvasElement&, TPoint, ICanvasViewInformation&) { FLog.push_back(name + " enter"); });
        setCursorLeaveEventHandler([this, name](TCanvasElement&) { FLog.push_back(name + " leave"); });
        setCursorMoveEventHandler(
            [this, name](TCanvasElement&, TPoint, ICanvasViewInformation&) { FLog.push_back(name + " move"); });
        setCursorDownEventHandler([this, name](TCanvasElement&, TPoint, ICanvasViewInformation&,
                                               TExtendedMouseButton, TShiftState) { FLog.push_back(name + " down"); });
        setCursorUpEventHandler([this, name](TCanvasElement&, TPoint, ICanvasViewInformation&, TExtendedMouseButton,
                                             TShiftState) { FLog.push_back(name + " up"); });
    }
    // Logs in its own destructor, where the base class and its id() are still intact, so the log
    // shows when the stack deletes an element.
    ~TProbeElement() override { FLog.push_back(id().toStdString() + " freed"); }

    TRectangle getCanvasArea(const ICanvasViewInformation&) const override { return FArea; }
    // The same area on every view and without one; remembers the view it was asked about.
    TRectangle getProjectArea(const ICanvasViewInformation* view) const override
    {
        askedView = view;
        return FArea;
    }
    using TCanvasElement::getCanvasArea;
    using TCanvasElement::getProjectArea;
    // An empty hiddenIn shows the element in every view.
    bool isShownOnCanvas(const QString& canvasId) const override { return !hiddenIn.contains(canvasId); }
    void render(const TRectangleList&, TBaseBitmap&, const ICanvasViewInformation& view) override
    {
        FLog.push_back(id().toStdString() + " drawn in " + view.getCanvasId().toStdString());
    }

    QStringList hiddenIn;
    mutable const ICanvasViewInformation* askedView = nullptr;

private:
    std::vector<std::string>& FLog;
    TRectangle FArea;
};

class CanvasElementStackTest : public ::testing::Test
{
protected:
    // The stack takes ownership, so the returned pointer is valid only until the element is
    // removed or the stack is destroyed.
    TProbeElement* add(const QString& id, int32_t zOrder, const TRectangle& area)
    {
        auto* element = new TProbeElement(id, zOrder, log, area);
        stack.addElement(element);
        return element;
    }
    // Empties the log as it returns it, so an expectation sees just the calls since the last take.
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }
    // Drops entries still in the log first. The empty area list and bitmap are enough, because a
    // probe's render() reads neither.
    std::vector<std::string> drawnIn(TTestCanvasView& view)
    {
        log.clear();
        TBaseBitmap screen;
        stack.render(TRectangleList(), screen, view);
        return takeLog();
    }

    // Declared before the stack and so destroyed after it: elements freed by the stack still write
    // their last entry here.
    std::vector<std::string> log;
    TCanvasElementStack stack;
    // The views are destroyed before the stack, while elements bound to them still exist and can
    // be unbound.
    TTestCanvasView work{TRectangle::fromValues(0, 0, 100, 100)};
    TTestCanvasView preview{TRectangle::fromValues(0, 0, 100, 100), 1, QStringLiteral("previewWindow")};
    TShiftState noKeys;
    using Log = std::vector<std::string>;
};

} // namespace

TEST_F(CanvasElementStackTest, TheHigherElementGetsEnterMoveAndPress)
{
    add("low", 10, TRectangle::fromValues(0, 0, 50, 50));
    add("high", 20, TRectangle::fromValues(20, 20, 50, 50));
    stack.cursorMove({30, 30}, work);
    EXPECT_EQ(takeLog(), (Log{"high enter", "high move"}));
    stack.cursorDown({30, 30}, work, embLeft, noKeys);
    // A press repeats the enter call before the down call, though the cursor was over the element
    // already.
    EXPECT_EQ(takeLog(), (Log{"high enter", "high down"}));
    EXPECT_EQ(stack.capturingElement(), stack.findElement("high"));
    // Over the lower element alone, the higher one leaves.
    stack.cursorUp({30, 30}, work, embLeft, noKeys);
    takeLog();
    stack.cursorMove({5, 5}, work);
    EXPECT_EQ(takeLog(), (Log{"high leave", "low enter", "low move"}));
}

TEST_F(CanvasElementStackTest, ThePressedElementKeepsTheCursorUntilRelease)
{
    add("a", 10, TRectangle::fromValues(0, 0, 50, 50));
    add("b", 20, TRectangle::fromValues(60, 0, 30, 30));
    stack.cursorDown({5, 5}, work, embLeft, noKeys);
    takeLog();
    // (70, 10) lies in b, which hears nothing while a is pressed.
    stack.cursorMove({70, 10}, work);
    EXPECT_EQ(takeLog(), (Log{"a move"}));
    // The release goes to the pressed element, whatever the button; then the hit test runs again.
    stack.cursorUp({70, 10}, work, embRight, noKeys);
    EXPECT_EQ(takeLog(), (Log{"a up", "a leave", "b enter"}));
    EXPECT_EQ(stack.capturingElement(), nullptr);
    EXPECT_EQ(stack.elementUnderCursor(), stack.findElement("b"));
}

TEST_F(CanvasElementStackTest, WhileTheViewHoldsTheCaptureTheTopmostQualifyingElementIsHit)
{
    add("a", 10, TRectangle::fromValues(0, 0, 10, 10));
    TProbeElement* hidden = add("hidden", 30, TRectangle::fromValues(0, 0, 10, 10));
    hidden->setVisible(false);
    TProbeElement* disabled = add("disabled", 40, TRectangle::fromValues(0, 0, 10, 10));
    disabled->setEnabled(false);
    add("b", 20, TRectangle::fromValues(0, 0, 10, 10));
    work.captured = true;
    // (90, 90) is outside all four elements, which shows that the position does not count during
    // the view's capture. Of the orders 10, 20, 30 and 40 the last two drop out as hidden and
    // disabled, leaving b.
    stack.cursorMove({90, 90}, work);
    EXPECT_EQ(stack.elementUnderCursor(), stack.findElement("b"));
    work.captured = false;
    stack.cursorMove({90, 90}, work);
    EXPECT_EQ(stack.elementUnderCursor(), nullptr);
}

TEST_F(CanvasElementStackTest, NoButtonAndUnknownIdentifiersChangeNothing)
{
    add("a", 10, TRectangle::fromValues(0, 0, 10, 10));
    stack.cursorDown({5, 5}, work, embNone, noKeys);
    // Without a button even the enter call of a normal press stays away.
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(stack.capturingElement(), nullptr);
    stack.removeElement("nothing");
    EXPECT_EQ(stack.elements().size(), 1u);
    EXPECT_EQ(stack.updateAreaRecorder().get(), nullptr);
}

TEST_F(CanvasElementStackTest, RemovingAnElementRepaintsWhereItWasAndForgetsIt)
{
    TProbeElement* a = add("a", 10, TRectangle::fromValues(3, 4, 5, 6));
    a->setCanvasView(&work);
    auto keep = std::make_unique<TProbeElement>("kept", 20, log, TRectangle::fromValues(0, 0, 2, 2));
    // The unique_ptr stays the owner; with auto free on, the stack would delete the element as
    // well.
    keep->setAutoFree(false);
    stack.addElement(keep.get());
    // Clears what adding and binding may have recorded, so that only the removal shows below.
    stack.finalizeRendering();
    stack.cursorDown({4, 5}, work, embLeft, noKeys);
    takeLog();

    // The element under the cursor and holding the capture is removed mid-drag.
    stack.removeElement("a");
    // Neither up nor leave is sent to an element that is being removed.
    EXPECT_EQ(takeLog(), (Log{"a freed"}));
    EXPECT_EQ(stack.capturingElement(), nullptr);
    EXPECT_EQ(stack.elementUnderCursor(), nullptr);
    TRectangleList areas;
    stack.collectAreasToRender(QStringLiteral("workWindow"), areas);
    ASSERT_EQ(areas.count(), 1);
    EXPECT_EQ(areas.get(0), TRectangle::fromValues(3, 4, 5, 6));
    // The drag goes on without reaching it.
    stack.cursorMove({1, 1}, work);
    stack.cursorUp({1, 1}, work, embLeft, noKeys);
    // The release gives kept another enter but no up, as it was never pressed.
    EXPECT_EQ(takeLog(), (Log{"kept enter", "kept move", "kept enter"}));

    // An element the stack does not own survives its removal.
    stack.removeElement("kept");
    EXPECT_EQ(takeLog(), (Log{}));
    // The element outlives its place in the stack, so it must not keep a pointer to the stack's
    // recorder.
    EXPECT_EQ(keep->updateAreaRecorder(), nullptr);
}

TEST_F(CanvasElementStackTest, AnElementMayRemoveItselfFromItsOwnHandler)
{
    TProbeElement* a = add("a", 10, TRectangle::fromValues(0, 0, 10, 10));
    // Replaces the logging handler, which is why no down entry appears. The element is deleted
    // while its handler runs, so neither the stack nor this test may use it after the call.
    a->setCursorDownEventHandler([this](TCanvasElement& element, TPoint, ICanvasViewInformation&,
                                        TExtendedMouseButton, TShiftState) { stack.removeElement(element.id()); });
    stack.cursorDown({5, 5}, work, embLeft, noKeys);
    // These three calls would reach the deleted element if the stack still kept it as pressed or
    // hovered.
    stack.cursorMove({6, 6}, work);
    stack.cursorUp({6, 6}, work, embLeft, noKeys);
    stack.cursorLeave();
    EXPECT_EQ(takeLog(), (Log{"a enter", "a freed"}));
    EXPECT_TRUE(stack.elements().empty());
}

TEST_F(CanvasElementStackTest, LeavingTheViewEndsTheCaptureAndTellsEachElementOnce)
{
    add("a", 10, TRectangle::fromValues(0, 0, 10, 10));
    stack.cursorDown({5, 5}, work, embLeft, noKeys);
    takeLog();
    // The element is both capturing and under the cursor and still gets a single leave, with no
    // up.
    stack.cursorLeave();
    EXPECT_EQ(takeLog(), (Log{"a leave"}));
    EXPECT_EQ(stack.capturingElement(), nullptr);
    EXPECT_EQ(stack.elementUnderCursor(), nullptr);
    EXPECT_FALSE(stack.findElement("a")->mouseOver());
}

TEST_F(CanvasElementStackTest, DrawingFollowsVisibilityViewAndZOrder)
{
    add("top", 30, {});
    TProbeElement* workOnly = add("workOnly", 10, {});
    workOnly->hiddenIn << QStringLiteral("previewWindow");
    TProbeElement* disabled = add("disabled", 20, {});
    // Disabling takes an element out of hit tests but not out of drawing.
    disabled->setEnabled(false);
    TProbeElement* hidden = add("hidden", 5, {});
    hidden->setVisible(false);
    // Drawn from the lowest z-order to the highest, so that later elements cover earlier ones.
    EXPECT_EQ(drawnIn(work), (Log{"workOnly drawn in workWindow", "disabled drawn in workWindow",
                                  "top drawn in workWindow"}));
    EXPECT_EQ(drawnIn(preview), (Log{"disabled drawn in previewWindow", "top drawn in previewWindow"}));
}

TEST_F(CanvasElementStackTest, EqualZOrdersKeepTheOrderOfAdding)
{
    // The four equal orders are added with false and sorted afterwards together with a lower one:
    // the sort has to be stable, or they could change places.
    for (const char* id : {"first", "second", "third", "fourth"})
        stack.addElement(new TProbeElement(id, 100, log, {}), false);
    add("lowest", 1, {});
    stack.sortElements();
    EXPECT_EQ(drawnIn(work), (Log{"lowest drawn in workWindow", "first drawn in workWindow",
                                  "second drawn in workWindow", "third drawn in workWindow",
                                  "fourth drawn in workWindow"}));
}

TEST_F(CanvasElementStackTest, AViewBoundElementShowsInTheViewTheCursorEnteredLast)
{
    TProbeElement* bound = add("bound", 10, TRectangle::fromValues(1, 2, 3, 4));
    bound->setCanvasViewBound(true);
    // A view-bound element is drawn nowhere until the cursor enters a view.
    EXPECT_TRUE(drawnIn(work).empty());
    stack.finalizeRendering();

    stack.cursorEnter(preview);
    EXPECT_EQ(drawnIn(preview), (Log{"bound drawn in previewWindow"}));
    EXPECT_TRUE(drawnIn(work).empty());
    // Binding records the element's area under the new view.
    TRectangleList previewAreas;
    stack.collectAreasToRender(QStringLiteral("previewWindow"), previewAreas);
    EXPECT_EQ(previewAreas.count(), 1);
    stack.cursorLeave();
    // Leaving does not unbind, so the element stays in the view entered last.
    EXPECT_EQ(drawnIn(preview), (Log{"bound drawn in previewWindow"}));

    stack.unbindElements();
    EXPECT_EQ(bound->canvasViewInformation(), nullptr);
}

TEST_F(CanvasElementStackTest, ADestroyedViewUnbindsItselfFromEveryElement)
{
    TProbeElement* bound = add("bound", 10, TRectangle::fromValues(1, 2, 3, 4));
    bound->setCanvasViewBound(true);
    {
        // Ends with the block, and its destruction has to clear the element's pointer to it.
        TTestCanvasView shortLived(TRectangle::fromValues(0, 0, 10, 10), 1, QStringLiteral("previewWindow"));
        stack.cursorEnter(shortLived);
        EXPECT_EQ(bound->canvasViewInformation(), &shortLived);
    }
    EXPECT_EQ(bound->canvasViewInformation(), nullptr);
    // Asking the element about its view no longer reaches the destroyed one.
    bound->getProjectArea();
    EXPECT_EQ(bound->askedView, nullptr);
    // Both calls have to manage with an element whose view is gone.
    bound->setVisible(false);
    stack.unbindElements();
}

TEST_F(CanvasElementStackTest, StateChangesRecordTheFormerAreaUnderTheBoundView)
{
    TProbeElement* element = add("a", 10, TRectangle::fromValues(5, 6, 7, 8));
    element->setCanvasView(&work);
    stack.finalizeRendering();
    element->setVisible(true); // unchanged: nothing recorded
    EXPECT_EQ(stack.updateAreaRecorder().get(QStringLiteral("workWindow")), nullptr);
    // Hiding records the area the element covered, so the view can repaint what was behind it.
    // Disabling afterwards leaves the overall area the same.
    element->setVisible(false);
    element->setEnabled(false);
    ASSERT_NE(stack.updateAreaRecorder().get(QStringLiteral("workWindow")), nullptr);
    EXPECT_EQ(stack.updateAreaRecorder().get(QStringLiteral("workWindow"))->getOverallArea(),
              TRectangle::fromValues(5, 6, 7, 8));
    EXPECT_TRUE(element->planFullUpdate());
    // Bound to workWindow, the element adds nothing to the areas for every view.
    EXPECT_EQ(stack.updateAreaRecorder().get(), nullptr);

    stack.prepareRendering();
    stack.finalizeRendering();
    EXPECT_EQ(stack.updateAreaRecorder().get(QStringLiteral("workWindow")), nullptr);
}

TEST_F(CanvasElementStackTest, AnElementOfEveryViewRecordsItsFormerAreaForEveryView)
{
    // Hidden, disabled and removed: each change asks the element without a
    // view and records its area under the empty identifier.
    const auto recordedForEveryView = [this] {
        // Read before finalizeRendering(), which drops the list; clearing it lets the next change
        // start from nothing.
        const TRectangleList* areas = stack.updateAreaRecorder().get();
        const TRectangle overall = areas != nullptr ? areas->getOverallArea() : TRectangle();
        stack.finalizeRendering();
        return overall;
    };
    // Three areas that do not overlap, so each result can come from one element only.
    const TRectangle area = TRectangle::fromValues(5, 6, 7, 8);
    const TRectangle right = TRectangle::fromValues(15, 6, 7, 8);
    const TRectangle below = TRectangle::fromValues(5, 16, 7, 8);
    TProbeElement* hidden = add("hidden", 10, area);
    TProbeElement* disabled = add("disabled", 20, right);
    add("removed", 30, below);
    stack.finalizeRendering();

    hidden->setVisible(false);
    EXPECT_EQ(recordedForEveryView(), area);
    disabled->setEnabled(false);
    EXPECT_EQ(recordedForEveryView(), right);
    stack.removeElement("removed");
    EXPECT_EQ(recordedForEveryView(), below);
    // Nothing goes under a view's own identifier, as none of the three was bound.
    EXPECT_EQ(stack.updateAreaRecorder().get(QStringLiteral("workWindow")), nullptr);

    // Drawn again where it was: the views collect the areas of every view.
    hidden->setVisible(true);
    TRectangleList everyViewsAreas;
    stack.collectAreasToRender(QString(), everyViewsAreas);
    ASSERT_EQ(everyViewsAreas.count(), 1);
    EXPECT_EQ(everyViewsAreas.get(0), area);
}
