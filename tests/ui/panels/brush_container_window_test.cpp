// The brush container window driven with the mouse and keys: where a drag
// starts, what Ctrl+click does, each container's scroll position, Escape,
// the bus events it takes and the wheel option that steps through brushes.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/file_gate.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/selection/frame_clipboard.h"
#include "projectio/brush_container.h"
#include "projectio/brush_container_entry.h"
#include "support/fake_ui_services.h"
#include "support/read_only_folder.h"
#include "ui/common/dialog_presenters.h"
#include "ui/panels/brush_container_slot.h"
#include "ui/panels/dlg_brush_container.h"

namespace {

// The width is what tells one test brush from another: the tests read it back from the container
// or the current brush to see which entry sits where. The other sizes stay fixed.
std::unique_ptr<TBitmapBrush> BrushOfWidth(int32_t width)
{
    auto brush = std::make_unique<TBitmapBrush>();
    // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(brush->resize(width, 3, 1, TPlaneTypeSet{fctIndexedColor}));
    return brush;
}

// Each test gets a shown window over a fresh global container. Container entry 0 is the empty "+"
// entry, so the first stored brush is entry 1 and n brushes make n + 1 entries. Slots carry the
// same indexes as entries.
class BrushContainerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window comes last, after the texts, the event queue, the current brush, the
        // clipboard and the container are in place; TearDown takes them away in the reverse order.
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        InitializeUiEvents();
        InitializeBitmapBrush();
        InitializeFrameClipboard();
        CreateBrushContainer();
        // Width 4 is kept for the current brush: no test stores a brush of that width through
        // BrushOfWidth, so a current width of 4 shows that nothing was picked.
        CurrentBitmapBrush->resize(4, 4, 1, TPlaneTypeSet{fctIndexedColor});
        window = std::make_unique<TDlgBrushContainer>(nullptr);
        // Answers yes at once, so a question asked through this callback cannot block the run.
        window->setConfirm([](const QString&, const QString&) { return true; });
        window->resize(300, 400);
        window->show();
        // The tests ask slots whether they are visible and map points between them, which needs a
        // window that is really on screen. A failure here skips the test's body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        // A test that ends early at an ASSERT does not reach its own reset; clearing the pointer
        // here keeps a project local to that test from being seen by the next one.
        CurrentProject = nullptr;
        FreeBrushContainer();
        FinalizeFrameClipboard();
        TearDownBitmapBrush();
        TearDownUiEvents();
        TearDownAppEventQueue();
        TearDownTextResources();
    }

    // The global container with the given brush widths after its empty entry.
    void fillGlobal(std::initializer_list<int32_t> widths)
    {
        TBrushContainer& global = *GlobalBrushContainer();
        // clear() leaves the empty entry in place, so fillGlobal({}) gives one entry and
        // fillGlobal({1, 2}) gives three: empty, width 1, width 2.
        global.clear();
        for (const int32_t width : widths)
            global.addEntry(*BrushOfWidth(width));
        // The brushes went straight into the container, past the window, so the grid is reloaded
        // before a test touches its slots.
        window->loadBrushContainerData();
    }
    // The index must belong to an existing slot, as the pointer is dereferenced without a check.
    TBrushContainerSlot& slot(int32_t index) { return *window->slotAt(index); }
    // In the slot's own coordinates, as QTest and the mouse events below expect; the centre keeps
    // a click on the picture and off the slot's border.
    QPoint picture(int32_t index) { return slot(index).pictureRect().center(); }

    TFakeUiServices services;
    std::unique_ptr<TDlgBrushContainer> window;
};

TEST_F(BrushContainerWindowTest, ClicksStorePickAndOnlyToggleWithCtrl)
{
    // With no brushes given, slot 0 is the one slot in use, and the right click on it has to store
    // the 4 pixel wide current brush.
    fillGlobal({});
    ASSERT_TRUE(slot(0).isVisible());
    QTest::mouseClick(&slot(0), Qt::RightButton, {}, picture(0));
    ASSERT_EQ(GlobalBrushContainer()->getNumberOfEntries(), 2) << "'+' stores the brush as entry 1";
    EXPECT_TRUE(slot(1).isVisible());
    EXPECT_TRUE(slot(1).focused());

    fillGlobal({1, 2});
    // Ctrl changes the selection alone: the first click selects entry 2, the second one deselects
    // it, and the current brush keeps its width of 4 throughout.
    QTest::mouseClick(&slot(2), Qt::LeftButton, Qt::ControlModifier, picture(2));
    EXPECT_EQ(CurrentBitmapBrush->width(), 4) << "Ctrl+click picks nothing";
    EXPECT_TRUE(window->commands().selection().isSelected(2));
    QTest::mouseClick(&slot(2), Qt::LeftButton, Qt::ControlModifier, picture(2));
    EXPECT_FALSE(window->commands().selection().isSelected(2)) << "and toggles";

    // Entry 2 holds the brush of width 2, so a current width of 2 proves that this entry was
    // picked and not its neighbour.
    QTest::mouseClick(&slot(2), Qt::LeftButton, {}, picture(2));
    EXPECT_EQ(CurrentBitmapBrush->width(), 2) << "a click picks";
    EXPECT_TRUE(slot(2).selected());
}

TEST_F(BrushContainerWindowTest, DragStartsAtEightPixelsAndMovesEntries)
{
    fillGlobal({1, 2, 3});
    const QPoint start = picture(1);
    // The press point is the origin for the drag distance. Both moves below are offsets from it,
    // not from each other: 7 to the right, then 8 down.
    QTest::mousePress(&slot(1), Qt::LeftButton, {}, start);
    // Built by hand so that the event says what a real drag says: no button caused the move, but
    // the left one is held.
    QMouseEvent seven(QEvent::MouseMove, start + QPoint(7, 0), slot(1).mapToGlobal(start + QPoint(7, 0)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slot(1), &seven);
    EXPECT_FALSE(slot(1).isDragging()) << "7 px starts no drag";
    QMouseEvent eight(QEvent::MouseMove, start + QPoint(0, 8), slot(1).mapToGlobal(start + QPoint(0, 8)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slot(1), &eight);
    EXPECT_TRUE(slot(1).isDragging()) << "8 px does";

    // Released over the last entry: the entry moves to the end.
    const QPoint overLast = slot(1).mapFromGlobal(slot(3).mapToGlobal(picture(3)));
    // A widget that took the press also receives the release, wherever the pointer is. The event
    // therefore goes to slot 1, with the position over slot 3 expressed in slot 1's coordinates.
    QMouseEvent release(QEvent::MouseButtonRelease, overLast, slot(1).mapToGlobal(overLast), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&slot(1), &release);
    EXPECT_FALSE(slot(1).isDragging());
    const TBrushContainer& global = *GlobalBrushContainer();
    // Still four entries, so the brush was moved and not copied: [E, 1, 2, 3] has become [E, 2, 3,
    // 1].
    ASSERT_EQ(global.getNumberOfEntries(), 4);
    EXPECT_EQ(global.getEntry(3)->brush()->width(), 1);
    EXPECT_EQ(global.getEntry(1)->brush()->width(), 2);
    EXPECT_EQ(CurrentBitmapBrush->width(), 4) << "a drag picks nothing";
}

TEST_F(BrushContainerWindowTest, EachContainerKeepsItsScrollPosition)
{
    // Comes before the project is constructed, since the cast below expects the project to hold a
    // TBrushContainer of its own.
    InstallProjectBrushContainers();
    {
        // The inner block ends the project's life before RemoveProjectBrushContainers() runs.
        TProject project;
        auto* own = dynamic_cast<TBrushContainer*>(project.brushContainer());
        ASSERT_NE(own, nullptr);
        // Sixty entries in each container make both grids far taller than the 400 pixel window, so
        // that there is something to scroll.
        for (int32_t i = 0; i < 60; ++i) {
            own->addEntry(*BrushOfWidth(1));
            GlobalBrushContainer()->addEntry(*BrushOfWidth(2));
        }
        CurrentProject = &project;
        // Tab 0 shows the project's container and tab 1 the global one. Going to 1 first makes the
        // switch to 0 a real change, whichever tab was current.
        window->tabBar()->setCurrentIndex(1);
        window->tabBar()->setCurrentIndex(0);
        QScrollBar* bar = window->scrollArea()->verticalScrollBar();
        // QScrollBar clamps a value to its range, so with a shorter range the 100 set next would
        // not stick and the later comparisons would mean nothing.
        ASSERT_GT(bar->maximum(), 100);
        bar->setValue(100);
        // Both containers share one scroll bar, so each switch has to put the old position away
        // and bring the other back: project 100, global 0 then 40, project 100 again, global 40
        // again.
        window->tabBar()->setCurrentIndex(1);
        EXPECT_EQ(bar->value(), 0) << "the global container was never scrolled";
        bar->setValue(40);
        window->tabBar()->setCurrentIndex(0);
        EXPECT_EQ(bar->value(), 100);
        window->tabBar()->setCurrentIndex(1);
        EXPECT_EQ(bar->value(), 40);

        // A store into the project's own container marks the project.
        project.setUnsavedChanges(false);
        window->tabBar()->setCurrentIndex(0);
        EXPECT_TRUE(window->commands().store(0, false));
        EXPECT_TRUE(project.unsavedChanges());
        // The window moves to the global tab, then reloads with no current project, so that it no
        // longer shows the project's container when the block destroys it.
        window->tabBar()->setCurrentIndex(1);
        CurrentProject = nullptr;
        window->loadBrushContainerData();
    }
    RemoveProjectBrushContainers();
}

TEST_F(BrushContainerWindowTest, EscapeKeepsTheWindowOpen)
{
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Lets a close that was only posted take effect before the window is checked.
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(BrushContainerWindowTest, BusEventsAndTheWheelOption)
{
    fillGlobal({1});
    // The brush on the bus lands in front of the one already there: [E, 1] becomes [E, 4, 1],
    // which is three entries.
    AppEventQueue()->process(std::make_unique<TBrushAddToCurrentContainerEvent>(CurrentBitmapBrush, true));
    ASSERT_EQ(GlobalBrushContainer()->getNumberOfEntries(), 3);
    // Added behind the window's back as entry 3; its slot is expected to show once the update
    // event has been processed.
    GlobalBrushContainer()->addEntry(*BrushOfWidth(7));
    AppEventQueue()->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueBrushContainer}));
    EXPECT_TRUE(slot(3).isVisible()) << "the update event reloads the grid";

    // [E, 4, 1, 7] stepped as the mouse-wheel option does; only the sign counts.
    ASSERT_TRUE(window->commands().pick(1));
    // From entry 1 a step back would reach the empty entry, which cannot be picked, so the step
    // goes on to the last one, entry 3 of width 7. The size of 120 still makes one step.
    window->cycleSelectedBrush(-120);
    EXPECT_EQ(CurrentBitmapBrush->width(), 7) << "backwards past the empty entry wraps";
    EXPECT_TRUE(slot(3).focused());
    // Forwards from entry 3 the step wraps, passes over the empty entry and lands on entry 1 of
    // width 4; the next step reaches entry 2 of width 1.
    window->cycleSelectedBrush(1);
    EXPECT_EQ(CurrentBitmapBrush->width(), 4);
    window->cycleSelectedBrush(1);
    EXPECT_EQ(CurrentBitmapBrush->width(), 1);
}

TEST_F(BrushContainerWindowTest, OptionsMenuSavesLoadsClearsAndSizesTheShownContainer)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int dialogs = 0;
    // Given without an extension on purpose: the save has to turn "kit" into "kit.brc".
    QString answer = folder.filePath(QStringLiteral("kit"));
    // The presenter holds references to this test's locals, which is why it is taken out again at
    // the end. It also counts its calls, so a save without a dialog can be told from one with it.
    SetFileDialogPresenter([&](QWidget*, const TFileDialogRequest&) {
        ++dialogs;
        return std::optional<QString>(answer);
    });
    const auto run = [this](const char* name) {
        QAction* action = window->optionsMenu()->findChild<QAction*>(QString::fromLatin1(name));
        // A fatal assertion leaves just this lambda; the test itself goes on with the next line.
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    };
    const auto widths = [] {
        QList<int32_t> list;
        // Starts at 1 to leave out the empty entry, so that an emptied container gives an empty
        // list.
        for (int32_t i = 1; i < GlobalBrushContainer()->getNumberOfEntries(); ++i)
            list << GlobalBrushContainer()->getEntry(i)->brush()->width();
        return list;
    };
    const QString kit = folder.filePath(QStringLiteral("kit.brc"));

    fillGlobal({3, 5});
    run("miSaveAs");
    EXPECT_TRUE(QFileInfo::exists(kit)) << "the extension is added";
    EXPECT_EQ(GlobalBrushContainer()->latestFilename(), kit);
    // The name left by Save as is what Save writes to, so the dialog count stays at 1.
    run("miSave");
    EXPECT_EQ(dialogs, 1) << "a named container is saved without asking";

    // Saving over an existing file is asked first; No writes nothing and
    // brings the dialog back, where Cancel ends the save.
    GlobalBrushContainer()->addEntry(*BrushOfWidth(9));
    services.messageAnswer = mrNo;
    // The count stands at 1. The next call makes it 2 and gives the name again; the call after the
    // No makes it 3 and cancels, which is what ends the loop.
    SetFileDialogPresenter([&](QWidget*, const TFileDialogRequest&) {
        return ++dialogs == 2 ? std::optional<QString>(answer) : std::nullopt;
    });
    run("miSaveAs");
    ASSERT_EQ(services.shownMessages.size(), 1u);
    // The question names the file with its extension, so the existence check was made on the name
    // really written and not on the one typed.
    EXPECT_TRUE(services.shownMessages[0].text.startsWith(kit));
    EXPECT_EQ(dialogs, 3) << "No brings the dialog back";
    SetFileDialogPresenter([&](QWidget*, const TFileDialogRequest&) {
        ++dialogs;
        return std::optional<QString>(answer);
    });

    // The answer is still No from the save above, so the three brushes must survive this first
    // clear.
    run("miClear");
    EXPECT_EQ(widths(), (QList<int32_t>{3, 5, 9})) << "No keeps the entries";
    services.messageAnswer = mrYes;
    run("miClear");
    EXPECT_TRUE(widths().isEmpty());
    EXPECT_TRUE(slot(0).isVisible()) << "the empty entry stays";
    EXPECT_FALSE(slot(1).isVisible());

    // The load dialog is answered with the full name. The file holds widths 3 and 5, since the 9
    // was added after the one save that went through.
    answer = kit;
    run("miLoad");
    EXPECT_EQ(widths(), (QList<int32_t>{3, 5})) << "the file as saved before the refused overwrite";
    EXPECT_TRUE(slot(2).isVisible());

    // Preferences outlive this test, so both values are kept and put back for the tests that
    // follow.
    const TBrushContainerSizeMode sizeBefore = Preferences.brushContainer.sizeMode;
    const TBrushContainerBackgroundType backgroundBefore = Preferences.brushContainer.backgroundType;
    run("miLargeSize");
    // The large width is measured as the reference; small is then only required to be narrower,
    // which leaves the pixel sizes free to change.
    const int large = slot(0).width();
    run("miSmallSize");
    EXPECT_EQ(Preferences.brushContainer.sizeMode, bcsmSmall);
    EXPECT_LT(slot(0).width(), large);
    run("miProjectBackgroundColor");
    EXPECT_EQ(Preferences.brushContainer.backgroundType, bcbtProjectBackground);
    Preferences.brushContainer.sizeMode = sizeBefore;
    Preferences.brushContainer.backgroundType = backgroundBefore;
    SetFileDialogPresenter({});
}

// Save without its dialog replaces the file the container was loaded from,
// also with the gate armed: the load is what confirms it.
TEST_F(BrushContainerWindowTest, SaveByItsNameReplacesTheLoadedFileThroughTheArmedGate)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString written = folder.filePath(QStringLiteral("written.brc"));
    const QString loaded = folder.filePath(QStringLiteral("loaded.brc"));
    fillGlobal({3});
    // saveToFile() and loadFromFile() return the error text, so an empty string means success.
    ASSERT_EQ(GlobalBrushContainer()->saveToFile(written), QString());
    // The copy is made by QFile and not by the container's save, so loaded.brc is a file that the
    // program has read but not written.
    ASSERT_TRUE(QFile::copy(written, loaded));
    SetFileDialogPresenter([&](QWidget*, const TFileDialogRequest&) { return std::optional<QString>(loaded); });
    const auto run = [this](const char* name) {
        // The scope spans just the one triggered action, so each run() is a file command of its
        // own.
        const TFileCommandScope command;
        window->optionsMenu()->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    };
    run("miLoad");
    // From here no dialog can supply a name: Save has to rely on the one the load left behind.
    SetFileDialogPresenter({});
    ASSERT_EQ(GlobalBrushContainer()->latestFilename(), loaded);
    GlobalBrushContainer()->addEntry(*BrushOfWidth(7));

    // Armed after the setup files are written and disarmed before the checks, so that the gate
    // rules over the save alone.
    ArmFileGate({});
    run("miSave");
    DisarmFileGate();
    // The front() message is streamed only when the check fails, which is when the list has an
    // element.
    EXPECT_TRUE(services.shownMessages.empty()) << services.shownMessages.front().text.toStdString();
    EXPECT_FALSE(GlobalBrushContainer()->hasUnsavedChanges());
    TBrushContainer again;
    ASSERT_EQ(again.loadFromFile(loaded), QString());
    // Read back from disk by a fresh container: the empty entry, the loaded 3 and the added 7.
    EXPECT_EQ(again.getNumberOfEntries(), 3);
}

// With the gate armed, as in the running program: Save after Save as
// replaces the file this run wrote, Save as over the user's file replaces it
// once Yes was said to the question, and a save that is refused (a file the
// user may not write) says why and brings its dialog back.
TEST_F(BrushContainerWindowTest, SavesTheUserConfirmedOrThatThisRunWroteAreWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString c1 = folder.filePath(QStringLiteral("c1.brc"));
    const QString mine = folder.filePath(QStringLiteral("mine.brc"));
    QFile users(mine);
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    // Plain text that is no brush container, so a later count of 3 entries in this file can only
    // come from the save.
    users.write("the user's own");
    users.close();
    QStringList answers;
    int dialogs = 0;
    SetFileDialogPresenter([&](QWidget*, const TFileDialogRequest&) {
        ++dialogs;
        // Answers are used up in order, and an empty list means Cancel. A dialog that comes back
        // once too often therefore ends the save instead of looping.
        return answers.isEmpty() ? std::nullopt : std::optional<QString>(answers.takeFirst());
    });
    const auto run = [this](const char* name) {
        const TFileCommandScope command;
        window->optionsMenu()->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    };
    const auto entries = [](const QString& file) {
        TBrushContainer saved;
        // The count includes the empty entry; -1 stands for a file that could not be loaded and
        // matches none of the expected counts.
        return saved.loadFromFile(file).isEmpty() ? saved.getNumberOfEntries() : -1;
    };
    fillGlobal({3});
    ArmFileGate({});

    answers = {folder.filePath(QStringLiteral("c1"))};
    run("miSaveAs");
    EXPECT_EQ(entries(c1), 2);
    // One more brush makes the count go from 2 to 3, so the second save can be seen in the file
    // itself.
    GlobalBrushContainer()->addEntry(*BrushOfWidth(5));
    run("miSave");
    EXPECT_EQ(dialogs, 1) << "saved by its name, without a dialog";
    EXPECT_EQ(entries(c1), 3) << "the file this run wrote is replaced";

    services.messageAnswer = mrYes;
    answers = {mine};
    run("miSaveAs");
    // One message in all up to here: neither the first Save as nor the Save over c1.brc asked
    // anything.
    ASSERT_EQ(services.shownMessages.size(), 1u);
    EXPECT_TRUE(services.shownMessages[0].text.startsWith(mine + QStringLiteral(" exists!")));
    EXPECT_EQ(entries(mine), 3) << "Yes to the question replaces the user's file";
    EXPECT_EQ(dialogs, 2);

    // A file the user may not write: refused with the reason, and the dialog
    // is back, where Cancel ends the save.
    const QString locked = folder.filePath(QStringLiteral("locked.brc"));
    ASSERT_TRUE(QFile::copy(c1, locked));
    // Read before the file is locked, to compare with what is there after the refused save.
    const QByteArray lockedBytes = [&] {
        QFile file(locked);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    {
        // Ends with the block, so the file is writable again before the checks and before the
        // temporary folder is removed.
        const TReadOnlyFile readOnly(locked);
        // Counting starts anew: the first message is the question whether to overwrite, answered
        // Yes, and the second the reason for the refusal.
        services.shownMessages.clear();
        answers = {locked};
        run("miSaveAs");
    }
    DisarmFileGate();
    // Two dialogs so far, one answered with the locked name and one that finds no answer left and
    // cancels.
    EXPECT_EQ(dialogs, 4) << "the refused save brings its dialog back";
    ASSERT_EQ(services.shownMessages.size(), 2u);
    // Compared with the system's own text for "permission denied", so the check holds in whatever
    // language the system words it.
    EXPECT_TRUE(services.shownMessages[1].text.contains(QString::fromLocal8Bit(std::strerror(EACCES))))
        << services.shownMessages[1].text.toStdString();
    QFile kept(locked);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), lockedBytes);
    SetFileDialogPresenter({});
}

} // namespace
