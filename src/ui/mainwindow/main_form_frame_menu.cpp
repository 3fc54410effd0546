// The Frame menu's commands that step to the ends of the playback range and
// insert and delete frames; the lower row's buttons run them too.

#include <QAction>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/project/time_line.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"

void TMainForm::connectFrameCommands()
{
    const auto command = [this](const char* name, auto handler) {
        QAction* action = menuAction(QString::fromLatin1(name));
        action->setEnabled(true);
        action->setProperty(HasCommandProperty, true);
        QObject::connect(action, &QAction::triggered, this, handler);
    };
    command("miFirstFrame", [this] {
        if (CurrentProject != nullptr)
            goToFrame(CurrentProject->timeLine()->playbackStartFrame());
    });
    command("miLastFrame", [this] {
        if (CurrentProject != nullptr)
            goToFrame(CurrentProject->timeLine()->playbackEndFrame());
    });
    command("miInsertFrame", [] {
        if (TProject* project = CurrentProject)
            TProcessingUtil::InsertFramesAfterActive(*project, 1, true);
    });
    command("miInsertEmptyFrame", [] {
        if (TProject* project = CurrentProject)
            TProcessingUtil::InsertFramesAfterActive(*project, 1, false);
    });
    command("miDeleteFrame", [] {
        if (TProject* project = CurrentProject)
            TProcessingUtil::DeleteSelectedFrames(*project);
    });
    FLowerPanel->onMenuCommand = [this](const QString& objectName) {
        if (QAction* action = menuAction(objectName); action != nullptr && action->isEnabled())
            action->trigger();
    };
}

void TMainForm::goToFrame(int32_t frame)
{
    TProject* project = CurrentProject;
    if (project == nullptr || frame < 1 || frame > project->getFrameCount())
        return;
    project->setActiveFrameIndex(frame);
    if (TAppEventQueue* queue = AppEventQueue()) {
        TUiUpdateEvent update(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes});
        queue->process(&update, false);
    }
}
