/*
 * Feeds macro lines to a TMacroInterpreter and checks both the text it answers and what happened
 * to the project, the clipboard and the undo history. The fixture sets up the real project manager
 * and history, while the host and the UI services are fakes. Interpreter, host and tests share the
 * global CurrentProject, and the interpreter also remembers a frame number from one run to the
 * next. Many expectations therefore depend on the order of the calls, and openConversation is what
 * puts the frame back to the first.
 */
#include "ui/mainwindow/macro_interpreter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/clipboard_dib.h"
#include "model/selection/frame_clipboard.h"
#include "platform/private_work_folder.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"

namespace {

// Host that carries out what the interpreter asks in the simplest way and counts the calls, so a
// test can tell that a request went through the host.
class TFakeMacroHost : public IMacroHost
{
public:
    bool isReadyForMacros() const override { return ready; }
    void switchToProject(TProject* project) override
    {
        // The switch has to be real: later macro lines and the checks read the current project
        // from this global.
        CurrentProject = project;
        ++switches;
    }
    void refreshCursor() override {}
    void conversationClosed() override { ++closed; }
    void runPaste(const std::function<void()>& paste) override
    {
        ++pastes;
        // The paste runs before this call returns, so its outcome is already known when
        // executeMacro ends and run() reads the answer.
        paste();
    }

    // Set to false to play a program that cannot take macros yet; the answer is then EXIT.
    bool ready = true;
    int switches = 0;
    int closed = 0;
    int pastes = 0;
};

class MacroInterpreterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(FFolder.isValid());
        // The override comes before the services start and is lifted last in TearDown, after the
        // private work folder has been removed.
        SetCacheFolderOverride(FFolder.path());
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        // Every project of the program keeps an undo history.
        InitializeOperationHistory();
        InitializeFrameClipboard();
        CreateProjectManager();
        // A 320 x 200 project of three frames, frame f filled with colour f.
        TProject* project = ProjectManager()->createNewProject(320, 200, 3, false, false);
        ASSERT_NE(project, nullptr);
        // Frames are numbered from 1. With a different colour in each, one pixel tells which frame
        // a picture came from.
        for (int32_t f = 1; f <= 3; ++f)
            project->getFramePlane(f, fctIndexedColor)->fill(uint8_t(f));
        CurrentProject = project;
    }
    void TearDown() override
    {
        // The global is cleared first so that it does not point to a project while the manager is
        // being freed. The services then go down in the reverse order of SetUp.
        CurrentProject = nullptr;
        FreeProjectManager();
        FinalizeFrameClipboard();
        TearDownOperationHistory();
        TearDownAppEventQueue();
        TearDownTextResources();
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    // Runs the lines as one macro and returns the answer of the last one: GOTOFRAME(3) followed by
    // RECEIVEFRAME gives "OK", not "3". The frame chosen stays in force for the next call.
    QString run(const QStringList& lines)
    {
        interpreter.executeMacro(lines);
        return interpreter.itemText();
    }

    QTemporaryDir FFolder;
    TFakeUiServices ui;
    TFakeMacroHost host;
    // Declared after the host it refers to, so the host is built before it and destroyed after it.
    TMacroInterpreter interpreter{host};
};

TEST_F(MacroInterpreterTest, LinesAreMatchedAsTheCommandTableSays)
{
    // The rows share one interpreter and one project, so their order matters: GETCURRENTDELAY
    // answers 120 because the row before it set that value. Case is ignored, but a blank before
    // the parenthesis becomes part of the name and matches no command. "GOTOFRAME(3" loses its
    // last character, the 3, which leaves an empty argument and the answer -1. Frame 4 is refused
    // because the project has three.
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"gotoframe(3)", "3"},
        {"GOTOFRAME (3)", "unhandled: \"GOTOFRAME \" (full command: \"GOTOFRAME (3)\")"},
        {"GOTOFRAME(3", "-1"}, // the last character is never read
        {"GOTOFRAME(4)", "-1"},
        {"GETFRAMECOUNT()", "unhandled: \"GETFRAMECOUNT\" (full command: \"GETFRAMECOUNT()\")"},
        {"GETFRAMECOUNT", "3"},
        {"GETFRAMEWIDTH", "320"},
        {"GETFRAMEHEIGHT", "200"},
        {"SETCURRENTDELAY()", "-1"},
        {"SETCURRENTDELAY(70000)", "-1"},
        {"SETCURRENTDELAY(120)", "120"},
        {"GETCURRENTDELAY", "120"},
        {"SETDISPLAYFRAMENUMBER(2)", "2"},
        {"GETDISPLAYFRAMENUMBER", "2"},
        {"SETDISPLAYFRAMENUMBER(x)", "-1"},
        {"GETLAYERTYPE(0)", "animation"},
        {"GETLAYERTYPE(5)", "false"},
        {"GETLAYERNAME()", "-1"},
        {"ALPHABITS", "0"},
        {"SELECTALPHALAYER", "false"},
        {"ENABLEALPHA", "false"},
        {"GETPROJECTFILEPATH", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run({QString::fromLatin1(c.line)}), QString::fromLatin1(c.answer));
    }
}

TEST_F(MacroInterpreterTest, FramesStepAroundAndEveryConversationStartsAtTheFirst)
{
    // The conversation starts at frame 1, so one step back wraps to 3 and one step forward from
    // there wraps to 1 again.
    EXPECT_EQ(run({QStringLiteral("GOTOPREVIOUSFRAME")}), QStringLiteral("3"));
    EXPECT_EQ(run({QStringLiteral("GOTONEXTFRAME")}), QStringLiteral("1"));
    run({QStringLiteral("GOTOFRAME(2)")});
    // The macro before left the interpreter at frame 2, so an answer of 1 can only come from the
    // reset made here.
    interpreter.openConversation();
    EXPECT_EQ(run({QStringLiteral("GETCURRENTFRAMENUMBER")}), QStringLiteral("1"));
    // A frame beyond the count (frames were removed meanwhile) reads as the first.
    run({QStringLiteral("GOTOFRAME(3)")});
    // The count shrinks behind the interpreter's back, which leaves its remembered frame 3 beyond
    // the end.
    CurrentProject->setFrameCount(2);
    EXPECT_EQ(run({QStringLiteral("GETCURRENTFRAMENUMBER")}), QStringLiteral("1"));
}

TEST_F(MacroInterpreterTest, NewProjectsTakeDigitsWithoutBlanksAndBecomeCurrent)
{
    // The blanks after the commas make the arguments invalid, so the macro answers -1 and the
    // project count stays at one.
    EXPECT_EQ(run({QStringLiteral("NEW(10, 320, 200)")}), QStringLiteral("-1"));
    EXPECT_EQ(ProjectManager()->getCount(), 1);
    EXPECT_EQ(run({QStringLiteral("NEW(10,32,20)")}), QStringLiteral("2"));
    ASSERT_EQ(ProjectManager()->getCount(), 2);
    // Macro positions count from 1 and the manager's indices from 0, so the project answered as 2
    // is getProject(1).
    EXPECT_EQ(CurrentProject, ProjectManager()->getProject(1));
    EXPECT_EQ(CurrentProject->getFrameCount(), 10);
    EXPECT_EQ(CurrentProject->getWidth(), 32);
    // With two projects open the next free position is 3.
    EXPECT_EQ(run({QStringLiteral("GETFREEPROJECT")}), QStringLiteral("3"));
    // A position no project has changes nothing and says so.
    EXPECT_EQ(run({QStringLiteral("SETCURRENTPROJECT(9)")}), QStringLiteral("-1"));
    EXPECT_EQ(CurrentProject, ProjectManager()->getProject(1));
    EXPECT_EQ(run({QStringLiteral("SETCURRENTPROJECT(1)")}), QStringLiteral("1"));
    EXPECT_EQ(run({QStringLiteral("GETCURRENTPROJECT")}), QStringLiteral("1"));
}

TEST_F(MacroInterpreterTest, TwoLinesSendTheSecondFrameToTheClipboard)
{
    EXPECT_EQ(run({QStringLiteral("GOTOFRAME(2)"), QStringLiteral("SENDFRAME")}), QStringLiteral("2"));
    TClipboardImage image;
    // The fake UI services keep the clipboard picture in memory, so the test decodes it from
    // there.
    ASSERT_TRUE(DecodeClipboardDib(ui.clipboardImage, image));
    EXPECT_EQ(image.info.width, 320);
    ASSERT_TRUE(image.indexed);
    // Frame 2 was filled with colour 2, so the first index proves which frame was sent.
    EXPECT_EQ(image.indices.front(), 2);

    // Received into frame 3, and a damaged picture answers nothing.
    EXPECT_EQ(run({QStringLiteral("GOTOFRAME(3)"), QStringLiteral("RECEIVEFRAME")}), QStringLiteral("OK"));
    EXPECT_EQ(CurrentProject->getFramePlane(3, fctIndexedColor)->getPixel(10, 10), 2);
    // The cut leaves too little of the picture to decode. The answer is then empty, neither "OK"
    // nor "-1".
    ui.clipboardImage = ui.clipboardImage.left(30);
    EXPECT_EQ(run({QStringLiteral("RECEIVEFRAME")}), QString());
}

// RECEIVEFRAME is a paste: it runs as the Edit menu's pastes run (the
// host's one way for them), and a Cancel leaves the frame and the history
// as they were.
TEST_F(MacroInterpreterTest, AReceivedFrameIsAPasteThatACancelLeavesUndone)
{
    EXPECT_EQ(run({QStringLiteral("GOTOFRAME(2)"), QStringLiteral("SENDFRAME")}), QStringLiteral("2"));
    // The frame and the history are held by reference, so the checks below read their state after
    // both pastes; only the step count is a copy taken beforehand.
    const TFrame& third = *CurrentProject->getFramePlane(3, fctIndexedColor);
    const TOperationHistory& history = *TOperationHistory::of(*CurrentProject);
    const int32_t steps = history.getCount();
    // Plays a user who cancels: the progress is already stopped when the work starts, and false
    // reports that it was not completed.
    ui.answeringWork = [](const std::function<void(TWorkProgress& progress)>& work) {
        TWorkProgress progress;
        progress.stop();
        work(progress);
        return false;
    };
    // The cancel concerns the paste alone. GOTOFRAME(3) has taken effect, which is why the second
    // RECEIVEFRAME below needs no line choosing the frame.
    EXPECT_EQ(run({QStringLiteral("GOTOFRAME(3)"), QStringLiteral("RECEIVEFRAME")}), QString());
    ui.answeringWork = nullptr;
    // The cancelled paste counts too, since the host is asked before the work begins.
    EXPECT_EQ(host.pastes, 1);
    EXPECT_EQ(third.getPixel(10, 10), 3);
    EXPECT_EQ(history.getCount(), steps);

    EXPECT_EQ(run({QStringLiteral("RECEIVEFRAME")}), QStringLiteral("OK"));
    EXPECT_EQ(host.pastes, 2);
    EXPECT_EQ(third.getPixel(10, 10), 2);
    // The completed paste adds exactly one undo step, and the cancelled one before it added none.
    EXPECT_EQ(history.getCount(), steps + 1);
}

TEST_F(MacroInterpreterTest, PalettesTravelAsOnePixelPictures)
{
    TFrame* first = CurrentProject->getFramePlane(1, fctIndexedColor);
    // A copy of the frame's table with one entry changed, handed back whole through setPalette.
    TRGBTable8 table = *first->getRgbTablePtr();
    table[7] = TRGBTableEntry{10, 20, 30, 0};
    first->setPalette(table, fpsOverrideBackup);
    EXPECT_EQ(run({QStringLiteral("SENDPALETTE")}), QStringLiteral("OK"));
    // SENDPALETTE took the palette of frame 1, where a new interpreter stands; the frame has to
    // change before receiving, or the palette would return to where it came from.
    EXPECT_EQ(run({QStringLiteral("GOTOFRAME(3)"), QStringLiteral("RECEIVEPALETTE")}), QStringLiteral("OK"));
    TFrame* third = CurrentProject->getFramePlane(3, fctIndexedColor);
    EXPECT_EQ(third->getRgbTableEntry(7), (TRGBTableEntry{10, 20, 30, 0}));
}

TEST_F(MacroInterpreterTest, LayersAreAddedNamedInCapitalsAndSelected)
{
    // The answer is the position of the new layer. The project already has its animation layer at
    // position 0, so the first added layer is 1.
    EXPECT_EQ(run({QStringLiteral("ADDIMAGELAYER(Sky)")}), QStringLiteral("1"));
    TProjectLayerStack& stack = *CurrentProject->layerStack();
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(stack.layer(1)->caption(), QStringLiteral("SKY"));
    EXPECT_EQ(run({QStringLiteral("GETLAYERTYPE(1)")}), QStringLiteral("image"));
    EXPECT_EQ(run({QStringLiteral("GETLAYERNAME(1)")}), QStringLiteral("SKY"));
    EXPECT_EQ(run({QStringLiteral("SELECTLAYER(1)")}), QStringLiteral("1"));
    EXPECT_EQ(run({QStringLiteral("GETACTIVELAYERNUMBER")}), QStringLiteral("1"));
    // Two layers have the positions 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(run({QStringLiteral("SELECTLAYER(2)")}), QStringLiteral("-1"));
    EXPECT_EQ(run({QStringLiteral("GETNUMBEROFLAYERS")}), QStringLiteral("2"));
}

// A macro that changes the document marks it changed (so that closing asks)
// and leaves the undo step the menu command of the same effect leaves: one
// undo takes the change back and the project is as saved again.
TEST_F(MacroInterpreterTest, DocumentChangesMarkTheProjectAndUndoLikeTheMenus)
{
    using TProbe = std::function<QString(TProject&)>;
    const TProbe frameCount = [](TProject& p) { return QString::number(p.getFrameCount()); };
    // Gives the captions in stack order, then "@" and the position of the active layer, so both an
    // added layer and a changed selection alter the text.
    const TProbe layers = [](TProject& p) {
        QStringList names;
        for (int32_t i = 0; i < p.layerStack()->count(); ++i)
            names << p.layerStack()->layer(i)->caption();
        return names.join(u',') + u'@' + QString::number(p.layerStack()->getLayerPosition(p.layerStack()->activeLayer()));
    };
    // The probe turns the part of the document a macro changes into text that can be compared
    // before and after, and after undo and redo. The answer is that of the macro's last line.
    const struct {
        QStringList macro;
        const char* answer;
        TProbe probe;
        bool undoable;
    } cases[] = {
        {{QStringLiteral("GOTOFRAME(2)"), QStringLiteral("SETCURRENTDELAY(250)")}, "250",
         [](TProject& p) { return QString::number(p.delays[2]); }, true},
        {{QStringLiteral("SETFRAMECOUNT(5)")}, "5", frameCount, true},
        {{QStringLiteral("SETFRAMECOUNT(1)")}, "1", frameCount, true},
        {{QStringLiteral("ADDIMAGELAYER(Sky)")}, "1", layers, true},
        {{QStringLiteral("ADDANIMATIONLAYER")}, "1", layers, true},
        {{QStringLiteral("GOTOFRAME(2)"), QStringLiteral("SENDFRAME"), QStringLiteral("GOTOFRAME(3)"),
          QStringLiteral("RECEIVEFRAME")},
         "OK", [](TProject& p) { return QString::number(p.getFramePlane(3, fctIndexedColor)->getPixel(5, 5)); }, true},
        {{QStringLiteral("SENDPALETTE"), QStringLiteral("GOTOFRAME(3)"), QStringLiteral("RECEIVEPALETTE")}, "OK",
         [](TProject& p) { return QString::number(p.getFramePlane(3, fctIndexedColor)->getRgbTableEntry(7).red); }, true},
        // As with the menu command, enabling alpha starts the history afresh.
        {{QStringLiteral("ENABLEALPHA(8)")}, "OK", [](TProject& p) { return QString::number(p.isAlphaEnabled()); },
         false},
    };
    // A new project for each case keeps the changes and the undo steps of one case out of the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.macro.join(u' ').toStdString());
        TProject* project = ProjectManager()->createNewProject(32, 20, 3, false, false);
        ASSERT_NE(project, nullptr);
        // For the RECEIVEFRAME case the probed pixel of frame 3 starts at 3, becomes 2 by the
        // paste, goes back to 3 on undo and to 2 again on redo.
        for (int32_t f = 1; f <= 3; ++f)
            project->getFramePlane(f, fctIndexedColor)->fill(uint8_t(f));
        TFrame* first = project->getFramePlane(1, fctIndexedColor);
        TRGBTable8 table = *first->getRgbTablePtr();
        // Frame 1 gets an entry 7 of its own so that receiving its palette into frame 3 changes
        // something the probe can see.
        table[7] = TRGBTableEntry{10, 20, 30, 0};
        first->setPalette(table, fpsOverrideBackup);
        CurrentProject = project;
        // Earlier cases leave the interpreter at frame 2 or 3. The palette case sends without
        // choosing a frame and relies on this return to frame 1.
        interpreter.openConversation();
        TOperationHistory* history = TOperationHistory::of(*project);
        ASSERT_NE(history, nullptr);
        // The history and the project are both set to the saved state. The history's mark is the
        // point at which an undo may report the project as unchanged again.
        history->markSaved();
        project->setUnsavedChanges(false);
        const QString before = c.probe(*project);

        EXPECT_EQ(run(c.macro), QString::fromLatin1(c.answer));
        const QString after = c.probe(*project);
        // Without this check a macro that does nothing would pass the undo check as well.
        EXPECT_NE(after, before) << "the macro changed nothing";
        EXPECT_TRUE(project->unsavedChanges());
        if (c.undoable) {
            // A single undo must do even for macros of several lines, so GOTOFRAME, SENDFRAME and
            // SENDPALETTE may leave no step of their own.
            history->undo();
            EXPECT_EQ(c.probe(*project), before);
            EXPECT_FALSE(project->unsavedChanges());
            history->redo();
            EXPECT_EQ(c.probe(*project), after);
        }
    }
}

TEST_F(MacroInterpreterTest, AlphaIsEnabledOnceAndThePlaneFollowsTheCurrentProject)
{
    EXPECT_EQ(run({QStringLiteral("ENABLEALPHA(4)")}), QStringLiteral("OK"));
    EXPECT_EQ(run({QStringLiteral("ALPHABITS")}), QStringLiteral("4"));
    // Alpha is already on with 4 bits, so a second request is refused even though it names another
    // depth.
    EXPECT_EQ(run({QStringLiteral("ENABLEALPHA(8)")}), QStringLiteral("false"));
    EXPECT_EQ(run({QStringLiteral("GETTRANSPARENTCOLOR")}), QStringLiteral("-1"));
    EXPECT_EQ(run({QStringLiteral("SELECTALPHALAYER")}), QStringLiteral("OK"));
    EXPECT_EQ(interpreter.pluginPlane(), fctAlpha);
    run({QStringLiteral("NEW(1,8,8)")});
    // The alpha plane was chosen in the previous project. After a macro has run in the new one,
    // which has no alpha, the plane is back to the indexed colours.
    run({QStringLiteral("GETFRAMECOUNT")});
    EXPECT_EQ(interpreter.pluginPlane(), fctIndexedColor);
}

TEST_F(MacroInterpreterTest, FileNamesKeepTheirCase)
{
    EXPECT_EQ(run({QStringLiteral("GETCURRENTFILENAME")}), QStringLiteral("none"));
    // Layer names are turned into capitals, but a path must survive unchanged because file systems
    // may tell upper from lower case.
    EXPECT_EQ(run({QStringLiteral("SETCURRENTFILENAME(/tmp/Art/Walk.gif)")}), QStringLiteral("OK"));
    EXPECT_EQ(run({QStringLiteral("GETANIMATIONFILEPATH")}), QStringLiteral("/tmp/Art/Walk.gif"));
    EXPECT_EQ(run({QStringLiteral("GETCURRENTFILENAME")}), QStringLiteral("/tmp/Art/Walk.gif"));
}

TEST_F(MacroInterpreterTest, WithoutAProjectOrBeforeReadyEveryMacroAnswersExit)
{
    host.ready = false;
    EXPECT_EQ(run({QStringLiteral("GETFRAMECOUNT")}), QStringLiteral("EXIT"));
    host.ready = true;
    CurrentProject = nullptr;
    // Even NEW, which could do without a project, is refused when none is current; the count of
    // one shows that nothing was created.
    EXPECT_EQ(run({QStringLiteral("NEW(1,8,8)")}), QStringLiteral("EXIT"));
    EXPECT_EQ(ProjectManager()->getCount(), 1);
}

} // namespace
