/*
 * Holds frames in slots numbered from 1, with slot 0 kept null, in one of two modes: a frame per
 * slot, or one shared frame that all numbered slots point to. Changes of size, count, rotation or
 * crop take two steps: a prepare method builds new frames in a TPendingChange without touching the
 * container, then commit moves them in, so a failed pixel request changes nothing. The slots are
 * raw owning pointers, freed through disposeFrame, which spares the frame a caller passed to the
 * constructor.
 */
#include "model/image/frame_container.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace
{
[[noreturn]] void ThrowInvalidArgument()
{
    throw std::invalid_argument("Invalid argument");
}

// A fresh frame (white tables) of the given size, every pixel 0; none when
// its pixels cannot be had.
std::unique_ptr<TFrame> CreateSizedFrame(int32_t width, int32_t height)
{
    auto frame = std::make_unique<TFrame>();
    // A new TFrame is already 4 x 4 with pixels 0, so resize's early return for an unchanged size
    // still leaves a blank frame.
    if (!frame->resize(width, height))
        return nullptr;
    return frame;
}
} // namespace

TFrameContainer::TFrameContainer(bool singleFrameInstance)
    : FSingleFrameInstance(singleFrameInstance)
{
}

// The caller's frame becomes slot 1 but stays the caller's to free; a null pointer gives an empty
// container.
TFrameContainer::TFrameContainer(TFrame* existingFrame)
    : FForeignFrame(existingFrame)
{
    if (existingFrame != nullptr) {
        FFrames.push_back(existingFrame);
        FWidth = existingFrame->width();
        FHeight = existingFrame->height();
    }
}

TFrameContainer::~TFrameContainer()
{
    clear();
}

// ---------------------------------------------------------------------------
// Structure
// ---------------------------------------------------------------------------

int32_t TFrameContainer::lastVisitedSlot() const
{
    // One frame stands behind all slots in shared mode, so visiting slot 1 covers them; an empty
    // container gives 0 and the loops do nothing.
    return FSingleFrameInstance ? std::min(1, frameCount()) : frameCount();
}

void TFrameContainer::checkIndex(int32_t index) const
{
    // Index 0 passes: getFrame(0) returns null, so callers test the result, and setFrame and
    // swapFrames reject 0 themselves.
    if (index < 0 || index > frameCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

void TFrameContainer::disposeFrame(TFrame* frame)
{
    if (frame != FForeignFrame)
        delete frame;
}

void TFrameContainer::clear()
{
    // The slots share one pointer here; deleting per slot would free the same frame more than
    // once.
    if (FSingleFrameInstance) {
        if (frameCount() > 0)
            disposeFrame(FFrames[1]);
    } else {
        for (TFrame* frame : FFrames)
            disposeFrame(frame);
    }
    FFrames.assign(1, nullptr);
    FWidth = 0;
    FHeight = 0;
}

bool TFrameContainer::setDimensions(int32_t width, int32_t height, int32_t frameCount)
{
    if (width < 0 || height < 0 || frameCount < 0)
        ThrowInvalidArgument();
    // The parameter hides the method of the same name, hence this->. Only the recorded size is
    // compared, not that of the single frames.
    if (width == FWidth && height == FHeight && frameCount == this->frameCount())
        return true;
    TPendingChange pending;
    if (!prepareDimensions(width, height, frameCount, pending))
        return false;
    commit(pending);
    return true;
}

bool TFrameContainer::setFrameCount(int32_t frameCount)
{
    return setDimensions(FWidth, FHeight, frameCount);
}

// Stages blank frames for slots that are new or differ in size; a null entry in FContent tells
// commit to keep what the slot has. With a frame per slot, going from 3 to 5 frames at the same
// size stages only slots 4 and 5. A resized frame keeps its tables but not its pixels.
bool TFrameContainer::prepareDimensions(int32_t width, int32_t height, int32_t frameCount,
                                        TPendingChange& pending) const
{
    if (width < 0 || height < 0 || frameCount < 0)
        ThrowInvalidArgument();
    pending.FWidth = width;
    pending.FHeight = height;
    pending.FFrameCount = frameCount;
    pending.FContent.clear();
    pending.FContent.resize(static_cast<size_t>(frameCount) + 1);
    const int32_t slotsToSize = FSingleFrameInstance ? std::min(1, frameCount) : frameCount;
    for (int32_t slot = 1; slot <= slotsToSize; ++slot) {
        const TFrame* existing = slot <= this->frameCount() ? FFrames[slot] : nullptr;
        if (existing != nullptr && existing->width() == width && existing->height() == height)
            continue; // keeps its pixels
        std::unique_ptr<TFrame> staged = CreateSizedFrame(width, height);
        if (staged == nullptr)
            return false;
        if (existing != nullptr)
            staged->setPalettes(*existing);
        pending.FContent[slot] = std::move(staged);
    }
    return true;
}

// Rotates into new frames, so the originals stay whole if a later slot fails. A quarter turn swaps
// the sides: 40 x 30 becomes 30 x 40.
bool TFrameContainer::prepareRotation(TRotationMode rotation, TPendingChange& pending) const
{
    const bool quarterTurn = rotation == rm90 || rotation == rm270;
    pending.FWidth = quarterTurn ? FHeight : FWidth;
    pending.FHeight = quarterTurn ? FWidth : FHeight;
    pending.FFrameCount = frameCount();
    pending.FContent.clear();
    pending.FContent.resize(static_cast<size_t>(frameCount()) + 1);
    for (int32_t slot = 1; slot <= lastVisitedSlot(); ++slot) {
        const TFrame* frame = FFrames[slot];
        std::unique_ptr<TFrame> staged = quarterTurn ? CreateSizedFrame(frame->height(), frame->width())
                                                     : CreateSizedFrame(frame->width(), frame->height());
        if (staged == nullptr || !frame->rotate(rotation, *staged))
            return false;
        pending.FContent[slot] = std::move(staged);
    }
    return true;
}

bool TFrameContainer::prepareCrop(const TRectangle& area, TPendingChange& pending) const
{
    pending.FWidth = std::max(area.width, 0);
    pending.FHeight = std::max(area.height, 0);
    pending.FFrameCount = frameCount();
    pending.FContent.clear();
    pending.FContent.resize(static_cast<size_t>(frameCount()) + 1);
    for (int32_t slot = 1; slot <= lastVisitedSlot(); ++slot) {
        const TFrame* frame = FFrames[slot];
        std::unique_ptr<TFrame> staged = CreateSizedFrame(pending.FWidth, pending.FHeight);
        if (staged == nullptr)
            return false;
        // Set separately because an empty area skips copyTo, which would otherwise bring the
        // tables along.
        staged->setPalettes(*frame);
        if (!area.isEmpty())
            frame->copyTo(staged.get(), area.left, area.top, area.getRight(), area.getBottom(), 0, 0);
        pending.FContent[slot] = std::move(staged);
    }
    return true;
}

// Requests no pixel block, so it cannot fail for want of one. The pending change must have been
// prepared on this container in its present state: a new slot without a staged frame would end up
// null.
void TFrameContainer::commit(TPendingChange& pending)
{
    const int32_t oldCount = frameCount();
    const int32_t newCount = pending.FFrameCount;
    auto stagedFor = [&](int32_t slot) -> std::unique_ptr<TFrame>& { return pending.FContent[slot]; };
    pending.FContent.resize(static_cast<size_t>(newCount) + 1);

    if (FSingleFrameInstance) {
        TFrame* shared = oldCount > 0 ? FFrames[1] : nullptr;
        if (newCount == 0) {
            disposeFrame(shared);
            shared = nullptr;
        } else if (stagedFor(1) != nullptr) {
            // Exchanging content keeps the TFrame object, so pointers obtained from getFrame stay
            // valid; the old pixels move into the staged frame and are freed with it.
            if (shared != nullptr)
                shared->exchangeContent(*stagedFor(1));
            else
                shared = stagedFor(1).release();
        }
        // The fill puts the shared pointer into slot 0 as well, so that slot is set back to null
        // next.
        FFrames.assign(static_cast<size_t>(newCount) + 1, shared);
        FFrames[0] = nullptr;
    } else {
        // Surplus frames are freed before the vector shrinks and drops their pointers; 5 to 3
        // frees slots 5 and 4.
        for (int32_t slot = oldCount; slot > newCount; --slot)
            disposeFrame(FFrames[slot]);
        FFrames.resize(static_cast<size_t>(newCount) + 1, nullptr);
        for (int32_t slot = 1; slot <= newCount; ++slot) {
            std::unique_ptr<TFrame>& staged = stagedFor(slot);
            if (staged == nullptr)
                continue;
            if (FFrames[slot] != nullptr)
                FFrames[slot]->exchangeContent(*staged);
            else
                FFrames[slot] = staged.release();
        }
    }
    FWidth = pending.FWidth;
    FHeight = pending.FHeight;
    pending.FContent.clear(); // the replaced content goes with it
}

// Builds the copy aside and swaps it in last. On failure the local container frees the frames made
// so far and this one is unchanged; on success it leaves with the old frames and frees them.
bool TFrameContainer::assign(const TFrameContainer& otherContainer)
{
    if (&otherContainer == this)
        return true;
    TFrameContainer copy(otherContainer.FSingleFrameInstance);
    copy.FContainerType = otherContainer.FContainerType;
    const int32_t count = otherContainer.frameCount();
    for (int32_t slot = 1; slot <= otherContainer.lastVisitedSlot(); ++slot) {
        auto frame = std::make_unique<TFrame>();
        if (!frame->assign(*otherContainer.FFrames[slot]))
            return false;
        copy.FFrames.push_back(frame.release());
    }
    // The loop copied just one frame of a shared source; the other slots get the same pointer, so
    // 6 slots still cost one pixel block.
    if (copy.FSingleFrameInstance && count > 1)
        copy.FFrames.resize(static_cast<size_t>(count) + 1, copy.FFrames[1]);
    copy.FWidth = otherContainer.FWidth;
    copy.FHeight = otherContainer.FHeight;
    swapContent(copy);
    return true;
}

std::unique_ptr<TFrameContainer> TFrameContainer::clone() const
{
    auto copy = std::make_unique<TFrameContainer>(FSingleFrameInstance);
    if (!copy->assign(*this))
        return nullptr;
    return copy;
}

void TFrameContainer::swapContent(TFrameContainer& other)
{
    std::swap(FFrames, other.FFrames);
    std::swap(FContainerType, other.FContainerType);
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    std::swap(FSingleFrameInstance, other.FSingleFrameInstance);
    // Has to travel with the frames: left behind, the other container would delete a frame it does
    // not own.
    std::swap(FForeignFrame, other.FForeignFrame);
}

void TFrameContainer::updateSizeInfo()
{
    // Frame 1 speaks for all. An empty container keeps its recorded size, which insertFrame uses
    // for the next frame.
    if (frameCount() < 1)
        return;
    FWidth = FFrames[1]->width();
    FHeight = FFrames[1]->height();
}

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

TFrame* TFrameContainer::getFrame(int32_t index) const
{
    checkIndex(index);
    return FFrames[index];
}

// The container takes over `frame`. With requireReplacedFrameInstance the old frame is not freed,
// so the caller must have fetched its pointer beforehand and now owns it. The recorded size is not
// changed here; updateSizeInfo reads it from frame 1.
void TFrameContainer::setFrame(int32_t index, TFrame* frame, bool requireReplacedFrameInstance)
{
    if (FSingleFrameInstance)
        throw std::runtime_error("TFrameContainer.setFrame not allowed in single frame instance mode!");
    checkIndex(index);
    if (index == 0)
        throw std::out_of_range("List index out of bounds (0)"); // slot 0 stays empty
    TFrame* replaced = FFrames[index];
    FFrames[index] = frame;
    // Storing the frame that the slot already holds must not free it.
    if (!requireReplacedFrameInstance && replaced != frame)
        disposeFrame(replaced);
}

bool TFrameContainer::insertFrame(int32_t frameIndexToInsertBefore)
{
    // frameCount() + 1 appends; 1 is the lowest place, which keeps slot 0 first.
    if (frameIndexToInsertBefore < 1 || frameIndexToInsertBefore > frameCount() + 1)
        ThrowInvalidArgument();
    const auto position = FFrames.begin() + frameIndexToInsertBefore;
    // A shared frame is only referenced once more, without new pixels. An empty shared container
    // goes on below and gets its first real frame.
    if (FSingleFrameInstance && frameCount() > 0) {
        FFrames.insert(position, FFrames[1]);
        return true;
    }
    std::unique_ptr<TFrame> frame = CreateSizedFrame(FWidth, FHeight);
    if (frame == nullptr)
        return false;
    FFrames.insert(position, frame.release());
    return true;
}

void TFrameContainer::removeFrame(int32_t index)
{
    if (index < 1 || index > frameCount())
        ThrowInvalidArgument();
    // Other slots may still point to a shared frame, so it is freed only with the last one.
    if (!FSingleFrameInstance || frameCount() == 1)
        disposeFrame(FFrames[index]);
    FFrames.erase(FFrames.begin() + index);
}

void TFrameContainer::swapFrames(int32_t index1, int32_t index2)
{
    // A swap of equal pointers would change nothing; the indexes are not checked in this mode.
    if (FSingleFrameInstance)
        return;
    checkIndex(index1);
    checkIndex(index2);
    if (index1 == 0 || index2 == 0)
        throw std::out_of_range("List index out of bounds (0)"); // slot 0 stays empty
    std::swap(FFrames[index1], FFrames[index2]);
}

void TFrameContainer::moveFrames(const TItemMovement& movement, bool reverse)
{
    if (reverse)
        movement.applyReverse(FFrames);
    else
        movement.apply(FFrames);
}

bool TFrameContainer::rotateFrames(TRotationMode rotation)
{
    TPendingChange pending;
    if (!prepareRotation(rotation, pending))
        return false;
    commit(pending);
    return true;
}

bool TFrameContainer::crop(const TRectangle& area)
{
    // An empty area counts as success and leaves the frames as they are, while prepareCrop called
    // directly would stage frames without pixels.
    if (area.width <= 0 || area.height <= 0)
        return true;
    TPendingChange pending;
    if (!prepareCrop(area, pending))
        return false;
    commit(pending);
    return true;
}

// Runs the operation on one frame, or on all for -1. A shared frame is visited once: with 4 slots,
// a scroll per slot would move it 4 pixels instead of 1. Frame 0 does nothing; an index out of
// range throws.
template <typename Operation>
void TFrameContainer::forFrames(int32_t frame, Operation operation)
{
    if (frame != -1) {
        if (TFrame* target = getFrame(frame))
            operation(*target);
        return;
    }
    for (int32_t slot = 1; slot <= lastVisitedSlot(); ++slot)
        operation(*FFrames[slot]);
}

void TFrameContainer::scrollLeft(const TRectangle& area, int32_t frame)
{
    forFrames(frame, [&](TFrame& target) { target.scrollLeft(area); });
}

void TFrameContainer::scrollRight(const TRectangle& area, int32_t frame)
{
    forFrames(frame, [&](TFrame& target) { target.scrollRight(area); });
}

void TFrameContainer::scrollUp(const TRectangle& area, int32_t frame)
{
    forFrames(frame, [&](TFrame& target) { target.scrollUp(area); });
}

void TFrameContainer::scrollDown(const TRectangle& area, int32_t frame)
{
    forFrames(frame, [&](TFrame& target) { target.scrollDown(area); });
}

void TFrameContainer::fillFrames(uint8_t value)
{
    forFrames(-1, [&](TFrame& target) { target.fill(value); });
}

void TFrameContainer::fillFrames(int32_t firstFrame, int32_t frameCount, uint8_t value)
{
    // The sum is 64-bit so that a large firstFrame cannot overflow it. With a frame per slot,
    // first 3 and count 2 give last 4; a shared frame needs one visit.
    const int64_t last = FSingleFrameInstance ? firstFrame : int64_t{firstFrame} + frameCount - 1;
    for (int64_t number = firstFrame; number <= last; ++number)
        if (TFrame* frame = getFrame(static_cast<int32_t>(number)))
            frame->fill(value);
}

void TFrameContainer::turnIntoSingleImage(int32_t frameIndexToCopy)
{
    if (FSingleFrameInstance)
        return;
    // Looked up before the mode changes, so an index past the end throws with the container
    // untouched. An index of 1 or less keeps the content of frame 1.
    TFrame* imageToKeep = frameCount() > 0 && frameIndexToCopy > 1 ? getFrame(frameIndexToCopy) : nullptr;
    FSingleFrameInstance = true;
    if (frameCount() < 1)
        return;
    TFrame* shared = FFrames[1];
    // Must come before the loop below, which frees the source. Frame 1 itself survives, so
    // pointers to it stay valid.
    if (imageToKeep != nullptr)
        imageToKeep->copyTo(shared);
    for (int32_t slot = 2; slot <= frameCount(); ++slot) {
        disposeFrame(FFrames[slot]);
        FFrames[slot] = shared;
    }
}

bool TFrameContainer::turnIntoAnimation()
{
    if (!FSingleFrameInstance)
        return true;
    // The copies are complete before the mode or a slot changes; if one fails, they free
    // themselves and the container stays shared.
    std::vector<std::unique_ptr<TFrame>> copies;
    if (frameCount() > 1) {
        const TFrame* image = FFrames[1];
        for (int32_t slot = 2; slot <= frameCount(); ++slot) {
            std::unique_ptr<TFrame> copy = CreateSizedFrame(image->width(), image->height());
            if (copy == nullptr)
                return false;
            image->copyTo(copy.get());
            copies.push_back(std::move(copy));
        }
    }
    FSingleFrameInstance = false;
    // Slot 1 keeps the original frame, so slot 2 takes copies[0].
    for (int32_t slot = 2; slot <= frameCount(); ++slot)
        FFrames[slot] = copies[static_cast<size_t>(slot) - 2].release();
    return true;
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

void TFrameContainer::setPalette(int32_t frameIndex, const TRGBTable8& source, TFramePaletteStorageMode storageMode)
{
    TRGBTable8 table = source;
    if (FContainerType == fctAlpha) {
        for (TRGBTableEntry& entry : table) {
            // Red 200, green 100, blue 50 give 60 + 59 + 5.5 = 124.5, cut to 124.
            const double gray = 0.3 * entry.red + 0.59 * entry.green + 0.11 * entry.blue;
            const auto level = static_cast<uint8_t>(std::trunc(gray));
            entry.red = level;
            entry.green = level;
            entry.blue = level;
        }
    }
    if (FSingleFrameInstance) {
        if (frameCount() > 0)
            FFrames[1]->setPalette(table, storageMode);
        return;
    }
    // While the palettes are flagged equal, a table meant for one frame goes to all, or the flag
    // would stop being true; frameIndex is not checked then.
    if (frameIndex == -1 || FPalettesEqual) {
        for (int32_t slot = 1; slot <= frameCount(); ++slot)
            FFrames[slot]->setPalette(table, storageMode);
        return;
    }
    if (TFrame* frame = getFrame(frameIndex))
        frame->setPalette(table, storageMode);
}

void TFrameContainer::remapColors(int32_t transparentColor)
{
    // A shared frame comes up once per slot; after the first pass its backup table equals the
    // current one, so repeats find the colours in place.
    for (int32_t slot = 1; slot <= frameCount(); ++slot)
        FFrames[slot]->remapColors(transparentColor);
}

void TFrameContainer::replace(uint8_t colorIndexToReplace, uint8_t replacement)
{
    for (int32_t slot = 1; slot <= frameCount(); ++slot)
        FFrames[slot]->replaceColor(colorIndexToReplace, replacement);
}

bool TFrameContainer::isPalettesEqual() const
{
    // Reports the stored flag without comparing tables; a shared frame has just one palette.
    return FSingleFrameInstance || FPalettesEqual;
}

void TFrameContainer::setPalettesEqual(bool equalFlag)
{
    // Other container types ignore the call, and shared mode forces the flag to true. No table is
    // changed.
    if (FContainerType == fctIndexedColor)
        FPalettesEqual = equalFlag || FSingleFrameInstance;
}

bool TFrameContainer::scanIfPalettesEqual() const
{
    if (FSingleFrameInstance)
        return true;
    return scanIfPalettesEqual(1, frameCount());
}

bool TFrameContainer::scanIfPalettesEqual(int32_t startFrame, int32_t endFrame) const
{
    // Ranges with nothing to compare count as equal. An empty container asks for 1 to 0 and gets
    // true.
    if (startFrame == endFrame || FSingleFrameInstance || startFrame > frameCount() || endFrame > frameCount() ||
        endFrame < startFrame)
        return true;
    // Slot 0 holds no frame, so the range starts at 1 at the earliest. Comparing with the first
    // table is enough, since tables equal to it equal one another.
    const int32_t first = std::max(startFrame, 1);
    const TRGBTable8& reference = *FFrames[first]->getRgbTablePtr();
    for (int32_t slot = first + 1; slot <= endFrame; ++slot)
        if (!RgbTablesEqual(reference, *FFrames[slot]->getRgbTablePtr()))
            return false;
    return true;
}

void TFrameContainer::updateEqualPalettesFlagByScan()
{
    FPalettesEqual = scanIfPalettesEqual(1, frameCount());
}

int32_t TFrameContainer::getMostUsedColorIndex() const
{
    // A frame may hold 32000 x 32000 = 1,024,000,000 pixels, so three such frames of one colour
    // would exceed 32 bits.
    std::array<int64_t, 256> totals{};
    for (int32_t slot = 1; slot <= lastVisitedSlot(); ++slot) {
        TFrame* frame = FFrames[slot];
        // Refills the frame's RGBCount, overwriting counts left there by an earlier call.
        frame->countColorsUsed();
        for (int32_t i = 0; i < 256; ++i)
            totals[i] += frame->RGBCount[i];
    }
    // max_element returns the first maximum, so the lowest index wins a tie and an empty container
    // gives 0.
    return static_cast<int32_t>(std::max_element(totals.begin(), totals.end()) - totals.begin());
}

int32_t TFrameContainer::getMostUsedTopLeftColorIndex() const
{
    // One vote per frame, whatever its size: corners 7, 3, 3, 7 tie at two votes and 3 wins. A 0 x
    // 0 frame reads as 0 and votes for index 0.
    std::array<int32_t, 256> votes{};
    for (int32_t slot = 1; slot <= lastVisitedSlot(); ++slot)
        ++votes[FFrames[slot]->getTopLeftPixel()];
    return static_cast<int32_t>(std::max_element(votes.begin(), votes.end()) - votes.begin());
}
