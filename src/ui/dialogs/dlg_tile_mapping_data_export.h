#pragma once

// TDlgTileMappingDataExport ("Tile Mapping Data Export"): writes the tile set
// and every map in one go ("Export All..."), with the file types, folder and
// base name of the project's export settings, and may start a program after.

#include <QString>

#include "model/tilemap/tile_map_engine.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TFrameExportTileLibrarySettings;
class TProject;

// What stops an export, checked in this order: no destination folder, no
// base file name, connected maps wanted but not all open, a missing program
// to start. The text key of the first that applies; empty when none does.
QString TileMappingExportProblem(const TExportSettings& settings, bool allConnectedProjectsOpen);

class TDlgTileMappingDataExport : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgTileMappingDataExport(QWidget* parent = nullptr);

    TProject* project = nullptr;

    QComboBox* comboboxTileLibraryFileType = nullptr;
    TFrameExportTileLibrarySettings* exportSettings = nullptr;
    QComboBox* comboboxTileMapFileType = nullptr;
    QCheckBox* checkBoxExportConnectedProjects = nullptr;
    QLineEdit* editDestinationDirectory = nullptr;
    QLineEdit* editBaseFileName = nullptr;
    QCheckBox* checkBoxEnablePostProcessor = nullptr;
    QLineEdit* editPostProcessorPath = nullptr;

    // The settings as the controls show them.
    TExportSettings settings() const;
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};
