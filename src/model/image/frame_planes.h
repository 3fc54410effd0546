#pragma once

// TFramePlanes: the pixels of a layer, brush, floating selection, clipboard
// image or image being read or written. One TFrameContainer per present plane
// type (colour indexes, optional alpha), all of one size, frame count and
// mode, driven in step.
//
// Three kinds: owning planes; a view of other planes that shares their
// containers (its size and frame count are copies taken when it was made);
// and one-frame planes around an existing colour frame and alpha frame that
// it does not own.
//
// Frame numbers start at 1. Changes that need memory (sizing, assigning,
// rotating, cropping, inserting) leave every plane as it was when they fail.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/boolean_map.h"
#include "base/item_movement.h"
#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/image/plane_types.h"

class TFramePlanes : public TNoParameterlessContructorObject
{
public:
    enum TScrollMode : int32_t { smLeft, smUp, smDown, smRight };

    // Empty owning planes.
    explicit TFramePlanes(bool singleFrameInstance);
    // A view that shares existingPlanes' containers.
    explicit TFramePlanes(TFramePlanes* existingPlanes);
    // One-frame planes around existing frames (either may be none).
    TFramePlanes(TFrame* existingColorFrame, TFrame* existingAlphaFrame);
    ~TFramePlanes() override;
    TFramePlanes(const TFramePlanes&) = delete;
    TFramePlanes& operator=(const TFramePlanes&) = delete;

    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    int32_t frameCount() const { return FFrameCount; }
    TPlaneTypeSet enabledPlaneTypes() const { return FEnabledPlaneTypes; }
    bool singleFrameInstance() const { return FSingleFrameInstance; }

    // --- Structure and size ------------------------------------------------------

    // Size 0 x 0, no frames, no planes.
    void clear();
    // Negative values throw "Invalid argument". Planes missing from the set
    // are removed, new ones created; new frames start with every pixel 0
    // (zeroed memory, not written here) and, in animation mode, continue the
    // palette of the last existing frame. False, with everything unchanged,
    // when the memory cannot be had.
    bool setDimensions(TPlaneTypeSet enabledPlaneTypes, int32_t width, int32_t height, int32_t frameCount);
    bool setFrameCount(int32_t frameCount);
    // The added frames take the transparent colour (index 0 for -1) and
    // alpha 0, or stay 0 for the caller to fill when Unset; frames that stay
    // keep their pixels.
    bool setFrameCount(int32_t frameCount, int32_t transparentColorEntry,
                       TNewFramePixels pixels = TNewFramePixels::Cleared);
    // Becomes a copy of the other planes; false (unchanged) without memory.
    bool assign(const TFramePlanes& otherPlanes);
    // Becomes what the other planes were, as assign does but taking their
    // frames instead of copying them; the other planes are left with this
    // one's former frames where both had a plane, and are to be dropped.
    void takeContent(TFramePlanes& otherPlanes);
    std::unique_ptr<TFramePlanes> clone() const;

    TFrameContainer* getPlane(TFrameContainerType planeType) const;
    void removePlane(TFrameContainerType planeType);
    bool contains(TFrameContainerType planeType) const;
    TPlaneTypeSet getFramePlanes() const { return FEnabledPlaneTypes; }
    int32_t getFrameCount() const { return FFrameCount; }
    // None when the plane is absent.
    TFrame* getFrame(TFrameContainerType planeType, int32_t index) const;
    // The current table of colour frame 1; none without one.
    TRGBTable8* getRootRGBTablePtr() const;
    TRectangle getSizeAsRectangle() const;
    void updateSizeInfo();
    void turnIntoSingleImage(int32_t frameIndexToCopy);
    // False (still single image) when the copies cannot be had.
    bool turnIntoAnimation();
    void setPalette(TFrameContainerType planeType, const TRGBTable8& rgbTable);

    // --- Frames ----------------------------------------------------------------------

    // A new frame in every plane, every pixel 0, with the table of the frame
    // before it (or after it, for a new frame 1). False (unchanged) without memory.
    bool insertFrame(int32_t frameIndexToInsertBefore);
    void removeFrame(int32_t frameIndex);
    void swapFrames(int32_t index1, int32_t index2);
    // Exchanges frame objects with other planes, plane by plane.
    void swapFrames(int32_t frameIndex, TFramePlanes& otherFramePlanes, int32_t otherFrameIndex);
    void revertFrames(int32_t firstFrame, int32_t lastFrame);
    void moveFrames(const TItemMovement& movement, bool reverse);
    // Colour frame filled with transparentColorEntry (0 for -1), alpha with 0.
    void clearFrame(int32_t frameIndex, int32_t transparentColorEntry);
    void clearFrames(int32_t transparentColorEntry);
    void clearFrames(int32_t firstFrame, int32_t lastFrame, int32_t transparentColorEntry);
    // Takes the other planes' tables and clears every frame.
    void clearFrames(const TFramePlanes& otherPlanes, int32_t transparentColorEntry);
    // Each frame takes the tables of the other planes' frame of its number
    // (nothing unless both have the same planes and frame count).
    void takePalettes(const TFramePlanes& otherPlanes);
    // Clears, in both planes, the pixels under the selection placed at (0, 0)
    // or at selectionPos.
    void clearFrame(int32_t frameIndex, const TBooleanMap& selection, int32_t transparentColorEntry);
    void clearFrame(int32_t frameIndex, const TBooleanMap& selection, const TPoint& selectionPos,
                    int32_t transparentColorEntry);
    void clearFrames(const TBooleanMap& selection, int32_t transparentColorEntry);
    void fillArea(int32_t frameIndex, const TRectangle& area, uint8_t color, uint8_t alpha);
    void flipFrames(TFlipMode mode);
    void flipFrames(const std::vector<int32_t>& frameIndexes, TFlipMode mode);
    // False (unchanged) without memory.
    bool rotateFrames(TRotationMode rotation);
    // Nothing (true) for an empty area; false (unchanged) without memory.
    bool crop(const TRectangle& area);
    // One frame, or all for frame -1.
    void scrollLeft(const TRectangle& area, int32_t frame);
    void scrollRight(const TRectangle& area, int32_t frame);
    void scrollUp(const TRectangle& area, int32_t frame);
    void scrollDown(const TRectangle& area, int32_t frame);
    void scroll(TScrollMode mode, const TRectangle& area, int32_t firstFrame, int32_t lastFrame);
    void scroll(TScrollMode mode, const TRectangle& area, const std::vector<int32_t>& frameIndexes);

    // --- Copies (each plane of the source into the same plane of the destination) --

    void copyFrame(int32_t sourceIndex, int32_t destIndex);
    void copyFrame(int32_t sourceIndex, int32_t destIndex, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void copyFrame(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex, int32_t originX,
                   int32_t originY);
    void copyFrame(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex,
                   const TRectangle& sourceArea, const TPoint& destOrigin);
    void copyFrame(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex, const TRectangle& area);
    void copyFrame(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex);
    void copyFrames(int32_t sourceStartFrameIndex, int32_t numFrames, TFramePlanes& destFramePlanes,
                    int32_t destStartFrameIndex, const TPoint& destOrigin);
    void copyFrames(int32_t sourceStartFrameIndex, int32_t numFrames, TFramePlanes& destFramePlanes,
                    int32_t destStartFrameIndex);

private:
    // The present planes in the order of their type numbers.
    std::vector<TFrameContainer*> presentPlanes() const;
    int32_t lastVisitedFrame() const;
    void clearFramePixels(int32_t frameIndex, int32_t transparentColorEntry);
    void scrollFrame(TScrollMode mode, const TRectangle& area, int32_t frame);
    void adoptPlane(TFrameContainerType planeType, std::unique_ptr<TFrameContainer> container);

    std::array<TFrameContainer*, PlaneTypeSlotCount> FPlanes{};
    // The containers this object made or was given to keep; a view's shared
    // containers are not among them.
    std::array<std::unique_ptr<TFrameContainer>, PlaneTypeSlotCount> FOwnedPlanes;
    TPlaneTypeSet FEnabledPlaneTypes;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FFrameCount = 0;
    bool FSingleFrameInstance = false;
};
