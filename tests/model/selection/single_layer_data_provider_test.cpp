/*
 * Tests a provider that presents one set of frames as if it were a layered source. By default it
 * answers to any layer id; once told to follow a layer stack it answers to the id of the active
 * layer and to no other. A frame processor can be put in between, which changes the reported size
 * at the next refresh.
 */
#include "model/selection/single_layer_data_provider.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/imaging/scale3x_frame_processor.h"
#include "support/frame_provider_test_support.h"
#include "selection_test_support.h"

class SingleLayerDataProviderTest : public SelectionTestBase
{
protected:
    void SetUp() override
    {
        SelectionTestBase::SetUp();
        planes = NumberedPlanes(4, 2, 3);
        frames = std::make_shared<TStandardFrameProvider>();
        // The provider gets a plain pointer, so planes is declared before frames and is destroyed
        // after it.
        frames->setSourceFramePlanes(planes.get(), false);
        frames->refresh();
    }

    std::unique_ptr<TFramePlanes> planes;
    std::shared_ptr<TStandardFrameProvider> frames;
};

TEST_F(SingleLayerDataProviderTest, OneUnnamedLayerAnsweringEveryId)
{
    TSingleLayerDataProvider provider(frames);
    EXPECT_EQ(provider.getLayerIds(), QStringList{QString()});
    EXPECT_EQ(provider.getFrames(QString()), frames);
    EXPECT_EQ(provider.getFrames(QStringLiteral("any")), frames);
    EXPECT_EQ(provider.getWidth(), 4);
    EXPECT_EQ(provider.getHeight(), 2);
    EXPECT_EQ(provider.getEnabledFramePlanes(), (TPlaneTypeSet{fctIndexedColor, fctAlpha}));
}

TEST_F(SingleLayerDataProviderTest, FollowingTheActiveLayerAnswersOnlyItsId)
{
    TProject& project = makeProject(8, 8);
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* first = stack.activeLayer();
    TSingleLayerDataProvider provider(frames);
    provider.followActiveLayer(&stack);
    EXPECT_EQ(provider.getLayerIds(), QStringList{first->id()});
    EXPECT_EQ(provider.getFrames(first->id()), frames);

    TProjectLayer* second = stack.appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_NE(second, nullptr);
    stack.setActiveLayer(second, false);
    ASSERT_NE(first->id(), second->id());
    // The stack is consulted at each query: the change of active layer shows without another
    // followActiveLayer() call.
    EXPECT_EQ(provider.getFrames(first->id()), nullptr);
    EXPECT_EQ(provider.getLayerIds(), QStringList{second->id()});
    EXPECT_EQ(provider.getFrames(second->id()), frames);

    provider.followActiveLayer(nullptr);
    // Without a stack the provider is back to answering every id, including that of a layer that
    // is no longer active.
    EXPECT_EQ(provider.getFrames(first->id()), frames);
}

TEST_F(SingleLayerDataProviderTest, AFrameProcessorChangesTheSizeAfterRefresh)
{
    TSingleLayerDataProvider provider(frames);
    provider.setFrameProcessor(std::make_shared<TScale3xFrameProcessor>());
    // The processor is set but the size is still the old one; refresh() applies it, giving 4 * 3 =
    // 12 by 2 * 3 = 6. Removing the processor needs a refresh in the same way.
    EXPECT_EQ(provider.getWidth(), 4);
    provider.refresh();
    EXPECT_EQ(provider.getWidth(), 12);
    EXPECT_EQ(provider.getHeight(), 6);
    provider.setFrameProcessor(nullptr);
    provider.refresh();
    EXPECT_EQ(provider.getWidth(), 4);
}
