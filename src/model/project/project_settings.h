/*
 * Holds the per-project settings as plain values behind getters and setters. The setters pass
 * through one template that writes the field and then announces the change, while assign and
 * loadDefaults write many fields at once to avoid an event for each. The project pointer serves
 * just as the subject of the event.
 */
#pragma once

// TProjectSettings: the settings that travel with a project file. Every
// setter but autoBackupFiles announces peProjectSettingsChanged for the
// owning project (when there is one), synchronously through the bus.

#include <cstdint>

#include "base/geometry_types.h"
#include "base/pixel_types.h"

// Forward declarations are enough, as the class uses these types through a pointer and a reference
// only.
class TProject;
struct TProjectDefaults;

class TProjectSettings
{
public:
    // A null project is allowed: the setters then store without announcing. The fields keep the
    // initial values given below until loadDefaults or assign fills them, as the constructor calls
    // neither.
    explicit TProjectSettings(TProject* project) : FProject(project) {}
    // A copied object would carry the other's project pointer and announce its changes for the
    // wrong project; assign transfers the values and leaves that pointer alone.
    TProjectSettings(const TProjectSettings&) = delete;
    TProjectSettings& operator=(const TProjectSettings&) = delete;

    // Every field but the project; one event at the end when asked.
    void assign(const TProjectSettings& other, bool fireEvent);
    bool equals(const TProjectSettings& other) const;
    // The new-project defaults; sends no event.
    void loadDefaults(const TProjectDefaults& defaults);

    bool useFps() const { return FUseFps; }
    void setUseFps(bool value) { store(FUseFps, value); }
    bool saveImageWithLeastColors() const { return FSaveImageWithLeastColors; }
    void setSaveImageWithLeastColors(bool value) { store(FSaveImageWithLeastColors, value); }
    bool saveTrueColorWithPalette() const { return FSaveTrueColorWithPalette; }
    void setSaveTrueColorWithPalette(bool value) { store(FSaveTrueColorWithPalette, value); }
    // Read-only access: to change one channel, copy the struct, edit the copy and pass it to
    // setChannels, as TProject::setAlphaBitDepth does. That way the change is announced once.
    const TChannelBitDepthSettings& channels() const { return FChannels; }
    void setChannels(const TChannelBitDepthSettings& value) { store(FChannels, value); }
    int32_t cursorHotSpotX() const { return FCursorHotSpotX; }
    void setCursorHotSpotX(int32_t value) { store(FCursorHotSpotX, value); }
    int32_t cursorHotSpotY() const { return FCursorHotSpotY; }
    void setCursorHotSpotY(int32_t value) { store(FCursorHotSpotY, value); }
    bool loopGif() const { return FLoopGif; }
    void setLoopGif(bool value) { store(FLoopGif, value); }
    int32_t gifLoopCount() const { return FGifLoopCount; }
    void setGifLoopCount(int32_t value) { store(FGifLoopCount, value); }
    bool optimizeGifColors() const { return FOptimizeGifColors; }
    void setOptimizeGifColors(bool value) { store(FOptimizeGifColors, value); }
    bool expandDelayForAVI() const { return FExpandDelayForAVI; }
    void setExpandDelayForAVI(bool value) { store(FExpandDelayForAVI, value); }
    bool storeThumbnail() const { return FStoreThumbnail; }
    void setStoreThumbnail(bool value) { store(FStoreThumbnail, value); }
    int32_t autoBackupFiles() const { return FAutoBackupFiles; }
    // Only stores: the backup count is no visible setting.
    void setAutoBackupFiles(int32_t value) { FAutoBackupFiles = value; }
    int32_t autoBackupTime() const { return FAutoBackupTime; }
    void setAutoBackupTime(int32_t value) { store(FAutoBackupTime, value); }
    float tileWindowZoomFactor() const { return FTileWindowZoomFactor; }
    void setTileWindowZoomFactor(float value) { store(FTileWindowZoomFactor, value); }
    TPoint pixelSize() const { return FPixelSize; }
    void setPixelSize(const TPoint& value) { store(FPixelSize, value); }

private:
    // T is deduced from both arguments, so field and value must have the same type. The field is
    // written first because the event is handled synchronously and listeners read the new value
    // from here. There is no test for equality: storing the same value again announces again, so a
    // listener that calls the same setter unconditionally would recurse without end.
    template <typename T>
    void store(T& field, const T& value)
    {
        field = value;
        announceChange();
    }
    void announceChange();

    // Not owned, and set just by the constructor; it has to stay valid for as long as setters can
    // be called.
    TProject* FProject;
    bool FUseFps = false;
    bool FSaveImageWithLeastColors = false;
    bool FSaveTrueColorWithPalette = false;
    TChannelBitDepthSettings FChannels;
    int32_t FCursorHotSpotX = 0;
    int32_t FCursorHotSpotY = 0;
    bool FLoopGif = false;
    int32_t FGifLoopCount = 0;
    bool FOptimizeGifColors = false;
    bool FExpandDelayForAVI = false;
    bool FStoreThumbnail = false;
    int32_t FAutoBackupFiles = 0;
    int32_t FAutoBackupTime = 0;
    float FTileWindowZoomFactor = 0.0f;
    TPoint FPixelSize;
};
