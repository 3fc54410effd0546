/*
 * Reduces three conditions to two window states and applies them to the layout's windows, touching
 * a window only where its state differs, so repeated calls with the same state change nothing.
 */
#include "ui/mainwindow/canvas_see_through.h"

#include "ui/common/base_form.h"

#include <QWidget>

TSeeThroughState TSeeThroughState::of(bool seeThrough, bool projectCurrent, bool fullScreenOpen)
{
    // An open full-screen window switches the first state off and is required for the second, so
    // the two are never true together.
    return {seeThrough && projectCurrent && !fullScreenOpen, seeThrough && fullScreenOpen};
}

void ApplySeeThroughState(const TLayoutWindows& windows, TSeeThroughState state)
{
    if (TBaseForm* main = windows[TAppWindowPositions::main]) {
        QWidget& window = main->formWidget();
        if (window.testAttribute(Qt::WA_TranslucentBackground) != state.workSpaceSeeThrough) {
            window.setAttribute(Qt::WA_TranslucentBackground, state.workSpaceSeeThrough);
            // Translucency turns the system background off; an opaque window wants it back.
            if (!state.workSpaceSeeThrough)
                window.setAttribute(Qt::WA_NoSystemBackground, false);
            window.update();
        }
    }
    for (TBaseForm* form : windows)
        if (form != nullptr && form->isFullyTransparent() != state.windowsHidden)
            form->setFullyTransparent(state.windowsHidden);
}
