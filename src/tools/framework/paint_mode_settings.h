#pragma once

// The parameters of the paint modes that the tool options edit and every
// paint-mode handler reads. One global instance lives from start-up to
// shut-down; its stored values come and go through the preset store.

#include "core/preferences.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TManagedHalftonePattern;
struct TStereoDrawSettings;

enum TTransparencyLockType : int32_t { tlTransparent, tlImage };
inline constexpr int32_t TTransparencyLockTypeCount = 2;

class TPaintModeSettings : public IPresetHolder
{
public:
    static constexpr int32_t HalftoneSlotCount = 8;

    TPaintModeSettings();
    ~TPaintModeSettings() override;
    TPaintModeSettings(const TPaintModeSettings&) = delete;
    TPaintModeSettings& operator=(const TPaintModeSettings&) = delete;

    TManagedHalftonePattern& halftonePattern() const { return *FHalftonePattern; }

    // The level (0..256) of the active halftone slot.
    int32_t getActiveHalfToneLevel256() const;
    void setActiveHalftoneLevel256(int32_t level256);
    // The active level / 256 (0..1).
    double getActiveHalftoneLevel() const;
    // Moves the active slot by delta, clamped to the slots (no wrap-around).
    void cycleHalftonePatternSlot(int32_t delta);

    // Lines the pattern up in both halves of a stereo image: its horizontal
    // offset becomes -(shift + baseOffset rem patternWidth), the shift being
    // the first of stereoDrawingShiftValues, else the settings' offset delta.
    void applyStereoDrawingDeltaToHalftonePatternOffset(const TStereoDrawSettings& settings,
                                                        const std::vector<int32_t>& stereoDrawingShiftValues);
    void resetHalftonePatternOffset();

    // IPresetHolder: the stored values ("Presets" section).
    void collectPresets(TExternalPresets& presets) override;
    void applyPresets(const TExternalPresets& presets) override;

    int32_t Brighten = 0;
    int32_t Translucent = 0;
    int32_t Saturation = 0;
    int32_t Hue = 0;
    int32_t alphaShade = 0;
    int32_t halftonePatternSlot = 0;
    QString halftonePatternsFolder;
    bool ditherInverse = false;
    bool ditherWhileDrawing = false;
    bool transparencyLockEnabled = false;
    TTransparencyLockType transparencyLockType = tlTransparent;
    bool mixPaintOnAlpha = false;

private:
    std::unique_ptr<TManagedHalftonePattern> FHalftonePattern;
};

// Start-up: creates the global settings and registers them with the preset
// store (call before LoadPreferences so the load hands them the stored
// values). Shut-down: unregisters and frees them (after SavePreferences).
void InstallPaintModeSettings();
void TearDownPaintModeSettings();
// The global settings; null outside install .. tear-down.
TPaintModeSettings* PaintModeSettings();
