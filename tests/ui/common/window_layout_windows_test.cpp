/*
 * Captures the positions of real windows, changes either the windows or the captured copy, applies
 * the layout and looks at the result. A table with one place for each layout entry links the
 * entries to the windows, and null stands for a window that does not exist. The fixture moves the
 * settings root to a temporary folder and registers the main form before it creates the tool
 * windows, then undoes these steps in reverse order.
 */
#include "ui/common/window_layout_windows.h"

#include "core/settings_store.h"
#include "ui/common/base_main_window.h"
#include "ui/common/tooling_form.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The main window and two tool windows in their layout entries; the others are missing.
class WindowLayoutWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
        TBaseForm::setMainForm(&mainForm);
        // Held by plain pointers with no other owner here, so TearDown has to delete both.
        layers = new TToolingForm();
        toolOptions = new TToolingForm();
        windows.fill(nullptr);
        windows[TAppWindowPositions::main] = &mainForm;
        windows[TAppWindowPositions::layers] = layers;
        windows[TAppWindowPositions::toolOptions] = toolOptions;

        mainForm.show();
        // The windows are 10 apart: the main form ends at x 400 and the layers start at 410; the
        // layers end at y 300 and the tool options start at 310.
        mainForm.setPosition(TRectangle::fromValues(0, 0, 400, 300));
        place(*layers, 410, 0, 200, 300);
        place(*toolOptions, 410, 310, 200, 150);
    }
    void TearDown() override
    {
        // The tool windows go while the main form is still registered. The registration is cleared
        // next because mainForm, a member, is destroyed right after TearDown.
        delete layers;
        delete toolOptions;
        TBaseForm::setMainForm(nullptr);
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    static void place(TToolingForm& form, int left, int top, int width, int height)
    {
        form.show();
        form.setWindowBounds(TRectangle::fromValues(left, top, width, height));
        // Lets the queued show, move and resize events arrive, so that a capture made next sees
        // settled bounds.
        QCoreApplication::processEvents();
    }

    // Declared first and so destroyed last: the folder outlives the main form.
    QTemporaryDir folder;
    TBaseMainWindow mainForm;
    TToolingForm* layers = nullptr;
    TToolingForm* toolOptions = nullptr;
    TLayoutWindows windows{};
};

TEST_F(WindowLayoutWindowsTest, ACapturedLayoutPutsMovedWindowsBack)
{
    layers->setPinnedWindow(true);
    const TAppWindowPositions captured = CaptureWindowPositions(windows);
    EXPECT_TRUE(captured.isValid());
    EXPECT_TRUE(captured[TAppWindowPositions::layers].pinned);
    EXPECT_TRUE(captured[TAppWindowPositions::layers].visible);
    EXPECT_EQ(captured[TAppWindowPositions::layers].left, 410);
    EXPECT_FALSE(captured[TAppWindowPositions::preview].isValid()); // missing window: reset entry

    mainForm.setPosition(TRectangle::fromValues(50, 40, 300, 200));
    place(*layers, 300, 200, 250, 260);
    layers->setPinnedWindow(false);
    toolOptions->hide();

    ApplyWindowPositions(windows, captured);
    QCoreApplication::processEvents();

    const TAppWindowPositions restored = CaptureWindowPositions(windows);
    // Goes over every entry, also those without a window, which have to come out equal in both
    // captures.
    for (size_t i = 0; i < TAppWindowPositions::WindowCount; ++i) {
        const TWindowPositionSettings& was = captured.windows[i];
        const TWindowPositionSettings& now = restored.windows[i];
        EXPECT_TRUE(now.equals(was)) << "window " << i << ": " << now.left << "," << now.top << " " << now.width
                                     << "x" << now.height << " visible " << now.visible << " pinned " << now.pinned
                                     << " instead of " << was.left << "," << was.top << " " << was.width << "x"
                                     << was.height;
    }
    EXPECT_TRUE(layers->pinnedWindow());
    EXPECT_TRUE(toolOptions->isVisible());
}

TEST_F(WindowLayoutWindowsTest, HiddenEntriesHideToolWindowsButNeverTheMainWindow)
{
    TAppWindowPositions positions = CaptureWindowPositions(windows);
    positions[TAppWindowPositions::main].visible = false;
    positions[TAppWindowPositions::layers].visible = false;

    ApplyWindowPositions(windows, positions);

    EXPECT_TRUE(mainForm.isVisible());
    EXPECT_FALSE(layers->isVisible());
    EXPECT_TRUE(toolOptions->isVisible());
}

TEST_F(WindowLayoutWindowsTest, AnEntryTheLayoutNeverKnewLeavesItsWindowAlone)
{
    TAppWindowPositions positions = CaptureWindowPositions(windows);
    // A reset entry holds no position to apply, so the bounds given in SetUp must survive: top 310
    // and height 150.
    positions[TAppWindowPositions::toolOptions].reset();

    ApplyWindowPositions(windows, positions);

    EXPECT_TRUE(toolOptions->isVisible());
    EXPECT_EQ(toolOptions->windowBounds().top, 310);
    EXPECT_EQ(toolOptions->windowBounds().height, 150);
}

TEST_F(WindowLayoutWindowsTest, AToolWindowPlacedOffEveryScreenComesBack)
{
    TAppWindowPositions positions = CaptureWindowPositions(windows);
    positions[TAppWindowPositions::layers].left = 20000;

    ApplyWindowPositions(windows, positions);

    // The virtual geometry joins all screens, so coming back on any of them is enough.
    const QRect screens = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_TRUE(screens.intersects(layers->frameGeometry())) << layers->frameGeometry().x();
}

} // namespace
