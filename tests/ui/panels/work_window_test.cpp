/*
 * These tests drive the work window, TmagnifyWindow, through its public buttons, menu options and
 * callbacks, and check the result on the window and in global settings. The fixture builds one
 * project and one window around the globals CurrentProject, AppPresets, OptionFlags and
 * Preferences, which it saves and restores so that tests do not affect one another. A test usually
 * calls makeCurrent to choose between a project and the home screen, acts on the window or sends
 * an event through AppEventQueue, then reads the outcome. Full screen tests add a second window
 * that borrows the work window's drawing area frame.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include <memory>

#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "model/project/project_events.h"
#include "model/project/project_parts.h"
#include "model/render/render_test_support.h"
#include "tools/framework/drawing_framework.h"
#include "ui/panels/full_screen_window.h"
#include "ui/panels/home_screen.h"
#include "ui/panels/work_window.h"

namespace {

// Lets a test decide whether a project counts as playing by flipping the field.
class TFakePlayback : public IProjectPlayback
{
public:
    bool isPlaying() const override { return playing; }
    bool playing = false;
};

// About 0.502, the opacity expected while the canvas is semi-transparent.
constexpr double HalfOpaque = 128.0 / 255.0;

} // namespace

class WorkWindowTest : public RenderTestBase
{
protected:
    void SetUp() override
    {
        RenderTestBase::SetUp();
        // Copied before anything below can change them, and put back in TearDown.
        FSavedPresets = AppPresets;
        FSavedOptions = OptionFlags;
        FSavedPreferences = Preferences;
        InitializeKeyboardShortcuts();
        TProjectPartFactories factories;
        // The project owns the fake; the fixture keeps only a raw pointer to steer it. Each call
        // overwrites that pointer, so after a second project it may refer to the newer one's
        // playback.
        factories.playback = [this](TProject&) {
            auto created = std::make_unique<TFakePlayback>();
            playback = created.get();
            return created;
        };
        SetProjectPartFactories(factories);
        // The factories must be in place by now, or the project could not get the fake playback
        // from them.
        project = &makeProject(40, 30, 1);
        InitializeDrawingFramework();
        window = std::make_unique<TmagnifyWindow>(nullptr);
        window->resize(400, 300);
        // Close requests are only recorded, so the project stays alive and a null argument can be
        // checked as well.
        window->onCloseProject = [this](TProject* closing) { closed.push_back(closing); };
    }

    void TearDown() override
    {
        // The full screen window goes first because it was built on the work window's frame. Both
        // go before the framework is finalized, since the framework refers to their frames.
        fullScreen.reset();
        window.reset();
        CurrentProject = nullptr;
        FinalizeDrawingFramework();
        // The installed factory captures this fixture, so it must not outlive it.
        SetProjectPartFactories({});
        TearDownKeyboardShortcuts();
        AppPresets = FSavedPresets;
        OptionFlags = FSavedOptions;
        Preferences = FSavedPreferences;
        RenderTestBase::TearDown();
    }

    // Sets the global before telling the window, so both agree while the settings are applied.
    // Null selects the home screen.
    void makeCurrent(TProject* current)
    {
        CurrentProject = current;
        window->applyProjectSettings(current);
    }

    TProject* project = nullptr;
    TFakePlayback* playback = nullptr;
    std::unique_ptr<TmagnifyWindow> window;
    std::unique_ptr<TfullScreenMagnifyWindow> fullScreen;
    std::vector<TProject*> closed;

private:
    TAppPresets FSavedPresets;
    TOptionFlags FSavedOptions;
    TPreferences FSavedPreferences;
};

TEST_F(WorkWindowTest, SwitchesBetweenHomeScreenAndCanvasWithTheOptionsButton)
{
    window->show();
    makeCurrent(nullptr);
    EXPECT_TRUE(window->homeScreenShown());
    // The home screen covers the view.
    EXPECT_EQ(window->homeScreen()->geometry(), window->drawingAreaFrame()->geometry());
    // childAt returns the deepest child at that point, so a hit on a widget inside the home screen
    // also proves that it lies on top.
    QWidget* onTop = window->contentArea()->childAt(window->drawingAreaFrame()->geometry().center());
    EXPECT_TRUE(onTop == window->homeScreen() || window->homeScreen()->isAncestorOf(onTop));
    EXPECT_FALSE(window->optionsButton()->isVisible());
    EXPECT_EQ(window->caption(), QStringLiteral("Home"));

    project->setFileName(QStringLiteral("/work/walk.tsr"));
    makeCurrent(project);
    EXPECT_FALSE(window->homeScreenShown());
    EXPECT_FALSE(window->homeScreen()->isVisible());
    EXPECT_TRUE(window->drawingAreaFrame()->isVisible());
    EXPECT_TRUE(window->optionsButton()->isVisible());
    EXPECT_EQ(window->caption(), QStringLiteral("Canvas : ") + project->getFilenameShortLabel(fnlmAll));

    makeCurrent(nullptr);
    EXPECT_TRUE(window->homeScreenShown());
    EXPECT_FALSE(window->optionsButton()->isVisible());
}

TEST_F(WorkWindowTest, CaptionFollowsProjectEventsOfTheCurrentProjectOnly)
{
    project->setFileName(QStringLiteral("/work/first.tsr"));
    makeCurrent(project);
    TProject& other = makeProject(8, 8, 1);
    other.setFileName(QStringLiteral("/work/other.tsr"));
    // Renaming alone leaves the caption as it was. The new name is already stored when the other
    // project's event arrives, so a window that refreshed on that event would show "renamed" too
    // early.
    project->setFileName(QStringLiteral("/work/renamed.tsr"));
    TProjectEvent otherEvent(TProjectEventElementsSet{peProjectFileNamingChanged}, &other);
    AppEventQueue()->process(&otherEvent, false);
    EXPECT_FALSE(window->caption().contains(QStringLiteral("renamed")));
    TProjectEvent event(TProjectEventElementsSet{peProjectFileNamingChanged}, project);
    AppEventQueue()->process(&event, false);
    EXPECT_TRUE(window->caption().contains(QStringLiteral("renamed")));
}

TEST_F(WorkWindowTest, CloseButtonClosesTheProjectButNeverTheWindow)
{
    window->show();
    makeCurrent(project);
    // During playback the close button does nothing: no request is recorded and the window stays.
    playback->playing = true;
    window->closeButton()->click();
    EXPECT_TRUE(closed.empty());
    EXPECT_TRUE(window->isVisible());

    playback->playing = false;
    // Set beforehand to show that closing a project leaves this flag alone, while the later click
    // without a project clears it.
    OptionFlags.homeScreenEnabled = true;
    window->closeButton()->click();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], project);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(OptionFlags.homeScreenEnabled);

    // On the home screen it leaves the home screen.
    makeCurrent(nullptr);
    window->closeButton()->click();
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[1], nullptr);
    EXPECT_FALSE(OptionFlags.homeScreenEnabled);
    EXPECT_TRUE(window->isVisible());
}

// Once its main window has closed, the program asks every window to close
// on the way out: the work window then closes and leaves the project alone.
TEST_F(WorkWindowTest, ClosesOnceItsMainWindowHasClosed)
{
    QWidget mainWindow;
    // Owned by mainWindow as its Qt parent, so it is not deleted here.
    auto* owned = new TmagnifyWindow(&mainWindow);
    owned->onCloseProject = [this](TProject* closing) { closed.push_back(closing); };
    mainWindow.show();
    owned->show();
    makeCurrent(project);
    // With the main window visible, close is refused and turned into one request to close the
    // project. After the hide, close succeeds and the count stays at 1.
    EXPECT_FALSE(owned->close());
    EXPECT_EQ(closed.size(), 1u);

    mainWindow.hide();
    EXPECT_TRUE(owned->close());
    EXPECT_EQ(closed.size(), 1u);
}

TEST_F(WorkWindowTest, OptionsStoreTheirSettingsAndReachTheView)
{
    makeCurrent(project);
    // Options toggle their setting, so starting from false makes true the expected result.
    AppPresets.panArroundCanvas = false;
    window->option(QStringLiteral("miPanCanvas"))->trigger();
    EXPECT_TRUE(AppPresets.panArroundCanvas);
    EXPECT_TRUE(window->drawingAreaFrame()->panAroundCanvas);

    OptionFlags.animationPlaybackInMagnifyWindow = false;
    window->option(QStringLiteral("miShowAnimationPlayback"))->trigger();
    EXPECT_TRUE(OptionFlags.animationPlaybackInMagnifyWindow);
    EXPECT_TRUE(window->drawingAreaFrame()->showAnimationPlayback);

    // No starting value is set here, so the view is compared with the stored preset instead of a
    // fixed value.
    window->option(QStringLiteral("miRenderLightTable"))->trigger();
    EXPECT_EQ(window->drawingAreaFrame()->showLightTable, AppPresets.renderLightTableInMagnifyWindow);

    // Auto Scrolling shows the preference as it is when the menu opens.
    Preferences.allowCanvasAutoScrolling = true;
    // Emitting the signal runs the refresh without opening a real menu.
    emit window->extraMenu()->aboutToShow();
    EXPECT_TRUE(window->option(QStringLiteral("menuItemAutoScroll"))->isChecked());
}

TEST_F(WorkWindowTest, TransparentNeedsAProjectInTheWorkWindowButNotFullScreen)
{
    int updates = 0;
    // Passes the change on to both windows, as the option itself only reports it through this
    // callback.
    window->onCanvasTransparencyChanged = [&] {
        ++updates;
        window->updateTransparency();
        if (fullScreen)
            fullScreen->updateTransparency();
    };
    makeCurrent(nullptr);
    fullScreen = std::make_unique<TfullScreenMagnifyWindow>(nullptr, window->drawingAreaFrame());
    AppPresets.semiTransparentCanvas = false;
    window->option(QStringLiteral("FullTransparency1"))->trigger();
    EXPECT_TRUE(AppPresets.semiTransparentCanvas);
    EXPECT_EQ(updates, 1);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    // One step of 1/255 is about 0.004, so the tolerance absorbs rounding to such steps.
    EXPECT_NEAR(fullScreen->windowOpacity(), HalfOpaque, 0.01);

    // The setting is still on from before, so applying a project is enough to make the work window
    // translucent.
    makeCurrent(project);
    EXPECT_NEAR(window->windowOpacity(), HalfOpaque, 0.01);
    EXPECT_TRUE(window->option(QStringLiteral("FullTransparency1"))->isChecked());
}

TEST_F(WorkWindowTest, ChangedShortcutsShowInTheOptionsMenuAfterTheAnnouncement)
{
    TKeyboardShortcut record;
    record.name = QStringLiteral("shortCutToggleCanvasWindowTransparency");
    record.shortCut = 0x4000 | 0x54; // Ctrl+T
    // The window already exists, so its menu keeps the empty shortcut until the announcement is
    // processed.
    KeyboardShortcuts()->append(record);
    EXPECT_TRUE(window->option(QStringLiteral("FullTransparency1"))->shortcut().isEmpty());
    TShortCutDefinitionUpdateEvent announcement;
    AppEventQueue()->process(&announcement, false);
    EXPECT_EQ(window->option(QStringLiteral("FullTransparency1"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    EXPECT_TRUE(window->option(QStringLiteral("miShowAnimationPlayback"))->shortcut().isEmpty());
}

TEST_F(WorkWindowTest, FullScreenTakesTheWorkViewRoleAndHandsItsZoomBack)
{
    window->show();
    makeCurrent(project);
    TDrawingAreaFrame* workView = window->drawingAreaFrame();
    workView->setZoomFactor(4.0);
    ASSERT_EQ(DrawingFramework()->magnifyFrame(), workView);

    fullScreen = std::make_unique<TfullScreenMagnifyWindow>(nullptr, workView);
    EXPECT_EQ(FullScreenMagnifyWindow(), fullScreen.get());
    fullScreen->resize(640, 480);
    fullScreen->show();
    TDrawingAreaFrame* fullView = fullScreen->drawingAreaFrame();
    EXPECT_EQ(DrawingFramework()->magnifyFrame(), fullView);
    EXPECT_EQ(fullView->getZoomValue(), workView->getZoomValue());

    // Differs from the work view's 4.0, so the check after closing can tell a zoom handed back
    // from one left untouched.
    fullView->setZoomFactor(2.0);
    const int32_t chosen = fullView->getZoomValue();
    fullScreen->close();
    EXPECT_EQ(DrawingFramework()->magnifyFrame(), workView);
    EXPECT_EQ(DrawingFramework()->getActiveDrawingArea(), workView);
    EXPECT_EQ(workView->getZoomValue(), chosen);
    // Destroying the window after it has closed must clear the global pointer without taking the
    // role from the work view again.
    fullScreen.reset();
    EXPECT_EQ(FullScreenMagnifyWindow(), nullptr);
    EXPECT_EQ(DrawingFramework()->magnifyFrame(), workView);
}

// The newer event is asked whether it may displace the waiting one; it agrees only for its own
// kind, so a shortcut announcement is kept.
TEST(IndicatorLayerEventTest, ANewerOneReplacesAWaitingOne)
{
    const TIndicatorLayerEvent first;
    const TIndicatorLayerEvent second;
    const TShortCutDefinitionUpdateEvent other;
    EXPECT_TRUE(second.canDismiss(first));
    EXPECT_FALSE(second.canDismiss(other));
}
