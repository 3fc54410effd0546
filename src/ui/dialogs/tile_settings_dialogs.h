#pragma once

// The two small dialogs of the tile set window: the user code of one tile,
// and how the window lays out and marks the tiles of a project.

#include "ui/common/base_dialog.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class TProject;
class TTile;

// "Tile Settings": OK sets the tile's 16-bit code (no undo step).
class TDlgTileSettings : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgTileSettings(QWidget* parent = nullptr);

    // Set by the opener before showing; not owned.
    TTile* tile = nullptr;

    QSpinBox* spinEditCode = nullptr;
    QLabel* lblHexCode = nullptr;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// "Tile Set Settings": fixed columns, duplicate and empty marks of the
// project's tile set window; OK stores them in the engine and forwards them
// to the connected projects.
class TDlgTileSetWindowSettings : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgTileSetWindowSettings(QWidget* parent = nullptr);

    // Set by the opener before showing; not owned.
    TProject* project = nullptr;

    QCheckBox* checkBoxUseFixedTileColumns = nullptr;
    QSpinBox* spinEditTileColumns = nullptr;
    QCheckBox* checkBoxMarkDuplicates = nullptr;
    QCheckBox* checkBoxMarkEmptyTiles = nullptr;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};
