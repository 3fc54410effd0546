/*
 * Keeps the per-frame data of a project's time line: two parallel lists of owned objects, one of
 * optional key frames and one of frame settings, with a selection and a playback range beside
 * them. The list index is the frame number, so frames start at 1 and slot 0 belongs to no frame.
 * Inserting, deleting, swapping and reordering frames change both lists and the selection
 * together, since all of them are addressed by the same number. The number of key frames is
 * counted on demand and cached, so code that fills or empties a key frame slot has to invalidate
 * it. Playback range queries start from the selection or the stored range, widen it for an active
 * floating selection and clip it to the project.
 */
#include "model/project/time_line.h"

#include <algorithm>
#include <stdexcept>

#include "model/project/project.h"
#include "model/project/project_parts.h"

void TTimeLineKeyFrame::assign(const TTimeLineKeyFrame& other)
{
    title = other.title;
    color = other.color;
    isMain = other.isMain;
}

void TFrameSettings::assign(const TFrameSettings& other)
{
    imageFileName = other.imageFileName;
    imageFileType = other.imageFileType;
}

void TAudioSettings::assign(const TAudioSettings& other)
{
    filePath = other.filePath;
    startFrame = other.startFrame;
    mute = other.mute;
}

// The audio settings are created here because assign() dereferences them on both sides without a
// null check.
TTimeLine::TTimeLine(TProject* project) : FProject(project), FAudio(std::make_unique<TAudioSettings>())
{
}

TTimeLine::~TTimeLine() = default;

// Drops the values cached for the old set of frames; -1 makes getNumberOfKeyFrames() count again
// on its next call.
void TTimeLine::entriesChanged()
{
    FNumKeyFrames = -1;
    FLastAutoRangeResetFrame = -1;
}

// --- Keeping step with the frames ------------------------------------------------------------

void TTimeLine::setFrameCount(int32_t numEntries)
{
    // A negative count is treated as 0. Growing and shrinking happen at the end of the lists, so
    // the data of the remaining frames keeps its numbers.
    numEntries = std::max(numEntries, 0);
    while (getFrameCount() < numEntries) {
        FKeyFrames.push_back(nullptr);
        FFrameSettings.push_back(std::make_unique<TFrameSettings>());
    }
    while (getFrameCount() > numEntries) {
        FKeyFrames.pop_back();
        FFrameSettings.pop_back();
    }
    entriesChanged();
    // One entry more than there are frames, because the selection is indexed by frame number too
    // and slot 0 needs its place.
    FSelection.resize(numEntries + 1);
    FPlaybackEndFrame = numEntries;
}

void TTimeLine::insertEntries(int32_t position, int32_t count)
{
    // Position frameCount + 1 is allowed and appends after the last frame.
    if (position < 1 || position > getFrameCount() + 1)
        return;
    for (int32_t i = 0; i < count; ++i) {
        FKeyFrames.insert(FKeyFrames.begin() + position, nullptr);
        FFrameSettings.insert(FFrameSettings.begin() + position, std::make_unique<TFrameSettings>());
        FSelection.insert(position);
        // Runs once per inserted slot and after the insertion, because it expects getFrameCount()
        // to include the new frame already.
        correctPlaybackFrameRangeOnInsert(position);
    }
    entriesChanged();
}

void TTimeLine::deleteEntries(int32_t position, int32_t count)
{
    const int32_t oldFrameCount = getFrameCount();
    if (position < 1 || position > oldFrameCount)
        return;
    // Clips the count to the frames that exist: with 10 frames, deleting 5 from position 9 removes
    // only 2.
    count = std::min(count, oldFrameCount - position + 1);
    for (int32_t i = 0; i < count; ++i) {
        FKeyFrames.erase(FKeyFrames.begin() + position);
        FFrameSettings.erase(FFrameSettings.begin() + position);
        // The position stays the same in each round, since the following entries move down into
        // the gap.
        FSelection.remove(position);
    }
    entriesChanged();
    // Needs the frame count from before the deletion to recognise a range that ended on the last
    // frame.
    correctPlaybackFrameRangeOnDelete(oldFrameCount, position, count);
}

// Moves the playback range along after frames position .. position + count - 1 are gone. Deleting
// frames 3 to 5 of 10 turns an end of 10 into 7, 8 into 5 and 4 into 2, while a start of 4 becomes
// 3 and a start of 7 becomes 4.
void TTimeLine::correctPlaybackFrameRangeOnDelete(int32_t oldFrameCount, int32_t position, int32_t count)
{
    const int32_t frameCount = getFrameCount();
    int32_t& start = FPlaybackStartFrame;
    int32_t& end = FPlaybackEndFrame;
    if (end == oldFrameCount)
        end = frameCount;
    else if (end >= position && end < position + count)
        end = position - 1;
    else if (end >= position + count)
        end -= count;
    if (start >= position && start <= position + count)
        start = position;
    else if (start > position + count)
        start -= count;
    // Happens when the whole range was deleted, for example range 3 to 5 with just these frames
    // removed: end becomes 2, start 3. The range then falls back to all frames.
    if (start > end) {
        start = 1;
        end = frameCount;
    }
}

void TTimeLine::clear()
{
    FKeyFrames.clear();
    FFrameSettings.clear();
    FSelection.clear();
    entriesChanged();
}

void TTimeLine::assign(const TTimeLine& otherTimeLine)
{
    clear();
    setFrameCount(otherTimeLine.getFrameCount());
    for (int32_t frame = 1; frame <= getFrameCount(); ++frame) {
        // The slots are empty after clear(), so this creates a key frame whose automatic colour
        // and title are overwritten at once.
        if (const TTimeLineKeyFrame* other = otherTimeLine.getEntry(frame))
            getKeyFrame(frame, true)->assign(*other);
        FFrameSettings[static_cast<size_t>(frame)]->assign(*otherTimeLine.getFrameSettings(frame));
    }
    FSelection.setSelections(otherTimeLine.FSelection.getSelections());
    // Has to follow setFrameCount(), which sets the playback end to the last frame.
    FPlaybackStartFrame = otherTimeLine.FPlaybackStartFrame;
    FPlaybackEndFrame = otherTimeLine.FPlaybackEndFrame;
    FAudio->assign(*otherTimeLine.FAudio);
}

// Exchanges the owning pointers and not the contents, so pointers to the key frames stay valid.
// The number of key frames doesn't change and its cache is kept.
void TTimeLine::swap(int32_t idx1, int32_t idx2)
{
    const int32_t slotCount = static_cast<int32_t>(FKeyFrames.size());
    if (idx1 < 0 || idx2 < 0 || idx1 >= slotCount || idx2 >= slotCount)
        return;
    std::swap(FKeyFrames[static_cast<size_t>(idx1)], FKeyFrames[static_cast<size_t>(idx2)]);
    std::swap(FFrameSettings[static_cast<size_t>(idx1)], FFrameSettings[static_cast<size_t>(idx2)]);
    FSelection.exchange(idx1, idx2);
}

void TTimeLine::applyMovement(const TItemMovement& movement, bool reverse)
{
    if (reverse) {
        movement.applyReverse(FKeyFrames);
        movement.applyReverse(FFrameSettings);
    } else {
        movement.apply(FKeyFrames);
        movement.apply(FFrameSettings);
    }
    FNumKeyFrames = -1;
    FSelection.applyMovement(movement, reverse);
}

// --- Key frames -------------------------------------------------------------------------------

TTimeLineKeyFrame* TTimeLine::getKeyFrame(int32_t frameIndex, bool createIfMissing)
{
    if (frameIndex <= 0 || frameIndex >= static_cast<int32_t>(FKeyFrames.size()))
        return nullptr;
    std::unique_ptr<TTimeLineKeyFrame>& slot = FKeyFrames[static_cast<size_t>(frameIndex)];
    if (slot == nullptr && createIfMissing) {
        // Counted before the slot is filled. The first key frame gets colour 0 and title "#1";
        // with 13 present the next one gets colour 0 again (13 % 13) and "#14". The number follows
        // the count of key frames, not the frame.
        const int32_t existing = getNumberOfKeyFrames();
        auto keyFrame = std::make_unique<TTimeLineKeyFrame>();
        keyFrame->color = KeyFrameColors[existing % 13];
        keyFrame->title = QStringLiteral("#") + QString::number(existing + 1);
        slot = std::move(keyFrame);
        FNumKeyFrames = -1;
    }
    return slot.get();
}

TTimeLineKeyFrame* TTimeLine::getEntry(int32_t idx) const
{
    if (idx < 0 || idx >= static_cast<int32_t>(FKeyFrames.size()))
        return nullptr;
    return FKeyFrames[static_cast<size_t>(idx)].get();
}

// Destroys the key frame, so pointers to it are invalid afterwards. The frame and its settings
// stay.
void TTimeLine::removeKeyFrame(int32_t frameIndex)
{
    if (frameIndex <= 0 || frameIndex >= static_cast<int32_t>(FKeyFrames.size()))
        return;
    FKeyFrames[static_cast<size_t>(frameIndex)].reset();
    FNumKeyFrames = -1;
}

void TTimeLine::removeKeyFrame(const TTimeLineKeyFrame* keyFrame)
{
    const int32_t position = getKeyFramePosition(keyFrame);
    if (position > 0)
        removeKeyFrame(position);
}

int32_t TTimeLine::getKeyFramePosition(const TTimeLineKeyFrame* keyFrame) const
{
    if (keyFrame == nullptr)
        return -1;
    for (size_t i = 0; i < FKeyFrames.size(); ++i)
        if (FKeyFrames[i].get() == keyFrame)
            return static_cast<int32_t>(i);
    return -1;
}

// Moves only the key frame list; frame settings and selection keep their places, unlike in
// applyMovement().
void TTimeLine::moveKeyFrame(const TTimeLineKeyFrame* keyFrame, int32_t position)
{
    const int32_t from = getKeyFramePosition(keyFrame);
    if (from < 1 || position < 1 || position >= static_cast<int32_t>(FKeyFrames.size()))
        return;
    TItemMovement move;
    move.addMovement(from, position);
    move.apply(FKeyFrames);
    FNumKeyFrames = -1;
}

// Clears the flag everywhere first, so at most one key frame of the time line is left as main.
// Passing null leaves none.
void TTimeLine::setMainKeyFrame(TTimeLineKeyFrame* keyFrame)
{
    for (const auto& slot : FKeyFrames)
        if (slot != nullptr)
            slot->isMain = false;
    if (keyFrame != nullptr)
        keyFrame->isMain = true;
}

int32_t TTimeLine::getMainKeyFrameIndex() const
{
    for (size_t i = 0; i < FKeyFrames.size(); ++i)
        if (FKeyFrames[i] != nullptr && FKeyFrames[i]->isMain)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TTimeLine::getNumberOfKeyFrames()
{
    if (FNumKeyFrames == -1)
        FNumKeyFrames = static_cast<int32_t>(
            std::count_if(FKeyFrames.begin(), FKeyFrames.end(), [](const auto& slot) { return slot != nullptr; }));
    return FNumKeyFrames;
}

// Searches forward and wraps from the last frame to 1: with 10 frames and start 8 it tries 9, 10,
// 1 .. 7. The start frame itself isn't tried, so -1 also comes back when it holds the only key
// frame.
int32_t TTimeLine::findNextKeyFramedIndex(int32_t startFrame) const
{
    const int32_t frames = getFrameCount();
    for (int32_t i = 1; i <= frames - 1; ++i) {
        int32_t frame = startFrame + i;
        if (frame > frames)
            frame -= frames;
        if (getEntry(frame) != nullptr)
            return frame;
    }
    return -1;
}

// The mirror of findNextKeyFramedIndex(): with 10 frames and start 2 it tries 1, 10, 9 .. 3.
int32_t TTimeLine::findPreviousKeyFramedIndex(int32_t startFrame) const
{
    const int32_t frames = getFrameCount();
    for (int32_t i = 1; i <= frames - 1; ++i) {
        int32_t frame = startFrame - i;
        if (frame <= 0)
            frame += frames;
        if (getEntry(frame) != nullptr)
            return frame;
    }
    return -1;
}

void TTimeLine::toggleKeyFrames()
{
    for (int32_t frame = 1; frame <= getFrameCount(); ++frame) {
        // The focused frame is toggled even if it isn't selected.
        if (!FSelection.isSelected(frame) && FSelection.focused() != frame)
            continue;
        if (getEntry(frame) != nullptr)
            removeKeyFrame(frame);
        else
            getKeyFrame(frame, true);
    }
}

// --- Frame settings ---------------------------------------------------------------------------

TFrameSettings* TTimeLine::getFrameSettings(int32_t frameIndex) const
{
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and
    // throws as well.
    return FFrameSettings.at(static_cast<size_t>(frameIndex)).get();
}

void TTimeLine::setFrameSettings(int32_t frameIndex, std::unique_ptr<TFrameSettings> settings)
{
    std::unique_ptr<TFrameSettings>& slot = FFrameSettings.at(static_cast<size_t>(frameIndex));
    // Null is replaced by default settings, so that callers can dereference the slot of a frame
    // unchecked.
    slot = settings ? std::move(settings) : std::make_unique<TFrameSettings>();
}

// --- Selection and ranges ------------------------------------------------------------------------

int32_t TTimeLine::getSelectedRangeStart() const
{
    // A single selected frame doesn't count as a range; the stored playback range applies then.
    if (FSelection.isRange() && FSelection.getNumSelected() > 1)
        return FSelection.getFirstSelected();
    return FPlaybackStartFrame;
}

int32_t TTimeLine::getSelectedRangeEnd() const
{
    if (FSelection.isRange() && FSelection.getNumSelected() > 1)
        return FSelection.getLastSelected();
    return FPlaybackEndFrame;
}

TIntegerArray TTimeLine::getSelectedFrames() const
{
    return FSelection.getSelectionIndexes(true);
}

// With frames 4 to 6 selected, a floating selection over 2 to 9 and a project of 8 frames, start
// and end come out as 2 and 8. The limit of 1 is applied last, so even an empty project yields
// frame 1.
int32_t TTimeLine::getPlaybackRangeStart() const
{
    int32_t start = getSelectedRangeStart();
    const IProjectFloatingSelection* floating = FProject ? FProject->floatingSelection() : nullptr;
    if (floating != nullptr && floating->isActive())
        start = std::min(start, floating->firstProjectFrame());
    if (FProject != nullptr)
        start = std::min(start, FProject->getFrameCount());
    return std::max(start, 1);
}

int32_t TTimeLine::getPlaybackRangeEnd() const
{
    int32_t end = getSelectedRangeEnd();
    const IProjectFloatingSelection* floating = FProject ? FProject->floatingSelection() : nullptr;
    if (floating != nullptr && floating->isActive())
        end = std::max(end, floating->lastProjectFrame());
    if (FProject != nullptr)
        end = std::min(end, FProject->getFrameCount());
    return std::max(end, 1);
}

void TTimeLine::correctPlaybackFrameRange(bool resetEndFrame)
{
    if (resetEndFrame || getFrameCount() < FPlaybackEndFrame)
        FPlaybackEndFrame = getFrameCount();
    // Checked after the end was corrected: a range of 8 to 10 cut to 5 frames becomes 5 to 5.
    if (FPlaybackEndFrame < FPlaybackStartFrame)
        FPlaybackStartFrame = FPlaybackEndFrame;
}

void TTimeLine::correctPlaybackFrameRangeOnInsert(int32_t frameToInsertBefore)
{
    const int32_t frameCount = getFrameCount();
    if (FPlaybackStartFrame >= frameToInsertBefore)
        ++FPlaybackStartFrame;
    if (FPlaybackEndFrame >= frameToInsertBefore)
        ++FPlaybackEndFrame;
    else if (frameToInsertBefore > frameCount - 1 && FPlaybackEndFrame == frameCount - 1)
        ++FPlaybackEndFrame;
}

// Pushes the end along where needed to keep start <= end: range 2 to 5 with a new start of 7
// becomes 7 to 7. Only the upper limit is applied here; getPlaybackRangeStart() raises values
// below 1.
void TTimeLine::setPlaybackStartFrame(int32_t value)
{
    value = std::min(value, getFrameCount());
    FPlaybackStartFrame = value;
    if (FPlaybackEndFrame < value)
        FPlaybackEndFrame = value;
}

void TTimeLine::setPlaybackEndFrame(int32_t value)
{
    value = std::min(value, getFrameCount());
    FPlaybackEndFrame = value;
    if (value < FPlaybackStartFrame)
        FPlaybackStartFrame = value;
}
