#pragma once

#include <cstdint>
#include <memory>

#include "base/boolean_map.h"
#include "base/rectangle.h"
#include "base/types.h"

// A project's selection of pixels: the current mask and the last committed
// state of it (the backup), both of the project size. Selection tools draw
// into the mask and back it up when their step ends; restoring the backup
// cancels a half-done change.
//
// Both masks exist exactly while the selection is active, except that a
// non-empty deactivation keeps the backup, so that switching the selection
// on again brings the last committed selection back.
class TPixelSelection
{
public:
    TPixelSelection() = default;

    TPixelSelection(const TPixelSelection&) = delete;
    TPixelSelection& operator=(const TPixelSelection&) = delete;

    bool active() const { return FActive; }
    void setActive(bool value);
    // Non-owning; null while the selection is inactive.
    TBooleanMap* map() const { return FMap.get(); }
    TBooleanMap* mapBackup() const { return FMapBackup.get(); }
    TPoint size() const { return FSize; }

    // Frees both masks and switches the selection off.
    void reset();
    void clear();
    void selectAll();

    void resize(const TPoint& sizeToUse);
    // The mask is scaled, the backup only resized.
    void scale(const TPoint& sizeToUse);
    // A new mask of sizeToUse holding sourceArea of the old one at targetPos.
    void cut(const TRectangle& sourceArea, const TPoint& targetPos, const TPoint& sizeToUse);

    // Do nothing while either mask is missing.
    void backup();
    void backup(const TRectangle& area);
    void restoreBackup();
    void restoreBackup(const TRectangle& area);

    void crop(const TRectangle& area);
    void rotate(TRotationMode rotation);
    void flip(TFlipMode flipMode);
    // A map of the mask's size becomes mask and backup; others are ignored.
    void setData(const TBooleanMap& map);

    // True unless active with at least one selected pixel.
    bool isEmpty() const;

private:
    // Brings both masks to FSize while active; without memory for them the
    // selection is switched off.
    void sizeMasks();
    void dropMasks();

    bool FActive = false;
    std::unique_ptr<TBooleanMap> FMap;
    std::unique_ptr<TBooleanMap> FMapBackup;
    TPoint FSize;
};
