// The lower row's play and stop buttons and the Animation menu's playback
// commands. A play call returns only when its playback has ended; the
// buttons, the menu and Escape run inside it meanwhile.

#include <QAction>
#include <QToolButton>

#include <iterator>

#include "canvas/project_playback.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "tools/framework/drawing_framework.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/panels/preview_window.h"

namespace {

// The order must match the values of TPlaybackRequest, since connectPlaybackCommands casts the
// position to a request: position 2, miPlayAnimationForward, has to be PlayForward.
const char* const PlaybackMenuItems[] = {"miLoopBackward", "miPlayAnimationBackward", "miPlayAnimationForward",
                                         "miPlayAnimationPingPong", "miLoopAnimationForward"};

} // namespace

void TMainForm::connectPlaybackCommands()
{
    FLowerPanel->onPlay = [this](TPlaybackRequest request) { playAnimation(request); };
    FLowerPanel->onStop = [this] { stopAnimation(); };
    for (size_t index = 0; index < std::size(PlaybackMenuItems); ++index) {
        const auto request = static_cast<TPlaybackRequest>(index);
        QObject::connect(enableCommand(PlaybackMenuItems[index]), &QAction::triggered, this, [this, request] { playAnimation(request); });
    }
    connect("miStopAnimation", &TMainForm::stopAnimation);
}

// A call made while an animation runs comes from inside the outer call's play function. It skips
// the start and goes directly to the stopping steps, so a second play command ends the playback.
// The outer call then returns from its play function and runs the same steps again, where
// stopAnimation finds nothing left to stop.
void TMainForm::playAnimation(TPlaybackRequest request)
{
    TProjectPlayback* playback = TProjectPlayback::of(CurrentProject);
    if (playback == nullptr)
        return;
    if (!playback->isAnimationRunning()) {
        // Must come before the switch, which does not return until playback has ended.
        FLowerPanel->showPlaying(&request);
        if (FPreviewWindow != nullptr)
            FPreviewWindow->startPlayBackView();
        switch (request) {
        case TPlaybackRequest::LoopBackward:
            playback->loopBackward();
            break;
        case TPlaybackRequest::PlayBackward:
            playback->playBackward();
            break;
        case TPlaybackRequest::PlayForward:
            playback->playForward();
            break;
        case TPlaybackRequest::PlayPingPong:
            playback->playPingPong();
            break;
        case TPlaybackRequest::LoopForward:
            playback->loopForward();
            break;
        }
        // The project, and with it the playback, may have been closed meanwhile.
    }
    FLowerPanel->showPlaying(nullptr);
    // Looks the playback up afresh instead of using the local pointer, which may no longer be
    // valid after the switch.
    stopAnimation();
    if (FPreviewWindow != nullptr)
        FPreviewWindow->stopPlayBackView();
    FLowerPanel->UpdateAnimationControls();
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
}

// Does nothing when no animation is running, so it may be called at any time, as pluginsMenuClick
// does before starting a tool.
void TMainForm::stopAnimation()
{
    TProjectPlayback* playback = TProjectPlayback::of(CurrentProject);
    if (playback == nullptr || !playback->isAnimationRunning())
        return;
    // The preset is passed negated: with auto rewind on, the argument is false.
    playback->stopPlayBack(!AppPresets.autoRewindAfterPlaybackStop);
    if (TAppEventQueue* queue = AppEventQueue()) {
        TUiUpdateEvent update(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes});
        queue->process(&update, false);
    }
}
