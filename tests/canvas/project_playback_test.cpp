// Animation playback and colour cycling on a clock of the test's own: every
// wait jumps the clock to its target, after running what the test wants to
// happen "while events are processed" (a key press, a stop, a project
// closed, a save).

#include "canvas/project_playback.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/preferences.h"
#include "core/ui_events.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "canvas_view_test_support.h"
#include "model/render/render_test_support.h"
#include "platform/gui/audio_player.h"

namespace {

// The one source of time and key state for a test. The stopwatches, the display and the key
// queries all refer to it, and time passes only when a wait jumps it forward or a slow frame is
// charged to it.
struct TFakeClock
{
    // A playback that runs on past this much time holds Escape down, so a
    // fault that never stops shows as a failure, not a hang.
    static constexpr int64_t GiveUpMs = 600000;

    int64_t now = 0;
    bool escape = false;
    bool shift = false;
    // Runs at the start of every wait, where the real stopwatch processes events.
    std::function<void()> duringWait;
};

// Measures on the shared fake clock, so several stopwatches agree on the time while each keeps its
// own start.
class TFakeStopwatch final : public IPlaybackStopwatch
{
public:
    explicit TFakeStopwatch(TFakeClock& clock) : FClock(clock) {}

    void start() override
    {
        FStartedAt = FClock.now;
        FRunning = true;
    }
    void stop() override
    {
        // Reads the time before FRunning is cleared, because getMs switches to the stored value
        // after that. A second stop leaves the first reading alone.
        if (FRunning)
            FStoppedAt = getMs();
        FRunning = false;
    }
    bool isRunning() const override { return FRunning; }
    int64_t getMs() const override { return FRunning ? FClock.now - FStartedAt : FStoppedAt; }
    void waitUntil(uint32_t targetMs, bool stopOnEscape) override
    {
        // Comes first, since the hook may press Escape or stop this very stopwatch, and the checks
        // below must see that. It may even close the project, and members are read afterwards, so
        // the playback has to keep its stopwatch alive until the wait returns.
        if (FClock.duringWait)
            FClock.duringWait();
        // Escape is latched here: once the limit is passed it stays down until a test resets it.
        FClock.escape = FClock.escape || FClock.now > TFakeClock::GiveUpMs;
        if (!FRunning || (stopOnEscape && FClock.escape))
            return;
        // The target counts from the start of the stopwatch: started at 100, a target of 40 moves
        // the clock to 140. When a slow frame has already passed the target the clock stays, so
        // time never runs backwards.
        if (getMs() < targetMs)
            FClock.now = FStartedAt + targetMs;
    }

private:
    TFakeClock& FClock;
    int64_t FStartedAt = 0;
    int64_t FStoppedAt = 0;
    bool FRunning = false;
};

// What the views were asked to show, in one log with the audio player's calls.
class TRecordingDisplay final : public IPlaybackDisplay
{
public:
    TRecordingDisplay(TFakeClock& clock, std::vector<QString>& log) : FClock(clock), FLog(log) {}

    void showFrame(TProject& project, int32_t frame) override
    {
        // Playback frames are shown while the project has a playback frame; a
        // stop shows the active frame after clearing it.
        shown.push_back({frame, FClock.now, project.playbackFrame() > 0});
        FLog.push_back(QStringLiteral("show %1").arg(frame));
        // Charged after the frame is recorded, so atMs is the moment the drawing began and the
        // delay falls on the next frame.
        FClock.now += frame == slowFrame ? slowFrameCostMs : 0;
    }
    void updateAllViews(TProject& project) override
    {
        // Stored as a copy, because the project's own table is put back once the views have been
        // updated.
        palettesShown.push_back(*project.getSelectedFramePlane(fctIndexedColor)->getRgbTablePtr());
        // Runs after the palette is stored, so a hook that counts palettesShown already includes
        // this update.
        if (afterUpdate)
            afterUpdate();
    }

    struct TShown
    {
        int32_t frame;
        int64_t atMs;
        bool playing;
    };
    std::vector<TShown> shown;
    std::vector<TRGBTable8> palettesShown;
    // No frame has the number -1, so by default no frame is slow.
    int32_t slowFrame = -1;
    int64_t slowFrameCostMs = 0;
    std::function<void()> afterUpdate;

    // Leaves out the closing showFrame after a stop, which comes when the project no longer has a
    // playback frame.
    std::vector<int32_t> framesWhilePlaying() const
    {
        std::vector<int32_t> frames;
        for (const TShown& entry : shown)
            if (entry.playing)
                frames.push_back(entry.frame);
        return frames;
    }

private:
    TFakeClock& FClock;
    std::vector<QString>& FLog;
};

// Plays nothing; it keeps the playing flag and writes its calls to the display's log, so tests can
// check the order of sound and frames. Only pause leaves no entry.
class TFakeAudioPlayer final : public IAudioPlayer
{
public:
    explicit TFakeAudioPlayer(std::vector<QString>& log) : FLog(log) {}

    bool prepare(const QString& filePath) override
    {
        // Logs the last part of the path only, so the expected text does not depend on the
        // temporary folder.
        FLog.push_back(QStringLiteral("prepare ") + QDir(filePath).dirName());
        FPlaying = false;
        return true;
    }
    void play() override
    {
        FLog.push_back(QStringLiteral("play"));
        FPlaying = true;
    }
    void pause() override { FPlaying = false; }
    void rewind() override
    {
        FLog.push_back(QStringLiteral("rewind"));
        FPlaying = false;
    }
    void stop() override
    {
        FLog.push_back(QStringLiteral("stop"));
        FPlaying = false;
    }
    bool isPlaying() const override { return FPlaying; }

private:
    std::vector<QString>& FLog;
    bool FPlaying = false;
};

// Collects the texts of error notifications. The cast in process relies on canProcess having let
// through nothing but notification events.
class TNotificationRecorder final : public TAppEventHandler
{
public:
    explicit TNotificationRecorder(std::vector<QString>& texts) : FTexts(texts) {}
    bool canProcess(const TAppEvent& event) override
    {
        const auto* notification = dynamic_cast<const TNotificationDisplayEvent*>(&event);
        return notification != nullptr && notification->kind() == nkError;
    }
    void process(TAppEvent& event) override { FTexts.push_back(static_cast<TNotificationDisplayEvent&>(event).text()); }

private:
    std::vector<QString>& FTexts;
};

// Wires real project playback to the fake clock, display and audio player. Projects get their
// playback from the installed factory, so a test only makes a project, sets the hooks on the clock
// or display and calls a play method. That call runs the whole animation before it returns.
class ProjectPlaybackTest : public RenderTestBase
{
protected:
    void SetUp() override
    {
        RenderTestBase::SetUp();
        display = std::make_shared<TRecordingDisplay>(clock, log);
        TPlaybackServices services;
        services.makeStopwatch = [this] { return std::make_unique<TFakeStopwatch>(clock); };
        // The keys are read from the clock at each query, so a hook can press or release them in
        // the middle of a playback.
        services.isEscapeKeyDown = [this] { return clock.escape; };
        services.isShiftKeyDown = [this] { return clock.shift; };
        services.display = display;
        // Looked up on each request, so a test can take the player away between two playbacks.
        services.audioPlayer = [this] { return withPlayer ? &player : nullptr; };
        TProjectPartFactories factories;
        factories.playback = ProjectPlaybackFactory(services);
        // Has to happen before a test makes its project, because the playback is one of the parts
        // that come from these factories.
        SetProjectPartFactories(std::move(factories));
        AppEventQueue()->addHandler(std::make_unique<TNotificationRecorder>(notifications));
    }
    void TearDown() override
    {
        AppPresets.autoRewindAfterPlaybackStop = false;
        RenderTestBase::TearDown();
        // The factory's callbacks refer to this fixture, so they must not remain installed once
        // the test object is gone.
        SetProjectPartFactories({});
    }

    // A project of that many frames, each delay 20 ms unless given, range over all.
    TProject& makeAnimation(int32_t frameCount, std::vector<uint16_t> delays = {})
    {
        TProject& project = makeProject(8, 8, 1, frameCount);
        // Frames count from 1, and so does project.delays, while the list passed in starts at 0.
        for (int32_t frame = 1; frame <= frameCount; ++frame)
            project.delays[size_t(frame)] = frame <= int32_t(delays.size()) ? delays[size_t(frame - 1)] : 20;
        project.timeLine()->setPlaybackStartFrame(1);
        project.timeLine()->setPlaybackEndFrame(frameCount);
        project.setActiveFrameIndex(1);
        return project;
    }
    static TProjectPlayback& playbackOf(TProject& project)
    {
        TProjectPlayback* playback = TProjectPlayback::of(&project);
        EXPECT_NE(playback, nullptr);
        return *playback;
    }
    // Stops the playback from outside once that many frames were shown while playing.
    void stopAfterShown(TProject& project, size_t count)
    {
        // Takes the place of any earlier hook and holds the project by reference, so it must not
        // be used after that project is gone. The stop falls in the wait that follows the last
        // wanted frame, before another can be shown.
        clock.duringWait = [this, &project, count] {
            if (display->framesWhilePlaying().size() >= count)
                playbackOf(project).stopPlayBack(false);
        };
    }

    TFakeClock clock;
    std::vector<QString> log;
    std::shared_ptr<TRecordingDisplay> display;
    TFakeAudioPlayer player{log};
    bool withPlayer = true;
    std::vector<QString> notifications;
};

TEST_F(ProjectPlaybackTest, ShowsEachFrameForItsDelayButAtLeast20Ms)
{
    // The two 10 ms delays are raised to 20, which puts the frames at 0, 20 and 40. Unraised, they
    // would start at 0, 10 and 20.
    TProject& project = makeAnimation(3, {10, 10, 50});
    playbackOf(project).playForward();

    // Three playback frames and the closing show of the active frame.
    ASSERT_EQ(display->shown.size(), 4u);
    EXPECT_EQ(display->shown[0].frame, 1);
    EXPECT_EQ(display->shown[0].atMs, 0);
    EXPECT_EQ(display->shown[1].frame, 2);
    EXPECT_EQ(display->shown[1].atMs, 20);
    EXPECT_EQ(display->shown[2].frame, 3);
    EXPECT_EQ(display->shown[2].atMs, 40);
    // Then the stop shows the active frame, after frame 3's 50 ms.
    EXPECT_FALSE(display->shown[3].playing);
    EXPECT_EQ(display->shown[3].atMs, 90);
    // The project started on frame 1; a playback that reaches its end leaves its last frame
    // active.
    EXPECT_EQ(project.getActiveFrameIndex(), 3);
    EXPECT_EQ(project.playbackFrame(), -1);
    EXPECT_FALSE(playbackOf(project).isAnimationRunning());
}

TEST_F(ProjectPlaybackTest, SkipsFramesWhoseTimeHasPassed)
{
    TProject& project = makeAnimation(6);
    display->slowFrame = 1;
    display->slowFrameCostMs = 70;
    playbackOf(project).playForward();

    // Frame 1 took until 70 ms: frames 2 (due by 40) and 3 (by 60) are
    // skipped, frame 4 (due by 80) is shown at once.
    EXPECT_EQ(display->framesWhilePlaying(), (std::vector<int32_t>{1, 4, 5, 6}));
    // The second frame shown is frame 4, and it appears the moment the slow frame is done, without
    // another wait.
    EXPECT_EQ(display->shown[1].atMs, 70);
}

TEST_F(ProjectPlaybackTest, EachModePlaysItsOrderUntilStopped)
{
    struct TCase
    {
        const char* name;
        void (TProjectPlayback::*play)();
        int32_t frameCount;
        // Playback is stopped from outside after this many frames. The value 99 is out of reach
        // for a 3-frame animation, so those rows must end by themselves.
        size_t stopAfter;
        std::vector<int32_t> expected;
    };
    // Ping-pong turns round without showing an end frame twice. With a single frame, only plain
    // forward play shows it; looping and backward play return without showing a playback frame.
    const TCase cases[] = {
        {"forward", &TProjectPlayback::playForward, 3, 99, {1, 2, 3}},
        {"backward", &TProjectPlayback::playBackward, 3, 99, {3, 2, 1}},
        {"loop forward", &TProjectPlayback::loopForward, 3, 5, {1, 2, 3, 1, 2}},
        {"loop backward", &TProjectPlayback::loopBackward, 3, 5, {3, 2, 1, 3, 2}},
        {"ping-pong", &TProjectPlayback::playPingPong, 3, 7, {1, 2, 3, 2, 1, 2, 3}},
        {"forward, one frame", &TProjectPlayback::playForward, 1, 99, {1}},
        {"loop forward, one frame", &TProjectPlayback::loopForward, 1, 99, {}},
        {"backward, one frame", &TProjectPlayback::playBackward, 1, 99, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        display->shown.clear();
        TProject& project = makeAnimation(c.frameCount);
        // Set anew for each row, because the hook refers to the project of its own row.
        stopAfterShown(project, c.stopAfter);
        (playbackOf(project).*c.play)();
        EXPECT_EQ(display->framesWhilePlaying(), c.expected);
        EXPECT_FALSE(playbackOf(project).isAnimationRunning());
        // Whatever ended it, the active frame is shown last.
        ASSERT_FALSE(display->shown.empty());
        EXPECT_EQ(display->shown.back().frame, project.getActiveFrameIndex());
    }
}

// Each row stops a loop at frame 3 while frame 2 was active before, so an expected 3 means the
// shown frame was taken over and a 2 means the old one was kept.
TEST_F(ProjectPlaybackTest, StoppingDecidesWhichFrameStaysActive)
{
    enum TStop { stEscape, stShiftEscape, stEscapeWithAutoRewind, stStopActivating, stStopKeeping };
    struct TCase
    {
        const char* name;
        TStop stop;
        int32_t expectedActive;
    };
    const TCase cases[] = {
        {"Escape activates the frame shown last", stEscape, 3},
        {"Shift+Escape keeps the old frame", stShiftEscape, 2},
        {"the auto-rewind preset keeps the old frame", stEscapeWithAutoRewind, 2},
        {"a stop that activates", stStopActivating, 3},
        {"a stop that keeps", stStopKeeping, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        display->shown.clear();
        // The clock latches Escape, so without this reset the next row would stop in its first
        // wait.
        clock.escape = clock.shift = false;
        AppPresets.autoRewindAfterPlaybackStop = c.stop == stEscapeWithAutoRewind;
        TProject& project = makeAnimation(5);
        project.setActiveFrameIndex(2);
        clock.duringWait = [&] {
            // Acts only in the wait after frame 3. In the waits before it the keys stay up and the
            // loop runs on.
            if (display->framesWhilePlaying() != std::vector<int32_t>{1, 2, 3})
                return;
            if (c.stop == stStopActivating || c.stop == stStopKeeping)
                playbackOf(project).stopPlayBack(c.stop == stStopActivating);
            else
                clock.escape = true;
            // Set in the same wait as Escape, so both keys are down when the playback looks at
            // them.
            clock.shift = c.stop == stShiftEscape;
        };
        // A loop has no end of its own, so whatever ends it must be the stop under test.
        playbackOf(project).loopForward();
        EXPECT_EQ(display->framesWhilePlaying(), (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(project.getActiveFrameIndex(), c.expectedActive);
        EXPECT_EQ(project.playbackFrame(), -1);
        EXPECT_FALSE(playbackOf(project).isAnimationRunning());
    }
}

TEST_F(ProjectPlaybackTest, PlayRequestsInsideAWaitAreRefused)
{
    TProject& project = makeAnimation(4);
    TProjectPlayback& playback = playbackOf(project);
    // Limits the requests to the first wait and shows at the end that the hook ran at all.
    bool askedOnce = false;
    clock.duringWait = [&] {
        if (askedOnce)
            return;
        askedOnce = true;
        EXPECT_TRUE(playback.isAnimationRunning());
        // These calls arrive while playForward is still on the stack. Each must return at once and
        // leave the running mode as it was.
        playback.playBackward();
        playback.loopForward();
        playback.playColorCycling();
        EXPECT_EQ(playback.playMode(), TProjectPlayback::apmPlayForward);
    };
    playback.playForward();

    EXPECT_TRUE(askedOnce);
    EXPECT_EQ(display->framesWhilePlaying(), (std::vector<int32_t>{1, 2, 3, 4}));
    // Four frames and the closing show; a nested playback would have added more.
    EXPECT_EQ(display->shown.size(), 5u);
}

TEST_F(ProjectPlaybackTest, ClosingTheProjectInsideAWaitEndsThePlayCall)
{
    // Owned by the test itself, so the hook can destroy it in the middle of the playback.
    auto owned = std::make_unique<TProject>(true);
    ASSERT_TRUE(owned->setSize(8, 8, 4));
    owned->timeLine()->setPlaybackEndFrame(4);
    TProjectPlayback* playback = TProjectPlayback::of(owned.get());
    ASSERT_NE(playback, nullptr);
    QTemporaryDir folder;
    const QString audioFile = folder.filePath(QStringLiteral("track.wav"));
    // Creates an empty file. It has to exist, as a missing track would be reported and never
    // played.
    QFile(audioFile).open(QIODevice::WriteOnly);
    owned->timeLine()->audio().filePath = audioFile;
    clock.duringWait = [&] {
        if (display->shown.size() == 2)
            owned.reset();
    };
    // The playback's project vanishes during this call, which must return without touching it
    // again. The playback pointer is not used after this line.
    playback->loopForward();

    // Proves that the hook ran and the loop did not end for another reason.
    EXPECT_EQ(owned, nullptr);
    // Nothing was shown for the closed project, and its audio went quiet.
    EXPECT_EQ(display->shown.size(), 2u);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), QStringLiteral("stop"));
}

TEST_F(ProjectPlaybackTest, AudioStartsWhenItsStartFrameIsDue)
{
    QTemporaryDir folder;
    const QString audioFile = folder.filePath(QStringLiteral("track.wav"));
    QFile(audioFile).open(QIODevice::WriteOnly);
    TProject& project = makeAnimation(7);
    project.timeLine()->audio().filePath = audioFile;
    // Frames 1 to 4 run silently, and the track starts just before frame 5 is shown.
    project.timeLine()->audio().startFrame = 5;
    playbackOf(project).playForward();

    EXPECT_EQ(log, (std::vector<QString>{"prepare track.wav", "show 1", "show 2", "show 3", "show 4", "play",
                                         "show 5", "show 6", "show 7", "stop", "show 7"}));

    // A range that begins after the start frame starts the track with its first frame.
    log.clear();
    // Frame 5 is no longer part of the range, so its turn never comes and the track must start
    // with frame 6.
    project.timeLine()->setPlaybackStartFrame(6);
    playbackOf(project).playForward();
    EXPECT_EQ(log, (std::vector<QString>{"prepare track.wav", "play", "show 6", "show 7", "stop", "show 7"}));
}

TEST_F(ProjectPlaybackTest, LoopingRewindsTheAudioAtEachWrap)
{
    QTemporaryDir folder;
    const QString audioFile = folder.filePath(QStringLiteral("track.wav"));
    QFile(audioFile).open(QIODevice::WriteOnly);
    TProject& project = makeAnimation(2);
    project.timeLine()->audio().filePath = audioFile;
    // Evaluated in each wait: Escape goes down only after the third frame, which is frame 1 of the
    // second round.
    clock.duringWait = [&] { clock.escape = display->framesWhilePlaying().size() == 3; };
    playbackOf(project).loopForward();

    // The rewind leaves the player stopped, so a second play has to follow it. The last "show 1"
    // is the active frame after the stop.
    EXPECT_EQ(log, (std::vector<QString>{"prepare track.wav", "play", "show 1", "show 2", "rewind", "play", "show 1",
                                         "stop", "show 1"}));
}

TEST_F(ProjectPlaybackTest, AMissingAudioFileIsReportedAndPlaybackGoesOnSilently)
{
    const QString missing = QStringLiteral("/nonexistent-folder/track.wav");
    TProject& project = makeAnimation(2);
    project.timeLine()->audio().filePath = missing;
    playbackOf(project).playForward();

    ASSERT_EQ(notifications.size(), 1u);
    // Compares only the end of the text, so the wording before the path may change.
    EXPECT_TRUE(notifications[0].endsWith(missing));
    EXPECT_EQ(display->framesWhilePlaying(), (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(std::count(log.begin(), log.end(), QStringLiteral("play")));

    // Without a player installed the frames play silently.
    log.clear();
    notifications.clear();
    withPlayer = false;
    QTemporaryDir folder;
    project.timeLine()->audio().filePath = folder.filePath(QStringLiteral("track.wav"));
    // The file exists this time, so the silence is due to the absent player and no error may be
    // reported.
    QFile(project.timeLine()->audio().filePath).open(QIODevice::WriteOnly);
    playbackOf(project).playForward();
    EXPECT_TRUE(notifications.empty());
    // Without a player neither prepare nor stop is logged; the second "show 2" is the closing show
    // of the active frame.
    EXPECT_EQ(log, (std::vector<QString>{"show 1", "show 2", "show 2"}));
}

// With the keyboard's own keys and the real stopwatch: a quick Escape tap,
// pressed and released between two looks at the keys, still stops a loop.
TEST_F(ProjectPlaybackTest, AnEscapeTapStopsALoopOnTheLiveKeyboard)
{
    // Stopwatch and key queries are left unset, which makes the playback use the live ones.
    TPlaybackServices services;
    services.display = display;
    auto project = std::make_unique<TProject>(true);
    ASSERT_TRUE(project->setSize(8, 8, 3));
    project->setActiveFrameIndex(1);
    // Built by hand, because the project's own playback would come from the fixture's factory and
    // run on the fake clock.
    TProjectPlayback playback(*project, services);
    QWidget target;
    // Fires while the playback waits and processes events. Press and release are sent in one go,
    // so the key is up again at the next look, and the press has to be remembered to have an
    // effect.
    QTimer::singleShot(60, &target, [&target] {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&target, &key);
        }
    });
    // A safety net, should the tap go unseen.
    QTimer::singleShot(5000, &target, [&playback] { playback.stopPlayBack(false); });
    QElapsedTimer elapsed;
    elapsed.start();
    playback.loopForward();

    // Well below the 5000 ms of the safety net, so only the tap can have ended the loop in time.
    EXPECT_LT(elapsed.elapsed(), 2000);
    EXPECT_FALSE(playback.isAnimationRunning());
    const std::vector<int32_t> played = display->framesWhilePlaying();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(project->getActiveFrameIndex(), played.back());
}

// --- Colour cycling -------------------------------------------------------------------------------

class ColorCyclingTest : public ProjectPlaybackTest
{
protected:
    // A gradient over palette entries first..last that cycles at the speed.
    static TGradient& addCyclingGradient(TProject& project, uint8_t first, uint8_t last, int32_t speed)
    {
        TGradient& gradient = *project.getGradients()->addGradient();
        gradient.setRange(first, last);
        gradient.cycleEnabled = true;
        gradient.speed = speed;
        // Without a real range there would be nothing to rotate, and the cycling tests would fail
        // for the wrong reason.
        EXPECT_TRUE(gradient.isRangeGradient());
        return gradient;
    }
    TProject& makeCyclingProject()
    {
        TProject& project = makeAnimation(1);
        // All entries differ, so a palette tells exactly how far it was rotated.
        setPalette(layerOf(project, 0), DistinctColors());
        return project;
    }
    // Reads the project's live table, in contrast to the copies the display keeps.
    static const TRGBTable8& tableOf(TProject& project)
    {
        return *project.getSelectedFramePlane(fctIndexedColor)->getRgbTablePtr();
    }
};

TEST_F(ColorCyclingTest, EveryGradientCyclesHoweverManyThereAre)
{
    TProject& project = makeCyclingProject();
    // 70 gradients; only the last cycles, one step per tick.
    for (int32_t i = 0; i < 69; ++i)
        project.getGradients()->addGradient();
    addCyclingGradient(project, 10, 13, 100);
    TProjectPlayback& playback = playbackOf(project);
    // Stops after the second update. The display has stored that palette by then, so exactly two
    // steps are recorded.
    display->afterUpdate = [&] {
        if (display->palettesShown.size() == 2)
            playback.stopPlayBack(false);
    };
    playback.playColorCycling();

    ASSERT_EQ(display->palettesShown.size(), 2u);
    const TRGBTable8 original = DistinctColors();
    // Each step moves the entries one place up the range; the last comes round to the first.
    EXPECT_EQ(display->palettesShown[0][10], original[13]);
    EXPECT_EQ(display->palettesShown[0][11], original[10]);
    // After two steps entry 10 holds the colour of 12 and entry 13 that of 11. Entry 14 lies
    // outside the range 10 to 13 and must not move.
    EXPECT_EQ(display->palettesShown[1][10], original[12]);
    EXPECT_EQ(display->palettesShown[1][13], original[11]);
    EXPECT_EQ(display->palettesShown[1][14], original[14]);
    EXPECT_FALSE(playback.isAnimationRunning());
}

TEST_F(ColorCyclingTest, SpeedSetsTheTicksPerStepAndEscapeEndsTheCycles)
{
    TProject& project = makeCyclingProject();
    addCyclingGradient(project, 0, 3, 25);
    clock.duringWait = [&] {
        if (clock.now >= 200)
            clock.escape = true;
    };
    playbackOf(project).playColorCycling();

    // Speed 25: a step every 4 ticks of 10 ms, over the 200 ms until Escape.
    EXPECT_EQ(display->palettesShown.size(), 5u);
    EXPECT_FALSE(playbackOf(project).isAnimationRunning());
    // The rotation was only for show; the project's table is the original again.
    EXPECT_TRUE(RgbTablesEqual(tableOf(project), DistinctColors()));
}

TEST_F(ColorCyclingTest, ASaveWhileCyclingWritesTheUnrotatedPalette)
{
    TProject& project = makeCyclingProject();
    addCyclingGradient(project, 20, 40, 100);
    std::vector<TRGBTable8> seenBySave;
    clock.duringWait = [&] {
        // The hook stands for a save that runs while events are processed. The rotated table may
        // be in place only during the view update and must be put back before each wait.
        seenBySave.push_back(tableOf(project));
        if (seenBySave.size() == 3)
            clock.escape = true;
    };
    playbackOf(project).playColorCycling();

    ASSERT_EQ(display->palettesShown.size(), 3u);
    // The range 20 to 40 has 21 entries, so one step cannot bring it back to its starting order.
    EXPECT_FALSE(RgbTablesEqual(display->palettesShown[0], DistinctColors()));
    for (const TRGBTable8& table : seenBySave)
        EXPECT_TRUE(RgbTablesEqual(table, DistinctColors()));
}

} // namespace

// --- The canvas views as the display ----------------------------------------------------------------

namespace {

using CanvasPlaybackDisplayTest = CanvasViewTestBase;

TEST_F(CanvasPlaybackDisplayTest, ThePreviewShowsPlaybackAndTheWorkViewOnlyWhenAskedOrFullScreen)
{
    TProject& project = makeProject(16, 16, 1, 2);
    TProjectLayer& layer = layerOf(project, 0);
    setPalette(layer, DistinctColors());
    // Frame 1 is filled with palette entry 1 and frame 2 with entry 2, so the colour of one pixel
    // tells which frame a view shows.
    fill(colors(layer, 1), [](int32_t, int32_t) { return uint8_t(1); });
    fill(colors(layer, 2), [](int32_t, int32_t) { return uint8_t(2); });
    project.setActiveFrameIndex(1);
    CurrentProject = &project;
    TDrawingAreaFrame& preview = makeView(TDrawingAreaFrame::PreviewWindowId, 200, 150);
    TDrawingAreaFrame& work = makeView(TDrawingAreaFrame::WorkWindowId, 200, 150,
                                       [](TDrawingAreaFrame& view) { view.showAnimationPlayback = false; });
    TDrawingAreaFrame& fullScreen = makeView(TDrawingAreaFrame::FullScreenWindowId, 200, 150);
    // Gives each view a picture of frame 1 first, so that a view left alone can be told from one
    // that was redrawn.
    for (TDrawingAreaFrame* view : {&preview, &work, &fullScreen})
        view->renderCanvas(-1);
    TPlaybackViews views{&work, &preview};
    // The callback refers to the local variable, so assigning to it later changes which views the
    // display serves.
    TCanvasPlaybackDisplay display([&views] { return views; });

    display.showFrame(project, 2);
    EXPECT_EQ(shownAt(preview, 3, 3), DistinctPixel(2));
    EXPECT_EQ(shownAt(work, 3, 3), DistinctPixel(1));

    work.showAnimationPlayback = true;
    display.showFrame(project, 2);
    EXPECT_EQ(shownAt(work, 3, 3), DistinctPixel(2));

    // The full-screen view takes the work view's place and the preview rests.
    views = {&fullScreen, &preview};
    display.showFrame(project, 1);
    EXPECT_EQ(shownAt(fullScreen, 3, 3), DistinctPixel(1));
    // Frame 2 is still there from the earlier call, which shows that the preview was not drawn
    // this time.
    EXPECT_EQ(shownAt(preview, 3, 3), DistinctPixel(2));

    // Another project's frames never reach the views of the current one.
    TProject& other = makeProject(16, 16, 1, 3);
    // Frame 3 belongs to a project that is not the current one, so the full-screen view has to
    // keep its picture.
    display.showFrame(other, 3);
    display.updateAllViews(other);
    EXPECT_EQ(shownAt(fullScreen, 3, 3), DistinctPixel(1));

    // A palette change shows in every view on the next update.
    TRGBTable8 palette = DistinctColors();
    palette[1] = palette[200];
    colors(layer, 1).setPalette(palette, fpsOnlyWriteCurrent);
    display.updateAllViews(project);
    EXPECT_EQ(shownAt(fullScreen, 3, 3), DistinctPixel(200));
    // The preview last showed frame 2, which uses entry 2. It now has the new colour of entry 1,
    // so the update draws the active frame and not the one shown last.
    EXPECT_EQ(shownAt(preview, 3, 3), DistinctPixel(200));
}

} // namespace
