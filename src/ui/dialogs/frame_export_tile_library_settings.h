#pragma once

// The tile set image options shared by the tile set export and the export of
// all tile-map data: one image of all tiles (so many tiles per row), one file
// per tile, or frame 1 of a project that shares the tile set; and whether the
// tile set is written whenever the project is saved.

#include <QWidget>

#include "model/tilemap/tile_map_engine.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class TProject;

class TFrameExportTileLibrarySettings : public QWidget
{
    Q_OBJECT

public:
    enum TImageTypeItem : int { itDefaultTileSet = 0, itFilePerTile = 1, itFirstSharingProject = 2 };

    explicit TFrameExportTileLibrarySettings(QWidget* parent = nullptr);

    QComboBox* ComboBoxTileLibraryImageType;
    QSpinBox* spinEditMaxTilesPerLine;
    QCheckBox* checkBoxAutoSaveOnProjectSave;

    // Shows the export settings of the project's tile engine.
    void initialize(TProject* project);
    // The settings shown at initialisation with the choices made here.
    TExportSettings getSettings() const;

private:
    void updateTileColumnsEnabled();

    TProject* FProject = nullptr;
    TExportSettings FInitialExportSettings;
};
