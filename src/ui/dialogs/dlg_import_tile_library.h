#pragma once

// TDlgImportTileLibrary ("Tile Set Import"): reads an image cut into tiles
// into the project's tile set. The tiles overwrite the set, or are appended
// (all, or only those the set lacks); the image's colours replace the
// palette, are placed into it by the colour import dialog, or are mapped to
// the nearest current colours. One undo step restores tiles and palette.

#include <QString>

#include <functional>
#include <optional>

#include "model/tilemap/tile_import.h"
#include "ui/common/base_dialog.h"

class QRadioButton;
class TFrame;
class TProject;

// Places the image's colours into the project's palette; nothing when cancelled.
using TTileImportColorChooser = std::function<std::optional<TTileImportPalette>(TProject& project, const TFrame& image)>;

class TDlgImportTileLibrary : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgImportTileLibrary(QWidget* parent = nullptr);

    // Set by the opener before showing; not owned.
    TProject* project = nullptr;
    QString fileName;
    // "Import new Colors"; without one the image's palette is taken as it is.
    TTileImportColorChooser chooseColors;

    QRadioButton* radioButtonOverwriteTiles = nullptr;
    QRadioButton* radioButtonPlainAppendTiles = nullptr;
    QRadioButton* radioButtonAppendNewTiles = nullptr;
    QRadioButton* radioButtonOverwriteColors = nullptr;
    QRadioButton* radioButtonKeepCurrentColors = nullptr;
    QRadioButton* radioButtonImportColors = nullptr;

    // Runs the import as "Ok" does, without storing the choices: true when it succeeded.
    bool runImport();
    void accept() override;
};
