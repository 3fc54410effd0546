/*
 * Checks a provider that hands out a prepared copy of one frame from a source with several. The
 * tests share one cycle: set the active index, call refresh to prepare the pixels, then read the
 * prepared frame. Store runs that preparation over a range of frames and writes the results into
 * target planes. Frame numbers count from 1, and an active index of 0 stands for no frame. The
 * last two tests build their own providers, to pin down who owns the source planes and how a list
 * hands one saved index to its providers.
 */
#include "model/image/frame_provider.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/frame_provider_test_support.h"

namespace {

TEST_F(FrameProviderTest, StartsOnFrameOneWithoutPreparedPixels)
{
    EXPECT_EQ(provider->getActiveFrameIndex(), 1);
    EXPECT_EQ(provider->getTransparentColorIndex(), -1);
    EXPECT_EQ(provider->getFrameCount(), 5);
    EXPECT_EQ(provider->getEnabledFramePlanes(), (TPlaneTypeSet{fctIndexedColor, fctAlpha}));
    // The source already reports five frames, yet the width stays 0 because nothing is prepared
    // before the first refresh.
    EXPECT_EQ(provider->getFrameWidth(), 0);
}

TEST_F(FrameProviderTest, RefreshPreparesACopyOfTheActiveFrame)
{
    provider->setActiveFrameIndex(3);
    provider->refresh();
    TFrame* color = provider->getFrame(fctIndexedColor);
    ASSERT_NE(color, nullptr);
    EXPECT_NE(color, source->getFrame(fctIndexedColor, 3));
    EXPECT_EQ(provider->getFrameWidth(), 3);
    EXPECT_EQ(provider->getFrameHeight(), 2);
    EXPECT_TRUE(color->equals(*source->getFrame(fctIndexedColor, 3)));
    // In the source, frame n holds n in its colour plane and 10 * n in its alpha plane, so frame 3
    // gives 30 in its 3 * 2 = 6 pixels.
    EXPECT_EQ(CountOf(*provider->getFrame(fctAlpha), 30), 6);

    // The prepared frame is a copy: painting it leaves the source alone.
    color->fill(99);
    EXPECT_EQ(source->getFrame(fctIndexedColor, 3)->getPixel(0, 0), 3);
}

TEST_F(FrameProviderTest, IndexOutsideTheFramesGivesAClearedFrame)
{
    struct Case
    {
        int32_t index;
        int32_t transparent;
        uint8_t expectedColor;
    };
    // Zero, a negative number and one past the five frames end up as index 0. Without a
    // transparent index (-1) the cleared colour is 0, otherwise it is the transparent index
    // itself.
    for (const Case& c : {Case{0, -1, 0}, Case{-4, 7, 7}, Case{6, 9, 9}}) {
        SCOPED_TRACE(c.index);
        provider->setTransparentColorIndex(c.transparent);
        provider->setActiveFrameIndex(c.index);
        EXPECT_EQ(provider->getActiveFrameIndex(), 0);
        provider->refresh();
        // The cleared frame keeps the size of the source frames, so callers need no special case
        // for it.
        EXPECT_EQ(provider->getFrameWidth(), 3);
        EXPECT_EQ(CountOf(*provider->getFrame(fctIndexedColor), c.expectedColor), 6);
        EXPECT_EQ(CountOf(*provider->getFrame(fctAlpha), 0), 6);
    }
}

TEST_F(FrameProviderTest, SettingTheIndexDoesNotRefresh)
{
    provider->refresh();
    provider->setActiveFrameIndex(4);
    // The pixels still come from frame 1, which was active when refresh ran.
    EXPECT_EQ(provider->getFrame(fctIndexedColor)->getPixel(0, 0), 1);
}

// A processor whose output cannot be held falls back to a plain copy.
class TOversizeProcessor : public IFrameProcessor
{
public:
    // Wider than the 32000 pixels that TFrame::resize accepts.
    int32_t getOutWidth(int32_t) const override { return 100000; }
    int32_t getOutHeight(int32_t inHeight) const override { return inHeight; }
    void process(const TFramePlanes&, int32_t, TFramePlanes&, int32_t) const override { ++calls; }
    void process(const TFramePlanes&, TFramePlanes&) const override { ++calls; }
    mutable int32_t calls = 0;
};

TEST_F(FrameProviderTest, UnusableProcessorOutputFallsBackToACopy)
{
    auto processor = std::make_shared<TOversizeProcessor>();
    provider->setFrameProcessor(processor);
    provider->setActiveFrameIndex(2);
    provider->refresh();
    // Both process overloads count here, so 0 means the processor was passed over before it got
    // any pixels.
    EXPECT_EQ(processor->calls, 0);
    EXPECT_EQ(provider->getFrameWidth(), 3);
    EXPECT_EQ(CountOf(*provider->getFrame(fctIndexedColor), 2), 6);
}

TEST_F(FrameProviderTest, StoreOfSeveralFramesReturnsToTheActiveFrame)
{
    auto target = NumberedPlanes(3, 2, 5);
    // No source frame contains 77, so a 77 found later marks a target frame that store left alone.
    for (int32_t n = 1; n <= 5; ++n)
        target->getFrame(fctIndexedColor, n)->fill(77);
    provider->setActiveFrameIndex(5);
    provider->refresh();

    // The arguments are a first frame and a count: 2 and 3 cover frames 2, 3 and 4.
    provider->store(*target, 2, 3);

    for (int32_t n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const bool stored = n >= 2 && n <= 4;
        EXPECT_EQ(target->getFrame(fctIndexedColor, n)->getPixel(2, 1), stored ? n : 77);
    }
    EXPECT_EQ(target->getFrame(fctAlpha, 3)->getPixel(0, 0), 30);
    EXPECT_EQ(target->getFrame(fctIndexedColor, 3)->getRgbTableEntry(3).green, 3);
    EXPECT_EQ(provider->getActiveFrameIndex(), 5);
    // Index and prepared pixels must both be back on frame 5, or a reader would see frame 4 under
    // index 5.
    EXPECT_EQ(provider->getFrame(fctIndexedColor)->getPixel(0, 0), 5);
}

TEST_F(FrameProviderTest, StoreOfOneFrameStaysOnIt)
{
    auto target = NumberedPlanes(3, 2, 5);
    target->getFrame(fctIndexedColor, 4)->fill(77);
    provider->store(*target, 4, 1);
    EXPECT_EQ(target->getFrame(fctIndexedColor, 4)->getPixel(0, 0), 4);
    // The provider started on frame 1 and is left on frame 4. Going back is only expected after a
    // store of several frames.
    EXPECT_EQ(provider->getActiveFrameIndex(), 4);
}

TEST_F(FrameProviderTest, StoreClipsTheRangeToTheSourceFrames)
{
    // Seven target frames for five source frames, so that a write beyond the source would have
    // somewhere to land and be seen.
    auto target = NumberedPlanes(3, 2, 7);
    for (int32_t n = 1; n <= 7; ++n)
        target->getFrame(fctIndexedColor, n)->fill(77);

    provider->store(*target, 4, 10); // frames 4 and 5 exist
    EXPECT_EQ(target->getFrame(fctIndexedColor, 5)->getPixel(0, 0), 5);
    EXPECT_EQ(target->getFrame(fctIndexedColor, 6)->getPixel(0, 0), 77);

    provider->store(*target, 6, 2); // beyond the source: nothing, no cleared frames
    EXPECT_EQ(target->getFrame(fctIndexedColor, 6)->getPixel(0, 0), 77);
    EXPECT_EQ(target->getFrame(fctIndexedColor, 7)->getPixel(0, 0), 77);

    provider->store(*target, 0, 2); // frame 0 does not exist; frame 1 does
    EXPECT_EQ(target->getFrame(fctIndexedColor, 1)->getPixel(0, 0), 1);
}

TEST(FrameProviderOwnershipTest, OwnedPlanesLiveAsLongAsTheProvider)
{
    auto provider = std::make_shared<TStandardFrameProvider>();
    TFramePlanes* first = NumberedPlanes(2, 2, 1).release();
    // With true the provider takes ownership, which is why the pointer was released from its
    // unique_ptr; two owners would delete the planes twice.
    provider->setSourceFramePlanes(first, true);
    provider->setSourceFramePlanes(first, true); // handed over again: kept
    // Reads the planes after the repeated handover; had that call deleted its own argument, this
    // would touch freed memory.
    provider->refresh();
    EXPECT_EQ(provider->getFrame(fctIndexedColor)->getPixel(1, 1), 1);

    provider->setSourceFramePlanes(NumberedPlanes(2, 2, 3).release(), true); // frees the first
    EXPECT_EQ(provider->getFrameCount(), 3);

    TFrameProviderRef shared = provider;
    provider.reset();
    EXPECT_EQ(shared->getFrameCount(), 3);
}

TEST(FrameProviderListTest, RestoreMovesEveryProviderToTheSavedFrame)
{
    // Both sets of planes are declared before the list, so they outlive the providers that only
    // borrow them.
    auto planesA = NumberedPlanes(2, 2, 4);
    auto planesB = NumberedPlanes(2, 2, 4, false);
    TFrameProviderList list;
    for (TFramePlanes* planes : {planesA.get(), planesB.get()}) {
        auto provider = std::make_shared<TStandardFrameProvider>();
        provider->setSourceFramePlanes(planes, false);
        list.add(provider);
    }

    list.restoreActiveFrameIndex(); // nothing saved yet
    // Restoring with nothing saved does not even refresh, so no frame has been prepared.
    EXPECT_EQ(list[0]->getFrameWidth(), 0);

    list[0]->setActiveFrameIndex(3);
    // The second provider is still on frame 1 here, so the 3 that both get back can only come from
    // the first one.
    list.saveActiveFrameIndex();
    list[0]->setActiveFrameIndex(1);
    list[1]->setActiveFrameIndex(2);
    list.restoreActiveFrameIndex();
    for (const TFrameProviderRef& provider : list) {
        EXPECT_EQ(provider->getActiveFrameIndex(), 3);
        // No refresh is called in this test, so the pixels show that restoring prepares the frame
        // as well as setting the index.
        EXPECT_EQ(provider->getFrame(fctIndexedColor)->getPixel(0, 0), 3);
    }
    EXPECT_EQ(list[1]->getFrame(fctAlpha), nullptr);
}

} // namespace
