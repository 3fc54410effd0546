#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QMenu;
class QSpinBox;
class QTabBar;
class QToolButton;
class TProject;

// The strip at the bottom of the main window. Its upper row holds the "..."
// button listing all projects and the project tabs; its lower row the
// playback range buttons, the current-frame label, the playback and frame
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

    QTabBar* tabBar() const { return FTabs; }
    QSpinBox* delayField() const { return FDelayField; }
    QToolButton* delayUnitButton() const { return FDelayBtn; }
    QLabel* frameLabel() const { return FFrameLabel; }
    QToolButton* allProjectsButton() const { return FAllProjectsBtn; }
    QWidget* animationRow() const { return FAnimationRow; }

    // Refreshes the lower row from the current project (or "---" without one).
    void UpdateAnimationControls();
    void EnableAnimationControls(bool enable);

    // The delay field's handlers (also run by the field's own signals).
    void frameDelayEntered();
    void frameDelayChanged(int value);
    void frameDelayLeft();
    // The delay the field had when it got the focus, in milliseconds.
    int32_t keptDelay() const { return FKeptDelay; }

    // Told when the previous or next frame button is pressed (the Frame menu's commands).
    std::function<void(int32_t step)> onFrameStep;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* addButton(QWidget* row, const char* name, const QString& caption, const QString& hint);

    QToolButton* FAllProjectsBtn = nullptr;
    QTabBar* FTabs = nullptr;
    QWidget* FAnimationRow = nullptr;
    QToolButton* FStartBtn = nullptr;
    QLabel* FFrameLabel = nullptr;
    QToolButton* FEndBtn = nullptr;
    QToolButton* FDelayBtn = nullptr;
    QToolButton* FAllDelayBtn = nullptr;
    QSpinBox* FDelayField = nullptr;
    QList<QToolButton*> FPlaybackButtons;
    int32_t FKeptDelay = 0;
};
