/*
 * Prepares one frame of a source set of planes at a time in a private single-frame set, either
 * through a processor or by plain copy, and can write such prepared frames out to other planes.
 * Setting the source, index or processor only records state; the frame handed out changes when
 * refresh runs, so refresh has to follow those calls. Storing steps the same active index and
 * prepared planes through the requested range. The list functions remember one frame index and
 * bring several providers back to it.
 */
#include "model/image/frame_provider.h"

#include <algorithm>

TStandardFrameProvider::TStandardFrameProvider() : FActiveFramePlanes(std::make_unique<TFramePlanes>(true)) {}

TStandardFrameProvider::~TStandardFrameProvider() = default;

void TStandardFrameProvider::setSourceFramePlanes(TFramePlanes* sourceFramePlanes, bool ownsData)
{
    // Keep owned planes alive when the same planes are handed over again.
    std::unique_ptr<TFramePlanes> previous = std::move(FOwnedSourceFramePlanes);
    // Releasing here stops previous from deleting the planes at the end of the function; with
    // ownsData false, ownership thereby leaves the provider.
    if (previous && previous.get() == sourceFramePlanes)
        previous.release();
    FSourceFramePlanes = sourceFramePlanes;
    if (ownsData && sourceFramePlanes != nullptr)
        FOwnedSourceFramePlanes.reset(sourceFramePlanes);
}

int32_t TStandardFrameProvider::getFrameCount() const
{
    return FSourceFramePlanes != nullptr ? FSourceFramePlanes->getFrameCount() : 0;
}

TPlaneTypeSet TStandardFrameProvider::getEnabledFramePlanes() const
{
    return FSourceFramePlanes != nullptr ? FSourceFramePlanes->getFramePlanes() : TPlaneTypeSet{};
}

TFrame* TStandardFrameProvider::getFrame(TFrameContainerType planeType) const
{
    return FActiveFramePlanes->getFrame(planeType, 1);
}

void TStandardFrameProvider::setActiveFrameIndex(int32_t index)
{
    FActiveFrameIndex = (index < 1 || index > getFrameCount()) ? 0 : index;
}

bool TStandardFrameProvider::hasValidActiveIndex() const
{
    // Checked again because the source may have been replaced by one with fewer frames since the
    // index was set.
    return FActiveFrameIndex >= 1 && FActiveFrameIndex <= getFrameCount();
}

void TStandardFrameProvider::refresh()
{
    if (FSourceFramePlanes == nullptr) {
        FActiveFramePlanes->clear();
        return;
    }
    // When the processor path returns false, the frame is shown unprocessed through the plain
    // copy.
    if (FFrameProcessor && refreshThroughProcessor())
        return;
    refreshByCopy();
}

bool TStandardFrameProvider::refreshThroughProcessor()
{
    const TFramePlanes& source = *FSourceFramePlanes;
    const int32_t outWidth = FFrameProcessor->getOutWidth(source.width());
    const int32_t outHeight = FFrameProcessor->getOutHeight(source.height());
    if (outWidth < 0 || outHeight < 0 || outWidth > TFrame::MaxRunLength || outHeight > TFrame::MaxRunLength)
        return false;
    // The planes must have the output size before the processor writes into frame 1.
    if (!FActiveFramePlanes->setDimensions(source.getFramePlanes(), outWidth, outHeight, 1))
        return false;
    if (hasValidActiveIndex())
        FFrameProcessor->process(source, FActiveFrameIndex, *FActiveFramePlanes, 1);
    else
        FActiveFramePlanes->clearFrame(1, FTransparentColorIndex);
    return true;
}

void TStandardFrameProvider::refreshByCopy()
{
    TFramePlanes& source = *FSourceFramePlanes;
    if (!FActiveFramePlanes->setDimensions(source.getFramePlanes(), source.width(), source.height(), 1))
        return;
    if (hasValidActiveIndex())
        source.copyFrame(FActiveFrameIndex, *FActiveFramePlanes, 1);
    else
        FActiveFramePlanes->clearFrame(1, FTransparentColorIndex);
}

void TStandardFrameProvider::store(TFramePlanes& targetFramePlanes, int32_t firstFrame, int32_t numFrames)
{
    const int32_t rememberedIndex = FActiveFrameIndex;
    const int32_t frameCount = getFrameCount();
    // Only frames that exist in the source are prepared and written; a range
    // starting beyond the last frame stores nothing.
    const int64_t start = std::max(firstFrame, 1);
    // The sum is taken in 64 bits so it cannot overflow. With firstFrame 3, numFrames 5 and 4
    // source frames, last is min(7, 4) = 4, so frames 3 and 4 are stored.
    const int64_t last = std::min<int64_t>(int64_t{firstFrame} + numFrames - 1, frameCount);

    for (int64_t n = start; n <= last; ++n) {
        const auto frameNumber = static_cast<int32_t>(n);
        setActiveFrameIndex(frameNumber);
        refresh();
        for (TFrameContainerType type : AllFrameContainerTypes) {
            if (!getEnabledFramePlanes().contains(type))
                continue;
            TFrame* prepared = getFrame(type);
            TFrame* target = targetFramePlanes.getFrame(type, frameNumber);
            if (prepared != nullptr && target != nullptr)
                prepared->copyTo(target, 0, 0);
        }
    }

    if (numFrames > 1) {
        setActiveFrameIndex(rememberedIndex);
        refresh();
    }
}

void TFrameProviderList::saveActiveFrameIndex()
{
    if (!FItems.empty())
        FSavedActiveFrameIndex = FItems.front()->getActiveFrameIndex();
}

void TFrameProviderList::restoreActiveFrameIndex()
{
    // 0 also results from saving while the first provider had no active frame; the providers then
    // stay where they are.
    if (FSavedActiveFrameIndex == 0)
        return;
    for (const TFrameProviderRef& provider : FItems) {
        provider->setActiveFrameIndex(FSavedActiveFrameIndex);
        provider->refresh();
    }
}
