/*
 * Drives a toolbox widget with simulated mouse clicks, direct calls and queued events, then
 * compares the active tool, pressed buttons, icon cells, hints and project state. The shared
 * fixture sets up texts and shortcuts first, then starts the tools, and only then builds the
 * toolbox on top of them. An icon strip with one colour per cell lets a test read back which cell
 * a button shows. Missing texts and tool events that are not plain tool changes are recorded in
 * the fixture, so tests can check what was reported or requested as well as what is visible.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "core/keyboard_shortcuts.h"
#include "core/text_table.h"
#include "model/image/snap_grid.h"
#include "model/image/symmetry.h"
#include "model/project/pixel_selection.h"
#include "tools/framework/tool_test_support.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/icon_handler.h"
#include "ui/panels/toolbox.h"

namespace {

// These are plain character codes without modifier bits; the hints are expected to show them as
// "(M)", "(L)" and "(G)".
constexpr TShortCut M = 0x4D;
constexpr TShortCut L = 0x4C;
constexpr TShortCut G = 0x47;

// Every cell of the strip has its own colour, so a shown cell is known by it.
QRgb CellColor(int32_t index)
{
    // Red carries the index and green its complement, so cell 140 is (140, 115, 7). Indexes must
    // stay within 0 to 255, because qRgb keeps only the low eight bits of each channel and colours
    // would repeat beyond that.
    return qRgb(index, 255 - index, 7);
}

TIconList NumberedStrip()
{
    TIconList list(QSize(32, 32));
    // Gives indexes 0 to 159, which covers the highest cell the tests look up, 143.
    for (int32_t index = 0; index < 160; ++index) {
        QImage cell(32, 32, QImage::Format_ARGB32);
        cell.fill(CellColor(index));
        list.append(cell);
    }
    return list;
}

// Holds the element set and tool of one recorded event by value, so a test can examine them after
// the queue has finished with the event.
struct TRequest
{
    TToolEventElementsSet elements;
    TToolIdentifier tool;
};

} // namespace

class ToolboxTest : public ToolFrameworkTest
{
protected:
    // The order matters: the toolbox is created last, once texts, shortcuts, event handler, tools
    // and icons are in place. Its hints are built from the texts and keys registered here.
    void SetUp() override
    {
        ToolFrameworkTest::SetUp();
        // With no language files at this path, the English texts expected by the tests do not
        // depend on what is installed on the machine.
        InitializeTextResources(QStringLiteral("/nonexistent-language-folder/"));
        SetMissingTextReporter([this](const QString& message) { missingTexts << message; });
        InitializeKeyboardShortcuts();
        // Both selection commands on M, as the default table has them.
        addShortCut("shortCutRectangularSelection", M);
        addShortCut("shortCutOvalSelection", M);
        addShortCut("shortCutDrawLine", L);
        // Shortcut 0 stands for no key, which gives the tests a command whose hint must appear
        // without parentheses.
        addShortCut("shortCutDrawCurve", 0);
        addShortCut("shortCutGridSnap", G);
        KeyboardShortcuts()->finishLoading();

        auto requests = std::make_unique<TEmbeddedAppEventHandler>();
        // Other event types fail the cast and give null. Tool events containing teToolChanged are
        // turned away too, so ordinary tool switches do not add to the counts in settingsRequests.
        requests->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            const auto* toolEvent = dynamic_cast<const TToolEvent*>(&event);
            return toolEvent != nullptr && !toolEvent->elements().contains(teToolChanged);
        };
        requests->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            // The unchecked cast relies on the predicate above having accepted the event first.
            const auto& toolEvent = static_cast<TToolEvent&>(event);
            settingsRequests.push_back({toolEvent.elements(), toolEvent.toolIdentifier()});
        };
        AppEventQueue()->addHandler(std::move(requests));

        // tlSkewPixels is not in this list; the test of remembered tools depends on that when it
        // tries to select a tool that was not started.
        startTools({tlPaintContinuous, tlPaintDotted, tlSpray, tlline, tlCurve, tlPolygon, tlFilledPolygon, tlRectangle,
                    tlFilledRectangle, tlOval, tlFilledOval, tlRectangularBrushPickup, tlPolygonalBrushPickup,
                    tlMagicWandBrushPickup, tlTileSelection, tlRectangleSelection, tlOvalSelection,
                    tlPolygonSelection, tlMagicWandSelection, tlMoveLayer, tlfloodfill, tlPipette, tlCrop, tlMagnify,
                    tlMoveCanvas});
        icons = std::make_unique<TIconHandler>(NumberedStrip(), 1);
        toolbox = std::make_unique<TToolbox>();
        // The toolbox receives a bare pointer, so the icon handler stays owned by the fixture and
        // has to outlive the toolbox.
        toolbox->initialize(icons.get());
        toolbox->resize(56, 700);
        toolbox->show();
    }

    // The toolbox goes first, while the shortcuts and texts it uses still exist. The presenter
    // must be replaced because the lambdas installed by tests refer to local variables that are
    // gone by now, and the text reporter because it captures this fixture.
    void TearDown() override
    {
        toolbox.reset();
        SetMessagePresenter({});
        TearDownKeyboardShortcuts();
        SetMissingTextReporter({});
        TearDownTextResources();
        ToolFrameworkTest::TearDown();
    }

    static void addShortCut(const char* name, TShortCut shortCut)
    {
        TKeyboardShortcut record;
        record.name = QString::fromLatin1(name);
        record.shortCut = shortCut;
        KeyboardShortcuts()->append(record);
    }

    // A missing button is reported by name and returned as null. EXPECT is used because gtest's
    // ASSERT macros cannot appear in a function that returns a value.
    QToolButton* button(const char* name) const
    {
        auto* found = toolbox->findChild<QToolButton*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAction* item(const char* name) const { return toolbox->findChild<QAction*>(QString::fromLatin1(name)); }
    TToolIdentifier activeTool() const { return ToolManager()->getActiveTool(true)->getId(); }

    // The colour of the button's cell in the given state.
    static QRgb shownCell(const QToolButton* button, QIcon::State state)
    {
        // The requested size equals the cell size and a cell has a single colour, so any pixel
        // inside it would identify the cell.
        return button->icon().pixmap(QSize(32, 32), QIcon::Normal, state).toImage().pixel(5, 5);
    }
    // Searches all tool buttons, including toggles such as btnSnapGrid. Comparing the result with
    // a one-name list therefore also proves that nothing else is down.
    QStringList pressedButtons() const
    {
        QStringList names;
        for (const QToolButton* each : toolbox->findChildren<QToolButton*>()) {
            if (each->isChecked())
                names << each->objectName();
        }
        return names;
    }

    // Declared before the toolbox because members are destroyed in reverse order, which keeps the
    // icons alive longer than their user.
    std::unique_ptr<TIconHandler> icons;
    std::unique_ptr<TToolbox> toolbox;
    QStringList missingTexts;
    std::vector<TRequest> settingsRequests;
};

TEST_F(ToolboxTest, EachButtonSelectsItsToolAndIsTheOnlyOneDown)
{
    // Group buttons are paired with the tool they select before another member of the group has
    // been chosen, for example tlline for the line group.
    const std::pair<const char*, TToolIdentifier> cases[] = {
        {"btnMoveTool", tlMoveLayer},           {"btnSelectionTools", tlRectangleSelection},
        {"btnFreehandPaintTools", tlPaintContinuous}, {"btnLineTools", tlline},
        {"btnRectangleTools", tlRectangle},     {"btnCircleTools", tlOval},
        {"btnFillTool", tlfloodfill},           {"btnBrushPickTools", tlRectangularBrushPickup},
        {"btnColorPickerTool", tlPipette},      {"btnCropTool", tlCrop},
        {"btnMagnifyTool", tlMagnify},          {"btnMoveCanvasTool", tlMoveCanvas},
    };
    for (const auto& [name, tool] : cases) {
        SCOPED_TRACE(name);
        QTest::mouseClick(button(name), Qt::LeftButton);
        EXPECT_EQ(activeTool(), tool);
        EXPECT_EQ(pressedButtons(), QStringList{QString::fromLatin1(name)});
        // A second click on the pressed button keeps it down.
        QTest::mouseClick(button(name), Qt::LeftButton);
        EXPECT_EQ(pressedButtons(), QStringList{QString::fromLatin1(name)});
    }
    EXPECT_TRUE(missingTexts.isEmpty()) << missingTexts.join('\n').toStdString();
}

TEST_F(ToolboxTest, GroupButtonShowsTheActiveToolsRunAndHintAndRemembersIt)
{
    QToolButton* selection = button("btnSelectionTools");
    // An unpressed button shows the first cell of its tool's run, and the pressed cell lies three
    // further on: run 136 gives 136 and 139, run 140 gives 140 and 143.
    EXPECT_EQ(shownCell(selection, QIcon::Off), CellColor(136));

    // A tool change made elsewhere reaches the palette through the bus.
    manager().setActiveTool(tlOvalSelection);
    EXPECT_EQ(pressedButtons(), QStringList{"btnSelectionTools"});
    EXPECT_EQ(shownCell(selection, QIcon::On), CellColor(143)); // pressed cell of run 140
    EXPECT_EQ(selection->property("iconIndex").toInt(), 140);
    EXPECT_EQ(selection->toolTip(), "Elliptical Select Tool (M)");
    EXPECT_TRUE(item("menuItemOvalSelection")->isChecked());
    EXPECT_FALSE(item("menuItemRectangularSelection")->isChecked());

    // A temporary tool does not move the pressed button.
    manager().setTemporaryTool(tlPipette, nullptr, false);
    EXPECT_EQ(pressedButtons(), QStringList{"btnSelectionTools"});
    manager().releaseTemporaryTool();

    // Leaving the group and clicking its button again must bring back the oval tool, not the
    // rectangle the group started with.
    QTest::mouseClick(button("btnFillTool"), Qt::LeftButton);
    QTest::mouseClick(selection, Qt::LeftButton);
    EXPECT_EQ(activeTool(), tlOvalSelection);

    // A tool without a button leaves the indication alone; a missing tool is not shown.
    manager().setActiveTool(tlMoveSelection);
    EXPECT_EQ(pressedButtons(), QStringList{"btnSelectionTools"});
    toolbox->selectTool(tlSkewPixels);
    EXPECT_EQ(activeTool(), tlOvalSelection);
    EXPECT_EQ(pressedButtons(), QStringList{"btnSelectionTools"});
}

TEST_F(ToolboxTest, HoldingTheLineButtonClicksItThenOpensItsMenuAtTheTopRight)
{
    QToolButton* line = button("btnLineTools");
    auto* menu = toolbox->findChild<QMenu*>("popupMenuLineTools");

    // The menu runs modally: it is answered from inside its own loop.
    int openings = 0;
    QPoint shownAt;
    TToolIdentifier toolWhileShown = tlUndefined;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timer also fires while no menu is open, so those ticks must not count as openings.
        if (!menu->isVisible())
            return;
        ++openings;
        shownAt = menu->pos();
        toolWhileShown = activeTool();
        item("miCurve")->trigger();
        // Triggering an action from code does not close its menu. Without this call the modal loop
        // would keep running and the test would hang.
        menu->close();
    });
    poll.start(5);

    // A short press is a click only.
    QTest::mouseClick(line, Qt::LeftButton);
    // Leaves time for a late opening to happen; checking the count straight after the click would
    // prove little.
    QTest::qWait(250);
    EXPECT_EQ(openings, 0);
    EXPECT_EQ(activeTool(), tlline);
    // Moves to another group, so that finding tlline active while the menu is open can only come
    // from holding the line button.
    QTest::mouseClick(button("btnFreehandPaintTools"), Qt::LeftButton);

    QTest::mousePress(line, Qt::LeftButton);
    // Keeps processing events until the menu has been opened and answered, for at most five
    // seconds. The button is still held down during this time.
    QTRY_COMPARE_WITH_TIMEOUT(openings, 1, 5000);
    QTest::mouseRelease(line, Qt::LeftButton);
    EXPECT_EQ(toolWhileShown, tlline); // the remembered tool came first
    EXPECT_EQ(shownAt, line->mapToGlobal(QPoint(line->width(), 0)));
    EXPECT_EQ(activeTool(), tlCurve);
    EXPECT_EQ(line->property("iconIndex").toInt(), 20);
    EXPECT_EQ(shownCell(line, QIcon::On), CellColor(23));
    // The curve has no key: its hint loses the "()".
    EXPECT_EQ(line->toolTip().simplified(), "Create Curve / Hold to change Line type / Right click for Settings");
    EXPECT_EQ(pressedButtons(), QStringList{"btnLineTools"});

    QTest::mouseClick(button("btnFreehandPaintTools"), Qt::LeftButton);
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(activeTool(), tlCurve);
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(ToolboxTest, AGroupKeyStepsThroughTheToolsSharingIt)
{
    // From another group the first M takes the remembered tool when it has M.
    toolbox->selectActiveSelectionTool(true, M);
    EXPECT_EQ(activeTool(), tlRectangleSelection);
    EXPECT_EQ(shownCell(button("btnSelectionTools"), QIcon::On), CellColor(139)); // pressed cell of run 136
    toolbox->selectActiveSelectionTool(true, M);
    EXPECT_EQ(activeTool(), tlOvalSelection);
    EXPECT_EQ(shownCell(button("btnSelectionTools"), QIcon::On), CellColor(143)); // pressed cell of run 140
    toolbox->selectActiveSelectionTool(true, M);
    EXPECT_EQ(activeTool(), tlRectangleSelection);

    // Steps on to the oval tool, then leaves the group. The next M must return to the oval tool
    // rather than step past it, since stepping starts only once the group is active.
    toolbox->selectActiveSelectionTool(true, M);
    QTest::mouseClick(button("btnFreehandPaintTools"), Qt::LeftButton);
    toolbox->selectActiveSelectionTool(true, M);
    EXPECT_EQ(activeTool(), tlOvalSelection);

    // A remembered tool without the key gives way to the first tool with it.
    manager().setActiveTool(tlPolygonSelection);
    QTest::mouseClick(button("btnFreehandPaintTools"), Qt::LeftButton);
    toolbox->selectActiveSelectionTool(true, M);
    EXPECT_EQ(activeTool(), tlRectangleSelection);

    // A click ignores keys: the remembered tool.
    toolbox->selectActiveSelectionTool(false, 0);
    EXPECT_EQ(activeTool(), tlRectangleSelection);
}

TEST_F(ToolboxTest, HintsFollowShortcutChanges)
{
    EXPECT_EQ(button("btnSnapGrid")->toolTip(), "Grid Snap (G)");
    // simplified() trims and folds whitespace, so the comparison does not depend on blanks left
    // around the dropped "()".
    EXPECT_EQ(button("btnFillTool")->toolTip().simplified(), "Fill Tool"); // no key: no "()"
    EXPECT_EQ(button("btnLineTools")->toolTip(),
              "Create Line (L) / Hold to change Line type / Right click for Settings");
    // Qt menus show the text after a tab as the shortcut column. Once the key is removed the tab
    // has to go as well, which the exact comparison with "Line Tool" below checks.
    EXPECT_TRUE(item("miLine")->text().endsWith("\tL"));

    KeyboardShortcuts()->setShortCut(KeyboardShortcuts()->findByName("shortCutDrawLine").index, 0);
    KeyboardShortcuts()->setShortCut(KeyboardShortcuts()->findByName("shortCutGridSnap").index, M);
    // Announces the changed table on the event queue; the new hints are read only after this event
    // has been processed.
    AppEventQueue()->process(std::make_unique<TShortCutDefinitionUpdateEvent>());
    EXPECT_EQ(button("btnSnapGrid")->toolTip(), "Grid Snap (M)");
    EXPECT_EQ(button("btnLineTools")->toolTip().simplified(),
              "Create Line / Hold to change Line type / Right click for Settings");
    EXPECT_EQ(item("miLine")->text(), "Line Tool");
    EXPECT_TRUE(missingTexts.isEmpty()) << missingTexts.join('\n').toStdString();
}

TEST_F(ToolboxTest, RightButtonAsksForTheSettingsOfTheGroupsRememberedTool)
{
    manager().setActiveTool(tlCurve);
    QTest::mouseClick(button("btnFreehandPaintTools"), Qt::LeftButton);
    // Drops whatever the preparation recorded, so the counts below belong to the right click
    // alone.
    settingsRequests.clear();

    QTest::mouseClick(button("btnLineTools"), Qt::RightButton);
    EXPECT_EQ(activeTool(), tlCurve);
    // ASSERT stops the test here on a wrong count, because the next lines index into the vector.
    ASSERT_EQ(settingsRequests.size(), 2u); // on the press and after the release
    EXPECT_TRUE(settingsRequests[1].elements.contains(teToolSettingsRequested));
    EXPECT_EQ(settingsRequests[1].tool, tlCurve);

    // The ellipse button asks on the release only.
    settingsRequests.clear();
    QTest::mouseClick(button("btnCircleTools"), Qt::RightButton);
    EXPECT_EQ(activeTool(), tlOval);
    ASSERT_EQ(settingsRequests.size(), 1u);
    EXPECT_EQ(settingsRequests[0].tool, tlOval);
}

TEST_F(ToolboxTest, SnapGridAndSymmetryExcludeEachOther)
{
    QStringList messages;
    SetMessagePresenter([&messages](const QString& text, TMsgDlgType, TMsgDlgButtons) {
        messages << text;
        return int32_t{mrOk};
    });
    project->symmetry()->setEnabled(true);
    // The symmetry flag was set directly on the model, so this event is what tells the toolbox to
    // read the project again.
    AppEventQueue()->process(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peProjectChanged}, project.get()));
    EXPECT_TRUE(button("btnSymmetry")->isChecked());

    // One right click is checked for two results: switching the grid on is refused with a message,
    // yet the grid settings are still requested.
    QTest::mouseClick(button("btnSnapGrid"), Qt::RightButton);
    EXPECT_EQ(messages, QStringList{"You can not use Symmetry and Snap Grid at the same Time."});
    EXPECT_FALSE(button("btnSnapGrid")->isChecked());
    EXPECT_FALSE(project->lockGrid()->Enabled);
    ASSERT_FALSE(settingsRequests.empty());
    EXPECT_TRUE(settingsRequests.back().elements.contains(teLockGridSettingsRequested));

    // Symmetry off, the grid goes on; then symmetry is refused.
    toolbox->toggleSymmetryMode();
    EXPECT_FALSE(project->symmetry()->enabled());
    toolbox->toggleSnapGrid();
    EXPECT_TRUE(project->lockGrid()->Enabled);
    EXPECT_TRUE(button("btnSnapGrid")->isChecked());
    messages.clear();
    toolbox->toggleSymmetryMode();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(project->symmetry()->enabled());
    EXPECT_FALSE(button("btnSymmetry")->isChecked());

    // Without a project the toggles are up and change nothing but themselves.
    AppEventQueue()->process(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peProjectChanged}, nullptr));
    // The button goes up although the project's grid remains enabled, as the check at the end
    // confirms: the toolbox shows its own lack of a project, not the old state.
    EXPECT_FALSE(button("btnSnapGrid")->isChecked());
    CurrentProject = nullptr;
    QTest::mouseClick(button("btnSymmetry"), Qt::LeftButton);
    EXPECT_TRUE(button("btnSymmetry")->isChecked());
    EXPECT_TRUE(project->lockGrid()->Enabled);
    EXPECT_FALSE(project->symmetry()->enabled());
}

TEST_F(ToolboxTest, SwitchingOnAnEmptySelectionAsksFirst)
{
    // Captured by reference, so the same presenter can answer No first and Yes later.
    int32_t answer = mrNo;
    QStringList questions;
    SetMessagePresenter([&](const QString& text, TMsgDlgType, TMsgDlgButtons) {
        questions << text;
        return answer;
    });
    ASSERT_TRUE(project->pixelSelection()->isEmpty());

    QTest::mouseClick(button("btnSelectionState"), Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{"The resulting Selection would be empty and lock everything. Do you want to "
                                     "proceed?"});
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    // Clicking a checkable button flips it, so after a No the button has to be brought back up to
    // match the project.
    EXPECT_FALSE(button("btnSelectionState")->isChecked());

    answer = mrYes;
    QTest::mouseClick(button("btnSelectionState"), Qt::LeftButton);
    EXPECT_TRUE(project->isPixelSelectionEnabled());
    EXPECT_TRUE(button("btnSelectionState")->isChecked());

    QTest::mouseClick(button("btnSelectionState"), Qt::LeftButton);
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    EXPECT_FALSE(button("btnSelectionState")->isChecked());
    // The count stays at two after three clicks: switching the selection off asks nothing.
    EXPECT_EQ(questions.size(), 2);
}
