#include "core/shared_drawing_state.h"

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "support/fake_ui_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Completes the type that the query interface refers to, so it has to stay outside the unnamed
// namespace; in there it would be a different type and the overrides below would not match.
class TProject
{
public:
    bool alphaEdited = false;
    uint8_t transparentIndex = 0;
    std::vector<int32_t> followedColors;
};

namespace {

class FakeQueries : public ICurrentProjectQueries
{
public:
    bool isAlphaPlaneEdited(const TProject& project) const override { return project.alphaEdited; }
    bool isIndexTransparent(const TProject& project, uint8_t index) const override
    {
        // On the alpha plane the transparent index is 0; on the colour plane it is the one the
        // project names.
        return index == (project.alphaEdited ? 0 : project.transparentIndex);
    }
    void followGradientColor(TProject& project, int32_t colorIndex) override
    {
        // Records the calls in order, so that a test can see which colour changes were passed on.
        project.followedColors.push_back(colorIndex);
    }
    int32_t alphaBitDepth(const TProject&) const override { return 8; }
    const TFrame* selectedFramePlane(const TProject&) const override { return nullptr; }
    TFrameModificationProjectInfo frameModificationInfo(const TProject&) const override { return {}; }
};

class SharedDrawingStateTest : public ::testing::Test
{
protected:
    void SetUp() override { SetCurrentProjectQueries(&queries); }
    void TearDown() override
    {
        // Both globals point at members of this fixture and must be cleared before it is
        // destroyed.
        CurrentProject = nullptr;
        SetCurrentProjectQueries(nullptr);
    }

    FakeQueries queries;
    TProject project;
    TSharedGlobalUIValues values;
};

TEST_F(SharedDrawingStateTest, EachPlaneKeepsItsOwnPair)
{
    EXPECT_EQ(values.foregroundDrawingColor(), 0);
    values.setForegroundDrawingColor(12);
    values.setBackgroundDrawingColor(3);

    CurrentProject = &project;
    project.alphaEdited = true;
    // The alpha pair starts at 255 and 0, untouched by the 12 and 3 that were set for the colour
    // plane.
    EXPECT_EQ(values.foregroundDrawingColor(), 255);
    EXPECT_EQ(values.backgroundDrawingColor(), 0);
    values.setForegroundDrawingColor(128);

    project.alphaEdited = false;
    EXPECT_EQ(values.foregroundDrawingColor(), 12);
    EXPECT_EQ(values.backgroundDrawingColor(), 3);
    EXPECT_EQ(values.foregroundColor(), 12);
    project.alphaEdited = true;
    EXPECT_EQ(values.foregroundDrawingColor(), 128);
    // The colour-plane pair reads the same whatever plane is edited.
    EXPECT_EQ(values.foregroundColor(), 12);
}

TEST_F(SharedDrawingStateTest, SettingAColourClearsItsForcedTransparencyOnly)
{
    values.setForceForegroundColorTransparent(true);
    values.setForceBackgroundColorTransparent(true);
    // Choosing a colour cancels forced transparency for that side only; the background flag stays
    // until its own colour is set.
    values.setForegroundDrawingColor(5);
    EXPECT_FALSE(values.forceForegroundColorTransparent());
    EXPECT_TRUE(values.forceBackgroundColorTransparent());
    values.setBackgroundDrawingColor(6);
    EXPECT_FALSE(values.forceBackgroundColorTransparent());
}

TEST_F(SharedDrawingStateTest, ForegroundColourFollowsTheGradientOnlyWithAProject)
{
    values.setForegroundDrawingColor(4);
    CurrentProject = &project;
    values.setForegroundDrawingColor(7);
    values.setBackgroundDrawingColor(8);
    // The 4 was set before there was a project and the 8 is a background colour, so only the 7 is
    // passed on.
    EXPECT_EQ(project.followedColors, std::vector<int32_t>{7});
}

TEST_F(SharedDrawingStateTest, TransparencyWithoutProjectIsTheForceFlag)
{
    EXPECT_FALSE(values.isForegroundColorTransparent());
    values.setForceForegroundColorTransparent(true);
    EXPECT_TRUE(values.isForegroundColorTransparent());
    EXPECT_FALSE(values.isBackgroundColorTransparent());
}

TEST_F(SharedDrawingStateTest, TransparencyOnTheColourPlaneAsksTheProjectOrTheForceFlag)
{
    CurrentProject = &project;
    project.transparentIndex = 9;
    values.setForegroundDrawingColor(9);
    values.setBackgroundDrawingColor(1);
    // Foreground 9 equals the project's transparent index; background 1 does not and turns
    // transparent only through its flag below.
    EXPECT_TRUE(values.isForegroundColorTransparent());
    EXPECT_FALSE(values.isBackgroundColorTransparent());
    values.setForceBackgroundColorTransparent(true);
    EXPECT_TRUE(values.isBackgroundColorTransparent());
}

TEST_F(SharedDrawingStateTest, TransparencyOnTheAlphaPlaneIgnoresTheForceFlag)
{
    CurrentProject = &project;
    project.alphaEdited = true;
    // The query takes a uint8_t, so 256 arrives as 0, the transparent index of the alpha plane.
    values.setForegroundDrawingColor(0x100); // low byte 0
    values.setBackgroundDrawingColor(40);
    values.setForceBackgroundColorTransparent(true);
    EXPECT_TRUE(values.isForegroundColorTransparent());
    // Index 40 is not 0, and the flag set above does not count on this plane.
    EXPECT_FALSE(values.isBackgroundColorTransparent());
}

TEST_F(SharedDrawingStateTest, OpacityScalesToByteRoundingHalfAway)
{
    values.opacity100 = 50;
    EXPECT_EQ(values.getOpacity255(true), 128); // 127.5
    values.opacity100 = 100;
    EXPECT_EQ(values.getOpacity255(true), 255);
    values.opacity100 = 0;
    EXPECT_EQ(values.getOpacity255(true), 0);
    // With opacity switched off the result is fully opaque, even though opacity100 is still 0.
    values.useOpacity = false;
    EXPECT_EQ(values.getOpacity255(false), 255);
}

TEST_F(SharedDrawingStateTest, PenPressureScalesOpacityUnlessIgnored)
{
    TFakeUiServices ui;
    ui.pressureOpacity = 20;
    values.opacity100 = 50;
    // Pressure replaces the set opacity instead of multiplying it: 20 % of 255 is 51, whereas 20 %
    // of 50 % would give about 26.
    EXPECT_EQ(values.getOpacity255(false), 51); // 20 %
    EXPECT_EQ(values.getOpacity255(true), 128);
    // With no pressure value present, the set 50 % applies again.
    ui.pressureOpacity.reset();
    EXPECT_EQ(values.getOpacity255(false), 128);
}

TEST_F(SharedDrawingStateTest, PressureChangeReachesTheBusAtOnce)
{
    InitializeAppEventQueue();
    // No pressure sent here is negative, so this value would show that nothing arrived.
    double received = -1.0;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // Lets through pressure events only, which is what makes the static_cast in the process
    // callback valid.
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& e) {
        return dynamic_cast<const TPenPressureChangeEvent*>(&e) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [&](TAppEvent& e) {
        received = static_cast<TPenPressureChangeEvent&>(e).pressure();
    };
    // The queue takes ownership of the handler. Its callback refers to a local variable, so the
    // queue is torn down before the test returns.
    AppEventQueue()->addHandler(std::move(handler));
    values.penPressureChange(0.75);
    // Already delivered although processQueuedEvents was not called: the change is sent directly,
    // not queued.
    EXPECT_DOUBLE_EQ(received, 0.75);
    EXPECT_DOUBLE_EQ(values.getPressure(), 0.75);
    TearDownAppEventQueue();
}

// Queued pressures: the newest non-zero one wins, a waiting 0 always stays.
TEST(PenPressureQueueTest, NewerPressureReplacesWaitingOneExceptZero)
{
    InitializeAppEventQueue();
    std::vector<double> delivered;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& e) {
        return dynamic_cast<const TPenPressureChangeEvent*>(&e) != nullptr;
    };
    handler->onEmbeddedAppEventProcess = [&](TAppEvent& e) {
        delivered.push_back(static_cast<TPenPressureChangeEvent&>(e).pressure());
    };
    AppEventQueue()->addHandler(std::move(handler));
    TAppEventQueue& queue = *AppEventQueue();
    queue.enqueue(std::make_unique<TPenPressureChangeEvent>(0.2));
    queue.enqueue(std::make_unique<TPenPressureChangeEvent>(0.4));
    queue.enqueue(std::make_unique<TPenPressureChangeEvent>(0.0));
    queue.enqueue(std::make_unique<TPenPressureChangeEvent>(0.6));
    queue.processQueuedEvents();
    // 0.4 replaces the waiting 0.2 and is itself replaced by 0.0. The 0.6 may not replace a
    // waiting zero and queues behind it, so a lifted pen is not missed.
    EXPECT_EQ(delivered, (std::vector<double>{0.0, 0.6}));
    TearDownAppEventQueue();
}

} // namespace
