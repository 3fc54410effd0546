/*
 * Builds the two rows at the bottom of the main window and keeps the lower one in step with the
 * current project. The constructor creates and wires the widgets, and UpdateAnimationControls
 * copies the project's state into them. User actions either change the project directly or go out
 * through callbacks, which may be unset. Several buttons are found again by object name, so the
 * names in the constructor, the icon table and the enable list must agree. A typed delay passes
 * through frameDelayEntered, frameDelayChanged and frameDelayLeft in that order, with FKeptDelay
 * holding the value from before the typing.
 */
#include "ui/mainwindow/lower_control_panel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/ui_events.h"
#include "model/commands/frame_delay_change.h"
#include "model/history/operation_history.h"
#include "model/history/setting_operations.h"
#include "model/project/project.h"
#include "model/project/project_parts.h"
#include "model/project/project_settings.h"
#include "model/project/time_line.h"
#include "ui/common/dialog_util.h"
#include "ui/common/icon_handler.h"
#include "ui/panels/frame_time_line.h"

namespace {

// Below 65535, so whatever the field holds in milliseconds fits the uint16_t a delay is stored in.
constexpr int MaxDelayMs = 64000;
// Also the upper end of the field in fps mode: a delay of 5 ms works out at 200 fps, and the spin
// box cuts it to 100.
constexpr int MaxFps = 100;

// A project without settings counts as showing milliseconds.
bool UsesFps(const TProject& project)
{
    return project.projectSettings() != nullptr && project.projectSettings()->useFps();
}

// Returns a reference, so callers read and write the stored delay through it. The active frame's
// number is the index as it stands, with no one subtracted, and it is not checked here: the
// project must have a valid active frame.
uint16_t& ActiveDelay(TProject& project)
{
    return project.delays[static_cast<size_t>(project.getActiveFrameIndex())];
}

// The delay in milliseconds shown as frames per second (100 for no delay).
int DelayAsFps(int delayMs)
{
    // The divisions round down: 39 ms gives 25641 and then 25 fps. Delays above 1000 ms give 0,
    // which the field's lower bound raises to 1.
    return delayMs <= 0 ? MaxFps : (1000000 / delayMs) / 1000;
}

// The glyph runs of the 16 x 16 multi strip (scripts/draw_icon_strips.py).
struct TButtonIcon
{
    // Must equal the object name given to addButton; assignIcons passes over a name it cannot
    // find.
    const char* name;
    int32_t run;
};
constexpr TButtonIcon ButtonIcons[] = {
    {"LoopBWDBtn", 64},      {"StopBtn", 68},     {"FastBwdBtn", 72},      {"PrevBtn", 76},
    {"NextBtn", 80},         {"FastFwdBtn", 84},  {"PlayBwdBtn", 88},      {"PlayFwdBtn", 92},
    {"PlayPingPongBtn", 96}, {"LoopFwdBtn", 100}, {"InsertFrameBtn", 104}, {"DeleteFrameBtn", 108},
    {"DelayBtn", 112},       {"AllDelayBtn", 116},
};

// One undo step, then the frames take the active frame's delay.
void GiveFramesActiveDelay(const TIntegerArray& frames)
{
    // Without a current project nothing happens, so the callers need no check of their own for
    // this.
    if (TProject* project = CurrentProject)
        SetFrameDelays(*project, frames, ActiveDelay(*project));
}

} // namespace

// Each row gets its layout before its first button, because addButton appends to the row's layout.
// The order of the calls below is therefore the order of the controls from left to right.
TLowerControlPanel::TLowerControlPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelLowerControls"));
    setFocusPolicy(Qt::ClickFocus);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);

    auto* projectRow = new QWidget(this);
    projectRow->setObjectName(QStringLiteral("PanelProjectControl"));
    auto* projectLayout = new QHBoxLayout(projectRow);
    projectLayout->setContentsMargins(0, 0, 0, 0);
    FAllProjectsBtn = addButton(projectRow, "btnAllProjects", QStringLiteral("..."), QStringLiteral("All Projects..."));
    FAllProjectsBtn->setPopupMode(QToolButton::InstantPopup);
    FTabs = new QTabBar(projectRow);
    FTabs->setObjectName(QStringLiteral("TabSetProjects"));
    FTabs->setMovable(true);
    FTabs->setTabsClosable(true);
    FTabs->setShape(QTabBar::RoundedSouth);
    FTabs->setExpanding(false);
    FTabs->setVisible(false);
    // The stretch of 1 gives the tabs all the width the "..." button leaves.
    projectLayout->addWidget(FTabs, 1);
    rows->addWidget(projectRow);

    FAnimationRow = new QWidget(this);
    FAnimationRow->setObjectName(QStringLiteral("PanelAnimationControl"));
    auto* animation = new QHBoxLayout(FAnimationRow);
    animation->setContentsMargins(0, 0, 0, 0);
    FStartBtn = addButton(FAnimationRow, "StartBtn", QStringLiteral("1"),
                          QStringLiteral("Animation Playback Start Frame. Click to enter. Right click to set current Frame."));
    FFrameLabel = new QLabel(QStringLiteral("---"), FAnimationRow);
    FFrameLabel->setObjectName(QStringLiteral("LabelFrameNumber"));
    FFrameLabel->setToolTip(QStringLiteral("Current Frame"));
    FFrameLabel->setMinimumWidth(40);
    FFrameLabel->setAlignment(Qt::AlignCenter);
    animation->addWidget(FFrameLabel);
    FEndBtn = addButton(FAnimationRow, "EndBtn", QStringLiteral("1"),
                        QStringLiteral("Animation Playback End Frame. Click to enter. Right click to set current Frame."));
    // The time line fills the space between the frame label and the buttons.
    animation->addSpacing(4);
    FTimeLine = new TFrameTimeLine(FAnimationRow);
    animation->addWidget(FTimeLine, 1);
    struct TButton
    {
        const char* name;
        const char* caption;
        const char* hint;
    };
    struct TPlayButton
    {
        const char* name;
        const char* caption;
        const char* hint;
        TPlaybackRequest request;
        // Playing buttons become checkable and are entered in FPlayButtons; for the others the
        // request is not read.
        bool plays; // false for the buttons that step or stop
    };
    // First and last frame come with the Frame menu's commands; until then
    // those two buttons are there but disabled.
    for (const TPlayButton& button :
         {TPlayButton{"LoopBWDBtn", "<<o", "Loop Animation backward", TPlaybackRequest::LoopBackward, true},
          TPlayButton{"StopBtn", "[]", "Stop Playing Animation (ESC)", {}, false},
          TPlayButton{"FastBwdBtn", "|<", "Goto first Frame", {}, false},
          TPlayButton{"PrevBtn", "<", "Goto previous Frame", {}, false},
          TPlayButton{"NextBtn", ">", "Goto next Frame", {}, false},
          TPlayButton{"FastFwdBtn", ">|", "Goto last Frame", {}, false},
          TPlayButton{"PlayBwdBtn", "<<", "Play Animation backward", TPlaybackRequest::PlayBackward, true},
          TPlayButton{"PlayFwdBtn", ">>", "Play Animation forward", TPlaybackRequest::PlayForward, true},
          TPlayButton{"PlayPingPongBtn", "<>", "Play Animation as ping-pong", TPlaybackRequest::PlayPingPong, true},
          TPlayButton{"LoopFwdBtn", "o>>", "Loop Animation forward", TPlaybackRequest::LoopForward, true}}) {
        QToolButton* created = addButton(FAnimationRow, button.name, QString::fromLatin1(button.caption),
                                         QString::fromLatin1(button.hint));
        // Each button of this loop starts disabled. EnableAnimationControls switches them on once
        // there is a project to act on.
        created->setEnabled(false);
        if (button.plays) {
            // A click toggles a checkable button by itself, so the pressed look is only right once
            // showPlaying has set it from the real playback state.
            created->setCheckable(true);
            // The enum value is the array index. All five requests must occur in the list above,
            // since showPlaying and EnableAnimationControls use each slot without a null check.
            FPlayButtons[static_cast<size_t>(button.request)] = created;
            // A copy for the lambda, which outlives the loop's button entry.
            const TPlaybackRequest request = button.request;
            // The click comes through the button's press state, which the
            // handler sets itself while the playback runs.
            connect(created, &QToolButton::clicked, this, [this, request] {
                if (onPlay)
                    onPlay(request);
            });
        }
    }
    // Found by the object name from the list above; renaming the entry there would leave a null
    // pointer here.
    FStopBtn = FAnimationRow->findChild<QToolButton*>(QStringLiteral("StopBtn"));
    connect(FStopBtn, &QToolButton::clicked, this, [this] {
        if (onStop)
            onStop();
    });
    QToolButton* previous = FAnimationRow->findChild<QToolButton*>(QStringLiteral("PrevBtn"));
    QToolButton* next = FAnimationRow->findChild<QToolButton*>(QStringLiteral("NextBtn"));
    previous->setEnabled(true);
    next->setEnabled(true);
    connect(previous, &QToolButton::clicked, this, [this] {
        if (onFrameStep)
            onFrameStep(-1);
    });
    connect(next, &QToolButton::clicked, this, [this] {
        if (onFrameStep)
            onFrameStep(1);
    });
    // The first, last, insert and delete buttons run the Frame menu's commands.
    for (const auto& [buttonName, command] : {std::pair{"FastBwdBtn", "miFirstFrame"}, std::pair{"FastFwdBtn", "miLastFrame"}})
        connect(FAnimationRow->findChild<QToolButton*>(QString::fromLatin1(buttonName)), &QToolButton::clicked, this,
                [this, command] { runMenuCommand(command); });
    FInsertFrameBtn = addButton(FAnimationRow, "InsertFrameBtn", QStringLiteral("+"),
                                QStringLiteral("Insert Frame after current Frame. Hold SHIFT to insert before. Hold "
                                               "CTRL to insert a Range of Frames."));
    FDeleteFrameBtn = addButton(FAnimationRow, "DeleteFrameBtn", QStringLiteral("-"),
                                QStringLiteral("Delete Frame. Hold CTRL to delete a Range of Frames"));
    // These two act through eventFilter instead of the clicked signal, which does not carry the
    // modifier keys that choose between one frame and a range.
    FInsertFrameBtn->installEventFilter(this);
    FDeleteFrameBtn->installEventFilter(this);

    FDelayField = new QSpinBox(FAnimationRow);
    FDelayField->setObjectName(QStringLiteral("spinEditFrameDelay"));
    FDelayField->setToolTip(QStringLiteral("Delay/Speed of current Frame"));
    FDelayField->setRange(1, MaxDelayMs);
    // With tracking on, valueChanged comes with each keystroke, so typing 250 sets the delay to 2,
    // then 25, then 250. The undo step therefore waits until the field loses the focus.
    FDelayField->setKeyboardTracking(true);
    FDelayField->installEventFilter(this);
    animation->addWidget(FDelayField);
    // Connected after setRange, so that the range's own adjustment of the value does not reach the
    // project.
    connect(FDelayField, &QSpinBox::valueChanged, this, &TLowerControlPanel::frameDelayChanged);
    FDelayBtn = addButton(FAnimationRow, "DelayBtn", QStringLiteral("ms"),
                          QStringLiteral("Change Frame Delay/Speed Type"));
    FAllDelayBtn = addButton(FAnimationRow, "AllDelayBtn", QStringLiteral("A"),
                             QStringLiteral("Set Delay to all selected Frames / hold CTRL to define a Range of Frames to "
                                            "set the current Delay Value to"));
    FAllDelayBtn->installEventFilter(this);
    // The clicked signal reports the left button only, so right clicks on the start and end
    // buttons have to be picked up in the filter.
    FStartBtn->installEventFilter(this);
    FEndBtn->installEventFilter(this);
    // One handler serves both buttons; comparing the captured pointer with FStartBtn tells the
    // callback which end is meant.
    for (QToolButton* button : {FStartBtn, FEndBtn})
        connect(button, &QToolButton::clicked, this, [this, button] {
            if (onPlaybackFrameEntry)
                onPlaybackFrameEntry(button == FStartBtn, button->mapToGlobal(QPoint(0, 0)));
        });
    connect(FDelayBtn, &QToolButton::clicked, this, [this] {
        if (onDelaySettings)
            onDelaySettings(FDelayBtn->mapToGlobal(FDelayBtn->rect().topRight()));
    });
    rows->addWidget(FAnimationRow);
}

void TLowerControlPanel::assignIcons(const TIconHandler* icons)
{
    // Returning here also leaves the unit button's style alone, so the captions set in the
    // constructor stay visible.
    if (icons == nullptr)
        return;
    for (const TButtonIcon& icon : ButtonIcons)
        if (auto* button = FAnimationRow->findChild<QToolButton*>(QString::fromLatin1(icon.name)))
            icons->assignIcon(button, icon.run);
    // The unit button still says which unit the field shows.
    FDelayBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// The row must already have a layout. The row becomes the button's parent and deletes it, and the
// object name is the key by which findChild gets it back.
QToolButton* TLowerControlPanel::addButton(QWidget* row, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(row);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    row->layout()->addWidget(button);
    return button;
}

// Switches the whole lower row except the frame label. It may run only after the constructor has
// created every button, because the results of findChild are used unchecked.
void TLowerControlPanel::EnableAnimationControls(bool enable)
{
    // The casts give the list one element type, which a mix of button and spin box pointers would
    // not have.
    for (QWidget* control : {static_cast<QWidget*>(FStartBtn), static_cast<QWidget*>(FEndBtn),
                             static_cast<QWidget*>(FDelayField), static_cast<QWidget*>(FDelayBtn),
                             static_cast<QWidget*>(FAllDelayBtn)})
        control->setEnabled(enable);
    FTimeLine->setEnabled(enable);
    for (const char* name : {"PrevBtn", "NextBtn", "FastBwdBtn", "FastFwdBtn"})
        FAnimationRow->findChild<QToolButton*>(QString::fromLatin1(name))->setEnabled(enable);
    FInsertFrameBtn->setEnabled(enable);
    FDeleteFrameBtn->setEnabled(enable);
    for (QToolButton* button : FPlayButtons)
        button->setEnabled(enable);
    FStopBtn->setEnabled(enable);
}

void TLowerControlPanel::runMenuCommand(const char* objectName)
{
    if (onMenuCommand)
        onMenuCommand(QString::fromLatin1(objectName));
}

QToolButton* TLowerControlPanel::playButton(TPlaybackRequest request) const
{
    return FPlayButtons[static_cast<size_t>(request)];
}

// Null unchecks every button. setChecked does not emit clicked, so showing a playback here cannot
// start another one through onPlay.
void TLowerControlPanel::showPlaying(const TPlaybackRequest* request)
{
    for (size_t index = 0; index < FPlayButtons.size(); ++index)
        FPlayButtons[index]->setChecked(request != nullptr && static_cast<size_t>(*request) == index);
}

// Has to run after any change to the project's range, active frame, delay or unit that the row
// should show, as the widgets keep no link to the project.
void TLowerControlPanel::UpdateAnimationControls()
{
    TProject* project = CurrentProject;
    // Comes before the null check so that the time line is also told when there is no project.
    FTimeLine->updateFromProject(project);
    if (project == nullptr) {
        FStartBtn->setText(QStringLiteral("---"));
        FEndBtn->setText(QStringLiteral("---"));
        FFrameLabel->setText(QStringLiteral("---"));
        EnableAnimationControls(false);
        return;
    }
    // Without a time line the two buttons keep their previous text.
    if (const TTimeLine* timeLine = project->timeLine()) {
        FStartBtn->setText(QString::number(timeLine->playbackStartFrame()));
        FEndBtn->setText(QString::number(timeLine->playbackEndFrame()));
    }
    EnableAnimationControls(true);
    const int delay = ActiveDelay(*project);
    {
        // Without the blocker, setRange and setValue would run frameDelayChanged and write a
        // rounded delay back: 39 ms shows as 25 fps, which would be stored as 1000 / 25 = 40 ms.
        const QSignalBlocker blocker(FDelayField);
        if (UsesFps(*project)) {
            // The range must be set before the value, because setValue cuts to the range in force.
            // Going from fps to ms with the old range, a delay of 250 would show as 100.
            FDelayField->setRange(1, MaxFps);
            FDelayField->setValue(DelayAsFps(delay));
        } else {
            FDelayField->setRange(1, MaxDelayMs);
            FDelayField->setValue(delay);
        }
    }
    FDelayBtn->setText(UsesFps(*project) ? QStringLiteral("fps") : QStringLiteral("ms"));
    // During playback the label follows the playback's frame, which is kept apart from the active
    // frame.
    const bool playing = project->playback() != nullptr && project->playback()->isPlaying();
    // Shown with the next paint of this pass of the event loop: a synchronous
    // repaint would paint every pending change of the whole window right
    // here, in the middle of a refresh, and again once the refresh is done.
    FFrameLabel->setText(QString::number(playing ? project->playbackFrame() : project->getActiveFrameIndex()));
}

void TLowerControlPanel::setPlaybackStartToActiveFrame()
{
    TProject* project = CurrentProject;
    if (project == nullptr || project->timeLine() == nullptr)
        return;
    project->timeLine()->setPlaybackStartFrame(project->getActiveFrameIndex());
    // Brings the button's caption and the time line up to the new start.
    UpdateAnimationControls();
}

void TLowerControlPanel::setPlaybackEndToActiveFrame()
{
    TProject* project = CurrentProject;
    if (project == nullptr || project->timeLine() == nullptr)
        return;
    project->timeLine()->setPlaybackEndFrame(project->getActiveFrameIndex());
    UpdateAnimationControls();
}

// The active frame's delay is the source even when that frame is not among the selected ones.
void TLowerControlPanel::applyDelayToSelectedFrames()
{
    const TProject* project = CurrentProject;
    if (project == nullptr || project->timeLine() == nullptr)
        return;
    const TTimeLine& timeLine = *project->timeLine();
    TIntegerArray frames = timeLine.getSelectedFrames();
    if (frames.size() < 2) {
        // Drops a single selected frame before the range is added, so it cannot be listed twice. A
        // range from 3 to 5 gives 3, 4, 5, both ends included.
        frames.clear();
        for (int32_t frame = timeLine.getSelectedRangeStart(); frame <= timeLine.getSelectedRangeEnd(); ++frame)
            frames.push_back(frame);
    }
    GiveFramesActiveDelay(frames);
}

// Both ends are included. If the first frame lies after the last, the list stays empty.
void TLowerControlPanel::applyDelayToFrames(int32_t firstFrame, int32_t lastFrame)
{
    TIntegerArray frames;
    for (int32_t frame = firstFrame; frame <= lastFrame; ++frame)
        frames.push_back(frame);
    GiveFramesActiveDelay(frames);
}

// Runs when the field gets the focus. The value kept here is what frameDelayLeft compares with and
// what the undo key puts back.
void TLowerControlPanel::frameDelayEntered()
{
    if (TProject* project = CurrentProject)
        FKeptDelay = ActiveDelay(*project);
}

void TLowerControlPanel::frameDelayChanged(int value)
{
    TProject* project = CurrentProject;
    // The check for values below 1 also keeps the division below from dividing by zero.
    if (project == nullptr || value <= 0)
        return;
    // Fps turn into whole milliseconds, rounded down: 30 fps is stored as 33 ms, which shows as 30
    // again. No history is written here.
    ActiveDelay(*project) = static_cast<uint16_t>(UsesFps(*project) ? 1000 / value : value);
}

void TLowerControlPanel::frameDelayLeft()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    // Compared in milliseconds, whichever unit the field shows.
    const int32_t typed = ActiveDelay(*project);
    // Leaving the field without a net change records nothing, even if other values were typed in
    // between.
    if (typed == FKeptDelay)
        return;
    TOperationHistory* history = TOperationHistory::of(*project);
    if (history == nullptr)
        return;
    // The old delay goes back in place while the step is stored, so that the step holds the state
    // before the typing. With 100 kept and 250 typed, the project has 100 during store and 250
    // again afterwards.
    ActiveDelay(*project) = static_cast<uint16_t>(FKeptDelay);
    auto step = std::make_unique<TDelayChangeOperation>(history, QStringLiteral("Frame Delay"));
    step->store();
    history->append(std::move(step));
    ActiveDelay(*project) = static_cast<uint16_t>(typed);
    // The typed delay becomes the new reference, so a second call without further typing adds no
    // second step.
    FKeptDelay = typed;
    project->setUnsavedChanges(true);
}

// Returns true when the key was the undo key and has been dealt with; the filter then stops the
// event. Without a project or a set shortcut, keys go on to the field.
bool TLowerControlPanel::takesTypedDelayBack(QKeyEvent* event)
{
    TProject* project = CurrentProject;
    if (project == nullptr || FUndoKeys.isEmpty() || QKeySequence(event->keyCombination()) != FUndoKeys)
        return false;
    // Neither the window's Undo nor the field's own text undo may run: the
    // key is claimed while it goes down and acted on when it comes up.
    if (event->type() != QEvent::KeyRelease) {
        // An accepted ShortcutOverride tells Qt to deliver the key as an ordinary key press
        // instead of triggering the matching shortcut.
        event->accept();
        return true;
    }
    // The stored delay equals FKeptDelay again after this, so leaving the field afterwards records
    // no undo step. The refresh then shows it in the field.
    ActiveDelay(*project) = static_cast<uint16_t>(FKeptDelay);
    UpdateAnimationControls();
    return true;
}

// Returning true stops an event; everything else goes on to the widget, so the buttons still get
// their releases and can leave the pressed state.
bool TLowerControlPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FDelayField) {
        // Focus changes are only observed here and still reach the field.
        if (event->type() == QEvent::FocusIn)
            frameDelayEntered();
        else if (event->type() == QEvent::FocusOut)
            frameDelayLeft();
        else if (event->type() == QEvent::KeyRelease || event->type() == QEvent::KeyPress
                 || event->type() == QEvent::ShortcutOverride)
            if (takesTypedDelayBack(static_cast<QKeyEvent*>(event)))
                return true;
    } else if (event->type() == QEvent::MouseButtonPress && watched == FDeleteFrameBtn && FDeleteFrameBtn->isEnabled()) {
        // Deleting acts on the press; with Ctrl a dialog asks for the frames.
        const bool range = static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ControlModifier);
        runMenuCommand(range ? "miDeleteFrames" : "miDeleteFrame");
        // The button does not see this press, so it neither goes down nor emits clicked.
        return true;
    } else if (event->type() == QEvent::MouseButtonRelease && static_cast<QWidget*>(watched)->isEnabled()) {
        // A disabled button's releases do not get here. For the insert and apply-to-all buttons
        // the position is checked as well, so dragging off the button before letting go cancels
        // the action.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && watched == FStartBtn)
            setPlaybackStartToActiveFrame();
        else if (mouse->button() == Qt::RightButton && watched == FEndBtn)
            setPlaybackEndToActiveFrame();
        // With Ctrl the frames come from dialogs; Shift inserts as the plain
        // click does.
        else if (watched == FInsertFrameBtn && FInsertFrameBtn->rect().contains(mouse->pos()))
            runMenuCommand(mouse->modifiers().testFlag(Qt::ControlModifier) ? "miInsertFrames" : "miInsertFrame");
        else if (mouse->button() == Qt::LeftButton && watched == FAllDelayBtn
                 && FAllDelayBtn->rect().contains(mouse->pos())) {
            if (!mouse->modifiers().testFlag(Qt::ControlModifier))
                applyDelayToSelectedFrames();
            else if (onDelayToFrameRange)
                onDelayToFrameRange();
        }
    }
    return QWidget::eventFilter(watched, event);
}
