/*
 * Checks which waiting events a newly queued one displaces, which values the event constructors
 * fill in, and how the answer to a message popup gets back to its sender. The replacement tests
 * put events into a queue of their own, remember them by address and then drain the queue, so the
 * resulting list shows both the survivors and their order. The popup tests use the global queue
 * instead, with a fake set of UI services giving the answer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/ui_events.h"
#include "support/fake_ui_services.h"

namespace {

// Queues events and reports which of them are still waiting, by address.
class UiEventReplacementTest : public ::testing::Test
{
protected:
    template <typename TEvent>
    const TAppEvent* enqueue(std::unique_ptr<TEvent> event)
    {
        // Read before the move, which leaves the pointer null. The address serves for comparison
        // only, since the queue may already have dropped the event.
        const TAppEvent* address = event.get();
        queue.enqueue(std::move(event));
        return address;
    }
    // Empties the queue by processing it with a handler that accepts everything. A second call in
    // the same test therefore sees only what was queued after the first.
    std::vector<const TAppEvent*> waiting()
    {
        std::vector<const TAppEvent*> seen;
        auto probe = std::make_unique<TEmbeddedAppEventHandler>();
        probe->onEmbeddedAppEventCanProcess = [](const TAppEvent&) { return true; };
        probe->onEmbeddedAppEventProcess = [&seen](TAppEvent& e) { seen.push_back(&e); };
        TAppEventHandler* handle = queue.addHandler(std::move(probe));
        queue.processQueuedEvents();
        // The probe writes into a local list, so it must leave the queue before this method
        // returns.
        queue.removeHandler(handle);
        return seen;
    }
    static std::unique_ptr<TUiUpdateEvent> update(TUiUpdateElementsSet elements)
    {
        return std::make_unique<TUiUpdateEvent>(elements);
    }
    static std::unique_ptr<TRenderCanvasEvent> render(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        return std::make_unique<TRenderCanvasEvent>(TRectangle::fromValues(left, top, width, height));
    }

    TAppEventQueue queue;
};

using Waiting = std::vector<const TAppEvent*>;

TEST_F(UiEventReplacementTest, UiUpdateReplacesSubsetsOnly)
{
    const auto* a = enqueue(update({ueLayers}));
    const auto* ab = enqueue(update({ueLayers, ueColorPalettes}));
    // The newer set contains the older one, so the older event adds nothing and goes.
    EXPECT_EQ(waiting(), (Waiting{ab}));
    (void)a;

    // The other way round both stay: the later {ueLayers} does not cover ueColorPalettes, and it
    // is not dropped for being covered by a waiting event either.
    const auto* ab2 = enqueue(update({ueLayers, ueColorPalettes}));
    const auto* a2 = enqueue(update({ueLayers}));
    EXPECT_EQ(waiting(), (Waiting{ab2, a2}));
}

TEST_F(UiEventReplacementTest, UiUpdateDropsEveryCoveredWaitingUpdate)
{
    enqueue(update({ueLayers}));
    enqueue(update({ueColorPalettes}));
    const auto* ab = enqueue(update({ueLayers, ueColorPalettes}));
    EXPECT_EQ(waiting(), (Waiting{ab}));
}

TEST_F(UiEventReplacementTest, EmptyAndFullElementSets)
{
    // An empty set covers another empty set but not {ueDimensions}, so only the first empty update
    // disappears.
    const auto* some = enqueue(update({ueDimensions}));
    enqueue(update({}));
    const auto* empty = enqueue(update({}));
    EXPECT_EQ(waiting(), (Waiting{some, empty}));

    enqueue(update({ueDimensions}));
    enqueue(update({}));
    enqueue(update({uePatternDrawingModeChanged}));
    // The full set covers each of the three waiting updates, the empty one included.
    const auto* all = enqueue(update(TUiUpdateElementsSet::all()));
    EXPECT_EQ(waiting(), (Waiting{all}));
}

TEST_F(UiEventReplacementTest, EventsOfOtherKindsAreNotReplaced)
{
    const auto* renderEvent = enqueue(render(0, 0, 10, 10));
    const auto* sizeEvent = enqueue(std::make_unique<TObjectSizeInfoEvent>(1, 2));
    const auto* all = enqueue(update(TUiUpdateElementsSet::all()));
    // Spans -100 to 899 both ways and so encloses the small area of 0 to 9.
    const auto* bigRender = enqueue(render(-100, -100, 1000, 1000));
    // The big render replaces the small one, never the update or the size report.
    EXPECT_EQ(waiting(), (Waiting{sizeEvent, all, bigRender}));
    (void)renderEvent;
}

TEST_F(UiEventReplacementTest, RenderRequestReplacesAreasInsideItsOwn)
{
    enqueue(render(2, 2, 3, 3));                     // inside: replaced
    // Covers pixels 8 to 11, while the later area ends at 9. Being only partly inside, it has to
    // stay, or its outer part would not be redrawn.
    const auto* overlap = enqueue(render(8, 8, 4, 4)); // reaches one pixel outside
    enqueue(render(0, 0, 10, 10));                   // equal area: replaced by the newer
    const auto* newest = enqueue(render(0, 0, 10, 10));
    EXPECT_EQ(waiting(), (Waiting{overlap, newest}));
}

TEST_F(UiEventReplacementTest, ObjectSizeReportsReplaceOnlyTheSameElements)
{
    // Carries size and length. The later size-only reports replace each other but leave this one,
    // or its length would be lost.
    const auto* withLength = enqueue(std::make_unique<TObjectSizeInfoEvent>(3, 4, int32_t{5}));
    enqueue(std::make_unique<TObjectSizeInfoEvent>(1, 1));
    const auto* sizeOnly = enqueue(std::make_unique<TObjectSizeInfoEvent>(2, 2));
    EXPECT_EQ(waiting(), (Waiting{withLength, sizeOnly}));
}

TEST_F(UiEventReplacementTest, ColourChangesReplaceEachOther)
{
    enqueue(std::make_unique<TDrawingColorChangedEvent>());
    // Queued between two drawing colour changes, it neither stops the second from replacing the
    // first nor is replaced itself.
    const auto* under = enqueue(std::make_unique<TColorUnderCursorChangedEvent>(1, 255));
    const auto* newest = enqueue(std::make_unique<TDrawingColorChangedEvent>());
    EXPECT_EQ(waiting(), (Waiting{under, newest}));
}

TEST_F(UiEventReplacementTest, CursorUpdateReplacesOnlyCursorUpdates)
{
    enqueue(std::make_unique<TCursorUpdateEvent>());
    const auto* updateEvent = enqueue(update({ueLayers}));
    const auto* renderEvent = enqueue(render(0, 0, 1, 1));
    // Takes the first cursor update out from before the other two events and lines up at the end,
    // not in the old place.
    const auto* cursor = enqueue(std::make_unique<TCursorUpdateEvent>());
    EXPECT_EQ(waiting(), (Waiting{updateEvent, renderEvent, cursor}));
}

TEST_F(UiEventReplacementTest, InformationEventsReplaceNothing)
{
    // Even two equal, empty reports are both delivered.
    const auto* first = enqueue(std::make_unique<TCursorPositionInfoEvent>());
    const auto* second = enqueue(std::make_unique<TCursorPositionInfoEvent>());
    const auto* start = enqueue(std::make_unique<TObjectStartEndInfoEvent>());
    const auto* startAgain = enqueue(std::make_unique<TObjectStartEndInfoEvent>());
    EXPECT_EQ(waiting(), (Waiting{first, second, start, startAgain}));
}

TEST(UiEvents, ConstructorsFillTheirValues)
{
    const TUiUpdateEvent withSender(&UiUpdateElementCount, {ueLayers});
    // The sender is only compared by address, so any object will do here.
    EXPECT_EQ(withSender.sender(), &UiUpdateElementCount);
    EXPECT_TRUE(withSender.elements().contains(ueLayers));
    EXPECT_EQ(TUiUpdateEvent({ueLayers}).sender(), nullptr);

    EXPECT_TRUE(TCursorPositionInfoEvent().isEmpty());
    // A position of (0, 0) counts as given: emptiness depends on how the event was made, not on
    // its coordinates.
    const TCursorPositionInfoEvent atOrigin(TFloatPoint::from(0, 0), true);
    EXPECT_FALSE(atOrigin.isEmpty());
    EXPECT_TRUE(atOrigin.showFraction());

    EXPECT_TRUE(TObjectStartEndInfoEvent().isEmpty());
    const TObjectStartEndInfoEvent fromFloats(TFloatPoint::from(0, 0), TFloatPoint::from(3, 5));
    EXPECT_DOUBLE_EQ(fromFloats.centerPosition().Fx, 1.5);
    EXPECT_DOUBLE_EQ(fromFloats.centerPosition().Fy, 2.5);
    EXPECT_FALSE(fromFloats.isEmpty());

    const TObjectStartEndInfoEvent fromRectangle(TRectangle::fromValues(2, 3, 4, 5));
    EXPECT_DOUBLE_EQ(fromRectangle.startPosition().Fx, 2);
    EXPECT_DOUBLE_EQ(fromRectangle.startPosition().Fy, 3);
    // The end is the last pixel inside, not the edge after it: 2 + 4 - 1 = 5 and 3 + 5 - 1 = 7.
    // The centre follows from it as (2 + 5) / 2 = 3.5.
    EXPECT_DOUBLE_EQ(fromRectangle.endPosition().Fx, 5);
    EXPECT_DOUBLE_EQ(fromRectangle.endPosition().Fy, 7);
    EXPECT_DOUBLE_EQ(fromRectangle.centerPosition().Fx, 3.5);

    // There is no last pixel here, and the end is given as 0, not -1.
    const TObjectStartEndInfoEvent fromEmpty(TRectangle::emptyRectangle());
    EXPECT_DOUBLE_EQ(fromEmpty.endPosition().Fx, 0);
    EXPECT_DOUBLE_EQ(fromEmpty.endPosition().Fy, 0);
}

TEST(UiEvents, ObjectSizeReportsNameTheirMeaningfulValues)
{
    EXPECT_TRUE(TObjectSizeInfoEvent().elements().isEmpty());

    const TObjectSizeInfoEvent fromRectangle(TRectangle::fromValues(1, 1, 6, 7));
    EXPECT_EQ(fromRectangle.width(), 6);
    EXPECT_EQ(fromRectangle.height(), 7);
    EXPECT_EQ(fromRectangle.elements(), TObjectSizeInfoElements{osieSize});

    const TObjectSizeInfoEvent fromPoint(TPoint{8, 9});
    EXPECT_EQ(fromPoint.width(), 8);
    EXPECT_EQ(fromPoint.height(), 9);

    // The type of the third argument decides its meaning: an int32_t is a length, a double such as
    // 45.5 below is an angle.
    const TObjectSizeInfoEvent withLength(1, 2, int32_t{3});
    EXPECT_EQ(withLength.length(), 3);
    EXPECT_EQ(withLength.elements(), (TObjectSizeInfoElements{osieSize, osieLength}));

    TObjectSizeInfoEvent withAngle(1, 2, 45.5);
    EXPECT_DOUBLE_EQ(withAngle.angle(), 45.5);
    EXPECT_EQ(withAngle.elements(), (TObjectSizeInfoElements{osieSize, osieAngle}));
    withAngle.setWidth(10);
    EXPECT_EQ(withAngle.width(), 10);
}

// The message-popup handler on the global bus, with a stand-in dialog.
class MessagePopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The queue has to exist before the popup handler joins it, and TearDown goes in reverse.
        InitializeAppEventQueue();
        InitializeUiEvents();
    }
    void TearDown() override
    {
        TearDownUiEvents();
        TearDownAppEventQueue();
    }
};

TEST_F(MessagePopupTest, AnswerComesBackThroughTheEvent)
{
    TFakeUiServices ui;
    ui.messageAnswer = mrYes;
    TMessagePopupEvent popup("Continue?", mtConfirmation, {mbYes, mbNo});
    EXPECT_EQ(popup.msgDlgResult(), 0);
    // Handled during the call instead of being queued, so the popup can live on the stack and
    // holds its answer on return.
    AppEventQueue()->process(&popup, false);
    EXPECT_EQ(popup.msgDlgResult(), mrYes);
    ASSERT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(ui.shownMessages[0].text, "Continue?");
    EXPECT_EQ(ui.shownMessages[0].type, mtConfirmation);
    EXPECT_TRUE(ui.shownMessages[0].buttons.contains(mbNo));
    EXPECT_FALSE(ui.shownMessages[0].buttons.contains(mbOK));
}

TEST_F(MessagePopupTest, WithoutDialogOrHandlerTheAnswerStaysZero)
{
    // No fake services exist yet, so the handler has no dialog to ask and the result keeps its
    // initial 0.
    TMessagePopupEvent popup("Note", mtInformation, {mbOK});
    AppEventQueue()->process(&popup, false);
    EXPECT_EQ(popup.msgDlgResult(), 0);

    TFakeUiServices ui;
    ui.messageAnswer = mrOk;
    // Now a dialog is there but no handler: an mrOk would show that the popup still reached it.
    // The fixture repeats this teardown afterwards.
    TearDownUiEvents();
    AppEventQueue()->process(&popup, false);
    EXPECT_EQ(popup.msgDlgResult(), 0);
}

TEST_F(MessagePopupTest, HandlerTakesOnlyPopups)
{
    TMessagePopupEventHandler handler;
    EXPECT_TRUE(handler.canProcess(TMessagePopupEvent("x", mtError, {mbOK})));
    EXPECT_FALSE(handler.canProcess(TCursorUpdateEvent()));
}

} // namespace
