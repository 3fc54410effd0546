// The layers window as the program builds it: a tool window of the main
// window that the View menu shows, bound to the project made current, with
// "Edit Properties..." opening the layer settings dialog and the effect
// settings, closed without OK, leaving the project and its mark alone.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/main_window_setup.h"
#include "core/app_event_queue.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "projectio/project_manager.h"
#include "support/modal_dialog_answer.h"
#include "ui/common/tooling_form.h"
#include "model/render/layer_effect_stack.h"
#include "ui/dialogs/dlg_layer_render_options.h"
#include "ui/dialogs/dlg_layer_settings.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/panels/dlg_layers.h"
#include "ui/panels/frame_layer_list.h"

#include "main_form_test_support.h"

namespace {

// Drives the layers window inside a main window made by CreateMainWindow, from binding a project
// to unbinding it. The tests look the window up among the tool windows, switch the form to a new
// project and drain the event queue before they expect the window to know it. Handlers for modal
// dialogs are registered before the action that opens them, because the dialog is answered while
// that action is still running. Results are read from the undo count, the unsaved mark and the
// layer list.
class LayersWindowSetupTest : public MainFormFixture
{
protected:
    bool createsFormInSetUp() const override { return false; }
    void SetUp() override
    {
        MainFormFixture::SetUp();
        if (HasFatalFailure())
            return;
        form = CreateMainWindow(plainStart());
        form->appOnIdle();
    }

    // Searches the tool windows by type and gives null when none of them is a TDlgLayers; both
    // tests assert on that before they use the result.
    TDlgLayers* layersWindow() const
    {
        for (TToolingForm* window : ToolingForms())
            if (auto* layers = qobject_cast<TDlgLayers*>(window))
                return layers;
        return nullptr;
    }
};

TEST_F(LayersWindowSetupTest, TheViewMenuShowsTheWindowBoundToTheCurrentProject)
{
    TDlgLayers* window = layersWindow();
    ASSERT_NE(window, nullptr);
    // qobject_cast would also accept a derived class, so the exact class name is checked too.
    EXPECT_STREQ(window->metaObject()->className(), "TDlgLayers");
    EXPECT_EQ(window->parentWidget(), form.get());

    TProject* project = ProjectManager()->createNewProject(8, 8, 1, false, false);
    form->switchProject(project, false);
    AppEventQueue()->processQueuedEvents();
    EXPECT_EQ(window->project(), project);

    QAction* show = form->menuAction(QStringLiteral("miShowLayerWindow"));
    ASSERT_TRUE(show->isEnabled());
    // The window may start shown or hidden. It is hidden first if need be, so that the next
    // trigger has to show it and check the item.
    if (window->isVisible())
        show->trigger();
    EXPECT_FALSE(window->isVisible());
    show->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(show->isChecked());
    EXPECT_EQ(window->layerList()->entries().size(), 1u);

    // "Edit Properties..." opens the settings dialog; OK leaves one step.
    const int32_t steps = TOperationHistory::of(*project)->getCount();
    WhenModalOpen<TDlgLayerSettings>([](TDlgLayerSettings& dialog) {
        dialog.editLayerName->setText(QStringLiteral("Sky"));
        dialog.OKBtn->click();
    });
    form->menuAction(QStringLiteral("miEditLayerProperties"))->trigger();
    AppEventQueue()->processQueuedEvents();
    EXPECT_EQ(project->layerStack()->activeLayer()->caption(), QStringLiteral("Sky"));
    EXPECT_EQ(TOperationHistory::of(*project)->getCount(), steps + 1);
    // The layer's caption and the label in the list are checked separately, since the window has
    // to follow the model.
    EXPECT_EQ(window->layerList()->entries().front()->labelTitle->text(), QStringLiteral("Sky"));

    // Once the start-up has applied the user's keys, the active window keeps
    // its own commands' keys ("Delete Layer(s)": Del).
    QElapsedTimer clock;
    // Waits at most 5000 ms, handling events for up to 20 ms a turn. The assertion after the loop
    // turns a timeout into a failure, so the keys are not checked before start-up has applied
    // them.
    clock.start();
    while (!form->postStartUpActionsDone() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(form->postStartUpActionsDone());
    window->activate();
    TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(form.get());
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_TRUE(dispatcher->windowSpecificShortcuts().contains(ShortCutFromKeySequence(QKeySequence(Qt::Key_Delete))));
    // Equality goes further than finding Del in the list: the dispatcher may hold no other
    // window's keys while this one is active.
    EXPECT_EQ(dispatcher->windowSpecificShortcuts(), window->windowKeys());

    // Closing the project unbinds the window.
    form->switchProject(nullptr, false);
    AppEventQueue()->processQueuedEvents();
    EXPECT_EQ(window->project(), nullptr);
}

TEST_F(LayersWindowSetupTest, EffectSettingsClosedWithoutOkLeaveTheProjectAndItsMarkAsTheyWere)
{
    TDlgLayers* window = layersWindow();
    ASSERT_NE(window, nullptr);
    TProject* project = ProjectManager()->createNewProject(8, 8, 1, false, false);
    form->switchProject(project, false);
    AppEventQueue()->processQueuedEvents();
    ASSERT_EQ(window->project(), project);
    TProjectLayer* layer = project->layerStack()->activeLayer();
    ASSERT_TRUE(layer->supportsEffects());
    auto* openFromWindow = window->findChild<QAction*>(QStringLiteral("actionEditEffectSettings"));
    ASSERT_NE(openFromWindow, nullptr);
    QAction* openFromMenu = form->menuAction(QStringLiteral("shortCutOpenLayerEffectsSettings"));
    ASSERT_NE(openFromMenu, nullptr);
    // Taken once for all the rounds below: none of them may add a step, so the count has to stay
    // at this value throughout.
    const int32_t steps = TOperationHistory::of(*project)->getCount();

    using TClose = std::function<void(TDlgLayerRenderOptions&)>;
    // Three ways to leave the dialog without OK. The Cancel button is found by its caption, so
    // that text has to match exactly.
    const std::pair<const char*, TClose> closings[] = {
        {"Cancel", [](TDlgLayerRenderOptions& dialog) {
             for (QPushButton* button : dialog.findChildren<QPushButton*>())
                 if (button->text() == QStringLiteral("Cancel"))
                     button->click();
         }},
        {"Escape", [](TDlgLayerRenderOptions& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"close button", [](TDlgLayerRenderOptions& dialog) { dialog.close(); }},
    };
    // Two ways in times three ways out make six rounds, and the trace names the pair that failed.
    for (QAction* open : {openFromWindow, openFromMenu})
        for (const auto& [name, close] : closings) {
            SCOPED_TRACE((open->objectName() + QStringLiteral(", ") + QString::fromLatin1(name)).toStdString());
            // Cleared in each round, so that a mark left by creating the project or by an earlier
            // round is not taken for a change made by this one.
            project->setUnsavedChanges(false);
            bool added = false;
            // `close` is a structured binding, which C++17 does not let a lambda capture by name,
            // so it is copied through an initialiser. `added` is taken by reference and is read
            // after the dialog has closed.
            WhenModalOpen<TDlgLayerRenderOptions>([&added, close = close](TDlgLayerRenderOptions& dialog) {
                dialog.addEffect();
                added = dialog.effectList()->count() == 1;
                close(dialog);
            });
            open->trigger();
            AppEventQueue()->processQueuedEvents();
            // The program's own event queue was drained just before; this call handles what waits
            // in Qt's queue.
            QApplication::processEvents();
            // Shows that the dialog did open and held an effect to discard. Without this, a dialog
            // that stayed shut would pass the checks that follow.
            EXPECT_TRUE(added);
            EXPECT_TRUE(TLayerEffectStack::of(*layer)->getEffectRenderers().empty());
            EXPECT_FALSE(project->unsavedChanges());
            EXPECT_EQ(TOperationHistory::of(*project)->getCount(), steps);
        }
    form->switchProject(nullptr, false);
    AppEventQueue()->processQueuedEvents();
}

} // namespace
