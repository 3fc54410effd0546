// The interactive quad: its elements in the element stack, the drag rules
// driven through the stack as a view would, the commit with its size
// refusal, the keys, cursors and hints.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "../../support/fake_ui_services.h"
#include "canvas/transformation_handle_canvas_overlay.h"
#include "core/text_table.h"
#include "platform/gui/key_state.h"
#include "tool_test_support.h"
#include "tools/framework/four_point_transformation_handler.h"

namespace {

using THandler = TFourPointTransformationHandler;

// Turns one handle's position into text, so that a single comparison covers both coordinates and a
// failure prints the whole point.
QString CornerText(const TFourPointTransformation& quad, THandleType handle)
{
    return PositionText(quad.getPosition(handle));
}

// Fixture that keeps one handler in the framework's element stack and drives it with cursor events
// through a fake view. The callbacks set in makeHandler record what the handler reports: the
// number of changes, whether the last one left the quad as it was, and a copy of the earlier state
// for each finalized change.
class FourPointHandlerTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        // The named shortcuts are set for the whole process while the table used here is a member
        // of the fixture. The earlier pointer is kept so that TearDown can put it back before this
        // table is destroyed.
        FPreviousShortcuts = NamedShortcuts();
        // Binds the two commands to known keys, so that the key tests do not rest on the default
        // bindings.
        shortcuts.setShortCut(QStringLiteral("miFlipFramesHorizontal"), ShortCut('H', {}));
        shortcuts.setShortCut(QStringLiteral("shortCutMoveObjectRight10px"), ShortCut('M', {}));
        SetNamedShortcuts(&shortcuts);
    }
    void TearDown() override
    {
        // The handler was built on the framework and has elements in its stack, so it has to go
        // before the base class tears down.
        handler.reset();
        SetNamedShortcuts(FPreviousShortcuts);
        ToolFrameworkTest::TearDown();
    }

    // A 60 x 40 quad with its top-left corner at (10.5, 10.5) and its centre
    // at (40, 30), elements shown and enabled.
    THandler& makeHandler(THandler::TMode mode)
    {
        handler.reset(); // its elements leave the stack before the next one's come
        handler = std::make_unique<THandler>(framework(), mode);
        handler->setup(stack(), TFloatPoint::from(10.2, 10.9), {60, 40}, {60, 40});
        handler->showCanvasElements();
        handler->enableElements();
        stack().cursorEnter(view); // binds the new elements to the view, as a cursor refresh does
        // The handler passes the last accepted quad and the current one. When it refuses a change
        // it restores the quad before this call, so the two are equal and lastChangeKeptState
        // becomes true.
        handler->setOnTransformationChanged(
            [this](const TFourPointTransformation& previous, TFourPointTransformation& current) {
                ++changes;
                lastChangeKeptState = previous.equals(current);
            });
        // The argument is a reference to a state the handler goes on using, so its contents are
        // copied for checks made after later changes.
        handler->setOnTransformationChangeFinalized([this](const TFourPointTransformation& previous) {
            finalized.push_back(std::make_unique<TFourPointTransformation>());
            finalized.back()->assign(previous);
        });
        return *handler;
    }

    // The fake view shows project pixel (x, y) at canvas (50 + x, 50 + y).
    static TPoint canvas(double x, double y) { return {50 + static_cast<int32_t>(x), 50 + static_cast<int32_t>(y)}; }
    void press(double x, double y, TExtendedMouseButton button = embLeft)
    {
        stack().cursorDown(canvas(x, y), view, button, {});
    }
    void move(double x, double y) { stack().cursorMove(canvas(x, y), view); }
    void release(double x, double y, TExtendedMouseButton button = embLeft)
    {
        stack().cursorUp(canvas(x, y), view, button, {});
    }
    // A whole drag. The first move hovers over the start point, which makes the handle there
    // active before the button goes down.
    void drag(double x0, double y0, double x1, double y1, TExtendedMouseButton button = embLeft)
    {
        move(x0, y0);
        press(x0, y0, button);
        move(x1, y1);
        release(x1, y1, button);
    }
    // Sends the key event to a plain widget and not to the handler. The tests give Shift and Alt
    // this way, but Ctrl through ui.controlDown.
    void key(Qt::Key qtKey, bool down)
    {
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
    }
    TFourPointTransformation& quad() { return handler->transformation(); }

    TFakeUiServices ui;
    TKeyStateTracker tracker;
    QWidget target;
    TDefaultNamedShortcuts shortcuts;
    TFakeCanvasView view;
    std::unique_ptr<THandler> handler;
    int changes = 0;
    // True when the last reported change had equal states before and after, which is how a refused
    // change shows.
    bool lastChangeKeptState = false;
    // One entry for each finalized change, holding the quad as it was before that change.
    std::vector<std::unique_ptr<TFourPointTransformation>> finalized;

private:
    INamedShortcuts* FPreviousShortcuts = nullptr;
};

TEST_F(FourPointHandlerTest, EachModePutsItsHandlesIntoTheStackAndTearDownTakesThemOut)
{
    const struct
    {
        THandler::TMode mode;
        // Bit h stands for handle type h, as the test 1 << h below uses it. 1022 has bits 1 to 9
        // set, 510 bits 1 to 8, 512 bit 9 alone, and 340 = 4 + 16 + 64 + 256 has bits 2, 4, 6 and
        // 8.
        uint16_t mask;
    } cases[] = {{THandler::fptmFree, 1022},
                 {THandler::fptmRotateOnly, 512},
                 {THandler::fptmSkewOnly, 340},
                 {THandler::fptmResizeOnly, 510},
                 {THandler::fptmOrthogonalResizeAndCenteredRotateOnly, 510}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(THandler::handleMaskOf(c.mode), c.mask);
        const size_t before = stack().elements().size();
        THandler local(framework(), c.mode);
        EXPECT_FALSE(local.interactionElement().visible()) << "created hidden";
        EXPECT_FALSE(local.interactionElement().enabled()) << "and disabled";
        local.setup(stack(), TFloatPoint::from(3, 4), {5, 5}, {5, 5});
        int handles = 0;
        for (uint8_t h = hetTopLeft; h <= hetReferencePoint; ++h) {
            const auto handle = static_cast<THandleType>(h);
            TCanvasElement* element = stack().findElement(THandler::handleElementId(handle));
            ASSERT_EQ(element != nullptr, (c.mask & (1 << h)) != 0) << int(h);
            if (element == nullptr)
                continue;
            ++handles;
            // The edges have position 20000, the interaction area 20001 and the handles start
            // above both, so a handle ranks before the area it overlaps. The reference point gets
            // 20022, clear of the other handles, because it can lie on the same spot as one of
            // them.
            EXPECT_EQ(element->zOrderPosition(), handle == hetReferencePoint ? 20022 : 20002 + h);
            EXPECT_EQ(THandler::handleTypeOfElementId(element->id()), h);
            EXPECT_FALSE(element->autoFree());
        }
        for (const QString& id : {THandler::TopEdgeId, THandler::RightEdgeId, THandler::BottomEdgeId,
                                  THandler::LeftEdgeId})
            EXPECT_EQ(stack().findElement(id)->zOrderPosition(), 20000);
        EXPECT_EQ(stack().findElement(THandler::InteractionId)->zOrderPosition(), 20001);
        // An id that belongs to no handle gives 255, which lies outside the range of handle types
        // looped over above.
        EXPECT_EQ(THandler::handleTypeOfElementId(THandler::InteractionId), 255);
        // The 5 are the four edges and the interaction area, which are present in each mode
        // whatever the mask says.
        EXPECT_EQ(stack().elements().size(), before + 5 + handles);
        local.tearDown();
        EXPECT_EQ(stack().elements().size(), before);
        EXPECT_EQ(local.canvasElementStack(), nullptr);
    }
}

TEST_F(FourPointHandlerTest, SetupPlacesTheQuadOnPixelCentresAndTheHandlesOnIt)
{
    makeHandler(THandler::fptmFree);
    EXPECT_EQ(CornerText(quad(), hetTopLeft), "10.5,10.5");
    // Corners lie on pixel centres, so the far corner is size minus one away: 10.5 + 60 - 1 = 69.5
    // and 10.5 + 40 - 1 = 49.5. The start (10.2, 10.9) was first snapped to (10.5, 10.5).
    EXPECT_EQ(CornerText(quad(), hetBottomRight), "69.5,49.5");
    EXPECT_EQ(PositionText(handler->handleOverlay(hetBottomRight)->projectPos()), "69.5,49.5");
    EXPECT_EQ(PositionText(handler->handleOverlay(hetReferencePoint)->projectPos()), "40,30");
    EXPECT_EQ(changes, 0) << "nothing changed yet";
}

TEST_F(FourPointHandlerTest, CornerDragScalesFromThePressStateAndFinalizesWithIt)
{
    makeHandler(THandler::fptmFree);
    move(10, 10);
    EXPECT_EQ(handler->getActiveHandle(), hetTopLeft);
    press(10, 10);
    move(6, 6);
    move(5, 8); // each step starts again from the press state
    // The corner takes the cursor's position itself, not the distance dragged. The press at 10 was
    // half a pixel off the corner at 10.5, yet the result is 5 and not 5.5.
    EXPECT_EQ(CornerText(quad(), hetTopLeft), "5,8");
    EXPECT_EQ(CornerText(quad(), hetBottomRight), "69.5,49.5") << "the opposite corner stays";
    EXPECT_TRUE(finalized.empty());
    release(5, 8);
    ASSERT_EQ(finalized.size(), 1u);
    EXPECT_EQ(CornerText(*finalized[0], hetTopLeft), "10.5,10.5");
    // After the release the new quad is the accepted state, from which the next change starts.
    EXPECT_EQ(CornerText(handler->previousTransformation(), hetTopLeft), "5,8");
}

TEST_F(FourPointHandlerTest, OversizedOrCornerlessQuadsAreRefused)
{
    makeHandler(THandler::fptmFree);
    move(69, 49);
    press(69, 49);
    move(100, 49);
    EXPECT_EQ(CornerText(quad(), hetBottomRight), "100,49");
    const int before = changes;
    // Rejection happens during the drag, not at the release: the quad goes back to the state
    // accepted at (100, 49), and the callback is still called once.
    move(40000, 49); // 40000 pixels wide
    EXPECT_EQ(CornerText(quad(), hetBottomRight), "100,49") << "the last accepted state";
    EXPECT_EQ(changes, before + 1) << "the change is still reported";
    EXPECT_TRUE(lastChangeKeptState);
    // Releasing at the refused position keeps the accepted quad, so the loop below starts with its
    // right edge at x = 100.
    release(40000, 49);

    // Parallel lines give NaN corners, nearly parallel ones infinite ones;
    // the size of such a quad cannot be judged, so it is refused as well.
    for (const TFloatPoint& lost : {TFloatPoint::asEmpty(), TFloatPoint::from(HUGE_VAL, 10)}) {
        // Writes the corner directly, past the drag code, so that updateTransformation alone has
        // to detect the bad quad and restore the previous one.
        quad().setPosition(hetTopRight, lost);
        handler->updateTransformation();
        EXPECT_EQ(CornerText(quad(), hetTopRight), "100,10.5");
        EXPECT_TRUE(quad().equals(handler->previousTransformation()));
    }
}

TEST_F(FourPointHandlerTest, CtrlOnACornerInResizeOnlyModeDoesNothing)
{
    makeHandler(THandler::fptmResizeOnly);
    ui.controlDown = true;
    move(10, 10);
    press(10, 10);
    move(3, 2);
    EXPECT_EQ(CornerText(quad(), hetTopLeft), "10.5,10.5");
    release(3, 2);
    // A drag that changed nothing is not finalized either, so a listener gets no empty step.
    EXPECT_TRUE(finalized.empty());

    // In the free mode the same drag moves the corner alone.
    makeHandler(THandler::fptmFree);
    // ui.controlDown is still set from above, and makeHandler does not touch it, so this is a Ctrl
    // drag too.
    drag(10, 10, 3, 2);
    EXPECT_EQ(CornerText(quad(), hetTopLeft), "3,2");
    EXPECT_EQ(CornerText(quad(), hetTopRight), "69.5,10.5");
}

TEST_F(FourPointHandlerTest, RotationDragsTurnToTheDraggedAngleWithShiftAndCtrl)
{
    // From a quad already at 30 degrees, a drag of atan(12 / 38) = 17.5
    // degrees about the reference point (40, 30).
    const double dragged = std::atan2(12.0, 38.0) * 180 / M_PI;
    const struct
    {
        Qt::Key key;
        bool ctrl;
        double orientation;
    } cases[] = {{Qt::Key_unknown, false, 30 + dragged}, {Qt::Key_Shift, false, 15}, {Qt::Key_unknown, true, 17}};
    // The drag runs from (100, 30), at angle 0 as seen from the reference point, to (78, 18),
    // which is 38 right and 12 up. Without a key the 17.5 degrees are added to the existing 30.
    // With Shift or Ctrl the dragged angle replaces the 30: Shift gives 15, and Ctrl drops the
    // fraction and gives 17.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        makeHandler(THandler::fptmFree);
        quad().rotate(30);
        // Makes the 30 degrees the accepted state, so that the drag starts from them.
        handler->updateTransformation();
        if (c.key != Qt::Key_unknown)
            key(c.key, true);
        ui.controlDown = c.ctrl;
        move(100, 30);
        EXPECT_EQ(handler->getCursor(), THandler::crRotation) << "outside the quad";
        press(100, 30);
        move(78, 18);
        release(78, 18);
        EXPECT_NEAR(quad().getRotationAngleToRightEdgeCenter(), c.orientation, 1e-6);
        EXPECT_EQ(PositionText(quad().getPosition(hetReferencePoint)), "40,30");
        // The key state lives outside the handler and outlasts it, so a Shift left down would leak
        // into the next case.
        if (c.key != Qt::Key_unknown)
            key(c.key, false);
        ui.controlDown = false;
    }
}

TEST_F(FourPointHandlerTest, MovesGoInWholePixelsOrAlongTheDiagonalsWithShift)
{
    makeHandler(THandler::fptmFree);
    QStringList stamps;
    handler->setOnStamp([&stamps](const TFloatPoint& position) {
        stamps << PositionText(position);
        return true;
    });
    move(25, 20);
    EXPECT_TRUE(handler->isCursorInObjectArea());
    EXPECT_EQ(handler->getCursor(), THandler::crMove);
    press(25, 20);
    move(28, 21);
    move(30, 22);
    release(30, 22);
    EXPECT_EQ(stamps, QStringList{"25,20"}) << "one stamp at the start of the move";
    // The offset from press to release is (30 - 25, 22 - 20) = (5, 2), added to (10.5, 10.5).
    // Whole-pixel offsets keep the corners on pixel centres.
    EXPECT_EQ(CornerText(quad(), hetTopLeft), "15.5,12.5");

    key(Qt::Key_Shift, true);
    drag(30, 22, 40, 31); // nearest to the 135-degree line (down-right on screen)
    key(Qt::Key_Shift, false);
    // The offset (10, 9) is projected onto the diagonal, which gives (10 + 9) / 2 = 9.5 on both
    // axes: 15.5 + 9.5 = 25 and 12.5 + 9.5 = 22. Moves with Shift can therefore leave the pixel
    // centres.
    EXPECT_EQ(CornerText(quad(), hetTopLeft), "25,22");
    EXPECT_EQ(stamps, (QStringList{"25,20", "30,22"})) << "every move stamps once where it started";
}

TEST_F(FourPointHandlerTest, ReleasesSetTheReferencePoint)
{
    makeHandler(THandler::fptmRotateOnly);
    // Alt + click inside the object puts the point there, undocked.
    key(Qt::Key_Alt, true);
    // Start and end are the same, so this is a click, and the release sets the point.
    drag(20, 20, 20, 20);
    key(Qt::Key_Alt, false);
    EXPECT_EQ(PositionText(quad().getPosition(hetReferencePoint)), "20,20");
    EXPECT_EQ(quad().getReferencePointDock(), rpdNone);

    // The right button moves the object, even in rotate-only mode, and its
    // release docks the point to the centre again.
    drag(100, 12, 104, 12, embRight);
    EXPECT_EQ(CornerText(quad(), hetTopLeft), "14.5,10.5");
    EXPECT_EQ(quad().getReferencePointDock(), rpdCenter);
    // The move by 4 takes the centre from 40 to 44. The point follows the centre and no longer the
    // spot set by the click.
    EXPECT_EQ(PositionText(quad().getPosition(hetReferencePoint)), "44,30");
}

TEST_F(FourPointHandlerTest, KeysActOnTheQuadAndAKeyboardFlipReportsThePreFlipState)
{
    makeHandler(THandler::fptmFree);
    EXPECT_TRUE(handler->processKeyToggle('M', {}, true));
    EXPECT_EQ(CornerText(quad(), hetTopLeft), "20.5,10.5");
    int optionChanges = 0;
    handler->setOnOperationOptionsChanged([&optionChanges] { ++optionChanges; });
    // Drops whatever the key move reported, so that the single entry expected below must come from
    // the flip.
    finalized.clear();
    EXPECT_TRUE(handler->processKeyToggle('H', {}, true));
    EXPECT_EQ(optionChanges, 1);
    // The reference point is now at x = 50, since the quad spans 20.5 to 79.5. The corner lands at
    // 2 * 50 - 20.5 = 79.5.
    EXPECT_EQ(CornerText(quad(), hetTopLeft), "79.5,10.5") << "mirrored at the reference point";
    ASSERT_EQ(finalized.size(), 1u);
    EXPECT_EQ(CornerText(*finalized[0], hetTopLeft), "20.5,10.5");
    EXPECT_FALSE(handler->processKeyToggle('H', {}, false)) << "releases only refresh the options";
    EXPECT_EQ(optionChanges, 2);

    // Outside the free mode the flip is not handled, yet the key stays claimed.
    makeHandler(THandler::fptmResizeOnly);
    EXPECT_FALSE(handler->processKeyToggle('H', {}, true));
    EXPECT_EQ(CornerText(quad(), hetTopLeft), "10.5,10.5");
    // The claim depends on the binding and not on the mode: H is bound to the flip, Q to nothing.
    EXPECT_TRUE(handler->isShortCutUsed(ShortCut('H', {})));
    EXPECT_FALSE(handler->isShortCutUsed(ShortCut('Q', {})));
}

TEST_F(FourPointHandlerTest, CursorsAndHintsFollowTheHandleAndTheKeys)
{
    makeHandler(THandler::fptmFree);
    move(10, 10); // top-left corner: edges at 0 and 90 degrees
    // The resize cursor of a corner points along the bisector of its two edges, here (0 + 90) / 2
    // = 45 degrees.
    EXPECT_EQ(handler->getCursor(), THandler::crSizeAlong45);
    EXPECT_EQ(handler->getHint(), GetText("STRING_CONST.tool.fourPointTransformations.cornerHandle.usage.hint"));
    ui.controlDown = true;
    // No cursor move comes between, so getCursor reads the Ctrl state at the time of the call.
    EXPECT_EQ(handler->getCursor(), THandler::crFreeMove);
    ui.controlDown = false;
    move(40, 10); // top centre
    EXPECT_EQ(handler->getCursor(), THandler::crSizeAlong0);
    move(40, 30);
    EXPECT_EQ(handler->getActiveHandle(), hetReferencePoint);
    EXPECT_EQ(handler->getCursor(), THandler::crReferencePoint);
    move(150, 80);
    EXPECT_TRUE(handler->isNoHandleActive());
    EXPECT_EQ(handler->getHint(), GetText("STRING_CONST.tool.fourPointTransformations.rotation.usage.hint"));

    makeHandler(THandler::fptmSkewOnly);
    move(40, 10);
    EXPECT_EQ(handler->getCursor(), THandler::crSkew);
    move(150, 80);
    EXPECT_EQ(handler->getCursor(), THandler::crMove) << "no rotation in this mode";
    EXPECT_TRUE(handler->getHint().isEmpty());
}

} // namespace
