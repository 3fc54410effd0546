#pragma once

#include <QString>

#include <cstdint>

#include "core/ui_events.h"
#include "ui/common/base_window.h"

class QFrame;
class QLabel;
class QTimer;

// A small message at the top centre of the screen that closes by itself:
// information, warnings and errors that must not interrupt the work. One with
// a hint id can be limited to once per program run, and once answered with
// "Got it" it never shows again (the answer is kept in the settings' "Hints").
class TDlgNotification : public TBaseWindow
{
    Q_OBJECT

public:
    TDlgNotification(const QString& text, TNotificationKind kind, bool oncePerSession, const QString& regId,
                     int32_t closeTimeMs);

    // Shows the window, or deletes it when its hint id silences it.
    void showNotification();

    QLabel* textArea() const { return FTextArea; }
    QLabel* gotItLabel() const { return FGotIt; }
    QLabel* closeLabel() const { return FClose; }
    QTimer* closeTimer() const { return FCloseTimer; }

    // Remembers the hint id as answered ("Got it" and Enter), then closes.
    void gotIt();

protected:
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyKindColours();
    void placeAtTopCentre();

    QString FText;
    TNotificationKind FKind;
    QString FRegId;
    bool FOncePerSession;
    QFrame* FContent = nullptr;
    QLabel* FTextArea = nullptr;
    QLabel* FClose = nullptr;
    QLabel* FGotIt = nullptr;
    QTimer* FCloseTimer = nullptr;
};

// Creates a notification and shows it (it deletes itself when closed).
void ShowNotification(const QString& text, TNotificationKind kind, bool oncePerSession, const QString& regId,
                      int32_t closeTimeMs);

// Whether the user answered the hint id with "Got it".
bool IsNotificationHintAnswered(const QString& regId);

// Start-up: the record of hint ids shown in this run and the bus handler that
// turns TNotificationDisplayEvent into windows (the bus must exist). Shut-down
// removes both.
void InitializeNotifications();
void TearDownNotifications();
