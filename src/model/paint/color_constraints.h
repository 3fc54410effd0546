#pragma once

// Colour limits of target hardware (retro consoles and computers, tile-based
// screens): how many colours the whole image and each tile may use, whether
// each tile takes its colours from one fixed-size sub-palette, the highest
// usable palette index, and global colours that are always allowed and never
// counted. The processor checks an indexed frame against them and paints
// every offending pixel into an indicator frame.

#include <cstdint>
#include <vector>

#include <QString>

#include "base/rectangle.h"
#include "base/types.h"

class TFrame;
class TPropertyContainerFacade;

class TColorConstraintSettings
{
public:
    TColorConstraintSettings();

    // The defaults, global colours emptied.
    void reset();
    void assign(const TColorConstraintSettings& other);
    bool equals(const TColorConstraintSettings& other) const;
    // No limit set and no global colours.
    bool isEmpty() const;

    // Keys are prefix + ".name" in the given section.
    void save(TPropertyContainerFacade& iniFile, const QString& section, const QString& prefix) const;
    // Resets first; missing keys keep the defaults, global colours that are
    // not numbers from 0 to 255 are dropped.
    void load(const TPropertyContainerFacade& iniFile, const QString& section, const QString& prefix);

    bool limitOverallColors = false;
    // Global colours included.
    int32_t overallColors = 256;
    bool limitOnTiles = false;
    int32_t tileWidth = 8;
    int32_t tileHeight = 8;
    // Palette indexes that are always allowed and not counted.
    std::vector<int32_t> globalColors;
    // Global colours included; with tile palettes also each sub-palette's size.
    int32_t colorsPerTile = 4;
    bool limitMaxPaletteEntry = false;
    int32_t maxPaletteEntry = 255;
    // Sub-palette k holds the indexes k * colorsPerTile .. (k + 1) * colorsPerTile - 1.
    bool useTilePalettes = false;
    // With tile palettes: colour 0 is allowed everywhere and the first entry
    // of every sub-palette is not usable.
    bool useColor0InsteadOfTilePaletteColor0 = true;
};

class TColorConstraintProcessor
{
public:
    // Indicator colours: fine pixels white, offending pixels red.
    static constexpr uint8_t IndicatorFine = 0;
    static constexpr uint8_t IndicatorBroken = 1;

    TColorConstraintProcessor() = default;

    TColorConstraintSettings& settings() { return FSettings; }
    const TColorConstraintSettings& settings() const { return FSettings; }
    void setSettings(const TColorConstraintSettings& value) { FSettings.assign(value); }

    // True when the frame meets every active constraint. The indicator takes
    // the frame's size and marks each offending pixel. When the frame as a
    // whole breaks a limit its tiles are not checked.
    bool checkConstraints(TFrame& frame, TFrame& indicatorFrame);

private:
    struct TRankedColor
    {
        uint8_t index;
        int32_t count;
    };
    using TRanking = std::vector<TRankedColor>;

    void rebuildGlobalColors();
    // The colours used in the area of the frame, global colours left out,
    // most used first.
    TRanking rankColors(TFrame& frame, const TRectangle& area) const;
    // Marks the pixels whose colours rank beyond limit; false when the
    // ranking holds more colours than that.
    static bool checkColorCount(const TRanking& ranking, int32_t limit, const TFrame& frame,
                                const TRectangle& area, TFrame& indicatorFrame);
    bool checkMaxPaletteEntry(const TFrame& frame, TFrame& indicatorFrame) const;
    bool checkTiles(TFrame& frame, TFrame& indicatorFrame) const;
    bool checkTile(TFrame& frame, const TRectangle& tile, TFrame& indicatorFrame) const;
    bool checkTilePalette(const TRanking& ranking, const TFrame& frame, const TRectangle& area,
                          TFrame& indicatorFrame) const;

    TColorConstraintSettings FSettings;
    TBoolArray8 FGloballyAllowedColors{};
    int32_t FGlobalColorCount = 0;
};
