/*
 * Builds small layer trees in a fresh project and checks what a layer derives from the groups
 * above it: opacity, visibility, locking, nesting depth and order. Trees are made in two steps,
 * appending layers to the stack and then linking them by id through setParentId, so stack position
 * and parentage are set separately. The remaining tests cover the guessed transparent colour and
 * the change between layer types.
 */
#include "model/project/project_layer.h"

#include <gtest/gtest.h>

#include "model/image/frame_container.h"
#include "model/project/project.h"
#include "project_test_support.h"
#include "support/frame_test_support.h"

namespace
{

class ProjectLayerTest : public ProjectTestBase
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
        // The project goes before the base fixture is torn down, the reverse of SetUp; stack
        // points into the project and must not be used after this.
        project.reset();
        ProjectTestBase::TearDown();
    }

    // A group at the bottom holding a new image layer; returns the group.
    TProjectLayer* appendGroupWith(TProjectLayer*& member, TProjectLayer* parent = nullptr)
    {
        // The group is appended before its member, so the member directly follows it in the stack;
        // the child lists checked further down depend on that order.
        TProjectLayer* group = stack->appendLayer(TProjectLayer::ltGroup);
        if (parent != nullptr)
            group->setParentId(parent->id());
        member = stack->appendLayer(TProjectLayer::ltMultiFrame);
        member->setParentId(group->id());
        return group;
    }

    std::unique_ptr<TProject> project;
    TProjectLayerStack* stack = nullptr;
};

TEST_F(ProjectLayerTest, EffectiveOpacityMultipliesThroughGroupsAndTruncates)
{
    struct Case
    {
        std::vector<int32_t> opacities; // the layer first, then its groups outwards
        int32_t expected;
    };
    // Percentages multiply outwards: 50 of 50 is 25, and 80 percent of 25 is 20. For 70 and 70,
    // integer arithmetic would give 49; the expected 48 pins a floating-point product that lands
    // just below 49 and is cut, not rounded.
    const Case cases[] = {{{50, 50, 80}, 20}, {{70, 70}, 48}, {{100}, 100}, {{40}, 40}, {{100, 100, 100}, 100}};
    for (const Case& c : cases) {
        TProject fresh(true);
        TProjectLayerStack* layers = fresh.layerStack();
        std::vector<TProjectLayer*> chain;
        for (size_t i = 0; i < c.opacities.size(); ++i)
            chain.push_back(layers->appendLayer(i == 0 ? TProjectLayer::ltMultiFrame : TProjectLayer::ltGroup));
        // Linking needs a second pass because each parent sits at a higher index and has no id
        // until it is appended. The last entry stays without a parent.
        for (size_t i = 0; i < chain.size(); ++i) {
            chain[i]->opacity = c.opacities[i];
            if (i + 1 < chain.size())
                chain[i]->setParentId(chain[i + 1]->id());
        }
        EXPECT_EQ(chain.front()->calculateEffectiveOpacity(), c.expected) << c.opacities.size();
    }
}

TEST_F(ProjectLayerTest, OwnIdAsParentIsIgnored)
{
    TProjectLayer* member = nullptr;
    TProjectLayer* group = appendGroupWith(member);
    // The refused call must leave the earlier link intact, so the member still counts one group
    // above it.
    member->setParentId(member->id());
    EXPECT_EQ(member->parentId(), group->id());
    EXPECT_EQ(member->getParent(), group);
    EXPECT_EQ(member->groupingLevel(), 1);
}

TEST_F(ProjectLayerTest, ParentCyclesEndEveryWalk)
{
    TProjectLayer* a = stack->appendLayer(TProjectLayer::ltGroup);
    TProjectLayer* b = stack->appendLayer(TProjectLayer::ltGroup);
    TProjectLayer* c = stack->appendLayer(TProjectLayer::ltMultiFrame);
    // a and b are now each other's parent, and c hangs below a. Any walk up the parents that did
    // not detect a repeat would never return.
    a->setParentId(b->id());
    b->setParentId(a->id());
    c->setParentId(a->id());
    // Each group counts once: from a the walk meets b and stops on coming back to a, giving 1;
    // from c it meets a and b, giving 2.
    EXPECT_EQ(a->groupingLevel(), 1);
    EXPECT_EQ(c->groupingLevel(), 2);
    EXPECT_TRUE(a->isParentOf(c));
    EXPECT_TRUE(b->isParentOf(c));
    EXPECT_FALSE(c->isParentOf(a));
    EXPECT_TRUE(c->isEffectivelyVisible());
    EXPECT_EQ(c->calculateEffectiveOpacity(), 100);
    // b and c both name a as parent, which makes two; taking a in again through b would make
    // three.
    EXPECT_EQ(stack->getChildLayers(a, {}, {}).size(), 2u);
}

TEST_F(ProjectLayerTest, VisibilityAndLockFollowTheGroups)
{
    TProjectLayer* member = nullptr;
    TProjectLayer* group = appendGroupWith(member);
    group->setVisible(false);
    EXPECT_FALSE(member->isEffectivelyVisible());
    EXPECT_TRUE(member->hasInvisibleParent());

    group->setVisible(true);
    // Hiding the member itself makes it invisible too, but hasInvisibleParent reports the groups
    // above it and stays false.
    member->setVisible(false);
    EXPECT_FALSE(member->isEffectivelyVisible());
    EXPECT_FALSE(member->hasInvisibleParent());

    group->setLocked(true);
    EXPECT_TRUE(member->isEffectivelyLocked());
    EXPECT_TRUE(member->hasLockedParent());
    EXPECT_FALSE(group->hasLockedParent());
}

TEST_F(ProjectLayerTest, ChildrenAndGroupEnds)
{
    TProjectLayer* first = nullptr;
    TProjectLayer* outer = appendGroupWith(first);
    TProjectLayer* nestedMember = nullptr;
    TProjectLayer* nested = appendGroupWith(nestedMember, outer);
    TProjectLayer* last = stack->appendLayer(TProjectLayer::ltMultiFrame);
    last->setParentId(outer->id());
    TProjectLayer* outside = stack->appendLayer(TProjectLayer::ltMultiFrame);

    // getChildren lists direct children only, in stack order; getAllChildren goes depth first, so
    // nestedMember comes right after nested and before last.
    EXPECT_EQ(outer->getChildren(), (std::vector<TProjectLayer*>{first, nested, last}));
    EXPECT_EQ(outer->getAllChildren(), (std::vector<TProjectLayer*>{first, nested, nestedMember, last}));
    EXPECT_EQ(outer->getVeryLastChild(), last);
    EXPECT_TRUE(first->isFirstLayerOfGroup());
    EXPECT_TRUE(last->isLastLayerOfGroup());
    EXPECT_FALSE(outside->isFirstLayerOfGroup());
    EXPECT_TRUE(outside->isLastLayer());
    EXPECT_TRUE(outside->isLastAccessibleLayer());
    outer->setOpened(false);
    // Closing outer puts its contents out of reach, but outside still follows it in the stack.
    EXPECT_FALSE(outer->isLastAccessibleLayer());
    EXPECT_FALSE(nestedMember->isAllParentFoldersOpened());
}

TEST_F(ProjectLayerTest, GuessedTransparentColorIsTheMostFrequentLowestOnTies)
{
    struct Case
    {
        std::vector<uint8_t> backgrounds;
        int32_t expected;
    };
    // In the first case 5 fills two of three frames. In the second, 7 and 5 fill one frame each,
    // and the lower index wins although 7 comes first.
    for (const Case& c : {Case{{5, 7, 5}, 5}, Case{{7, 5}, 5}, Case{{9}, 9}}) {
        TProject fresh(true);
        ASSERT_TRUE(fresh.setSize(8, 8, static_cast<int32_t>(c.backgrounds.size())));
        TProjectLayer* layer = fresh.layerStack()->activeLayer();
        for (size_t i = 0; i < c.backgrounds.size(); ++i)
            layer->framePlanes()->getFrame(fctIndexedColor, static_cast<int32_t>(i) + 1)->fill(c.backgrounds[i]);
        EXPECT_EQ(layer->guessTransparentColor(true), c.expected);
        EXPECT_EQ(layer->transparentColor(), c.expected);
    }
}

TEST_F(ProjectLayerTest, BecomingAGroupDropsPixelsAndFreezesTheTransparentColor)
{
    TProjectLayer* layer = stack->appendLayer(TProjectLayer::ltMultiFrame);
    layer->setTransparentColor(3);
    layer->changeLayerType(TProjectLayer::ltGroup);
    EXPECT_FALSE(layer->hasFrames());
    EXPECT_FALSE(layer->supportsEffects());
    // A group ignores a new transparent colour, so the 3 set before the type change survives.
    layer->setTransparentColor(9);
    EXPECT_EQ(layer->transparentColor(), 3);
    layer->changeLayerType(TProjectLayer::ltSingleFrame);
    EXPECT_TRUE(layer->hasFrames());
    EXPECT_TRUE(layer->framePlanes()->singleFrameInstance());
}

} // namespace
