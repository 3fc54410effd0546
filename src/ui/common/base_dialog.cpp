/*
 * Turns Qt's events for a dialog into the shared form behaviour. An Escape press is noted and, in
 * a modal dialog, starts an application-wide event filter. The release removes the filter and goes
 * to handleFormEvent, which ends in closeWithCancel and so in done. Events that the form part does
 * not handle fall through to QDialog.
 */
#include "ui/common/base_dialog.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <utility>

#include "core/message_dialog_types.h"
#include "ui/common/screen_fitting.h"

TBaseDialog::TBaseDialog(QWidget* parent) : QDialog(parent), TBaseForm(static_cast<QWidget&>(*this)) {}

TBaseDialog::~TBaseDialog()
{
    watchEscapeRelease(false);
}

void TBaseDialog::done(int result)
{
    // Every way of closing a dialog ends here.
    FormClose();
    QDialog::done(result);
}

void TBaseDialog::setVisible(bool visible)
{
    // Only a real opening is fitted: showing a visible dialog again, or one embedded in a parent,
    // keeps its size.
    if (visible && !isVisible() && isWindow())
        FitWindowIntoScreen(*this);
    QDialog::setVisible(visible);
}

bool TBaseDialog::event(QEvent* event)
{
    const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
                        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (escape && event->type() == QEvent::KeyPress) {
        FEscapePressed = true;
        if (isModal())
            watchEscapeRelease(true);
    }
    if (escape && event->type() == QEvent::KeyRelease) {
        watchEscapeRelease(false);
        // The exchange also clears the flag, so one press pays for one release. A modal dialog
        // swallows a release without a press and stays open.
        if (!std::exchange(FEscapePressed, false) && isModal()) {
            event->accept();
            return true;
        }
    }
    return handleFormEvent(event) || QDialog::event(event);
}

bool TBaseDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (FWatchingEscapeRelease && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && target != nullptr && target != this
            && isAncestorOf(target)) {
            // The filter comes off first; the same call inside event() then finds nothing to do.
            watchEscapeRelease(false);
            // The dialog handles it as if the control had let it through.
            return this->event(key);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBaseDialog::watchEscapeRelease(bool watch)
{
    if (watch == FWatchingEscapeRelease)
        return;
    FWatchingEscapeRelease = watch;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (watch)
            app->installEventFilter(this);
        else
            app->removeEventFilter(this);
    }
}

void TBaseDialog::closeWithCancel()
{
    done(mrCancel);
}
