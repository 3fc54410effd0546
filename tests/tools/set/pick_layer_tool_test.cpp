// The pick-layer tool: the layer of the clicked pixel becomes active, with
// Shift it joins or leaves the layer selection.

#include "utility_tool_test_support.h"

namespace {

// Layer 2 at the bottom is opaque at (5, 5) and (6, 6), layer 1 above it only at (5, 5). A click
// at (5, 5) therefore tests which layer wins, while (6, 6) reaches the bottom layer alone. Every
// test starts with the pick tool active.
class PickLayerTest : public UtilityToolTest
{
protected:
    void SetUp() override
    {
        UtilityToolTest::SetUp();
        frameOf(1).setPixel(5, 5, 7);
        frameOf(2).setPixel(5, 5, 9);
        frameOf(2).setPixel(6, 6, 9);
        manager().setActiveTool(tlPickLayer);
    }
};

TEST_F(PickLayerTest, AClickActivatesTheTopmostOpaqueLayerAndReturns)
{
    click(6, 6);
    EXPECT_EQ(layers().activeLayer(), layer(2));
    EXPECT_EQ(layers().getSelectedIds(), QStringList{layer(2)->id()});
    EXPECT_EQ(activeToolId(), tlPaintContinuous);

    // The successful pick handed control back to the paint tool, so the pick tool must be
    // activated again before the next click.
    manager().setActiveTool(tlPickLayer);
    click(5, 5);
    EXPECT_EQ(layers().activeLayer(), layer(1)) << "the middle layer covers the bottom one";

    manager().setActiveTool(tlPickLayer);
    click(20, 20);
    EXPECT_EQ(layers().activeLayer(), layer(1)) << "nothing opaque: no change";
    EXPECT_EQ(activeToolId(), tlPickLayer);
}

TEST_F(PickLayerTest, AClickInsideAMultiLayerSelectionKeepsIt)
{
    layers().setSelected({layer(0)->id(), layer(2)->id()});
    layers().storeSelectionStatesToLayers();
    click(6, 6);
    EXPECT_EQ(layers().activeLayer(), layer(2));
    // Without the selection made beforehand, the same click leaves only layer 2 selected, as in
    // the first test.
    EXPECT_EQ(layers().getSelectedIds().size(), 2);
}

TEST_F(PickLayerTest, ShiftClicksSelectAndDeselectAndTheToolStays)
{
    holdKey(Qt::Key_Shift, true);
    click(6, 6);
    EXPECT_TRUE(layer(2)->isSelected());
    EXPECT_TRUE(layers().getSelectedIds().contains(layer(2)->id()));
    EXPECT_EQ(layers().activeLayer(), layer(2));
    // The same pixel again takes the layer back out; its own flag and the id list must agree.
    click(6, 6);
    EXPECT_FALSE(layer(2)->isSelected());
    EXPECT_FALSE(layers().getSelectedIds().contains(layer(2)->id()));
    holdKey(Qt::Key_Shift, false);
    EXPECT_EQ(activeToolId(), tlPickLayer);
}

TEST_F(PickLayerTest, APickInsideACollapsedGroupOpensIt)
{
    TProjectLayer* group = layers().appendLayer(TProjectLayer::ltGroup);
    TProjectLayer* inside = layers().insertLayer(group, TProjectLayer::ltMultiFrame, true);
    ASSERT_NE(inside, nullptr);
    ASSERT_EQ(inside->parentId(), group->id());
    group->setOpened(false);
    // SetUp leaves (30, 30) alone, so the new layer is the one to be found there.
    inside->framePlanes()->getFrame(fctIndexedColor, 1)->setPixel(30, 30, 4);
    click(30, 30);
    EXPECT_EQ(layers().activeLayer(), inside);
    EXPECT_TRUE(group->isOpened());
}

} // namespace
