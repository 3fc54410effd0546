// The layer commands: every command round-trips through undo and redo, the
// refusals change nothing, the layer limit, and failing pixel writes.

#include <gtest/gtest.h>

#include <functional>

#include "commands_test_support.h"
#include "model/commands/layer_utils.h"
#include "model/commands/project_layer_processing.h"

namespace {

// Runs the layer commands on small projects and judges them by snapshots, popup texts and the undo
// history. Each test builds its project first, because the layer pointers stay null until makeTree
// has run, and then sets the selection or the active layer where the command depends on it. A
// refused command shows itself by its text in popups and by an unchanged history, whose count is 1
// while no step has been added. The later tests follow positions and parents through moves, and
// the colours of a merge.
class LayerUtilsTest : public CommandsTestBase
{
protected:
    // Bottom layer A (animation), above it B, a group G holding C and D, and E
    // at the top: E, G, C, D, B, A. Each layer with its own pixels over 3 frames.
    TProject& makeTree()
    {
        TProject& project = makeProject(8, 6, 3);
        TProjectLayerStack& stack = *project.layerStack();
        // A new project starts with one layer, which becomes A. The other layers are placed
        // relative to it, so the order of the insert calls decides the tree.
        a = stack.layer(0);
        a->setCaption(QStringLiteral("A"));
        b = stack.insertLayer(a, TProjectLayer::ltMultiFrame, false);
        g = stack.insertLayer(b, TProjectLayer::ltGroup, false);
        // The last argument chooses the place: true makes the new layer the first member of the
        // group, false puts it directly above the given layer. D therefore goes in before C, which
        // then pushes it down and gives G, C, D.
        d = stack.insertLayer(g, TProjectLayer::ltMultiFrame, true);
        c = stack.insertLayer(g, TProjectLayer::ltSingleFrame, true);
        e = stack.insertLayer(g, TProjectLayer::ltMultiFrame, false);
        int32_t seed = 1;
        // The group is left out, as it has no pixels of its own to paint. The seeds run from 1 to
        // 5, so a command that mixes up two layers shows in the snapshot.
        for (TProjectLayer* layer : {a, b, c, d, e})
            paint(*layer, seed++);
        // B is what a command meets when a test selects nothing, for example a lock toggle that is
        // given a null layer.
        stack.setActiveLayer(b, true);
        return project;
    }

public:
    using CommandsTestBase::select;
    // Any letter outside A to E yields the group, so a mistyped letter in a selection picks G
    // instead of failing.
    TProjectLayer* byName(char letter) const
    {
        switch (letter) {
        case 'A': return a;
        case 'B': return b;
        case 'C': return c;
        case 'D': return d;
        case 'E': return e;
        default: return g;
        }
    }
    // Public, because the lambdas in CommandCases are not members of the fixture and reach the
    // layers through a reference to it.
    TProjectLayer* a = nullptr;
    TProjectLayer* b = nullptr;
    TProjectLayer* c = nullptr;
    TProjectLayer* d = nullptr;
    TProjectLayer* e = nullptr;
    TProjectLayer* g = nullptr;
};

// Guards the other tests: they rely on this order, where position 0 is the top, and on an empty
// parent id meaning that a layer is in no group.
TEST_F(LayerUtilsTest, TreeFixtureIsWhatTheTestsAssume)
{
    TProject& project = makeTree();
    const TProjectLayerList order = project.layerStack()->layers();
    EXPECT_EQ(order, (TProjectLayerList{e, g, c, d, b, a}));
    EXPECT_EQ(c->parentId(), g->id());
    EXPECT_EQ(d->parentId(), g->id());
    EXPECT_TRUE(b->parentId().isEmpty());
}

// A case can only hold letters and a function, not layer pointers, because the list is built
// before makeTree has created the layers. The function gets the fixture so that it can look them
// up when it runs.
struct TCommandCase
{
    const char* name;
    // The layers selected before the command, by name ("BA": B and A).
    const char* selection;
    std::function<void(TProject&, LayerUtilsTest&)> run;
};

// The parameter is an index into CommandCases, not the case itself.
class LayerCommandRoundTrip : public LayerUtilsTest, public ::testing::WithParamInterface<int>
{
};

// Builds a new list on each call. It is called once for the number of cases and again in every
// parameterised test, so the order has to be the same each time.
std::vector<TCommandCase> CommandCases()
{
    using T = LayerUtilsTest;
    // An empty selection means that the test does not call select and B stays the active layer.
    // The cases for turning a layer into another type and for merging down name their layer
    // directly.
    return {
        {"add animation layer", "", [](TProject& p, T&) { TLayerUtils::addLayer(p, TProjectLayer::ltMultiFrame); }},
        {"add image layer", "", [](TProject& p, T&) { TLayerUtils::addLayer(p, TProjectLayer::ltSingleFrame); }},
        {"group two layers", "BA",
         [](TProject& p, T&) { TLayerUtils::addLayer(p, TProjectLayer::ltGroup); }},
        {"group one layer (forced)", "E",
         [](TProject& p, T&) { TLayerUtils::groupSelectedLayers(p); }},
        {"duplicate a layer", "B",
         [](TProject& p, T&) { TLayerUtils::duplicateSelectedLayers(p, false); }},
        {"duplicate a group with members", "G",
         [](TProject& p, T&) { TLayerUtils::duplicateSelectedLayers(p, false); }},
        {"delete three adjacent layers", "CDB",
         [](TProject& p, T&) { TLayerUtils::deleteSelectedLayers(p); }},
        {"delete a non-empty group", "G",
         [](TProject& p, T&) { TLayerUtils::deleteSelectedLayers(p); }},
        {"ungroup a member", "D",
         [](TProject& p, T&) { TLayerUtils::ungroupSelectedLayers(p); }},
        {"ungroup a group", "G",
         [](TProject& p, T&) { TLayerUtils::ungroupSelectedLayers(p); }},
        {"move up out of a group", "C",
         [](TProject& p, T&) { TLayerUtils::moveLayersUp(p); }},
        {"move down into a group", "E",
         [](TProject& p, T&) { TLayerUtils::moveLayersDown(p); }},
        {"move to the top", "A",
         [](TProject& p, T&) { TLayerUtils::moveLayersTop(p); }},
        {"move to the bottom", "E",
         [](TProject& p, T&) { TLayerUtils::moveLayersBottom(p); }},
        {"turn an animation layer into an image", "",
         [](TProject& p, T& t) { TLayerUtils::toggleImageAnimationLayerType(p, t.b); }},
        {"turn an image layer into an animation", "",
         [](TProject& p, T& t) { TLayerUtils::toggleImageAnimationLayerType(p, t.c); }},
        {"merge down (B is active)", "", [](TProject& p, T& t) { TLayerUtils::mergeDown(p, t.b); }},
        {"merge selected", "EBA",
         [](TProject& p, T&) { TLayerUtils::mergeSelected(p); }},
    };
}

TEST_P(LayerCommandRoundTrip, UndoAndRedoRestoreEveryLayerExactly)
{
    // Taken by value, since the list it comes from is a temporary that is gone after this line.
    const TCommandCase command = CommandCases()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(command.name);
    TProject& project = makeTree();
    // Tests the first character, so "" leaves the selection as makeTree set it.
    if (*command.selection != 0) {
        std::vector<TProjectLayer*> layers;
        for (const char* letter = command.selection; *letter != 0; ++letter)
            layers.push_back(byName(*letter));
        select(project, layers);
    }
    TOperationHistory& history = historyOf(project);
    // Taken after the selection is made, so that only the command itself lies between the two
    // snapshots.
    const QStringList before = snapshot(project);
    const int32_t position = history.getPosition();

    command.run(project, *this);
    // Only a question may have been asked (and answered Yes).
    std::erase(popups, QStringLiteral("Selected Group(s) not empty. Delete anyway?"));
    const QStringList after = snapshot(project);
    // Without this check a command that does nothing would pass, because undo and redo would then
    // compare equal states.
    ASSERT_NE(after, before) << "the command changed nothing";
    // This has to hold before the loop, which undoes a single step: a command recorded as two
    // steps would be only half undone.
    ASSERT_EQ(history.getPosition(), position + 1) << "one step per command";
    // The message calls front() only when the check fails, and then popups has an entry.
    EXPECT_TRUE(popups.empty()) << popups.front().toStdString();

    // The second round shows that undo and redo leave the step usable and do not use up the data
    // it keeps.
    for (int cycle = 0; cycle < 2; ++cycle) {
        history.undo();
        EXPECT_EQ(snapshot(project), before) << "undo " << cycle;
        history.redo();
        EXPECT_EQ(snapshot(project), after) << "redo " << cycle;
    }
    EXPECT_TRUE(popups.empty());
}

// The range excludes its end, so with 18 cases the indexes run from 0 to 17. A case added to the
// list is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(AllCommands, LayerCommandRoundTrip,
                         ::testing::Range(0, static_cast<int>(CommandCases().size())));

// Lock and collapse are view states here: they change the layer at once but cannot be undone. The
// null layer stands for the active one, which is B.
TEST_F(LayerUtilsTest, LockAndCollapseAddNoStep)
{
    TProject& project = makeTree();
    TOperationHistory& history = historyOf(project);
    TLayerUtils::toggleLayerLock(project, nullptr);
    EXPECT_TRUE(b->isLocked());
    TLayerUtils::toggleLayerLock(project, nullptr);
    EXPECT_FALSE(b->isLocked());
    // D is made active so that collapsing its group would hide the active layer.
    project.layerStack()->setActiveLayer(d, true);
    TLayerUtils::toggleLayerCollapseState(project, g);
    EXPECT_FALSE(g->isOpened());
    EXPECT_EQ(project.layerStack()->activeLayer(), g) << "the collapsed group takes the focus";
    EXPECT_EQ(history.getCount(), 1);
}

TEST_F(LayerUtilsTest, LayerLimitRefusesTheTwoHundredFiftySeventhLayer)
{
    TProject& project = makeProject(4, 4, 1);
    TProjectLayerStack& stack = *project.layerStack();
    // Stops one short of the limit, at 255 layers, so that the next command is the last one
    // accepted.
    while (stack.count() < TProjectLayerStack::MaxLayers - 1)
        ASSERT_NE(stack.appendLayer(TProjectLayer::ltMultiFrame), nullptr);
    TLayerUtils::addLayer(project, TProjectLayer::ltMultiFrame);
    EXPECT_EQ(stack.count(), 256) << "255 layers accept one more";
    EXPECT_TRUE(popups.empty());

    const QStringList before = snapshot(project);
    const int32_t steps = historyOf(project).getCount();
    // Adding, grouping and duplicating would each need a 257th layer. Each is refused with its own
    // popup, which is why the text is expected three times.
    TLayerUtils::addLayer(project, TProjectLayer::ltMultiFrame);
    TLayerUtils::groupSelectedLayers(project);
    TLayerUtils::duplicateSelectedLayers(project, false);
    EXPECT_EQ(popups, (std::vector<QString>(3, QStringLiteral("There are too many Layers!"))));
    EXPECT_EQ(snapshot(project), before);
    EXPECT_EQ(historyOf(project).getCount(), steps) << "no empty step";
}

TEST_F(LayerUtilsTest, DuplicatingPastTheLimitIsRefusedWithTheMessage)
{
    TProject& project = makeProject(4, 4, 1);
    TProjectLayerStack& stack = *project.layerStack();
    while (stack.count() < TProjectLayerStack::MaxLayers - 1)
        stack.appendLayer(TProjectLayer::ltMultiFrame);
    select(project, {stack.layer(0), stack.layer(1)});
    // Two copies would make 257 layers. The command is refused as a whole and does not add the one
    // copy that would still fit.
    TLayerUtils::duplicateSelectedLayers(project, false);
    EXPECT_EQ(stack.count(), 255);
    EXPECT_EQ(popups, std::vector<QString>{QStringLiteral("There are too many Layers!")});
    select(project, {stack.layer(0)});
    TLayerUtils::duplicateSelectedLayers(project, false);
    EXPECT_EQ(stack.count(), 256);
}

TEST_F(LayerUtilsTest, DeleteRefusalsChangeNothing)
{
    TProject& project = makeTree();
    // These are all four animation layers. C is an image layer and does not count, so the deletion
    // is refused although C would remain.
    select(project, {a, b, e, d});
    TLayerUtils::deleteSelectedLayers(project);
    // Set after the first refusal, which only informs. The answer matters for the second deletion,
    // which asks because G holds C and D.
    answer = mrNo;
    select(project, {g});
    TLayerUtils::deleteSelectedLayers(project);

    EXPECT_EQ(popups, (std::vector<QString>{
                          QStringLiteral("You can not remove all Animation Layers. There must be at least one "
                                         "Animation Layer."),
                          QStringLiteral("Selected Group(s) not empty. Delete anyway?")}));
    EXPECT_EQ(historyOf(project).getCount(), 1);
    for (TProjectLayer* layer : {a, b, c, d, e, g})
        EXPECT_GE(project.layerStack()->getLayerPosition(layer), 0);
}

TEST_F(LayerUtilsTest, FailingPixelWriteKeepsTheLayerAndTheHistory)
{
    TProject& project = makeTree();
    select(project, {b});
    const QStringList before = snapshot(project);
    // Installed after the tree and the snapshot are made, so the failure hits the deletion, which
    // has to store B's pixels for undo before it can remove the layer.
    UndoDataFiles::setWriterFactory([](int32_t) { return std::make_unique<TFailingWriter>(); });
    TLayerUtils::deleteSelectedLayers(project);
    EXPECT_EQ(snapshot(project), before);
    EXPECT_EQ(historyOf(project).getCount(), 1);
    EXPECT_EQ(popups, std::vector<QString>{QStringLiteral("disk full")});
}

TEST_F(LayerUtilsTest, UngroupingAMemberOfANestedGroupPlacesItAboveItsGroupInTheOuterGroup)
{
    TProject& project = makeTree();
    TProjectLayerStack& stack = *project.layerStack();
    // E into an outer group O around G: O, G, C, D.
    select(project, {g});
    TLayerUtils::groupSelectedLayers(project);
    // The new group becomes the active layer, which is how the test gets hold of it.
    TProjectLayer* outer = stack.activeLayer();
    ASSERT_EQ(g->parentId(), outer->id());
    select(project, {d});
    TLayerUtils::ungroupSelectedLayers(project);
    // Ungrouping lifts a layer by one level, so D lands in the outer group and not at the top
    // level.
    EXPECT_EQ(d->parentId(), outer->id());
    // Positions grow downwards: if D is at 2, G has to be at 3.
    EXPECT_EQ(stack.getLayerPosition(d) + 1, stack.getLayerPosition(g)) << "directly above its former group";
}

TEST_F(LayerUtilsTest, MovingTheTopLayerUpAddsNoStep)
{
    TProject& project = makeTree();
    select(project, {e});
    TLayerUtils::moveLayersUp(project);
    // The other end of the stack behaves alike: A is at the bottom and cannot go further down.
    select(project, {a});
    TLayerUtils::moveLayersDown(project);
    EXPECT_EQ(historyOf(project).getCount(), 1);
}

TEST_F(LayerUtilsTest, MovingDownOntoAnOpenGroupMakesTheSelectionItsFirstMember)
{
    TProject& project = makeTree();
    select(project, {e});
    // E is at 0 and G just below it at 1. As G is open, one step down leads into the group, not
    // past it.
    TLayerUtils::moveLayersDown(project);
    EXPECT_EQ(project.layerStack()->layers(), (TProjectLayerList{g, e, c, d, b, a}));
    EXPECT_EQ(e->parentId(), g->id());
}

TEST_F(LayerUtilsTest, DroppingTheSelectionOntoItselfChangesNothing)
{
    TProject& project = makeTree();
    select(project, {g});
    TProjectLayerList layers{g};
    // G and its members take positions 1 to 3, so target 3 lies inside the block being moved. The
    // empty id asks for no parent group.
    EXPECT_FALSE(TLayerUtils::moveLayers(*project.layerStack(), layers, 3, QString()));
    EXPECT_EQ(project.layerStack()->layers(), (TProjectLayerList{e, g, c, d, b, a}));
}

TEST_F(LayerUtilsTest, MergingManyColoursGivesAtMost255PlusTheTransparentEntry)
{
    TProject& project = makeProject(20, 20, 1);
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* bottom = stack.layer(0);
    TProjectLayer* top = stack.insertLayer(bottom, TProjectLayer::ltMultiFrame, false);
    // Two layers with their own palettes: 400 distinct colours in all.
    for (TProjectLayer* layer : {top, bottom}) {
        TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, 1);
        TRGBTable8 table{};
        // Green tells the layers apart: 7 in the top one, 200 in the bottom one. No colour is
        // shared, so a merged colour can be traced to its source.
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = TRGBTableEntry{static_cast<uint8_t>(i), layer == top ? uint8_t{7} : uint8_t{200},
                                                           static_cast<uint8_t>(255 - i), 0};
        frame->setPalette(table, fpsOverrideBackup);
        // The indexes run from 1 to 200 and leave out 0, the transparent one: pixel (0, 0) gets 1,
        // (19, 9) gets 200 and (0, 10) starts again at 1.
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                frame->setPixel(x, y, static_cast<uint8_t>((y * 20 + x) % 200 + 1));
        // Both use transparency (index 0), though no pixel of the bottom is transparent.
        layer->setTransparentColor(0);
    }
    // The top layer covers only the left half.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 10; x < 20; ++x)
            top->framePlanes()->getFrame(fctIndexedColor, 1)->setPixel(x, y, 0);
    // The palettes were set on the frames directly, so the stack is told here that its layers no
    // longer share one.
    stack.setLayerColorPalettesEqual(false);

    TProjectLayerProcessing processing(project);
    // Answers the palette question in place of a dialog.
    processing.askFlatteningOption = [] { return std::optional{lfoUseOptimizedPalette}; };
    stack.setActiveLayer(top, true);
    processing.mergeDown(top);
    ASSERT_EQ(stack.count(), 1);
    const TFrame* merged = stack.layer(0)->framePlanes()->getFrame(fctIndexedColor, 1);
    QSet<uint32_t> colours;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const TRGBTableEntry entry = merged->getRgbTableEntry(merged->getPixel(x, y));
            // Packs a colour into one number, so {1, 7, 254} becomes 0x0107FE. Entries with the
            // same colour count once, whatever their indexes.
            colours.insert((uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue);
        }
    // An 8-bit palette has 256 entries and one is kept for transparency.
    EXPECT_LE(colours.size(), 255);
    EXPECT_GT(colours.size(), 100) << "the colours were reduced, not lost";
    EXPECT_EQ(stack.layer(0)->transparentColor(), 0) << "the inserted transparent entry";
    const TRGBTableEntry transparent = merged->getRgbTableEntry(0);
    EXPECT_EQ(transparent.green, 7) << "the top layer's transparent colour takes entry 0";
    historyOf(project).undo();
    EXPECT_EQ(stack.count(), 2);
}

} // namespace
