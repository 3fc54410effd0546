/*
 * Plays a project's frames, audio track and colour cycling in blocking loops that go on handling
 * events while they wait. TProjectPlayback forwards its calls to a shared TPlayer, which can
 * outlive it, because the project may be closed inside a wait. The destructor then detaches the
 * player, so after a display call, an event dispatch or a wait the player tests attached() before
 * it touches the project again. In the frame modes playFrame keeps the schedule,
 * renderPlaybackFrame shows a frame and waits, and endFrameMode returns the project to its active
 * frame.
 */
#include "canvas/project_playback.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

#include "canvas/drawing_area_frame.h"
#include "canvas/input_utils.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/message_timer.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "platform/gui/audio_player.h"

namespace {

// While playback waits, events are processed at least this often.
constexpr int32_t MessageProcessingIntervalMs = 10;
// After this many ticks the stopwatch restarts; at 10 ms a tick the wait targets never exceed 1000
// ms.
constexpr int32_t ColorCyclingTicksPerCycle = 100;
constexpr int32_t ColorCyclingStepThreshold = 100;

class TMessageProcessingStopwatch final : public IPlaybackStopwatch
{
public:
    void start() override { FTimer.start(); }
    void stop() override { FTimer.stop(); }
    bool isRunning() const override { return FTimer.isRunning(); }
    int64_t getMs() const override { return FTimer.getMs(); }
    void waitUntil(uint32_t targetMs, bool stopOnEscape) override
    {
        FTimer.waitUntil(targetMs, stopOnEscape, MessageProcessingIntervalMs);
    }

private:
    TMessageProcessingTimer FTimer;
};

// Remembers an Escape press seen while a play call runs. The held-key query
// alone misses a quick tap whose press and release are both handled within
// one wait; a press (or the shortcut check before it) is never missed.
class TEscapePressLatch final : public QObject
{
public:
    static TEscapePressLatch& instance()
    {
        // One latch serves all players, so the application carries a single event filter however
        // many playbacks are nested.
        static TEscapePressLatch latch;
        return latch;
    }
    void arm()
    {
        // Two projects can play at once, one started inside a wait of the other. Only the first
        // arm clears the flags and installs the filter, so an Escape press that ended the inner
        // playback is still set when the outer one tests it.
        if (FArmed++ == 0) {
            FPressed = FWithShift = false;
            if (QCoreApplication* application = QCoreApplication::instance())
                application->installEventFilter(this);
        }
    }
    void disarm()
    {
        if (--FArmed == 0)
            if (QCoreApplication* application = QCoreApplication::instance())
                application->removeEventFilter(this);
    }
    bool pressed() const { return FArmed > 0 && FPressed; }
    bool pressedWithShift() const { return pressed() && FWithShift; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ShortcutOverride before it looks for a matching shortcut. If a shortcut takes
        // Escape, no KeyPress follows, and this event is the only trace of the key.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // Auto-repeat is ignored, so a key already held down when playback starts does not
            // count as a new press.
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
                FPressed = true;
                // One press can pass here several times, as both event types and for more than one
                // receiver. Once Shift was seen it stays set until the latch is armed afresh.
                FWithShift = FWithShift || key->modifiers().testFlag(Qt::ShiftModifier);
            }
        }
        // The base class answers false, so the event still reaches its receiver; the latch only
        // listens.
        return QObject::eventFilter(watched, event);
    }

private:
    int32_t FArmed = 0;
    bool FPressed = false;
    bool FWithShift = false;
};

// Watches for Escape presses while it lives, when the live keys are in use.
class TEscapeWatch
{
public:
    // The flag is kept so that the destructor disarms exactly when the constructor armed; an
    // unmatched disarm would upset the shared count.
    explicit TEscapeWatch(bool watch) : FWatch(watch)
    {
        if (FWatch)
            TEscapePressLatch::instance().arm();
    }
    ~TEscapeWatch()
    {
        if (FWatch)
            TEscapePressLatch::instance().disarm();
    }
    TEscapeWatch(const TEscapeWatch&) = delete;
    TEscapeWatch& operator=(const TEscapeWatch&) = delete;

private:
    bool FWatch;
};

// The frames whose colour tables a palette written at the frame reaches:
// every frame of a container whose frames share one palette, else that frame.
void CollectColorFrames(TFrameContainer& container, int32_t frame, std::vector<TFrame*>& frames)
{
    const int32_t count = container.frameCount();
    if (count < 1)
        return;
    if (container.isPalettesEqual()) {
        // With a single frame instance only slot 1 is taken. cycleColors relies on no frame being
        // listed twice: the second time it would save the table it had just overwritten, and
        // restoring would leave the rotated colours in the project.
        for (int32_t slot = 1; slot <= (container.singleFrameInstance() ? 1 : count); ++slot)
            frames.push_back(container.getFrame(slot));
    } else if (frame >= 1 && frame <= count) {
        frames.push_back(container.getFrame(frame));
    }
}

// The part of a path after its last separator, '/' or '\'.
QString PlainFileName(const QString& path)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare name comes back whole. Testing
    // both separators lets a path written on another system work too: "music\a.wav" gives "a.wav".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

// --- Display in the canvas views -----------------------------------------------------------------

void TCanvasPlaybackDisplay::showFrame(TProject& project, int32_t frame)
{
    // The views show the current project; another project's frame numbers mean nothing there.
    if (&project != CurrentProject)
        return;
    const TPlaybackViews views = FViews ? FViews() : TPlaybackViews{};
    const bool fullScreen = views.work && views.work->getCanvasId() == TDrawingAreaFrame::FullScreenWindowId;
    if (views.preview && !fullScreen)
        views.preview->renderCanvas(frame);
    if (views.work && (views.work->showAnimationPlayback || fullScreen))
        views.work->renderCanvas(frame);
}

void TCanvasPlaybackDisplay::updateAllViews(TProject& project)
{
    if (&project != CurrentProject)
        return;
    const TPlaybackViews views = FViews ? FViews() : TPlaybackViews{};
    for (TDrawingAreaFrame* view : {views.work, views.preview})
        if (view)
            view->renderCanvas(-1);
}

// --- The running state ---------------------------------------------------------------------------

class TProjectPlayback::TPlayer
{
public:
    TPlayer(TProject& project, TPlaybackServices services);

    void playFrames(TPlayMode mode);
    void playColorCycling();
    void stopPlayBack(bool activatePlaybackFrame);
    // The project is going away: a running playback ends without touching it.
    void detach();

    // apmStopping still counts as running, so no new playback can start before the loop that is
    // ending has left.
    bool isAnimationRunning() const { return FPlayMode != apmStop; }
    TPlayMode playMode() const { return FPlayMode; }

private:
    // False once detach has run. Anything that processes events can change the answer, so an
    // earlier result must not be reused after such a call.
    bool attached() const { return FProject != nullptr; }
    int32_t rangeStart() const;
    int32_t rangeEnd() const;
    // Shows the frame at its time and waits for the next; false when playback ends.
    bool playFrame(TPlayMode mode, int32_t frame, int64_t& targetMs);
    bool renderPlaybackFrame(int32_t frame, int64_t targetMs);
    void endFrameMode();

    void prepareAudio();
    void startAudioWhenDue(int32_t frame);
    void rewindAudio();
    void stopAudio();
    int64_t audioStartOffset(int32_t frame) const;

    bool cycleColors(TRGBTable8& workingPalette, std::vector<int32_t>& counters);
    std::vector<TFrame*> cycledColorFrames() const;

    TProject* FProject;
    TPlaybackServices FServices;
    TPlayMode FPlayMode = apmStop;
    std::unique_ptr<IPlaybackStopwatch> FPlaybackTimer;
    // True from preparation or a rewind until startAudioWhenDue starts the track.
    bool FAudioPlayPending = false;
    // The player this run prepared; null while the run has no audio.
    IAudioPlayer* FAudioPlayer = nullptr;
    // Shift was down with the Escape that ended the run; endFrameMode then keeps the active frame
    // as it is.
    bool FEscapeWithShift = false;
    // The keys are the keyboard's own, not a test's.
    bool FLiveKeys = false;
};

TProjectPlayback::TPlayer::TPlayer(TProject& project, TPlaybackServices services)
    : FProject(&project), FServices(std::move(services))
{
    if (!FServices.makeStopwatch)
        FServices.makeStopwatch = [] { return std::make_unique<TMessageProcessingStopwatch>(); };
    FLiveKeys = !FServices.isEscapeKeyDown;
    // The two key queries belong together: without an Escape query the live keys are used for
    // both, and a Shift query supplied alone is replaced.
    if (FLiveKeys) {
        FServices.isEscapeKeyDown = [] { return IsEscapeKeyDown() || TEscapePressLatch::instance().pressed(); };
        // Shift may be up again by the time the loop tests it, so the state latched with the press
        // counts as well.
        FServices.isShiftKeyDown = [] { return IsShiftKeyDown() || TEscapePressLatch::instance().pressedWithShift(); };
    } else if (!FServices.isShiftKeyDown) {
        FServices.isShiftKeyDown = [] { return false; };
    }
    FPlaybackTimer = FServices.makeStopwatch();
}

// Stopping the stopwatch ends a wait that the play call may be in, and clearing FProject makes its
// next attached() test fail, so the call unwinds without using the project. The mode stays at
// apmStopping if a playback was running.
void TProjectPlayback::TPlayer::detach()
{
    if (FPlayMode != apmStop)
        FPlayMode = apmStopping;
    FPlaybackTimer->stop();
    stopAudio();
    FProject = nullptr;
}

int32_t TProjectPlayback::TPlayer::rangeStart() const
{
    // The upper bound is raised to at least 1 because std::clamp needs ordered bounds, and a
    // project without frames would give 1 and 0. With 5 frames a stored start of 0 becomes 1 and
    // one of 8 becomes 5.
    return std::clamp(FProject->timeLine()->playbackStartFrame(), 1, std::max(FProject->getFrameCount(), 1));
}

int32_t TProjectPlayback::TPlayer::rangeEnd() const
{
    return std::clamp(FProject->timeLine()->playbackEndFrame(), 1, std::max(FProject->getFrameCount(), 1));
}

void TProjectPlayback::TPlayer::playFrames(TPlayMode mode)
{
    // Nested playback inside a wait would run two loops over one state.
    if (!attached() || isAnimationRunning())
        return;
    // Nothing can move with fewer than 2 frames, so the call only clears the playback frame and
    // shows the active one.
    if (mode != apmPlayForward && FProject->getFrameCount() < 2) {
        stopPlayBack(false);
        return;
    }
    // Lives until the function returns, so the early returns below disarm the latch too.
    const TEscapeWatch escapeWatch(FLiveKeys);
    FPlayMode = mode;
    FEscapeWithShift = false;
    // The backward modes stay silent.
    const bool withAudio = mode == apmPlayForward || mode == apmLoopForward || mode == apmPlayPingPong;
    if (withAudio)
        prepareAudio();
    // prepareAudio may dispatch a notification event, and handling it may close the project.
    if (!attached())
        return;

    // Started only after the audio is prepared; otherwise the time spent loading would count
    // against the first frames and they would be skipped.
    FPlaybackTimer->start();
    int64_t targetMs = FPlaybackTimer->getMs();
    switch (mode) {
    case apmPlayForward:
        // The range is read again for each frame here and in the other modes, since a command run
        // inside a wait may change it.
        for (int32_t frame = rangeStart(); frame <= rangeEnd(); ++frame)
            if (!playFrame(mode, frame, targetMs))
                break;
        break;
    case apmLoopForward:
        for (int32_t frame = rangeStart();;) {
            if (!playFrame(mode, frame, targetMs))
                break;
            if (++frame > rangeEnd()) {
                // The track goes back together with the frames. Ping-pong has no such step, so
                // there the audio is started once.
                frame = rangeStart();
                rewindAudio();
            }
        }
        break;
    case apmPlayBackWard:
        for (int32_t frame = rangeEnd(); frame >= rangeStart(); --frame)
            if (!playFrame(mode, frame, targetMs))
                break;
        break;
    case apmLoopBackward:
        for (int32_t frame = rangeEnd();;) {
            if (!playFrame(mode, frame, targetMs))
                break;
            if (--frame < rangeStart())
                frame = rangeEnd();
        }
        break;
    case apmPlayPingPong: {
        int32_t direction = 1;
        for (int32_t frame = rangeStart();;) {
            if (!playFrame(mode, frame, targetMs))
                break;
            // The direction turns on the end frame itself, so that frame is not shown twice in a
            // row: a range of 1 to 3 plays 1, 2, 3, 2, 1, 2. In a range of one frame the clamp
            // below keeps the frame in place.
            if (direction > 0 && frame >= rangeEnd())
                direction = -1;
            else if (direction < 0 && frame <= rangeStart())
                direction = 1;
            frame = std::clamp(frame + direction, rangeStart(), rangeEnd());
        }
        break;
    }
    default:
        break;
    }
    if (attached())
        endFrameMode();
}

// The target is moved on from the previous target, not from the clock, so small delays in drawing
// do not add up. Delays of 100, 5 and 50 ms give targets of 100, 120 and 170, the 5 being raised
// to 20. If the second frame is reached at 130 it is skipped, and the third still ends at 170.
bool TProjectPlayback::TPlayer::playFrame(TPlayMode mode, int32_t frame, int64_t& targetMs)
{
    // Runs for skipped frames as well, so a late start frame does not lose the audio.
    startAudioWhenDue(frame);
    targetMs += std::max<int32_t>(FProject->delays[static_cast<size_t>(frame)], MinimumFrameTimeMs);
    // A frame whose time has passed already is skipped, not shown late.
    if (FPlaybackTimer->getMs() <= targetMs) {
        FProject->setPlaybackFrame(frame);
        const bool running = renderPlaybackFrame(frame, targetMs);
        if (!attached() || !running)
            return false;
    }
    // Tested even when the frame was skipped; otherwise a run of late frames could not be
    // interrupted.
    if (FServices.isEscapeKeyDown()) {
        FEscapeWithShift = FServices.isShiftKeyDown();
        return false;
    }
    // stopPlayBack called inside a wait changes the mode and stops the stopwatch, and either one
    // ends the loop here.
    return FPlayMode == mode && FPlaybackTimer->isRunning();
}

// A target of 0 shows the frame without waiting, which is how stopPlayBack uses it. The result is
// false when the project has gone or the stopwatch has stopped.
bool TProjectPlayback::TPlayer::renderPlaybackFrame(int32_t frame, int64_t targetMs)
{
    if (FServices.display)
        FServices.display->showFrame(*FProject, frame);
    if (!attached())
        return false;
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueAnimationSettings}));
    if (!attached())
        return false;
    if (targetMs > 0) {
        FPlaybackTimer->waitUntil(static_cast<uint32_t>(targetMs), true);
        if (!attached())
            return false;
    }
    return FPlaybackTimer->isRunning();
}

void TProjectPlayback::TPlayer::endFrameMode()
{
    stopAudio();
    // Set before stopPlayBack is called, which turns any other mode into apmStopping; the player
    // would then count as running for good.
    FPlayMode = apmStop;
    // Shift with Escape, or the auto-rewind preference, leaves the active frame alone; otherwise
    // the playback frame becomes active.
    stopPlayBack(!FEscapeWithShift && !AppPresets.autoRewindAfterPlaybackStop);
}

// Serves both as the request from outside and as the last step of a frame mode. During a run it
// only marks the mode as stopping; the loop sees that at its next test and sets apmStop itself.
void TProjectPlayback::TPlayer::stopPlayBack(bool activatePlaybackFrame)
{
    if (FPlayMode != apmStop)
        FPlayMode = apmStopping;
    FPlaybackTimer->stop();
    if (!attached())
        return;
    // Must come before the playback frame is set to -1, which discards the number needed here.
    if (activatePlaybackFrame)
        FProject->setActiveFrameIndex(FProject->playbackFrame());
    FProject->setPlaybackFrame(-1);
    renderPlaybackFrame(FProject->getActiveFrameIndex(), 0);
}

// --- Audio ---------------------------------------------------------------------------------------

void TProjectPlayback::TPlayer::prepareAudio()
{
    // Cleared first, so each early return below leaves a silent run rather than the state of the
    // last one.
    FAudioPlayPending = false;
    FAudioPlayer = nullptr;
    TAudioSettings& audio = FProject->timeLine()->audio();
    if (!audio.hasAudioFile() || audio.mute)
        return;
    if (!QFileInfo(audio.filePath).isFile()) {
        // A project moved with its audio file finds it beside itself.
        const QString beside = FProject->hasProjectFile() ? QFileInfo(FProject->fileName()).absolutePath()
                                                                + QLatin1Char('/') + PlainFileName(audio.filePath)
                                                          : QString();
        if (beside.isEmpty() || !QFileInfo(beside).isFile()) {
            // The missing file is reported, and playback goes on without sound.
            if (TAppEventQueue* queue = AppEventQueue())
                queue->process(std::make_unique<TNotificationDisplayEvent>(
                    nkError,
                    GetTextFormatted(QStringLiteral("STRING_CONST.project.playback.audioFileMissing"),
                                     {audio.filePath}),
                    AudioMissingNotificationMs));
            return;
        }
        // Stored in the project's audio settings, so the next run finds the file without this
        // search.
        audio.filePath = beside;
    }
    IAudioPlayer* player = FServices.audioPlayer ? FServices.audioPlayer() : nullptr;
    if (player == nullptr || !player->prepare(audio.filePath))
        return;
    // Kept only after prepare has succeeded, so rewinding and stopping never reach a player that
    // this run has not loaded.
    FAudioPlayer = player;
    FAudioPlayPending = true;
}

int64_t TProjectPlayback::TPlayer::audioStartOffset(int32_t frame) const
{
    // Sums the delays of the frames before this one. With delays of 100, 50 and 70 ms frame 3
    // starts at 150 and frame 1 at 0. The minimum keeps the index below DelayTableSize for later
    // frames.
    const int32_t last = std::min(frame, DelayTableSize) - 1;
    int64_t offset = 0;
    for (int32_t before = 1; before <= last; ++before)
        offset += FProject->delays[static_cast<size_t>(before)];
    return offset;
}

void TProjectPlayback::TPlayer::startAudioWhenDue(int32_t frame)
{
    const TAudioSettings& audio = FProject->timeLine()->audio();
    // A muted track keeps its pending flag, so turning the sound on during playback starts it at
    // the next frame.
    if (!FAudioPlayPending || FAudioPlayer == nullptr || audio.mute || FAudioPlayer->isPlaying())
        return;
    // Not a test for equality: when the playback range begins after the audio's start frame, the
    // track starts with the first frame played.
    if (audioStartOffset(frame) >= audioStartOffset(audio.startFrame)) {
        FAudioPlayPending = false;
        FAudioPlayer->play();
    }
}

void TProjectPlayback::TPlayer::rewindAudio()
{
    if (FAudioPlayer == nullptr || FProject->timeLine()->audio().mute)
        return;
    FAudioPlayPending = true;
    FAudioPlayer->rewind();
}

// Uses no project data, so detach can call it while the project is going away.
void TProjectPlayback::TPlayer::stopAudio()
{
    if (FAudioPlayer != nullptr && FAudioPlayer->isPlaying())
        FAudioPlayer->stop();
    FAudioPlayPending = false;
    FAudioPlayer = nullptr;
}

// --- Colour cycling ------------------------------------------------------------------------------

std::vector<TFrame*> TProjectPlayback::TPlayer::cycledColorFrames() const
{
    TProjectLayerStack& stack = *FProject->layerStack();
    TProjectLayerList layers;
    // Layers with equal palettes must change together, or their colours would differ on screen;
    // otherwise only the active layer with frames is cycled.
    if (stack.isLayerColorPalettesEqual()) {
        for (TProjectLayer* layer : stack.layers())
            if (layer->hasFrames())
                layers.push_back(layer);
    } else if (TProjectLayer* active = stack.activeLayerWithFrames()) {
        layers.push_back(active);
    }
    std::vector<TFrame*> frames;
    for (TProjectLayer* layer : layers)
        if (TFrameContainer* colors = layer->framePlanes()->getPlane(fctIndexedColor))
            CollectColorFrames(*colors, FProject->getActiveFrameIndex(), frames);
    return frames;
}

bool TProjectPlayback::TPlayer::cycleColors(TRGBTable8& workingPalette, std::vector<int32_t>& counters)
{
    const TGradientCollection* gradients = FProject->getGradients();
    if (gradients == nullptr)
        return false;
    // One counter for every gradient, however many there are; gradients may
    // be added inside a wait.
    counters.resize(static_cast<size_t>(gradients->getCount()), 0);
    bool rotated = false;
    for (int32_t index = 0; index < gradients->getCount(); ++index) {
        const TGradient* gradient = gradients->getGradient(index);
        if (gradient->speed <= 0 || !gradient->cycleEnabled || !gradient->isRangeGradient())
            continue;
        int32_t& counter = counters[static_cast<size_t>(index)];
        // The counter carries the remainder over. Speed 30 counts 30, 60, 90, 120, so it steps on
        // the fourth tick and keeps 20. Speed 250 leaves 150, cut to 99, and steps on every tick.
        counter += gradient->speed;
        if (counter < ColorCyclingStepThreshold)
            continue;
        // Above speed 100 a gradient steps once a tick and its counter stays bounded.
        counter = std::min(counter - ColorCyclingStepThreshold, ColorCyclingStepThreshold - 1);
        // The working palette lives across ticks, so rotations add up there while the project's
        // own tables are put back each time.
        gradient->scrollGradientColors(workingPalette);
        rotated = true;
    }
    if (!rotated)
        return true;

    // Only the views see the rotated colours: the tables are restored before
    // any event can run, so a save inside a wait writes the project's own.
    const std::vector<TFrame*> frames = cycledColorFrames();
    std::vector<TRGBTable8> saved;
    saved.reserve(frames.size());
    for (TFrame* frame : frames) {
        // The old table is saved before it is overwritten, at the same index as its frame, which
        // the restoring loop below depends on.
        saved.push_back(*frame->getRgbTablePtr());
        *frame->getRgbTablePtr() = workingPalette;
    }
    if (FServices.display)
        FServices.display->updateAllViews(*FProject);
    // The frames belonged to the project, so their pointers must not be used once it has gone.
    if (!attached())
        return false;
    for (size_t i = 0; i < frames.size(); ++i)
        *frames[i]->getRgbTablePtr() = saved[i];
    return true;
}

void TProjectPlayback::TPlayer::playColorCycling()
{
    if (!attached() || isAnimationRunning())
        return;
    TFrame* colors = FProject->getSelectedFramePlane(fctIndexedColor);
    if (colors == nullptr)
        return;
    const TEscapeWatch escapeWatch(FLiveKeys);
    FPlayMode = apmColorCycling;
    // Copied once from the selected frame; later changes to that frame's table do not reach a
    // cycling run in progress.
    TRGBTable8 workingPalette = *colors->getRgbTablePtr();
    std::vector<int32_t> counters;
    bool cycling = true;
    while (cycling) {
        FPlaybackTimer->start();
        for (int32_t tick = 1; tick <= ColorCyclingTicksPerCycle; ++tick) {
            if (!cycleColors(workingPalette, counters))
                return;
            // Targets are counted from the start of the cycle, so a tick that ran late shortens
            // the next wait instead of shifting the rest.
            FPlaybackTimer->waitUntil(static_cast<uint32_t>(tick * ColorCyclingTickMs), true);
            if (!attached())
                return;
            if (FServices.isEscapeKeyDown() || !FPlaybackTimer->isRunning() || FPlayMode != apmColorCycling) {
                cycling = false;
                break;
            }
        }
    }
    FPlayMode = apmStop;
}

// --- TProjectPlayback ----------------------------------------------------------------------------

TProjectPlayback::TProjectPlayback(TProject& project, TPlaybackServices services)
    : FPlayer(std::make_shared<TPlayer>(project, std::move(services)))
{
}

// A play call further up the stack may still hold the player, so it is detached here rather than
// relied on to be destroyed.
TProjectPlayback::~TProjectPlayback()
{
    FPlayer->detach();
}

// Gives null for a null project, for one without playback and for playback of another class.
TProjectPlayback* TProjectPlayback::of(const TProject* project)
{
    return project != nullptr ? dynamic_cast<TProjectPlayback*>(project->playback()) : nullptr;
}

void TProjectPlayback::playForward()
{
    // This object may be destroyed during the call, and FPlayer with it. The local reference keeps
    // the player alive until its loop has returned; the other play methods do the same.
    const std::shared_ptr<TPlayer> keptAlive = FPlayer;
    keptAlive->playFrames(apmPlayForward);
}

void TProjectPlayback::loopForward()
{
    const std::shared_ptr<TPlayer> keptAlive = FPlayer;
    keptAlive->playFrames(apmLoopForward);
}

void TProjectPlayback::playBackward()
{
    const std::shared_ptr<TPlayer> keptAlive = FPlayer;
    keptAlive->playFrames(apmPlayBackWard);
}

void TProjectPlayback::loopBackward()
{
    const std::shared_ptr<TPlayer> keptAlive = FPlayer;
    keptAlive->playFrames(apmLoopBackward);
}

void TProjectPlayback::playPingPong()
{
    const std::shared_ptr<TPlayer> keptAlive = FPlayer;
    keptAlive->playFrames(apmPlayPingPong);
}

void TProjectPlayback::playColorCycling()
{
    const std::shared_ptr<TPlayer> keptAlive = FPlayer;
    keptAlive->playColorCycling();
}

bool TProjectPlayback::isAnimationRunning() const
{
    return FPlayer->isAnimationRunning();
}

TProjectPlayback::TPlayMode TProjectPlayback::playMode() const
{
    return FPlayer->playMode();
}

void TProjectPlayback::stopPlayBack(bool activatePlaybackFrame)
{
    // Needed here too, because showing the active frame runs the display and dispatches an event.
    const std::shared_ptr<TPlayer> keptAlive = FPlayer;
    keptAlive->stopPlayBack(activatePlaybackFrame);
}

std::function<std::unique_ptr<IProjectPlayback>(TProject&)> ProjectPlaybackFactory(TPlaybackServices services)
{
    // Each project gets its own copy of the services, but the display behind the shared pointer is
    // the same for all of them.
    return [services = std::move(services)](TProject& project) -> std::unique_ptr<IProjectPlayback> {
        return std::make_unique<TProjectPlayback>(project, services);
    };
}
