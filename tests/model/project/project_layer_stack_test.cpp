/*
 * Checks how a project's layer stack adds, moves, removes, selects and shows layers, and how it
 * keeps their frames, planes and palettes alike. Index 0 is the top of the stack, appended layers
 * go to the bottom, and "below" therefore means a higher index. LayerStackTest builds a new
 * project per test and works on the stack it borrows from it; LayerQueryTest adds a group with one
 * member between two plain layers. After changes to size, frame count or planes, including ones
 * made to fail, expectUniformLayers() compares the layers holding frames with the stack's own
 * figures.
 */
#include "model/project/project_layer_stack.h"

#include <gtest/gtest.h>

#include "model/image/frame_container.h"
#include "model/project/project.h"
#include "project_test_support.h"
#include "support/frame_test_support.h"

namespace
{

using TLayerList = TProjectLayerList;

class LayerStackTest : public ProjectTestBase
{
protected:
    void SetUp() override
    {
        ProjectTestBase::SetUp();
        project = std::make_unique<TProject>(true);
        stack = project->layerStack();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the project goes while the base fixture is still set up. The
        // stack pointer was borrowed from the project and must not be used from here on.
        project.reset();
        ProjectTestBase::TearDown();
    }

    // Frames are counted from 1, so a layer with a single frame is asked for frame 1.
    TFrame* colorFrame(TProjectLayer* layer, int32_t frame) const
    {
        return layer->framePlanes()->getFrame(fctIndexedColor, frame);
    }

    // Every layer with frames has the stack's size, planes and frame count.
    void expectUniformLayers() const
    {
        for (TProjectLayer* layer : stack->layers()) {
            // Layers without frames, such as groups, have no size or planes to compare.
            if (!layer->hasFrames())
                continue;
            EXPECT_EQ(layer->framePlanes()->width(), stack->width());
            EXPECT_EQ(layer->framePlanes()->height(), stack->height());
            EXPECT_EQ(layer->framePlanes()->frameCount(), stack->frameCount());
            EXPECT_EQ(layer->framePlanes()->enabledPlaneTypes(), stack->enabledPlanes());
        }
    }

    std::unique_ptr<TProject> project;
    TProjectLayerStack* stack = nullptr;
};

TEST_F(LayerStackTest, NewStackHoldsOneActiveSelectedAnimationLayer)
{
    // A stack can be built without a project and still starts with a usable layer.
    TProjectLayerStack fresh(nullptr);
    ASSERT_EQ(fresh.count(), 1);
    TProjectLayer* layer = fresh.layer(0);
    EXPECT_EQ(layer->layerType(), TProjectLayer::ltMultiFrame);
    EXPECT_EQ(layer->caption(), QStringLiteral("Layer 1"));
    EXPECT_TRUE(layer->isVisible());
    EXPECT_TRUE(layer->isActive());
    EXPECT_TRUE(layer->isSelected());
    EXPECT_EQ(fresh.activeLayer(), layer);
    EXPECT_EQ(fresh.selection().focused(), 0);
    EXPECT_EQ(layer->framePlanes()->width(), 16);
    EXPECT_EQ(layer->framePlanes()->frameCount(), 1);
    EXPECT_EQ(fresh.planeEditMode(), pemColorOnly);
}

TEST_F(LayerStackTest, NewLayerTakesPaletteAndTransparencyOfTheReferenceLayer)
{
    TProjectLayer* first = stack->activeLayer();
    first->framePlanes()->setPalette(fctIndexedColor, DistinctTable());
    TProjectLayer* group = stack->appendLayer(TProjectLayer::ltGroup);
    // The active layer is now a group, which has no frames and thus no palette to copy. The new
    // layer has to take its palette from the animation layer instead, recognised by entry 10
    // having red 10.
    stack->setActiveLayer(group, true);
    TProjectLayer* added = stack->appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->transparentColor(), 0);
    // The group counts in the numbering, so the second animation layer becomes number 3.
    EXPECT_EQ(added->caption(), QStringLiteral("Layer 3"));
    EXPECT_EQ(colorFrame(added, 1)->getRgbTableEntry(10).red, 10);
}

TEST_F(LayerStackTest, InsertingOnAGroupNestsOnlyWhenOpenedAndAsked)
{
    TProjectLayer* group = stack->appendLayer(TProjectLayer::ltGroup);
    const int32_t groupIndex = stack->getLayerPosition(group);

    // The last argument asks for nesting. The new group is open, so the layer goes directly below
    // it and gets it as parent.
    TProjectLayer* nested = stack->insertLayer(group, TProjectLayer::ltMultiFrame, true);
    EXPECT_EQ(stack->getLayerPosition(nested), groupIndex + 1);
    EXPECT_EQ(nested->parentId(), group->id());

    group->setOpened(false);
    // The same request on a closed group gives a sibling instead: the layer takes the group's
    // index, pushes the group down by one and has no parent.
    TProjectLayer* above = stack->insertLayer(group, TProjectLayer::ltMultiFrame, true);
    EXPECT_EQ(stack->getLayerPosition(above), groupIndex);
    EXPECT_TRUE(above->parentId().isEmpty());
}

TEST_F(LayerStackTest, DuplicateLandsAboveTheSource)
{
    for (int i = 0; i < 3; ++i)
        stack->appendLayer(TProjectLayer::ltMultiFrame);
    // One initial layer and three appended ones make this the last, at index 3. The copy takes
    // over that index and the source moves to 4.
    TProjectLayer* source = stack->layer(3);
    colorFrame(source, 1)->fill(42);
    // A value no layer can have, so the 3 expected below must have been written by
    // duplicateLayer().
    int32_t position = -7;
    TProjectLayer* copy = stack->duplicateLayer(source, position);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(stack->layer(3), copy);
    EXPECT_EQ(stack->layer(4), source);
    EXPECT_EQ(copy->caption(), source->caption() + QLatin1Char('\''));
    EXPECT_NE(copy->id(), source->id());
    EXPECT_EQ(CountOf(*colorFrame(copy, 1), 42), 16 * 16);
}

TEST_F(LayerStackTest, RemovingActivatesTheLayerBelowElseAbove)
{
    TProjectLayer* top = stack->layer(0);
    TProjectLayer* middle = stack->appendLayer(TProjectLayer::ltMultiFrame);
    TProjectLayer* bottom = stack->appendLayer(TProjectLayer::ltMultiFrame);
    stack->setActiveLayer(top, true);

    // The active layer is top, not the removed one, and yet removing middle activates its lower
    // neighbour. Once bottom is removed there is nothing below, so the choice falls on the layer
    // above.
    EXPECT_TRUE(stack->removeLayer(middle));
    EXPECT_EQ(stack->activeLayer(), bottom);
    EXPECT_TRUE(stack->removeLayer(bottom));
    EXPECT_EQ(stack->activeLayer(), top);
    EXPECT_TRUE(top->isSelected());
}

TEST_F(LayerStackTest, TheLastAnimationLayerCannotBeRemoved)
{
    TProjectLayer* only = stack->layer(0);
    TProjectLayer* single = stack->appendLayer(TProjectLayer::ltSingleFrame);
    // The single-frame layer does not count as an animation layer, so this removal would leave the
    // stack without one. It is refused although two layers exist.
    EXPECT_FALSE(stack->removeLayer(only));
    EXPECT_EQ(stack->count(), 2);
    EXPECT_TRUE(stack->removeLayer(single));
    EXPECT_EQ(stack->getFirstAnimationLayer(), only);
}

TEST_F(LayerStackTest, MoveToNeedsATargetInsideTheList)
{
    TProjectLayer* top = stack->layer(0);
    stack->appendLayer(TProjectLayer::ltMultiFrame);
    // With two layers the valid targets are 0 and 1. A target equal to the count is refused, not
    // read as "move to the end".
    EXPECT_FALSE(stack->moveTo(top, 2));
    EXPECT_FALSE(stack->moveTo(top, -1));
    EXPECT_EQ(stack->layer(0), top);
    EXPECT_TRUE(stack->moveTo(top, 1));
    EXPECT_EQ(stack->layer(1), top);
}

TEST_F(LayerStackTest, AddingStopsAtTheLayerLimit)
{
    // Groups fill the list up to the limit. The assertion also ends the loop if an append is
    // refused too early; otherwise the count would never reach the limit.
    while (stack->count() < TProjectLayerStack::MaxLayers)
        ASSERT_NE(stack->appendLayer(TProjectLayer::ltGroup), nullptr);
    int32_t position = 0;
    EXPECT_EQ(stack->appendLayer(TProjectLayer::ltMultiFrame), nullptr);
    EXPECT_EQ(stack->insertLayer(stack->layer(3), TProjectLayer::ltMultiFrame, false), nullptr);
    EXPECT_EQ(stack->duplicateLayer(stack->layer(0), position), nullptr);
    // A refused duplicate reports -1, overwriting the 0 set before the call.
    EXPECT_EQ(position, -1);
    EXPECT_EQ(stack->count(), TProjectLayerStack::MaxLayers);
}

TEST_F(LayerStackTest, ActivatingTheActiveLayerSendsNothingButOpensItsGroups)
{
    TProjectLayer* group = stack->appendLayer(TProjectLayer::ltGroup);
    TProjectLayer* member = stack->appendLayer(TProjectLayer::ltMultiFrame);
    member->setParentId(group->id());
    stack->setActiveLayer(member, true);
    // Closing the group after the activation leaves the member active but out of sight, the state
    // in which a repeated activation still has work to do.
    group->setOpened(false);
    // Created after the preparation, so the events of the first activation are not counted.
    TProjectEventRecorder events;
    stack->setActiveLayer(member, false);
    EXPECT_EQ(events.total(), 0);
    EXPECT_TRUE(group->isOpened());

    // A real change sends one event before and one after the switch.
    stack->setActiveLayer(stack->layer(0), false);
    EXPECT_EQ(events.count(peBeforeActiveLayerChange), 1);
    EXPECT_EQ(events.count(peActiveLayerChanged), 1);
}

TEST_F(LayerStackTest, InsertFramesFailingPartWayKeepsEveryLayerAsItWas)
{
    TProjectLayer* second = stack->appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_TRUE(stack->setFrameCount(2));
    FillCounting(*colorFrame(second, 2), 9);
    const std::vector<uint8_t> before = PixelsOf(*colorFrame(second, 2));
    {
        // Two layers: frame 1 and 2 of the insertions succeed, the third fails.
        TAllocationFailure failure(4);
        EXPECT_FALSE(stack->insertFrames(2, 3, false));
    }
    // Success would have given 2 + 3 = 5 frames. After the failure the layers have to agree on the
    // old count again, including one that had already taken new frames.
    EXPECT_EQ(stack->frameCount(), 2);
    expectUniformLayers();
    EXPECT_EQ(PixelsOf(*colorFrame(second, 2)), before);
}

TEST_F(LayerStackTest, FailedResizeKeepsEveryLayerWhole)
{
    TProjectLayer* second = stack->appendLayer(TProjectLayer::ltMultiFrame);
    FillCounting(*colorFrame(stack->layer(0), 1), 1);
    FillCounting(*colorFrame(second, 1), 2);
    const std::vector<uint8_t> top = PixelsOf(*colorFrame(stack->layer(0), 1));
    {
        TAllocationFailure failure(1);
        // Growing from 16 x 16 needs new memory. The inner block limits the simulated failure to
        // this call, so the checks run under normal conditions.
        EXPECT_FALSE(stack->setDimensions(stack->enabledPlanes(), 32, 32, 1));
    }
    EXPECT_EQ(stack->width(), 16);
    // The old size in the stack is not enough: a layer already changed before the failure would
    // show up here.
    expectUniformLayers();
    EXPECT_EQ(PixelsOf(*colorFrame(stack->layer(0), 1)), top);
}

TEST_F(LayerStackTest, FrameCountsAreCappedAndNewFramesTakeTheTransparentColor)
{
    stack->activeLayer()->setTransparentColor(7);
    EXPECT_FALSE(stack->setFrameCount(TProjectLayerStack::MaxFrames + 1));
    ASSERT_TRUE(stack->setFrameCount(3));
    // Frame 3 was just added, and all 256 of its pixels hold the layer's transparent colour 7
    // instead of 0.
    EXPECT_EQ(CountOf(*colorFrame(stack->activeLayer(), 3), 7), 16 * 16);
    // The inserted number alone is within the limit, but together with the 3 existing frames it
    // exceeds it. The limit applies to the total.
    EXPECT_FALSE(stack->insertFrames(1, TProjectLayerStack::MaxFrames, false));
    EXPECT_EQ(stack->frameCount(), 3);
}

TEST_F(LayerStackTest, QuarterTurnsExchangeWidthAndHeight)
{
    // Unequal sides make the exchange visible: the half turn keeps 20 x 10, the quarter turn after
    // it gives 10 x 20.
    ASSERT_TRUE(stack->setDimensions(stack->enabledPlanes(), 20, 10, 1));
    EXPECT_TRUE(stack->rotate(rm180));
    EXPECT_EQ(stack->width(), 20);
    EXPECT_TRUE(stack->rotate(rm90));
    EXPECT_EQ(stack->width(), 10);
    EXPECT_EQ(stack->height(), 20);
    expectUniformLayers();
}

// --- Queries and selection --------------------------------------------------------------------

class LayerQueryTest : public LayerStackTest
{
protected:
    // Builds the fixed order top 0, group 1, member 2, bottom 3. Tests selecting by index depend
    // on it.
    void SetUp() override
    {
        LayerStackTest::SetUp();
        top = stack->layer(0);
        group = stack->appendLayer(TProjectLayer::ltGroup);
        member = stack->appendLayer(TProjectLayer::ltMultiFrame);
        // Membership comes from the parent id; standing below the group in the list would not be
        // enough.
        member->setParentId(group->id());
        bottom = stack->appendLayer(TProjectLayer::ltMultiFrame);
    }

    TProjectLayer* top = nullptr;
    TProjectLayer* group = nullptr;
    TProjectLayer* member = nullptr;
    TProjectLayer* bottom = nullptr;
};

TEST_F(LayerQueryTest, SelectedWithoutSelectionIsTheActiveLayerEvenAGroup)
{
    stack->setActiveLayer(group, true);
    stack->selection().clear();
    // The selection and the layers' own selected flags are separate. Clearing the first takes
    // effect on the layers with this call.
    stack->storeSelectionStatesToLayers();
    EXPECT_EQ(stack->getLayers(flsSelected, {}, {}), TLayerList{group});
}

TEST_F(LayerQueryTest, IncludingGroupMembersNeverReturnsGroups)
{
    const TProjectLayer::TLayerTypes images{TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame};
    // top and bottom belong to no group and are returned as well: the option adds members of
    // groups but does not restrict the result to them.
    EXPECT_EQ(stack->getLayers(flsAll, images, {TProjectLayerStack::foIncludeLayersOfSelectedGroups}),
              (TLayerList{top, member, bottom}));
    // Just the group is selected, and the query answers with its member in its place.
    stack->setSelected({group->id()});
    EXPECT_EQ(stack->getLayers(flsSelected, images, {TProjectLayerStack::foIncludeLayersOfSelectedGroups}),
              TLayerList{member});
    // These two modes give an empty list, not all layers, even though the type filter is left
    // empty.
    EXPECT_TRUE(stack->getLayers(flsUndefined, {}, {}).empty());
    EXPECT_TRUE(stack->getLayers(flsPredefined, {}, {}).empty());
}

TEST_F(LayerQueryTest, VisibleLeavesOutMembersOfHiddenGroups)
{
    group->setVisible(false);
    // The member's own flag is still set; it drops out because its parent is hidden. The group
    // itself is missing for its own flag.
    EXPECT_EQ(stack->getLayers(flsVisible, {}, {}), (TLayerList{top, bottom}));
    const TProjectLayer::TLayerTypes frames{TProjectLayer::ltMultiFrame};
    group->setVisible(true);
    EXPECT_EQ(stack->getChildLayers(group, frames, {TProjectLayerStack::foVisible}), TLayerList{member});
    // Now the group is visible and the child's own flag decides.
    member->setVisible(false);
    EXPECT_TRUE(stack->getChildLayers(group, frames, {TProjectLayerStack::foVisible}).empty());
}

TEST_F(LayerQueryTest, DeselectingTheActiveLayerActivatesTheNextSelectedOne)
{
    stack->setActiveLayer(top, true);
    stack->selectNone();
    // Without any selected layer the active one stays, since there is no other candidate.
    EXPECT_EQ(stack->activeLayer(), top);
    // Index 2 is member. Once the states are stored, the active layer top is unselected while
    // another is selected, so activity moves there.
    stack->selection().select(2, true);
    stack->storeSelectionStatesToLayers();
    EXPECT_EQ(stack->activeLayer(), member);
}

TEST_F(LayerQueryTest, GoingPastTheBottomWrapsToTheTop)
{
    stack->setActiveLayer(bottom, true);
    // bottom has the highest index, 3, so the next layer is index 0. Going back from there wraps
    // the other way.
    stack->gotoNextLayer();
    EXPECT_EQ(stack->activeLayer(), top);
    EXPECT_TRUE(top->isSelected());
    stack->gotoPreviousLayer();
    EXPECT_EQ(stack->activeLayer(), bottom);
}

TEST_F(LayerQueryTest, ShowingALayerInAClosedHiddenGroupShowsAndOpensTheGroup)
{
    group->setVisible(false);
    group->setOpened(false);
    member->setVisible(false);
    // Setting the member's flag alone would not show it, because a hidden group hides its members.
    // The group is therefore shown too, and opened.
    stack->setSelectedVisible(true, member);
    EXPECT_TRUE(member->isVisible());
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(group->isOpened());
}

TEST_F(LayerQueryTest, SoloKeepsAncestorsAndRestoresTheEarlierVisibleSet)
{
    // Inserted next to member, it becomes a child of the same group. This gives the solo test a
    // sibling that was hidden beforehand.
    TProjectLayer* hiddenMember = stack->insertLayer(member, TProjectLayer::ltMultiFrame, false);
    hiddenMember->setVisible(false);
    bottom->setVisible(false);

    stack->enableSoloMode(member->id());
    EXPECT_TRUE(stack->isSoloModeEnabled(member->id()));
    // The group has to stay visible, or the soloed member would vanish with it.
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(member->isVisible());
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(hiddenMember->isVisible());

    // Restoring brings back the earlier set and does not simply show everything: top returns,
    // while bottom and hiddenMember stay hidden as they were.
    stack->restoreSoloModeLayers(member->id());
    EXPECT_FALSE(stack->isSoloModeEnabled(member->id()));
    EXPECT_TRUE(top->isVisible());
    EXPECT_FALSE(bottom->isVisible());
    EXPECT_FALSE(hiddenMember->isVisible());

    stack->enableSoloMode(group->id());
    EXPECT_FALSE(hiddenMember->isVisible()) << "a hidden child of a soloed group stays hidden";
    EXPECT_TRUE(member->isVisible());
}

TEST_F(LayerQueryTest, ActiveLayerWithFramesOfAGroupIsTheFirstBelow)
{
    // A group has no frames of its own, so the search goes on downwards and stops at index 2, its
    // member.
    stack->setActiveLayer(group, true);
    EXPECT_EQ(stack->activeLayerWithFrames(), member);
}

// --- Planes and palettes ----------------------------------------------------------------------

TEST_F(LayerStackTest, AlphaPlaneSettlesTransparentColorsAndEditMode)
{
    stack->setPlaneEditMode(pemAlphaOnly);
    // Editing alpha alone is not kept as a mode: the request reads back as colour and alpha
    // together.
    EXPECT_EQ(stack->planeEditMode(), pemColorAndAlpha);

    TProjectLayer* second = stack->appendLayer(TProjectLayer::ltMultiFrame);
    // The layers start with -1 and 5. Adding alpha replaces the -1 by index 0, while the valid 5
    // is left untouched.
    stack->layer(0)->setTransparentColor(-1);
    second->setTransparentColor(5);
    ASSERT_TRUE(stack->addAlphaPlane(8));
    EXPECT_EQ(stack->layer(0)->transparentColor(), 0);
    EXPECT_EQ(second->transparentColor(), 5);
    EXPECT_EQ(stack->planeEditMode(), pemColorAndAlpha);
    EXPECT_TRUE(stack->enabledPlanes().contains(fctAlpha));
    expectUniformLayers();

    // With the plane gone, a mode that includes alpha makes no sense any more, so the stack falls
    // back to colour only.
    stack->removeAlphaPlane();
    EXPECT_EQ(stack->planeEditMode(), pemColorOnly);
    expectUniformLayers();
}

TEST_F(LayerStackTest, AddingAlphaThatRunsOutOfMemoryLeavesNoLayerWithAlpha)
{
    stack->appendLayer(TProjectLayer::ltMultiFrame);
    {
        TAllocationFailure failure(1);
        EXPECT_FALSE(stack->addAlphaPlane(8));
    }
    EXPECT_FALSE(stack->enabledPlanes().contains(fctAlpha));
    // Compares each layer's planes with the stack's, so a layer that kept its alpha plane after
    // the failure would be found.
    expectUniformLayers();
}

TEST_F(LayerStackTest, AlphaPalettesChangeOnEveryLayer)
{
    TProjectLayer* second = stack->appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_TRUE(stack->addAlphaPlane(8));
    const TRGBTable8 table = TableWithEntry(3, 90, 90, 90);
    // Names the second layer only, yet the alpha table of layer 0 changes too: alpha palettes are
    // shared, unlike the colour palettes, which can differ by layer.
    stack->setColorPalette(second->id(), 1, fctAlpha, table, fpsOnlyWriteCurrent);
    EXPECT_EQ(stack->layer(0)->framePlanes()->getFrame(fctAlpha, 1)->getRgbTableEntry(3).red, 90);
    // An unknown layer id is ignored, so the colour table of the second layer does not receive the
    // grey entry.
    stack->setColorPalette(QStringLiteral("no such layer"), 1, fctIndexedColor, table, fpsOnlyWriteCurrent);
    EXPECT_NE(colorFrame(second, 1)->getRgbTableEntry(3).red, 90);
}

TEST_F(LayerStackTest, PaletteEqualityIgnoresTheFourthByte)
{
    TProjectLayer* second = stack->appendLayer(TProjectLayer::ltMultiFrame);
    TRGBTable8 table = DistinctTable();
    stack->setColorPalette(TProjectLayerStack::AllLayersId, 1, fctIndexedColor, table, fpsOnlyWriteCurrent);
    // The red, green and blue values stay the same, so the two layers still count as equal. The
    // change to green below is one that has to be noticed.
    table[4].padder = 77;
    stack->setColorPalette(second->id(), 1, fctIndexedColor, table, fpsOnlyWriteCurrent);
    EXPECT_TRUE(stack->scanIfLayerColorPalettesEqual());
    table[4].green = 1;
    stack->setColorPalette(second->id(), 1, fctIndexedColor, table, fpsOnlyWriteCurrent);
    EXPECT_FALSE(stack->scanIfLayerColorPalettesEqual());
}

TEST_F(LayerStackTest, WhiteEntryMustBeWhiteInEveryFrameTable)
{
    ASSERT_TRUE(stack->setFrameCount(2));
    TProjectLayer* layer = stack->activeLayer();
    // Lets the two frames keep different tables. Entry 7 is white in frame 1 but lacks green in
    // frame 2, and a single deviating frame makes the answer false.
    layer->setIndexedColorTablesEqual(false);
    colorFrame(layer, 1)->setPalette(TableWithEntry(7, 255, 255, 255), fpsOnlyWriteCurrent);
    colorFrame(layer, 2)->setPalette(TableWithEntry(7, 255, 0, 255), fpsOnlyWriteCurrent);
    EXPECT_FALSE(stack->isColorIndexWhiteOnActiveLayer(7));
    // With equal tables required again, the white entry of frame 1 is the one that counts.
    layer->setIndexedColorTablesEqual(true);
    EXPECT_TRUE(stack->isColorIndexWhiteOnActiveLayer(7));
}

TEST_F(LayerStackTest, NoEffectsLeaveTheRenderAreaAlone)
{
    const TRectangle area = TRectangle::fromValues(2, 3, 4, 5);
    // No layer has effects here, so there is nothing to widen the area for and it comes back with
    // the same values.
    EXPECT_EQ(stack->getEnlargedEffectRenderArea(area), area);
    EXPECT_FALSE(stack->hasEffectsToBeRendered());
    EXPECT_TRUE(stack->isAllLayerProjectsLoaded());
}

} // namespace
