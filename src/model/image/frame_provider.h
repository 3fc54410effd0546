#pragma once

// Frame providers hand out one frame of a set of frame planes at a time (the
// active frame), optionally passed through a frame processor that turns it
// into another image. Tools and dialogs that work on every frame of a brush or
// floating selection step a provider through the frames and write processed
// frames back with store.
//
// Providers and processors are shared: they live while references to them exist.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/image/plane_types.h"

// Turns frames of one set of planes into frames of another (of the output size).
class IFrameProcessor
{
public:
    virtual ~IFrameProcessor() = default;

    virtual int32_t getOutWidth(int32_t inWidth) const = 0;
    virtual int32_t getOutHeight(int32_t inHeight) const = 0;
    // Frame sourceIndex of every plane into frame destIndex of the same plane.
    virtual void process(const TFramePlanes& sourceFramePlanes, int32_t sourceIndex, TFramePlanes& destFramePlanes,
                         int32_t destIndex) const = 0;
    // Every frame.
    virtual void process(const TFramePlanes& sourceFramePlanes, TFramePlanes& destFramePlanes) const = 0;
};

using TFrameProcessorRef = std::shared_ptr<IFrameProcessor>;

class IFrameProvider
{
public:
    virtual ~IFrameProvider() = default;

    virtual void setSourceFramePlanes(TFramePlanes* sourceFramePlanes, bool ownsData) = 0;
    virtual TFramePlanes* getSourceFramePlanes() const = 0;
    virtual int32_t getFrameCount() const = 0;
    virtual TPlaneTypeSet getEnabledFramePlanes() const = 0;
    // Frame 1 of the prepared active planes; none when the plane is absent.
    virtual TFrame* getFrame(TFrameContainerType planeType) const = 0;
    virtual int32_t getActiveFrameIndex() const = 0;
    virtual void setActiveFrameIndex(int32_t index) = 0;
    virtual int32_t getFrameWidth() const = 0;
    virtual int32_t getFrameHeight() const = 0;
    virtual int32_t getTransparentColorIndex() const = 0;
    virtual void setTransparentColorIndex(int32_t index) = 0;
    virtual void setFrameProcessor(TFrameProcessorRef frameProcessor) = 0;
    virtual void store(TFramePlanes& targetFramePlanes, int32_t firstFrame, int32_t numFrames) = 0;
    virtual void refresh() = 0;
};

using TFrameProviderRef = std::shared_ptr<IFrameProvider>;

class TStandardFrameProvider : public IFrameProvider
{
public:
    TStandardFrameProvider();
    ~TStandardFrameProvider() override;
    TStandardFrameProvider(const TStandardFrameProvider&) = delete;
    TStandardFrameProvider& operator=(const TStandardFrameProvider&) = delete;

    // Nothing is prepared until refresh. Planes owned before are freed when
    // they are replaced by others.
    void setSourceFramePlanes(TFramePlanes* sourceFramePlanes, bool ownsData) override;
    TFramePlanes* getSourceFramePlanes() const override { return FSourceFramePlanes; }
    int32_t getFrameCount() const override;
    TPlaneTypeSet getEnabledFramePlanes() const override;
    TFrame* getFrame(TFrameContainerType planeType) const override;
    int32_t getActiveFrameIndex() const override { return FActiveFrameIndex; }
    // An index outside 1..frame count becomes 0 (no active frame); no refresh.
    void setActiveFrameIndex(int32_t index) override;
    int32_t getFrameWidth() const override { return FActiveFramePlanes->width(); }
    int32_t getFrameHeight() const override { return FActiveFramePlanes->height(); }
    int32_t getTransparentColorIndex() const override { return FTransparentColorIndex; }
    void setTransparentColorIndex(int32_t index) override { FTransparentColorIndex = index; }
    // No refresh.
    void setFrameProcessor(TFrameProcessorRef frameProcessor) override { FFrameProcessor = std::move(frameProcessor); }
    // Prepares and copies frames firstFrame .. firstFrame + numFrames - 1 (those
    // that exist in the source and the target) to the same frame numbers of the
    // target. Afterwards the provider is back on its frame when more than one
    // frame was asked for, else on the stored frame.
    void store(TFramePlanes& targetFramePlanes, int32_t firstFrame, int32_t numFrames) override;
    // Prepares the active planes from the active source frame, through the
    // processor when one is set; cleared with the transparent index when no
    // frame is active.
    void refresh() override;

private:
    bool hasValidActiveIndex() const;
    // True when the processor's output planes could be dimensioned and filled.
    bool refreshThroughProcessor();
    void refreshByCopy();

    TFramePlanes* FSourceFramePlanes = nullptr;
    std::unique_ptr<TFramePlanes> FOwnedSourceFramePlanes;
    int32_t FActiveFrameIndex = 1;
    int32_t FTransparentColorIndex = -1;
    std::unique_ptr<TFramePlanes> FActiveFramePlanes;
    TFrameProcessorRef FFrameProcessor;
};

// Several providers kept on the same frame.
class TFrameProviderList
{
public:
    void add(TFrameProviderRef provider) { FItems.push_back(std::move(provider)); }
    void clear() { FItems.clear(); }
    int32_t count() const { return static_cast<int32_t>(FItems.size()); }
    const TFrameProviderRef& operator[](int32_t index) const { return FItems.at(static_cast<size_t>(index)); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    // Remembers the first provider's active index.
    void saveActiveFrameIndex();
    // Moves every provider back to the remembered index and refreshes it;
    // nothing when none was remembered.
    void restoreActiveFrameIndex();

private:
    std::vector<TFrameProviderRef> FItems;
    int32_t FSavedActiveFrameIndex = 0;
};
