/*
 * Checks how pen pressure is turned into brush size, brush scale, animation frame, paint mode
 * amount, opacity, halftone and gradient values. The first fixture drives a translator directly
 * over a fake tablet; the second sends keys and pressure through the drawing framework to a
 * translator installed for the whole program. In both, the translator reaches its tablet, tool and
 * settings through callbacks, so a test can change these after construction. Pressure is first
 * stretched from the 10..90 % range to 0..1 and then mapped between the two ends of a setting. The
 * event queue must exist before the translator and outlive it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/app_event_queue.h"
#include "core/preference_records.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project_events.h"
#include "platform/gui/drawing_tablet.h"
#include "canvas/input_utils.h"
#include "core/shared_drawing_state.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/pen_pressure_translator.h"
#include "tools/framework/tool_events.h"
#include "tools/framework/tool_test_support.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTabletEvent>

namespace {

// Presence is a plain switch here; the pen and button states are base class fields that the tests
// set directly.
class TFakeTablet : public TAbstractDrawingTablet
{
public:
    bool isTabletPresent() const override { return present; }
    bool present = true;
};

// A translator over a fake tablet (pen on the surface), a tool that takes
// pressure and its own settings: pressure 10..90 %, every mapping off.
class PenPressureTranslatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The translator reacts to events from this queue, so the queue comes up first and is torn
        // down last.
        InitializeAppEventQueue();
        tablet.FPenOnSurface = true;
        settings.minPressure = 10;
        settings.maxPressure = 90;
        TPenPressureTranslator::TEnvironment environment;
        // Reads withTablet at each call, so a test can take the tablet away while the translator
        // lives.
        environment.tablet = [this]() -> const TAbstractDrawingTablet* { return withTablet ? &tablet : nullptr; };
        environment.currentToolSupportsPressure = [this] { return toolSupportsPressure; };
        // The explicit reference return type matters: with a deduced type the lambda would return
        // a copy, and ranges written by the translator would not reach the fixture's settings.
        environment.settings = [this]() -> TPenTabletSettings& { return settings; };
        translator = std::make_unique<TPenPressureTranslator>(environment);
    }
    void TearDown() override
    {
        translator.reset();
        TearDownAppEventQueue();
    }

    // The button state is a bit mask; this sets the eraser bit alone or clears all the buttons.
    void pressEraser(bool down) { tablet.FButtonState = down ? uint8_t(1u << pbEraser) : uint8_t(0); }

    TFakeTablet tablet;
    bool withTablet = true;
    bool toolSupportsPressure = true;
    TPenTabletSettings settings;
    std::unique_ptr<TPenPressureTranslator> translator;
};

TEST_F(PenPressureTranslatorTest, LockLetsPressureOnlyRiseAndUnlockAppliesTheLastLowerValue)
{
    translator->setLockPressure(true);
    // 0.5 is taken, 0.3 is held back as lower, and 0.7 rises through. The held 0.3 survives that
    // rise and becomes the pressure on unlocking.
    for (double pressure : {0.5, 0.3, 0.7})
        translator->setPressure(pressure);
    EXPECT_DOUBLE_EQ(translator->pressure(), 0.7);
    translator->setLockPressure(false);
    EXPECT_DOUBLE_EQ(translator->pressure(), 0.3);

    // 0 gets through the lock and forgets the kept value.
    translator->setLockPressure(true);
    translator->setPressure(0.2);
    translator->setPressure(0);
    EXPECT_DOUBLE_EQ(translator->pressure(), 0);
    // Unlocking now gives 0, neither the forgotten 0.2 nor this 0.6.
    translator->setPressure(0.6);
    translator->setLockPressure(false);
    EXPECT_DOUBLE_EQ(translator->pressure(), 0);
}

TEST_F(PenPressureTranslatorTest, BrushSizeFollowsPressureRoundingHalvesAwayFromZero)
{
    // The fields are enabled, the value at the lowest pressure and the value at the highest. With
    // 10..90 %, 0.30 becomes (0.30 - 0.10) / 0.80 = 0.25, and 1 + 7 x 0.25 = 2.75 rounds to 3.
    // Pressures outside the range, such as 0.05 and 0.95, give the ends 1 and 8.
    settings.brushSizePressureSetting = {true, 1, 8};
    TBitmapBrush brush;
    ASSERT_TRUE(brush.createRectangle(4, 4));
    ASSERT_TRUE(translator->canApplyBrushSize(brush, true));
    struct Case
    {
        double pressure;
        int32_t size;
    };
    // 0.50: 1 + 7 x 0.5 = 4.5 -> 5.
    for (const Case& c : {Case{0.05, 1}, Case{0.50, 5}, Case{0.95, 8}, Case{0.10, 1}, Case{0.30, 3}}) {
        translator->setPressure(c.pressure);
        translator->applyBrushSize(brush);
        EXPECT_EQ(brush.width(), c.size) << c.pressure;
        EXPECT_EQ(brush.height(), c.size) << c.pressure;
    }
    EXPECT_EQ(brush.brushType(), BtRectangle);

    // Resizing must rebuild the same shape, so an oval stays an oval just as the rectangle above
    // stayed a rectangle.
    TBitmapBrush oval;
    ASSERT_TRUE(oval.createCircle(3, 3));
    translator->setPressure(0.95);
    translator->applyBrushSize(oval);
    EXPECT_EQ(oval.width(), 8);
    EXPECT_EQ(oval.brushType(), BtOval);

    TBitmapBrush picture; // pressure never resizes a picture brush
    EXPECT_FALSE(translator->canApplyBrushSize(picture, true));
}

TEST_F(PenPressureTranslatorTest, BrushScaleScalesTheLongerSideFromTheUnscaledSize)
{
    // The ends are percentages: 200 % turns 10 x 4 into 20 x 8, and 50 % turns it into 5 x 2. The
    // third case repeats the first because scaling from the last size, 5 x 2, would give only 10 x
    // 4.
    settings.brushScalePressureSetting = {true, 50, 200};
    TBitmapBrush brush;
    ASSERT_TRUE(brush.createRectangle(10, 4));
    ASSERT_TRUE(translator->canApplyBrushScale(true));
    struct Case
    {
        double pressure;
        int32_t width, height;
    };
    // Always from 10 x 4, never from the last scaled size.
    for (const Case& c : {Case{1.0, 20, 8}, Case{0.0, 5, 2}, Case{1.0, 20, 8}}) {
        translator->setPressure(c.pressure);
        translator->applyBrushScale(brush);
        EXPECT_EQ(brush.width(), c.width) << c.pressure;
        EXPECT_EQ(brush.height(), c.height) << c.pressure;
    }
    // Both ends are 1 %, so the pressure does not matter: 4 x 0.01 = 0.04 would vanish without the
    // lower limit.
    settings.brushScalePressureSetting = {true, 1, 1};
    translator->setPressure(0.0);
    translator->applyBrushScale(brush);
    EXPECT_EQ(brush.height(), 1) << "each side at least 1";
}

TEST_F(PenPressureTranslatorTest, ReversedMappingFallsWithPressureAndStaysWithinItsEnds)
{
    // The first end may be the larger one. Pressure 0.89 becomes 0.79 / 0.80 = 0.9875, and 100 -
    // 80 x 0.9875 = 21; beyond 0.90 the result stays at 20 instead of falling further.
    settings.modeScalePressureSetting = {true, 100, 20};
    struct Case
    {
        double pressure;
        int32_t percent;
    };
    for (const Case& c : {Case{0.0, 100}, Case{0.10, 100}, Case{0.50, 60}, Case{0.89, 21}, Case{1.0, 20}}) {
        translator->setPressure(c.pressure);
        EXPECT_EQ(translator->getPaintModeScale(PMTranslucent), c.percent) << c.pressure;
    }
}

TEST_F(PenPressureTranslatorTest, ModeAmountsAreCappedButForTheShadeModes)
{
    // Full pressure maps to 300. The modes in the loop cap that at 100, while the two shade modes
    // take it whole.
    settings.modeScalePressureSetting = {true, 20, 300};
    translator->setPressure(1.0);
    for (TPaintMode mode : {PMHalftone, PMBrighten, PMTranslucent, PMShiftHue, PMShiftSaturation}) {
        EXPECT_TRUE(translator->canApplyPaintModeScale(mode));
        EXPECT_EQ(translator->getPaintModeScale(mode), 100) << mode;
    }
    EXPECT_EQ(translator->getPaintModeScale(PMShade), 300);
    EXPECT_EQ(translator->getPaintModeScale(PMMultiShade), 300);
    EXPECT_FALSE(translator->canApplyPaintModeScale(PMPaint));

    // At zero pressure the mapping itself gives -50, which is raised to 0.
    settings.modeScalePressureSetting = {true, -50, 50};
    translator->setPressure(0);
    EXPECT_EQ(translator->getPaintModeScale(PMShade), 0); // never negative
}

TEST_F(PenPressureTranslatorTest, OpacityHalftoneAndGradientMapOnlyWithThePenOnTheCanvas)
{
    settings.opacityPressureSetting = {true, 0, 100};
    settings.halftonePressureSetting = {true, 0, 100};
    settings.gradientPressureSetting = {true, 0, 100};
    translator->setPressure(0.5);
    EXPECT_TRUE(translator->canApplyOpacity());
    // The mapped value replaces the preset 80 rather than scaling it. Halftone uses a scale of
    // 256, so half pressure gives 128.
    EXPECT_EQ(translator->getOpacityValue(80), 50);
    EXPECT_EQ(translator->getHalftoneValue(), 128);
    EXPECT_DOUBLE_EQ(translator->getGradientLevel(), 0.5);
    EXPECT_EQ(PenPressureOpacity(80), std::nullopt); // no program translator installed

    // The free function PenPressureOpacity works through this installed pointer, which does not
    // own the translator, so it is cleared again before the fixture destroys the object.
    SetPenPressureTranslator(translator.get());
    EXPECT_EQ(PenPressureOpacity(80), 50);

    // The eraser end leaves the preset opacity in force.
    pressEraser(true);
    EXPECT_TRUE(translator->isEraserInUse());
    EXPECT_FALSE(translator->canApplyOpacity());
    EXPECT_FALSE(translator->canApplyHalftone());
    EXPECT_FALSE(translator->canApplyGradientColor());
    EXPECT_EQ(PenPressureOpacity(80), std::nullopt);
    pressEraser(false);

    tablet.FPenOnSurface = false;
    EXPECT_FALSE(translator->canApplyOpacity());
    // With false, the pen need not touch the surface; a present tablet and a suitable tool are
    // enough.
    EXPECT_TRUE(translator->canUsePressure(false));
    SetPenPressureTranslator(nullptr);

    // With its mapping off, opacity hands back the preset it was given, while gradient has no
    // preset to return and gives 0.
    settings.opacityPressureSetting.enabled = false;
    EXPECT_EQ(translator->getOpacityValue(80), 80);
    settings.gradientPressureSetting.enabled = false;
    EXPECT_DOUBLE_EQ(translator->getGradientLevel(), 0);
}

TEST_F(PenPressureTranslatorTest, PressureNeedsATabletAToolThatTakesItAndWhenAskedThePenDown)
{
    EXPECT_TRUE(translator->canUsePressure(true));
    // Each condition is broken alone and then restored, so a failure points to one cause.
    tablet.present = false;
    EXPECT_FALSE(translator->canUsePressure(false));
    tablet.present = true;
    withTablet = false;
    EXPECT_FALSE(translator->canUsePressure(false));
    EXPECT_FALSE(translator->isEraserInUse());
    withTablet = true;
    toolSupportsPressure = false;
    EXPECT_FALSE(translator->canUsePressure(false));
    toolSupportsPressure = true;
    tablet.FPenOnSurface = false;
    EXPECT_FALSE(translator->canUsePressure(true));
    EXPECT_TRUE(translator->canUsePressure(false));
}

TEST_F(PenPressureTranslatorTest, EraserOptionGivesSecondColourOrErase)
{
    TPaintMode mode = PMPaint;
    bool inverse = false;
    settings.eraserMode = emSecondColor;
    translator->applyEraserOption(mode, inverse, false);
    EXPECT_EQ(mode, PMPaint);
    EXPECT_TRUE(inverse);

    settings.eraserMode = emErase;
    inverse = false;
    translator->applyEraserOption(mode, inverse, false);
    EXPECT_EQ(mode, PMErase);
    EXPECT_FALSE(inverse);
    // The call above changed mode, so it is set back first. With the last argument true, erasing
    // also leaves inverse true; with false it stayed false.
    mode = PMPaint;
    translator->applyEraserOption(mode, inverse, true);
    EXPECT_EQ(mode, PMErase);
    EXPECT_TRUE(inverse);
}

TEST_F(PenPressureTranslatorTest, ANewBrushMapsFullPressureToItsLastFrame)
{
    TBitmapBrush brush;
    // Six frames, so processing the event below must set the range to 1..6 in the fixture's own
    // settings.
    ASSERT_TRUE(brush.resize(4, 4, 6, TPlaneTypeSet{fctIndexedColor}));
    AppEventQueue()->process(std::make_unique<TBrushRedefinitionEvent>(&brush));
    EXPECT_EQ(settings.animBrushPressureSetting.minScale, 1);
    EXPECT_EQ(settings.animBrushPressureSetting.maxScale, 6);

    std::vector<int32_t> announced;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TBrushActiveFrameChangedEvent*>(&event) != nullptr;
    };
    // Reads the frame while the event is handled, which also shows that the brush already has its
    // new frame when the change is announced.
    handler->onEmbeddedAppEventProcess = [&](TAppEvent&) { announced.push_back(brush.currentFrameIndex()); };
    AppEventQueue()->addHandler(std::move(handler));

    settings.animBrushPressureSetting.enabled = true;
    ASSERT_TRUE(translator->canApplyAnimBrush(brush, true));
    for (double pressure : {0.0, 0.5, 1.0}) {
        translator->setPressure(pressure);
        translator->applyAnimBrush(brush);
    }
    // 0.5: 1 + 5 x 0.5 = 3.5 -> 4.
    EXPECT_EQ(announced, (std::vector<int32_t>{1, 4, 6}));
}

TEST_F(PenPressureTranslatorTest, EnteringACanvasSizesTheCurrentBrushByPressure)
{
    // This fixture does not create the global brush, so the test brings it up and tears it down
    // itself.
    InitializeBitmapBrush();
    ASSERT_TRUE(CurrentBitmapBrush->createRectangle(2, 2));
    settings.brushSizePressureSetting = {true, 1, 8};
    translator->setPressure(0.95);
    // Neither setting the pressure nor moving the cursor resizes the brush; only the enter event
    // below does.
    AppEventQueue()->process(std::make_unique<TCursorEvent>(ceMove, TFloatPoint{1, 1}));
    EXPECT_EQ(CurrentBitmapBrush->width(), 2);
    AppEventQueue()->process(std::make_unique<TCursorEvent>(ceEnter, TFloatPoint{1, 1}));
    EXPECT_EQ(CurrentBitmapBrush->width(), 8);
    TearDownBitmapBrush();
}

// --- Fed by the drawing framework -------------------------------------------------------------------

class TPressureTool : public TDrawTool
{
public:
    TPressureTool(TDrawingFramework& framework, bool takesPressure) : TDrawTool(framework)
    {
        FSupportsPressure = takesPressure;
    }
    void postProcessAndStoreChanges() override {}
    void stop(bool) override {}
    void finish() override {}
    TToolIdentifier getId() const override { return tlPaintContinuous; }
    QString getHint() const override { return {}; }
};

// The framework with the program's Qt tablet back-end (made present by a
// proximity event), the continuous paint tool and the program's translator.
class PenPressureFrameworkTest : public ToolFrameworkTest
{
protected:
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        pen.minPressure = 10;
        pen.maxPressure = 90;
        TPenPressureTranslator::TEnvironment environment;
        // Looks the tablet up at each call, because the input utilities are initialized only
        // later, in presentTablet().
        environment.tablet = []() -> const TAbstractDrawingTablet* { return TInputUtils::getDrawingTablet(false); };
        // Constantly true, so the last test depends on the framework's own check of the running
        // tool, not on this callback.
        environment.currentToolSupportsPressure = [] { return true; };
        environment.settings = [this]() -> TPenTabletSettings& { return pen; };
        translator = std::make_unique<TPenPressureTranslator>(environment);
        SetPenPressureTranslator(translator.get());
    }
    void TearDown() override
    {
        // Uninstall before destroying, or the program-wide pointer would dangle.
        SetPenPressureTranslator(nullptr);
        translator.reset();
        TearDownInputUtils();
        ToolFrameworkTest::TearDown();
    }
    void startPressureTool(bool takesPressure)
    {
        TToolCreationTable table;
        // takesPressure is captured by value, so the factory stays valid after this method
        // returns.
        table.add(tlPaintContinuous, [takesPressure](TDrawingFramework& drawingFramework) {
            return std::make_unique<TPressureTool>(drawingFramework, takesPressure);
        });
        InitializeToolManager(framework(), table);
    }
    TAbstractDrawingTablet& presentTablet()
    {
        InitializeInputUtils();
        TAbstractDrawingTablet* tablet = TInputUtils::getDrawingTablet(false);
        // Only the event type counts here; positions, pressure and buttons are left at zero.
        // sendEvent delivers it synchronously, so the tablet can be checked straight afterwards.
        QTabletEvent near(QEvent::TabletEnterProximity, QPointingDevice::primaryPointingDevice(), QPointF(),
                          QPointF(), 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &near);
        EXPECT_TRUE(tablet->isTabletPresent());
        // Proximity does not mean contact, so the surface flag is set by hand.
        tablet->FPenOnSurface = true;
        return *tablet;
    }

    TPenTabletSettings pen;
    std::unique_ptr<TPenPressureTranslator> translator;
};

TEST_F(PenPressureFrameworkTest, TheLockShortcutLocksWhileHeldAndAnnouncesThePressureOnRelease)
{
    std::vector<double> announced;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TPenPressureChangeEvent*>(&event) != nullptr;
    };
    // The cast relies on the filter above, which lets only pressure change events through.
    handler->onEmbeddedAppEventProcess = [&](TAppEvent& event) {
        announced.push_back(static_cast<TPenPressureChangeEvent&>(event).pressure());
    };
    AppEventQueue()->addHandler(std::move(handler));

    const uint16_t lockKey = 'L';
    framework().setLockPressureShortCut(ShortCut(lockKey, {}));
    // Kept in a variable so that the check after keyDown can show whether the framework changed
    // it.
    uint16_t key = 'K';
    framework().keyDown(key, {});
    EXPECT_FALSE(translator->lockPressure()) << "another key";

    key = lockKey;
    framework().keyDown(key, {});
    EXPECT_TRUE(translator->lockPressure());
    EXPECT_EQ(key, lockKey) << "the key is not consumed";
    translator->setPressure(0.6);
    translator->setPressure(0.2);
    // Releasing the key unlocks, which applies the held 0.2 and announces it. It is the only
    // announcement: setting 0.6 and 0.2 directly sent none.
    framework().KeyUp(key, {});
    EXPECT_FALSE(translator->lockPressure());
    EXPECT_DOUBLE_EQ(translator->pressure(), 0.2);
    EXPECT_EQ(announced, (std::vector<double>{0.2}));
}

TEST_F(PenPressureFrameworkTest, TabletPressureReachesTheTranslatorAndSizesTheBrush)
{
    pen.brushSizePressureSetting = {true, 1, 8};
    ASSERT_TRUE(CurrentBitmapBrush->createRectangle(3, 3));
    startPressureTool(true);
    // Runs after the tool is started, so the tablet is present and the pen down before any
    // pressure is fed in.
    presentTablet();

    framework().processPenPressure(0.95, false);
    EXPECT_TRUE(translator->penDown());
    EXPECT_DOUBLE_EQ(translator->pressure(), 0.95);
    EXPECT_EQ(CurrentBitmapBrush->width(), 8);

    // Zero pressure lifts the pen and maps to the lower end, so the brush shrinks to 1 and does
    // not return to its original 3.
    framework().processPenPressure(0.0, false);
    EXPECT_FALSE(translator->penDown());
    EXPECT_EQ(CurrentBitmapBrush->width(), 1);
}

TEST_F(PenPressureFrameworkTest, AToolWithoutPressureLeavesPressureAndBrushAlone)
{
    pen.brushSizePressureSetting = {true, 1, 8};
    ASSERT_TRUE(CurrentBitmapBrush->createRectangle(3, 3));
    startPressureTool(false);
    presentTablet();
    // The same pressure would give width 8 with a tool that takes it; here the framework records
    // the pen as down but passes no pressure on.
    framework().processPenPressure(0.95, false);
    EXPECT_TRUE(translator->penDown()) << "the pen is down whatever the tool";
    EXPECT_DOUBLE_EQ(translator->pressure(), 0);
    EXPECT_EQ(CurrentBitmapBrush->width(), 3);
}

} // namespace
