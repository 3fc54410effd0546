#pragma once

// Opens a button's popup menu when the left mouse button is held on it for
// OpenDelayMs; a shorter press is an ordinary click. When the time is up the
// button first gets its release (so the press counts as a click and the
// button stops looking pressed), then the menu pops up at the button's
// top-right corner.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QMenu;
class QPoint;
class QWidget;

class TDelayedSubMenuHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int OpenDelayMs = 200;
    // Shows the menu at the screen position and returns once it closed.
    using TMenuPopup = std::function<void(QMenu& menu, const QPoint& screenPosition)>;

    explicit TDelayedSubMenuHandler(QObject* parent = nullptr);

    // Replaces QMenu::exec, e.g. in tests.
    void setMenuPopup(TMenuPopup popup) { FMenuPopup = std::move(popup); }

    // Arms the timer for the pressed control (on mouse-down).
    void enableSubMenuDelayedOpen(QWidget* initiatingControl, QMenu* menuToUse);
    // Disarms it (on mouse-up); does nothing while the menu is being opened.
    void disableSubMenuDelayedOpen();
    // Arms on a left press on the control and disarms on its release.
    void attach(QWidget* control, QMenu* menu);

    bool isArmed() const { return FSubMenuOpenTimer.isActive(); }
    bool menuOpeningInProgress() const { return FMenuOpeningInProgess; }
    // The timer's handler: clicks the control and opens the menu.
    void subMenuOpenTimerTimer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer FSubMenuOpenTimer;
    QPointer<QMenu> FSubMenuToOpenDelayed;
    QPointer<QWidget> FSubMenuOpeningControl;
    bool FMenuOpeningInProgess = false;
    TMenuPopup FMenuPopup;
};
