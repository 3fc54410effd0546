// The layers window as the program builds it: a tool window of the main
// window that the View menu shows, bound to the project made current, with
// "Edit Properties..." opening the layer settings dialog.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>

#include "app/main_window_setup.h"
#include "core/app_event_queue.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "projectio/project_manager.h"
#include "support/modal_dialog_answer.h"
#include "ui/common/tooling_form.h"
#include "ui/dialogs/dlg_layer_settings.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/panels/dlg_layers.h"
#include "ui/panels/frame_layer_list.h"

#include "main_form_test_support.h"

namespace {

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
    EXPECT_STREQ(window->metaObject()->className(), "TDlgLayers");
    EXPECT_EQ(window->parentWidget(), form.get());

    TProject* project = ProjectManager()->createNewProject(8, 8, 1, false, false);
    form->switchProject(project, false);
    AppEventQueue()->processQueuedEvents();
    EXPECT_EQ(window->project(), project);

    QAction* show = form->menuAction(QStringLiteral("miShowLayerWindow"));
    ASSERT_TRUE(show->isEnabled());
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
    EXPECT_EQ(window->layerList()->entries().front()->labelTitle->text(), QStringLiteral("Sky"));

    // Once the start-up has applied the user's keys, the active window keeps
    // its own commands' keys ("Delete Layer(s)": Del).
    QElapsedTimer clock;
    clock.start();
    while (!form->postStartUpActionsDone() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(form->postStartUpActionsDone());
    window->activate();
    TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(form.get());
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_TRUE(dispatcher->windowSpecificShortcuts().contains(ShortCutFromKeySequence(QKeySequence(Qt::Key_Delete))));
    EXPECT_EQ(dispatcher->windowSpecificShortcuts(), window->windowKeys());

    // Closing the project unbinds the window.
    form->switchProject(nullptr, false);
    AppEventQueue()->processQueuedEvents();
    EXPECT_EQ(window->project(), nullptr);
}

} // namespace
