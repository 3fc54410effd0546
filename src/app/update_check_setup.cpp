/*
 * Connects the home screen to the global update checker: the screen pulls the state through two
 * callbacks, and the checker pushes a redraw after a background check.
 */
#include "app/update_check_setup.h"

#include "app/update_checker.h"
#include "ui/mainwindow/main_form.h"
#include "ui/panels/home_screen.h"
#include "ui/panels/work_window.h"

#include <QPointer>

void ShowUpdateStateOnHomeScreen(TMainForm& form)
{
    TmagnifyWindow* workWindow = form.workWindow();
    if (workWindow == nullptr || workWindow->homeScreen() == nullptr)
        return;
    TFrameHomeScreen* homeScreen = workWindow->homeScreen();
    ShowUpdateStateOn(*homeScreen);
    if (!homeScreen->isHidden())
        homeScreen->initialize();
}

void ShowUpdateStateOn(TFrameHomeScreen& homeScreen)
{
    // Both callbacks ask for the checker at each call, so without one they report no newer version
    // and an empty address.
    homeScreen.actions().newerVersionAvailable = [] {
        const TUpdateChecker* checker = GlobalUpdateChecker();
        return checker != nullptr && checker->newerVersionAvailable();
    };
    homeScreen.actions().downloadUrl = [] {
        const TUpdateChecker* checker = GlobalUpdateChecker();
        return checker != nullptr ? checker->downloadUrl() : QString();
    };
    // The checker holds one such function, so the home screen connected last gets the news. The
    // QPointer turns null when that screen is destroyed.
    if (TUpdateChecker* checker = GlobalUpdateChecker()) {
        // A hidden home screen shows the state when it comes back.
        checker->onResultsStored = [shown = QPointer<TFrameHomeScreen>(&homeScreen)] {
            if (shown != nullptr && !shown->isHidden())
                shown->showUpdateState();
        };
    }
}
