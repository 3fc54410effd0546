#pragma once

// The drawing grids in a key/value container (the project settings file, or
// the preferences that hold the defaults for new projects), the ten default
// grids, and the line flags of patterned grids.
//
// Keys: "drawgrid.enabled", "drawgrid.gridCount", "patternrepeatgrid.enabled",
// "patternrepeatgridcolor", and per entry n the prefix "drawgrid.layer-" n "."
// followed by "mode", "enabled", "color", "boxWidth", "boxHeight",
// "horizontalRule", "verticalRule", "patternWidth", "patternHeight",
// "pattern-" r (a row in hexadecimal, two digits per cell), "zoomStartLimit"
// and "zoomEndLimit".
//
// A stored pattern size that is negative or holds more than 16384 cells is
// refused: the entry keeps an empty pattern. Rows never write past their
// width, and at most MaxStoredGrids entries are read.

#include <QString>

#include "core/preferences.h"
#include "model/project/grid_settings.h"

class TPropertyContainerFacade;

inline constexpr int32_t MaxStoredGrids = 256;
inline constexpr int32_t MaxPatternCells = 16384;

void WriteGridSettings(TPropertyContainerFacade& facade, const QString& section, const TGridSettings& gridSettings);
void ReadGridSettings(const TPropertyContainerFacade& facade, const QString& section, TGridSettings& gridSettings);
// The ten default grids, all disabled.
void CreateDefaultGrids(TGridSettings& gridSettings);
// The left and top line flags of every cell of every patterned grid: set
// where the region differs from the cell to the left / above (wrapping).
void CalculateGridLineDefinitions(TGridSettings& gridSettings);

// A project's grid settings as the new-project defaults in the preferences
// read and write them.
class TGridSettingsIO : public IGridSettingsIO
{
public:
    explicit TGridSettingsIO(TGridSettings& gridSettings) : FGridSettings(gridSettings) {}

    void writeGridSettings(TPropertyContainerFacade& container, const QString& section) override
    {
        WriteGridSettings(container, section, FGridSettings);
    }
    void readGridSettings(TPropertyContainerFacade& container, const QString& section) override
    {
        ReadGridSettings(container, section, FGridSettings);
    }
    void setEnabled(bool enabled) override { FGridSettings.enabled = enabled; }

private:
    TGridSettings& FGridSettings;
};
