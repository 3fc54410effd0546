#pragma once

// TProjectPlayback: plays the frames of a project's playback range in its
// views, with the per-frame delays and the time line's audio track, and runs
// colour cycling. A play call runs on the user-interface thread and returns
// only when its playback has ended; while it waits it keeps the event loop
// running, so any command may run inside a wait. Commands ask
// isAnimationRunning to refuse conflicting work; a play request made while
// a playback runs does nothing.
//
// The project may be closed inside a wait. The playback object then goes
// with it, but its running state lives on until the play call has returned:
// the call stops at once and touches neither the project nor the views.
//
// Waits, key queries, the views and the audio player come in as services, so
// that tests drive playback on a clock of their own.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "model/project/project_parts.h"

class IAudioPlayer;
class TDrawingAreaFrame;
class TProject;

// The stopwatch that paces playback.
class IPlaybackStopwatch
{
public:
    virtual ~IPlaybackStopwatch() = default;

    // Resets the elapsed time to 0 and starts.
    virtual void start() = 0;
    // Stops; the elapsed time stays.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    virtual int64_t getMs() const = 0;
    // Waits until the elapsed time reaches targetMs while events are
    // processed; ends early when the stopwatch is stopped or, with
    // stopOnEscape, while Escape is held.
    virtual void waitUntil(uint32_t targetMs, bool stopOnEscape) = 0;
};

// Where playback shows what it plays.
class IPlaybackDisplay
{
public:
    virtual ~IPlaybackDisplay() = default;

    // The views that show playback render the frame of the project.
    virtual void showFrame(TProject& project, int32_t frame) = 0;
    // Every view renders all its pixels again.
    virtual void updateAllViews(TProject& project) = 0;
};

// The two canvas views of the drawing framework: the work view (the
// full-screen one while that is open) and the preview view; either may be
// missing.
struct TPlaybackViews
{
    TDrawingAreaFrame* work = nullptr;
    TDrawingAreaFrame* preview = nullptr;
};

// Shows playback in the canvas views: the preview view, unless the
// full-screen view is open; the work view when its playback toggle is on or
// it is the full-screen view. Only the current project is shown.
class TCanvasPlaybackDisplay final : public IPlaybackDisplay
{
public:
    explicit TCanvasPlaybackDisplay(std::function<TPlaybackViews()> views) : FViews(std::move(views)) {}

    void showFrame(TProject& project, int32_t frame) override;
    void updateAllViews(TProject& project) override;

private:
    std::function<TPlaybackViews()> FViews;
};

// What a playback uses of the program. Empty members take the defaults: a
// stopwatch that processes events every 10 ms, the live Escape and Shift
// keys (an Escape press seen during the play call counts as held, so a quick
// tap is not missed), no display and no audio player (silent playback).
struct TPlaybackServices
{
    std::function<std::unique_ptr<IPlaybackStopwatch>()> makeStopwatch;
    std::function<bool()> isEscapeKeyDown;
    std::function<bool()> isShiftKeyDown;
    std::shared_ptr<IPlaybackDisplay> display;
    // The shared player, made on first use by whoever owns it; may answer null.
    std::function<IAudioPlayer*()> audioPlayer;
};

class TProjectPlayback final : public IProjectPlayback
{
public:
    enum TPlayMode : int32_t {
        apmPlayForward,
        apmPlayBackWard,
        apmPlayPingPong,
        apmLoopForward,
        apmLoopBackward,
        apmColorCycling,
        apmStopping,
        apmStop
    };

    // Frames shorter than this are shown this long.
    static constexpr int32_t MinimumFrameTimeMs = 20;
    // A colour-cycling tick; a gradient of speed s advances one step every 100 / s ticks.
    static constexpr int32_t ColorCyclingTickMs = 10;
    static constexpr int32_t AudioMissingNotificationMs = 20000;

    explicit TProjectPlayback(TProject& project, TPlaybackServices services = {});
    // Inside a wait of a running play call: stops it; the call then returns
    // at once.
    ~TProjectPlayback() override;
    TProjectPlayback(const TProjectPlayback&) = delete;
    TProjectPlayback& operator=(const TProjectPlayback&) = delete;

    // The project's playback, or null when it has none of this kind.
    static TProjectPlayback* of(const TProject* project);

    // Each returns when the playback it started has ended. The modes other
    // than playForward need at least 2 frames.
    void playForward();
    void loopForward();
    void playBackward();
    void loopBackward();
    void playPingPong();
    // Rotates the palette entries of the cycling range gradients in the views
    // until stopped; the project's colour tables stay as they are.
    void playColorCycling();

    bool isAnimationRunning() const;
    bool isPlaying() const override { return isAnimationRunning(); }
    TPlayMode playMode() const;
    // Ends a running playback at its next test; with activatePlaybackFrame
    // the frame shown last becomes the active frame. The active frame is shown.
    void stopPlayBack(bool activatePlaybackFrame);

private:
    class TPlayer;
    // Shared with a running play call, which keeps it alive past this object.
    std::shared_ptr<TPlayer> FPlayer;
};

// The project-part factory that start-up installs (TProjectPartFactories::playback).
std::function<std::unique_ptr<IProjectPlayback>(TProject&)> ProjectPlaybackFactory(TPlaybackServices services);
