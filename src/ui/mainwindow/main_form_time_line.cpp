// The time-line strip of the lower panel: the frame it asks for becomes the
// active frame, and the "Timeline" keys of the hidden menu run its actions.

#include <QAction>

#include "core/current_project.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/panels/frame_time_line.h"

void TMainForm::connectTimeLine()
{
    TFrameTimeLine* timeLine = FLowerPanel->timeLine();
    timeLine->frameChangeRequestedCallback = [this](int32_t frame) { goToFrame(frame); };
    timeLine->initialize();
    timeLine->updateFromProject(CurrentProject);

    enableCommand("shortCutsTmeline");
    for (const auto& [item, timeLineAction] :
         {std::pair{"shortCutSetAsPlaybackLimit", "ActionSetAsPlaybackLimit"},
          std::pair{"shortCutResetPlaybackLimit", "ActionResetPlaybackLimit"},
          std::pair{"shortCutReverseFrames", "ActionReverse"},
          std::pair{"shortCutKeyFrameProperties", "ActionKeyFrameProperties"},
          std::pair{"shortCutSelectAllFrames", "ActionSelectAllFrames"},
          std::pair{"shortCutSelectNoFrames", "ActionSelectNone"},
          std::pair{"shortCutAudioTrackSettings", "actionEditAudio"}}) {
        QAction* command = enableCommand(item);
        QAction* target = timeLine->action(QString::fromLatin1(timeLineAction));
        QObject::connect(command, &QAction::triggered, this, [target] {
            if (CurrentProject != nullptr)
                target->trigger();
        });
    }
}
