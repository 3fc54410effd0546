/*
 * Tests the preview window and the functions that change the playback speed. The window takes no
 * project but works on the global CurrentProject, so the fixture sets that, and saves and restores
 * the global presets and option flags. Playback is replaced by a fake whose state is a flag in the
 * fixture, which lets a test switch it while a window exists. The tests then cover the speed step,
 * its spread over the frames, the title, the placing of the window during playback and the 3-D row
 * correction.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <memory>

#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "model/project/project_parts.h"
#include "model/project/stereo_draw_processor.h"
#include "model/project/time_line.h"
#include "ui/panels/preview_window.h"

namespace {

// Reports a flag that belongs to someone else, so a test changes the playback state without
// reaching into the project. The flag has to outlive this object.
class TPreviewFakePlayback : public IProjectPlayback
{
public:
    explicit TPreviewFakePlayback(bool& playing) : FPlaying(playing) {}
    bool isPlaying() const override { return FPlaying; }

private:
    bool& FPlaying;
};

class PreviewWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder does not exist, so no language file is read and the texts compared in the
        // tests are the built-in ones.
        InitializeTextResources(QStringLiteral("/nonexistent-language-folder/"));
        InitializeAppEventQueue();
        TProjectPartFactories factories;
        factories.playback = [this](TProject&) -> std::unique_ptr<IProjectPlayback> {
            return std::make_unique<TPreviewFakePlayback>(playing);
        };
        // Has to come before the project is made, so that the project gets the fake playback and
        // not a real one.
        SetProjectPartFactories(factories);
        project = std::make_unique<TProject>();
        project->setSize(40, 30, 5);
        CurrentProject = project.get();
        // Tests change these globals freely; TearDown() puts the saved values back so that nothing
        // leaks into the next test.
        savedPresets = AppPresets;
        savedFlags = OptionFlags;
    }

    void TearDown() override
    {
        AppPresets = savedPresets;
        OptionFlags = savedFlags;
        // Cleared before the project is destroyed, so the global never points at a dead one.
        CurrentProject = nullptr;
        project.reset();
        // The factory refers to this fixture, so it must not stay installed after the test.
        SetProjectPartFactories({});
        TearDownAppEventQueue();
    }

    // The delays are indexed by frame number from 1, not from 0.
    void setDelays(uint16_t delay)
    {
        for (int32_t frame = 1; frame <= project->getFrameCount(); ++frame)
            project->delays[static_cast<size_t>(frame)] = delay;
    }

    // Both ends belong to the range.
    void selectRange(int32_t start, int32_t end)
    {
        project->timeLine()->setPlaybackStartFrame(start);
        project->timeLine()->setPlaybackEndFrame(end);
    }

    bool playing = false;
    std::unique_ptr<TProject> project;
    TAppPresets savedPresets;
    TOptionFlags savedFlags;
};

} // namespace

TEST(PreviewSpeedTest, StepIsFivePercentAtLeastOneAndStaysInSixteenBits)
{
    struct TCase
    {
        uint16_t delay;
        uint16_t faster;
        uint16_t slower;
    };
    // The step is a twentieth in whole numbers, but at least 1. For 39 that is 39 / 20 = 1, giving
    // 38 and 40, and for 40 it is 2, giving 38 and 42. From 65000 the slower value would be 68250,
    // so it stops at 65535, and 0 cannot get any faster.
    const TCase cases[] = {
        {10, 9, 11},           {0, 0, 1}, {100, 95, 105}, {39, 38, 40}, {40, 38, 42}, {65535, 62259, 65535},
        {65000, 61750, 65535},
    };
    for (const TCase& entry : cases) {
        EXPECT_EQ(FasterFrameDelay(entry.delay), entry.faster) << entry.delay;
        EXPECT_EQ(SlowerFrameDelay(entry.delay), entry.slower) << entry.delay;
    }
}

TEST_F(PreviewWindowTest, FasterGivesTheSelectedRangeTheCurrentFramesFasterDelay)
{
    setDelays(10);
    // The frame outside the range gets a delay of its own, so any change to it would show.
    project->delays[1] = 50;
    project->setActiveFrameIndex(2);
    selectRange(2, 3);
    // Reset so that the flag checked below can only have been set by the speed change.
    project->setUnsavedChanges(false);

    AnimateFaster(*project);

    EXPECT_EQ(project->delays[1], 50);
    EXPECT_EQ(project->delays[2], 9);
    EXPECT_EQ(project->delays[3], 9);
    EXPECT_EQ(project->delays[4], 10);
    EXPECT_TRUE(project->unsavedChanges());

    // A delay of 0 stays 0 instead of wrapping round to a huge 16-bit value.
    setDelays(0);
    AnimateFaster(*project);
    EXPECT_EQ(project->delays[2], 0);
}

TEST_F(PreviewWindowTest, SlowerChangesEveryFrameOutsideTheRangeToo)
{
    setDelays(100);
    project->setActiveFrameIndex(1);
    // The active frame 1 lies outside this range. All five frames still end at its slower delay,
    // 100 + 5 = 105.
    selectRange(2, 2);
    AnimateSlower(*project);
    for (int32_t frame = 1; frame <= 5; ++frame)
        EXPECT_EQ(project->delays[static_cast<size_t>(frame)], 105) << frame;
    EXPECT_TRUE(project->unsavedChanges());
}

TEST_F(PreviewWindowTest, SpeedButtonsWorkOnlyDuringPlayback)
{
    TAnimationWindow window(nullptr);
    EXPECT_FALSE(window.fasterButton()->isEnabled());
    EXPECT_FALSE(window.slowerButton()->isEnabled());
    setDelays(100);
    // Nothing plays, so the call has to leave the delays alone.
    window.animateSlower();
    EXPECT_EQ(project->delays[1], 100);

    // The window asks for the playback state at each call, so the same window now accepts the
    // command.
    playing = true;
    window.animateSlower();
    EXPECT_EQ(project->delays[1], 105);
}

TEST_F(PreviewWindowTest, TitleShowsFramePositionAndAOneFrameRangeInRed)
{
    TAnimationWindow window(nullptr);
    project->setActiveFrameIndex(2);
    // The range is shown in brackets behind the frame number and the frame count.
    selectRange(1, 4);
    window.updateTitle();
    EXPECT_EQ(window.caption(), QStringLiteral("2/5  [1-4]"));
    EXPECT_EQ(window.captionLabel()->toolTip(), QStringLiteral("Current Frame, Frame Range for Playback"));
    EXPECT_EQ(window.captionLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));

    // A range of a single frame would play as a still picture, and the red caption points that
    // out.
    selectRange(3, 3);
    window.updateTitle();
    EXPECT_EQ(window.caption(), QStringLiteral("2/5  [3-3]"));
    EXPECT_EQ(window.captionLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));

    // With one frame there is nothing to count, so the plain title returns, and the hint and the
    // red have to go with it.
    project->setSize(40, 30, 1);
    window.updateTitle();
    EXPECT_EQ(window.caption(), QStringLiteral("Preview"));
    EXPECT_TRUE(window.captionLabel()->toolTip().isEmpty());
    EXPECT_EQ(window.captionLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));

    // The title has to cope with no project at all.
    CurrentProject = nullptr;
    window.updateTitle();
    EXPECT_TRUE(window.caption().isEmpty());
}

TEST_F(PreviewWindowTest, CentredPlaybackViewReturnsTheWindowToItsPlace)
{
    AppPresets.centerPreviewOnPlayback = true;
    TAnimationWindow window(nullptr);
    window.enableForUse(true);
    window.setWindowBounds(TRectangle::fromValues(10, 20, 200, 150));
    window.show();
    QApplication::processEvents();
    // Read back instead of taking the numbers set above, since the window system may place the
    // window a little differently.
    const TRectangle before = window.getPosition();

    window.startPlayBackView();
    EXPECT_TRUE(window.playBackViewStarted());
    EXPECT_TRUE(window.centerViewEnabled());
    EXPECT_TRUE(window.pinnedWindow());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.fasterButton()->isEnabled());
    const QRect screen = window.screen()->availableGeometry();
    const TRectangle centred = window.getPosition();
    // Half of the free space lies on each side: on a screen 1920 wide, a window of 200 would start
    // at (1920 - 200) / 2 = 860. The screen's own origin is added for desktops that do not start
    // at 0.
    EXPECT_EQ(centred.left, screen.x() + (screen.width() - centred.width) / 2);
    EXPECT_EQ(centred.top, screen.y() + (screen.height() - centred.height) / 2);

    window.stopPlayBackView();
    EXPECT_FALSE(window.playBackViewStarted());
    EXPECT_FALSE(window.centerViewEnabled());
    EXPECT_FALSE(window.pinnedWindow());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.fasterButton()->isEnabled());
    // The window was visible before playback, so stopping gives back its place without hiding it.
    EXPECT_TRUE(window.isVisible());
    const TRectangle after = window.getPosition();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
}

// The arrangement never makes the preview narrower than its zoom controls
// (at twice the display scale its column would otherwise cut "< 1:1").
TEST_F(PreviewWindowTest, ArrangedAtItsMinimumWidthTheZoomControlsAreWhole)
{
    TAnimationWindow window(nullptr);
    window.enableForUse(true);
    // Lifts the limit of the widget itself, so that the width tested is the one from
    // minimumWindowWidth().
    window.setMinimumWidth(0);
    window.setWindowBounds(TRectangle::fromValues(10, 20, window.minimumWindowWidth(), 200));
    window.show();
    QApplication::processEvents();
    const auto* belowOne = window.drawingAreaFrame()->findChild<QCheckBox*>();
    const QPushButton* noZoom = nullptr;
    for (const QPushButton* button : window.drawingAreaFrame()->findChildren<QPushButton*>())
        if (button->text() == "1:1")
            noZoom = button;
    ASSERT_TRUE(belowOne && noZoom);
    EXPECT_GE(belowOne->width(), belowOne->sizeHint().width());
    // Mapped to the window's coordinates, because a button can have its full size and still be cut
    // off by the window's edge.
    const QRect buttonInWindow(noZoom->mapTo(&window, QPoint(0, 0)), noZoom->size());
    EXPECT_TRUE(window.rect().contains(buttonInWindow));
}

TEST_F(PreviewWindowTest, PlaybackShowsAHiddenWindowOnlyWhileItRuns)
{
    TAnimationWindow window(nullptr);
    // The window was not shown before, so playback opens it and stopping has to hide it again.
    window.startPlayBackView();
    EXPECT_TRUE(window.isVisible());
    window.stopPlayBackView();
    EXPECT_FALSE(window.isVisible());

    // Playback in the work window leaves the hidden preview alone.
    OptionFlags.animationPlaybackInMagnifyWindow = true;
    window.startPlayBackView();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.playBackViewStarted());
    EXPECT_FALSE(window.fasterButton()->isEnabled());
}

TEST_F(PreviewWindowTest, InvitationShowsWithoutAProject)
{
    TAnimationWindow window(nullptr);
    // Shown first, since isVisible() on the parts is false as long as the window is hidden.
    window.show();
    window.enableForUse(false);
    EXPECT_TRUE(window.createProjectLabel()->isVisible());
    EXPECT_FALSE(window.drawingAreaFrame()->isVisible());
    window.enableForUse(true);
    EXPECT_FALSE(window.createProjectLabel()->isVisible());
    EXPECT_TRUE(window.drawingAreaFrame()->isVisible());
    // The preferred height has a floor of 100: 40 is raised to it and 300 passes unchanged.
    EXPECT_EQ(window.getPreferredHeight(40), 100);
    EXPECT_EQ(window.getPreferredHeight(300), 300);
}

TEST_F(PreviewWindowTest, ThreeDimensionalDisplayKeepsTheViewOnAnEvenScreenRow)
{
    TAnimationWindow window(nullptr);
    window.enableForUse(true);
    window.show();
    QApplication::processEvents();
    // The row on the screen where the picture area starts. It is measured anew each time, as it
    // lies below the window's top by an unknown amount.
    const auto viewRow = [&window] { return window.drawingAreaFrame()->paintBox()->mapToGlobal(QPoint(0, 0)).y(); };
    window.move(100, 100);
    QApplication::processEvents();
    // Puts the view on an odd row on purpose. If it starts at row 130 with the window at 100, the
    // window goes to 101 and the view to 131; an odd row is left as it is.
    window.move(100, 100 + ((viewRow() & 1) == 0 ? 1 : 0));
    QApplication::processEvents();
    ASSERT_EQ(viewRow() & 1, 1);

    window.correct3dDisplayPosition();
    EXPECT_EQ(viewRow() & 1, 1) << "no 3-D display, no correction";

    // Changed on the same project and window, so the correction has to read the mode at the moment
    // it is called.
    project->stereoDrawProcessor()->settings().displayMode = tdd3dDisplay;
    window.correct3dDisplayPosition();
    QApplication::processEvents();
    EXPECT_EQ(viewRow() & 1, 0);
}
