#pragma once

// TFrameContainer: the frames of one plane of a layer, brush or image, all of
// one size, addressed by frame numbers from 1 (slot 0 is always empty).
//
// In animation mode the container owns one frame per number. In single-image
// mode every number refers to one shared frame, which the container frees
// when its last reference goes. A container made around an existing frame
// never frees that frame.
//
// Operations that need new pixel blocks (sizing, assigning, rotating,
// cropping) stage the new content first and change nothing when memory runs
// short.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/item_movement.h"
#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/frame.h"
#include "model/image/plane_types.h"

using TFrameArray = std::vector<TFrame*>;

class TFrameContainer : public TNoParameterlessContructorObject
{
public:
    // New content prepared for a container and installed by commit. Frees what
    // it still holds when it is dropped uncommitted.
    class TPendingChange
    {
    public:
        TPendingChange() = default;
        TPendingChange(TPendingChange&&) noexcept = default;
        TPendingChange& operator=(TPendingChange&&) noexcept = default;

    private:
        friend class TFrameContainer;
        int32_t FWidth = 0;
        int32_t FHeight = 0;
        int32_t FFrameCount = 0;
        // Per slot: the content the slot takes on commit; none keeps it.
        std::vector<std::unique_ptr<TFrame>> FContent;
    };

    explicit TFrameContainer(bool singleFrameInstance);
    // Animation mode with existingFrame as frame 1, not owned.
    explicit TFrameContainer(TFrame* existingFrame);
    ~TFrameContainer() override;
    TFrameContainer(const TFrameContainer&) = delete;
    TFrameContainer& operator=(const TFrameContainer&) = delete;

    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    int32_t frameCount() const { return static_cast<int32_t>(FFrames.size()) - 1; }
    TFrameContainerType containerType() const { return FContainerType; }
    void setContainerType(TFrameContainerType type) { FContainerType = type; }
    bool singleFrameInstance() const { return FSingleFrameInstance; }

    // --- Structure -------------------------------------------------------------

    // No frames, size 0 x 0.
    void clear();
    // Negative values throw "Invalid argument". New frames start with every
    // pixel 0; frames that change size lose their pixels. False, with the
    // container unchanged, when the memory cannot be had.
    bool setDimensions(int32_t width, int32_t height, int32_t frameCount);
    bool setFrameCount(int32_t frameCount);
    // Becomes a copy of the other container (mode, type, size, frames); false
    // and unchanged when the memory cannot be had.
    bool assign(const TFrameContainer& otherContainer);
    std::unique_ptr<TFrameContainer> clone() const;
    // Exchanges mode, type, size and frames with another container; each keeps
    // its own equal-palettes flag.
    void swapContent(TFrameContainer& other);

    // Two-step changes, so that several containers change together or not at
    // all: prepare on each, then commit on each. Frames made by
    // prepareDimensions have every pixel 0.
    bool prepareDimensions(int32_t width, int32_t height, int32_t frameCount, TPendingChange& pending) const;
    bool prepareRotation(TRotationMode rotation, TPendingChange& pending) const;
    bool prepareCrop(const TRectangle& area, TPendingChange& pending) const;
    void commit(TPendingChange& pending);

    // --- Frames ------------------------------------------------------------------

    // Slot 0 gives none; a number outside 0..frameCount throws.
    TFrame* getFrame(int32_t index) const;
    // Puts frame at index, freeing the replaced frame unless the caller keeps
    // it (requireReplacedFrameInstance). Throws in single-image mode.
    void setFrame(int32_t index, TFrame* frame, bool requireReplacedFrameInstance);
    // Before 1..frameCount + 1 (else "Invalid argument"). The new frame has
    // every pixel 0; false (unchanged) when it cannot be sized.
    bool insertFrame(int32_t frameIndexToInsertBefore);
    // 1..frameCount, else "Invalid argument".
    void removeFrame(int32_t index);
    void swapFrames(int32_t index1, int32_t index2);
    // Replays recorded frame moves, or undoes them when reverse.
    void moveFrames(const TItemMovement& movement, bool reverse);
    // Swaps width and height for quarter turns; false (unchanged) when the
    // memory cannot be had.
    bool rotateFrames(TRotationMode rotation);
    // Nothing (true) for an empty area; false (unchanged) without memory.
    bool crop(const TRectangle& area);
    // One-pixel wrap-around scrolls of one frame, or of all for frame -1.
    void scrollLeft(const TRectangle& area, int32_t frame);
    void scrollRight(const TRectangle& area, int32_t frame);
    void scrollUp(const TRectangle& area, int32_t frame);
    void scrollDown(const TRectangle& area, int32_t frame);
    void fillFrames(uint8_t value);
    void fillFrames(int32_t firstFrame, int32_t frameCount, uint8_t value);
    void turnIntoSingleImage(int32_t frameIndexToCopy);
    // Every frame number gets its own copy of the image; false (still single
    // image) when the copies cannot be had.
    bool turnIntoAnimation();

    // --- Colours -------------------------------------------------------------------

    // Into one frame or, with -1 or equal palettes, into all. An alpha
    // container turns the entries into grays first.
    void setPalette(int32_t frameIndex, const TRGBTable8& source, TFramePaletteStorageMode storageMode);
    void remapColors(int32_t transparentColor);
    void replace(uint8_t colorIndexToReplace, uint8_t replacement);
    bool isPalettesEqual() const;
    void setPalettesEqual(bool equalFlag);
    bool scanIfPalettesEqual() const;
    bool scanIfPalettesEqual(int32_t startFrame, int32_t endFrame) const;
    void updateEqualPalettesFlagByScan();
    int32_t getMostUsedColorIndex() const;
    int32_t getMostUsedTopLeftColorIndex() const;

    TFrameArray getAsArray() const { return FFrames; }
    // Takes the size from frame 1 when there is one.
    void updateSizeInfo();

private:
    // The frame numbers an operation on every frame visits.
    int32_t lastVisitedSlot() const;
    void checkIndex(int32_t index) const;
    // Frees a frame unless it is the one the container was made around.
    void disposeFrame(TFrame* frame);
    void removeSlot(int32_t index);
    template <typename Operation>
    void forFrames(int32_t frame, Operation operation);

    std::vector<TFrame*> FFrames{nullptr};
    TFrameContainerType FContainerType = fctIndexedColor;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    bool FPalettesEqual = true;
    bool FSingleFrameInstance = false;
    // The frame the container was made around: never freed here.
    TFrame* FForeignFrame = nullptr;
};
