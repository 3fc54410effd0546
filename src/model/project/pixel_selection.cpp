/*
 * Keeps a pixel mask, FMap, and its last committed state, FMapBackup, at one shared size, FSize.
 * setActive lets sizeMasks create and size both masks; when that fails, dropMasks frees them and
 * switches the selection off, so code must look at the state again after sizing. Changes drawn
 * into the mask are committed with backup or undone with restoreBackup. FSize is kept up to date
 * while inactive too, so a later activation gets masks of the current size.
 */
#include "model/project/pixel_selection.h"

#include <algorithm>

namespace {

TPoint NonNegative(const TPoint& size)
{
    return TPoint{std::max(size.x, 0), std::max(size.y, 0)};
}

} // namespace

void TPixelSelection::dropMasks()
{
    FMap.reset();
    FMapBackup.reset();
    FActive = false;
}

void TPixelSelection::sizeMasks()
{
    if (!FActive)
        return;
    if (!FMap)
        FMap = std::make_unique<TBooleanMap>();
    if (!FMapBackup)
        FMapBackup = std::make_unique<TBooleanMap>();
    if (!FMap->resize(FSize.x, FSize.y, true) || !FMapBackup->resize(FSize.x, FSize.y, true))
        dropMasks();
}

void TPixelSelection::setActive(bool value)
{
    if (value == FActive)
        return;
    if (value) {
        // Read before sizeMasks, which creates a missing backup and would hide whether there was
        // one to restore.
        const bool hadBackup = FMapBackup != nullptr;
        FActive = true;
        sizeMasks();
        // sizeMasks has switched the selection off again if the masks could not be sized.
        if (!FActive)
            return;
        if (hadBackup)
            restoreBackup();
        else {
            FMap->clear();
            FMapBackup->clear();
        }
    } else {
        // The mask decides whether the backup survives, but the backup is what comes back later:
        // changes made since the last backup() are lost.
        const bool keepBackup = FMap && !FMap->isEmpty();
        FMap.reset();
        if (!keepBackup)
            FMapBackup.reset();
        FActive = false;
    }
}

void TPixelSelection::reset()
{
    dropMasks();
}

void TPixelSelection::clear()
{
    if (!FActive || !FMap || !FMapBackup)
        return;
    FMap->clear();
    FMapBackup->clear();
}

void TPixelSelection::selectAll()
{
    setActive(true);
    // Activation can fail and leave no masks to fill.
    if (!FMap || !FMapBackup)
        return;
    FMap->fill();
    FMapBackup->fill();
}

void TPixelSelection::resize(const TPoint& sizeToUse)
{
    FSize = NonNegative(sizeToUse);
    sizeMasks();
}

void TPixelSelection::scale(const TPoint& sizeToUse)
{
    if (!FActive || !FMap) {
        resize(sizeToUse);
        return;
    }
    const TPoint size = NonNegative(sizeToUse);
    if (std::unique_ptr<TBooleanMap> scaled = FMap->createScaledCopy(size.x, size.y)) {
        FMap = std::move(scaled);
        FSize = size;
    }
    // The mask already has the new size, so this step serves the backup. Until backup() is called,
    // restoreBackup() would bring back unscaled bits.
    sizeMasks();
}

void TPixelSelection::cut(const TRectangle& sourceArea, const TPoint& targetPos, const TPoint& sizeToUse)
{
    if (!FActive || !FMap) {
        resize(sizeToUse);
        return;
    }
    const TPoint size = NonNegative(sizeToUse);
    auto cutMap = std::make_unique<TBooleanMap>();
    if (!cutMap->resize(size.x, size.y, false)) {
        resize(sizeToUse);
        return;
    }
    // Copied while FMap still holds the old mask. The backup is only resized afterwards and needs
    // a backup() call to match the cut.
    cutMap->setValues(targetPos.x, targetPos.y, *FMap, sourceArea);
    FMap = std::move(cutMap);
    FSize = size;
    sizeMasks();
}

void TPixelSelection::backup()
{
    if (FMap && FMapBackup)
        FMapBackup->setValues(0, 0, *FMap);
}

void TPixelSelection::backup(const TRectangle& area)
{
    if (FMap && FMapBackup)
        FMapBackup->setValues(area.left, area.top, *FMap, area);
}

void TPixelSelection::restoreBackup()
{
    if (FMap && FMapBackup)
        FMap->setValues(0, 0, *FMapBackup);
}

void TPixelSelection::restoreBackup(const TRectangle& area)
{
    if (FMap && FMapBackup)
        FMap->setValues(area.left, area.top, *FMapBackup, area);
}

void TPixelSelection::crop(const TRectangle& area)
{
    FSize = NonNegative(TPoint{area.width, area.height});
    // A mask that cannot be cropped would no longer have the stored size.
    const bool mapFailed = FMap && !FMap->crop(area);
    // Tried even when there is no mask, because an inactive selection can hold a backup alone.
    const bool backupFailed = FMapBackup && !FMapBackup->crop(area);
    if (mapFailed || backupFailed)
        dropMasks();
}

void TPixelSelection::rotate(TRotationMode rotation)
{
    // Done before the return below, so that the stored size also turns while inactive: 40 x 30
    // becomes 30 x 40.
    if (rotation == rm90 || rotation == rm270)
        std::swap(FSize.x, FSize.y);
    if (!FActive || !FMap || !FMapBackup)
        return;
    FMap->rotate(rotation);
    FSize = TPoint{FMap->getWidth(), FMap->getHeight()};
    // The backup takes over the rotated mask, so changes not yet backed up become committed.
    if (!FMapBackup->assign(*FMap))
        dropMasks();
}

void TPixelSelection::flip(TFlipMode flipMode)
{
    if (!FActive || !FMap)
        return;
    FMap->flip(flipMode);
    // Commits the flipped mask, pending changes included, as rotate does.
    backup();
}

void TPixelSelection::setData(const TBooleanMap& map)
{
    if (!FActive || !FMap || !FMapBackup)
        return;
    if (map.getWidth() != FMap->getWidth() || map.getHeight() != FMap->getHeight())
        return;
    FMap->setValues(0, 0, map);
    FMapBackup->setValues(0, 0, map);
}

bool TPixelSelection::isEmpty() const
{
    // A backup kept while inactive does not count as a selection.
    return !FActive || !FMap || FMap->isEmpty();
}
