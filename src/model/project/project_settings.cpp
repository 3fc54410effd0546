/*
 * Copies, compares and resets the project settings field by field, and sends the change event that
 * the inline setters also use. The three field lists have to stay in step: a setting missing from
 * one of them would be lost on assign, ignored by equals or left untouched by loadDefaults.
 */
#include "model/project/project_settings.h"

#include "core/app_event_queue.h"
#include "core/preference_records.h"
#include "model/project/project_events.h"

void TProjectSettings::announceChange()
{
    // Settings without a project, such as a set held just for editing or comparing, have nobody to
    // announce for. The queue can also be absent, in which case the value is stored and no event
    // goes out.
    if (FProject == nullptr)
        return;
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peProjectSettingsChanged}, FProject));
}

void TProjectSettings::assign(const TProjectSettings& other, bool fireEvent)
{
    // The fields are written directly and not through the setters, which would send one event per
    // field and let listeners see a half-copied state. FProject is left out, so the settings stay
    // bound to their own project.
    FUseFps = other.FUseFps;
    FSaveImageWithLeastColors = other.FSaveImageWithLeastColors;
    FSaveTrueColorWithPalette = other.FSaveTrueColorWithPalette;
    FChannels = other.FChannels;
    FCursorHotSpotX = other.FCursorHotSpotX;
    FCursorHotSpotY = other.FCursorHotSpotY;
    FLoopGif = other.FLoopGif;
    FGifLoopCount = other.FGifLoopCount;
    FOptimizeGifColors = other.FOptimizeGifColors;
    FExpandDelayForAVI = other.FExpandDelayForAVI;
    FStoreThumbnail = other.FStoreThumbnail;
    FAutoBackupFiles = other.FAutoBackupFiles;
    FAutoBackupTime = other.FAutoBackupTime;
    FTileWindowZoomFactor = other.FTileWindowZoomFactor;
    FPixelSize = other.FPixelSize;
    if (fireEvent)
        announceChange();
}

bool TProjectSettings::equals(const TProjectSettings& other) const
{
    // FAutoBackupFiles counts here although its setter sends no event, so settings can become
    // unequal without an announcement. FProject is not compared, so the settings of two projects
    // can be equal. The zoom factor is compared exactly, without a tolerance.
    return FUseFps == other.FUseFps && FSaveImageWithLeastColors == other.FSaveImageWithLeastColors
        && FSaveTrueColorWithPalette == other.FSaveTrueColorWithPalette && FChannels.equals(other.FChannels)
        && FCursorHotSpotX == other.FCursorHotSpotX && FCursorHotSpotY == other.FCursorHotSpotY
        && FLoopGif == other.FLoopGif && FGifLoopCount == other.FGifLoopCount
        && FOptimizeGifColors == other.FOptimizeGifColors && FExpandDelayForAVI == other.FExpandDelayForAVI
        && FStoreThumbnail == other.FStoreThumbnail && FAutoBackupFiles == other.FAutoBackupFiles
        && FAutoBackupTime == other.FAutoBackupTime && FTileWindowZoomFactor == other.FTileWindowZoomFactor
        && FPixelSize == other.FPixelSize;
}

void TProjectSettings::loadDefaults(const TProjectDefaults& defaults)
{
    FUseFps = defaults.useFps;
    FSaveImageWithLeastColors = defaults.saveImageWithLeastColors;
    FSaveTrueColorWithPalette = defaults.saveTrueColorWithPalette;
    FChannels = defaults.channels;
    FCursorHotSpotX = defaults.cursorHotSpotX;
    FCursorHotSpotY = defaults.cursorHotSpotY;
    FLoopGif = defaults.loopGif;
    FGifLoopCount = defaults.gifLoopCount;
    FOptimizeGifColors = defaults.optimizeGifColors;
    FExpandDelayForAVI = defaults.expandDelayForAVI;
    FStoreThumbnail = defaults.storeThumbnail;
    FAutoBackupFiles = defaults.autoBackupFiles;
    FAutoBackupTime = defaults.autoBackupTime;
    FTileWindowZoomFactor = defaults.tileWindowZoomFactor;
    FPixelSize = defaults.pixelSize;
}
