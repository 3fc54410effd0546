#pragma once

#include <QKeySequence>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QKeyEvent;
class QLabel;
class QMenu;
class QPoint;
class QSpinBox;
class QTabBar;
class QToolButton;
class TIconHandler;
class TFrameTimeLine;
class TProject;

// The play buttons of the lower row, in the order of the row.
enum class TPlaybackRequest { LoopBackward, PlayBackward, PlayForward, PlayPingPong, LoopForward };

// The strip at the bottom of the main window. Its upper row holds the "..."
// button listing all projects and the project tabs; its lower row the
// playback range buttons, the current-frame label, the time line, the playback and frame
// buttons, and the frame delay field with its unit button and the button
// that gives all selected frames the delay.
//
// The delay field shows the active frame's delay in milliseconds, or in
// frames per second when the project says so. Typing changes the delay at
// once; leaving the field records one undo step for the whole change.
class TLowerControlPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TLowerControlPanel(QWidget* parent = nullptr);

    // The playback, frame and delay buttons take their glyphs from the 16 x 16
    // multi strip; without one (null) they keep their plain captions.
    void assignIcons(const TIconHandler* icons);

    QTabBar* tabBar() const { return FTabs; }
    QSpinBox* delayField() const { return FDelayField; }
    QToolButton* delayUnitButton() const { return FDelayBtn; }
    QLabel* frameLabel() const { return FFrameLabel; }
    QToolButton* allProjectsButton() const { return FAllProjectsBtn; }
    QWidget* animationRow() const { return FAnimationRow; }
    // The time-line strip between the frame label and the play buttons.
    TFrameTimeLine* timeLine() const { return FTimeLine; }

    // Refreshes the lower row from the current project (or "---" without one).
    void UpdateAnimationControls();
    void EnableAnimationControls(bool enable);

    // The delay field's handlers (also run by the field's own signals).
    void frameDelayEntered();
    void frameDelayChanged(int value);
    void frameDelayLeft();
    // The delay the field had when it got the focus, in milliseconds.
    int32_t keptDelay() const { return FKeptDelay; }
    // The key of the Edit menu's Undo, which takes a typed delay back in the field.
    void setUndoShortCut(const QKeySequence& keys) { FUndoKeys = keys; }

    // A right click on the start or end button: the active frame becomes the
    // playback start or end (no undo step).
    void setPlaybackStartToActiveFrame();
    void setPlaybackEndToActiveFrame();
    // The apply-to-all button without Ctrl: one undo step, then the selected
    // frames (the selected range while fewer than two are selected) take the
    // active frame's delay.
    void applyDelayToSelectedFrames();
    // The frames first .. last take the active frame's delay, one undo step.
    void applyDelayToFrames(int32_t firstFrame, int32_t lastFrame);

    // Told when the previous or next frame button is pressed (the Frame menu's commands).
    std::function<void(int32_t step)> onFrameStep;
    // Told when a play button or the Stop button is clicked.
    std::function<void(TPlaybackRequest request)> onPlay;
    std::function<void()> onStop;
    // Told the object name of the menu command a button runs (first and last
    // frame, insert, delete).
    std::function<void(const QString& objectName)> onMenuCommand;
    // A left click on the start (true) or end button; the button's top-left
    // corner on the screen.
    std::function<void(bool start, const QPoint& buttonTopLeft)> onPlaybackFrameEntry;
    // The delay unit button; its top-right corner on the screen.
    std::function<void(const QPoint& buttonTopRight)> onDelaySettings;
    // The apply-to-all button with Ctrl: the frames come from a range dialog.
    std::function<void()> onDelayToFrameRange;

    // Shows the play button of a running playback pressed, or none.
    void showPlaying(const TPlaybackRequest* request);
    QToolButton* playButton(TPlaybackRequest request) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool takesTypedDelayBack(QKeyEvent* event);
    void runMenuCommand(const char* objectName);
    QToolButton* addButton(QWidget* row, const char* name, const QString& caption, const QString& hint);

    QToolButton* FAllProjectsBtn = nullptr;
    QTabBar* FTabs = nullptr;
    QWidget* FAnimationRow = nullptr;
    TFrameTimeLine* FTimeLine = nullptr;
    QToolButton* FStartBtn = nullptr;
    QLabel* FFrameLabel = nullptr;
    QToolButton* FEndBtn = nullptr;
    QToolButton* FDelayBtn = nullptr;
    QToolButton* FAllDelayBtn = nullptr;
    QSpinBox* FDelayField = nullptr;
    std::array<QToolButton*, 5> FPlayButtons{};
    QToolButton* FStopBtn = nullptr;
    QToolButton* FInsertFrameBtn = nullptr;
    QToolButton* FDeleteFrameBtn = nullptr;
    int32_t FKeptDelay = 0;
    QKeySequence FUndoKeys;
};
