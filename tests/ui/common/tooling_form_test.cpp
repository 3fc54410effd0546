/*
 * Exercises TToolingForm, the tool window with a title bar of its own, together with the lists and
 * lookups kept for these windows. The fixture sets a main form for the tool windows to belong to
 * and sends the settings to a temporary folder. Tests then show real windows, send mouse events to
 * their parts and compare windowBounds() or the stored values. Activation, pinning and the window
 * list are shared between windows, so several tests destroy a window halfway to see that it is
 * forgotten.
 */
#include "ui/common/tooling_form.h"

#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "ui/common/base_main_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

class ToolingFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Pin states are written when a window closes, so the store is moved into the temporary
        // folder before any window exists.
        TSettingsStore::setRootFolder(folder.filePath("config"));
        TBaseForm::setMainForm(&mainForm);
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the shared pointer is cleared while
        // mainForm still exists.
        TBaseForm::setMainForm(nullptr);
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    static QString DialogsKey() { return GetRegistryRootKey() + "\\Dialogs"; }

    // The bounds are set after show(), so that they have the last word on the window's place.
    // Handling the pending events lets layouts and resizes finish before a test looks.
    static void showAt(TToolingForm& form, int left, int top, int width, int height)
    {
        form.show();
        form.setWindowBounds(TRectangle::fromValues(left, top, width, height));
        QCoreApplication::processEvents();
    }

    static QColor titleBarColor(const TToolingForm& form)
    {
        return form.titleBar()->palette().color(QPalette::Window);
    }

    // Declared before mainForm and so destroyed after it: the folder is still there while the main
    // window goes away.
    QTemporaryDir folder;
    TBaseMainWindow mainForm;
};

TEST_F(ToolingFormTest, ListKeepsCreationOrderAndForgetsDestroyedWindows)
{
    TToolingForm first;
    // On the heap, so that it can be destroyed between two windows that live on.
    auto second = std::make_unique<TToolingForm>();
    TToolingForm third;
    EXPECT_EQ(ToolingForms(), (QList<TToolingForm*>{&first, second.get(), &third}));
    EXPECT_EQ(first.parentWidget(), &mainForm);
    // It has a parent and is still a window of its own: the main form owns it without containing
    // it.
    EXPECT_TRUE(first.isWindow());

    second.reset();
    EXPECT_EQ(ToolingForms(), (QList<TToolingForm*>{&first, &third}));
}

TEST_F(ToolingFormTest, LastPinnedWindowIsForgottenOnceHiddenOrDestroyed)
{
    auto pinned = std::make_unique<TToolingForm>();
    TToolingForm unpinned;
    showAt(*pinned, 100, 100, 200, 150);
    showAt(unpinned, 400, 100, 200, 150);
    pinned->setPinnedWindow(true);

    // Activating a window that is not pinned must not record it as the last pinned one.
    unpinned.activate();
    EXPECT_EQ(LastPinnedToolingForm(), nullptr);
    pinned->activate();
    EXPECT_EQ(LastPinnedToolingForm(), pinned.get());
    EXPECT_TRUE(IsLastPinnedToolWindowUsable());

    // Usable means shown and enabled as well as remembered; the checks take away one of these at a
    // time.
    pinned->hide();
    EXPECT_FALSE(IsLastPinnedToolWindowUsable());
    pinned->show();
    pinned->setEnabled(false);
    EXPECT_FALSE(IsLastPinnedToolWindowUsable());
    pinned->setEnabled(true);
    EXPECT_TRUE(IsLastPinnedToolWindowUsable());

    // A freed window must not be reached any more.
    pinned.reset();
    EXPECT_EQ(LastPinnedToolingForm(), nullptr);
    EXPECT_FALSE(IsLastPinnedToolWindowUsable());
    // No result is checked. With the window gone, the call simply has to return without reaching
    // for it.
    RefocusLastPinnedToolWindow();
}

TEST_F(ToolingFormTest, OneToolWindowShowsActiveAtATime)
{
    TToolingForm first, second;
    showAt(first, 100, 100, 200, 150);
    showAt(second, 400, 100, 200, 150);

    first.activate();
    second.activate();
    QCoreApplication::processEvents();
    // Nothing deactivates the first window by hand; activating the second has to do that, title
    // bar colour included.
    EXPECT_FALSE(first.isActiveToolWindow());
    EXPECT_TRUE(second.isActiveToolWindow());
    EXPECT_EQ(GetActiveToolingForm(), &second);
    EXPECT_EQ(titleBarColor(second), TToolingForm::colors().activeTitleBar);
    EXPECT_EQ(titleBarColor(first), TToolingForm::colors().inactiveTitleBar);

    // Sent by hand, so the test does not depend on the window manager moving the focus. With no
    // tool window active, the main form is the answer.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&second, &deactivate);
    EXPECT_EQ(GetActiveToolingForm(), &mainForm);
    EXPECT_EQ(titleBarColor(second), TToolingForm::colors().inactiveTitleBar);
}

TEST_F(ToolingFormTest, ClientSizeLeavesOutTitleBarAndBorder)
{
    TToolingForm form;
    form.resize(200, 200);
    // The title bar takes 20 rows and the border 2 more, so a client height of 100 needs 100 + 20
    // + 2 = 122. Across, the border takes 4: 150 + 4 = 154.
    EXPECT_EQ(form.getHeaderHeight(), 20);
    form.setClientHeight(100);
    EXPECT_EQ(form.height(), 122);
    EXPECT_EQ(form.getClientHeight(), 100);
    form.setClientWidth(150);
    EXPECT_EQ(form.width(), 154);
    EXPECT_EQ(form.getClientWidth(), 150);
}

// An empty optional means that the value is not in the store at all, which differs from a stored
// "0".
struct PinStateCase
{
    const char* what;
    std::optional<QString> formStyle;
    std::optional<QString> pinnedWindow;
    bool current;
    bool expected;
};

TEST_F(ToolingFormTest, PinStateComesFromTheStoredValuesAndAnOldFormStyleIsDropped)
{
    // An old formStyle wins over pinnedWindow: "3" pins even beside a stored "0", and "0" unpins
    // even beside a "1". With neither stored, the current flag is kept.
    const PinStateCase cases[] = {
        {"nothing stored keeps the flag", {}, {}, true, true},
        {"nothing stored, unpinned", {}, {}, false, false},
        {"stored pinned", {}, "1", false, true},
        {"stored unpinned", {}, "0", true, false},
        {"old stay-on-top style", "3", "0", false, true},
        {"old normal style", "0", "1", true, false},
        {"old other style", "2", {}, true, false},
    };
    for (const PinStateCase& c : cases) {
        TRegIniFile dialogs(DialogsKey());
        // The cases share one section, so it is emptied first; otherwise a value from the last
        // case would count in this one.
        dialogs.EraseSection("TDlgLayers");
        if (c.formStyle)
            dialogs.WriteString("TDlgLayers", "formStyle", *c.formStyle);
        if (c.pinnedWindow)
            dialogs.WriteString("TDlgLayers", "pinnedWindow", *c.pinnedWindow);
        EXPECT_EQ(ReadToolWindowPinState(dialogs, "TDlgLayers", c.current), c.expected) << c.what;
        // Reading also deletes the old formStyle, so it can decide only once. pinnedWindow is
        // neither added nor removed.
        EXPECT_FALSE(dialogs.ValueExists("TDlgLayers", "formStyle")) << c.what;
        EXPECT_EQ(dialogs.ValueExists("TDlgLayers", "pinnedWindow"), c.pinnedWindow.has_value()) << c.what;
    }
}

TEST_F(ToolingFormTest, ClosingStoresThePinStateForTheNextWindowOfItsClass)
{
    {
        // The inner block destroys this window before the next one is made, so the pin state can
        // pass between them only through the store.
        TToolingForm form;
        form.setAllowOnTopPin(true);
        showAt(form, 100, 100, 200, 150);
        QTest::mouseClick(form.pinButton(), Qt::LeftButton);
        EXPECT_TRUE(form.pinnedWindow());
        EXPECT_TRUE(form.pinButton()->isChecked());
        QTest::mouseClick(form.closeButton(), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    }
    // The section is named after the class. The default "<missing>" tells an absent value from a
    // stored "0".
    EXPECT_EQ(TRegIniFile(DialogsKey()).ReadString("TToolingForm", "pinnedWindow", "<missing>"), "1");
    TToolingForm next;
    // The state is loaded by an explicit call, and the button is brought into line with it by a
    // second one.
    next.loadPinState();
    next.updatePinButton();
    EXPECT_TRUE(next.pinnedWindow());
    EXPECT_TRUE(next.pinButton()->isChecked());
}

TEST_F(ToolingFormTest, OptionalTitleBarButtonsShowOnlyWhenWanted)
{
    TToolingForm form;
    showAt(form, 100, 100, 200, 150);
    EXPECT_FALSE(form.optionsButton()->isVisible());
    EXPECT_FALSE(form.pinButton()->isVisible());

    // Held by the test, so that it can be deleted while the window still refers to it.
    auto menu = std::make_unique<QMenu>();
    form.setExtraFunctions(menu.get());
    form.setAllowOnTopPin(true);
    EXPECT_TRUE(form.optionsButton()->isVisible());
    EXPECT_TRUE(form.pinButton()->isVisible());

    // The menu is not the window's: once gone, the button does nothing.
    menu.reset();
    // The button is still visible here, so the click does reach it; the window must have noticed
    // that its menu is gone.
    QTest::mouseClick(form.optionsButton(), Qt::LeftButton);
    form.setExtraFunctions(nullptr);
    form.setAllowOnTopPin(false);
    EXPECT_FALSE(form.optionsButton()->isVisible());
    EXPECT_FALSE(form.pinButton()->isVisible());
}

TEST_F(ToolingFormTest, DraggingTheTitleMovesTheWindowAndAClickOnlyActivatesIt)
{
    TToolingForm form;
    form.setInitialBorderStyle(TToolingForm::bsSizeable);
    showAt(form, 300, 200, 200, 150);
    QLabel* caption = form.captionLabel();
    // More than 6 pixels from the caption's left and top, and so from the window's. Closer in, the
    // press would grip an edge of this sizeable window instead of moving it.
    const QPoint grip(10, 8);
    ASSERT_TRUE(form.rect().contains(caption->mapTo(&form, grip)));

    QTest::mousePress(caption, Qt::LeftButton, {}, grip);
    QTest::mouseRelease(caption, Qt::LeftButton, {}, grip);
    EXPECT_TRUE(form.isActiveToolWindow());
    EXPECT_EQ(form.windowBounds(), TRectangle::fromValues(300, 200, 200, 150));

    QTest::mousePress(caption, Qt::LeftButton, {}, grip);
    QTest::mouseMove(caption, grip + QPoint(30, 20));
    // The position is relative to the caption, which has already moved by 30, 20, so on the screen
    // the release lies further on than the last move. It must not shift the window again: 300 + 30
    // and 200 + 20 are the end.
    QTest::mouseRelease(caption, Qt::LeftButton, {}, grip + QPoint(30, 20));
    EXPECT_EQ(form.windowBounds(), TRectangle::fromValues(330, 220, 200, 150));
}

TEST_F(ToolingFormTest, EmbeddingMovesTheWindowIntoTheMainWindowAndBackKeepingItShown)
{
    // An embedded window is a child, and a child is visible only if its parent is shown.
    mainForm.show();
    TToolingForm form;
    showAt(form, 300, 200, 200, 150);

    form.setEmbedding(true);
    EXPECT_FALSE(form.isWindow());
    EXPECT_EQ(form.parentWidget(), &mainForm);
    EXPECT_TRUE(form.isVisible());

    // Qt hides a widget when its parent or window flags change through setParent(), so staying
    // visible takes another show().
    form.setEmbedding(false);
    EXPECT_TRUE(form.isWindow());
    EXPECT_EQ(form.windowFlags() & (Qt::Tool | Qt::FramelessWindowHint), Qt::Tool | Qt::FramelessWindowHint);
    EXPECT_EQ(form.parentWidget(), &mainForm);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(ToolingFormTest, AWindowGrownByItsContentStaysWholeOnTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    TToolingForm whole;
    // right() is the last column on the screen, so this window ends 51 columns before it. At 300
    // wide it would run over, and it is moved left until its last column is right(), which
    // explains the + 1 below.
    showAt(whole, available.right() - 200, 100, 150, 120);
    // Controls that show later widen the window past the screen's right edge.
    whole.setMinimumWidth(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(whole.windowBounds(), TRectangle::fromValues(available.right() + 1 - 300, 100, 300, 120));

    // One the user left partly off the screen is left where it is.
    TToolingForm partly;
    // From right() - 50 a width of 150 already reaches 99 columns past the screen. Growing then
    // changes the width only.
    showAt(partly, available.right() - 50, 300, 150, 120);
    partly.setMinimumWidth(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(partly.windowBounds(), TRectangle::fromValues(available.right() - 50, 300, 300, 120));
}

struct EdgeDragCase
{
    const char* what;
    TToolingForm::TBorderStyle style;
    int fromRight;
    int expectedWidth;
};

TEST_F(ToolingFormTest, EdgesWithinSixPixelsSizeASizeableWindow)
{
    // The distance counts from the window's width: 6 means x = 194, which grips and gives 200 + 40
    // = 240, while 7 means x = 193 and changes nothing. Of the border styles tried here, the two
    // sizeable ones react.
    const EdgeDragCase cases[] = {
        {"on the edge", TToolingForm::bsSizeable, 6, 240},
        {"inside", TToolingForm::bsSizeable, 7, 200},
        {"sizeable tool border", TToolingForm::bsSizeToolWin, 1, 240},
        {"fixed border", TToolingForm::bsSingle, 1, 200},
        {"no border", TToolingForm::bsNone, 1, 200},
    };
    for (const EdgeDragCase& c : cases) {
        TToolingForm form;
        form.setInitialBorderStyle(c.style);
        showAt(form, 300, 200, 200, 150);
        QWidget* content = form.contentArea();
        // Halfway down the 150 rows, far from the corners, so that only the right edge can be
        // gripped. The point is mapped because the content area receives the events.
        const QPoint start = content->mapFrom(&form, QPoint(200 - c.fromRight, 75));
        QTest::mousePress(content, Qt::LeftButton, {}, start);
        QTest::mouseMove(content, start + QPoint(40, 0));
        QTest::mouseRelease(content, Qt::LeftButton, {}, start + QPoint(40, 0));
        EXPECT_EQ(form.windowBounds(), TRectangle::fromValues(300, 200, c.expectedWidth, 150)) << c.what;
    }
}

// A title too long for its bar drops the detail after " - " so that the
// window's name stays whole; a name too long itself ends in an ellipsis.
TEST(FittedCaptionTest, KeepsTheNameBeforeTheDetail)
{
    // Widths are measured with the font in use, so the limits below hold whatever font that is.
    const QFontMetrics metrics(QApplication::font());
    const QString full = QStringLiteral("Color Palette - Select");
    const QString name = QStringLiteral("Color Palette");
    const int wide = metrics.horizontalAdvance(full);
    const int named = metrics.horizontalAdvance(name);
    // One pixel less than the full title needs is enough to drop the detail. "A - B - C" loses
    // only what follows the last separator.
    const struct
    {
        QString caption;
        int width;
        QString expected;
    } cases[] = {{full, wide, full},
                 {full, wide - 1, name},
                 {full, named, name},
                 {QStringLiteral("A - B - C"), metrics.horizontalAdvance(QStringLiteral("A - B")), QStringLiteral("A - B")},
                 {QStringLiteral("Preview"), 1000, QStringLiteral("Preview")}};
    for (const auto& c : cases)
        EXPECT_EQ(FittedCaption(c.caption, metrics, c.width), c.expected) << c.caption.toStdString() << " in " << c.width;

    // One pixel too narrow even for the name. The second caption has no " - " and so no detail to
    // drop; it is cut directly. The ellipsis counts towards the width.
    for (const QString& caption : {full, QStringLiteral("Canvas : a rather long project name.tsr")}) {
        const QString cut = FittedCaption(caption, metrics, named - 1);
        EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(cut), named - 1) << cut.toStdString();
    }
}

TEST_F(ToolingFormTest, TheTitleBarShowsWhatFitsAndTheCaptionStaysWhole)
{
    TToolingForm form;
    // Without extra functions the options button is hidden and takes no room from the title.
    form.setExtraFunctions(nullptr);
    const QString full = QStringLiteral("Color Palette - Select");
    const QString name = QStringLiteral("Color Palette");
    form.setCaption(full);
    showAt(form, 300, 200, form.widthForCaption(name), 150);
    EXPECT_EQ(form.caption(), full);
    EXPECT_EQ(form.captionLabel()->text(), name);
    // The text alone is not enough: the label must also be wide enough to show it uncut.
    EXPECT_GE(form.captionLabel()->contentsRect().width(), form.captionLabel()->fontMetrics().horizontalAdvance(name));
    EXPECT_GE(form.layout()->minimumSize().width(), form.widthForCaption(name)) << "the layout keeps room for the name";
    EXPECT_LT(form.layout()->minimumSize().width(), form.widthForCaption(full)) << "but not for the detail";

    showAt(form, 300, 200, form.widthForCaption(full), 150);
    EXPECT_EQ(form.captionLabel()->text(), full) << "a wider window shows the whole title again";
    // A title set through Qt must take the same path as setCaption(). It is longer than the one
    // the window was sized for, so the detail is dropped again, while caption() keeps it.
    form.setWindowTitle(QStringLiteral("Color Palette - Edit Color as RGB"));
    EXPECT_EQ(form.caption(), QStringLiteral("Color Palette - Edit Color as RGB"));
    EXPECT_EQ(form.captionLabel()->text(), name);
}

} // namespace
