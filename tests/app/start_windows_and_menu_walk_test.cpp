// The program's workspace dialogs, about box and start-up tips as the main
// window opens them, the intro holding the deferred start-up back, and a walk
// through every menu with a plain and a tile-map project.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <functional>
#include <set>
#include <string>
#include <type_traits>

#include "app/main_window_setup.h"
#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"
#include "projectio/project_preset.h"
#include "support/modal_dialog_answer.h"
#include "ui/common/window_layout_manager.h"
#include "ui/dialogs/dlg_about_box.h"
#include "ui/dialogs/dlg_intro.h"
#include "ui/dialogs/dlg_startup_tips.h"
#include "ui/dialogs/dlg_window_layouts.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"

#include "main_form_test_support.h"

namespace {

// Builds the window as the program does and works it through its menu actions, looked up by object
// name. A modal dialog holds up the call that opens it, so each test registers its answer with
// WhenModalOpen first, and the answer fills in the controls and closes the dialog. The menu walk
// triggers nothing: it opens the menus under two sets of dialog slots, for each kind of project,
// and compares which items are disabled.
class StartWindowsTest : public MainFormFixture
{
protected:
    // Keeps the base fixture from making a form of its own, since SetUp below makes it through
    // CreateMainWindow.
    bool createsFormInSetUp() const override { return false; }
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // A failed ASSERT in the base returns only from the base's SetUp, so this one has to stop
        // by itself.
        if (HasFatalFailure())
            return;
        form = CreateMainWindow(plainStart());
    }

    TProject* openProject(bool tileMap)
    {
        TProject* project = ProjectManager()->createNewProject(64, 32, 2, false, false);
        // The tile map is set up before the switch, so the form meets the project in its final
        // kind. Tiles of 8 by 8 divide the 64 by 32 canvas into 8 columns and 4 rows.
        if (tileMap) {
            TProjectPreset preset;
            preset.tileWidth = 8;
            preset.tileHeight = 8;
            ProjectManager()->initTileMapProject(*project, preset, true);
        }
        form->switchProject(project, false);
        AppEventQueue()->processQueuedEvents();
        return project;
    }
    void trigger(const char* name) const
    {
        QAction* action = form->menuAction(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        // Triggering a disabled action does nothing, so without this check a test could go on as
        // if the command had run.
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
        AppEventQueue()->processQueuedEvents();
    }
};

TEST_F(StartWindowsTest, WorkspaceItemsOpenTheirDialogsOnTheProgramsLayouts)
{
    form->appOnIdle();
    TProject* project = openProject(false);
    WhenModalOpen<TDlgAddWindowLayout>([](TDlgAddWindowLayout& dialog) {
        // The spaces are there to be trimmed: the layout must be found as "Mine" afterwards.
        dialog.comboBoxLayouts->setEditText(QStringLiteral("  Mine  "));
        dialog.checkBoxAssignToCurrentProject->setChecked(true);
        dialog.btnOKClick();
    });
    trigger("miSaveWindowLayoutAs");
    ASSERT_NE(WindowLayoutManager(), nullptr);
    EXPECT_TRUE(WindowLayoutManager()->exists(QStringLiteral("Mine")));
    EXPECT_EQ(project->windowLayoutName(), QStringLiteral("Mine"));

    QStringList listed;
    WhenModalOpen<TDlgWindowLayoutSettings>([&listed](TDlgWindowLayoutSettings& dialog) {
        for (int row = 0; row < dialog.listBoxLayouts->count(); ++row)
            listed << dialog.listBoxLayouts->item(row)->text();
        // Row 0 means no layout, so OK leaves the project with an empty layout name.
        dialog.comboBoxLayoutOfCurrentProject->setCurrentIndex(0);
        dialog.btnOKClick();
    });
    trigger("miWindowLayoutSettings");
    EXPECT_TRUE(listed.contains(QStringLiteral("Mine")));
    EXPECT_EQ(project->windowLayoutName(), QString());

    bool aboutShown = false;
    WhenModalOpen<TDlgAboutBox>([&aboutShown](TDlgAboutBox& box) {
        // Stays false both when the box never opens and when it reports an error, so one flag
        // covers the two.
        aboutShown = box.errorText().isEmpty();
        box.done(0);
    });
    trigger("miAboutProgram");
    EXPECT_TRUE(aboutShown) << "the shipped pictures are read";
}

TEST_F(StartWindowsTest, TheDeferredStartUpWaitsForTheIntroThenShowsTheTipsOnce)
{
    Preferences.showStartupTips = true;
    // Made on the heap so that it can end in mid-test; deleting it must also clear IntroWindow().
    auto* intro = new TDlgIntro(1280);
    form->appOnIdle();
    // Runs the event loop for a while, or the start-up actions would have had no chance to run too
    // early.
    QTest::qWait(100);
    EXPECT_FALSE(form->postStartUpActionsDone());
    delete intro;
    ASSERT_EQ(IntroWindow(), nullptr);

    // A count rather than a flag, so that tips shown twice would fail.
    int shown = 0;
    WhenModalOpen<TDlgStartupTips>([&shown](TDlgStartupTips& tips) {
        ++shown;
        tips.CheckBoxShowAtStart->setChecked(false);
        tips.CloseBtn->click();
    });
    form->appOnIdle();
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->postStartUpActionsDone(); }, 5000));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(Preferences.showStartupTips);
}

// Whether an action's triggered or toggled signal reaches any handler.
class TActionReceivers : public QAction
{
public:
    // QObject::receivers is protected, hence the derived class. Both signals count, because a
    // checkable item may be connected through toggled alone.
    static bool handled(const QAction& action)
    {
        const auto& peek = static_cast<const TActionReceivers&>(action);
        return peek.receivers(SIGNAL(triggered(bool))) > 0 || peek.receivers(SIGNAL(toggled(bool))) > 0;
    }
};

// Every command item below the menu, each submenu shown first as a user opens it.
void WalkMenu(QMenu* menu, const std::function<void(QAction*)>& visit)
{
    // Lets the handlers that prepare a menu run without a popup on screen. The actions are read
    // only afterwards, since a handler may change them.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu* sub = action->menu())
            WalkMenu(sub, visit);
        else if (!action->objectName().isEmpty())
            visit(action);
    }
    emit menu->aboutToHide();
}

// The items disabled, by object name, after every menu of the bar was opened.
std::set<std::string> DisabledItems(TMainForm& form, std::set<std::string>* withoutHandler = nullptr)
{
    // Names add up in withoutHandler over several calls, while the disabled set starts afresh on
    // each one. A null pointer skips the handler check.
    std::set<std::string> disabled;
    for (QAction* top : form.menuBar()->actions())
        if (QMenu* menu = top->menu())
            WalkMenu(menu, [&](QAction* action) {
                const std::string name = action->objectName().toStdString();
                if (!action->isEnabled())
                    disabled.insert(name);
                if (withoutHandler != nullptr && !TActionReceivers::handled(*action))
                    withoutHandler->insert(name);
            });
    return disabled;
}

template <typename R, typename... A>
void FillWithFake(std::function<R(A...)>& slot)
{
    // A slot the program has filled is kept. An empty one gets a function that ignores its
    // arguments and returns a default value, false for a bool; a void slot returns nothing.
    if (!slot)
        slot = [](A...) -> R {
            if constexpr (!std::is_void_v<R>)
                return R{};
        };
}

TEST_F(StartWindowsTest, EveryMenuItemIsUsableUnlessItsStateRuleSaysNo)
{
    form->appOnIdle();
    const TMainFormDialogSlots programSlots = form->dialogSlots();
    TMainFormDialogSlots allSlots = programSlots;
    FillWithFake(allSlots.print);
    FillWithFake(allSlots.preferences);
    FillWithFake(allSlots.resizeCanvas);
    FillWithFake(allSlots.patternDrawSettings);
    FillWithFake(allSlots.replaceSwapColors);

    std::set<std::string> waitingForDialog;
    std::set<std::string> withoutHandler;
    for (const bool tileMap : {false, true}) {
        SCOPED_TRACE(tileMap ? "tile-map project" : "plain project");
        openProject(tileMap);
        // The second round would otherwise start with the filled slots left by the first.
        form->setDialogSlots(programSlots);
        const std::set<std::string> disabled = DisabledItems(*form, &withoutHandler);
        // Every dialog there: what stays disabled does so by a state rule.
        form->setDialogSlots(allSlots);
        const std::set<std::string> disabledByState = DisabledItems(*form);
        // An item disabled in both walks is held back by a state rule. One that is disabled only
        // with the program's own slots, as a print item would be if its slot were empty, lacks its
        // dialog.
        for (const std::string& name : disabled)
            if (disabledByState.count(name) == 0)
                waitingForDialog.insert(name);
    }
    // Comparing with an empty set makes a failure print the names of the items.
    EXPECT_EQ(waitingForDialog, std::set<std::string>{});
    EXPECT_EQ(withoutHandler, std::set<std::string>{});
}

} // namespace
