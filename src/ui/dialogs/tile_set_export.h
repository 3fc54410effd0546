#pragma once

// TDlgExportTileLibrary ("Tile Set Export", "Export Tiles..."): the tile set
// image options, then "Export" asks for the file and writes the project's
// tile set. A failed write is shown and the dialog stays open.

#include "ui/common/base_dialog.h"

class QPushButton;
class TFrameExportTileLibrarySettings;
class TProject;

class TDlgExportTileLibrary : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgExportTileLibrary(QWidget* parent = nullptr);

    // Set by the caller before showing.
    TProject* project = nullptr;

    TFrameExportTileLibrarySettings* exportSettings;
    QPushButton* ButtonExport;
    QPushButton* ButtonCancel;

    // Asks for the file and writes the tile set; closes with OK once written.
    void ExportClick();

protected:
    void showEvent(QShowEvent* event) override;
};

// Opens the dialog for the project; true when the tile set was written.
bool ExportTileSet(QWidget* owner, TProject& project);
