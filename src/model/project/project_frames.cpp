// The project's frames, size and active frame.

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "core/preferences.h"
#include "model/image/frame_container.h"
#include "model/project/project.h"

namespace
{
// Reverses the frame order of a range again on undo and redo: the reversal is its own inverse.
class TFrameRevertOperation : public IProjectUndoStep
{
public:
    // The layers are kept as ids, not pointers, so each undo or redo looks them up again in the
    // layer stack as it is at that moment.
    TFrameRevertOperation(QStringList layerIds, int32_t firstFrame, int32_t lastFrame, bool withTimeLine)
        : FLayerIds(std::move(layerIds)), FFirstFrame(firstFrame), FLastFrame(lastFrame),
          FWithTimeLine(withTimeLine)
    {
    }

    // Undo and redo run the same reversal. With range 3 to 5, frames 3 and 5 change places on undo
    // and change back on redo.
    void undo(TProject& project) override { apply(project); }
    void redo(TProject& project) override { apply(project); }

private:
    void apply(TProject& project) const
    {
        // An id may no longer give a layer, or may give one without frames; both are passed over
        // and the other layers are still reversed.
        for (TProjectLayer* layer : project.layerStack()->getLayers(FLayerIds))
            if (layer != nullptr && layer->hasFrames())
                layer->framePlanes()->revertFrames(FFirstFrame, FLastFrame);
        // The flag was fixed when the step was recorded, so bookmarks and delays follow the
        // original decision even if the number of layers has changed since.
        if (FWithTimeLine)
            project.revertFrameBookmarksAndDelays(FFirstFrame, FLastFrame);
    }

    QStringList FLayerIds;
    int32_t FFirstFrame;
    int32_t FLastFrame;
    bool FWithTimeLine;
};
} // namespace

// --- Size ----------------------------------------------------------------------------------------

int32_t TProject::getWidth(bool givePatternSizeIfEnabled) const
{
    // The pattern size is given only if the caller asks for it, pattern drawing is on and a
    // processor exists; otherwise the result is the width of the layer stack.
    if (givePatternSizeIfEnabled && FPatternDrawingEnabled && FPatternDrawProcessor != nullptr)
        return FPatternDrawProcessor->getSettings().patternWidth;
    return FLayerStack->width();
}

int32_t TProject::getHeight(bool givePatternSizeIfEnabled) const
{
    if (givePatternSizeIfEnabled && FPatternDrawingEnabled && FPatternDrawProcessor != nullptr)
        return FPatternDrawProcessor->getSettings().patternHeight;
    return FLayerStack->height();
}

TRectangle TProject::getSizeAsRectangle(bool givePatternSizeIfEnabled) const
{
    // The origin is always 0, 0. With the flag set and pattern drawing on, the rectangle has the
    // size of the pattern, not that of the project.
    return TRectangle::fromValues(0, 0, getWidth(givePatternSizeIfEnabled), getHeight(givePatternSizeIfEnabled));
}

bool TProject::setSize(int32_t width, int32_t height, int32_t frameCount)
{
    // The layer stack goes first because its failure is the one that ends the method: on false
    // nothing else has been touched yet.
    if (!FLayerStack->setDimensions(FLayerStack->enabledPlanes(), width, height, frameCount))
        return false;
    FTimeLine->setFrameCount(frameCount);
    resizeModificationMap();
    FPixelSelection->resize(TPoint{width, height});
    // The spare frame holds one frame, whatever frameCount is. If it can't take the new size it is
    // dropped and the resize still succeeds, so code using FSpareFrame must expect null
    // afterwards.
    if (FSpareFrame != nullptr && !FSpareFrame->setDimensions(FLayerStack->enabledPlanes(), width, height, 1))
        FSpareFrame.reset();
    // Runs after the layers have their new frame count, since setActiveFrameIndex ignores an index
    // beyond that count.
    if (FActiveFrameIndex > frameCount)
        setActiveFrameIndex(frameCount);
    // Only whole tiles count: a width of 20 with tiles 8 wide gives a map 2 tiles wide. The stereo
    // processor is set up again only when there is no tile map to resize.
    if (isTileMappingEnabled() && FTileMapEngine != nullptr)
        FTileMapEngine->setMapSize(width / FTileMapEngine->tileWidth(), height / FTileMapEngine->tileHeight());
    else
        FStereoDrawProcessor->initialize(*this);
    // The zoom centre keeps the half pixel while the symmetry centre is cut to a whole one: a
    // width of 5 gives 2.5 here and 2.0 below.
    zoomCenter = TFloatPoint{width / 2.0, height / 2.0};
    FSymmetry->setCenter(TFloatPoint{static_cast<double>(width / 2), static_cast<double>(height / 2)});
    return true;
}

void TProject::crop(TRectangle area)
{
    // With tile mapping on, the area is first widened to tile borders so that pixels and maps can
    // be cut at the same places. An empty area has to leave early, before the rounding could turn
    // it into a whole tile.
    if (isTileMappingEnabled() && FTileMapEngine != nullptr) {
        // Whole tiles: every tile the area touches, also one it reaches with
        // its first column or row only.
        const int32_t tileWidth = FTileMapEngine->tileWidth();
        const int32_t tileHeight = FTileMapEngine->tileHeight();
        if (area.isEmpty() || tileWidth <= 0 || tileHeight <= 0)
            return;
        // The double remainder rounds down for negative positions too, where a plain % would give
        // a negative rest. With tiles of 8, left 5 becomes 0 and left -3 becomes -8.
        const int64_t left = area.left - ((area.left % tileWidth) + tileWidth) % tileWidth;
        const int64_t top = area.top - ((area.top % tileHeight) + tileHeight) % tileHeight;
        // The sums are made in 64 bits because left plus width may not fit into 32.
        const int64_t right = int64_t{area.left} + area.width;   // exclusive
        const int64_t bottom = int64_t{area.top} + area.height; // exclusive
        // Rounds the exclusive edge up to the next tile border: with tiles of 8, an edge at 15
        // becomes 16 and one at 16 stays.
        const int64_t alignedRight = (right + tileWidth - 1) / tileWidth * tileWidth;
        const int64_t alignedBottom = (bottom + tileHeight - 1) / tileHeight * tileHeight;
        area = TRectangle::fromValues(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                      static_cast<int32_t>(alignedRight - left),
                                      static_cast<int32_t>(alignedBottom - top));
    }
    // An area of the project's size is no crop, wherever it lies.
    if (area.width == getWidth() && area.height == getHeight())
        return;
    // Checked again after clipping, because a widened or overhanging area may only now turn out to
    // cover the whole project, or nothing of it.
    area.clip(getSizeAsRectangle());
    if (area.isEmpty() || area.isOutOfBounds() || (area.width == getWidth() && area.height == getHeight()))
        return;
    // If the layers can't be cropped, the method ends before the maps, the selection and the other
    // frames have been changed, so they still match the layers.
    if (!FLayerStack->crop(area))
        return;
    if (isTileMappingEnabled() && FTileMapEngine != nullptr) {
        const int32_t tileWidth = FTileMapEngine->tileWidth();
        const int32_t tileHeight = FTileMapEngine->tileHeight();
        // Turns pixels into tiles. The left and top edges lie on tile borders, so those divisions
        // are exact; the size is rounded up because clipping may have cut the last tile. With
        // tiles of 8, a left of 8 and a width of 12 give column 1 and 2 columns.
        FTileMapEngine->cropMaps(TRectangle::fromValues(area.left / tileWidth, area.top / tileHeight,
                                                        (area.width + tileWidth - 1) / tileWidth,
                                                        (area.height + tileHeight - 1) / tileHeight));
    }
    FPixelSelection->crop(area);
    // The spare frame and the fixed background can be done without: one that fails to crop is
    // dropped and the crop goes on.
    if (FSpareFrame != nullptr && !FSpareFrame->crop(area))
        FSpareFrame.reset();
    if (FFixedBackground != nullptr && !FFixedBackground->crop(area))
        FFixedBackground.reset();
    resizeModificationMap();
    // Comes last, when the active frame has its new size.
    backupActiveFrameData();
}

bool TProject::rotate(TRotationMode rotation)
{
    // Only a failure of the layers makes the rotation fail, and it does so before anything else is
    // turned. The fixed background and the spare frame are dropped if they can't follow.
    if (!FLayerStack->rotate(rotation))
        return false;
    FPixelSelection->rotate(rotation);
    if (FFixedBackground != nullptr && !FFixedBackground->rotateFrames(rotation))
        FFixedBackground.reset();
    FModificationMap->rotate(rotation);
    if (isTileMappingEnabled() && FTileMapEngine != nullptr)
        FTileMapEngine->rotateMaps(rotation);
    if (FSpareFrame != nullptr && !FSpareFrame->rotateFrames(rotation))
        FSpareFrame.reset();
    // A quarter turn swaps width and height, so the backup planes are prepared again before the
    // active frame is backed up into them. flip keeps the size and leaves this step out.
    prepareBackupPlanes();
    backupActiveFrameData();
    setUnsavedChanges(true);
    return true;
}

void TProject::flip(TFlipMode flipMode)
{
    // Mirrors everything that holds pixels or marks by position, so that the selection, the
    // modification map and the tile maps still lie over the same pixels.
    FLayerStack->flip(flipMode);
    FPixelSelection->flip(flipMode);
    if (FFixedBackground != nullptr)
        FFixedBackground->flipFrames(flipMode);
    FModificationMap->flip(flipMode);
    if (isTileMappingEnabled() && FTileMapEngine != nullptr)
        FTileMapEngine->flipMaps(flipMode);
    if (FSpareFrame != nullptr)
        FSpareFrame->flipFrames(flipMode);
    backupActiveFrameData();
    setUnsavedChanges(true);
}

bool TProject::enableAlpha(bool enable, int32_t alphaBitDepth)
{
    // Asking for the present state is a success without effect; in particular alphaBitDepth is
    // then ignored, so this can't change the depth of an existing alpha plane.
    if (isAlphaEnabled() == enable)
        return true;
    bool result = true;
    if (enable) {
        TChannelBitDepthSettings channels = FProjectSettings->channels();
        channels.alphaBits = alphaBitDepth;
        FProjectSettings->setChannels(channels);
        result = FLayerStack->addAlphaPlane(alphaBitDepth);
        // Leaves before the tile maps, the visible planes and the undo history are touched.
        if (!result)
            return false;
        backupActiveFrameData();
    } else {
        FLayerStack->removeAlphaPlane();
        // The backup of the alpha frame has no plane to belong to once the layers have lost
        // theirs.
        FBackupAlphaFrame.reset();
    }
    if (isTileMappingEnabled() && FTileMapEngine != nullptr)
        FTileMapEngine->alphaStateChanged(enable);
    FLayerStack->setVisiblePlanes(FLayerStack->enabledPlanes());
    // Switching alpha can't be undone: the history is emptied, so no step recorded with the former
    // set of planes can be run on the new one.
    if (FOperationHistory != nullptr)
        FOperationHistory->clear();
    releaseFixedBackground();
    setUnsavedChanges(true);
    return result;
}

// --- Frames ----------------------------------------------------------------------------------------

void TProject::shiftDelaysUp(int32_t from, int32_t oldCount, int32_t count)
{
    // Goes from the last frame down because source and target overlap; going up would overwrite
    // delays not yet moved. With 3 frames, from 2 and count 2, frame 3 moves to 5 and then 2 to 4.
    for (int32_t frame = oldCount; frame >= from; --frame)
        delays[static_cast<size_t>(frame + count)] = delays[static_cast<size_t>(frame)];
    // The new frames take the delay of the frame before the gap: in the same example frames 2 and
    // 3 get that of frame 1.
    for (int32_t frame = from; frame < from + count; ++frame)
        delays[static_cast<size_t>(frame)] = delays[static_cast<size_t>(from - 1)];
}

bool TProject::setFrameCount(int32_t newFrameCount, TNewFramePixels pixels)
{
    const int32_t oldCount = getFrameCount();
    if (newFrameCount == oldCount)
        return true;
    // Valid counts run from 1 to MaxFrames. Anything else is refused before a change is made.
    if (newFrameCount < 1 || newFrameCount > TProjectLayerStack::MaxFrames)
        return false;
    if (!FLayerStack->setFrameCount(newFrameCount, pixels))
        return false;
    if (isTileMappingEnabled() && FTileMapEngine != nullptr) {
        if (newFrameCount < oldCount)
            FTileMapEngine->setMapCount(newFrameCount, QString());
        else if (!FTileMapEngine->insertMaps(oldCount + 1, newFrameCount - oldCount, false)) {
            // Layers and tile maps must have the same number of frames, so if the maps can't grow
            // the layers go back to the old count.
            FLayerStack->setFrameCount(oldCount);
            return false;
        }
    }
    // Each new frame copies the one before it, so the delay of the last old frame spreads to the
    // end: growing from 3 to 5 gives frames 4 and 5 the delay of frame 3. When shrinking, the loop
    // doesn't run.
    for (int32_t frame = oldCount + 1; frame <= newFrameCount; ++frame)
        delays[static_cast<size_t>(frame)] = delays[static_cast<size_t>(frame - 1)];
    // When shrinking, an active frame beyond the new end moves to the last frame. If it is already
    // there, setActiveFrameIndex does nothing.
    if (FActiveFrameIndex >= newFrameCount)
        setActiveFrameIndex(newFrameCount);
    FTimeLine->setFrameCount(newFrameCount);
    return true;
}

bool TProject::insertFrame(int32_t frameIndexToInsertBefore, bool copyPrevious)
{
    // A single frame moves an export range starting at frame 1 too.
    return insertFrameRange(frameIndexToInsertBefore, 1, copyPrevious, true);
}

bool TProject::insertFrames(int32_t frameIndexToInsertBefore, int32_t numberOfFramesToInsert, bool copyPrevious)
{
    // Unlike insertFrame, this keeps an export range that starts at frame 1 starting there, so
    // frames put in front become part of it.
    return insertFrameRange(frameIndexToInsertBefore, numberOfFramesToInsert, copyPrevious, false);
}

bool TProject::insertFrameRange(int32_t frameIndexToInsertBefore, int32_t numberOfFramesToInsert,
                                bool copyPrevious, bool moveFirstFrameOne)
{
    const int32_t before = frameIndexToInsertBefore;
    const int32_t count = numberOfFramesToInsert;
    const int32_t oldCount = getFrameCount();
    // Nothing to insert counts as success, whatever the position is.
    if (count <= 0)
        return true;
    // oldCount + 1 is allowed and appends. The limit is checked by subtraction, so a huge count
    // can't overflow a sum.
    if (before < 1 || before > oldCount + 1 || count > TProjectLayerStack::MaxFrames - oldCount)
        return false;
    if (!FLayerStack->insertFrames(before, count, copyPrevious))
        return false;
    if (isTileMappingEnabled() && FTileMapEngine != nullptr
        && !FTileMapEngine->insertMaps(before, count, copyPrevious)) {
        // Frames and maps go together: without the maps the frames go again.
        FLayerStack->removeFrames(before, count);
        return false;
    }
    // Needs the count from before the insertion, which is why oldCount was read first.
    shiftDelaysUp(before, oldCount, count);
    FTimeLine->insertEntries(before, count);
    int32_t& first = frameExportSettings.firstFrame;
    int32_t& last = frameExportSettings.lastFrame;
    // A range start at or behind the insertion point moves with its frame. Inserting 2 frames
    // before frame 1 turns the range 1 to 5 into 1 to 7 through insertFrames; one frame through
    // insertFrame turns it into 2 to 6.
    if (first >= before && (first > 1 || moveFirstFrameOne))
        first += count;
    // A range that reached the last frame also takes in appended frames: with 5 frames and last at
    // 5, adding 2 before position 6 gives 7. A value of -1 meets neither condition and stays.
    if (last >= before || (last == oldCount && before > oldCount))
        last += count;
    return true;
}

// Must be called after the frames are gone: getFrameCount() has to give the new count, while
// oldCount is the one before. A bound of -1 is left alone.
void TProject::adjustExportRangeOnRemove(int32_t oldCount, int32_t from, int32_t count)
{
    int32_t& first = frameExportSettings.firstFrame;
    int32_t& last = frameExportSettings.lastFrame;
    if (last != -1) {
        // With 10 frames and frames 4 to 6 removed, last 10 becomes 7, last 5 falls back to 3 and
        // last 9 becomes 6.
        if (last == oldCount)
            last = getFrameCount();
        else if (last >= from && last < from + count)
            last = from - 1;
        else if (last >= from + count)
            last -= count;
    }
    if (first != -1) {
        // In the same example first 5 becomes 4, the frame that moved into the gap, and first 9
        // becomes 6.
        if (first >= from && first <= from + count)
            first = from;
        else if (first > from + count)
            first -= count;
    }
    // The bounds cross when the whole range was removed: 4 to 6 would become 4 to 3. The range
    // then covers all remaining frames.
    if (first != -1 && last != -1 && last < first) {
        first = 1;
        last = getFrameCount();
    }
}

void TProject::removeFrames(int32_t frameIndexToRemoveFrom, int32_t numberOfFramesToRemove)
{
    const int32_t oldCount = getFrameCount();
    const int32_t from = frameIndexToRemoveFrom;
    // At least one frame stays.
    const int32_t count = std::min(numberOfFramesToRemove, oldCount - std::max(from, 1) + 1);
    // The count was cut to the frames that exist: asking for 5 from frame 8 of 10 removes 3. A
    // request covering every frame is ignored as a whole, not reduced.
    if (from < 1 || from > oldCount || count <= 0 || count >= oldCount)
        return;
    FLayerStack->removeFrames(from, count);
    if (isTileMappingEnabled() && FTileMapEngine != nullptr)
        FTileMapEngine->deleteMaps(from, count);
    // Goes upwards because the delays move down over the gap: with 5 frames and 2 removed from
    // frame 2, frame 4 moves to 2 and then 5 to 3.
    for (int32_t frame = from + count; frame <= oldCount; ++frame)
        delays[static_cast<size_t>(frame - count)] = delays[static_cast<size_t>(frame)];
    FTimeLine->deleteEntries(from, count);
    // When the first event goes out, FActiveFrameIndex still holds the old index, which already
    // lies beyond the new frame count. Handlers must not use it to fetch a frame.
    if (FActiveFrameIndex > getFrameCount()) {
        // Announced like every change of the active frame, with a fresh backup.
        sendProjectEvent(peBeforeActiveFrameChange);
        FActiveFrameIndex = getFrameCount();
        FTimeLine->selection().setFocused(FActiveFrameIndex);
        backupActiveFrameData();
        sendProjectEvent(peActiveFrameChanged);
    }
    adjustExportRangeOnRemove(oldCount, from, count);
}

void TProject::revertFrames(int32_t firstFrame, int32_t lastFrame, TFrameLayerSelection layerSelection)
{
    if (firstFrame == lastFrame)
        return;
    // The two ends may come in either order and are cut to the existing frames: 7 and 3 in a
    // project of 5 frames give 3 to 5.
    const int32_t low = std::max(std::min(firstFrame, lastFrame), 1);
    const int32_t high = std::min(std::max(firstFrame, lastFrame), getFrameCount());
    if (low >= high)
        return;
    QStringList ids;
    for (TProjectLayer* layer :
         FLayerStack->getLayers(layerSelection, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
                                {TProjectLayerStack::foIncludeLayersOfSelectedGroups})) {
        if (!layer->hasFrames())
            continue;
        layer->framePlanes()->revertFrames(low, high);
        // Only layers really reversed are recorded, so undo touches exactly these.
        ids.append(layer->id());
    }
    // Bookmarks and delays are shared by all layers, so they turn round only if every layer in the
    // stack was reversed; one layer left out keeps them in place.
    const bool withTimeLine = ids.size() == FLayerStack->count();
    if (withTimeLine)
        revertFrameBookmarksAndDelays(low, high);
    if (FOperationHistory != nullptr)
        FOperationHistory->appendProjectStep(std::make_unique<TFrameRevertOperation>(ids, low, high, withTimeLine),
                                             QString());
}

void TProject::revertFrameBookmarksAndDelays(int32_t firstFrame, int32_t lastFrame)
{
    // Swaps pairs from both ends inwards until they meet: for 3 to 7 these are 3 with 7 and 4 with
    // 6, while 5 stays. Running it twice restores the order, which the undo step relies on.
    for (int32_t i = 0; firstFrame + i < lastFrame - i; ++i) {
        std::swap(delays[static_cast<size_t>(firstFrame + i)], delays[static_cast<size_t>(lastFrame - i)]);
        FTimeLine->swap(firstFrame + i, lastFrame - i);
    }
}

// --- Active frame and look-ups ----------------------------------------------------------------------------

int32_t TProject::getActiveFrameIndexWithPlayback() const
{
    // While playing, the frame on show differs from the active frame, which playback leaves alone
    // here. Until a playback frame above 0 is set, the active one is given.
    if (FPlayback != nullptr && FPlayback->isPlaying() && FPlaybackFrame > 0)
        return FPlaybackFrame;
    return FActiveFrameIndex;
}

void TProject::setActiveFrameIndex(int32_t frameIndex)
{
    setActiveFrameIndex(frameIndex, getSizeAsRectangle());
}

void TProject::setActiveFrameIndex(int32_t frameIndex, const TRectangle& backupArea)
{
    // An unchanged or invalid index is dropped silently, so the two events below come in pairs and
    // only for a real change.
    if (frameIndex == FActiveFrameIndex || frameIndex <= 0 || frameIndex > getFrameCount())
        return;
    sendProjectEvent(peBeforeActiveFrameChange);
    FTimeLine->selection().setFocused(frameIndex);
    FActiveFrameIndex = frameIndex;
    // The index is set before the backup, which works on the active frame, and the closing event
    // follows when both are up to date.
    backupActiveFrameData(backupArea);
    sendProjectEvent(peActiveFrameChanged);
}

void TProject::selectNextFrame()
{
    int32_t next = FActiveFrameIndex + 1;
    // With the limit on, stepping past the end of the playback range leads to its start: in a
    // range of 3 to 6, frame 6 is followed by 3. Only the end is tested, so from frame 1 the next
    // is 2, not 3.
    if (AppPresets.limitFrameNavigation) {
        if (next > FTimeLine->getPlaybackRangeEnd())
            next = FTimeLine->getPlaybackRangeStart();
    } else if (next > getFrameCount()) {
        next = 1;
    }
    setActiveFrameIndex(next);
}

void TProject::selectPreviousFrame()
{
    int32_t previous = FActiveFrameIndex - 1;
    // The mirror of selectNextFrame: only the start of the range is tested, so from a frame behind
    // the range the steps go back one by one into it.
    if (AppPresets.limitFrameNavigation) {
        if (previous < FTimeLine->getPlaybackRangeStart())
            previous = FTimeLine->getPlaybackRangeEnd();
    } else if (previous < 1) {
        previous = getFrameCount();
    }
    setActiveFrameIndex(previous);
}

void TProject::wrapAroundFrameIndex(int32_t& index, int32_t frameCount) const
{
    if (frameCount <= 0)
        return;
    // Brings the index into 1 to frameCount: with 5 frames, 6 becomes 1, 10 becomes 5, 0 becomes 5
    // and -1 becomes 4. The 64-bit copy lets even the smallest 32-bit value be negated.
    const int64_t value = index;
    if (value > frameCount)
        index = static_cast<int32_t>((value - 1) % frameCount + 1);
    else if (value <= 0)
        index = static_cast<int32_t>(frameCount - (-value % frameCount));
}

int32_t TProject::calculateDeltaFrameIndex(int32_t frameIndex, int32_t delta) const
{
    // The sum is made in 64 bits and cut to the 32-bit range before wrapping. In a project of 5
    // frames, frame 4 plus 3 gives 7, which wraps to 2.
    int32_t index = static_cast<int32_t>(std::clamp<int64_t>(int64_t{frameIndex} + delta, INT32_MIN, INT32_MAX));
    wrapAroundFrameIndex(index, getFrameCount());
    return index;
}

TFramePlanes* TProject::getCurrentLayerPlanes() const
{
    TProjectLayer* layer = FLayerStack->activeLayerWithFrames();
    return layer != nullptr ? layer->framePlanes() : nullptr;
}

TFrameContainer* TProject::getSelectedLayerFrameContainer(TFrameContainerType planeType) const
{
    TFramePlanes* planes = getCurrentLayerPlanes();
    return planes != nullptr ? planes->getPlane(planeType) : nullptr;
}

TFrameContainer* TProject::getSelectedLayerFrameContainer() const
{
    return getSelectedLayerFrameContainer(FLayerStack->mainEditPlane());
}

TFrame* TProject::getSelectedFramePlane() const
{
    return getSelectedFramePlane(FActiveFrameIndex);
}

TFrame* TProject::getSelectedFramePlane(TFrameContainerType planeType) const
{
    TFramePlanes* planes = getCurrentLayerPlanes();
    // An index outside the layer's own frames gives null here, while getFramePlane wraps it round.
    if (planes == nullptr || FActiveFrameIndex < 1 || FActiveFrameIndex > planes->frameCount())
        return nullptr;
    return planes->getFrame(planeType, FActiveFrameIndex);
}

TFrame* TProject::getSelectedFramePlane(int32_t idx) const
{
    TFramePlanes* planes = getCurrentLayerPlanes();
    if (planes == nullptr || idx < 1 || idx > planes->frameCount())
        return nullptr;
    return planes->getFrame(FLayerStack->mainEditPlane(), idx);
}

TFrame* TProject::getCurrentAlphaPlaneFrame(bool onlyIfNotMainEditPlane) const
{
    if (!isAlphaEnabled())
        return nullptr;
    // With the flag set, the alpha frame is given only while colour and alpha are edited together;
    // in other edit modes the result is null.
    if (onlyIfNotMainEditPlane && FLayerStack->planeEditMode() != pemColorAndAlpha)
        return nullptr;
    return getSelectedFramePlane(fctAlpha);
}

TFrame* TProject::getFramePlane(int32_t idx, TFrameContainerType planeType) const
{
    TFramePlanes* planes = getCurrentLayerPlanes();
    if (planes == nullptr || planes->frameCount() < 1)
        return nullptr;
    // An empty layer was ruled out above, as wrapping needs at least one frame. idx is a copy, so
    // the caller's value stays; 0 gives the last frame.
    wrapAroundFrameIndex(idx, planes->frameCount());
    return planes->getFrame(planeType, idx);
}
