/*
 * Keeps the colour, alpha and other planes of one picture in step, so that they share one size,
 * one frame count and one mode. FPlanes holds the containers the methods work on and FOwnedPlanes
 * those that this object frees; a view made from other planes fills only the first. Calls on
 * frames pass to each present plane. Changes that need memory are first prepared or copied for all
 * planes and then installed, or are undone on planes already changed, before the shared size,
 * count and mode are updated. In single-image mode all frame numbers show one frame, so loops must
 * touch it only once.
 */
#include "model/image/frame_planes.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "model/color/gray_ramp.h"

namespace
{
// Gives the index that cleared colour pixels take: -1 means that there is no transparent colour
// and selects index 0.
uint8_t ClearIndex(int32_t transparentColorEntry)
{
    return transparentColorEntry == -1 ? 0 : static_cast<uint8_t>(transparentColorEntry);
}
} // namespace

// Starts without planes and with size and count 0; setDimensions, assign or takeContent bring in
// the containers.
TFramePlanes::TFramePlanes(bool singleFrameInstance)
    : FSingleFrameInstance(singleFrameInstance)
{
}

// Makes a view: the container pointers are shared, but FOwnedPlanes stays empty, so destroying the
// view frees nothing and the owner must outlive it. Size, count and mode are copied once and do
// not follow later changes made through the owner.
TFramePlanes::TFramePlanes(TFramePlanes* existingPlanes)
{
    if (existingPlanes == nullptr)
        return;
    FPlanes = existingPlanes->FPlanes;
    FEnabledPlaneTypes = existingPlanes->FEnabledPlaneTypes;
    FWidth = existingPlanes->FWidth;
    FHeight = existingPlanes->FHeight;
    FFrameCount = existingPlanes->FFrameCount;
    FSingleFrameInstance = existingPlanes->FSingleFrameInstance;
}

// Wraps single frames as planes. The new containers belong to this object, the frames still belong
// to the caller and must outlive it. When both frames are given, the size is taken from the alpha
// frame, so the two are expected to match.
TFramePlanes::TFramePlanes(TFrame* existingColorFrame, TFrame* existingAlphaFrame)
{
    if (existingColorFrame != nullptr) {
        adoptPlane(fctIndexedColor, std::make_unique<TFrameContainer>(existingColorFrame));
        FWidth = existingColorFrame->width();
        FHeight = existingColorFrame->height();
    }
    if (existingAlphaFrame != nullptr) {
        auto alpha = std::make_unique<TFrameContainer>(existingAlphaFrame);
        // A container made around a frame starts as indexed colour, so the alpha type has to be
        // set explicitly.
        alpha->setContainerType(fctAlpha);
        adoptPlane(fctAlpha, std::move(alpha));
        FWidth = existingAlphaFrame->width();
        FHeight = existingAlphaFrame->height();
    }
    FFrameCount = 1;
}

TFramePlanes::~TFramePlanes()
{
    clear();
}

// ---------------------------------------------------------------------------
// Structure and size
// ---------------------------------------------------------------------------

std::vector<TFrameContainer*> TFramePlanes::presentPlanes() const
{
    // A plane counts as present only when its type is enabled and a container exists. The list
    // follows the order of AllFrameContainerTypes, and its pointers hold only until a plane is
    // removed or replaced.
    std::vector<TFrameContainer*> planes;
    for (TFrameContainerType type : AllFrameContainerTypes)
        if (FEnabledPlaneTypes.contains(type) && FPlanes[type] != nullptr)
            planes.push_back(FPlanes[type]);
    return planes;
}

// Last frame number that a loop over all frames should visit. With 10 frames in single-image mode
// it is 1, because all ten numbers show the same frame; without frames it is 0 and the loop does
// not run.
int32_t TFramePlanes::lastVisitedFrame() const
{
    return FSingleFrameInstance ? std::min(1, FFrameCount) : FFrameCount;
}

void TFramePlanes::adoptPlane(TFrameContainerType planeType, std::unique_ptr<TFrameContainer> container)
{
    // The plain pointer must be taken before the move, which empties container. A container owned
    // earlier in this slot is freed by the assignment that follows.
    FPlanes[planeType] = container.get();
    FOwnedPlanes[planeType] = std::move(container);
    FEnabledPlaneTypes.include(planeType);
}

// Frees the owned containers and forgets shared ones. The single-image mode is kept, so planes
// added later still follow it.
void TFramePlanes::clear()
{
    for (int32_t slot = 0; slot < PlaneTypeSlotCount; ++slot) {
        FPlanes[slot] = nullptr;
        FOwnedPlanes[slot].reset();
    }
    FEnabledPlaneTypes = TPlaneTypeSet();
    FWidth = 0;
    FHeight = 0;
    FFrameCount = 0;
}

// Brings all planes to the wanted types, size and frame count, creating missing planes and
// removing those no longer listed. Negative values throw, and a call that would change nothing
// returns true at once. On false the object is as it was.
bool TFramePlanes::setDimensions(TPlaneTypeSet enabledPlaneTypes, int32_t width, int32_t height, int32_t frameCount)
{
    if (width < 0 || height < 0 || frameCount < 0)
        throw std::invalid_argument("Invalid argument");
    if (enabledPlaneTypes == FEnabledPlaneTypes && width == FWidth && height == FHeight && frameCount == FFrameCount)
        return true;

    // Prepare every plane first, so that a shortage of memory changes nothing.
    struct TPlaneStep
    {
        TFrameContainerType type;
        TFrameContainer* container;
        std::unique_ptr<TFrameContainer> created;
        TFrameContainer::TPendingChange pending;
    };
    std::vector<TPlaneStep> steps;
    for (TFrameContainerType type : AllFrameContainerTypes) {
        if (!enabledPlaneTypes.contains(type))
            continue;
        TPlaneStep step{type, FPlanes[type], nullptr, {}};
        if (step.container == nullptr) {
            // A missing plane is built on the side and belongs to its step until it is adopted, so
            // a later failure frees it without this object ever having seen it.
            step.created = std::make_unique<TFrameContainer>(FSingleFrameInstance);
            step.created->setContainerType(type);
            step.container = step.created.get();
        }
        // Leaving here drops all steps, which frees the prepared content and the new containers;
        // the existing planes have not been touched yet.
        if (!step.container->prepareDimensions(width, height, frameCount, step.pending))
            return false;
        steps.push_back(std::move(step));
    }

    const int32_t previousCount = FFrameCount;
    // Planes are removed only once every preparation has succeeded, since their content cannot be
    // brought back.
    for (TFrameContainerType type : AllFrameContainerTypes)
        if (!enabledPlaneTypes.contains(type))
            removePlane(type);
    for (TPlaneStep& step : steps) {
        step.container->commit(step.pending);
        // Adopting moves only the ownership. The container itself stays where it is, so
        // step.container can still be used below.
        if (step.created != nullptr)
            adoptPlane(step.type, std::move(step.created));
        // New frames continue the palette of the last existing frame.
        if (previousCount > 0 && previousCount < frameCount && !FSingleFrameInstance) {
            // The table is copied before it is handed on. Growing from 3 to 5 frames gives frames
            // 4 and 5 the palette of frame 3. Single-image planes need none of this because the
            // added numbers show the existing frame.
            const TRGBTable8 table = *step.container->getFrame(previousCount)->getRgbTablePtr();
            for (int32_t i = previousCount + 1; i <= frameCount; ++i)
                step.container->getFrame(i)->setPalette(table, fpsOverrideBackup);
        }
    }
    FEnabledPlaneTypes = enabledPlaneTypes;
    FWidth = width;
    FHeight = height;
    FFrameCount = frameCount;
    return true;
}

bool TFramePlanes::setFrameCount(int32_t frameCount)
{
    return setDimensions(FEnabledPlaneTypes, FWidth, FHeight, frameCount);
}

bool TFramePlanes::setFrameCount(int32_t frameCount, int32_t transparentColorEntry, TNewFramePixels pixels)
{
    // Taken before setDimensions changes FFrameCount, as it marks where the added frames begin.
    const int32_t oldCount = FFrameCount;
    if (!setDimensions(FEnabledPlaneTypes, FWidth, FHeight, frameCount))
        return false;
    // Added frames start with every pixel 0: only another colour index is written.
    const uint8_t clearIndex = ClearIndex(transparentColorEntry);
    // Going from 3 to 5 frames with transparent entry 7 fills frames 4 and 5 of the colour plane
    // with 7. When the count shrinks or stays, the loop does not run. Alpha frames keep their
    // zeros.
    if (clearIndex != 0 && pixels == TNewFramePixels::Cleared && !FSingleFrameInstance)
        for (int32_t i = oldCount + 1; i <= frameCount; ++i)
            if (TFrame* colors = getFrame(fctIndexedColor, i))
                colors->fill(clearIndex);
    return true;
}

// Makes this object an independent copy of the other. All planes are copied first, so a shortage
// of memory returns false with nothing changed; only then are the copies installed.
bool TFramePlanes::assign(const TFramePlanes& otherPlanes)
{
    if (&otherPlanes == this)
        return true;
    std::array<std::unique_ptr<TFrameContainer>, PlaneTypeSlotCount> copies;
    for (TFrameContainerType type : AllFrameContainerTypes) {
        const TFrameContainer* source = otherPlanes.getPlane(type);
        // getPlane does not look at the enabled types, so contains is asked as well.
        if (source == nullptr || !otherPlanes.contains(type))
            continue;
        copies[type] = std::make_unique<TFrameContainer>(otherPlanes.FSingleFrameInstance);
        if (!copies[type]->assign(*source))
            return false;
    }
    for (TFrameContainerType type : AllFrameContainerTypes) {
        if (copies[type] == nullptr) {
            // A plane that the source lacks is dropped, so that both objects end with the same set
            // of planes.
            removePlane(type);
        } else if (FPlanes[type] != nullptr) {
            FPlanes[type]->swapContent(*copies[type]); // shared containers of a view change too
            FEnabledPlaneTypes.include(type);
        } else {
            adoptPlane(type, std::move(copies[type]));
        }
    }
    FWidth = otherPlanes.FWidth;
    FHeight = otherPlanes.FHeight;
    FFrameCount = otherPlanes.FFrameCount;
    FSingleFrameInstance = otherPlanes.FSingleFrameInstance;
    return true;
}

// Takes over the frames by exchanging container content instead of copying pixels, which is why it
// has no failure result, unlike assign. Afterwards the containers of otherPlanes hold the former
// content of this object's planes, or that of a new container where this object had none.
void TFramePlanes::takeContent(TFramePlanes& otherPlanes)
{
    if (&otherPlanes == this)
        return;
    for (TFrameContainerType type : AllFrameContainerTypes) {
        TFrameContainer* source = otherPlanes.contains(type) ? otherPlanes.getPlane(type) : nullptr;
        if (source == nullptr) {
            removePlane(type);
        } else if (FPlanes[type] != nullptr) {
            FPlanes[type]->swapContent(*source); // shared containers of a view change too
            FEnabledPlaneTypes.include(type);
        } else {
            auto taken = std::make_unique<TFrameContainer>(otherPlanes.FSingleFrameInstance);
            taken->swapContent(*source);
            adoptPlane(type, std::move(taken));
        }
    }
    FWidth = otherPlanes.FWidth;
    FHeight = otherPlanes.FHeight;
    FFrameCount = otherPlanes.FFrameCount;
    FSingleFrameInstance = otherPlanes.FSingleFrameInstance;
}

// Makes a full copy with containers of its own, even when this object is a view. Returns null when
// the memory cannot be had.
std::unique_ptr<TFramePlanes> TFramePlanes::clone() const
{
    auto copy = std::make_unique<TFramePlanes>(FSingleFrameInstance);
    if (!copy->assign(*this))
        return nullptr;
    return copy;
}

// Returns null for a type outside the slots or a slot without a container. It does not check
// whether the type is enabled; that is what contains tells.
TFrameContainer* TFramePlanes::getPlane(TFrameContainerType planeType) const
{
    if (planeType < 0 || planeType >= PlaneTypeSlotCount)
        return nullptr;
    return FPlanes[planeType];
}

void TFramePlanes::removePlane(TFrameContainerType planeType)
{
    if (planeType < 0 || planeType >= PlaneTypeSlotCount)
        return;
    // For a plane shared by a view only the pointer goes, and the container lives on with its
    // owner; an owned container is freed here.
    FPlanes[planeType] = nullptr;
    FOwnedPlanes[planeType].reset();
    FEnabledPlaneTypes.exclude(planeType);
}

bool TFramePlanes::contains(TFrameContainerType planeType) const
{
    return FEnabledPlaneTypes.contains(planeType);
}

// A missing plane gives null instead of an error, so callers can handle colour and alpha alike and
// skip what is not there. The range check on index is left to the container.
TFrame* TFramePlanes::getFrame(TFrameContainerType planeType, int32_t index) const
{
    TFrameContainer* plane = getPlane(planeType);
    return plane != nullptr ? plane->getFrame(index) : nullptr;
}

// Points at the live palette of the first colour frame, so writing through it changes that frame
// directly. The pointer is good only while that frame exists; null means no colour plane or no
// frames.
TRGBTable8* TFramePlanes::getRootRGBTablePtr() const
{
    TFrameContainer* colors = getPlane(fctIndexedColor);
    if (colors == nullptr || colors->frameCount() < 1)
        return nullptr;
    return colors->getFrame(1)->getRgbTablePtr();
}

TRectangle TFramePlanes::getSizeAsRectangle() const
{
    return TRectangle::fromValues(0, 0, FWidth, FHeight);
}

void TFramePlanes::updateSizeInfo()
{
    // The shared size follows the colour plane. It is needed after a change made in the containers
    // themselves, as in rotateFrames.
    if (TFrameContainer* colors = getPlane(fctIndexedColor)) {
        FWidth = colors->width();
        FHeight = colors->height();
    }
}

void TFramePlanes::turnIntoSingleImage(int32_t frameIndexToCopy)
{
    if (FSingleFrameInstance)
        return;
    for (TFrameContainer* plane : presentPlanes())
        plane->turnIntoSingleImage(frameIndexToCopy);
    // Set after all planes have switched, because this flag and the mode of each container must
    // agree. The frame count stays, as all numbers now show the chosen frame.
    FSingleFrameInstance = true;
}

bool TFramePlanes::turnIntoAnimation()
{
    if (!FSingleFrameInstance)
        return true;
    // Remembers the planes already converted. If a later one fails, they are turned back, so that
    // planes never differ in mode. Going back to frame 1 loses nothing, since each number had just
    // received a copy of the same image.
    std::vector<TFrameContainer*> done;
    for (TFrameContainer* plane : presentPlanes()) {
        if (!plane->turnIntoAnimation()) {
            for (TFrameContainer* changed : done)
                changed->turnIntoSingleImage(1);
            return false;
        }
        done.push_back(plane);
    }
    FSingleFrameInstance = false;
    return true;
}

void TFramePlanes::setPalette(TFrameContainerType planeType, const TRGBTable8& rgbTable)
{
    TFrameContainer* plane = getPlane(planeType);
    if (plane == nullptr)
        return;
    // The caller may pass the table of one of these very frames, for example through
    // getRootRGBTablePtr. The copy keeps the source steady while the frames' tables are replaced.
    const TRGBTable8 table = rgbTable;
    // A shared frame is visited once. A second visit would put the new table in the backup and
    // lose the former palette that remapColors depends on.
    const int32_t last = plane->singleFrameInstance() ? std::min(1, plane->frameCount()) : plane->frameCount();
    for (int32_t i = 1; i <= last; ++i)
        plane->getFrame(i)->setPalette(table, fpsBackupCurrent);
}

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

bool TFramePlanes::insertFrame(int32_t frameIndexToInsertBefore)
{
    // Planes that already have the new frame. They are put back when a later plane fails or
    // throws, so that all planes keep the same number of frames.
    std::vector<TFrameContainer*> done;
    auto undo = [&] {
        for (TFrameContainer* plane : done)
            plane->removeFrame(frameIndexToInsertBefore);
    };
    for (TFrameContainer* plane : presentPlanes()) {
        bool inserted = false;
        try {
            inserted = plane->insertFrame(frameIndexToInsertBefore);
        } catch (...) {
            // The container throws for a number outside its range. The planes are put back first
            // and the exception then goes on to the caller.
            undo();
            throw;
        }
        if (!inserted) {
            undo();
            return false;
        }
        done.push_back(plane);
        TFrame* frame = plane->getFrame(frameIndexToInsertBefore);
        // The new frame takes the palette of the one before it; at position 1 that is the former
        // first frame, now number 2. Inserting at 4 uses 3. When the new frame is the only one,
        // neighbour 2 exceeds the count and there is no palette to copy.
        const int32_t neighbour = frameIndexToInsertBefore > 1 ? frameIndexToInsertBefore - 1 : 2;
        if (neighbour <= plane->frameCount()) {
            if (plane->getFrame(neighbour) == frame)
                continue; // single image: the new number shows the same frame
            const TRGBTable8 table = *plane->getFrame(neighbour)->getRgbTablePtr();
            frame->setPalette(table, fpsOverrideBackup);
        } else if (plane->containerType() == fctAlpha) {
            // The first frame of an empty alpha plane: levels equal to indexes.
            frame->setPalette(CreateLinearGrayRampTable(), fpsOverrideBackup);
        }
    }
    // Counted once for the whole object, after every plane has accepted the frame.
    ++FFrameCount;
    return true;
}

void TFramePlanes::removeFrame(int32_t frameIndex)
{
    // A number outside the range is ignored here, since the containers would throw, possibly after
    // the loop had begun.
    if (frameIndex < 1 || frameIndex > FFrameCount)
        return;
    for (TFrameContainer* plane : presentPlanes())
        plane->removeFrame(frameIndex);
    --FFrameCount;
}

void TFramePlanes::swapFrames(int32_t index1, int32_t index2)
{
    // All numbers show the same frame in this mode, so there is nothing to exchange.
    if (FSingleFrameInstance)
        return;
    for (TFrameContainer* plane : presentPlanes())
        plane->swapFrames(index1, index2);
}

void TFramePlanes::swapFrames(int32_t frameIndex, TFramePlanes& otherFramePlanes, int32_t otherFrameIndex)
{
    // Frames of single-image planes cannot be replaced one by one.
    if (FSingleFrameInstance || otherFramePlanes.FSingleFrameInstance)
        return;
    // Exchanges the frames themselves rather than their pixels, plane by plane. A plane that
    // either side lacks, or in which one of the numbers does not exist, is passed over.
    for (TFrameContainerType type : AllFrameContainerTypes) {
        TFrameContainer* mine = contains(type) ? getPlane(type) : nullptr;
        TFrameContainer* theirs = otherFramePlanes.getPlane(type);
        if (mine == nullptr || theirs == nullptr)
            continue;
        if (frameIndex < 1 || frameIndex > mine->frameCount() || otherFrameIndex < 1 ||
            otherFrameIndex > theirs->frameCount())
            continue;
        TFrame* myFrame = mine->getFrame(frameIndex);
        TFrame* theirFrame = theirs->getFrame(otherFrameIndex);
        // Both pointers are fetched before the first setFrame, and true asks it to keep the
        // replaced frame. Otherwise myFrame would be freed before the other side could take it.
        mine->setFrame(frameIndex, theirFrame, true);
        theirs->setFrame(otherFrameIndex, myFrame, true);
    }
}

void TFramePlanes::revertFrames(int32_t firstFrame, int32_t lastFrame)
{
    if (FSingleFrameInstance)
        return;
    // Swaps from both ends towards the middle. For frames 1 to 4 these are 4 with 1 and 3 with 2;
    // for 1 to 5 the last step swaps frame 3 with itself, which leaves it in place.
    for (int32_t i = 0; i < (lastFrame - firstFrame) / 2 + 1; ++i)
        swapFrames(lastFrame - i, firstFrame + i);
}

void TFramePlanes::moveFrames(const TItemMovement& movement, bool reverse)
{
    for (TFrameContainer* plane : presentPlanes())
        plane->moveFrames(movement, reverse);
}

void TFramePlanes::clearFramePixels(int32_t frameIndex, int32_t transparentColorEntry)
{
    // Colour pixels take the transparent index, or 0 without one, and alpha pixels take index 0.
    // Palettes are left alone. Either plane may be missing.
    if (TFrame* colors = getFrame(fctIndexedColor, frameIndex))
        colors->fill(ClearIndex(transparentColorEntry));
    if (TFrame* alpha = getFrame(fctAlpha, frameIndex))
        alpha->fill(0);
}

void TFramePlanes::clearFrame(int32_t frameIndex, int32_t transparentColorEntry)
{
    clearFramePixels(frameIndex, transparentColorEntry);
}

void TFramePlanes::clearFrames(int32_t transparentColorEntry)
{
    for (int32_t i = 1; i <= lastVisitedFrame(); ++i)
        clearFramePixels(i, transparentColorEntry);
}

void TFramePlanes::clearFrames(int32_t firstFrame, int32_t lastFrame, int32_t transparentColorEntry)
{
    // The range is cut to the frames that exist: with 5 frames, 0 to 99 clears 1 to 5.
    const int32_t last = std::min(lastFrame, lastVisitedFrame());
    for (int32_t i = std::max(firstFrame, 1); i <= last; ++i)
        clearFramePixels(i, transparentColorEntry);
}

// Clears all frames and also takes over the palettes of otherPlanes, frame by frame. Both objects
// must have the same plane types and frame count, otherwise nothing happens.
void TFramePlanes::clearFrames(const TFramePlanes& otherPlanes, int32_t transparentColorEntry)
{
    if (!(otherPlanes.FEnabledPlaneTypes == FEnabledPlaneTypes) || otherPlanes.FFrameCount != FFrameCount)
        return;
    for (int32_t i = 1; i <= lastVisitedFrame(); ++i) {
        TFrame* colors = getFrame(fctIndexedColor, i);
        TFrame* otherColors = otherPlanes.getFrame(fctIndexedColor, i);
        if (colors != nullptr && otherColors != nullptr) {
            colors->setPalette(*otherColors->getRgbTablePtr(), fpsOverrideBackup);
            colors->fill(ClearIndex(transparentColorEntry));
        }
        TFrame* alpha = getFrame(fctAlpha, i);
        TFrame* otherAlpha = otherPlanes.getFrame(fctAlpha, i);
        if (alpha != nullptr && otherAlpha != nullptr) {
            alpha->setPalette(*otherAlpha->getRgbTablePtr(), fpsOverrideBackup);
            alpha->fill(0);
        }
    }
}

// Copies the palettes only. Pixel indexes stay, so the frames may show different colours
// afterwards. The same match of plane types and frame count is required as in clearFrames.
void TFramePlanes::takePalettes(const TFramePlanes& otherPlanes)
{
    if (!(otherPlanes.FEnabledPlaneTypes == FEnabledPlaneTypes) || otherPlanes.FFrameCount != FFrameCount)
        return;
    for (int32_t i = 1; i <= lastVisitedFrame(); ++i)
        for (TFrameContainerType type : {fctIndexedColor, fctAlpha}) {
            TFrame* frame = getFrame(type, i);
            const TFrame* other = otherPlanes.getFrame(type, i);
            if (frame != nullptr && other != nullptr)
                frame->setPalette(*other->getRgbTablePtr(), fpsOverrideBackup);
        }
}

void TFramePlanes::clearFrame(int32_t frameIndex, const TBooleanMap& selection, int32_t transparentColorEntry)
{
    clearFrame(frameIndex, selection, TPoint{0, 0}, transparentColorEntry);
}

// Clears only the selected pixels, with the selection placed at selectionPos in the frame. Colour
// and alpha get the same shape, so the two planes stay aligned.
void TFramePlanes::clearFrame(int32_t frameIndex, const TBooleanMap& selection, const TPoint& selectionPos,
                              int32_t transparentColorEntry)
{
    if (TFrame* colors = getFrame(fctIndexedColor, frameIndex))
        colors->fill(selection, selectionPos.x, selectionPos.y, ClearIndex(transparentColorEntry));
    if (TFrame* alpha = getFrame(fctAlpha, frameIndex))
        alpha->fill(selection, selectionPos.x, selectionPos.y, 0);
}

void TFramePlanes::clearFrames(const TBooleanMap& selection, int32_t transparentColorEntry)
{
    for (int32_t i = 1; i <= lastVisitedFrame(); ++i)
        clearFrame(i, selection, transparentColorEntry);
}

// Writes two values over the same area, color into the colour plane and alpha into the alpha
// plane; a missing plane is skipped.
void TFramePlanes::fillArea(int32_t frameIndex, const TRectangle& area, uint8_t color, uint8_t alpha)
{
    if (TFrame* colors = getFrame(fctIndexedColor, frameIndex))
        colors->fillArea(color, area);
    if (TFrame* alphaFrame = getFrame(fctAlpha, frameIndex))
        alphaFrame->fillArea(alpha, area);
}

void TFramePlanes::flipFrames(TFlipMode mode)
{
    for (TFrameContainer* plane : presentPlanes()) {
        // The shared frame of a single image must be flipped once only: with two frame numbers a
        // second flip would undo the first.
        const int32_t last = plane->singleFrameInstance() ? std::min(1, plane->frameCount()) : plane->frameCount();
        for (int32_t i = 1; i <= last; ++i)
            plane->getFrame(i)->flip(mode);
    }
}

void TFramePlanes::flipFrames(const std::vector<int32_t>& frameIndexes, TFlipMode mode)
{
    // In single-image mode the given list is replaced by frame 1, whatever it holds. Otherwise a
    // number listed twice is flipped twice and ends as it began, and number 0 is skipped because
    // it has no frame.
    const std::vector<int32_t> frames = FSingleFrameInstance ? std::vector<int32_t>{1} : frameIndexes;
    for (TFrameContainer* plane : presentPlanes())
        for (int32_t index : frames)
            if (TFrame* frame = plane->getFrame(index))
                frame->flip(mode);
}

bool TFramePlanes::rotateFrames(TRotationMode rotation)
{
    std::vector<TFrameContainer*> planes = presentPlanes();
    // One pending change per plane, matched by position. The first loop only prepares, so leaving
    // it early drops the prepared frames and changes no plane.
    std::vector<TFrameContainer::TPendingChange> pending(planes.size());
    for (size_t i = 0; i < planes.size(); ++i)
        if (!planes[i]->prepareRotation(rotation, pending[i]))
            return false;
    for (size_t i = 0; i < planes.size(); ++i)
        planes[i]->commit(pending[i]);
    // A quarter turn exchanges the sides, so 320 x 200 becomes 200 x 320, and the shared size is
    // read again once the planes have changed.
    updateSizeInfo();
    return true;
}

bool TFramePlanes::crop(const TRectangle& area)
{
    // An empty area counts as success and leaves the frames alone, rather than cutting them to
    // nothing.
    if (area.width <= 0 || area.height <= 0)
        return true;
    std::vector<TFrameContainer*> planes = presentPlanes();
    std::vector<TFrameContainer::TPendingChange> pending(planes.size());
    for (size_t i = 0; i < planes.size(); ++i)
        if (!planes[i]->prepareCrop(area, pending[i]))
            return false;
    for (size_t i = 0; i < planes.size(); ++i)
        planes[i]->commit(pending[i]);
    // The cropped frames are exactly as large as the area, even where it reaches beyond the old
    // picture, so its size can be taken over directly.
    FWidth = area.width;
    FHeight = area.height;
    return true;
}

void TFramePlanes::scrollFrame(TScrollMode mode, const TRectangle& area, int32_t frame)
{
    // Applies one step of one pixel to all planes, so that colour and alpha stay aligned. The
    // frame number is handed on unchecked, which lets -1 reach the containers as the sign for all
    // frames.
    for (TFrameContainer* plane : presentPlanes()) {
        switch (mode) {
        case smLeft:
            plane->scrollLeft(area, frame);
            break;
        case smUp:
            plane->scrollUp(area, frame);
            break;
        case smDown:
            plane->scrollDown(area, frame);
            break;
        case smRight:
            plane->scrollRight(area, frame);
            break;
        }
    }
}

void TFramePlanes::scrollLeft(const TRectangle& area, int32_t frame)
{
    scrollFrame(smLeft, area, frame);
}

void TFramePlanes::scrollRight(const TRectangle& area, int32_t frame)
{
    scrollFrame(smRight, area, frame);
}

void TFramePlanes::scrollUp(const TRectangle& area, int32_t frame)
{
    scrollFrame(smUp, area, frame);
}

void TFramePlanes::scrollDown(const TRectangle& area, int32_t frame)
{
    scrollFrame(smDown, area, frame);
}

void TFramePlanes::scroll(TScrollMode mode, const TRectangle& area, int32_t firstFrame, int32_t lastFrame)
{
    if (lastFrame < firstFrame)
        return;
    // Without this the range 2 to 6 would move the shared image five pixels instead of one.
    if (FSingleFrameInstance)
        lastFrame = firstFrame; // every number shows the one image
    const int32_t last = std::min(lastFrame, FFrameCount);
    for (int32_t i = std::max(firstFrame, 1); i <= last; ++i)
        scrollFrame(mode, area, i);
}

void TFramePlanes::scroll(TScrollMode mode, const TRectangle& area, const std::vector<int32_t>& frameIndexes)
{
    const std::vector<int32_t> frames = FSingleFrameInstance ? std::vector<int32_t>{1} : frameIndexes;
    // Numbers outside the range are skipped without an error. A number listed twice moves its
    // frame by two pixels.
    for (int32_t index : frames)
        if (index >= 1 && index <= FFrameCount)
            scrollFrame(mode, area, index);
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

void TFramePlanes::copyFrame(int32_t sourceIndex, int32_t destIndex)
{
    copyFrame(sourceIndex, destIndex, 0, 0, FWidth, FHeight);
}

void TFramePlanes::copyFrame(int32_t sourceIndex, int32_t destIndex, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Source and destination would be the same frame in single-image mode.
    if (FSingleFrameInstance)
        return;
    for (TFrameContainer* plane : presentPlanes()) {
        TFrame* source = plane->getFrame(sourceIndex);
        if (source != nullptr)
            source->copyTo(plane->getFrame(destIndex), x1, y1, x2, y2);
    }
}

void TFramePlanes::copyFrame(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex, int32_t originX,
                             int32_t originY)
{
    // Copies each plane into the plane of the same type, with its top left corner at the given
    // origin. A type missing on either side is skipped, so the destination keeps its pixels there.
    for (TFrameContainerType type : AllFrameContainerTypes) {
        TFrame* source = contains(type) ? getFrame(type, sourceIndex) : nullptr;
        TFrame* dest = destFramePlanes.getFrame(type, destIndex);
        if (source != nullptr && dest != nullptr)
            source->copyTo(dest, originX, originY);
    }
}

void TFramePlanes::copyFrame(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex,
                             const TRectangle& sourceArea, const TPoint& destOrigin)
{
    TRectangle area = sourceArea;
    // Cuts the area to this picture's size first, so that nothing is read from outside the source
    // frame; when nothing is left, the destination is not touched.
    area.clip(getSizeAsRectangle());
    if (area.isEmpty())
        return;
    for (TFrameContainerType type : AllFrameContainerTypes) {
        TFrame* source = contains(type) ? getFrame(type, sourceIndex) : nullptr;
        TFrame* dest = destFramePlanes.getFrame(type, destIndex);
        if (source != nullptr && dest != nullptr)
            source->copyTo(dest, area.left, area.top, area.getRight(), area.getBottom(), destOrigin.x, destOrigin.y);
    }
}

void TFramePlanes::copyFrame(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex,
                             const TRectangle& area)
{
    // Passing the area's own corner as origin puts the pixels at the same place in the destination
    // as in the source.
    copyFrame(sourceIndex, destFramePlanes, destIndex, area, area.getTopLeft());
}

void TFramePlanes::copyFrame(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex)
{
    copyFrame(sourceIndex, destFramePlanes, destIndex, getSizeAsRectangle(), TPoint{0, 0});
}

void TFramePlanes::copyFrames(int32_t sourceStartFrameIndex, int32_t numFrames, TFramePlanes& destFramePlanes,
                              int32_t destStartFrameIndex, const TPoint& destOrigin)
{
    for (int32_t i = 0; i < numFrames; ++i) {
        // Added in 64 bits, since a start number near the 32-bit limit plus i could overflow.
        const int64_t source = int64_t{sourceStartFrameIndex} + i;
        const int64_t dest = int64_t{destStartFrameIndex} + i;
        // Both numbers only grow, so once one is past its last frame no later pair can be valid.
        // Numbers below 1 are merely skipped: a source start of -1 with 4 frames passes over -1
        // and 0 and still copies frames 1 and 2.
        if (source > FFrameCount || dest > destFramePlanes.FFrameCount)
            break;
        if (source >= 1 && dest >= 1)
            copyFrame(static_cast<int32_t>(source), destFramePlanes, static_cast<int32_t>(dest), destOrigin.x,
                      destOrigin.y);
    }
}

void TFramePlanes::copyFrames(int32_t sourceStartFrameIndex, int32_t numFrames, TFramePlanes& destFramePlanes,
                              int32_t destStartFrameIndex)
{
    copyFrames(sourceStartFrameIndex, numFrames, destFramePlanes, destStartFrameIndex, TPoint{0, 0});
}
